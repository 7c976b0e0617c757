// SPDX-License-Identifier: BSD-2-Clause
// A small MSB-first bit writer for building test bitstreams that read like
// the syntax they exercise.
#ifndef TESTS_BITWRITER_H
#define TESTS_BITWRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

class BitWriter {
 public:
  // Append the low n bits of value (0 <= n <= 32), most significant first.
  BitWriter &put(uint32_t value, int n) {
    for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1u);
    return *this;
  }
  BitWriter &bit(uint32_t b) {
    if (bits_ % 8 == 0) bytes_.push_back(0);
    if (b & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ % 8));
    ++bits_;
    return *this;
  }
  // Pad with zero bits to the next byte boundary.
  BitWriter &align() {
    while (bits_ % 8 != 0) bit(0);
    return *this;
  }
  BitWriter &bytes(const std::vector<uint8_t> &v) {
    for (uint8_t b : v) put(b, 8);
    return *this;
  }
  size_t bit_count() const { return bits_; }
  const std::vector<uint8_t> &data() const { return bytes_; }
  std::vector<uint8_t> &data() { return bytes_; }
  // Overwrite n bits at bit position pos (for patching lengths and CRCs).
  void patch(size_t pos, uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      const size_t p = pos + static_cast<size_t>(i);
      const uint8_t mask = static_cast<uint8_t>(0x80u >> (p % 8));
      if ((value >> (n - 1 - i)) & 1u)
        bytes_[p / 8] |= mask;
      else
        bytes_[p / 8] &= static_cast<uint8_t>(~mask);
    }
  }
  // Read back n bits at bit position pos.
  uint32_t peek(size_t pos, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
      const size_t p = pos + static_cast<size_t>(i);
      v = (v << 1) | ((bytes_[p / 8] >> (7 - p % 8)) & 1u);
    }
    return v;
  }

 private:
  std::vector<uint8_t> bytes_;
  size_t bits_ = 0;
};

// Bitwise CRC-16 of ISO/IEC 13818-7 (polynomial 0x8005, preset 0xFFFF, MSB
// first, no final inversion) over a sequence of bits, independent of the
// decoder's table-driven calculator.
class BitCrc16 {
 public:
  void bit(uint32_t b) {
    const uint32_t top = (value_ >> 15) & 1u;
    value_ = (value_ << 1) & 0xFFFFu;
    if (top != (b & 1u)) value_ ^= 0x8005u;
  }
  void bits(const BitWriter &w, size_t pos, size_t n) {
    for (size_t i = 0; i < n; ++i) bit(w.peek(pos + i, 1));
  }
  void zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) bit(0);
  }
  uint32_t value() const { return value_; }

 private:
  uint32_t value_ = 0xFFFFu;
};

#endif
