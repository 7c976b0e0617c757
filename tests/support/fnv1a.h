// SPDX-License-Identifier: BSD-2-Clause
// FNV-1a, 64 bits: the digest the tests and the digest tool keep of decoded
// output and of table values.  Integers and floating-point values enter as
// their little-endian bytes, so a digest is the same on every host.
#ifndef AACLC_TESTS_FNV1A_H
#define AACLC_TESTS_FNV1A_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace testdigest {

class Fnv1a {
 public:
  void AddBytes(const void *data, size_t size) {
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) Add8(p[i]);
  }
  // The low `bytes` bytes of value, least significant first.
  void AddLittleEndian(uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      Add8(static_cast<uint8_t>(value >> (8 * i)));
  }
  void Add(uint32_t value) { AddLittleEndian(value, 4); }
  void Add(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AddLittleEndian(bits, 4);
  }
  void Add(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    AddLittleEndian(bits, 8);
  }
  uint64_t value() const { return hash_; }

 private:
  void Add8(uint8_t byte) { hash_ = (hash_ ^ byte) * 0x100000001b3ull; }
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

}  // namespace testdigest

#endif  // AACLC_TESTS_FNV1A_H
