// SPDX-License-Identifier: BSD-2-Clause
// The framework operations whose results do not depend on an instance, as
// vela_framework.h documents them.  This file is built twice: with the
// recording stand-in the handler tests use, and with the real framework
// libraries, so that both are held to the same behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "vela_framework.h"

namespace {

using Pcm = vomx::OMX_AUDIO_PARAM_PCMMODETYPE;

// Starts from the framework's defaults and replaces the channel count, the rate and the whole
// mapping, so the remaining fields keep their default values. The list is copied without a bound
// check and must hold no more than 16 positions. EXPECT is used because ASSERT cannot appear in a
// function that returns a value.
Pcm PcmOf(uint32_t channels, uint32_t rate,
          std::initializer_list<vomx::OMX_AUDIO_CHANNELTYPE> mapping) {
  Pcm pcm;
  EXPECT_EQ(VelaMeAudioInitPcmMode(&pcm, 1), vomx::OMX_ErrorNone);
  pcm.nChannels = channels;
  pcm.nSamplingRate = rate;
  // The defaults already name LF and RF in the first two entries. Without this clearing, a list of
  // just CF would leave RF behind in entry 1, and an empty list would still read as stereo.
  for (auto &position : pcm.eChannelMapping) {
    position = vomx::OMX_AUDIO_ChannelNone;
  }
  int k = 0;
  for (auto position : mapping) pcm.eChannelMapping[k++] = position;
  return pcm;
}

TEST(FrameworkContract, PcmDefaults) {
  Pcm pcm;
  // The fill pattern exposes fields that the call leaves unwritten: an untouched nChannels would
  // read 0xA5A5A5A5 instead of 2.
  std::memset(&pcm, 0xA5, sizeof(pcm));
  ASSERT_EQ(VelaMeAudioInitPcmMode(&pcm, 1), vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm.nSize, 104u);
  EXPECT_EQ(pcm.nVersion.s.nVersionMajor, 1);
  EXPECT_EQ(pcm.nVersion.s.nVersionMinor, 1);
  EXPECT_EQ(pcm.nVersion.s.nRevision, 2);
  EXPECT_EQ(pcm.nVersion.s.nStep, 0);
  EXPECT_EQ(pcm.nPortIndex, 1u);
  EXPECT_EQ(pcm.nChannels, 2u);
  EXPECT_EQ(pcm.eNumData, vomx::OMX_NumericalDataSigned);
  EXPECT_EQ(pcm.eEndian, vomx::OMX_EndianLittle);
  EXPECT_EQ(pcm.bInterleaved, vomx::OMX_TRUE);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  EXPECT_EQ(pcm.nSamplingRate, 48000u);
  EXPECT_EQ(pcm.ePCMMode, vomx::OMX_AUDIO_PCMModeLinear);
  EXPECT_EQ(pcm.eChannelMapping[0], vomx::OMX_AUDIO_ChannelLF);
  EXPECT_EQ(pcm.eChannelMapping[1], vomx::OMX_AUDIO_ChannelRF);
  for (int i = 2; i < 16; ++i) {
    EXPECT_EQ(pcm.eChannelMapping[i], vomx::OMX_AUDIO_ChannelNone) << i;
  }
  EXPECT_EQ(VelaMeAudioGetChannelMap(&pcm), VELA_MAP_STEREO);
  EXPECT_EQ(VelaMeAudioInitPcmMode(nullptr, 1), vomx::OMX_ErrorBadParameter);
}

TEST(FrameworkContract, ChannelMapCodes) {
  using C = vomx::OMX_AUDIO_CHANNELTYPE;
  // The expected map is the OR of one bit per counted position: LF 0x1, RF 0x2, CF 0x4, LFE 0x8,
  // and LS with RS 0x30. CS adds no bit.
  struct Case {
    uint32_t channels;
    std::initializer_list<C> mapping;
    uint32_t map;
  };
  // Swapping LF and RF gives the same 0x3, so order does not matter. The channel count limits how
  // many entries are read: LF, RF with a count of 1 gives 0x1, and a count of 0 gives 0 whatever
  // the mapping holds.
  const Case cases[] = {
      {2, {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF}, 0x3},
      {2, {vomx::OMX_AUDIO_ChannelRF, vomx::OMX_AUDIO_ChannelLF}, 0x3},
      {1, {vomx::OMX_AUDIO_ChannelCF}, 0x4},
      {1, {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF}, 0x1},
      {2, {vomx::OMX_AUDIO_ChannelLS, vomx::OMX_AUDIO_ChannelRS}, 0x30},
      {1, {vomx::OMX_AUDIO_ChannelLFE}, 0x8},
      {1, {vomx::OMX_AUDIO_ChannelCS}, 0x0},
      {2, {}, 0x0},
      {0, {vomx::OMX_AUDIO_ChannelLF}, 0x0},
      {1000, {vomx::OMX_AUDIO_ChannelCF}, 0x4},  // beyond the 16 entries
  };
  for (const Case &c : cases) {
    const Pcm pcm = PcmOf(c.channels, 48000, c.mapping);
    EXPECT_EQ(VelaMeAudioGetChannelMap(&pcm), c.map) << c.channels;
  }
  EXPECT_EQ(VelaMeAudioGetChannelMap(nullptr), 0u);
}

TEST(FrameworkContract, CommonParameterCheck) {
  // Mirrors the start of a parameter record: size at byte 0, four version bytes at 4 to 7, port at
  // 8. Just these 12 bytes exist behind the pointers, so a size of 52 or 96 is a value to compare
  // and not an extent that the check may read.
  struct Head {
    uint32_t size;
    uint8_t major, minor, revision, step;
    uint32_t port;
  };
  struct Case {
    Head a, b;
    vomx::OMX_ERRORTYPE result;
  };
  const Head reference = {52, 1, 1, 2, 0, 0};
  // The last row differs in size, version and port at once and still expects the bad parameter
  // result, so a size mismatch takes precedence over the other two. The port mismatch is tried in
  // both argument orders.
  const Case cases[] = {
      {reference, reference, vomx::OMX_ErrorNone},
      {reference, {52, 1, 1, 0, 0, 0}, vomx::OMX_ErrorNone},  // revision free
      {reference, {96, 1, 1, 2, 0, 0}, vomx::OMX_ErrorBadParameter},
      {reference, {52, 2, 1, 2, 0, 0}, vomx::OMX_ErrorVersionMismatch},
      {reference, {52, 1, 0, 2, 0, 0}, vomx::OMX_ErrorVersionMismatch},
      {reference, {52, 1, 1, 2, 0, 1}, vomx::OMX_ErrorBadPortIndex},
      {{52, 1, 1, 2, 0, 1}, reference, vomx::OMX_ErrorBadPortIndex},
      {reference, {96, 2, 1, 2, 0, 1}, vomx::OMX_ErrorBadParameter},
  };
  for (const Case &c : cases) {
    // The int conversions make the uint8_t version parts print as numbers; streamed directly they
    // would appear as characters.
    EXPECT_EQ(VelaMeAudioCheckCommonParameter(&c.a, &c.b), c.result)
        << c.b.size << " " << int{c.b.major} << "." << int{c.b.minor} << " "
        << c.b.port;
  }
  EXPECT_EQ(VelaMeAudioCheckCommonParameter(nullptr, &reference),
            vomx::OMX_ErrorBadParameter);
  EXPECT_EQ(VelaMeAudioCheckCommonParameter(&reference, nullptr),
            vomx::OMX_ErrorBadParameter);
}

TEST(FrameworkContract, PcmModeUpdates) {
  // The expected event_data has one bit per changed property: 0x1 channel count, 0x2 rate, 0x4
  // map. The mono row goes from 2 to 1 channels, 48000 to 44100 and 0x3 to 0x4, which gives 0x7.
  struct Case {
    const char *name;
    uint32_t channels, rate, map;
    uint32_t event_data;
    std::vector<vomx::OMX_AUDIO_CHANNELTYPE> mapping;
  };
  // The dual mono row keeps two channels, the rate and the LF, RF positions. Its map code still
  // differs from 0x3, so the map bit alone is reported.
  const Case cases[] = {
      {"same",
       2,
       48000,
       0x3,
       0,
       {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF}},
      {"mono", 1, 44100, 0x4, 0x7, {vomx::OMX_AUDIO_ChannelCF}},
      {"rate",
       2,
       22050,
       0x3,
       0x2,
       {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF}},
      {"dual mono",
       2,
       48000,
       0x10000003,
       0x4,
       {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Pcm current =
        PcmOf(2, 48000, {vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF});
    uint32_t current_map = VELA_MAP_STEREO;
    // The new record carries an empty mapping, so the positions expected in current afterwards
    // cannot have been copied from it.
    const Pcm next = PcmOf(c.channels, c.rate, {});
    EXPECT_EQ(VelaMeAudioUpdatePcmMode(&current, &current_map, &next, c.map),
              c.event_data);
    EXPECT_EQ(current.nChannels, c.channels);
    EXPECT_EQ(current.nSamplingRate, c.rate);
    EXPECT_EQ(current_map, c.map);
    // Entries beyond the listed positions must be None. In the mono row this checks that entry 1,
    // which held RF before the update, was cleared.
    for (size_t i = 0; i < 16; ++i) {
      const auto expected =
          i < c.mapping.size() ? c.mapping[i] : vomx::OMX_AUDIO_ChannelNone;
      EXPECT_EQ(current.eChannelMapping[i], expected) << i;
    }
    // The numeric format stays the port's.
    EXPECT_EQ(current.nBitPerSample, 16u);
    EXPECT_EQ(current.eEndian, vomx::OMX_EndianLittle);
  }
}

// The strings own copies of the text, so the records can be read after the sink call has returned.
struct Captured {
  uint32_t level;
  std::string function;
  int line;
  std::string message;
};

// The user pointer must be the vector passed to VelaLogSetSink, and that vector must outlive the
// registration.
void Capture(void *user, vomx::OMX_U32 level, const char *function, int line,
             const char *message) {
  static_cast<std::vector<Captured> *>(user)->push_back(
      {level, function, line, message});
}

TEST(FrameworkContract, LogSinkReceivesFormattedMessages) {
  std::vector<Captured> captured;
  VelaLogSetSink(Capture, &captured);
  VelaLogFormat(VELA_LOG_TRACE, "VelaMeAacdFlush", 321, "nPortIndex = %d", 2);
  // %lx consumes an unsigned long, hence the cast. The trailing newline is expected to reach the
  // sink unchanged.
  VelaLogFormat(VELA_LOG_ERROR, "f", 7, "[ME ERR][AACD] ret=0x%lx.\n",
                static_cast<unsigned long>(0x8000100Bu));
  // An empty message must still produce a record, which makes the third entry counted below.
  VelaLogFormat(VELA_LOG_TRACE, "g", 8, "%s", "");
  // The sink is removed before the first ASSERT, because a failing ASSERT leaves the test at once
  // and the sink would keep a pointer to the destroyed vector.
  VelaLogSetSink(nullptr, nullptr);
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0].level, VELA_LOG_TRACE);
  EXPECT_EQ(captured[0].function, "VelaMeAacdFlush");
  EXPECT_EQ(captured[0].line, 321);
  EXPECT_EQ(captured[0].message, "nPortIndex = 2");
  EXPECT_EQ(captured[1].level, VELA_LOG_ERROR);
  EXPECT_EQ(captured[1].message, "[ME ERR][AACD] ret=0x8000100b.\n");
  EXPECT_EQ(captured[2].message, "");
}

TEST(FrameworkContract, MemoryAndStringHelpers) {
  char buffer[8] = "abcdefg";
  EXPECT_EQ(VelaMemset(buffer, 'x', 3), buffer);
  EXPECT_STREQ(buffer, "xxxdefg");
  // Two bytes are copied without a terminator, so the tail survives: "xxxdefg" becomes "xxx12fg".
  EXPECT_EQ(VelaMemcpy(buffer + 3, "12", 2), buffer + 3);
  EXPECT_STREQ(buffer, "xxx12fg");
  EXPECT_EQ(VelaStrlen("audio_decoder.aac"), 17u);
}

}  // namespace
