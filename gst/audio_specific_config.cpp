// SPDX-License-Identifier: BSD-2-Clause
#include "audio_specific_config.h"

#include <gst/base/gstbitreader.h>

#include "adts_header.h"

namespace aaclc_gst {
namespace {

constexpr uint32_t kObjectTypeLowComplexity = 2;
constexpr uint32_t kObjectTypeSbr = 5;
constexpr uint32_t kObjectTypePs = 29;
constexpr uint32_t kObjectTypeEscape = 31;
constexpr uint32_t kRateIndexEscape = 15;
constexpr uint32_t kSyncExtensionSbr = 0x2B7;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 96000;

// Reads that run out of data read 0 and mark the reader as overrun, so that
// a parse checks once, at the end, instead of after every field.
struct Bits {
  GstBitReader reader{};
  bool overrun = false;

  uint32_t Read(unsigned count) {
    guint32 value = 0;
    if (!gst_bit_reader_get_bits_uint32(&reader, &value, count)) {
      overrun = true;
      return 0;
    }
    return value;
  }
  void Skip(unsigned count) {
    if (!gst_bit_reader_skip(&reader, count)) overrun = true;
  }
  unsigned Left() const { return gst_bit_reader_get_remaining(&reader); }
};

uint32_t ReadObjectType(Bits* bits) {
  const uint32_t type = bits->Read(5);
  return type == kObjectTypeEscape ? 32 + bits->Read(6) : type;
}

// Returns 0 for a reserved index.
uint32_t ReadSamplingRate(Bits* bits) {
  const uint32_t index = bits->Read(4);
  if (index == kRateIndexEscape) return bits->Read(24);
  return aacdec::AdtsSamplingRate(static_cast<int>(index));
}

// program_config_element() (ISO/IEC 14496-3, 4.4.1.1): keeps the front
// elements; a layout of more than two channels, or one with side, back or
// LFE elements, is beyond the decoder.
ConfigStatus ReadProgramConfig(Bits* bits, StreamConfig* config) {
  bits->Skip(4 + 2 + 4);  // element_instance_tag, object_type, rate index
  const uint32_t front = bits->Read(4);
  const uint32_t side = bits->Read(4);
  const uint32_t back = bits->Read(4);
  const uint32_t lfe = bits->Read(2);
  const uint32_t assoc_data = bits->Read(3);
  const uint32_t valid_cc = bits->Read(4);
  if (bits->Read(1)) bits->Skip(4);  // mono_mixdown_element_number
  if (bits->Read(1)) bits->Skip(4);  // stereo_mixdown_element_number
  if (bits->Read(1)) bits->Skip(3);  // matrix_mixdown_idx, pseudo_surround
  uint32_t channels = 0;
  config->front.num_elements = front;
  for (uint32_t i = 0; i < front; ++i) {
    const uint32_t is_cpe = bits->Read(1);
    config->front.is_cpe[i] = static_cast<int16_t>(is_cpe);
    config->front.tag_select[i] = bits->Read(4);
    channels += is_cpe ? 2 : 1;
  }
  bits->Skip(5 * (side + back) + 4 * (lfe + assoc_data) + 5 * valid_cc);
  // byte_alignment() counts from the start of the AudioSpecificConfig.
  const unsigned misalignment = gst_bit_reader_get_pos(&bits->reader) % 8;
  if (misalignment != 0) bits->Skip(8 - misalignment);
  bits->Skip(8 * bits->Read(8));  // comment_field_data
  if (bits->overrun) return ConfigStatus::kTruncated;
  if (side + back + lfe != 0 || channels > 2) {
    return ConfigStatus::kTooManyChannels;
  }
  if (channels == 0) return ConfigStatus::kNoChannels;
  config->channels = channels;
  config->has_program_config = true;
  return ConfigStatus::kOk;
}

// GASpecificConfig() of an AAC-LC stream (ISO/IEC 14496-3, 4.4.1).
ConfigStatus ReadGaSpecificConfig(Bits* bits, uint32_t channel_configuration,
                                  StreamConfig* config) {
  if (bits->Read(1)) return ConfigStatus::kFrameLength960;
  if (bits->Read(1)) return ConfigStatus::kCoreCoder;
  bits->Skip(1);  // extensionFlag: no extension fields for AAC-LC
  if (channel_configuration == 0) return ReadProgramConfig(bits, config);
  if (channel_configuration > 2) return ConfigStatus::kTooManyChannels;
  config->channels = channel_configuration;
  return ConfigStatus::kOk;
}

// The backward-compatible extension after the core configuration
// (ISO/IEC 14496-3, 1.6.5.1): SBR signalled behind an AAC-LC core, with or
// without PS.  A sbrPresentFlag of 0 states plain AAC-LC.
bool SbrSignalled(Bits* bits) {
  if (bits->Left() < 16 || bits->Read(11) != kSyncExtensionSbr) return false;
  return ReadObjectType(bits) == kObjectTypeSbr && bits->Read(1) != 0;
}

}  // namespace

ConfigStatus ParseAudioSpecificConfig(const uint8_t* data, size_t size,
                                      StreamConfig* config) {
  *config = StreamConfig{};
  Bits bits;
  gst_bit_reader_init(&bits.reader, data, static_cast<guint>(size));
  const uint32_t object_type = ReadObjectType(&bits);
  const uint32_t rate = ReadSamplingRate(&bits);
  const uint32_t channel_configuration = bits.Read(4);
  if (bits.overrun) return ConfigStatus::kTruncated;
  if (object_type == kObjectTypeSbr || object_type == kObjectTypePs) {
    return ConfigStatus::kSbrSignalled;
  }
  if (object_type != kObjectTypeLowComplexity) {
    return ConfigStatus::kNotLowComplexity;
  }
  if (rate < kMinRate || rate > kMaxRate) return ConfigStatus::kBadSamplingRate;
  config->sampling_rate = rate;
  const ConfigStatus status =
      ReadGaSpecificConfig(&bits, channel_configuration, config);
  if (status != ConfigStatus::kOk) return status;
  if (bits.overrun) return ConfigStatus::kTruncated;
  return SbrSignalled(&bits) ? ConfigStatus::kSbrSignalled : ConfigStatus::kOk;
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
