// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: aacdec's MP4 reader (movie box, sample tables, movie
// fragments, edit list and iTunSMPB) and the input probe.
//
// Input: c0 bit 0 reads the file as a pipe would (no going back, no size);
// the rest is the file.
//
// Checked: every sample handed out with data is exactly the file's bytes at
// its offset and no larger than the reader's limit; the number of samples
// is bounded by the file's size (so a reader that stops advancing, or obeys
// a count of billions, fails); the trims are consistent.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "byte_input.h"
#include "fuzz_input.h"
#include "input_probe.h"
#include "mp4_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::ByteReader in(data, size);
  const bool pipe = (in.Byte() & 1) != 0;
  const uint8_t *file = in.Here();
  const size_t total = in.Left();
  aacdec::ProbeInput(file, total);

  aacdec::ByteInput input(file, total, !pipe);
  aacdec::Mp4Reader reader(&input);
  std::string error;
  if (!reader.Open(&error)) {
    AACFUZZ_CHECK(!error.empty());
    return 0;
  }
  const aacdec::GaplessTrim trim = reader.Trim(44100);
  if (trim.source == aacdec::GaplessTrim::Source::kNone) {
    AACFUZZ_CHECK(trim.skip == 0 && !trim.has_length);
  }
  size_t calls = 0;
  for (;;) {
    AACFUZZ_CHECK(++calls <= total + aacdec::Mp4Reader::kMaxSampleBytes + 2);
    aacdec::Mp4Sample sample;
    const aacdec::Mp4Reader::Status status = reader.Next(&sample, &error);
    if (status == aacdec::Mp4Reader::Status::kEnd) break;
    if (status == aacdec::Mp4Reader::Status::kError) {
      AACFUZZ_CHECK(!error.empty());
      break;
    }
    if (sample.data == nullptr) {
      AACFUZZ_CHECK(!sample.damage.empty());
      continue;
    }
    AACFUZZ_CHECK(sample.damage.empty());
    AACFUZZ_CHECK(sample.size <= aacdec::Mp4Reader::kMaxSampleBytes);
    AACFUZZ_CHECK(sample.offset <= total &&
                  sample.size <= total - sample.offset);
    AACFUZZ_CHECK(std::memcmp(sample.data, file + sample.offset, sample.size) ==
                  0);
  }
  return 0;
}
