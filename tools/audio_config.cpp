// SPDX-License-Identifier: BSD-2-Clause
#include "audio_config.h"

#include "adts_header.h"

namespace aacdec {
namespace {

// Reads bits most significant first and never beyond `size` bytes: past
// the end it reads zeros and remembers that it overran.
class BitReader {
 public:
  // bit_pos counts from the first bit of bytes, so a new reader can take over where another
  // stopped.
  BitReader(const uint8_t* bytes, size_t size, size_t bit_pos = 0)
      : bytes_(bytes), size_(size), pos_(bit_pos) {}

  // Holds the last 32 bits read; with larger counts the earlier ones are shifted out, which suits
  // calls that only skip.
  uint32_t Get(int bits) {
    uint32_t value = 0;
    for (int i = 0; i < bits; ++i) {
      uint32_t bit = 0;
      if (pos_ < size_ * 8) {
        bit = (bytes_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
      } else {
        overrun_ = true;
      }
      value = (value << 1) | bit;
      ++pos_;
    }
    return value;
  }
  // Rounds up relative to the start of bytes: 13 becomes 16, and 16 stays.
  void AlignToByte() { pos_ = (pos_ + 7) / 8 * 8; }
  size_t BitsLeft() const { return pos_ < size_ * 8 ? size_ * 8 - pos_ : 0; }
  size_t position() const { return pos_; }
  bool overrun() const { return overrun_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t pos_;
  bool overrun_ = false;
};

int GetAudioObjectType(BitReader* bits) {
  const int type = static_cast<int>(bits->Get(5));
  // 31 is an escape: six more bits are added to 32, so 31 followed by 10 gives type 42.
  return type == 31 ? 32 + static_cast<int>(bits->Get(6)) : type;
}

uint32_t GetSamplingRate(BitReader* bits, int* index) {
  *index = static_cast<int>(bits->Get(4));
  // Index 15 announces an explicit rate in Hz. The reserved indices 13 and 14 give 0, which
  // UnsupportedReason reports later.
  if (*index == 15) return bits->Get(24);
  return AdtsSamplingRate(*index);
}

void ReadElementList(BitReader* bits, bool with_flag,
                     aacd_ext_element_list* list, int* channels) {
  for (uint32_t i = 0; i < list->num_elements; ++i) {
    // LFE entries carry no pair flag in the stream, so reading one for them would shift all later
    // fields. A pair counts as two channels.
    const bool is_cpe = with_flag && bits->Get(1) != 0;
    list->is_cpe[i] = is_cpe ? 1 : 0;
    list->tag_select[i] = bits->Get(4);
    *channels += is_cpe ? 2 : 1;
  }
}

// Object types whose configuration ReadGaSpecificConfig can read. For others ParseAudioConfig
// stops after the common fields, and UnsupportedReason names the type.
bool IsGeneralAudioType(int type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
      return true;
    default:
      return false;
  }
}

// GASpecificConfig (ISO/IEC 14496-3 4.4.1).
bool ReadGaSpecificConfig(BitReader* bits, const uint8_t* bytes, size_t size,
                          AudioConfig* config) {
  config->frame_length_960 = bits->Get(1) != 0;
  config->depends_on_core_coder = bits->Get(1) != 0;
  if (config->depends_on_core_coder) bits->Get(14);  // coreCoderDelay
  const bool extension_flag = bits->Get(1) != 0;
  if (config->channel_configuration == 0) {
    // The program configuration is read by a separate reader over the same bytes, since its byte
    // alignment counts from their start. The reader is then rebuilt at the new position. No
    // overrun is lost by that: a position past the end makes ParseProgramConfig fail.
    size_t pos = bits->position();
    if (!ParseProgramConfig(bytes, size, &pos, &config->program_config)) {
      return false;
    }
    config->has_program_config = true;
    *bits = BitReader(bytes, size, pos);
  }
  const int type = config->core_object_type;
  if (type == 6 || type == 20) bits->Get(3);  // layerNr
  if (extension_flag) {
    if (type == 22) bits->Get(16);  // numOfSubFrame, layer_length
    if (type == 17 || type == 19 || type == 20 || type == 23) bits->Get(3);
    bits->Get(1);  // extensionFlag3
  }
  // One check at the end is enough, because reads past the end give zeros and set the flag.
  return !bits->overrun();
}

// The backward-compatible signalling of SBR and PS after the core's
// configuration (syncExtensionType 0x2B7, then 0x548).
void ReadSyncExtension(BitReader* bits, AudioConfig* config) {
  // Sixteen bits are the 11-bit marker plus a 5-bit object type. Missing or different trailing
  // bits are no error: the stream then simply has no extension signalled.
  if (bits->BitsLeft() < 16 || bits->Get(11) != 0x2B7) return;
  if (GetAudioObjectType(bits) != 5) return;
  if (bits->Get(1) == 0) return;  // sbrPresentFlag
  config->sbr = true;
  int index = 0;
  config->extension_sampling_rate = GetSamplingRate(bits, &index);
  // Needs 12 bits, the 11-bit marker and its one-bit present flag.
  if (bits->BitsLeft() >= 12 && bits->Get(11) == 0x548 && bits->Get(1) != 0) {
    config->ps = true;
  }
}

}  // namespace

// Changes *bit_pos and *config only on success, so a caller's values survive a truncated element.
bool ParseProgramConfig(const uint8_t* bytes, size_t size, size_t* bit_pos,
                        ProgramConfig* config) {
  BitReader bits(bytes, size, *bit_pos);
  ProgramConfig pce;
  pce.element_instance_tag = static_cast<int>(bits.Get(4));
  pce.object_type = static_cast<int>(bits.Get(2));
  pce.sampling_frequency_index = static_cast<int>(bits.Get(4));
  pce.front.num_elements = bits.Get(4);
  pce.side.num_elements = bits.Get(4);
  pce.back.num_elements = bits.Get(4);
  pce.lfe.num_elements = bits.Get(2);
  // Only the counts of these two lists matter, since their entries are skipped below to reach the
  // comment field.
  const uint32_t assoc_data = bits.Get(3);
  const uint32_t valid_cc = bits.Get(4);
  if (bits.Get(1) != 0) bits.Get(4);  // mono_mixdown_element_number
  if (bits.Get(1) != 0) bits.Get(4);  // stereo_mixdown_element_number
  if (bits.Get(1) != 0) bits.Get(3);  // matrix_mixdown_idx, pseudo surround
  ReadElementList(&bits, true, &pce.front, &pce.channels);
  ReadElementList(&bits, true, &pce.side, &pce.channels);
  ReadElementList(&bits, true, &pce.back, &pce.channels);
  ReadElementList(&bits, false, &pce.lfe, &pce.channels);
  bits.Get(static_cast<int>(4 * assoc_data));
  // Up to 15 * 5 = 75 bits in one call, more than the result can hold, which does no harm as it is
  // discarded.
  bits.Get(static_cast<int>(5 * valid_cc));
  bits.AlignToByte();
  const uint32_t comment_bytes = bits.Get(8);
  for (uint32_t i = 0; i < comment_bytes; ++i) bits.Get(8);
  if (bits.overrun()) return false;
  *config = pce;
  *bit_pos = bits.position();
  return true;
}

bool ParseAudioConfig(const uint8_t* bytes, size_t size, AudioConfig* config,
                      std::string* error) {
  BitReader bits(bytes, size);
  AudioConfig c;
  // Example: the bytes 0x12 0x10 give type 2, index 4 (44100 Hz) and channel configuration 2. The
  // three remaining bits are the zero flags that ReadGaSpecificConfig reads.
  c.object_type = GetAudioObjectType(&bits);
  c.core_object_type = c.object_type;
  c.sampling_rate = GetSamplingRate(&bits, &c.sampling_frequency_index);
  c.channel_configuration = static_cast<int>(bits.Get(4));
  // Recorded before the optional parts, so that it tells whether type, rate and channels were
  // really present even if the rest is cut short.
  c.header_complete = !bits.overrun();
  // With explicit signalling the outer type stands for the extension. Its own rate and the type of
  // the core follow, and the core type decides how the rest is read.
  if (c.object_type == 5 || c.object_type == 29) {
    c.sbr = true;
    c.ps = c.object_type == 29;
    int index = 0;
    c.extension_sampling_rate = GetSamplingRate(&bits, &index);
    c.core_object_type = GetAudioObjectType(&bits);
  }
  bool complete = !bits.overrun();
  if (complete && IsGeneralAudioType(c.core_object_type)) {
    complete = ReadGaSpecificConfig(&bits, bytes, size, &c);
    // The trailing extension is looked for only when SBR was not already signalled explicitly.
    if (complete && !c.sbr) ReadSyncExtension(&bits, &c);
  }
  *config = c;
  // *config has been filled by now even on failure, with zeros for fields past the end, so
  // header_complete should be consulted before using it.
  if (!complete) *error = "AudioSpecificConfig cut short";
  return complete;
}

// Returns an empty string for a configuration that can be decoded. The first failed check decides
// the message, so the object type is named ahead of the channel layout.
std::string UnsupportedReason(const AudioConfig& config) {
  if (config.core_object_type != 2) {
    return std::string("unsupported audio object type ") +
           std::to_string(config.core_object_type) + " (" +
           ObjectTypeName(config.core_object_type) +
           "; only AAC LC is decoded)";
  }
  if (config.frame_length_960) {
    return "unsupported frame length of 960 samples (only 1024 is decoded)";
  }
  if (config.sampling_rate == 0) return "invalid sampling rate";
  // A program configuration is present only with channel configuration 0 and then describes the
  // layout, so it is judged first. One pair or two single front elements pass; any side, back or
  // LFE element does not.
  if (config.has_program_config) {
    const ProgramConfig& pce = config.program_config;
    if (pce.side.num_elements + pce.back.num_elements + pce.lfe.num_elements >
            0 ||
        pce.channels > 2) {
      return "unsupported channel layout: the program configuration has " +
             std::to_string(pce.channels) +
             " channels, at most two front channels are decoded";
    }
    if (pce.channels == 0) {
      return "the program configuration lists no channel";
    }
  } else if (config.channel_configuration == 0 ||
             config.channel_configuration > 2) {
    if (config.channel_configuration == 0) {
      return "no channel configuration and no PCE";
    }
    return ChannelLayoutFailure(config.channel_configuration);
  }
  return "";
}

std::string ChannelLayoutFailure(int configuration) {
  // Configuration 7 is 7.1: eight channels.
  const int channels = configuration == 7 ? 8 : configuration;
  // Configuration 6 is reported with 6 channels and configuration 7 with 8.
  return "unsupported channel layout: channel configuration " +
         std::to_string(configuration) + " has " + std::to_string(channels) +
         " channels, at most two are decoded";
}

// Gives the text for messages such as those of UnsupportedReason. The strings are literals, so the
// caller must not free them.
const char* ObjectTypeName(int object_type) {
  switch (object_type) {
    case 1:
      return "AAC Main";
    case 2:
      return "AAC LC";
    case 3:
      return "AAC SSR";
    case 4:
      return "AAC LTP";
    case 5:
      return "HE-AAC (SBR)";
    case 29:
      return "HE-AAC v2 (SBR and PS)";
    case 6:
      return "AAC Scalable";
    case 17:
      return "ER AAC LC";
    case 23:
      return "ER AAC LD";
    case 39:
      return "ER AAC ELD";
    case 42:
      return "USAC";
    default:
      return "not AAC";
  }
}

}  // namespace aacdec
