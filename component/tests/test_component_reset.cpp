// SPDX-License-Identifier: BSD-2-Clause
// Setup of the decoding path, library (re)initialisation and the codec
// configuration (AudioSpecificConfig) of raw and MP4 streams.
#include <cstdio>
#include <cstring>

#include "bitwriter.h"
#include "component_test_support.h"

namespace aacd_test {
namespace {

using ComponentSetup = ComponentTest;

TEST_F(ComponentSetup, FreezesPortParametersAndInitialisesTheLibrary) {
  ctx_->pcm_map = 0x3;
  // A marker value, so that the check for 3 proves that Setup wrote the result. The failing setups
  // below must overwrite it with 0.
  uint32_t result = 0xDEAD;
  ASSERT_EQ(VelaMeAacdSetup(base(), VELA_SETUP_START, &result),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(result, 3u);
  // Setup takes a working copy of the port parameters. A codec configuration later changes the
  // rate in this copy first, so the two structures need to be equal at the start.
  EXPECT_EQ(std::memcmp(&ctx_->aac_param_new, &ctx_->aac_param,
                        sizeof(ctx_->aac_param)),
            0);
  EXPECT_EQ(std::memcmp(&ctx_->pcm_param_new, &ctx_->pcm_param,
                        sizeof(ctx_->pcm_param)),
            0);
  EXPECT_EQ(ctx_->pcm_map_new, ctx_->pcm_map);

  const aacd_init_param &p = ctx_->init_param;
  EXPECT_EQ(p.memory_mode, 1);
  EXPECT_EQ(p.reserved0, 1);
  EXPECT_EQ(p.reserved1, 0);
  EXPECT_EQ(p.drc_enable, 0);
  EXPECT_EQ(p.drc_target_level, 108);
  EXPECT_EQ(p.drc_prog_ref_level, 108);
  EXPECT_EQ(p.drc_cut, 0x7FFFFFu);
  EXPECT_EQ(p.drc_boost, 0x7FFFFFu);
  EXPECT_EQ(p.reserved2, 0);
  EXPECT_EQ(p.ignore_stream_pce, 0);
  EXPECT_EQ(p.pcm_32bit, 0);
  // This and the zero sampling rate below belong together: an ADTS stream names its rate in each
  // header, so the library is given none.
  EXPECT_EQ(p.raw_input, 0);
  EXPECT_EQ(ctx_->decode_param.sampling_rate, 0u);
  EXPECT_EQ(ctx_->decode_param.use_ext_config, 0);
  EXPECT_EQ(ctx_->input_mode, AACD_INPUT_ADTS);

  EXPECT_EQ(fw().decoder_init_args, (std::vector<uint32_t>{2, 1}));
  // The library must be initialised exactly once, and with the record kept in the context rather
  // than with other values.
  ASSERT_EQ(lib().init_params.size(), 1u);
  EXPECT_EQ(std::memcmp(&lib().init_params[0], &ctx_->init_param,
                        sizeof(aacd_init_param)),
            0);
  // The library's records are wired to the component's buffers.
  EXPECT_EQ(ctx_->handle.instance, ctx_->instance_memory);
  EXPECT_EQ(ctx_->handle.work, ctx_->work_memory);
  EXPECT_EQ(ctx_->pcm_buffer[0], ctx_->pcm_memory[0]);
  EXPECT_EQ(ctx_->pcm_buffer[1], ctx_->pcm_memory[1]);
  // The library's record points at the context's own array, not at a copy. The context must
  // therefore stay at its address while the records are in use.
  EXPECT_EQ(ctx_->input.pcm, ctx_->pcm_buffer);
  EXPECT_EQ(ctx_->input.pcm_capacity, 4096u);
  EXPECT_EQ(ctx_->input.dse_count, 0);
  EXPECT_EQ(ctx_->input.dse_capacity, 0);
  EXPECT_EQ(ctx_->output.pcm_end, ctx_->pcm_end);
  EXPECT_EQ(ctx_->pcm_end[0], nullptr);
  EXPECT_EQ(ctx_->output.pcm_bytes, 0u);
  // Setup runs the reset as one of its steps, so one call leaves one entry trace from each
  // routine.
  for (const char *routine : {"VelaMeAacdSetup", "VelaMeAacdReset"}) {
    EXPECT_EQ(fw().LogsOf(routine).size(), 1u) << routine;
  }
}

// A port format and the settings it must lead to. A non-zero raw_input also means that the port's
// sampling rate is handed to the library.
struct FormatCase {
  vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format;
  uint32_t input_mode;
  uint16_t raw_input;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
  *os << "stream format " << c.format;
}

// ComponentTest is already a test fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base class.
class ComponentSetupFormat : public ComponentTest,
                             public ::testing::WithParamInterface<FormatCase> {
};

TEST_P(ComponentSetupFormat, InputModeAndRawInput) {
  const FormatCase &c = GetParam();
  // The rate differs from the port's default of 48000, so finding 22050 in the decode parameters
  // proves that it was taken from the port.
  SetUpStream(c.format, 22050);
  EXPECT_EQ(ctx_->input_mode, c.input_mode);
  EXPECT_EQ(ctx_->init_param.raw_input, c.raw_input);
  EXPECT_EQ(lib().init_params.back().raw_input, c.raw_input);
  EXPECT_EQ(ctx_->decode_param.sampling_rate, c.raw_input != 0 ? 22050u : 0u);
}

// The two ADTS formats share one input mode. MP4 file format has a mode of its own but is raw
// input to the library, just like RAW.
INSTANTIATE_TEST_SUITE_P(
    Formats, ComponentSetupFormat,
    ::testing::Values(
        FormatCase{vomx::OMX_AUDIO_AACStreamFormatMP2ADTS, AACD_INPUT_ADTS, 0},
        FormatCase{vomx::OMX_AUDIO_AACStreamFormatMP4ADTS, AACD_INPUT_ADTS, 0},
        FormatCase{vomx::OMX_AUDIO_AACStreamFormatMP4FF, AACD_INPUT_MP4FF, 1},
        FormatCase{vomx::OMX_AUDIO_AACStreamFormatRAW, AACD_INPUT_RAW, 1}));

TEST_F(ComponentSetup, ModeSelectsANewStreamUnlessContinuing) {
  // Pairs of setup mode and the expected second argument of DecoderInit. Only mode 1 continues a
  // stream; values such as 2 or 0xFFFFFFFF start a new one.
  const uint32_t cases[][2] = {{0, 1}, {1, 0}, {2, 1}, {0xFFFFFFFF, 1}};
  for (const auto &c : cases) {
    uint32_t result = 0;
    ASSERT_EQ(VelaMeAacdSetup(base(), c[0], &result), vomx::OMX_ErrorNone);
    EXPECT_EQ(fw().decoder_init_args, (std::vector<uint32_t>{2, c[1]}))
        << "mode " << c[0];
  }
}

// The framework's decoder is set up before the library, so its failure must leave the library
// untouched and the result at 0.
TEST_F(ComponentSetup, FrameworkFailureStopsBeforeTheLibrary) {
  fw().fail["DecoderInit"] = vomx::OMX_ErrorInsufficientResources;
  uint32_t result = 0xDEAD;
  EXPECT_EQ(VelaMeAacdSetup(base(), VELA_SETUP_START, &result),
            vomx::OMX_ErrorInsufficientResources);
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(lib().init_params.empty());
}

TEST_F(ComponentSetup, LibraryInitFailureIsAHardwareError) {
  lib().init_result = AACD_ERROR;
  // The library's error factor ends up in the context's status and in the log line, while the
  // caller sees only a hardware error.
  lib().forced_factor = AACD_ERR_PARAMETER;
  uint32_t result = 0xDEAD;
  EXPECT_EQ(VelaMeAacdSetup(base(), VELA_SETUP_START, &result),
            vomx::OMX_ErrorHardware);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(ctx_->status, AACD_ERR_PARAMETER);
  EXPECT_TRUE(fw().Logged(VELA_LOG_ERROR,
                          "[ME ERR][AACD] aacd_Init ret=0x1. status=0x20\n"));
  // Setup reports failure through its return value alone. The same library failure during a codec
  // configuration does send an error event.
  EXPECT_TRUE(fw().errors.empty());
}

// Codec configuration buffers of a raw stream.
Bytes ExplicitRateConfig(bool escape, uint32_t rate, size_t bytes) {
  // Without the escape the fields take 5 + 4 + 24 + 4 + 3 = 40 bits, five bytes. The escape adds
  // six bits, 46 in all, so that form needs six bytes.
  BitWriter w;
  if (escape) {
    w.put(31, 5).put(0, 6);  // object type 32 through the escape
  } else {
    w.put(2, 5);
  }
  // Index 15 says that the rate itself follows as a 24-bit number.
  w.put(15, 4).put(rate, 24).put(2, 4).put(0, 3);
  Bytes data = w.data();
  // Cuts the configuration short for the truncated cases. Four bytes hold 32 bits, but the rate
  // ends at bit 5 + 4 + 24 = 33, so its last bit is lost.
  data.resize(bytes);
  return data;
}

// The fields take 5 + 6 + 4 + 4 = 19 bits and so need three bytes. Two bytes still hold the index,
// which ends at bit 15, but cut the channel configuration, and that case is refused.
Bytes EscapedIndexConfig(uint32_t index, size_t bytes) {
  BitWriter w;
  w.put(31, 5).put(1, 6).put(index, 4).put(2, 4);
  Bytes data = w.data();
  data.resize(bytes, 0);
  return data;
}

struct ConfigCase {
  const char *name;
  Bytes data;
  uint32_t rate;  // the rate read; 0 or unsupported is refused
};

void PrintTo(const ConfigCase &c, std::ostream *os) { *os << c.name; }

class ComponentCodecConfig : public ComponentTest,
                             public ::testing::WithParamInterface<ConfigCase> {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    SetUpStream(vomx::OMX_AUDIO_AACStreamFormatRAW, 48000);
    // Setting up the stream has already made framework calls and a library initialisation.
    // Clearing both lets the test count only what the configuration buffer causes.
    fw().calls.clear();
    lib().init_params.clear();
  }
};

// Each buffer has one of three outcomes: too short and ignored, accepted with a new library
// initialisation, or refused with an error event. In all three the input is released, its flags
// are cleared and nothing is decoded.
TEST_P(ComponentCodecConfig, RateIsTakenOrRefused) {
  const ConfigCase &c = GetParam();
  Buffer in(c.data, OMX_BUFFERFLAG_CODECCONFIG | OMX_BUFFERFLAG_ENDOFFRAME);
  Buffer out(AACD_OUTPUT_BUFFER_SIZE);
  VelaMeAudioBuffers buffers = {&in.header, &out.header};
  uint32_t flags = 0;
  const vomx::OMX_ERRORTYPE r = VelaMeAacdProcess(base(), &buffers, &flags);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT);
  EXPECT_EQ(in.header.nFlags, 0u);
  EXPECT_FALSE(fw().Called("DecoderSetBuffer"));
  EXPECT_EQ(lib().decode_calls, 0);
  const std::vector<fake::LogEntry> entries =
      fw().LogsOf("VelaMeAacdReadCodecConfig");
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].level, VELA_LOG_TRACE);
  EXPECT_EQ(entries[0].message, "");

  const uint32_t size = static_cast<uint32_t>(c.data.size());
  if (size < 2) {  // too short to say anything: released quietly
    EXPECT_EQ(r, vomx::OMX_ErrorNone);
    EXPECT_TRUE(lib().init_params.empty());
    EXPECT_TRUE(fw().errors.empty());
    EXPECT_EQ(in.header.nOffset, 0u);
  } else if (AacdIsSupportedRate(c.rate)) {
    EXPECT_EQ(r, vomx::OMX_ErrorNone);
    // The new rate goes into the working copy and the library is initialised again with it. The
    // input offset then covers the whole buffer.
    EXPECT_EQ(ctx_->aac_param_new.nSampleRate, c.rate);
    ASSERT_EQ(lib().init_params.size(), 1u);
    EXPECT_EQ(lib().init_params[0].raw_input, 1);
    EXPECT_EQ(ctx_->decode_param.sampling_rate, c.rate);
    EXPECT_EQ(in.header.nOffset, size);
    EXPECT_TRUE(fw().errors.empty());
  } else {
    EXPECT_EQ(r, vomx::OMX_ErrorStreamCorrupt);
    // A refused rate leaves the earlier 48000 in force, and the library keeps running as it was
    // initialised.
    EXPECT_EQ(ctx_->aac_param_new.nSampleRate, 48000u);
    EXPECT_TRUE(lib().init_params.empty());
    EXPECT_EQ(in.header.nOffset, 0u);
    EXPECT_EQ(ctx_->status, AACD_STATUS_CODEC_CONFIG);
    ASSERT_EQ(fw().errors.size(), 1u);
    EXPECT_EQ(fw().errors[0].error, vomx::OMX_ErrorStreamCorrupt);
    // The status is written as a number here, which pins the value that clients receive even if
    // the constant is redefined.
    EXPECT_EQ(fw().errors[0].status, 0xE0000006u);
    EXPECT_EQ(fw().errors[0].options, 0u);
    EXPECT_EQ(fw().errors[0].data, nullptr);
    char message[80];
    std::snprintf(message, sizeof(message),
                  "[ME ERR][AACD] SamplingRate is Unsupport( %ld Hz )\n",
                  static_cast<long>(c.rate));
    EXPECT_TRUE(fw().Logged(VELA_LOG_ERROR, message)) << message;
  }
}

// LcIndex4 is 0x12 0x10, in bits 00010 0100 0010 000: object type 2, frequency index 4, two
// channels, hence 44100 Hz. The cases one byte short of a full configuration expect rate 0, which
// is also the rate the error line then prints.
INSTANTIATE_TEST_SUITE_P(
    Configs, ComponentCodecConfig,
    ::testing::Values(
        ConfigCase{"LcIndex4", {0x12, 0x10}, 44100},
        ConfigCase{"LcIndex11", AudioSpecificConfig(11, 1), 8000},
        ConfigCase{"LcIndex0", AudioSpecificConfig(0, 2), 96000},
        ConfigCase{"Index12", AudioSpecificConfig(12, 2), 0},
        ConfigCase{"Index14", AudioSpecificConfig(14, 2), 0},
        ConfigCase{"Explicit44100In5Bytes", ExplicitRateConfig(false, 44100, 5),
                   44100},
        ConfigCase{"Explicit44100In4Bytes", ExplicitRateConfig(false, 44100, 4),
                   0},
        ConfigCase{"Explicit7350", ExplicitRateConfig(false, 7350, 5), 7350},
        ConfigCase{"EscapeExplicitIn6Bytes", ExplicitRateConfig(true, 22050, 6),
                   22050},
        ConfigCase{"EscapeExplicitIn5Bytes", ExplicitRateConfig(true, 22050, 5),
                   0},
        ConfigCase{"EscapeIndex3In3Bytes", EscapedIndexConfig(3, 3), 48000},
        ConfigCase{"EscapeIn2Bytes", EscapedIndexConfig(3, 2), 0},
        ConfigCase{"OneByte", {0x12}, 0}, ConfigCase{"Empty", {}, 0}),
    [](const ::testing::TestParamInfo<ConfigCase> &param_info) {
      // The name becomes part of the test's name, so it has to be unique and made of letters and
      // digits only.
      return std::string(param_info.param.name);
    });

using ComponentCodecConfigFailure = ComponentCodecConfig;

// A plain TEST_F can use this parameterised fixture because its SetUp does not read the parameter.
// Calling GetParam in these tests would fail.
TEST_F(ComponentCodecConfigFailure, FailedReinitialisationIsReported) {
  lib().init_result = AACD_ERROR;
  lib().forced_factor = AACD_ERR_PARAMETER;
  Buffer in(Bytes{0x12, 0x10}, OMX_BUFFERFLAG_CODECCONFIG);
  Buffer out(AACD_OUTPUT_BUFFER_SIZE);
  VelaMeAudioBuffers buffers = {&in.header, &out.header};
  uint32_t flags = 0;
  EXPECT_EQ(VelaMeAacdProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorHardware);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT);
  // The configuration itself was valid and had been consumed before the library failed, so the
  // offset is 2. A refused rate leaves it at 0.
  EXPECT_EQ(in.header.nOffset, 2u);
  EXPECT_EQ(ctx_->status, AACD_STATUS_CODEC_CONFIG);
  ASSERT_EQ(fw().errors.size(), 1u);
  EXPECT_EQ(fw().errors[0].error, vomx::OMX_ErrorHardware);
  EXPECT_EQ(fw().errors[0].status, 0xE0000006u);
}

TEST_F(ComponentCodecConfigFailure, UnsentErrorEventReplacesTheResult) {
  fw().fail["SendError"] = vomx::OMX_ErrorInvalidState;
  // Index 13 is refused, so the result would be StreamCorrupt. The failure to send the event takes
  // its place, while the log line still shows the first error, 0x8000100b.
  Buffer in(AudioSpecificConfig(13, 2), OMX_BUFFERFLAG_CODECCONFIG);
  Buffer out(AACD_OUTPUT_BUFFER_SIZE);
  VelaMeAudioBuffers buffers = {&in.header, &out.header};
  uint32_t flags = 0;
  EXPECT_EQ(VelaMeAacdProcess(base(), &buffers, &flags),
            vomx::OMX_ErrorInvalidState);
  EXPECT_EQ(flags, VELA_FLAG_RELEASE_INPUT);
  EXPECT_TRUE(fw().Logged(
      VELA_LOG_ERROR,
      "[ME ERR][AACD] ErrorEvent (ret=0x8000100b, status=0xe0000006) \n"));
}

// An ADTS stream decodes a codec-config flagged buffer like any other.
TEST_F(ComponentSetup, CodecConfigFlagIsIgnoredForAdts) {
  SetUpStream(vomx::OMX_AUDIO_AACStreamFormatMP2ADTS, 48000);
  const std::vector<Bytes> frames = SplitAdts(ReadStream("stereo_48000.aac"));
  Buffer in(frames[0], OMX_BUFFERFLAG_CODECCONFIG);
  Buffer out(AACD_OUTPUT_BUFFER_SIZE);
  uint32_t flags = 0;
  EXPECT_EQ(Step(&in, &out, &flags), vomx::OMX_ErrorNone);
  EXPECT_TRUE(fw().LogsOf("VelaMeAacdReadCodecConfig").empty());
  EXPECT_EQ(lib().decode_calls, 1);
  // The buffer is consumed as a normal frame, header included, although it carries the codec
  // configuration flag.
  EXPECT_EQ(in.header.nOffset, frames[0].size());
  // Masked, because a decoded frame may set other flags beside the release of the input.
  EXPECT_EQ(flags & VELA_FLAG_RELEASE_INPUT, VELA_FLAG_RELEASE_INPUT);
}

// Raw access units after an AudioSpecificConfig decode at its rate, to the
// same PCM as the library gives for the stream; MP4 file format alike.
TEST_F(ComponentSetup, RawAccessUnitsFollowTheCodecConfig) {
  const std::vector<Bytes> adts = SplitAdts(ReadStream("mono_44100.aac"));
  std::vector<Bytes> units;
  for (const Bytes &frame : adts) units.push_back(RawBlockOf(frame));
  // The reference takes the same units and the rate directly, without the component, so a
  // difference can only come from the component's handling.
  const std::vector<int16_t> expected = ReferencePcm(units, 44100);
  // Without this check an empty reference would match a component that produced no sound.
  ASSERT_FALSE(expected.empty());
  for (auto format : {vomx::OMX_AUDIO_AACStreamFormatRAW,
                      vomx::OMX_AUDIO_AACStreamFormatMP4FF}) {
    SCOPED_TRACE(format);
    SetUpStream(format, 48000);  // the port's rate before the config
    std::vector<int16_t> pcm;
    ASSERT_EQ(
        Play({AudioSpecificConfig(4, 1)}, &pcm, OMX_BUFFERFLAG_CODECCONFIG),
        vomx::OMX_ErrorNone);
    EXPECT_TRUE(pcm.empty());
    EXPECT_EQ(ctx_->aac_param.nSampleRate, 44100u);  // released: visible
    ASSERT_EQ(Play(units, &pcm, OMX_BUFFERFLAG_ENDOFFRAME),
              vomx::OMX_ErrorNone);
    EXPECT_EQ(pcm, expected);
    // The output port started as 48000 Hz stereo, so 44100 Hz and one channel show that it follows
    // the decoded stream.
    EXPECT_EQ(ctx_->pcm_param.nSamplingRate, 44100u);
    EXPECT_EQ(ctx_->pcm_param.nChannels, 1u);
  }
}

}  // namespace
}  // namespace aacd_test
