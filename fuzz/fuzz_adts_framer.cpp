// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: aacdec's ADTS framing and resynchronisation.
//
// Input: c0 chooses the sizes of the reads the byte source answers (from
// one byte to whole blocks), c1 c2 which frames the caller rejects (bit i
// of the 16-bit pattern for frame i modulo 16), c3 after how many reads the
// source fails (0: never); the rest is the byte stream.
//
// Checked on every frame: its bytes are exactly the input's bytes at its
// offset, its header is the header parsed there, it is complete unless the
// input ends inside it, and frames never overlap or go backwards; at the end
// every input byte has been consumed, and frames used plus bytes skipped
// account for all of them.  The number of Next() calls is bounded by the
// input size, so a framer that stops advancing fails too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "adts_framer.h"
#include "fuzz_input.h"

namespace {

using aacdec::AdtsFrame;
using aacdec::AdtsFramer;
using aacdec::AdtsHeader;

bool SameHeader(const AdtsHeader &a, const AdtsHeader &b) {
  return a.id == b.id && a.layer == b.layer &&
         a.protection_absent == b.protection_absent && a.profile == b.profile &&
         a.sampling_frequency_index == b.sampling_frequency_index &&
         a.channel_configuration == b.channel_configuration &&
         a.frame_length == b.frame_length &&
         a.buffer_fullness == b.buffer_fullness &&
         a.raw_data_blocks == b.raw_data_blocks;
}

struct Source {
  const uint8_t *data;
  size_t size;
  size_t pos = 0;
  uint32_t read_seed;
  uint32_t fail_after;  // reads before the source fails; 0: never
  uint32_t reads = 0;

  long Read(uint8_t *buffer, size_t capacity) {
    ++reads;
    if (fail_after != 0 && reads > fail_after) return -1;
    // A changing read size: single bytes, odd sizes and large blocks.
    read_seed = read_seed * 1103515245u + 12345u;
    static constexpr size_t kSizes[8] = {1, 2, 7, 9, 100, 1537, 8192, 65536};
    const size_t want = kSizes[(read_seed >> 16) & 7];
    const size_t n = std::min({want, capacity, size - pos});
    std::memcpy(buffer, data + pos, n);
    pos += n;
    return static_cast<long>(n);
  }
};

// Frames `stream` and checks every frame; with `held` bytes held back, the
// framer is told at the end to drop the last `trim` of them (fewer when
// fewer were held back), as it drops tags after the audio.
void FrameAndCheck(const uint8_t *stream, size_t stream_size,
                   uint32_t read_seed, uint16_t reject_pattern,
                   uint32_t fail_after, size_t held, size_t trim) {
  Source source{stream, stream_size, 0, read_seed, fail_after};
  aacdec::TailTrim tail;
  size_t total = stream_size;  // the bytes that reach the framer
  if (held > 0) {
    const size_t shown = std::min(held, stream_size);
    total = stream_size - std::min(trim, shown);
    tail.bytes = held;
    tail.trim = [=](const uint8_t *bytes, size_t size) {
      AACFUZZ_CHECK(size == shown);
      AACFUZZ_CHECK(std::memcmp(bytes, stream + stream_size - size, size) == 0);
      return trim;
    };
  }
  AdtsFramer framer(
      [&source](uint8_t *buffer, size_t capacity) {
        return source.Read(buffer, capacity);
      },
      tail);
  uint64_t next_free = 0;  // first byte after the last frame used
  uint64_t last_offset = 0;
  bool have_last = false;
  bool last_rejected = false;
  uint64_t used_bytes = 0;
  size_t pending_size = 0;  // the frame handed out last, counted as used
  AdtsFramer::Status status = AdtsFramer::Status::kFrame;
  size_t calls = 0;
  for (;;) {
    AACFUZZ_CHECK(++calls <= total + 2);
    AdtsFrame frame;
    status = framer.Next(&frame);
    used_bytes += pending_size;
    pending_size = 0;
    if (status != AdtsFramer::Status::kFrame) break;

    AACFUZZ_CHECK(frame.data != nullptr);
    AACFUZZ_CHECK(frame.size >= aacdec::kAdtsHeaderBytes);
    AACFUZZ_CHECK(frame.offset >= next_free);
    if (have_last) {
      AACFUZZ_CHECK(frame.offset > last_offset);
      if (last_rejected) AACFUZZ_CHECK(frame.offset >= last_offset + 1);
    }
    AACFUZZ_CHECK(frame.offset + frame.size <= total);
    AACFUZZ_CHECK(std::memcmp(frame.data, stream + frame.offset, frame.size) ==
                  0);
    AdtsHeader parsed;
    AACFUZZ_CHECK(aacdec::ParseAdtsHeader(stream + frame.offset,
                                          total - frame.offset, &parsed));
    AACFUZZ_CHECK(SameHeader(parsed, frame.header));
    AACFUZZ_CHECK(frame.size <= frame.header.frame_length);
    AACFUZZ_CHECK(frame.truncated == (frame.size < frame.header.frame_length));
    if (frame.truncated) {
      AACFUZZ_CHECK(frame.offset + frame.size == total);
    }
    AACFUZZ_CHECK(framer.bytes_read() == frame.offset);
    AACFUZZ_CHECK(framer.bytes_skipped() + used_bytes == framer.bytes_read());

    const bool reject = ((reject_pattern >> ((calls - 1) & 15)) & 1) != 0;
    last_offset = frame.offset;
    have_last = true;
    last_rejected = reject;
    if (reject) {
      framer.Reject();
      next_free = frame.offset + 1;
    } else {
      next_free = frame.offset + frame.size;
      pending_size = frame.size;
    }
  }

  if (status == AdtsFramer::Status::kReadError) {
    AACFUZZ_CHECK(fail_after != 0);
    return;
  }
  AACFUZZ_CHECK(status == AdtsFramer::Status::kEnd);
  AACFUZZ_CHECK(framer.bytes_read() == total);
  AACFUZZ_CHECK(framer.bytes_skipped() + used_bytes == total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::ByteReader in(data, size);
  const uint32_t read_seed = in.Byte();
  const uint16_t reject_pattern = in.U16();
  const uint32_t fail_after = in.Byte();
  const uint8_t *stream = in.Here();
  const size_t total = in.Left();
  FrameAndCheck(stream, total, read_seed, reject_pattern, fail_after, 0, 0);
  // Again with a tail held back, its length and the part dropped chosen by
  // the seed: from none of the stream to more than all of it.
  const size_t held = 1 + (read_seed * 613u) % 20000u;
  FrameAndCheck(stream, total, read_seed, reject_pattern, fail_after, held,
                (read_seed * 37u) % (held + 2));
  return 0;
}
