// SPDX-License-Identifier: BSD-2-Clause
// Shared pieces of the component's handler tests (see the header).
#include "component_test_support.h"

namespace aacd_test {

// Gives the handler tests a small version of the framework's loop around one registered component
// instance. A Buffer owns its bytes and shows them through an OMX header. A test picks the format
// with SetUpStream, which also initialises the decoder, and then runs Step for single buffers or
// Play for a list of frames. Play replaces each released output buffer and at the end drains PCM
// that outlived its input. The recorded framework and library state is cleared before and after
// every test.
Buffer::Buffer(uint32_t capacity) : storage(capacity) {
  header.nSize = sizeof(header);
  header.pBuffer = storage.data();
  header.nAllocLen = capacity;
}

// Empty data still gets one byte of storage, so that pBuffer points to something while nFilledLen
// is 0. Process then sees an empty buffer rather than a missing one.
Buffer::Buffer(const Bytes &data, uint32_t flags)
    : storage(data.empty() ? Bytes(1) : data) {
  header.nSize = sizeof(header);
  header.pBuffer = storage.data();
  header.nAllocLen = static_cast<uint32_t>(storage.size());
  header.nFilledLen = static_cast<uint32_t>(data.size());
  header.nFlags = flags;
}

void ComponentTest::SetUp() {
  fake::Reset();
  hooks::Reset();
  ASSERT_EQ(OMX_ComponentInit(&component_), vomx::OMX_ErrorNone);
  ASSERT_NE(fw().ctx, nullptr);
  ctx_ = AacdContextOf(fw().ctx);
}

void ComponentTest::TearDown() {
  // The instance must go before the check, since its deinit handler returns the buffers. The check
  // must precede fake::Reset, which frees leftovers and clears the list.
  fake::DestroyInstance();
  EXPECT_TRUE(fw().live.empty()) << "buffers left after DeInit";
  fake::Reset();
  hooks::Reset();
}

void ComponentTest::SetUpStream(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format,
                                uint32_t rate) {
  // Starting from the component's own record supplies a header that passes the common parameter
  // check.
  vomx::OMX_AUDIO_PARAM_AACPROFILETYPE aac = ctx_->aac_param;
  aac.eAACStreamFormat = format;
  aac.nSampleRate = rate;
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_EQ(VelaMeAacdSetParameter(base(), vomx::OMX_IndexParamAudioAac, &aac),
            vomx::OMX_ErrorNone);
  uint32_t result = 0;
  ASSERT_EQ(VelaMeAacdSetup(base(), VELA_SETUP_START, &result),
            vomx::OMX_ErrorNone);
  ASSERT_EQ(result, VELA_SETUP_PORTS_READY);
}

vomx::OMX_ERRORTYPE ComponentTest::Step(Buffer *in, Buffer *out,
                                        uint32_t *flags) {
  VelaMeAudioBuffers buffers = {&in->header, &out->header};
  *flags = 0;
  const vomx::OMX_ERRORTYPE r = VelaMeAacdProcess(base(), &buffers, flags);
  if (r != vomx::OMX_ErrorNone) return r;
  return VelaMeAacdPostProcess(base(), &buffers, flags);
}

vomx::OMX_ERRORTYPE ComponentTest::Play(const std::vector<Bytes> &frames,
                                        std::vector<int16_t> *pcm,
                                        uint32_t input_flags) {
  auto out = std::make_unique<Buffer>(AACD_OUTPUT_BUFFER_SIZE);
  auto collect = [&]() {
    const auto *samples =
        reinterpret_cast<const int16_t *>(out->storage.data());
    // nFilledLen counts bytes: 4096 bytes are 2048 samples, or 1024 per channel in stereo.
    pcm->insert(pcm->end(), samples, samples + out->header.nFilledLen / 2);
    out = std::make_unique<Buffer>(AACD_OUTPUT_BUFFER_SIZE);
  };
  auto run = [&](Buffer *in) {
    // The bound turns an input buffer that is never released into a test failure instead of an
    // endless loop.
    for (int guard = 0; guard < 8; ++guard) {
      uint32_t flags = 0;
      const vomx::OMX_ERRORTYPE r = Step(in, out.get(), &flags);
      if (r != vomx::OMX_ErrorNone) return r;
      // One step can release both buffers, so the output is collected before the input flag ends
      // the loop.
      if ((flags & VELA_FLAG_RELEASE_OUTPUT) != 0) collect();
      if ((flags & VELA_FLAG_RELEASE_INPUT) != 0) return vomx::OMX_ErrorNone;
    }
    ADD_FAILURE() << "input buffer never released";
    return vomx::OMX_ErrorUndefined;
  };
  for (const Bytes &frame : frames) {
    Buffer in(frame, input_flags);
    const vomx::OMX_ERRORTYPE r = run(&in);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  // The last frame's PCM can still be pending, for example after a format change. An empty buffer
  // is finished at once, so each run here is a single step.
  for (int guard = 0; guard < 4 && base()->pending_pcm != 0; ++guard) {
    Buffer empty(Bytes(), 0);
    const vomx::OMX_ERRORTYPE r = run(&empty);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  EXPECT_EQ(base()->pending_pcm, 0u) << "PCM left pending";
  return vomx::OMX_ErrorNone;
}

}  // namespace aacd_test
