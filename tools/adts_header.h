// SPDX-License-Identifier: BSD-2-Clause
// The ADTS header (ISO/IEC 13818-7 adts_fixed_header and
// adts_variable_header) read from its seven bytes, and the sampling rates of
// its sampling_frequency_index: the one reader of the framer, the tests, the
// fuzz harnesses and the benchmark.  Header only, so that each of them can
// use it without linking anything.
#ifndef AACDEC_ADTS_HEADER_H
#define AACDEC_ADTS_HEADER_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace aacdec {

// Bytes of the fixed and variable ADTS header, without crc_check.
constexpr size_t kAdtsHeaderBytes = 7;
// Bytes of crc_check, present when protection_absent is 0.
constexpr size_t kAdtsCrcBytes = 2;
// Largest aac_frame_length the 13-bit field can state.
constexpr size_t kAdtsMaxFrameBytes = 8191;

// Sampling rate in Hz per sampling_frequency_index (ISO/IEC 14496-3
// Table 1.18); the reserved indices 13 to 15 hold 0.
constexpr std::array<uint32_t, 16> kSamplingRates = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
    16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Sampling rate in Hz of a sampling_frequency_index, 0 for reserved values.
inline uint32_t AdtsSamplingRate(int sampling_frequency_index) {
  if (sampling_frequency_index < 0 ||
      sampling_frequency_index >= static_cast<int>(kSamplingRates.size())) {
    return 0;
  }
  return kSamplingRates[static_cast<size_t>(sampling_frequency_index)];
}

// The fields of an ADTS header.
struct AdtsHeader {
  int id = 0;     // 1: MPEG-2, 0: MPEG-4
  int layer = 0;  // always 0 in a parsed header
  bool protection_absent = true;
  int profile = 0;  // 0 Main, 1 Low Complexity, 2 SSR, 3 LTP
  int sampling_frequency_index = 0;
  int channel_configuration = 0;
  size_t frame_length = 0;  // aac_frame_length, header included
  int buffer_fullness = 0;
  int raw_data_blocks = 0;  // number_of_raw_data_blocks_in_frame

  // Header bytes in front of the raw data block, crc_check included.
  size_t header_bytes() const {
    return kAdtsHeaderBytes + (protection_absent ? 0 : kAdtsCrcBytes);
  }
};

// The syncword 0xFFF and layer 0 at bytes[0..1].
inline bool IsAdtsSync(const uint8_t* bytes) {
  return bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0;
}

// Reads the fields of the header at `bytes` without judging them.  Returns
// false when fewer than kAdtsHeaderBytes are given or the 12-bit syncword is
// missing.
inline bool ReadAdtsFields(const uint8_t* bytes, size_t size,
                           AdtsHeader* header) {
  if (bytes == nullptr || header == nullptr || size < kAdtsHeaderBytes ||
      bytes[0] != 0xFF || (bytes[1] & 0xF0) != 0xF0) {
    return false;
  }
  AdtsHeader h;
  h.id = (bytes[1] >> 3) & 1;
  h.layer = (bytes[1] >> 1) & 3;
  h.protection_absent = (bytes[1] & 1) != 0;
  h.profile = bytes[2] >> 6;
  h.sampling_frequency_index = (bytes[2] >> 2) & 0xF;
  h.channel_configuration = ((bytes[2] & 1) << 2) | (bytes[3] >> 6);
  h.frame_length = (static_cast<size_t>(bytes[3] & 3) << 11) |
                   (static_cast<size_t>(bytes[4]) << 3) |
                   static_cast<size_t>(bytes[5] >> 5);
  h.buffer_fullness = ((bytes[5] & 0x1F) << 6) | (bytes[6] >> 2);
  h.raw_data_blocks = bytes[6] & 3;
  *header = h;
  return true;
}

// Parses the header at `bytes`.  Returns false when fewer than
// kAdtsHeaderBytes are given or the bytes cannot start an ADTS frame: no
// syncword, layer not 0, a reserved sampling_frequency_index (13 to 15) or a
// frame length shorter than its own header.  Profile and the block count are
// not judged here: such frames are still framed correctly and the decoder
// reports what it does not support.
inline bool ParseAdtsHeader(const uint8_t* bytes, size_t size,
                            AdtsHeader* header) {
  AdtsHeader h;
  if (!ReadAdtsFields(bytes, size, &h) || h.layer != 0 ||
      AdtsSamplingRate(h.sampling_frequency_index) == 0 ||
      h.frame_length < h.header_bytes()) {
    return false;
  }
  *header = h;
  return true;
}

}  // namespace aacdec

#endif  // AACDEC_ADTS_HEADER_H
