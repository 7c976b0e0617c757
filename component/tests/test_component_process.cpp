// SPDX-License-Identifier: BSD-2-Clause
// Buffer processing: decoding through Process/PostProcess, result checks,
// warnings and errors, output format changes and the flushes.
#include <cstdio>
#include <cstring>
#include <functional>

#include "component_test_support.h"

namespace aacd_test {
namespace {

// Lower case, without padding, and zero comes out as 0x0. The longest result is ten characters
// plus the terminator, which fits the 16 bytes.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", value);
  return text;
}

// Builds the exact log line of an error event, including the space before the newline. Error
// 0x8000100b with status 0xe0000001 gives "(ret=0x8000100b, status=0xe0000001)".
std::string ErrorEventMessage(uint32_t error, uint32_t status) {
  return "[ME ERR][AACD] ErrorEvent (ret=" + Hex(error) +
         ", status=" + Hex(status) + ") \n";
}

// The frame with a CRC that does not match its data.
Bytes WithWrongCrc(const Bytes &frame) {
  // The input frame must have the 7-byte ADTS header without a CRC, because the two CRC bytes are
  // inserted right after byte 7.
  Bytes out(frame.begin(), frame.begin() + 7);
  out[1] &= 0xFE;  // protection_absent = 0
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), frame.begin() + 7, frame.end());
  // The ADTS frame length counts the header and the CRC, so it has to grow by 2 or the next frame
  // boundary would be wrong. Its 13 bits are spread over three bytes: for 302, byte 3 gets 0, byte
  // 4 gets 37 and the top three bits of byte 5 get 6, since 37 * 8 + 6 = 302.
  const size_t length = out.size();
  out[3] = static_cast<uint8_t>((out[3] & 0xFC) | ((length >> 11) & 0x03));
  out[4] = static_cast<uint8_t>(length >> 3);
  out[5] = static_cast<uint8_t>((out[5] & 0x1F) | ((length & 0x07) << 5));
  return out;
}

// Holds a mono 44100 Hz and a stereo 48000 Hz stream, split into ADTS frames. Tests either play
// whole frames through Process and PostProcess with Play, or call ProcessOnly to see the flags and
// the state between the two steps.
class ComponentProcess : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    SetUpStream();
    mono_ = SplitAdts(ReadStream("mono_44100.aac"));
    stereo_ = SplitAdts(ReadStream("stereo_48000.aac"));
    // The tests index frames up to 3. A fatal failure in SetUp keeps the test body from running,
    // so no test reads past a short stream.
    ASSERT_GT(mono_.size(), 4u);
    ASSERT_GT(stereo_.size(), 4u);
  }

  // Runs Process alone on one input buffer with a fresh output buffer.
  vomx::OMX_ERRORTYPE ProcessOnly(Buffer *in, uint32_t *flags) {
    // PostProcess is not run, so the returned flags are only reported and not acted on. The output
    // header belongs to the fixture, so a test that calls this several times resets nFilledLen
    // itself.
    VelaMeAudioBuffers buffers = {&in->header, &out_.header};
    *flags = 0;
    return VelaMeAacdProcess(base(), &buffers, flags);
  }

  // Expects exactly one recorded error, so a test that provokes several must clear the list
  // between them.
  void ExpectErrorEvent(vomx::OMX_ERRORTYPE error, uint32_t status) {
    ASSERT_EQ(fw().errors.size(), 1u);
    EXPECT_EQ(fw().errors[0].error, error);
    EXPECT_EQ(fw().errors[0].status, status);
    EXPECT_TRUE(fw().Logged(VELA_LOG_ERROR, ErrorEventMessage(error, status)))
        << ErrorEventMessage(error, status);
  }

  std::vector<Bytes> mono_, stereo_;
  Buffer out_{AACD_OUTPUT_BUFFER_SIZE};
};

TEST_F(ComponentProcess, StereoStreamMatchesTheLibrary) {
  std::vector<int16_t> pcm;
  ASSERT_EQ(Play(stereo_, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm, ReferencePcm(stereo_));
  // Same format as the port's defaults: no settings event.
  EXPECT_TRUE(fw().settings_events.empty());
  ASSERT_FALSE(fw().interleaves.empty());
  for (const auto &slots : fw().interleaves) {
    // The interleave call takes one plane pointer for each channel position. Stereo fills slots 0
    // and 1, and the other slots must be null.
    EXPECT_EQ(slots[0], ctx_->pcm_buffer[0]);
    EXPECT_EQ(slots[1], ctx_->pcm_buffer[1]);
    for (int k = 2; k < VELA_PCM_CHANNEL_SLOTS; ++k)
      EXPECT_EQ(slots[k], nullptr);
  }
  // The consumed size is reported once for each frame.
  EXPECT_EQ(fw().used_sizes.size(), stereo_.size());
  EXPECT_EQ(ctx_->aac_param.eChannelMode, vomx::OMX_AUDIO_ChannelModeStereo);
  EXPECT_TRUE(fw().errors.empty());
}

TEST_F(ComponentProcess, MonoStreamChangesTheOutputPortOnce) {
  std::vector<int16_t> pcm;
  ASSERT_EQ(Play(mono_, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm, ReferencePcm(mono_));
  ASSERT_EQ(fw().settings_events.size(), 1u);
  const fake::SettingsEvent &e = fw().settings_events[0];
  // The port starts as two channels at 48000 Hz with a stereo map, so this stream changes all
  // three properties, and it does so in a single event although many frames follow.
  EXPECT_EQ(e.data,
            VELA_SETTINGS_CHANNELS | VELA_SETTINGS_RATE | VELA_SETTINGS_MAP);
  EXPECT_EQ(e.port, 1u);
  EXPECT_EQ(e.index, vomx::OMX_IndexParamAudioPcm);
  EXPECT_EQ(e.handle, &component_);
  EXPECT_EQ(e.pcm.nChannels, 1u);
  EXPECT_EQ(e.pcm.nSamplingRate, 44100u);
  EXPECT_EQ(e.pcm.eChannelMapping[0], vomx::OMX_AUDIO_ChannelCF);
  EXPECT_EQ(ctx_->pcm_map, VELA_MAP_MONO);
  for (const auto &slots : fw().interleaves) {
    // Mono goes to slot 2, the centre position, and is read from the first PCM plane. The left and
    // right slots stay null.
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots[1], nullptr);
    EXPECT_EQ(slots[2], ctx_->pcm_buffer[0]);
  }
  EXPECT_EQ(ctx_->aac_param.nChannels, 1u);
  EXPECT_EQ(ctx_->aac_param.nSampleRate, 44100u);
  EXPECT_EQ(ctx_->aac_param.eChannelMode, vomx::OMX_AUDIO_ChannelModeMono);
}

// The PCM of a frame that changes the format waits until PostProcess has
// updated the port; the input parameters appear when its buffer is
// released.
TEST_F(ComponentProcess, FormatChangeHoldsThePcmBack) {
  Buffer first(mono_[0], 0);
  uint32_t flags = 0;
  ASSERT_EQ(ProcessOnly(&first, &flags), vomx::OMX_ErrorNone);
  // The input is consumed, but the output flag is missing because no PCM has been written yet.
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT | VELA_FLAG_SETTINGS_CHANGED);
  EXPECT_FALSE(fw().Called("DecoderInterleavePcm"));
  // The count is in samples for each channel, one AAC frame of 1024.
  EXPECT_EQ(base()->pending_pcm, 1024u);
  EXPECT_EQ(ctx_->aac_param.nChannels, 2u);  // not yet released
  EXPECT_EQ(ctx_->pcm_map_new, VELA_MAP_MONO);
  VelaMeAudioBuffers buffers = {&first.header, &out_.header};
  // PostProcess works from the flags Process set, so the same variable has to be handed on.
  ASSERT_EQ(VelaMeAacdPostProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(ctx_->aac_param.nChannels, 1u);
  EXPECT_EQ(fw().released_in,
            std::vector<vomx::OMX_BUFFERHEADERTYPE *>{&first.header});
  EXPECT_EQ(fw().settings_events.size(), 1u);

  // Next step: the pending PCM goes out, the next frame waits.
  Buffer second(mono_[1], 0);
  ASSERT_EQ(ProcessOnly(&second, &flags), vomx::OMX_ErrorNone);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_OUTPUT);
  // The count stays at 1 because delivering the pending PCM uses up this step. The second frame
  // keeps its offset and is decoded in a later call.
  EXPECT_EQ(lib().decode_calls, 1);
  EXPECT_EQ(second.header.nOffset, 0u);
  // 1024 samples * 1 channel * 2 bytes.
  EXPECT_EQ(out_.header.nFilledLen, 2048u);
}

TEST_F(ComponentProcess, StartUpFramesAreSilentWarnings) {
  std::vector<int16_t> pcm;
  // A single frame first, so that its start-up status can be read before the next frames replace
  // it with 0.
  ASSERT_EQ(Play({stereo_[0]}, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(ctx_->status, AACD_WARN_STARTUP);
  ASSERT_EQ(Play({stereo_[1], stereo_[2]}, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(ctx_->status, 0u);
  // Each frame reports a warning value, and start-up counts as 0. The log loop below checks that
  // it is not written as a warning either.
  EXPECT_EQ(fw().pcm_warnings, (std::vector<uint32_t>{0, 0, 0}));
  for (const fake::LogEntry &entry : fw().logs) {
    EXPECT_NE(entry.level, VELA_LOG_WARNING) << entry.message;
  }
}

TEST_F(ComponentProcess, CrcMismatchIsAWarningAndThePcmGoesOut) {
  std::vector<int16_t> pcm;
  // Two good frames go first to get past start-up, so the third frame's status holds the CRC
  // factor alone.
  ASSERT_EQ(Play({stereo_[0], stereo_[1], WithWrongCrc(stereo_[2])}, &pcm),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(fw().pcm_warnings, (std::vector<uint32_t>{0, 0, 1}));
  EXPECT_TRUE(fw().Logged(VELA_LOG_WARNING,
                          "[ME WARN][AACD] aacd_Decode ret=0x2. status=" +
                              Hex(AACD_WARN_CRC) + "\n"));
  // Each frame gives 1024 samples for two channels, 2048 values, and the frame with the CRC
  // mismatch is not dropped.
  EXPECT_EQ(pcm.size(), 3u * 2048u);
  EXPECT_TRUE(fw().errors.empty());
}

TEST_F(ComponentProcess, WarningFactorsOtherThanStartUpAreLogged) {
  const uint32_t factors[] = {AACD_WARN_STARTUP, AACD_WARN_CRC, AACD_WARN_DRC};
  for (uint32_t factor : factors) {
    SCOPED_TRACE(factor);
    fw().logs.clear();
    fw().pcm_warnings.clear();
    // The decoder's result and warning factor are forced here, so one ordinary frame can stand for
    // each factor. Logs and warnings are cleared on each pass because the list is compared as a
    // whole.
    lib().decode_result = AACD_WARNING;
    lib().forced_factor = factor;
    std::vector<int16_t> pcm;
    ASSERT_EQ(Play({stereo_[3]}, &pcm), vomx::OMX_ErrorNone);
    const bool logged = factor != AACD_WARN_STARTUP;
    EXPECT_EQ(fw().pcm_warnings, std::vector<uint32_t>{logged ? 1u : 0u});
    EXPECT_EQ(fw().Logged(VELA_LOG_WARNING,
                          "[ME WARN][AACD] aacd_Decode ret=0x2. status=" +
                              Hex(factor) + "\n"),
              logged);
    EXPECT_EQ(ctx_->status, factor);
  }
}

TEST_F(ComponentProcess, LibraryErrorIsStreamCorruptAndKeepsThePosition) {
  Bytes bad = stereo_[0];
  bad[2] = static_cast<uint8_t>(bad[2] & 0x3F);  // profile Main: refused
  Buffer in(bad, 0);
  // The frame is offered twice: the offset has not moved, so the second attempt meets the same
  // header and must report the same error again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    fw().errors.clear();
    uint32_t flags = 0;
    EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorStreamCorrupt);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(in.header.nOffset, 0u);
    EXPECT_EQ(ctx_->status, AACD_ERR_HEADER);
    ExpectErrorEvent(vomx::OMX_ErrorStreamCorrupt, AACD_ERR_HEADER);
  }
  EXPECT_TRUE(fw().Logged(VELA_LOG_ERROR,
                          "[ME ERR][AACD] aacd_Decode ret=0x1. status=" +
                              Hex(AACD_ERR_HEADER) + "\n"));
  // After a library error the step ends before the input is counted as used or any PCM is
  // announced.
  EXPECT_FALSE(fw().Called("DecoderSetUsedInputSize"));
  EXPECT_FALSE(fw().Called("DecoderSetPcmSample"));
  // A flush of the input port recovers: the next frame decodes.
  ASSERT_EQ(VelaMeAacdFlush(base(), 0), vomx::OMX_ErrorNone);
  std::vector<int16_t> pcm;
  EXPECT_EQ(Play({stereo_[0]}, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm.size(), 2048u);
}

// The tamper function edits what the decoder reported after a real decode, which puts impossible
// values in front of the component's own result checks. The status is the code the failing check
// leaves in the context.
struct CheckCase {
  const char *name;
  std::function<void(aacd_stream_info *, aacd_pcm_output *, uint32_t size)>
      tamper;
  uint32_t status;
};

void PrintTo(const CheckCase &c, std::ostream *os) { *os << c.name; }

class ComponentResultCheck : public ComponentProcess,
                             public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ComponentResultCheck, FailsTheFrame) {
  const CheckCase &c = GetParam();
  const Bytes &frame = stereo_[2];
  const uint32_t size = static_cast<uint32_t>(frame.size());
  // The lambda captures locals by reference. That holds because it runs inside the ProcessOnly
  // call below, while they still exist.
  lib().after_decode = [&](int32_t *, aacd_stream_info *info,
                           aacd_pcm_output *output) {
    c.tamper(info, output, size);
  };
  Buffer in(frame, 0);
  uint32_t flags = 0;
  EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorStreamCorrupt);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(ctx_->status, c.status);
  ExpectErrorEvent(vomx::OMX_ErrorStreamCorrupt, c.status);
  EXPECT_FALSE(fw().Called("DecoderSetAndCompareParameter"));
  // The range checks come before the input is consumed, so the offset and PCM count are untouched.
  // The port update comes later, so that case instead checks its own log line and that the
  // rejected 50000 has not replaced the 48000 in aac_param_new.
  if (c.status != AACD_STATUS_IN_PORT) {
    EXPECT_EQ(in.header.nOffset, 0u);
    EXPECT_FALSE(fw().Called("DecoderSetPcmSample"));
  } else {
    EXPECT_TRUE(
        fw().Logged(VELA_LOG_ERROR,
                    "[ME ERR][AACD] Update OMX_AUDIO_PARAM_AACPROFILETYPE\n"));
    EXPECT_EQ(ctx_->aac_param_new.nSampleRate, 48000u);
  }
}

using Info = aacd_stream_info;
using Out = aacd_pcm_output;

// Input and output values share a code: a bad channel count gives 0xE0000002 on either side and a
// bad rate gives 0xE0000003. Rates are tried one step outside 8000 to 96000. The last row, 50000,
// lies inside that range, so it passes the range check and fails only when the port parameters are
// updated.
INSTANTIATE_TEST_SUITE_P(
    Checks, ComponentResultCheck,
    ::testing::Values(
        CheckCase{"FrameLength1152",
                  [](Info *i, Out *, uint32_t) { i->frame_length = 1152; },
                  0xE0000001},
        CheckCase{"NoChannels",
                  [](Info *i, Out *, uint32_t) { i->channels = 0; },
                  0xE0000002},
        CheckCase{"ThreeOutputChannels",
                  [](Info *i, Out *, uint32_t) { i->output_channels = 3; },
                  0xE0000002},
        CheckCase{"Rate7999",
                  [](Info *i, Out *, uint32_t) { i->sampling_rate = 7999; },
                  0xE0000003},
        CheckCase{"OutputRate96001",
                  [](Info *i, Out *, uint32_t) { i->output_rate = 96001; },
                  0xE0000003},
        CheckCase{"NoBytesUsed",
                  [](Info *, Out *o, uint32_t) { o->bytes_used = 0; },
                  0xE0000004},
        CheckCase{"1600BytesUsed",
                  [](Info *, Out *o, uint32_t) { o->bytes_used = 1600; },
                  0xE0000004},
        CheckCase{
            "MoreBytesThanOffered",
            [](Info *, Out *o, uint32_t size) { o->bytes_used = size + 1; },
            0xE0000004},
        CheckCase{"LaterCheckOverwrites",
                  [](Info *i, Out *o, uint32_t) {
                    // Several values are wrong at once. The checks do not stop at the first
                    // failure, so the status ends as the code of the byte count check, the last of
                    // them.
                    i->frame_length = 960;
                    i->channels = 3;
                    o->bytes_used = 0;
                  },
                  0xE0000004},
        CheckCase{"UnsupportedRateInRange",
                  [](Info *i, Out *, uint32_t) { i->sampling_rate = 50000; },
                  0xE0000005}),
    [](const ::testing::TestParamInfo<CheckCase> &param_info) {
      return std::string(param_info.param.name);
    });

// Names a framework call to fail and the stream that gets that far in one step. Interleaving needs
// the stereo stream, because the first mono frame changes the format and holds its PCM back.
struct FrameworkFailure {
  const char *operation;
  bool stereo;  // the stream that reaches the operation in the first step
};

void PrintTo(const FrameworkFailure &c, std::ostream *os) {
  *os << c.operation;
}

class ComponentFrameworkFailure
    : public ComponentProcess,
      public ::testing::WithParamInterface<FrameworkFailure> {};

TEST_P(ComponentFrameworkFailure, IsReportedWithItsOwnCode) {
  const FrameworkFailure &c = GetParam();
  // The chosen code differs from the stream corrupt code used for decoder faults, so the test can
  // tell that the framework's own result is passed through.
  fw().fail[c.operation] = vomx::OMX_ErrorInsufficientResources;
  Buffer in(c.stereo ? stereo_[0] : mono_[0], 0);
  uint32_t flags = 0;
  EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorInsufficientResources);
  EXPECT_EQ(flags, 0u);
  // The expected status is read from the context, because the event pairs the framework's error
  // with whatever status is held there.
  ExpectErrorEvent(vomx::OMX_ErrorInsufficientResources, ctx_->status);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, ComponentFrameworkFailure,
    ::testing::Values(FrameworkFailure{"DecoderSetBuffer", true},
                      FrameworkFailure{"DecoderSetPcmSample", true},
                      FrameworkFailure{"DecoderUpdateTimeStamp", true},
                      FrameworkFailure{"DecoderSetAndCompareParameter", true},
                      FrameworkFailure{"DecoderInterleavePcm", true}),
    [](const ::testing::TestParamInfo<FrameworkFailure> &param_info) {
      return std::string(param_info.param.operation);
    });

TEST_F(ComponentProcess, UnsentErrorEventReplacesTheResult) {
  fw().fail["SendError"] = vomx::OMX_ErrorInvalidState;
  // The impossible frame length provokes a stream corrupt error, and then sending the event for it
  // fails too. The caller gets the send failure, while the original error and status survive only
  // in the log line.
  lib().after_decode = [](int32_t *, aacd_stream_info *info,
                          aacd_pcm_output *) { info->frame_length = 1152; };
  Buffer in(stereo_[0], 0);
  uint32_t flags = 0;
  EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorInvalidState);
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(fw().Logged(VELA_LOG_ERROR,
                          "[ME ERR] VelaMeAudioSendError() ret=" +
                              Hex(vomx::OMX_ErrorInvalidState) +
                              " ([AACD] ret=0x8000100b. status=0xe0000001)\n"));
}

TEST_F(ComponentProcess, EmptyInputOnlyDeliversPendingPcm) {
  Buffer first(stereo_[0], 0);
  uint32_t flags = 0;
  ASSERT_EQ(ProcessOnly(&first, &flags), vomx::OMX_ErrorNone);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT | VELA_FLAG_RELEASE_OUTPUT);

  // Output space ran out before the PCM was written: it stays pending.
  base()->pending_pcm = 1024;
  out_.header.nFilledLen = 0;
  Buffer empty(Bytes(), 0);
  ASSERT_EQ(ProcessOnly(&empty, &flags), vomx::OMX_ErrorNone);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT | VELA_FLAG_RELEASE_OUTPUT);
  EXPECT_EQ(lib().decode_calls, 1);
  EXPECT_EQ(out_.header.nFilledLen, 4096u);

  // Nothing pending: only the input is finished.
  out_.header.nFilledLen = 0;
  ASSERT_EQ(ProcessOnly(&empty, &flags), vomx::OMX_ErrorNone);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT);
  EXPECT_EQ(lib().decode_calls, 1);
}

TEST_F(ComponentProcess, HeadersWithoutDataAreNotDecoded) {
  Buffer in(stereo_[0], 0);
  // Subtracting this offset from the filled length would wrap in unsigned arithmetic, so it has to
  // count as no data.
  in.header.nOffset = in.header.nFilledLen + 10;  // offset beyond the data
  uint32_t flags = 0;
  EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorNone);
  in.header.nOffset = 0;
  // The filled length is derived from the old allocation size, so it must be set before nAllocLen
  // becomes 0.
  in.header.nFilledLen = in.header.nAllocLen + 100;  // data beyond the buffer
  in.header.nAllocLen = 0;
  EXPECT_EQ(ProcessOnly(&in, &flags), vomx::OMX_ErrorNone);
  EXPECT_EQ(lib().decode_calls, 0);
  // Missing headers are refused, unlike headers that merely hold no data.
  VelaMeAudioBuffers none = {nullptr, nullptr};
  EXPECT_EQ(VelaMeAacdProcess(base(), &none, &flags),
            vomx::OMX_ErrorBadParameter);
}

TEST_F(ComponentProcess, MonoAndStereoAlternateAcrossFlushes) {
  // The references are computed from each stream on its own, so a part matches only if nothing of
  // the previous part is left in the decoder.
  const std::vector<int16_t> mono_pcm = ReferencePcm(mono_);
  const std::vector<int16_t> stereo_pcm = ReferencePcm(stereo_);
  const std::vector<Bytes> *streams[] = {&mono_, &stereo_, &mono_};
  const std::vector<int16_t> *expected[] = {&mono_pcm, &stereo_pcm, &mono_pcm};
  for (int part = 0; part < 3; ++part) {
    SCOPED_TRACE(part);
    // The input flush makes the library start over, so each part begins with start-up just as its
    // reference does.
    ASSERT_EQ(VelaMeAacdFlush(base(), 0), vomx::OMX_ErrorNone);
    std::vector<int16_t> pcm;
    ASSERT_EQ(Play(*streams[part], &pcm), vomx::OMX_ErrorNone);
    EXPECT_EQ(pcm, *expected[part]);
    // One event for each part: from the stereo default to mono, then to stereo, then back to mono.
    ASSERT_EQ(fw().settings_events.size(), static_cast<size_t>(part + 1));
    const fake::SettingsEvent &e = fw().settings_events.back();
    const bool mono = part != 1;
    EXPECT_EQ(e.data,
              VELA_SETTINGS_CHANNELS | VELA_SETTINGS_RATE | VELA_SETTINGS_MAP);
    EXPECT_EQ(e.pcm.nChannels, mono ? 1u : 2u);
    EXPECT_EQ(e.pcm.nSamplingRate, mono ? 44100u : 48000u);
    EXPECT_EQ(e.pcm.eChannelMapping[0],
              mono ? vomx::OMX_AUDIO_ChannelCF : vomx::OMX_AUDIO_ChannelLF);
    EXPECT_EQ(ctx_->pcm_map, mono ? VELA_MAP_MONO : VELA_MAP_STEREO);
    EXPECT_EQ(ctx_->aac_param.eChannelMode,
              mono ? vomx::OMX_AUDIO_ChannelModeMono
                   : vomx::OMX_AUDIO_ChannelModeStereo);
  }
}

TEST_F(ComponentProcess, DualMonoIsReportedAsDualChannels) {
  const std::vector<Bytes> frames(4, SilentAdtsFrame(Layout::kDualMono, 3));
  std::vector<int16_t> pcm;
  ASSERT_EQ(Play(frames, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm, ReferencePcm(frames));
  EXPECT_EQ(pcm.size(), 4u * 2048u);
  EXPECT_EQ(ctx_->aac_param.nChannels, 2u);
  EXPECT_EQ(ctx_->aac_param.eChannelMode, vomx::OMX_AUDIO_ChannelModeDual);
  // The dual mono flag is added to the stereo map and does not replace it.
  EXPECT_EQ(ctx_->pcm_map, VELA_MAP_DUAL_MONO | VELA_MAP_STEREO);
  ASSERT_EQ(fw().settings_events.size(), 1u);
  const fake::SettingsEvent &e = fw().settings_events[0];
  // Only the map differs from the defaults. Two channels and the rate are unchanged, so those bits
  // must stay clear, and the positions remain left and right.
  EXPECT_EQ(e.data, VELA_SETTINGS_MAP);
  EXPECT_EQ(e.pcm.nChannels, 2u);
  EXPECT_EQ(e.pcm.eChannelMapping[0], vomx::OMX_AUDIO_ChannelLF);
  EXPECT_EQ(e.pcm.eChannelMapping[1], vomx::OMX_AUDIO_ChannelRF);
  for (const auto &slots : fw().interleaves) {
    EXPECT_EQ(slots[0], ctx_->pcm_buffer[0]);
    EXPECT_EQ(slots[1], ctx_->pcm_buffer[1]);
  }
}

TEST_F(ComponentProcess, SingleSceIsMono) {
  const std::vector<Bytes> frames(3, SilentAdtsFrame(Layout::kMono, 3));
  std::vector<int16_t> pcm;
  ASSERT_EQ(Play(frames, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(ctx_->aac_param.eChannelMode, vomx::OMX_AUDIO_ChannelModeMono);
  EXPECT_EQ(ctx_->pcm_map_new, VELA_MAP_MONO);
  ASSERT_EQ(fw().settings_events.size(), 1u);
  // No rate bit, unlike the 44100 Hz mono stream: these frames keep the default rate and change
  // only the channels and the map.
  EXPECT_EQ(fw().settings_events[0].data,
            VELA_SETTINGS_CHANNELS | VELA_SETTINGS_MAP);
}

// The flags are set by hand, so each action of PostProcess can be seen without a decode before it.
TEST_F(ComponentProcess, PostProcessReleasesAndReports) {
  Buffer in(stereo_[0], 0);
  VelaMeAudioBuffers buffers = {&in.header, &out_.header};
  // Release results are not examined.
  fw().fail["DecoderReleaseInBuffer"] = vomx::OMX_ErrorUndefined;
  fw().fail["DecoderReleaseOutBuffer"] = vomx::OMX_ErrorUndefined;
  uint32_t flags = VELA_FLAG_RELEASE_INPUT | VELA_FLAG_RELEASE_OUTPUT;
  EXPECT_EQ(VelaMeAacdPostProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(fw().released_in.size(), 1u);
  EXPECT_EQ(fw().released_out,
            std::vector<vomx::OMX_BUFFERHEADERTYPE *>{&out_.header});
  // A settings update that changes nothing sends no event.
  flags = VELA_FLAG_SETTINGS_CHANGED;
  // The fake's result is the set of changed properties, and 0 means that the update found nothing
  // new.
  fw().update_pcm_mode_result = 0;
  EXPECT_EQ(VelaMeAacdPostProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorNone);
  EXPECT_TRUE(fw().settings_events.empty());
  // A failing event is the result.
  fw().update_pcm_mode_result = VELA_SETTINGS_RATE;
  fw().fail["SendPortSettingsChanged"] = vomx::OMX_ErrorInvalidState;
  EXPECT_EQ(VelaMeAacdPostProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorInvalidState);
  // The event is recorded even though sending it failed, and it carries just the bits the update
  // returned.
  ASSERT_EQ(fw().settings_events.size(), 1u);
  EXPECT_EQ(fw().settings_events[0].data, VELA_SETTINGS_RATE);
  // Nothing flagged: nothing done.
  fw().calls.clear();
  flags = 0;
  EXPECT_EQ(VelaMeAacdPostProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(fw().calls.size(), 0u);
}

// The port to flush, the one framework call expected for it, whether the library is initialised
// again, and the result.
struct FlushCase {
  uint32_t port;
  const char *framework_call;  // nullptr: none
  bool reinitialises;
  vomx::OMX_ERRORTYPE result;
};

void PrintTo(const FlushCase &c, std::ostream *os) { *os << "port " << c.port; }

class ComponentFlush : public ComponentProcess,
                       public ::testing::WithParamInterface<FlushCase> {};

TEST_P(ComponentFlush, Port) {
  const FlushCase &c = GetParam();
  std::vector<int16_t> pcm;
  // Three frames take the library past start-up. Without them the start-up status at the end would
  // not prove that the flush had reset it.
  ASSERT_EQ(Play({stereo_[0], stereo_[1], stereo_[2]}, &pcm),
            vomx::OMX_ErrorNone);
  fw().calls.clear();
  fw().logs.clear();
  lib().init_params.clear();
  EXPECT_EQ(VelaMeAacdFlush(base(), c.port), c.result);
  EXPECT_EQ(lib().init_params.size(), c.reinitialises ? 1u : 0u);
  const std::vector<std::string> expected =
      c.framework_call != nullptr ? std::vector<std::string>{c.framework_call}
                                  : std::vector<std::string>{};
  // The whole call list is compared, so the flush may make no other framework call, and a bad port
  // makes none at all.
  EXPECT_EQ(fw().calls, expected);
  ASSERT_FALSE(fw().logs.empty());
  EXPECT_EQ(fw().logs[0].function, "VelaMeAacdFlush");
  EXPECT_EQ(fw().logs[0].level, VELA_LOG_TRACE);
  // The port is logged as a signed number, so 0xFFFFFFFF appears as -1. The trace is written for
  // refused ports too.
  EXPECT_EQ(fw().logs[0].message,
            "nPortIndex = " + std::to_string(static_cast<int>(c.port)));
  if (c.reinitialises) {
    // The library starts over: the next frame is a start-up frame again.
    pcm.clear();
    ASSERT_EQ(Play({stereo_[3]}, &pcm), vomx::OMX_ErrorNone);
    EXPECT_EQ(ctx_->status, AACD_WARN_STARTUP);
  }
}

// Only port 0 initialises the library again. Flushing the output port leaves the decoder's state
// alone.
INSTANTIATE_TEST_SUITE_P(
    Ports, ComponentFlush,
    ::testing::Values(
        FlushCase{0, "DecoderFlushInBuffer", true, vomx::OMX_ErrorNone},
        FlushCase{1, "DecoderFlushOutBuffer", false, vomx::OMX_ErrorNone},
        FlushCase{2, nullptr, false, vomx::OMX_ErrorBadPortIndex},
        FlushCase{0xFFFFFFFF, nullptr, false, vomx::OMX_ErrorBadPortIndex}));

TEST_F(ComponentProcess, FlushOfTheInputPortStopsWhenTheLibraryFails) {
  // When the library cannot start over, the flush ends with a hardware error before the
  // framework's input buffers are touched.
  lib().init_result = AACD_ERROR;
  lib().forced_factor = AACD_ERR_PARAMETER;
  EXPECT_EQ(VelaMeAacdFlush(base(), 0), vomx::OMX_ErrorHardware);
  EXPECT_FALSE(fw().Called("DecoderFlushInBuffer"));
  // With -1 the initialisation gets through again, so the next flush reaches the framework, whose
  // failure becomes the result for either port.
  lib().init_result = -1;
  fw().fail["DecoderFlushInBuffer"] = vomx::OMX_ErrorIncorrectStateOperation;
  EXPECT_EQ(VelaMeAacdFlush(base(), 0), vomx::OMX_ErrorIncorrectStateOperation);
  fw().fail["DecoderFlushOutBuffer"] = vomx::OMX_ErrorIncorrectStateOperation;
  EXPECT_EQ(VelaMeAacdFlush(base(), 1), vomx::OMX_ErrorIncorrectStateOperation);
}

}  // namespace
}  // namespace aacd_test
