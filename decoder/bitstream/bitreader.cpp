// SPDX-License-Identifier: BSD-2-Clause
// Bit reader set-up, alignment and byte accounting.  The reads themselves
// are inline (bitreader.h); the exported getBits/showBits wrap them for
// callers outside the hot paths.
#include "bitreader.h"

#include "crc.h"

namespace {

// Longest read the 32-bit cache supports: up to 7 unread bits plus whole
// bytes must fit.
constexpr int32_t kMaxReadBits = 25;

}  // namespace

AACD_API aacd_bitinput_ctx *aacd_bitinput_create(aacd_dec_state *state) {
  if (state == nullptr) return nullptr;
  aacd_bitinput_ctx *r = &state->bitreader;
  r->bytes_loaded = 0;
  r->align_count = 0;
  r->cache = 0;
  r->start = nullptr;
  r->size = 0;
  r->cur = nullptr;
  r->avail = 0;
  r->block_counter = -1;
  r->reserved = 0;
  r->adts = 0;
  r->end_of_input = 0;
  r->partial_first_byte = 0;
  // The header fields keep the previous header's values.
  r->crc = aacd_CRC_calculator_create(&state->crc);
  return r;
}

AACD_API void aacd_bitinput_set_input_buffer(aacd_bitinput_ctx *ctx,
                                             const uint8_t *data, uint32_t size,
                                             uint32_t bit_offset) {
  if (ctx == nullptr) return;
  ctx->bytes_loaded = 0;
  ctx->align_count = 0;
  ctx->cache = 0;
  ctx->start = data;
  ctx->cur = data;
  ctx->size = data != nullptr ? size : 0;
  ctx->avail = 0;
  ctx->partial_first_byte = 0;
  if (bit_offset == 0 || bit_offset > 7) return;
  // The first byte is partly consumed: load it now and leave only its unread
  // low bits available.  Alignment counts from here, so align_count stays 0.
  ctx->avail = static_cast<int32_t>(8 - bit_offset);
  if (ctx->size > 0) {
    ctx->cache = *ctx->cur++;
    ctx->bytes_loaded = 1;
    ctx->partial_first_byte = 1;
  } else {
    ctx->end_of_input = 1;
  }
}

AACD_API uint32_t aacd_bitinput_getBits(aacd_bitinput_ctx *ctx, int32_t n) {
  if (ctx == nullptr || n <= 0) return 0;
  return aacd_get_bits(ctx, n < kMaxReadBits ? n : kMaxReadBits);
}

AACD_API uint32_t aacd_bitinput_showBits(aacd_bitinput_ctx *ctx, int32_t n) {
  if (ctx == nullptr || n <= 0) return 0;
  return aacd_show_bits(ctx, n < kMaxReadBits ? n : kMaxReadBits);
}

AACD_API int32_t aacd_byte_align(aacd_bitinput_ctx *ctx) {
  if (ctx == nullptr) return 0;
  // Alignment is measured from the reading start; align_count may be
  // negative, and & 7 on its two's complement gives the bits to skip.
  const int32_t k =
      static_cast<int32_t>(static_cast<uint32_t>(ctx->align_count) & 7u);
  if (k == 0) return 0;
  aacd_skip_bits(ctx, k);
  return k;
}

AACD_API int32_t aacd_bitinput_resetCounter(aacd_bitinput_ctx *ctx) {
  if (ctx == nullptr) return 0;
  // Whole bytes loaded but not yet consumed belong to the next count; a
  // negative count (partly consumed first byte) rounds towards minus
  // infinity, so the started byte is counted as used.
  const int32_t a = ctx->align_count;
  const int32_t pending = a >= 0 ? a / 8 : -((7 - a) / 8);
  const uint32_t used = ctx->bytes_loaded - static_cast<uint32_t>(pending);
  ctx->bytes_loaded = static_cast<uint32_t>(pending);
  return static_cast<int32_t>(used);
}
