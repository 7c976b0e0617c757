// SPDX-License-Identifier: BSD-2-Clause
// Splits an ADTS byte stream into its frames for tests: the decoder itself
// has no syncword search, so a test hands it one frame per call.
#ifndef AACLC_TESTS_ADTS_SPLIT_H
#define AACLC_TESTS_ADTS_SPLIT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace adts {

// The fields of an adts_fixed_header/adts_variable_header a test needs.
struct Header {
  bool valid = false;       // syncword present and frame length plausible
  uint32_t profile = 0;     // 0 Main, 1 LC, 2 SSR, 3 LTP
  uint32_t rate_index = 0;  // sampling_frequency_index
  uint32_t channel_configuration = 0;
  bool protection_absent = true;
  size_t frame_length = 0;  // aac_frame_length, header included
};

struct Frame {
  size_t offset = 0;  // first byte of the frame in the stream
  size_t length = 0;  // aac_frame_length
};

struct Split {
  std::vector<Frame> frames;
  size_t trailing_bytes = 0;  // bytes after the last whole frame
};

constexpr size_t kHeaderBytes = 7;

// Reads the header at data[0..size); valid only with the syncword and an
// aac_frame_length of at least the header itself.
inline Header ParseHeader(const uint8_t *data, size_t size) {
  Header h;
  if (size < kHeaderBytes || data[0] != 0xFF || (data[1] & 0xF0) != 0xF0) {
    return h;
  }
  h.protection_absent = (data[1] & 0x01) != 0;
  h.profile = static_cast<uint32_t>(data[2] >> 6);
  h.rate_index = static_cast<uint32_t>((data[2] >> 2) & 0x0F);
  h.channel_configuration =
      static_cast<uint32_t>(((data[2] & 0x01) << 2) | (data[3] >> 6));
  h.frame_length = (static_cast<size_t>(data[3] & 0x03) << 11) |
                   (static_cast<size_t>(data[4]) << 3) |
                   (static_cast<size_t>(data[5]) >> 5);
  h.valid = h.frame_length >= kHeaderBytes;
  return h;
}

// Walks the stream frame by frame from its first byte.  Stops at the first
// position without a valid header or whose frame would run past the end;
// what remains is counted as trailing bytes.
inline Split SplitStream(const uint8_t *data, size_t size) {
  Split split;
  size_t pos = 0;
  while (pos < size) {
    const Header h = ParseHeader(data + pos, size - pos);
    if (!h.valid || h.frame_length > size - pos) break;
    split.frames.push_back(Frame{pos, h.frame_length});
    pos += h.frame_length;
  }
  split.trailing_bytes = size - pos;
  return split;
}

inline Split SplitStream(const std::vector<uint8_t> &stream) {
  return SplitStream(stream.data(), stream.size());
}

}  // namespace adts

#endif  // AACLC_TESTS_ADTS_SPLIT_H
