// SPDX-License-Identifier: BSD-2-Clause
// Reading a fuzz input: a few leading bytes choose the configuration, the
// rest is the stream.  Reads past the end give zeros, so every input, even
// an empty one, is a valid configuration.
#ifndef AACLC_FUZZ_FUZZ_INPUT_H
#define AACLC_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace aacfuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    const uint16_t hi = Byte();
    return static_cast<uint16_t>((hi << 8) | Byte());
  }
  uint32_t U32() {
    const uint32_t hi = U16();
    return (hi << 16) | U16();
  }

  // n bytes as n calls of Byte() give them: zeros past the end.
  void Read(uint8_t *out, size_t n) {
    const size_t k = n < Left() ? n : Left();
    if (k != 0) std::memcpy(out, data_ + pos_, k);
    std::memset(out + k, 0, n - k);
    pos_ += k;
  }

  const uint8_t *Here() const { return data_ + pos_; }
  size_t Left() const { return size_ - pos_; }
  void Skip(size_t n) { pos_ += n < Left() ? n : Left(); }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

// A broken promise of the code under test: report it and stop, so that the
// fuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char *what, const char *file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define AACFUZZ_CHECK(cond) \
  ((cond) ? static_cast<void>(0) : ::aacfuzz::Fail(#cond, __FILE__, __LINE__))

}  // namespace aacfuzz

#endif  // AACLC_FUZZ_FUZZ_INPUT_H
