// SPDX-License-Identifier: BSD-2-Clause
// What aaclcdec takes from the AudioSpecificConfig that an MP4 or Matroska
// demuxer hands over as codec_data: what libaaclc's raw mode needs to know
// about the stream, and whether it can decode it at all.  The configuration
// is read by aacdec's parser (tools/audio_config.h); the element's own
// policy, stricter than aacdec's, is here.
#ifndef GST_AACLC_STREAM_CONFIG_H
#define GST_AACLC_STREAM_CONFIG_H

#include <cstddef>
#include <cstdint>

#include "aaclc.h"

namespace aaclc_gst {

enum class ConfigStatus {
  kOk,
  kTruncated,         // ends before the fields it announces
  kNotLowComplexity,  // Main, SSR, LTP, HE-AAC, ER or other object types
  kSbrSignalled,      // AAC-LC core with explicitly signalled SBR/PS
  kFrameLength960,    // frameLengthFlag 1: 960-sample frames
  kCoreCoder,         // dependsOnCoreCoder 1
  kBadSamplingRate,   // reserved index, or a rate outside 8 to 96 kHz
  kTooManyChannels,   // more than two channels, or side/back/LFE elements
  kNoChannels,        // a program configuration without channel elements
};

struct StreamConfig {
  uint32_t sampling_rate = 0;  // Hz, as signalled (explicit or by index)
  uint32_t channels = 0;       // 1 or 2
  // From a program configuration element (channelConfiguration 0): the
  // front elements, handed to the decoder as its external configuration.
  bool has_program_config = false;
  aacd_ext_element_list front{};
};

// Reads an AudioSpecificConfig of `size` bytes into `config`, or says why
// the element does not decode its stream.
ConfigStatus ReadStreamConfig(const uint8_t* codec_data, size_t size,
                              StreamConfig* config);

// Why a configuration is refused, in words.
const char* DescribeConfigStatus(ConfigStatus status);

}  // namespace aaclc_gst

#endif  // GST_AACLC_STREAM_CONFIG_H
