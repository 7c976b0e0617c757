// SPDX-License-Identifier: BSD-2-Clause
// The AudioSpecificConfig of ISO/IEC 14496-3 (1.6.2.1), as MP4 files carry
// it in their esds box and GStreamer demuxers hand it over as codec_data,
// with the GASpecificConfig of AAC and the program configuration element it
// may hold.  aacdec's MP4 reader and the aaclcdec element both read it here
// and each decides from the fields what it decodes: the core's object type
// and sampling rate, its channel configuration or the PCE's channel
// elements, the frame length, a core coder, and whether SBR/PS is signalled.
// It needs only aaclc.h and adts_header.h, so that the GStreamer plugin
// compiles it without the rest of aacdec.
#ifndef AACDEC_AUDIO_CONFIG_H
#define AACDEC_AUDIO_CONFIG_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "aaclc.h"

namespace aacdec {

// The channel elements of a program_config_element() (ISO/IEC 14496-3
// 4.4.1.1), as libaaclc takes an external channel configuration.
struct ProgramConfig {
  int element_instance_tag = 0;
  int object_type = 0;
  int sampling_frequency_index = 0;
  aacd_ext_element_list front{};
  aacd_ext_element_list side{};
  aacd_ext_element_list back{};
  aacd_ext_element_list lfe{};
  int channels = 0;  // output channels the lists describe
};

struct AudioConfig {
  int object_type = 0;  // audioObjectType as signalled (2: AAC LC)
  // The object type of the AAC core: object_type, or for SBR/PS (5, 29) the
  // one that follows.
  int core_object_type = 0;
  int sampling_frequency_index = 0;  // 15: explicit rate
  uint32_t sampling_rate = 0;        // of the core, Hz
  int channel_configuration = 0;
  bool frame_length_960 = false;         // frameLengthFlag
  bool depends_on_core_coder = false;    // dependsOnCoreCoder
  bool sbr = false;                      // an SBR extension is signalled
  bool ps = false;                       // parametric stereo is signalled
  uint32_t extension_sampling_rate = 0;  // the SBR output rate, if known
  bool has_program_config = false;
  ProgramConfig program_config;
  // Whether the bytes hold audioObjectType, the sampling frequency and
  // channelConfiguration in full: what a caller can still judge a
  // configuration by when the bytes end before its last field.
  bool header_complete = false;
};

// Parses `size` bytes of AudioSpecificConfig.  Returns false with a reason
// when the bytes end before the configuration does; `config` then holds the
// fields read up to there, those past the end read as zero bits.
bool ParseAudioConfig(const uint8_t* bytes, size_t size, AudioConfig* config,
                      std::string* error);

// Parses a program_config_element() that starts after its element id, as
// it appears in a GASpecificConfig.  Returns false when the bytes end early.
bool ParseProgramConfig(const uint8_t* bytes, size_t size, size_t* bit_pos,
                        ProgramConfig* config);

// Why libaaclc cannot decode this configuration, or "" when it can.
std::string UnsupportedReason(const AudioConfig& config);

// Why a channel_configuration above 2 is not decoded.
std::string ChannelLayoutFailure(int configuration);

// "AAC LC", "HE-AAC (SBR)", ... for an audioObjectType.
const char* ObjectTypeName(int object_type);

}  // namespace aacdec

#endif  // AACDEC_AUDIO_CONFIG_H
