// SPDX-License-Identifier: BSD-2-Clause
/*
 * The bit reader's reads, inline: every parser reads through these, so they
 * are a few integer operations on the 32-bit cache with at most one byte load
 * per 8 bits.  Bits past the end of the input read as zero and raise
 * end_of_input; nothing here ever fails.
 */
#ifndef AACD_BITREADER_H
#define AACD_BITREADER_H

#include "aacd_state.h"

/* The reader's set-up and its counted operations (bitreader.cpp).  The
   exported getBits and showBits are the same reads as aacd_get_bits and
   aacd_show_bits below, for callers outside the library. */
AACD_API aacd_bitinput_ctx *aacd_bitinput_create(aacd_dec_state *state);
AACD_API void aacd_bitinput_set_input_buffer(aacd_bitinput_ctx *ctx,
                                             const uint8_t *data, uint32_t size,
                                             uint32_t bit_offset);
AACD_API uint32_t aacd_bitinput_getBits(aacd_bitinput_ctx *ctx, int32_t n);
AACD_API uint32_t aacd_bitinput_showBits(aacd_bitinput_ctx *ctx, int32_t n);
AACD_API int32_t aacd_byte_align(aacd_bitinput_ctx *ctx);
AACD_API int32_t aacd_bitinput_resetCounter(aacd_bitinput_ctx *ctx);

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
   the next bits of the reader's input in a 64-bit window, without touching
   the reader, and aacd_cursor_close then brings the reader to the same
   state as if every read had gone through aacd_get_bits.  Bits past the end
   of the input read as zero.

   The window always ends on a byte boundary of the input: `next` counts the
   bytes moved into it.  Below its valid bits it holds either zeros or the
   input's own following bits, so a refill can OR the next eight bytes in
   without clearing anything and without a branch on how many bits are
   left (the refill is unconditional in the hot loops). */
struct aacd_bit_cursor {
  const uint8_t *data; /* the reader's first input byte */
  uint32_t size;       /* input bytes */
  int32_t bits;        /* valid bits at the top of window, 0..63 */
  uint64_t next;       /* input bytes moved into the window */
  uint64_t open_pos;   /* bit position when the cursor was opened */
  uint64_t window;     /* the bits from the position on, first on top */
};

/* Bits consumed, counted from data[0]. */
AACD_INLINE uint64_t aacd_cursor_pos(const aacd_bit_cursor *c) {
  return c->next * 8 - static_cast<uint64_t>(c->bits);
}

/* The eight input bytes at data + byte as one word, the first on top. */
AACD_INLINE uint64_t aacd_cursor_load8(const uint8_t *data, uint64_t byte) {
  uint64_t word;
  __builtin_memcpy(&word, data + byte, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

/* The eight input bytes from `byte` on as one word, the first on top;
   zeros past the end.  Within the last eight bytes of an input of at least
   eight, the word is the input's last eight shifted up, so that the end of
   every frame costs no more than its middle. */
AACD_INLINE uint64_t aacd_cursor_load(const aacd_bit_cursor *c, uint64_t byte) {
  if (__builtin_expect(byte + 8 <= c->size, 1)) {
    return aacd_cursor_load8(c->data, byte);
  }
  if (byte >= c->size) return 0;
  if (c->size >= 8) {
    const uint64_t last = uint64_t{c->size} - 8;
    return aacd_cursor_load8(c->data, last) << (8 * (byte - last));
  }
  uint64_t word = 0;
  for (uint64_t i = byte; i < byte + 8; ++i) {
    word = (word << 8) | (i < c->size ? c->data[i] : 0u);
  }
  return word;
}

/* Tops the window up to 56..63 valid bits with whole bytes. */
AACD_INLINE void aacd_cursor_refill(aacd_bit_cursor *c) {
  c->window |= aacd_cursor_load(c, c->next) >> c->bits;
  c->next += static_cast<uint32_t>(63 - c->bits) >> 3;  // no sign extension
  c->bits |= 56;
}

/* Drops n bits, 0 <= n <= bits (the caller knows they are there). */
AACD_INLINE void aacd_cursor_consume(aacd_bit_cursor *c, int32_t n) {
  c->window <<= n;
  c->bits -= n;
}

AACD_INLINE aacd_bit_cursor aacd_cursor_open(const aacd_bitinput_ctx *r) {
  aacd_bit_cursor c;
  c.data = r->start;
  c.size = r->start != nullptr ? r->size : 0;
  /* Once a read went past the end, every unread bit is zero (the cache's
     remaining bits came from a zero byte); any position past the end reads
     the same. */
  const uint64_t loaded = static_cast<uint64_t>(r->cur - r->start);
  c.open_pos = r->end_of_input != 0
                   ? uint64_t{c.size} * 8
                   : loaded * 8 - static_cast<uint64_t>(r->avail);
  c.next = c.open_pos >> 3;
  c.window = 0;
  c.bits = 0;
  aacd_cursor_refill(&c);
  aacd_cursor_consume(&c, static_cast<int32_t>(c.open_pos & 7));
  return c;
}

/* The next n bits, 1 <= n <= 32, without consuming them. */
AACD_INLINE uint32_t aacd_cursor_show(aacd_bit_cursor *c, int32_t n) {
  if (c->bits < n) aacd_cursor_refill(c);
  return static_cast<uint32_t>(c->window >> (64 - n));
}

/* Skips n bits, 0 <= n <= 32. */
AACD_INLINE void aacd_cursor_skip(aacd_bit_cursor *c, int32_t n) {
  if (c->bits < n) aacd_cursor_refill(c);
  aacd_cursor_consume(c, n);
}

/* Takes the next n bits, 1 <= n <= 32. */
AACD_INLINE uint32_t aacd_cursor_get(aacd_bit_cursor *c, int32_t n) {
  const uint32_t value = aacd_cursor_show(c, n);
  aacd_cursor_consume(c, n);
  return value;
}

AACD_INLINE void aacd_cursor_close(aacd_bitinput_ctx *r,
                                   const aacd_bit_cursor *c) {
  aacd_take_bits(r, static_cast<uint32_t>(aacd_cursor_pos(c) - c->open_pos));
}

#endif /* AACD_BITREADER_H */
