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

/* Takes n bits at once (any n >= 0) and leaves the reader exactly as reads
   of n bits in total through aacd_get_bits would: the bytes they would have
   loaded are loaded (zeros past the end, raising end_of_input), the last
   four of them are in the cache, and the CRC counts n bits (its counting is
   additive, so one count of n equals counts of the parts). */
AACD_INLINE void aacd_take_bits(aacd_bitinput_ctx *r, uint32_t n) {
  const uint32_t avail = static_cast<uint32_t>(r->avail);
  if (n > avail) {
    const uint32_t loads = (n - avail + 7) / 8;
    const uint32_t loaded = static_cast<uint32_t>(r->cur - r->start);
    const uint32_t left = r->size > loaded ? r->size - loaded : 0;
    const uint32_t real = loads < left ? loads : left;
    const uint32_t first = loads > 4 ? loads - 4 : 0;
    for (uint32_t i = first; i < loads; ++i) {
      const uint32_t byte = i < real ? r->cur[i] : 0;
      r->cache = (r->cache << 8) | byte;
    }
    r->cur += real;
    r->bytes_loaded += real;
    if (real < loads) r->end_of_input = 1;
    r->avail += static_cast<int32_t>(8 * loads);
    r->align_count += static_cast<int32_t>(8 * loads);
  }
  r->avail -= static_cast<int32_t>(n);
  r->align_count -= static_cast<int32_t>(n);
  aacd_crc_count(r->crc, static_cast<int32_t>(n));
}

/* A cursor for long runs of reads (scale factors, spectral data): it keeps
   a bit position over the reader's input and the next bits in a 64-bit
   window, refilled with one load when a read needs more bits than it
   holds, without touching the reader.  aacd_cursor_close then brings the
   reader to the same state as if every read had gone through
   aacd_get_bits.  Bits past the end of the input read as zero. */
struct aacd_bit_cursor {
  const uint8_t *data; /* the reader's first input byte */
  uint32_t size;       /* input bytes */
  uint64_t pos;        /* bits consumed, counted from data[0] */
  uint64_t open_pos;   /* pos when the cursor was opened */
  uint64_t window;     /* the bits from pos on, the first most significant */
  int32_t window_bits; /* how many of them are valid */
};

AACD_INLINE aacd_bit_cursor aacd_cursor_open(const aacd_bitinput_ctx *r) {
  aacd_bit_cursor c;
  c.data = r->start;
  c.size = r->start != nullptr ? r->size : 0;
  /* Once a read went past the end, every unread bit is zero (the cache's
     remaining bits came from a zero byte); any position past the end reads
     the same. */
  const uint64_t loaded = static_cast<uint64_t>(r->cur - r->start);
  c.pos = r->end_of_input != 0 ? uint64_t{c.size} * 8
                               : loaded * 8 - static_cast<uint64_t>(r->avail);
  c.open_pos = c.pos;
  c.window = 0;
  c.window_bits = 0;
  return c;
}

/* Loads the window from pos: at least 57 valid bits. */
AACD_INLINE void aacd_cursor_fill(aacd_bit_cursor *c) {
  const uint64_t byte = c->pos >> 3;
  uint64_t word = 0;
  if (byte + 8 <= c->size) {
    uint8_t bytes[8];
    __builtin_memcpy(bytes, c->data + byte, 8);
    for (int i = 0; i < 8; ++i) word = (word << 8) | bytes[i];
  } else {
    for (uint64_t i = byte; i < byte + 8; ++i) {
      word = (word << 8) | (i < c->size ? c->data[i] : 0u);
    }
  }
  const int32_t skipped = static_cast<int32_t>(c->pos & 7);
  c->window = word << skipped;
  c->window_bits = 64 - skipped;
}

/* The next n bits, 1 <= n <= 32, without consuming them. */
AACD_INLINE uint32_t aacd_cursor_show(aacd_bit_cursor *c, int32_t n) {
  if (c->window_bits < n) aacd_cursor_fill(c);
  return static_cast<uint32_t>(c->window >> (64 - n));
}

AACD_INLINE void aacd_cursor_skip(aacd_bit_cursor *c, int32_t n) {
  c->pos += static_cast<uint64_t>(n);
  if (n < c->window_bits) {
    c->window <<= n;
    c->window_bits -= n;
  } else {
    c->window_bits = 0;  // the next read refills
  }
}

/* Takes the next n bits, 1 <= n <= 32. */
AACD_INLINE uint32_t aacd_cursor_get(aacd_bit_cursor *c, int32_t n) {
  const uint32_t value = aacd_cursor_show(c, n);
  aacd_cursor_skip(c, n);
  return value;
}

AACD_INLINE void aacd_cursor_close(aacd_bitinput_ctx *r,
                                   const aacd_bit_cursor *c) {
  aacd_take_bits(r, static_cast<uint32_t>(c->pos - c->open_pos));
}

#endif /* AACD_BITREADER_H */
