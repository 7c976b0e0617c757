// SPDX-License-Identifier: BSD-2-Clause
// Fixed-width unsigned fields read from bytes in memory: big-endian, as
// MP4 boxes store them, and little-endian, as APEv2 tags do.  The one set
// of such readers for the container readers, the tag finder and the probe.
#ifndef AACDEC_BYTE_ORDER_H
#define AACDEC_BYTE_ORDER_H

#include <cstdint>

namespace aacdec {

inline uint16_t ReadBe16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t ReadBe32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
         (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint64_t ReadBe64(const uint8_t* p) {
  return (uint64_t{ReadBe32(p)} << 32) | ReadBe32(p + 4);
}

inline uint32_t ReadLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
         uint32_t{p[3]} << 24;
}

}  // namespace aacdec

#endif  // AACDEC_BYTE_ORDER_H
