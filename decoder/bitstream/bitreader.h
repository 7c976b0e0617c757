/*
 * The bit reader's reads, inline: every parser reads through these, so they
 * are a few integer operations on the 32-bit cache with at most one byte load
 * per 8 bits.  Bits past the end of the input read as zero and raise
 * end_of_input; nothing here ever fails.
 */
#ifndef AACD_BITREADER_H
#define AACD_BITREADER_H

#include "aacd_state.h"

#define AACD_INLINE inline __attribute__((always_inline))

/* Count n bits just taken for the open CRC regions: a counter update or two. */
AACD_INLINE void aacd_crc_count(aacd_crc_calculator *c, int32_t n) {
  int32_t take = n;
  if (c->primary_left >= 0 && c->primary_left < n) take = c->primary_left;
  if (take != 0) {
    c->primary_left -= take;
    c->primary_count += take;
  }
  if (c->secondary_left > 0) {
    const int32_t s = n < c->secondary_left ? n : c->secondary_left;
    c->secondary_left -= s;
    c->secondary_count += s;
  }
}

/* Move one input byte (or 0x00 past the end) into the cache. */
AACD_INLINE void aacd_load_byte(aacd_bitinput_ctx *r) {
  uint32_t byte = 0;
  if (static_cast<uint32_t>(r->cur - r->start) < r->size) {
    byte = *r->cur++;
    r->bytes_loaded++;
  } else {
    r->end_of_input = 1;
  }
  r->cache = (r->cache << 8) | byte;
  r->avail += 8;
  r->align_count += 8;
}

/* Take the next n bits, 1 <= n <= 25, first bit read most significant. */
AACD_INLINE uint32_t aacd_get_bits(aacd_bitinput_ctx *r, int32_t n) {
  while (r->avail < n) aacd_load_byte(r);
  r->avail -= n;
  r->align_count -= n;
  aacd_crc_count(r->crc, n);
  return (r->cache >> r->avail) & ((1u << n) - 1u);
}

/* One bit. */
AACD_INLINE uint32_t aacd_get_bit(aacd_bitinput_ctx *r) {
  return aacd_get_bits(r, 1);
}

/* The next n bits, 1 <= n <= 19, without consuming them: no byte is loaded,
   nothing is counted and end_of_input is not raised. */
AACD_INLINE uint32_t aacd_show_bits(const aacd_bitinput_ctx *r, int32_t n) {
  uint32_t c = r->cache;
  int32_t a = r->avail;
  const uint8_t *p = r->cur;
  while (a < n) {
    uint32_t byte = 0;
    if (static_cast<uint32_t>(p - r->start) < r->size) byte = *p++;
    c = (c << 8) | byte;
    a += 8;
  }
  return (c >> (a - n)) & ((1u << n) - 1u);
}

/* Skip n bits, 0 <= n <= 25. */
AACD_INLINE void aacd_skip_bits(aacd_bitinput_ctx *r, int32_t n) {
  if (n > 0) (void)aacd_get_bits(r, n);
}

#endif /* AACD_BITREADER_H */
