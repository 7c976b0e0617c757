// SPDX-License-Identifier: BSD-2-Clause
// The AAC and PCM port parameters as clients read and set them.
#include <cstring>

#include "component_test_support.h"

namespace aacd_test {
namespace {

using AacParam = vomx::OMX_AUDIO_PARAM_AACPROFILETYPE;
using PcmParam = vomx::OMX_AUDIO_PARAM_PCMMODETYPE;

// Calls the parameter handlers directly on the component's base and compares the results with the
// context the component keeps. Set and Get return the handler's raw result, so a test can expect a
// refusal as easily as a success.
class ComponentParams : public ComponentTest {
 protected:
  vomx::OMX_ERRORTYPE Set(vomx::OMX_INDEXTYPE index, void *structure) {
    return VelaMeAacdSetParameter(base(), index, structure);
  }
  vomx::OMX_ERRORTYPE Get(vomx::OMX_INDEXTYPE index, void *structure) {
    return VelaMeAacdGetParameter(base(), index, structure);
  }
  // Aac and Pcm return the stored structures by value. A test takes such a copy before a call and
  // compares it with the live context afterwards; a reference would follow the change and hide it.
  AacParam Aac() { return ctx_->aac_param; }
  PcmParam Pcm() { return ctx_->pcm_param; }
};

TEST_F(ComponentParams, GetAfterInitReportsTheDefaults) {
  // Setting up the component may already have logged, and the last check wants no entries from the
  // two Get calls alone.
  fw().logs.clear();
  AacParam aac;
  // The 0x5A fill makes a field that Get leaves unwritten differ from the stored one, so the
  // memcmp below catches it. Size, version and port must be valid again before the call, or the
  // header check would refuse the structure.
  std::memset(&aac, 0x5A, sizeof(aac));
  aac.nSize = sizeof(aac);
  aac.nVersion = ctx_->aac_param.nVersion;
  aac.nPortIndex = 0;
  ASSERT_EQ(Get(vomx::OMX_IndexParamAudioAac, &aac), vomx::OMX_ErrorNone);
  EXPECT_EQ(std::memcmp(&aac, &ctx_->aac_param, 52), 0);
  EXPECT_EQ(aac.nChannels, 2u);
  EXPECT_EQ(aac.nSampleRate, 48000u);
  EXPECT_EQ(aac.eAACProfile, vomx::OMX_AUDIO_AACObjectLC);
  EXPECT_EQ(aac.eAACStreamFormat, vomx::OMX_AUDIO_AACStreamFormatMP2ADTS);

  PcmParam pcm;
  std::memset(&pcm, 0x5A, sizeof(pcm));
  pcm.nSize = sizeof(pcm);
  pcm.nVersion = ctx_->pcm_param.nVersion;
  // The PCM structure belongs to port 1 and the AAC structure to port 0; the header cases below
  // show that swapping them gives a bad port error.
  pcm.nPortIndex = 1;
  ASSERT_EQ(Get(vomx::OMX_IndexParamAudioPcm, &pcm), vomx::OMX_ErrorNone);
  EXPECT_EQ(std::memcmp(&pcm, &ctx_->pcm_param, 104), 0);
  EXPECT_TRUE(fw().logs.empty()) << "GetParameter logs nothing";
}

// The common header check's verdict is the handlers' result, for both
// directions and both indices; nothing is copied or stored on refusal.
TEST_F(ComponentParams, CommonHeaderCheckDecides) {
  // Each row has one wrong header field and keeps the others valid, so the expected code can come
  // only from that field. For AAC, size 52, port 0 and major version 1 are valid; the rows change
  // these to 96, 1 and 2 in turn.
  struct Case {
    vomx::OMX_INDEXTYPE index;
    uint32_t size;
    uint32_t port;
    uint8_t major;
    vomx::OMX_ERRORTYPE result;
  };
  const Case cases[] = {
      {vomx::OMX_IndexParamAudioAac, 96, 0, 1, vomx::OMX_ErrorBadParameter},
      {vomx::OMX_IndexParamAudioAac, 52, 1, 1, vomx::OMX_ErrorBadPortIndex},
      {vomx::OMX_IndexParamAudioAac, 52, 0, 2, vomx::OMX_ErrorVersionMismatch},
      {vomx::OMX_IndexParamAudioPcm, 136, 1, 1, vomx::OMX_ErrorBadParameter},
      {vomx::OMX_IndexParamAudioPcm, 104, 0, 1, vomx::OMX_ErrorBadPortIndex},
  };
  const AacParam aac_before = Aac();
  const PcmParam pcm_before = Pcm();
  for (const Case &c : cases) {
    // Raw bytes stand in for either structure type. 160 bytes are more than the largest size a row
    // claims, 136, so even a handler that believed the claimed size would stay inside the array.
    uint8_t structure[160];
    std::memset(structure, 0x11, sizeof(structure));
    vomx::OMX_VERSIONTYPE version = ctx_->aac_param.nVersion;
    version.s.nVersionMajor = c.major;
    // The common header is three 4-byte fields: size at offset 0, version at 4 and port at 8. The
    // rest keeps the 0x11 fill, so a body stored by mistake would show in the comparisons after
    // the loop.
    std::memcpy(structure, &c.size, 4);
    std::memcpy(structure + 4, &version, 4);
    std::memcpy(structure + 8, &c.port, 4);
    uint8_t copy[160];
    std::memcpy(copy, structure, sizeof(copy));
    EXPECT_EQ(Get(c.index, structure), c.result);
    // A refused Get must leave the client's structure as it was, header included.
    EXPECT_EQ(std::memcmp(copy, structure, sizeof(copy)), 0);
    EXPECT_EQ(Set(c.index, structure), c.result);
  }
  // One comparison after the loop covers the Set calls of all rows, since not one of them may
  // change the context.
  EXPECT_EQ(std::memcmp(&aac_before, &ctx_->aac_param, sizeof(AacParam)), 0);
  EXPECT_EQ(std::memcmp(&pcm_before, &ctx_->pcm_param, sizeof(PcmParam)), 0);
  // A null structure gives the same code as a wrong size, for Get as for Set.
  EXPECT_EQ(Get(vomx::OMX_IndexParamAudioAac, nullptr),
            vomx::OMX_ErrorBadParameter);
  EXPECT_EQ(Set(vomx::OMX_IndexParamAudioPcm, nullptr),
            vomx::OMX_ErrorBadParameter);
}

// The index is judged before the structure. The zeroed header would not pass the common check, yet
// the result is the unsupported index code, and the last expectation shows that the check is not
// even called. The cast value covers an index far from the named ones.
TEST_F(ComponentParams, OtherIndicesAreUnsupported) {
  uint8_t structure[256] = {};
  for (auto index :
       {vomx::OMX_IndexParamPortDefinition, vomx::OMX_IndexParamAudioMp3,
        vomx::OMX_IndexParamStandardComponentRole,
        vomx::OMX_IndexParamAudioPortFormat,
        static_cast<vomx::OMX_INDEXTYPE>(0x7FFFFFFF)}) {
    EXPECT_EQ(Get(index, structure), vomx::OMX_ErrorUnsupportedIndex);
    EXPECT_EQ(Set(index, structure), vomx::OMX_ErrorUnsupportedIndex);
  }
  EXPECT_FALSE(fw().Called("CheckCommonParameter"));
}

TEST_F(ComponentParams, SetLogsTheIndex) {
  fw().logs.clear();
  AacParam aac = Aac();
  // Setting the values already stored is accepted, so the one log entry comes from a successful
  // call.
  ASSERT_EQ(Set(vomx::OMX_IndexParamAudioAac, &aac), vomx::OMX_ErrorNone);
  ASSERT_EQ(fw().logs.size(), 1u);
  EXPECT_EQ(fw().logs[0].level, VELA_LOG_TRACE);
  EXPECT_EQ(fw().logs[0].function, "VelaMeAacdSetParameter");
  // The index is logged in decimal: 67108867 is 0x04000003.
  EXPECT_EQ(fw().logs[0].message, "sIndexType = 67108867");
}

// One edit to a valid structure and whether the handler accepts it. The lambdas in the table
// capture nothing, so they convert to this plain function pointer.
struct AacCase {
  const char *name;
  void (*change)(AacParam *);
  bool accepted;
};

// GoogleTest finds PrintTo by argument lookup and prints the case name in failures instead of the
// raw bytes of the structure.
void PrintTo(const AacCase &c, std::ostream *os) { *os << c.name; }

class ComponentAacParam : public ComponentParams,
                          public ::testing::WithParamInterface<AacCase> {};

TEST_P(ComponentAacParam, AcceptedOrRefusedWithNothingStored) {
  const AacCase &c = GetParam();
  const AacParam before = Aac();
  // Starting from the stored structure keeps the header valid, so a refusal comes from the changed
  // setting and not from the header check.
  AacParam in = before;
  // Fields that are never taken.
  in.nBitRate = 128000;
  // These values differ from what a client would normally echo back. They must neither cause a
  // refusal nor reach the context, and they are set before the case's own change so that the
  // change has the last word.
  in.nAudioBandWidth = 20000;
  in.nFrameLength = 960;
  in.nAACtools = 0;
  in.nAACERtools = 7;
  c.change(&in);
  const vomx::OMX_ERRORTYPE r = Set(vomx::OMX_IndexParamAudioAac, &in);
  if (!c.accepted) {
    EXPECT_EQ(r, vomx::OMX_ErrorUnsupportedSetting);
    // The whole structure is compared, so a handler that stored the channel count before it
    // refused the rate would fail here.
    EXPECT_EQ(std::memcmp(&before, &ctx_->aac_param, sizeof(AacParam)), 0);
    return;
  }
  EXPECT_EQ(r, vomx::OMX_ErrorNone);
  // Only these five fields may move from the request to the context. The rest of the expected
  // value comes from the earlier copy, so storing nBitRate or nFrameLength would break the memcmp.
  AacParam expected = before;
  expected.nChannels = in.nChannels;
  expected.nSampleRate = in.nSampleRate;
  expected.eAACProfile = in.eAACProfile;
  expected.eAACStreamFormat = in.eAACStreamFormat;
  expected.eChannelMode = in.eChannelMode;
  EXPECT_EQ(std::memcmp(&expected, &ctx_->aac_param, sizeof(AacParam)), 0);
}

// Rates are matched against a set and not just a range: 8000 and 96000 pass, while 44000 lies
// between them and is refused. The two cast enum values check that a number without a named
// meaning is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, ComponentAacParam,
    ::testing::Values(
        AacCase{"Unchanged", [](AacParam *) {}, true},
        AacCase{"Mono",
                [](AacParam *p) {
                  p->nChannels = 1;
                  p->eChannelMode = vomx::OMX_AUDIO_ChannelModeMono;
                },
                true},
        AacCase{"NoChannels", [](AacParam *p) { p->nChannels = 0; }, false},
        AacCase{"ThreeChannels", [](AacParam *p) { p->nChannels = 3; }, false},
        AacCase{"Rate8000", [](AacParam *p) { p->nSampleRate = 8000; }, true},
        AacCase{"Rate96000", [](AacParam *p) { p->nSampleRate = 96000; }, true},
        AacCase{"Rate7350", [](AacParam *p) { p->nSampleRate = 7350; }, false},
        AacCase{"Rate44000", [](AacParam *p) { p->nSampleRate = 44000; },
                false},
        AacCase{
            "ProfileMain",
            [](AacParam *p) { p->eAACProfile = vomx::OMX_AUDIO_AACObjectMain; },
            false},
        AacCase{
            "ProfileHe",
            [](AacParam *p) { p->eAACProfile = vomx::OMX_AUDIO_AACObjectHE; },
            false},
        AacCase{"Mp4Adts",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatMP4ADTS;
                },
                true},
        AacCase{"Adif",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatADIF;
                },
                false},
        AacCase{"Mp4FileFormat",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatMP4FF;
                },
                true},
        AacCase{"Raw",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatRAW;
                },
                true},
        AacCase{"Loas",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatMP4LOAS;
                },
                false},
        AacCase{"Latm",
                [](AacParam *p) {
                  p->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatMP4LATM;
                },
                false},
        AacCase{"UnknownFormat",
                [](AacParam *p) {
                  p->eAACStreamFormat =
                      static_cast<vomx::OMX_AUDIO_AACSTREAMFORMATTYPE>(7);
                },
                false},
        AacCase{"DualMono",
                [](AacParam *p) {
                  // The channel count stays at the default 2, which dual mode is accepted with.
                  p->eChannelMode = vomx::OMX_AUDIO_ChannelModeDual;
                },
                true},
        AacCase{"JointStereo",
                [](AacParam *p) {
                  p->eChannelMode = vomx::OMX_AUDIO_ChannelModeJointStereo;
                },
                false},
        AacCase{"UnknownChannelMode",
                [](AacParam *p) {
                  p->eChannelMode =
                      static_cast<vomx::OMX_AUDIO_CHANNELMODETYPE>(4);
                },
                false}),
    [](const ::testing::TestParamInfo<AacCase> &param_info) {
      // The returned name becomes part of the test name, so it must be unique in the table and
      // hold only letters, digits and underscores.
      return std::string(param_info.param.name);
    });

// Like AacCase, with the map code expected in the context afterwards. Refused rows carry 0 there,
// which is not read because the test returns before that check.
struct PcmCase {
  const char *name;
  void (*change)(PcmParam *);
  bool accepted;
  uint32_t map;  // map code after an accepted setting
};

void PrintTo(const PcmCase &c, std::ostream *os) { *os << c.name; }

class ComponentPcmParam : public ComponentParams,
                          public ::testing::WithParamInterface<PcmCase> {};

TEST_P(ComponentPcmParam, AcceptedOrRefusedWithNothingStored) {
  const PcmCase &c = GetParam();
  const PcmParam before = Pcm();
  // The map code is kept beside the PCM structure, so a refusal has to leave both alone.
  const uint32_t map_before = ctx_->pcm_map;
  PcmParam in = before;
  // Numeric format fields are never taken.
  in.eNumData = vomx::OMX_NumericalDataUnsigned;
  in.eEndian = vomx::OMX_EndianBig;
  in.bInterleaved = vomx::OMX_FALSE;
  in.nBitPerSample = 24;
  in.ePCMMode = vomx::OMX_AUDIO_PCMModeALaw;
  // Unlike the fields above, the channel mapping is taken whole. Entry 5 lies beyond the two
  // channels in use, so it is stored but changes neither the verdict nor the map code: the
  // unchanged case still expects the stereo map.
  in.eChannelMapping[5] = vomx::OMX_AUDIO_ChannelLS;
  c.change(&in);
  const vomx::OMX_ERRORTYPE r = Set(vomx::OMX_IndexParamAudioPcm, &in);
  if (!c.accepted) {
    EXPECT_EQ(r, vomx::OMX_ErrorUnsupportedSetting);
    EXPECT_EQ(std::memcmp(&before, &ctx_->pcm_param, sizeof(PcmParam)), 0);
    EXPECT_EQ(ctx_->pcm_map, map_before);
    return;
  }
  EXPECT_EQ(r, vomx::OMX_ErrorNone);
  PcmParam expected = before;
  expected.nChannels = in.nChannels;
  expected.nSamplingRate = in.nSamplingRate;
  std::memcpy(expected.eChannelMapping, in.eChannelMapping,
              sizeof(in.eChannelMapping));
  EXPECT_EQ(std::memcmp(&expected, &ctx_->pcm_param, sizeof(PcmParam)), 0);
  EXPECT_EQ(ctx_->pcm_map, c.map);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComponentPcmParam,
    ::testing::Values(
        PcmCase{"Unchanged", [](PcmParam *) {}, true, VELA_MAP_STEREO},
        PcmCase{"MonoCentre",
                [](PcmParam *p) {
                  // Count and positions change together here: one channel at the centre gives the
                  // mono map.
                  p->nChannels = 1;
                  p->eChannelMapping[0] = vomx::OMX_AUDIO_ChannelCF;
                  p->eChannelMapping[1] = vomx::OMX_AUDIO_ChannelNone;
                },
                true, VELA_MAP_MONO},
        PcmCase{"NoChannels", [](PcmParam *p) { p->nChannels = 0; }, false, 0},
        PcmCase{"SixChannels", [](PcmParam *p) { p->nChannels = 6; }, false, 0},
        PcmCase{"Rate22050", [](PcmParam *p) { p->nSamplingRate = 22050; },
                true, VELA_MAP_STEREO},
        PcmCase{"Rate7350", [](PcmParam *p) { p->nSamplingRate = 7350; }, false,
                0},
        PcmCase{"Rate192000", [](PcmParam *p) { p->nSamplingRate = 192000; },
                false, 0},
        PcmCase{"FirstLeftSurround",
                [](PcmParam *p) {
                  p->eChannelMapping[0] = vomx::OMX_AUDIO_ChannelLS;
                },
                false, 0},
        PcmCase{"SecondLfe",
                [](PcmParam *p) {
                  p->eChannelMapping[1] = vomx::OMX_AUDIO_ChannelLFE;
                },
                false, 0},
        PcmCase{"SwappedFronts",
                [](PcmParam *p) {
                  // The map code records which positions are present and not their order, so right
                  // before left gives the same stereo map.
                  p->eChannelMapping[0] = vomx::OMX_AUDIO_ChannelRF;
                  p->eChannelMapping[1] = vomx::OMX_AUDIO_ChannelLF;
                },
                true, VELA_MAP_STEREO},
        PcmCase{"NoPositions",
                [](PcmParam *p) {
                  // Two channels without positions are accepted, and the map code becomes 0.
                  p->eChannelMapping[0] = vomx::OMX_AUDIO_ChannelNone;
                  p->eChannelMapping[1] = vomx::OMX_AUDIO_ChannelNone;
                },
                true, 0}),
    [](const ::testing::TestParamInfo<PcmCase> &param_info) {
      return std::string(param_info.param.name);
    });

}  // namespace
}  // namespace aacd_test
