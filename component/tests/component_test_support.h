// SPDX-License-Identifier: BSD-2-Clause
// Shared pieces of the component's handler tests: streams, reference PCM
// from the library, a fixture holding one registered instance, and a small
// driver that plays the framework's processing loop.
#ifndef VELA_MC_AACD_TESTS_COMPONENT_TEST_SUPPORT_H
#define VELA_MC_AACD_TESTS_COMPONENT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aacd_component.h"
#include "fake_framework.h"
#include "library_hooks.h"
#include "stream_support.h"

namespace aacd_test {

// A buffer header with its own storage.
struct Buffer {
  explicit Buffer(uint32_t capacity);
  Buffer(const Bytes &data, uint32_t flags);
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;
  vomx::OMX_BUFFERHEADERTYPE header = {};
  Bytes storage;
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  fake::Framework &fw() { return fake::Get(); }
  hooks::Library &lib() { return hooks::Get(); }
  VelaMeAudioContextBase *base() { return &ctx_->base; }

  // Sets the input port's stream format (and rate) and runs setup.
  void SetUpStream(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format =
                       vomx::OMX_AUDIO_AACStreamFormatMP2ADTS,
                   uint32_t rate = 48000);

  // One processing step as the framework runs it; PostProcess only after a
  // successful Process.  Returns Process's result (or PostProcess's).
  vomx::OMX_ERRORTYPE Step(Buffer *in, Buffer *out, uint32_t *flags);

  // Plays the frames through the component and collects the PCM of every
  // released output buffer; then drains pending PCM with empty input
  // buffers.  Stops at the first failing step and returns its result.
  vomx::OMX_ERRORTYPE Play(const std::vector<Bytes> &frames,
                           std::vector<int16_t> *pcm, uint32_t input_flags = 0);

  vomx::OMX_COMPONENTTYPE component_ = {};
  VelaMeAacdContext *ctx_ = nullptr;
};

}  // namespace aacd_test

#endif  // VELA_MC_AACD_TESTS_COMPONENT_TEST_SUPPORT_H
