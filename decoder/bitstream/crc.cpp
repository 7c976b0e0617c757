// SPDX-License-Identifier: BSD-2-Clause
// ADTS CRC check (ISO/IEC 13818-7: x^16 + x^15 + x^2 + 1, preset 0xFFFF,
// most significant bit first, no final inversion).
//
// While the parsers read, the calculator only counts the bits of the open
// protected region (aacd_crc_count in bitreader.h).  When an element closes,
// the CRC runs once over the caller's input bytes the region covers, and the
// region is completed with zero bits up to its protected length.  The END
// element compares the register with the header's crc_check.
#include "crc.h"

#include <array>

#include "bitreader.h"

namespace {

constexpr uint32_t kPolynomial = 0x8005;
constexpr uint32_t kPreset = 0xFFFF;
constexpr int32_t kElementSpan = 192;    // first bits of a channel element
constexpr int32_t kSecondIcsSpan = 128;  // first bits of a pair's second ICS
constexpr int32_t kHeaderSpan = 56;      // ADTS header without crc_check
constexpr int32_t kUnlimited = -1;       // DSE and PCE: every bit

// Entry i: the register after shifting byte i through a zero register.
constexpr std::array<uint16_t, 256> make_crc_table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 8;
    for (int b = 0; b < 8; ++b) {
      r = (r & 0x8000u) != 0 ? (r << 1) ^ kPolynomial : r << 1;
    }
    table[i] = static_cast<uint16_t>(r & 0xFFFFu);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = make_crc_table();
static_assert(kCrcTable[0] == 0x0000 && kCrcTable[1] == 0x8005 &&
                  kCrcTable[2] == 0x800F && kCrcTable[3] == 0x000A,
              "CRC-16 table, polynomial 0x8005");

inline uint32_t crc_bit(uint32_t value, uint32_t bit) {
  const uint32_t top = (value >> 15) & 1u;
  value = (value << 1) & 0xFFFFu;
  return top != bit ? value ^ kPolynomial : value;
}

inline uint32_t crc_byte(uint32_t value, uint32_t byte) {
  return ((value << 8) ^ kCrcTable[((value >> 8) ^ byte) & 0xFFu]) & 0xFFFFu;
}

// Bytes of the region that lie inside the caller's input; the reader
// delivers 0x00 for everything after them, and so does the CRC.
struct RegionBytes {
  const uint8_t *data;
  ptrdiff_t readable;
  uint32_t at(ptrdiff_t i) const { return i < readable ? data[i] : 0u; }
};

RegionBytes region_bytes(const aacd_crc_region &region, ptrdiff_t first) {
  ptrdiff_t readable = 0;
  if (region.end != nullptr && region.end > region.data) {
    readable = (region.end - region.data) - first;
    if (readable < 0) readable = 0;
  }
  return RegionBytes{region.data + (readable > 0 ? first : 0), readable};
}

// The read position as a bit index from the first input byte: the bit after
// the last one taken from the reader.
int64_t read_position(const aacd_bitinput_ctx *ctx) {
  return static_cast<int64_t>(ctx->cur - ctx->start) * 8 - ctx->avail;
}

void close_regions(aacd_crc_calculator *c) {
  if (c->region[0].bit_count != 0) {
    // A second channel stream was started: region 0 holds the count at
    // that moment, region 1 gets the rest.
    c->region[1].bit_count = c->secondary_count > 0
                                 ? c->secondary_count
                                 : c->primary_count - c->region[0].bit_count;
  } else {
    c->region[1].bit_count = 0;
    c->region[0].bit_count = c->primary_count;
  }
}

}  // namespace

AACD_API aacd_crc_calculator *aacd_CRC_calculator_create(
    aacd_crc_calculator *calc) {
  if (calc == nullptr) return nullptr;
  calc->primary_left = 0;
  calc->secondary_left = 0;
  calc->secondary_count = 0;
  calc->primary_count = 0;
  for (aacd_crc_region &r : calc->region) r = aacd_crc_region{};
  calc->mismatch = 0;
  aacd_CRC_reset(calc);
  return calc;
}

AACD_API uint32_t aacd_CRC_reset(aacd_crc_calculator *calc) {
  if (calc == nullptr) return 0xFFFFFFFFu;
  const uint32_t v = calc->value & 0xFFFFu;
  calc->value = kPreset;
  return v;
}

AACD_API void aacd_CRC_feed_calculator(aacd_crc_calculator *calc, int32_t n) {
  if (calc == nullptr) return;
  aacd_crc_count(calc, n);
}

AACD_API void aacd_CRC_enable(aacd_crc_calculator *calc, int32_t limit,
                              int32_t secondary) {
  if (calc == nullptr) return;
  if (calc->primary_left == 0) {
    calc->primary_left = limit;
  } else if (secondary != 0 && calc->secondary_count == 0 &&
             limit <= kSecondIcsSpan && limit != kUnlimited) {
    calc->secondary_left = limit;
  }
}

AACD_API void aacd_CRC_mark_region(aacd_bitinput_ctx *ctx, int32_t region,
                                   int32_t nbits) {
  if (ctx == nullptr || ctx->crc == nullptr || region < 0 || region > 1) return;
  aacd_crc_region &r = ctx->crc->region[region];
  r.bit_count = 0;
  r.end = ctx->start != nullptr ? ctx->start + ctx->size : nullptr;
  int64_t pos = read_position(ctx) - nbits;
  if (pos < 0) pos = 0;  // never before the caller's first byte
  r.data = ctx->start != nullptr ? ctx->start + pos / 8 : nullptr;
  r.skip_bits = static_cast<int32_t>(pos % 8);
}

AACD_API void aacd_CRC_region_update(uint32_t *value,
                                     const aacd_crc_region *region, int32_t k) {
  if (value == nullptr || region == nullptr || region->data == nullptr ||
      k <= 0)
    return;
  const int32_t skip = region->skip_bits >= 0 ? region->skip_bits : 0;
  const RegionBytes bytes = region_bytes(*region, skip / 8);
  uint32_t v = *value & 0xFFFFu;
  ptrdiff_t index = 0;
  int32_t left = k;

  // Partial first byte, bit by bit.
  int32_t bit = skip % 8;
  if (bit != 0) {
    const uint32_t byte = bytes.at(index++);
    for (; bit < 8 && left > 0; ++bit, --left) {
      v = crc_bit(v, (byte >> (7 - bit)) & 1u);
    }
  }
  // Whole bytes through the table.
  for (; left >= 8; left -= 8) v = crc_byte(v, bytes.at(index++));
  // Partial last byte.
  if (left > 0) {
    const uint32_t byte = bytes.at(index);
    for (int32_t b = 0; b < left; ++b) v = crc_bit(v, (byte >> (7 - b)) & 1u);
  }
  *value = v;
}

AACD_API void aacd_CRC_zero_fill(uint32_t *value, int32_t k) {
  if (value == nullptr || k <= 0) return;
  uint32_t v = *value & 0xFFFFu;
  for (; k >= 8; k -= 8) v = crc_byte(v, 0);
  for (; k > 0; --k) v = crc_bit(v, 0);
  *value = v;
}

AACD_API void aacd_CRC_fillup(aacd_crc_calculator *calc) {
  if (calc == nullptr) return;
  aacd_crc_region *r = calc->region;
  aacd_CRC_region_update(&calc->value, &r[0], r[0].bit_count);
  if (calc->secondary_count <= 0) {
    // Single span; for a pair whose second stream began after the first
    // 192 bits, region 1 is that stream under its own 128-bit budget.
    aacd_CRC_region_update(&calc->value, &r[1], r[1].bit_count);
    if (calc->primary_left > 0)
      aacd_CRC_zero_fill(&calc->value, calc->primary_left);
  } else {
    // The second stream began inside the 192-bit span: the span continues
    // into it, then its own first 128 bits enter once more.
    aacd_CRC_region_update(&calc->value, &r[1],
                           calc->primary_count - r[0].bit_count);
    if (calc->primary_left > 0)
      aacd_CRC_zero_fill(&calc->value, calc->primary_left);
    aacd_CRC_region_update(&calc->value, &r[1], calc->secondary_count);
    if (calc->secondary_left > 0)
      aacd_CRC_zero_fill(&calc->value, calc->secondary_left);
  }
  calc->primary_left = 0;
  calc->secondary_left = 0;
  calc->secondary_count = 0;
  calc->primary_count = 0;
  r[0].bit_count = 0;
  r[1].bit_count = 0;
}

AACD_API void aacd_CRC_checkpoint(aacd_bitinput_ctx *ctx, int32_t kind,
                                  int32_t nbits) {
  if (ctx == nullptr || ctx->crc == nullptr) return;
  aacd_crc_calculator *calc = ctx->crc;
  switch (kind) {
    case AACD_CRC_SCE:
    case AACD_CRC_CPE:
    case AACD_CRC_CCE:
    case AACD_CRC_LFE:
      aacd_CRC_mark_region(ctx, 0, nbits);
      aacd_CRC_enable(calc, kElementSpan, 0);
      aacd_CRC_feed_calculator(calc, nbits);
      break;
    case AACD_CRC_DSE:
    case AACD_CRC_PCE:
      aacd_CRC_mark_region(ctx, 0, nbits);
      aacd_CRC_enable(calc, kUnlimited, 0);
      aacd_CRC_feed_calculator(calc, nbits);
      break;
    case AACD_CRC_END:
      if (aacd_CRC_reset(calc) !=
          static_cast<uint32_t>(ctx->header.crc_check)) {
        calc->mismatch = 1;
      }
      close_regions(calc);
      aacd_CRC_fillup(calc);
      break;
    case AACD_CRC_HEADER:
      aacd_CRC_mark_region(ctx, 0, 0);
      aacd_CRC_enable(calc, kHeaderSpan, 0);
      break;
    case AACD_CRC_SECOND_ICS:
      calc->region[0].bit_count = calc->primary_count;
      aacd_CRC_mark_region(ctx, 1, 0);
      aacd_CRC_enable(calc, kSecondIcsSpan, 1);
      break;
    case AACD_CRC_CLOSE:
      close_regions(calc);
      aacd_CRC_fillup(calc);
      break;
    default:  // fill elements and unused kinds
      break;
  }
}

AACD_API void aacd_set_log_level(aacd_bitinput_ctx *ctx, int32_t kind,
                                 int32_t nbits) {
  if (ctx == nullptr) return;
  const bool protected_adts =
      ctx->adts != 0 && ctx->header.protection_absent == 0;
  if (protected_adts || kind == AACD_CRC_HEADER)
    aacd_CRC_checkpoint(ctx, kind, nbits);
}
