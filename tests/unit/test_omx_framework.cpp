// SPDX-License-Identifier: BSD-2-Clause
// The media-component framework (libvela_mc_cmn, libvela_mc_acmn,
// libvela_utility) on its native side: PCM records and channel maps,
// registration, the parameters it serves, the state machine, ports and
// buffers, processing steps (output-format announcement, held PCM, end of
// stream, time stamps) and misuse, driven through the fake decoder
// component.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "fake_decoder.h"
#include "native_harness.h"
#include "vela_framework.h"

// Drives a component instance through its native OMX function table and checks what comes back:
// return codes, events and PCM bytes. The first tests call framework helpers or VelaMeAudioInit
// directly; the fixture tests start the fake decoder through a harness. In those, control runs
// from a command or input buffer to an event or a returned buffer, and the fixture tracks which
// headers the client may use. Commands complete asynchronously, so tests wait for an event before
// relying on its effect, and buffers are allocated or freed between a state or port command and
// its completion. Expected PCM is recomputed from the seed given to the fake frame, so lost,
// repeated or reordered audio shows as a byte mismatch.
extern "C" vomx::OMX_ERRORTYPE OMX_ComponentInit(vomx::OMX_HANDLETYPE handle);

namespace {

using namespace vela_test;  // NOLINT

constexpr OMX_U32 kIn = 0;
constexpr OMX_U32 kOut = 1;
// Rate indices handed to FakeFrame, not rates in Hz. The announcement test pairs index 3 with
// 48000 and index 7 with 22050 when it reads the port's PCM record back.
constexpr uint8_t k44100 = 4;
constexpr uint8_t k48000 = 3;
constexpr uint8_t k22050 = 7;

// Rebuilds the bytes one fake frame should decode to: samples interleaved by channel, low byte
// first. With the 1024 samples per frame that the time stamp test counts on, stereo gives 1024 * 2
// * 2 = 4096 bytes, exactly one output buffer, and mono gives 2048.
std::vector<uint8_t> ExpectedPcm(uint16_t seed, uint32_t channels) {
  std::vector<uint8_t> pcm;
  for (uint32_t i = 0; i < kFakeFrameSamples; ++i) {
    for (uint32_t c = 0; c < channels; ++c) {
      // The cast to unsigned comes before the shift so that a negative sample splits into its
      // two's complement bytes; -2 becomes 0xFFFE and is stored as FE FF.
      const auto s = static_cast<uint16_t>(FakeSample(seed, c, i));
      pcm.push_back(static_cast<uint8_t>(s & 0xFF));
      pcm.push_back(static_cast<uint8_t>(s >> 8));
    }
  }
  return pcm;
}

void Append(std::vector<uint8_t>* to, const std::vector<uint8_t>& more) {
  to->insert(to->end(), more.begin(), more.end());
}

// ---------------------------------------------------------------------------
// PCM records, channel maps, parameter check, logging

TEST(FrameworkPcm, DefaultsAreSixteenBitLittleEndianStereo) {
  OMX_AUDIO_PARAM_PCMMODETYPE pcm;
  // Garbage first, so a field that the init call leaves unwritten shows up as 0xABABABAB instead
  // of passing by luck as zero.
  std::memset(&pcm, 0xAB, sizeof(pcm));
  ASSERT_EQ(OMX_ErrorNone, VelaMeAudioInitPcmMode(&pcm, 1));
  // Pins the binary layout: ten 4-byte fields plus sixteen 4-byte channel slots make 40 + 64 =
  // 104. A wider OMX_U32 or an added field would break clients that fill in nSize themselves.
  EXPECT_EQ(104u, pcm.nSize);
  EXPECT_EQ(1, pcm.nVersion.s.nVersionMajor);
  EXPECT_EQ(1, pcm.nVersion.s.nVersionMinor);
  EXPECT_EQ(2, pcm.nVersion.s.nRevision);
  EXPECT_EQ(1u, pcm.nPortIndex);
  EXPECT_EQ(2u, pcm.nChannels);
  EXPECT_EQ(OMX_NumericalDataSigned, pcm.eNumData);
  EXPECT_EQ(OMX_EndianLittle, pcm.eEndian);
  EXPECT_EQ(OMX_TRUE, pcm.bInterleaved);
  EXPECT_EQ(16u, pcm.nBitPerSample);
  EXPECT_EQ(48000u, pcm.nSamplingRate);
  EXPECT_EQ(OMX_AUDIO_PCMModeLinear, pcm.ePCMMode);
  EXPECT_EQ(OMX_AUDIO_ChannelLF, pcm.eChannelMapping[0]);
  EXPECT_EQ(OMX_AUDIO_ChannelRF, pcm.eChannelMapping[1]);
  // The slots past the two used channels must be written as None too; after the memset they would
  // otherwise hold the fill pattern.
  for (int i = 2; i < OMX_AUDIO_MAXCHANNELS; ++i) {
    EXPECT_EQ(OMX_AUDIO_ChannelNone, pcm.eChannelMapping[i]);
  }
  EXPECT_EQ(OMX_ErrorBadParameter, VelaMeAudioInitPcmMode(nullptr, 1));
}

// The code depends on nChannels as well as on the slots. With one channel counted, an RF entry in
// the second slot is ignored and the LF code remains; a CS entry adds nothing, so LF with CS gives
// the same code as LF alone; zero channels give 0.
TEST(FrameworkPcm, ChannelMapCodes) {
  struct Case {
    OMX_U32 channels;
    std::vector<OMX_AUDIO_CHANNELTYPE> mapping;
    OMX_U32 code;
  };
  const Case cases[] = {
      {2, {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}, VELA_MAP_STEREO},
      {1, {OMX_AUDIO_ChannelCF}, VELA_MAP_MONO},
      {1, {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}, VELA_MAP_LF},
      {2, {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelLS}, 0x11},
      {2, {OMX_AUDIO_ChannelLFE, OMX_AUDIO_ChannelRS}, 0x28},
      {2, {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelCS}, VELA_MAP_LF},
      {0, {OMX_AUDIO_ChannelLF}, 0},
  };
  for (const Case& c : cases) {
    OMX_AUDIO_PARAM_PCMMODETYPE pcm;
    VelaMeAudioInitPcmMode(&pcm, 1);
    pcm.nChannels = c.channels;
    // Every slot is overwritten because the init call leaves RF in slot 1. Without the None fill,
    // a case that lists a single speaker would still carry that default.
    for (size_t i = 0; i < OMX_AUDIO_MAXCHANNELS; ++i) {
      pcm.eChannelMapping[i] =
          i < c.mapping.size() ? c.mapping[i] : OMX_AUDIO_ChannelNone;
    }
    EXPECT_EQ(c.code, VelaMeAudioGetChannelMap(&pcm)) << c.channels;
  }
  // A null record yields 0, the same answer as a record with zero channels, so a caller cannot
  // tell the two apart from the code.
  EXPECT_EQ(0u, VelaMeAudioGetChannelMap(nullptr));
}

// Two records agree when size, major and minor version and port match; a different revision is
// tolerated. A size mismatch is a bad parameter, while version and port mismatches have their own
// error codes.
TEST(FrameworkPcm, CommonParameterCheck) {
  auto base = InitRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(1);
  struct Case {
    const char* what;
    void (*change)(OMX_AUDIO_PARAM_PCMMODETYPE*);
    OMX_ERRORTYPE expected;
  };
  const Case cases[] = {
      {"same", [](OMX_AUDIO_PARAM_PCMMODETYPE*) {}, OMX_ErrorNone},
      {"revision differs",
       [](OMX_AUDIO_PARAM_PCMMODETYPE* p) { p->nVersion.s.nRevision = 0; },
       OMX_ErrorNone},
      {"size", [](OMX_AUDIO_PARAM_PCMMODETYPE* p) { p->nSize = 136; },
       OMX_ErrorBadParameter},
      {"major",
       [](OMX_AUDIO_PARAM_PCMMODETYPE* p) { p->nVersion.s.nVersionMajor = 2; },
       OMX_ErrorVersionMismatch},
      {"minor",
       [](OMX_AUDIO_PARAM_PCMMODETYPE* p) { p->nVersion.s.nVersionMinor = 0; },
       OMX_ErrorVersionMismatch},
      {"port", [](OMX_AUDIO_PARAM_PCMMODETYPE* p) { p->nPortIndex = 0; },
       OMX_ErrorBadPortIndex},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps the difference to one field, so the returned error can be tied
    // to that field.
    auto other = base;
    c.change(&other);
    EXPECT_EQ(c.expected, VelaMeAudioCheckCommonParameter(&base, &other))
        << c.what;
    // Swapping the arguments must give the same error, since the check treats neither record as
    // the reference.
    EXPECT_EQ(c.expected, VelaMeAudioCheckCommonParameter(&other, &base))
        << c.what;
  }
  EXPECT_EQ(OMX_ErrorBadParameter,
            VelaMeAudioCheckCommonParameter(nullptr, &base));
}

// The update copies the new settings into `current`, stores the new map code and returns a bit set
// of what differed. Going from stereo to mono at 48000 Hz reports the channel and map bits but not
// the rate bit; identical settings report 0.
TEST(FrameworkPcm, UpdateReportsWhatChangedAndMapsChannels) {
  struct Case {
    OMX_U32 channels, rate, map;
    OMX_U32 expected_bits;
    std::vector<OMX_AUDIO_CHANNELTYPE> mapping;
  };
  const Case cases[] = {
      {2,
       48000,
       VELA_MAP_STEREO,
       0,
       {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}},
      {1,
       48000,
       VELA_MAP_MONO,
       VELA_SETTINGS_CHANNELS | VELA_SETTINGS_MAP,
       {OMX_AUDIO_ChannelCF}},
      {2,
       44100,
       VELA_MAP_STEREO,
       VELA_SETTINGS_RATE,
       {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}},
      {2,
       48000,
       VELA_MAP_DUAL_MONO | VELA_MAP_STEREO,
       VELA_SETTINGS_MAP,
       {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}},
  };
  for (const Case& c : cases) {
    OMX_AUDIO_PARAM_PCMMODETYPE current, next;
    VelaMeAudioInitPcmMode(&current, 1);
    VelaMeAudioInitPcmMode(&next, 1);
    // Start value of the in-out map code. It matches the stereo default of `current`, so the first
    // case finds nothing changed.
    OMX_U32 map = VELA_MAP_STEREO;
    // Only the count and the rate are set here; the slots of `next` keep their LF and RF defaults.
    // In the mono case `current` must still end up with CF, which shows that the mapping is
    // derived from the map code and not copied from `next`.
    next.nChannels = c.channels;
    next.nSamplingRate = c.rate;
    EXPECT_EQ(c.expected_bits,
              VelaMeAudioUpdatePcmMode(&current, &map, &next, c.map));
    EXPECT_EQ(c.map, map);
    EXPECT_EQ(c.channels, current.nChannels);
    EXPECT_EQ(c.rate, current.nSamplingRate);
    for (size_t i = 0; i < OMX_AUDIO_MAXCHANNELS; ++i) {
      const OMX_AUDIO_CHANNELTYPE want =
          i < c.mapping.size() ? c.mapping[i] : OMX_AUDIO_ChannelNone;
      EXPECT_EQ(want, current.eChannelMapping[i]) << i;
    }
    EXPECT_EQ(OMX_ErrorNone, VelaMeAudioCheckCommonParameter(&current, &next))
        << "the record's head is kept";
  }
}

// Holds the texts as std::string, so a captured entry stays valid after the log call that
// delivered the pointers has returned.
struct CapturedLog {
  OMX_U32 level;
  std::string function;
  int line;
  std::string message;
};

// The user pointer must be the vector given to VelaLogSetSink. The push is not locked, so use this
// sink where the log calls come from a single thread. Constructing a std::string from a null
// function name would be invalid; the sink relies on the logger substituting a text.
void CaptureLog(void* user, OMX_U32 level, const char* function, int line,
                const char* message) {
  static_cast<std::vector<CapturedLog>*>(user)->push_back(
      {level, function, line, message});
}

TEST(FrameworkUtility, LogSinkReceivesFormattedMessages) {
  std::vector<CapturedLog> logs;
  VelaLogSetSink(CaptureLog, &logs);
  VelaLogFormat(VELA_LOG_TRACE, "Fn", 12, "[ME] value = %d, %s\n", 7, "x");
  // With no function name the sink is given "?" instead of a null pointer, and a message without a
  // trailing newline arrives without one.
  VelaLogFormat(VELA_LOG_ERROR, nullptr, 3, "plain");
  // The sink is removed while `logs` still exists. Left in place, it would keep a pointer to a
  // dead local for later log calls. The next call then shows that a message without a sink is
  // dropped.
  VelaLogSetSink(nullptr, nullptr);
  VelaLogFormat(VELA_LOG_TRACE, "Fn", 13, "not captured\n");
  ASSERT_EQ(2u, logs.size());
  EXPECT_EQ(VELA_LOG_TRACE, logs[0].level);
  EXPECT_EQ("Fn", logs[0].function);
  EXPECT_EQ(12, logs[0].line);
  EXPECT_EQ("[ME] value = 7, x\n", logs[0].message);
  EXPECT_EQ(VELA_LOG_ERROR, logs[1].level);
  EXPECT_EQ("?", logs[1].function);
  EXPECT_EQ("plain", logs[1].message);
}

TEST(FrameworkUtility, MemoryAndStringHelpers) {
  char buffer[8] = "abcdefg";
  // Source and destination overlap, which plain memcpy does not allow. Moving "cdef" from offset 2
  // to offset 0 leaves "efg" behind it, hence "cdefefg"; a forward or backward slip would corrupt
  // the middle letters.
  EXPECT_EQ(buffer, VelaMemcpy(buffer + 0, buffer + 2, 4));  // overlapping
  EXPECT_STREQ("cdefefg", buffer);
  EXPECT_EQ(buffer, VelaMemset(buffer, 'z', 3));
  EXPECT_STREQ("zzzfefg", buffer);
  EXPECT_EQ(7u, VelaStrlen(buffer));
  // The helpers accept null: a length of 0, or a null result when the destination is null even
  // though the count is 3.
  EXPECT_EQ(0u, VelaStrlen(nullptr));
  EXPECT_EQ(nullptr, VelaMemcpy(nullptr, buffer, 3));
  EXPECT_EQ(nullptr, VelaMemset(nullptr, 0, 3));
}

// ---------------------------------------------------------------------------
// Registration

OMX_ERRORTYPE DummyProcess(VelaMeAudioContextBase*, VelaMeAudioBuffers*,
                           OMX_U32*) {
  return OMX_ErrorNone;
}
// Twelfth and thirteenth entries set, the eleven before them null. VelaMeAudioInit accepts this
// table with ValidRecord, so those eleven handlers are optional; the refused table in the next
// test differs only in a null twelfth entry, the Process handler.
const VelaMeAudioHandlerTable kDummyHandlers = {
    nullptr, nullptr, nullptr, nullptr, nullptr,      nullptr,     nullptr,
    nullptr, nullptr, nullptr, nullptr, DummyProcess, DummyProcess};

// Smallest record the registration tests build on. It is zeroed first so that unset fields and
// unused port slots have defined values, and its context is 8 bytes larger than the framework's
// own part, as a component with a little state of its own would ask for.
VelaMeAudioRegistration ValidRecord() {
  VelaMeAudioRegistration r;
  std::memset(&r, 0, sizeof(r));
  r.component_name = "OMX.VELA.TEST.DUMMY";
  r.role = "audio_decoder.dummy";
  r.component_class = VELA_CLASS_AUDIO_DECODER;
  r.handlers = &kDummyHandlers;
  r.context_size = sizeof(VelaMeAudioContextBase) + 8;
  r.port_count = 2;
  r.ports[0] = {OMX_DirInput, OMX_AUDIO_CodingAAC, 1, 1536, 1, 0};
  r.ports[1] = {OMX_DirOutput, OMX_AUDIO_CodingPCM, 1, 4096, 2, 0};
  return r;
}

TEST(FrameworkRegistration, RefusesUnusableRecordsAndRegistersNothing) {
  static const VelaMeAudioHandlerTable no_process = {
      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,     nullptr,
      nullptr, nullptr, nullptr, nullptr, nullptr, DummyProcess};
  struct Case {
    const char* what;
    void (*change)(VelaMeAudioRegistration*);
  };
  const Case cases[] = {
      {"video decoder class",
       [](VelaMeAudioRegistration* r) { r->component_class = 1; }},
      {"no ports", [](VelaMeAudioRegistration* r) { r->port_count = 0; }},
      {"too many ports",
       [](VelaMeAudioRegistration* r) { r->port_count = VELA_MAX_PORTS + 1; }},
      {"no Process handler",
       [](VelaMeAudioRegistration* r) { r->handlers = &no_process; }},
      {"context smaller than the framework's part",
       [](VelaMeAudioRegistration* r) { r->context_size = 8; }},
      {"port without buffer size",
       [](VelaMeAudioRegistration* r) { r->ports[1].buffer_size = 0; }},
      {"no name",
       [](VelaMeAudioRegistration* r) { r->component_name = nullptr; }},
  };
  for (const Case& c : cases) {
    // Starts again from the valid record for each case, so a refusal can come from one altered
    // field only.
    VelaMeAudioRegistration record = ValidRecord();
    c.change(&record);
    OMX_COMPONENTTYPE component;
    std::memset(&component, 0, sizeof(component));
    EXPECT_EQ(OMX_ErrorInvalidComponent, VelaMeAudioInit(&component, &record))
        << c.what;
    // After a refusal neither the private pointer nor a function pointer is set. A client that
    // ignores the error therefore finds null entries instead of a partly built instance.
    EXPECT_EQ(nullptr, component.pComponentPrivate) << c.what;
    EXPECT_EQ(nullptr, component.SendCommand) << c.what;
  }
  OMX_COMPONENTTYPE component;
  std::memset(&component, 0, sizeof(component));
  VelaMeAudioRegistration record = ValidRecord();
  // Null arguments are reported as OMX_ErrorBadParameter, apart from the OMX_ErrorInvalidComponent
  // used for a record whose contents are unusable.
  EXPECT_EQ(OMX_ErrorBadParameter, VelaMeAudioInit(&component, nullptr));
  EXPECT_EQ(OMX_ErrorBadParameter, VelaMeAudioInit(nullptr, &record));
  // Proves the baseline itself is accepted. Without this, the refusals above could all stem from a
  // fault in ValidRecord.
  ASSERT_EQ(OMX_ErrorNone, VelaMeAudioInit(&component, &record));
  EXPECT_EQ(OMX_ErrorNone, component.ComponentDeInit(&component));
}

TEST(FrameworkRegistration, FailingInitHandlerLeavesNothingBehind) {
  // The knobs are shared by the whole test process. This test does not use the fixture, whose
  // SetUp resets them, so it must clear fail_init itself before it ends or later component inits
  // would fail too.
  VelaFakeDecoderKnobs()->fail_init = 1;
  OMX_COMPONENTTYPE component;
  std::memset(&component, 0, sizeof(component));
  EXPECT_EQ(OMX_ErrorInsufficientResources, OMX_ComponentInit(&component));
  // The failure comes from the component's own init handler, after the record was accepted, so the
  // framework has to undo what it had set up: both the private pointer and the function table must
  // read null.
  EXPECT_EQ(nullptr, component.pComponentPrivate);
  EXPECT_EQ(nullptr, component.GetParameter);
  VelaFakeDecoderKnobs()->fail_init = 0;
}

TEST(FrameworkRegistration, ComponentMemoryIsAlignedZeroedAndOwned) {
  OMX_COMPONENTTYPE component;
  std::memset(&component, 0, sizeof(component));
  VelaMeAudioRegistration record = ValidRecord();
  ASSERT_EQ(OMX_ErrorNone, VelaMeAudioInit(&component, &record));
  // A non-null start value makes the later null check meaningful: a refused allocation must
  // overwrite the output pointer and not leave the caller with an old one.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(OMX_ErrorBadParameter,
            VelaMeAudioAllocateBuffer(&component, 0, 4, &p));
  EXPECT_EQ(nullptr, p);
  // The third argument is an exponent, not a byte count: 6 asks for 2^6 = 64 byte alignment and 4
  // for 16. An exponent of 13 is refused.
  EXPECT_EQ(OMX_ErrorBadParameter,
            VelaMeAudioAllocateBuffer(&component, 64, 13, &p));
  void* kept = nullptr;
  ASSERT_EQ(OMX_ErrorNone, VelaMeAudioAllocateBuffer(&component, 100, 6, &p));
  ASSERT_EQ(OMX_ErrorNone,
            VelaMeAudioAllocateBuffer(&component, 36460, 4, &kept));
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 64);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(kept) % 16);
  const std::vector<uint8_t> zeros(100, 0);
  EXPECT_EQ(0, std::memcmp(p, zeros.data(), zeros.size()));
  EXPECT_EQ(OMX_ErrorNone, VelaMeAudioFreeBuffer(&component, p));
  // `p` is used here purely as an address. The second free can be refused because the framework
  // looks the pointer up among the instance's buffers and no longer finds it.
  EXPECT_EQ(OMX_ErrorBadParameter, VelaMeAudioFreeBuffer(&component, p))
      << "a second free of the same buffer is refused";
  // `kept` is freed by the framework with the instance.
  EXPECT_EQ(OMX_ErrorNone, component.ComponentDeInit(&component));
}

// ---------------------------------------------------------------------------
// Fixture: the fake decoder on a native handle

class Fake : public ::testing::Test {
 protected:
  // The knobs are reset before the component is created, because fail_init is consulted during
  // that init and the previous test may have changed others. A failed ASSERT here makes gtest skip
  // the test body.
  void SetUp() override {
    *VelaFakeDecoderKnobs() = {0, 0, VELA_SETUP_PORTS_READY, 0};
    ASSERT_EQ(OMX_ErrorNone, h_.Init(OMX_ComponentInit));
  }

  OMX_COMPONENTTYPE* c() { return h_.c(); }

  // Reads the record back from the component, so callers see the port's present values and can
  // change one field before SetParameter. It checks with EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  OMX_PARAM_PORTDEFINITIONTYPE PortDefinition(OMX_U32 port) {
    auto def = InitRecord<OMX_PARAM_PORTDEFINITIONTYPE>(port);
    EXPECT_EQ(OMX_ErrorNone,
              c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def));
    return def;
  }
  OMX_AUDIO_PARAM_PCMMODETYPE Pcm() {
    auto pcm = InitRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
    EXPECT_EQ(OMX_ErrorNone,
              c()->GetParameter(c(), OMX_IndexParamAudioPcm, &pcm));
    return pcm;
  }
  // Must run before Start, which reads the count from the port and allocates that many headers.
  // The record is read first so that its other fields go back unchanged. An ASSERT that fails here
  // leaves this helper but does not end the calling test.
  void SetInputBuffers(OMX_U32 count) {
    auto def = PortDefinition(kIn);
    def.nBufferCountActual = count;
    ASSERT_EQ(OMX_ErrorNone,
              c()->SetParameter(c(), OMX_IndexParamPortDefinition, &def));
  }
  OMX_STATETYPE State() {
    // Begins as Invalid, so a GetState call that fails to write its result cannot be mistaken for
    // a real state.
    OMX_STATETYPE state = OMX_StateInvalid;
    EXPECT_EQ(OMX_ErrorNone, c()->GetState(c(), &state));
    return state;
  }

  // Loaded -> Idle -> Executing; the output port is either disabled first
  // (as gst-omx does) or populated with two buffers.
  void Start(bool output_enabled) {
    // Disabling the port while still in Loaded takes it out of the transition to Idle, which then
    // needs input buffers alone.
    if (!output_enabled) {
      ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortDisable, kOut));
      ASSERT_TRUE(h_.WaitCommand(OMX_CommandPortDisable, kOut));
    }
    // The order matters: the component accepts buffers once Idle has been requested, and it
    // completes the request when the enabled ports are populated. Waiting before the allocations
    // would never succeed.
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
    // Asks the port for its count so that an earlier SetInputBuffers call takes effect; one header
    // too few would leave the transition to Idle pending.
    const OMX_U32 inputs = PortDefinition(kIn).nBufferCountActual;
    free_in_ = h_.Allocate(kIn, inputs, 1536);
    ASSERT_EQ(inputs, free_in_.size());
    if (output_enabled) {
      out_ = h_.Allocate(kOut, 2, 4096);
      ASSERT_EQ(2u, out_.size());
    }
    ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_EQ(OMX_ErrorNone,
              h_.Command(OMX_CommandStateSet, OMX_StateExecuting));
    ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
    // Hands the output buffers over once Executing is confirmed, so decoding can deliver at once.
    // With the output port disabled the list is empty and nothing is sent.
    for (auto* o : out_) ASSERT_EQ(OMX_ErrorNone, h_.Fill(o));
  }

  // Same pattern as the transition to Idle: command, then allocation, then completion, since the
  // enable finishes when the port has its two buffers. PCM held back for a format announcement can
  // flow after the fills.
  void EnableOutput() {
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortEnable, kOut));
    out_ = h_.Allocate(kOut, 2, 4096);
    ASSERT_EQ(2u, out_.size());
    ASSERT_TRUE(h_.WaitCommand(OMX_CommandPortEnable, kOut));
    for (auto* o : out_) ASSERT_EQ(OMX_ErrorNone, h_.Fill(o));
  }

  // Expects both output buffers to be with the component, or returned but not yet taken, because
  // it takes one return per header. A test that has taken a buffer must fill it again first or
  // free its headers by hand.
  void DisableOutput() {
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortDisable, kOut));
    for (size_t i = 0; i < out_.size(); ++i) {
      Returned r;
      ASSERT_TRUE(h_.TakeReturned(false, &r));
    }
    // The component's returns come first, the frees second and the completion last: the disable
    // command finishes when the port has no buffers left.
    for (auto* o : out_) ASSERT_EQ(OMX_ErrorNone, h_.Free(kOut, o));
    out_.clear();
    ASSERT_TRUE(h_.WaitCommand(OMX_CommandPortDisable, kOut));
  }

  // Sends one input buffer, waiting for a free input header first.
  void Feed(const std::vector<uint8_t>& data, OMX_U32 flags = 0,
            OMX_TICKS time = 0) {
    // When the client has no input header left, this blocks until the component returns one. A
    // test that holds output back therefore needs enough input headers, or the feed stalls behind
    // PCM that cannot leave.
    if (free_in_.empty()) {
      Returned r;
      ASSERT_TRUE(h_.TakeReturned(true, &r));
      free_in_.push_back(r.header);
    }
    OMX_BUFFERHEADERTYPE* header = free_in_.back();
    free_in_.pop_back();
    ASSERT_EQ(OMX_ErrorNone, h_.Empty(header, data, flags, time));
  }

  // Collects output until a buffer flagged EOS, giving each buffer back.
  std::vector<Returned> DrainToEos() {
    std::vector<Returned> got;
    for (;;) {
      Returned r;
      if (!h_.TakeReturned(false, &r)) {
        ADD_FAILURE() << "no output buffer flagged EOS";
        return got;
      }
      got.push_back(r);
      // The buffer flagged EOS is not given back to the component. After each drain one output
      // buffer stays with the client until a test fills it again; it remains listed in `out_`, so
      // Stop still frees it.
      if (r.flags & OMX_BUFFERFLAG_EOS) return got;
      EXPECT_EQ(OMX_ErrorNone, h_.Fill(r.header));
    }
  }

  // Joins the payloads in the order they were taken, so a comparison does not depend on how the
  // PCM was split over buffers or on whether EOS came in an empty one.
  static std::vector<uint8_t> Joined(const std::vector<Returned>& buffers) {
    std::vector<uint8_t> all;
    for (const Returned& r : buffers) Append(&all, r.data);
    return all;
  }

  // Executing -> Idle -> Loaded with every buffer freed.
  void Stop() {
    // Going to Idle makes the component return what it holds. Loaded is then requested before the
    // frees, so that these are expected as part of the transition, and it completes once the last
    // header is gone.
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateLoaded));
    Returned r;
    // Checking the count first avoids waiting for a return that will not come. Input headers that
    // a test has taken must already be in `free_in_`; otherwise they are not freed and Loaded is
    // not reached.
    while (h_.ReturnedCount(true) > 0 && h_.TakeReturned(true, &r)) {
      free_in_.push_back(r.header);
    }
    for (auto* i : free_in_) EXPECT_EQ(OMX_ErrorNone, h_.Free(kIn, i));
    for (auto* o : out_) EXPECT_EQ(OMX_ErrorNone, h_.Free(kOut, o));
    free_in_.clear();
    out_.clear();
    EXPECT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateLoaded));
  }

  NativeHarness h_;
  // Input headers the client holds at present; Feed removes one and whoever takes a returned input
  // puts it back.
  std::vector<OMX_BUFFERHEADERTYPE*> free_in_;
  // The output headers allocated and not yet freed, whether client or component holds them. A test
  // that frees one itself must drop it from here, or Stop frees it twice.
  std::vector<OMX_BUFFERHEADERTYPE*> out_;
};

// ---------------------------------------------------------------------------
// Parameters served by the framework

TEST_F(Fake, PortDefinitionsComeFromTheRegistration) {
  struct Case {
    OMX_U32 port;
    OMX_DIRTYPE dir;
    OMX_AUDIO_CODINGTYPE coding;
    OMX_U32 size, min, actual;
  };
  const Case cases[] = {
      {kIn, OMX_DirInput, OMX_AUDIO_CodingAAC, 1536, 1, 1},
      {kOut, OMX_DirOutput, OMX_AUDIO_CodingPCM, 4096, 1, 2},
  };
  for (const Case& k : cases) {
    const OMX_PARAM_PORTDEFINITIONTYPE def = PortDefinition(k.port);
    // The port definition's size is fixed at 112 bytes by 4-byte OMX_U32 fields; the record head
    // test shows that the larger size of 176 is refused.
    EXPECT_EQ(112u, def.nSize);
    EXPECT_EQ(k.port, def.nPortIndex);
    EXPECT_EQ(k.dir, def.eDir);
    EXPECT_EQ(k.size, def.nBufferSize);
    EXPECT_EQ(k.min, def.nBufferCountMin);
    EXPECT_EQ(k.actual, def.nBufferCountActual);
    // In Loaded a port starts out enabled but not populated, which is why a plain request for Idle
    // waits for buffers on both ports.
    EXPECT_EQ(OMX_TRUE, def.bEnabled);
    EXPECT_EQ(OMX_FALSE, def.bPopulated);
    EXPECT_EQ(OMX_PortDomainAudio, def.eDomain);
    EXPECT_EQ(k.coding, def.format.audio.eEncoding);
    EXPECT_EQ(16u, def.nBufferAlignment);
  }
}

TEST_F(Fake, RecordHeadsAreChecked) {
  struct Case {
    const char* what;
    void (*change)(OMX_PARAM_PORTDEFINITIONTYPE*);
    OMX_ERRORTYPE expected;
  };
  const Case cases[] = {
      {"Khronos LP64 size",
       [](OMX_PARAM_PORTDEFINITIONTYPE* d) { d->nSize = 176; },
       OMX_ErrorBadParameter},
      {"version 2",
       [](OMX_PARAM_PORTDEFINITIONTYPE* d) { d->nVersion.s.nVersionMajor = 2; },
       OMX_ErrorVersionMismatch},
      {"port 2", [](OMX_PARAM_PORTDEFINITIONTYPE* d) { d->nPortIndex = 2; },
       OMX_ErrorBadPortIndex},
  };
  for (const Case& k : cases) {
    auto def = InitRecord<OMX_PARAM_PORTDEFINITIONTYPE>(0);
    k.change(&def);
    // Get and set go through the same head check, and a refused get must not depend on the
    // contents of the record behind the head.
    EXPECT_EQ(k.expected,
              c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def))
        << k.what;
    EXPECT_EQ(k.expected,
              c()->SetParameter(c(), OMX_IndexParamPortDefinition, &def))
        << k.what;
  }
  EXPECT_EQ(OMX_ErrorBadParameter,
            c()->GetParameter(c(), OMX_IndexParamPortDefinition, nullptr));
}

TEST_F(Fake, PortDefinitionAcceptsOnlyTheBufferCount) {
  struct Case {
    OMX_U32 port;
    OMX_U32 count;
    OMX_AUDIO_CODINGTYPE coding;
    OMX_ERRORTYPE expected;
  };
  const Case cases[] = {
      {kIn, 4, OMX_AUDIO_CodingAAC, OMX_ErrorNone},
      {kIn, 0, OMX_AUDIO_CodingAAC, OMX_ErrorBadParameter},
      {kIn, 65, OMX_AUDIO_CodingAAC, OMX_ErrorBadParameter},
      {kIn, 2, OMX_AUDIO_CodingMP3, OMX_ErrorUnsupportedSetting},
      {kOut, 3, OMX_AUDIO_CodingPCM, OMX_ErrorNone},
      {kOut, 3, OMX_AUDIO_CodingAAC, OMX_ErrorUnsupportedSetting},
  };
  for (const Case& k : cases) {
    auto def = PortDefinition(k.port);
    // The cases run against one instance, so this is the result of earlier cases. After the first
    // case sets the input count to 4, the refused counts 0 and 65 and the refused MP3 coding must
    // leave it at 4, not at the registered 1.
    const OMX_U32 before = def.nBufferCountActual;
    def.nBufferCountActual = k.count;
    def.format.audio.eEncoding = k.coding;
    def.nBufferSize = 99;  // read-only: ignored
    EXPECT_EQ(k.expected,
              c()->SetParameter(c(), OMX_IndexParamPortDefinition, &def));
    const auto after = PortDefinition(k.port);
    EXPECT_EQ(k.expected == OMX_ErrorNone ? k.count : before,
              after.nBufferCountActual);
    // The record carried a buffer size of 99 and still may have been accepted; the port's
    // registered size has to survive either way.
    EXPECT_EQ(k.port == kIn ? 1536u : 4096u, after.nBufferSize);
  }
}

TEST_F(Fake, RoleIsServedAndOnlyItsOwnRoleAccepted) {
  OMX_PARAM_COMPONENTROLETYPE role;
  std::memset(&role, 0, sizeof(role));
  role.nSize = sizeof(role);
  // Read from the low byte up this is major 1, minor 1, revision 2, the same version as in the PCM
  // defaults test. The head is filled in by hand because this record has no port index.
  role.nVersion.nVersion = 0x00020101u;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
  EXPECT_STREQ(VELA_FAKE_ROLE, reinterpret_cast<char*>(role.cRole));
  EXPECT_EQ(OMX_ErrorNone,
            c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
  std::strcpy(reinterpret_cast<char*>(role.cRole), "audio_decoder.mp3");
  EXPECT_EQ(OMX_ErrorUnsupportedSetting,
            c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
  // Fills the whole array without a terminator, so the comparison with the component's role must
  // stop at the array's end and must not run on into memory behind it.
  std::memset(role.cRole, 'a', sizeof(role.cRole));  // not terminated
  EXPECT_EQ(OMX_ErrorUnsupportedSetting,
            c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));

  OMX_U8 name[OMX_MAX_STRINGNAME_SIZE];
  EXPECT_EQ(OMX_ErrorNone, c()->ComponentRoleEnum(c(), name, 0));
  EXPECT_STREQ(VELA_FAKE_ROLE, reinterpret_cast<char*>(name));
  // Roles are enumerated by index: index 0 is the single role, and index 1 ends the enumeration
  // with OMX_ErrorNoMore, which is a normal stop and not a failure.
  EXPECT_EQ(OMX_ErrorNoMore, c()->ComponentRoleEnum(c(), name, 1));
}

TEST_F(Fake, PortRangesFormatsAndVersion) {
  struct Case {
    OMX_INDEXTYPE index;
    OMX_U32 ports;
  };
  const Case cases[] = {{OMX_IndexParamAudioInit, 2},
                        {OMX_IndexParamVideoInit, 0},
                        {OMX_IndexParamImageInit, 0},
                        {OMX_IndexParamOtherInit, 0}};
  for (const Case& k : cases) {
    OMX_PORT_PARAM_TYPE range;
    // Filling with 0xFF makes the zero answers count: for video, image and other the component
    // must write 0 ports, since leftover bytes would read as 0xFFFFFFFF.
    std::memset(&range, 0xFF, sizeof(range));
    range.nSize = sizeof(range);
    range.nVersion.nVersion = 0x00020101u;
    ASSERT_EQ(OMX_ErrorNone, c()->GetParameter(c(), k.index, &range));
    EXPECT_EQ(k.ports, range.nPorts);
    EXPECT_EQ(0u, range.nStartPortNumber);
  }
  auto format = InitRecord<OMX_AUDIO_PARAM_PORTFORMATTYPE>(kOut);
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetParameter(c(), OMX_IndexParamAudioPortFormat, &format));
  EXPECT_EQ(OMX_AUDIO_CodingPCM, format.eEncoding);
  // nIndex walks through the formats a port offers. The output port has PCM at index 0 and nothing
  // after it.
  format.nIndex = 1;
  EXPECT_EQ(OMX_ErrorNoMore,
            c()->GetParameter(c(), OMX_IndexParamAudioPortFormat, &format));

  char name[OMX_MAX_STRINGNAME_SIZE];
  OMX_VERSIONTYPE component_version, spec_version;
  OMX_UUIDTYPE uuid;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetComponentVersion(c(), name, &component_version,
                                     &spec_version, &uuid));
  EXPECT_STREQ(VELA_FAKE_NAME, name);
  EXPECT_EQ(0x00020101u, spec_version.nVersion);
  EXPECT_EQ(OMX_ErrorNotImplemented,
            c()->ComponentTunnelRequest(c(), 0, nullptr, 0, nullptr));
  EXPECT_EQ(OMX_StateLoaded, State());
}

TEST_F(Fake, VendorParametersThroughExtensionIndices) {
  struct Case {
    const char* name;
    OMX_U32 index, initial, good, bad;
  };
  const Case cases[] = {
      {"OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK",
       VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK, 7, 2, 0xFFFFFFFF /*accepted*/},
      {"OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT", VELA_INDEX_PARAM_OUTPUTUNIT,
       VELA_OUTPUT_UNIT_FRAME, VELA_OUTPUT_UNIT_BUFFER, 2},
  };
  for (const Case& k : cases) {
    OMX_INDEXTYPE index = OMX_IndexMax;
    ASSERT_EQ(OMX_ErrorNone,
              c()->GetExtensionIndex(c(), const_cast<char*>(k.name), &index));
    EXPECT_EQ(k.index, static_cast<OMX_U32>(index));
    auto value = InitRecord<OMX_PARAM_U32TYPE>(kOut);
    ASSERT_EQ(OMX_ErrorNone, c()->GetParameter(c(), index, &value));
    EXPECT_EQ(k.initial, value.nU32);
    value.nU32 = k.good;
    EXPECT_EQ(OMX_ErrorNone, c()->SetParameter(c(), index, &value));
    value.nU32 = k.bad;
    const OMX_ERRORTYPE bad = c()->SetParameter(c(), index, &value);
    // Just the output unit has an invalid value to try: 2 is refused and the buffer unit set
    // before it must still be in force. The event mask takes any of the tried values, including
    // all bits set.
    if (k.index == VELA_INDEX_PARAM_OUTPUTUNIT) {
      EXPECT_EQ(OMX_ErrorUnsupportedSetting, bad);
      ASSERT_EQ(OMX_ErrorNone, c()->GetParameter(c(), index, &value));
      EXPECT_EQ(k.good, value.nU32);
    }
    // Both parameters belong to the output port, so asking for them on the input port is a port
    // error although the index is known.
    value.nPortIndex = kIn;
    EXPECT_EQ(OMX_ErrorBadPortIndex, c()->GetParameter(c(), index, &value));
    EXPECT_EQ(OMX_ErrorUnsupportedIndex, c()->GetConfig(c(), index, &value))
        << "parameters, not configurations";
  }
  OMX_INDEXTYPE index;
  EXPECT_EQ(
      OMX_ErrorUnsupportedIndex,
      c()->GetExtensionIndex(c(), const_cast<char*>("OMX.OTHER.X"), &index));
}

TEST_F(Fake, ComponentParametersFollowTheStandardsStateRule) {
  auto pcm = Pcm();
  EXPECT_EQ(48000u, pcm.nSamplingRate);
  // Setting the PCM record is allowed in Loaded or while its port is disabled. The test tries
  // both, then enables the port in Executing, where the same record is refused.
  pcm.nSamplingRate = 44100;
  EXPECT_EQ(OMX_ErrorNone, c()->SetParameter(c(), OMX_IndexParamAudioPcm, &pcm))
      << "Loaded";
  auto aac = InitRecord<OMX_AUDIO_PARAM_AACPROFILETYPE>(kIn);
  EXPECT_EQ(OMX_ErrorUnsupportedIndex,
            c()->GetParameter(c(), OMX_IndexParamAudioAac, &aac))
      << "indices the framework does not serve go to the component";
  Start(false);
  EXPECT_EQ(OMX_ErrorNone, c()->SetParameter(c(), OMX_IndexParamAudioPcm, &pcm))
      << "the output port is disabled";
  EnableOutput();
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation,
            c()->SetParameter(c(), OMX_IndexParamAudioPcm, &pcm));
  auto def = PortDefinition(kOut);
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation,
            c()->SetParameter(c(), OMX_IndexParamPortDefinition, &def));
  OMX_PARAM_COMPONENTROLETYPE role;
  std::memset(&role, 0, sizeof(role));
  role.nSize = sizeof(role);
  role.nVersion.nVersion = 0x00020101u;
  std::strcpy(reinterpret_cast<char*>(role.cRole), VELA_FAKE_ROLE);
  // The role named here is the component's own and would be accepted in Loaded, so the refusal
  // comes from the state alone.
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation,
            c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
  Stop();
}

// ---------------------------------------------------------------------------
// States, ports and buffers

TEST_F(Fake, RefusedTransitionsReportErrors) {
  struct Case {
    OMX_STATETYPE to;
    OMX_ERRORTYPE error;
  };
  const Case cases[] = {{OMX_StateLoaded, OMX_ErrorSameState},
                        {OMX_StateExecuting, OMX_ErrorIncorrectStateTransition},
                        {OMX_StatePause, OMX_ErrorIncorrectStateTransition}};
  // A well-formed request for a state that cannot be reached is accepted by the call and refused
  // later by an error event, and the state stays Loaded. Tests that check just the return value
  // would miss the refusal.
  for (const Case& k : cases) {
    ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, k.to));
    EXPECT_TRUE(h_.WaitEvent(OMX_EventError, static_cast<OMX_U32>(k.error), 0))
        << k.to;
    EXPECT_EQ(OMX_StateLoaded, State());
  }
  // Malformed commands are different: an unknown state, port or command is refused by the call
  // itself, with no event to wait for.
  EXPECT_EQ(OMX_ErrorBadParameter, h_.Command(OMX_CommandStateSet, 77));
  EXPECT_EQ(OMX_ErrorBadPortIndex, h_.Command(OMX_CommandFlush, 2));
  EXPECT_EQ(OMX_ErrorBadPortIndex, h_.Command(OMX_CommandPortDisable, 5));
  EXPECT_EQ(OMX_ErrorBadParameter, h_.Command(OMX_CommandMarkBuffer, 0))
      << "a mark needs its record";
  EXPECT_EQ(OMX_ErrorBadParameter,
            h_.Command(static_cast<OMX_COMMANDTYPE>(0x100), 0));
}

TEST_F(Fake, BuffersOnlyWhenTheStateAllowsThem) {
  OMX_BUFFERHEADERTYPE* header = nullptr;
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation,
            c()->AllocateBuffer(c(), &header, kIn, nullptr, 1536))
      << "Loaded with no Idle requested";
  // Requesting Idle opens the ports for allocation. The next two refusals are then due to the port
  // number and to a size one byte below the required 1536.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
  EXPECT_EQ(OMX_ErrorBadPortIndex,
            c()->AllocateBuffer(c(), &header, 2, nullptr, 1536));
  EXPECT_EQ(OMX_ErrorBadParameter,
            c()->AllocateBuffer(c(), &header, kIn, nullptr, 1535));
  uint8_t client_memory[4096];
  // UseBuffer means the client brings the memory, so a null pointer is refused; the component does
  // not allocate in its place.
  EXPECT_EQ(OMX_ErrorBadParameter,
            c()->UseBuffer(c(), &header, kOut, nullptr, 4096, nullptr));
  auto in = h_.Allocate(kIn, 1, 1536);
  ASSERT_EQ(1u, in.size());
  // The input port's actual count is 1, so the single allocation above filled it and one more has
  // no slot.
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation,
            c()->AllocateBuffer(c(), &header, kIn, nullptr, 1536))
      << "the port is populated";
  EXPECT_FALSE(
      h_.HasEvent(OMX_EventCmdComplete, OMX_CommandStateSet, OMX_StateIdle))
      << "the output port is not populated yet";
  // The output port needs two buffers, here one of each kind: client memory whose address and
  // private pointer must come back unchanged, and one allocated by the component. The client array
  // outlives its header, which is freed further down.
  ASSERT_EQ(OMX_ErrorNone,
            c()->UseBuffer(c(), &header, kOut, this, 4096, client_memory));
  EXPECT_EQ(client_memory, header->pBuffer);
  EXPECT_EQ(this, header->pAppPrivate);
  EXPECT_EQ(kOut, header->nOutputPortIndex);
  // Larger than the required 4096 is allowed, and the header reports the real 8192 so that the
  // component may fill all of it.
  auto out = h_.Allocate(kOut, 1, 8192);
  ASSERT_EQ(1u, out.size());
  EXPECT_EQ(8192u, out[0]->nAllocLen);
  EXPECT_EQ(112u, out[0]->nSize);
  EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(out[0]->pBuffer) % 16);
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
  EXPECT_EQ(OMX_TRUE, PortDefinition(kOut).bPopulated);

  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateLoaded));
  EXPECT_EQ(OMX_ErrorNone, h_.Free(kIn, in[0]));
  EXPECT_EQ(OMX_ErrorBadParameter, h_.Free(kIn, in[0])) << "already freed";
  // `header` is an output header and still valid. Freeing it on the input port must be refused
  // without releasing it, as the correct free right after shows.
  EXPECT_EQ(OMX_ErrorBadParameter, h_.Free(kIn, header)) << "wrong port";
  EXPECT_EQ(OMX_ErrorNone, h_.Free(kOut, header));
  EXPECT_FALSE(
      h_.HasEvent(OMX_EventCmdComplete, OMX_CommandStateSet, OMX_StateLoaded))
      << "one buffer is still allocated";
  // The last free completes the transition to Loaded; the check just before shows that it does not
  // complete while this buffer exists.
  EXPECT_EQ(OMX_ErrorNone, h_.Free(kOut, out[0]));
  EXPECT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateLoaded));
  EXPECT_EQ(0, h_.CountEvents(OMX_EventError))
      << "frees during Idle -> Loaded are expected";
}

TEST_F(Fake, FailedSetupKeepsTheInstanceIdle) {
  struct Case {
    int fail_setup;
    int word;
    OMX_ERRORTYPE error;
  };
  // Two ways for setup to fail: the handler returns an error, which is passed on as
  // OMX_ErrorHardware, or it succeeds but its result word does not say the ports are ready, which
  // becomes OMX_ErrorUndefined.
  const Case cases[] = {{1, VELA_SETUP_PORTS_READY, OMX_ErrorHardware},
                        {0, 1, OMX_ErrorUndefined}};
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortDisable, kOut));
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
  auto in = h_.Allocate(kIn, 1, 1536);
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle))
      << "only the enabled input port needs buffers";
  for (const Case& k : cases) {
    VelaFakeDecoderKnobs()->fail_setup = k.fail_setup;
    VelaFakeDecoderKnobs()->setup_word = k.word;
    ASSERT_EQ(OMX_ErrorNone,
              h_.Command(OMX_CommandStateSet, OMX_StateExecuting));
    EXPECT_TRUE(h_.WaitEvent(OMX_EventError, static_cast<OMX_U32>(k.error), 0));
    EXPECT_EQ(OMX_StateIdle, State());
  }
  *VelaFakeDecoderKnobs() = {0, 0, VELA_SETUP_PORTS_READY, 0};
  // With the knobs back to normal the same instance reaches Executing, so the failed attempts have
  // not used up its buffers or left a half-done setup behind.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateExecuting));
  EXPECT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
}

// ---------------------------------------------------------------------------
// Processing

TEST_F(Fake, FirstFrameIsAnnouncedOnceWhileTheOutputPortIsDisabled) {
  struct Case {
    const char* what;
    uint8_t channels, rate_index;
    OMX_U32 rate;
    std::vector<OMX_AUDIO_CHANNELTYPE> mapping;
  };
  // The first case decodes to the settings the port already has and must still be announced,
  // because a client with a disabled output port waits for the event before it allocates. With the
  // port enabled, the time stamp test expects no event for the same format.
  const Case cases[] = {
      {"same as the port's defaults",
       2,
       k48000,
       48000,
       {OMX_AUDIO_ChannelLF, OMX_AUDIO_ChannelRF}},
      {"mono 22050 Hz", 1, k22050, 22050, {OMX_AUDIO_ChannelCF}},
  };
  for (const Case& k : cases) {
    NativeHarness& h = h_;
    SCOPED_TRACE(k.what);
    Start(false);
    Feed(FakeFrame(k.channels, k.rate_index, 1));
    ASSERT_TRUE(h.WaitEvent(OMX_EventPortSettingsChanged, kOut,
                            OMX_IndexParamAudioPcm));
    const auto pcm = Pcm();
    EXPECT_EQ(k.channels, pcm.nChannels);
    EXPECT_EQ(k.rate, pcm.nSamplingRate);
    for (size_t i = 0; i < k.mapping.size(); ++i) {
      EXPECT_EQ(k.mapping[i], pcm.eChannelMapping[i]);
    }
    // The slot after the last speaker must be None; for mono this catches an RF left over from the
    // stereo defaults.
    EXPECT_EQ(OMX_AUDIO_ChannelNone, pcm.eChannelMapping[k.mapping.size()]);
    EnableOutput();
    Feed(FakeFrame(k.channels, k.rate_index, 2));
    Feed({}, OMX_BUFFERFLAG_EOS);
    const std::vector<Returned> got = DrainToEos();
    // Frame 1 was decoded before the output port had a buffer, so its PCM had to be kept until
    // EnableOutput. Expecting frames 1 and 2 in order covers both loss and repetition.
    std::vector<uint8_t> expected = ExpectedPcm(1, k.channels);
    Append(&expected, ExpectedPcm(2, k.channels));
    EXPECT_EQ(expected, Joined(got)) << "no PCM is lost at the announcement";
    for (const Returned& r : got) {
      // Each buffer holds whole sample groups: a multiple of 4 bytes for stereo and of 2 for mono,
      // so a channel pair is not torn apart between buffers.
      EXPECT_EQ(0u, r.filled % (k.channels * 2u));
    }
    EXPECT_TRUE(h.WaitEvent(OMX_EventBufferFlag, kOut, OMX_BUFFERFLAG_EOS));
    EXPECT_EQ(1, h.CountEvents(OMX_EventPortSettingsChanged));
    Stop();
    // Back to Loaded with the output port enabled: disable it again.
    h.ClearEvents();
    // The cases share one instance. Output returns recorded while stopping are discarded, because
    // the next DrainToEos would otherwise take headers that have been freed; old events are
    // cleared so that the next wait cannot match them.
    h.DropReturned();
  }
}

TEST_F(Fake, TimeStampsFollowInputAndSampleCount) {
  SetInputBuffers(3);
  Start(true);
  // Two frames in one input buffer share its single time stamp, so the second frame's time has to
  // be computed from the samples before it.
  auto two = FakeFrame(2, k48000, 5);
  Append(&two, FakeFrame(2, k48000, 6));
  Feed(FakeFrame(2, k48000, 4), 0, 1000000);
  Feed(two, 0, 5000000);
  Feed({}, OMX_BUFFERFLAG_EOS, 9000000);
  const std::vector<Returned> got = DrainToEos();
  // Guards the indexing below. More than three is allowed, since EOS may arrive in a buffer of its
  // own.
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(1000000, got[0].time);
  EXPECT_EQ(5000000, got[1].time);
  // 1024 samples at 48000 Hz last 21333 microseconds after integer division, so the third buffer
  // is stamped 5021333.
  EXPECT_EQ(5000000 + 1024 * 1000000 / 48000, got[2].time)
      << "the second frame of one buffer";
  EXPECT_EQ(0, h_.CountEvents(OMX_EventPortSettingsChanged))
      << "the stream matches the enabled port";
  Stop();
}

TEST_F(Fake, FormatChangeHoldsPcmUntilTheOutputPortIsReconfigured) {
  OMX_INDEXTYPE unit;
  ASSERT_EQ(
      OMX_ErrorNone,
      c()->GetExtensionIndex(
          c(), const_cast<char*>("OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT"),
          &unit));
  auto value = InitRecord<OMX_PARAM_U32TYPE>(kOut);
  value.nU32 = VELA_OUTPUT_UNIT_BUFFER;  // packs two mono frames per buffer
  ASSERT_EQ(OMX_ErrorNone, c()->SetParameter(c(), unit, &value));
  // Four headers let the test feed four frames without waiting for an input to return while PCM is
  // being held.
  SetInputBuffers(4);
  Start(true);
  // Mono on a port that is enabled as stereo: the component must announce the change and wait for
  // the client to disable and enable the port before any PCM leaves.
  Feed(FakeFrame(1, k48000, 1));
  Feed(FakeFrame(1, k48000, 2));
  ASSERT_TRUE(
      h_.WaitEvent(OMX_EventPortSettingsChanged, kOut, OMX_IndexParamAudioPcm));
  EXPECT_EQ(0u, h_.ReturnedCount(false))
      << "no buffer went out with the old format's settings";
  DisableOutput();
  EXPECT_EQ(1u, Pcm().nChannels);
  EnableOutput();
  Returned first;
  ASSERT_TRUE(h_.TakeReturned(false, &first));
  // A mono frame is 1024 * 2 = 2048 bytes, so frames 1 and 2 together fill the 4096 byte buffer
  // and arrive as one return.
  std::vector<uint8_t> mono = ExpectedPcm(1, 1);
  Append(&mono, ExpectedPcm(2, 1));
  EXPECT_EQ(mono, first.data) << "two mono frames fill one buffer";
  ASSERT_EQ(OMX_ErrorNone, h_.Fill(first.header));

  Feed(FakeFrame(1, k48000, 3));
  // Frame 3 has filled half a buffer when the stereo frame arrives. The two formats cannot share a
  // buffer, so the 2048 mono bytes are sent on their own.
  Feed(FakeFrame(2, k48000, 4));  // back to stereo
  Returned partial;
  ASSERT_TRUE(h_.TakeReturned(false, &partial));
  EXPECT_EQ(ExpectedPcm(3, 1), partial.data)
      << "the partly filled mono buffer leaves before the change";
  // Gives the buffer back so that both are with the component again, as DisableOutput requires.
  ASSERT_EQ(OMX_ErrorNone, h_.Fill(partial.header));
  const uint64_t change =
      h_.WaitSeq(OMX_EventPortSettingsChanged, kOut, OMX_IndexParamAudioPcm);
  // Sequence numbers order events and buffer returns against each other. The event must come after
  // the old format's last buffer, or a client would play mono data with stereo settings.
  EXPECT_GT(change, partial.seq);
  EXPECT_EQ(2, h_.CountEvents(OMX_EventPortSettingsChanged));
  EXPECT_EQ(0u, h_.ReturnedCount(false)) << "stereo PCM is held";
  DisableOutput();
  EXPECT_EQ(2u, Pcm().nChannels);
  EnableOutput();
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(ExpectedPcm(4, 2), Joined(DrainToEos()));
  Stop();
}

TEST_F(Fake, EndOfStreamWithoutOutputBuffersIsAnEventAndInputMayFollow) {
  Start(false);
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_TRUE(h_.WaitEvent(OMX_EventBufferFlag, kOut, OMX_BUFFERFLAG_EOS))
      << "nothing was decoded and the output port is disabled";
  Returned r;
  ASSERT_TRUE(h_.TakeReturned(true, &r));
  // Taken by hand, so it must be put back on the free list; this test runs with a single input
  // header and Feed would otherwise wait for a return already consumed.
  free_in_.push_back(r.header);
  EXPECT_EQ(0, h_.CountEvents(OMX_EventPortSettingsChanged));
  // A drain is not the end: the stream goes on.
  h_.ClearEvents();
  Feed(FakeFrame(2, k44100, 7));
  ASSERT_TRUE(
      h_.WaitEvent(OMX_EventPortSettingsChanged, kOut, OMX_IndexParamAudioPcm));
  EnableOutput();
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(ExpectedPcm(7, 2), Joined(DrainToEos()));
  // No command lies between this frame and the previous drain: EOS ends a drain, not the session.
  // The earlier drain kept one output buffer, so the other one serves here.
  Feed(FakeFrame(2, k44100, 8));
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(ExpectedPcm(8, 2), Joined(DrainToEos())) << "after a drain";
  Stop();
}

TEST_F(Fake, EmptyAndCodecConfigBuffersAreReturned) {
  Start(true);
  const OMX_U32 flag_sets[] = {0, OMX_BUFFERFLAG_CODECCONFIG,
                               OMX_BUFFERFLAG_ENDOFFRAME};
  for (OMX_U32 flags : flag_sets) {
    // The codec configuration buffer carries two bytes and the others are empty. None is a frame,
    // yet each must be returned, or a client with one input header would run dry.
    Feed(flags == OMX_BUFFERFLAG_CODECCONFIG ? std::vector<uint8_t>{0x12, 0x10}
                                             : std::vector<uint8_t>{},
         flags);
    Returned r;
    ASSERT_TRUE(h_.TakeReturned(true, &r)) << flags;
    free_in_.push_back(r.header);
  }
  EXPECT_EQ(0u, h_.ReturnedCount(false)) << "no PCM came of them";
  Stop();
}

TEST_F(Fake, EventMaskZeroSendsNoSettingsEvents) {
  OMX_INDEXTYPE mask;
  ASSERT_EQ(OMX_ErrorNone,
            c()->GetExtensionIndex(
                c(),
                const_cast<char*>(
                    "OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK"),
                &mask));
  auto value = InitRecord<OMX_PARAM_U32TYPE>(kOut);
  // With no event to react to, the client does not reconfigure the port, so the component must not
  // hold the PCM back as it does after an announcement. The mono 44100 Hz data goes straight into
  // the stereo port's buffers.
  value.nU32 = 0;
  ASSERT_EQ(OMX_ErrorNone, c()->SetParameter(c(), mask, &value));
  Start(true);
  Feed(FakeFrame(1, k44100, 9));
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(ExpectedPcm(9, 1), Joined(DrainToEos()));
  EXPECT_EQ(0, h_.CountEvents(OMX_EventPortSettingsChanged));
  EXPECT_EQ(44100u, Pcm().nSamplingRate) << "the port still follows the stream";
  Stop();
}

// ---------------------------------------------------------------------------
// Flushes, disables, state changes and misuse mid-stream

TEST_F(Fake, FlushReturnsEveryBufferOfEachPortBeforeItsCompletion) {
  SetInputBuffers(4);
  Start(true);
  // Stall the output: hold both output buffers back by not re-filling, and
  // keep input queued behind pending PCM.
  for (uint16_t seed = 1; seed <= 4; ++seed) Feed(FakeFrame(2, k48000, seed));
  Returned r;
  // Two output buffers take frames 1 and 2; once the client has both, frames 3 and 4 cannot leave,
  // which gives the flush something to discard.
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  // One flush of OMX_ALL is answered by a completion per port, each with its own port number, and
  // by none that carries OMX_ALL.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandFlush, OMX_ALL));
  const uint64_t done_in =
      h_.WaitSeq(OMX_EventCmdComplete, OMX_CommandFlush, kIn);
  ASSERT_NE(0u, done_in);
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandFlush, kOut));
  EXPECT_FALSE(h_.HasEvent(OMX_EventCmdComplete, OMX_CommandFlush, OMX_ALL));
  size_t inputs = 0;
  while (h_.ReturnedCount(true) > 0) {
    ASSERT_TRUE(h_.TakeReturned(true, &r));
    // A client may reuse its headers on seeing the completion, so the returns must precede it.
    EXPECT_LT(r.seq, done_in);
    free_in_.push_back(r.header);
    ++inputs;
  }
  // The four feeds had emptied the free list, so a count of 4 means that no header was lost and
  // none came back twice.
  EXPECT_EQ(4u, free_in_.size()) << inputs << " came back from the flush";
  // Decoding resumes cleanly after the flush.
  for (auto* o : out_) ASSERT_EQ(OMX_ErrorNone, h_.Fill(o));
  Feed(FakeFrame(2, k48000, 11));
  Feed({}, OMX_BUFFERFLAG_EOS);
  // Frame 11 alone is expected: PCM of frames 3 and 4 that was pending before the flush must not
  // appear after it.
  EXPECT_EQ(ExpectedPcm(11, 2), Joined(DrainToEos()));
  Stop();
}

TEST_F(Fake, SeekSequencePauseFlushFlushExecuting) {
  Start(true);
  Feed(FakeFrame(2, k48000, 1));
  Returned r;
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  ASSERT_EQ(OMX_ErrorNone, h_.Fill(r.header));
  // The order a player uses to seek: pause, flush input and then output, resume. Each step is
  // confirmed before the next is sent, so a completion cannot be credited to the wrong step.
  const std::pair<OMX_COMMANDTYPE, OMX_U32> seek[] = {
      {OMX_CommandStateSet, OMX_StatePause},
      {OMX_CommandFlush, kIn},
      {OMX_CommandFlush, kOut},
      {OMX_CommandStateSet, OMX_StateExecuting}};
  for (const auto& step : seek) {
    ASSERT_EQ(OMX_ErrorNone, h_.Command(step.first, step.second));
    ASSERT_TRUE(h_.WaitCommand(step.first, step.second));
  }
  while (h_.ReturnedCount(true) > 0 && h_.TakeReturned(true, &r)) {
    free_in_.push_back(r.header);
  }
  std::vector<Returned> flushed;
  // Both output buffers were with the component, so the flush returns them empty. They have to be
  // filled again, or the frame after the seek has nowhere to go.
  while (h_.ReturnedCount(false) > 0 && h_.TakeReturned(false, &r)) {
    EXPECT_EQ(0u, r.filled) << "flushed output carries no PCM";
    ASSERT_EQ(OMX_ErrorNone, h_.Fill(r.header));
  }
  Feed(FakeFrame(2, k48000, 2), 0, 7000000);
  Feed({}, OMX_BUFFERFLAG_EOS);
  const std::vector<Returned> got = DrainToEos();
  EXPECT_EQ(ExpectedPcm(2, 2), Joined(got));
  // The time must come from the new input buffer; adding up samples from before the seek would
  // give a stamp near the old position.
  EXPECT_EQ(7000000, got[0].time);
  Stop();
}

TEST_F(Fake, DisablingPortsGivesEveryBufferBack) {
  SetInputBuffers(3);
  Start(true);
  Feed(FakeFrame(2, k48000, 1));
  Feed(FakeFrame(2, k48000, 2));
  Feed(FakeFrame(2, k48000, 3));
  Returned r;
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  // Both outputs are with the client; the third input waits behind its
  // pending PCM.  Disable the output port, then the input port.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortDisable, kOut));
  // The client holds both buffers already, so there is no return to wait for and DisableOutput
  // cannot be used; freeing them directly lets the disable complete.
  for (auto* o : out_) ASSERT_EQ(OMX_ErrorNone, h_.Free(kOut, o));
  out_.clear();
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandPortDisable, kOut));
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandPortDisable, kIn));
  // The three feeds emptied the free list, so this waits until the component has returned each
  // input header, including the one stuck behind pending PCM.
  while (free_in_.size() < 3) {
    ASSERT_TRUE(h_.TakeReturned(true, &r));
    free_in_.push_back(r.header);
  }
  EXPECT_FALSE(h_.HasEvent(OMX_EventCmdComplete, OMX_CommandPortDisable, kIn))
      << "its buffers are not freed yet";
  for (auto* i : free_in_) ASSERT_EQ(OMX_ErrorNone, h_.Free(kIn, i));
  free_in_.clear();
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandPortDisable, kIn));
  EXPECT_EQ(0, h_.CountEvents(OMX_EventError))
      << "frees of a port being disabled are expected";
  // With both ports disabled no buffer is required, so Idle and then Loaded complete without an
  // allocation or a free.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateLoaded));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateLoaded))
      << "no buffers are left";
}

TEST_F(Fake, StoppingGivesEveryBufferBack) {
  SetInputBuffers(3);
  Start(true);
  Feed(FakeFrame(2, k48000, 1));
  Returned r;
  ASSERT_TRUE(h_.TakeReturned(false, &r));  // the other output stays queued
  // Finds the header the component still owns, to check later that exactly this one comes back
  // from the stop.
  OMX_BUFFERHEADERTYPE* queued = out_[0] == r.header ? out_[1] : out_[0];
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StatePause));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StatePause));
  Feed(FakeFrame(2, k48000, 2));  // not processed while paused
  Feed(FakeFrame(2, k48000, 3));
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateIdle));
  const uint64_t idle =
      h_.WaitSeq(OMX_EventCmdComplete, OMX_CommandStateSet, OMX_StateIdle);
  ASSERT_NE(0u, idle);
  while (h_.ReturnedCount(true) > 0 && h_.TakeReturned(true, &r)) {
    // Inputs must be back before Idle is reported, including the two that were queued during the
    // pause and not decoded.
    EXPECT_LT(r.seq, idle);
    free_in_.push_back(r.header);
  }
  EXPECT_EQ(3u, free_in_.size());
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  EXPECT_EQ(queued, r.header);
  // The queued output comes back with a length of 0, so a client does not mistake old buffer
  // contents for PCM.
  EXPECT_EQ(0u, r.filled);
  EXPECT_LT(r.seq, idle);
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateLoaded));
  for (auto* i : free_in_) EXPECT_EQ(OMX_ErrorNone, h_.Free(kIn, i));
  for (auto* o : out_) EXPECT_EQ(OMX_ErrorNone, h_.Free(kOut, o));
  free_in_.clear();
  out_.clear();
  EXPECT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateLoaded));
  EXPECT_EQ(0, h_.CountEvents(OMX_EventError));
}

TEST_F(Fake, MisusedBuffersAreRefused) {
  SetInputBuffers(2);
  Start(true);
  // Stays on the free list while being misused. Each of these calls must be refused, so the client
  // keeps the header throughout and Stop can free it.
  OMX_BUFFERHEADERTYPE* in = free_in_.back();
  OMX_BUFFERHEADERTYPE bogus;
  std::memset(&bogus, 0, sizeof(bogus));
  struct Case {
    const char* what;
    // The lambdas capture nothing so that they convert to plain function pointers; the headers
    // they need are therefore passed in, in the order input, bogus, output.
    OMX_ERRORTYPE(*call)
    (OMX_COMPONENTTYPE*, OMX_BUFFERHEADERTYPE*, OMX_BUFFERHEADERTYPE*,
     OMX_BUFFERHEADERTYPE*);
    OMX_ERRORTYPE expected;
  };
  const Case cases[] = {
      {"unknown header",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE*, OMX_BUFFERHEADERTYPE* b,
          OMX_BUFFERHEADERTYPE*) { return c->EmptyThisBuffer(c, b); },
       OMX_ErrorBadParameter},
      {"null header",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE*, OMX_BUFFERHEADERTYPE*,
          OMX_BUFFERHEADERTYPE*) { return c->FillThisBuffer(c, nullptr); },
       OMX_ErrorBadParameter},
      {"input header to the output port",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* i, OMX_BUFFERHEADERTYPE*,
          OMX_BUFFERHEADERTYPE*) { return c->FillThisBuffer(c, i); },
       OMX_ErrorBadPortIndex},
      {"output header to the input port",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE*, OMX_BUFFERHEADERTYPE*,
          OMX_BUFFERHEADERTYPE* o) { return c->EmptyThisBuffer(c, o); },
       OMX_ErrorBadPortIndex},
      {"offset beyond the data",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* i, OMX_BUFFERHEADERTYPE*,
          OMX_BUFFERHEADERTYPE*) {
         // Offset 5 lies past the 4 valid bytes. The next case makes the data one byte longer than
         // the allocation, so both limits are tested just beyond their edge.
         i->nFilledLen = 4;
         i->nOffset = 5;
         return c->EmptyThisBuffer(c, i);
       },
       OMX_ErrorBadParameter},
      {"data beyond the buffer",
       [](OMX_COMPONENTTYPE* c, OMX_BUFFERHEADERTYPE* i, OMX_BUFFERHEADERTYPE*,
          OMX_BUFFERHEADERTYPE*) {
         i->nOffset = 0;
         i->nFilledLen = i->nAllocLen + 1;
         return c->EmptyThisBuffer(c, i);
       },
       OMX_ErrorBadParameter},
  };
  // Both output buffers are with the component (filled at start).
  for (const Case& k : cases) {
    EXPECT_EQ(k.expected, k.call(c(), in, &bogus, out_[0])) << k.what;
  }
  // Restores the fields that the last two cases changed, so the header is consistent again before
  // the normal stop.
  in->nFilledLen = 0;
  in->nOffset = 0;
  EXPECT_EQ(OMX_ErrorIncorrectStateOperation, c()->FillThisBuffer(c(), out_[0]))
      << "already with the component";
  Stop();
}

TEST_F(Fake, FreeingMidStreamReportsAnUnpopulatedPort) {
  Start(true);
  Feed(FakeFrame(2, k48000, 1));
  Returned r;
  ASSERT_TRUE(h_.TakeReturned(false, &r));
  // The other output buffer is still queued with the component: free it.
  OMX_BUFFERHEADERTYPE* held = out_[0] == r.header ? out_[1] : out_[0];
  // The free itself succeeds even though the component was holding the header; the error event
  // tells the client that the running port has lost a buffer it needs.
  EXPECT_EQ(OMX_ErrorNone, h_.Free(kOut, held));
  EXPECT_TRUE(h_.WaitEvent(
      OMX_EventError, static_cast<OMX_U32>(OMX_ErrorPortUnpopulated), kOut));
  // Drops the freed header from the list so that Stop frees just the remaining one.
  out_ = {r.header};
  Stop();
}

TEST_F(Fake, CorruptFrameStopsProcessingUntilTheInputIsFlushed) {
  SetInputBuffers(3);
  Start(true);
  // A channel count of 0 is what the fake decoder reports as corrupt. The good frame behind it
  // must wait, since processing does not skip the bad input.
  Feed(FakeFrame(0, k48000, 1));  // corrupt
  Feed(FakeFrame(2, k48000, 2));
  ASSERT_TRUE(h_.WaitEvent(OMX_EventError,
                           static_cast<OMX_U32>(OMX_ErrorStreamCorrupt),
                           kFakeStatusCorrupt));
  // A round trip through the command queue: the worker is idle afterwards.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StatePause));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StatePause));
  EXPECT_EQ(1, h_.CountEvents(OMX_EventError)) << "reported once, not looped";
  EXPECT_EQ(0u, h_.ReturnedCount(true)) << "the bad input stays where it was";
  // The flush removes the corrupt buffer and frame 2 together, which is why frame 3 alone is
  // expected at the end.
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandFlush, kIn));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandFlush, kIn));
  ASSERT_EQ(OMX_ErrorNone, h_.Command(OMX_CommandStateSet, OMX_StateExecuting));
  ASSERT_TRUE(h_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
  Returned r;
  // One of three headers was not fed, so two returns are still due from the flush before the list
  // is complete.
  while (free_in_.size() < 3 && h_.TakeReturned(true, &r)) {
    free_in_.push_back(r.header);
  }
  Feed(FakeFrame(2, k48000, 3));
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(ExpectedPcm(3, 2), Joined(DrainToEos()));
  Stop();
}

TEST_F(Fake, CallbacksMayCallBackIntoTheComponent) {
  SetInputBuffers(4);
  Start(true);
  // Re-fill output buffers and query the component from inside callbacks.
  std::atomic<int> queries{0};
  // Queries the component from inside the fill callback. If the framework called back while
  // holding a lock that GetParameter needs, this would hang. The counter is atomic because the
  // callback may run on another thread than the test.
  h_.SetFillHook([this, &queries](OMX_BUFFERHEADERTYPE*) {
    auto pcm = InitRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
    if (c()->GetParameter(c(), OMX_IndexParamAudioPcm, &pcm) == OMX_ErrorNone) {
      ++queries;
    }
  });
  std::vector<uint8_t> expected;
  for (uint16_t seed = 1; seed <= 3; ++seed) {
    Feed(FakeFrame(2, k48000, seed));
    Append(&expected, ExpectedPcm(seed, 2));
  }
  Feed({}, OMX_BUFFERFLAG_EOS);
  EXPECT_EQ(expected, Joined(DrainToEos()));
  EXPECT_GE(queries.load(), 3);
  // The hook refers to the local counter, while the harness outlives the test body and sees more
  // returns during Stop, so it is removed first.
  h_.SetFillHook(nullptr);
  Stop();
}

TEST_F(Fake, ThreeClientThreadsAtOnce) {
  SetInputBuffers(2);
  Start(true);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  // Two threads read parameters and the state while the test thread streams. Failures are counted
  // in an atomic and checked after the join, with the loop running until `done` is set.
  auto query = [this, &done, &failures](int which) {
    while (!done) {
      OMX_ERRORTYPE r = OMX_ErrorNone;
      if (which == 0) {
        auto def = InitRecord<OMX_PARAM_PORTDEFINITIONTYPE>(kOut);
        r = c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def);
      } else {
        auto pcm = InitRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
        r = c()->GetParameter(c(), OMX_IndexParamAudioPcm, &pcm);
        OMX_STATETYPE state;
        if (r == OMX_ErrorNone) r = c()->GetState(c(), &state);
      }
      if (r != OMX_ErrorNone) ++failures;
    }
  };
  std::thread a(query, 0), b(query, 1);
  std::vector<uint8_t> expected;
  for (uint16_t seed = 1; seed <= 40; ++seed) {
    Feed(FakeFrame(2, k48000, seed));
    Append(&expected, ExpectedPcm(seed, 2));
    Returned r;
    // Feed, take, compare and fill in lockstep, so each of the 40 frames is checked by itself and
    // a mixed-up buffer is pinned to its seed.
    ASSERT_TRUE(h_.TakeReturned(false, &r));
    EXPECT_EQ(ExpectedPcm(seed, 2), r.data);
    ASSERT_EQ(OMX_ErrorNone, h_.Fill(r.header));
  }
  done = true;
  a.join();
  b.join();
  EXPECT_EQ(0, failures.load());
  Stop();
}

TEST_F(Fake, DeInitMidStreamWithBuffersHeld) {
  SetInputBuffers(2);
  Start(true);
  // Leaves both input headers with the component and decoded PCM in output buffers, so the
  // teardown has to cope with work in progress.
  Feed(FakeFrame(2, k48000, 1));
  Feed(FakeFrame(2, k48000, 2));
  // No state change, no frees: the framework tears everything down.
  EXPECT_EQ(OMX_ErrorNone, h_.DeInit());
}

}  // namespace
