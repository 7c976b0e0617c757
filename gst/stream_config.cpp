// SPDX-License-Identifier: BSD-2-Clause
#include "stream_config.h"

#include <string>

#include "audio_config.h"

namespace aaclc_gst {
namespace {

constexpr int kObjectTypeLowComplexity = 2;
constexpr int kObjectTypeSbr = 5;
constexpr int kObjectTypePs = 29;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 96000;

// A program configuration hands the decoder its front elements; a layout of
// more than two channels, or one with side, back or LFE elements, is beyond
// the decoder.
ConfigStatus TakeProgramConfig(const aacdec::ProgramConfig& pce,
                               StreamConfig* config) {
  const uint32_t others =
      pce.side.num_elements + pce.back.num_elements + pce.lfe.num_elements;
  if (others != 0 || pce.channels > 2) return ConfigStatus::kTooManyChannels;
  if (pce.channels == 0) return ConfigStatus::kNoChannels;
  config->channels = static_cast<uint32_t>(pce.channels);
  config->has_program_config = true;
  config->front = pce.front;
  return ConfigStatus::kOk;
}

// The GASpecificConfig of an AAC-LC stream, judged in the order of its
// fields: one cut short is refused for what it stated before its end.
ConfigStatus TakeCoreConfig(const aacdec::AudioConfig& asc, bool complete,
                            StreamConfig* config) {
  if (asc.frame_length_960) return ConfigStatus::kFrameLength960;
  if (asc.depends_on_core_coder) return ConfigStatus::kCoreCoder;
  if (asc.channel_configuration == 0) {
    if (!complete) return ConfigStatus::kTruncated;
    return TakeProgramConfig(asc.program_config, config);
  }
  if (asc.channel_configuration > 2) return ConfigStatus::kTooManyChannels;
  if (!complete) return ConfigStatus::kTruncated;
  config->channels = static_cast<uint32_t>(asc.channel_configuration);
  return ConfigStatus::kOk;
}

}  // namespace

ConfigStatus ReadStreamConfig(const uint8_t* codec_data, size_t size,
                              StreamConfig* config) {
  *config = StreamConfig{};
  aacdec::AudioConfig asc;
  std::string ignored;
  const bool complete =
      aacdec::ParseAudioConfig(codec_data, size, &asc, &ignored);
  if (!asc.header_complete) return ConfigStatus::kTruncated;
  if (asc.object_type == kObjectTypeSbr || asc.object_type == kObjectTypePs) {
    return ConfigStatus::kSbrSignalled;
  }
  if (asc.object_type != kObjectTypeLowComplexity) {
    return ConfigStatus::kNotLowComplexity;
  }
  if (asc.sampling_rate < kMinRate || asc.sampling_rate > kMaxRate) {
    return ConfigStatus::kBadSamplingRate;
  }
  config->sampling_rate = asc.sampling_rate;
  const ConfigStatus status = TakeCoreConfig(asc, complete, config);
  if (status != ConfigStatus::kOk) return status;
  // SBR signalled behind the AAC-LC core, with or without PS, by the
  // backward-compatible extension after the core configuration.
  return asc.sbr ? ConfigStatus::kSbrSignalled : ConfigStatus::kOk;
}

const char* DescribeConfigStatus(ConfigStatus status) {
  switch (status) {
    case ConfigStatus::kOk:
      return "AAC-LC";
    case ConfigStatus::kTruncated:
      return "AudioSpecificConfig ends early";
    case ConfigStatus::kNotLowComplexity:
      return "not an AAC-LC stream (only the Low Complexity profile is "
             "decoded)";
    case ConfigStatus::kSbrSignalled:
      return "HE-AAC (SBR/PS) stream: only its AAC-LC core could be decoded";
    case ConfigStatus::kFrameLength960:
      return "960-sample frames are not decoded";
    case ConfigStatus::kCoreCoder:
      return "streams that depend on a core coder are not decoded";
    case ConfigStatus::kBadSamplingRate:
      return "sampling rate outside 8000 to 96000 Hz";
    case ConfigStatus::kTooManyChannels:
      return "more than two channels (only mono, stereo and dual mono are "
             "decoded)";
    case ConfigStatus::kNoChannels:
      return "program configuration without channels";
  }
  return "unknown AudioSpecificConfig status";
}

}  // namespace aaclc_gst
