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

namespace aacd_test {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string &path);
// A committed test stream of component/tests/data.
Bytes ReadStream(const std::string &name);
// The ADTS frames of a stream, one per element.
std::vector<Bytes> SplitAdts(const Bytes &stream);
// The raw_data_block of an ADTS frame (header and CRC removed).
Bytes RawBlockOf(const Bytes &adts_frame);
// AudioSpecificConfig of an AAC LC stream.
Bytes AudioSpecificConfig(uint32_t sampling_frequency_index, uint32_t channels);

// One ADTS frame of digital silence (every channel with max_sfb 0): one
// SCE, one CPE, or two SCEs (dual mono).
enum class Layout { kMono, kStereo, kDualMono };
Bytes SilentAdtsFrame(Layout layout, uint32_t sampling_frequency_index);

// Interleaved 16-bit PCM of the frames decoded directly with the library
// (raw mode at rate when rate is not 0); decoding stops at the first error.
std::vector<int16_t> ReferencePcm(const std::vector<Bytes> &frames,
                                  uint32_t rate = 0);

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
