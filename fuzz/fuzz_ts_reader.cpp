// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: aacdec's MPEG transport stream reader (PAT, PMT, PES
// reassembly, continuity and sync losses) feeding the ADTS framer, as
// aacdec reads a .ts file.
//
// Input: c0 bit 0 reads 192-byte M2TS packets, bit 1 reads as a pipe would;
// c1 the sizes of the framer's reads (bit i of c1 halves the capacity of
// read i modulo 8); the rest is the stream.
//
// Checked: a read never reports more than it was asked for, the
// elementary stream is never longer than the input, every frame lies inside
// the elementary stream handed out, loss queries run forward, and the
// number of frames is bounded by the input size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "adts_framer.h"
#include "byte_input.h"
#include "fuzz_input.h"
#include "input_probe.h"
#include "ts_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::ByteReader in(data, size);
  const uint8_t mode = in.Byte();
  const uint8_t read_pattern = in.Byte();
  const uint8_t *stream = in.Here();
  const size_t total = in.Left();
  aacdec::ProbeInput(stream, total);

  aacdec::ByteInput input(stream, total, (mode & 2) == 0);
  aacdec::TsReader reader(&input, (mode & 1) != 0);
  std::string error;
  if (!reader.Open(&error)) {
    AACFUZZ_CHECK(!error.empty());
    return 0;
  }
  uint64_t es_bytes = 0;
  unsigned reads = 0;
  aacdec::AdtsFramer framer([&](uint8_t *buffer, size_t capacity) {
    if ((read_pattern >> (reads++ & 7)) & 1) capacity = capacity / 2 + 1;
    const long got = reader.Read(buffer, capacity);
    AACFUZZ_CHECK(got <= static_cast<long>(capacity));
    if (got > 0) es_bytes += static_cast<uint64_t>(got);
    AACFUZZ_CHECK(es_bytes <= total);
    return got;
  });
  size_t calls = 0;
  uint64_t last_offset = 0;
  for (;;) {
    AACFUZZ_CHECK(++calls <= total + 2);
    aacdec::AdtsFrame frame;
    if (framer.Next(&frame) != aacdec::AdtsFramer::Status::kFrame) break;
    AACFUZZ_CHECK(frame.offset >= last_offset);
    AACFUZZ_CHECK(frame.offset + frame.size <= es_bytes);
    last_offset = frame.offset;
    if (reader.LostInside(frame.offset, frame.offset + frame.size) ||
        (calls & 3) == 0) {
      framer.Reject();
    }
  }
  return 0;
}
