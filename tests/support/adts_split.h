// SPDX-License-Identifier: BSD-2-Clause
// Splits an ADTS byte stream into its frames for tests: the decoder itself
// has no syncword search, so a test hands it one frame per call.
#ifndef AACLC_TESTS_ADTS_SPLIT_H
#define AACLC_TESTS_ADTS_SPLIT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../../tools/adts_header.h"

namespace adts {

struct Frame {
  size_t offset = 0;  // first byte of the frame in the stream
  size_t length = 0;  // aac_frame_length
  aacdec::AdtsHeader header;
};

struct Split {
  std::vector<Frame> frames;
  size_t trailing_bytes = 0;  // bytes after the last whole frame
};

// Walks the stream frame by frame from its first byte.  Stops at the first
// position without a syncword or with an aac_frame_length below the header's
// seven bytes or whose frame would run past the end;
// what remains is counted as trailing bytes.
inline Split SplitStream(const uint8_t *data, size_t size) {
  Split split;
  size_t pos = 0;
  while (pos < size) {
    aacdec::AdtsHeader h;
    if (!aacdec::ReadAdtsFields(data + pos, size - pos, &h) ||
        h.frame_length < aacdec::kAdtsHeaderBytes ||
        h.frame_length > size - pos) {
      break;
    }
    split.frames.push_back(Frame{pos, h.frame_length, h});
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
