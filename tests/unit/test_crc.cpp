// SPDX-License-Identifier: BSD-2-Clause
// ADTS CRC: the regions that the checkpoints mark, count and close are fed
// into the CRC exactly as the protected bit sequence of the element, checked
// against the independent bitwise BitCrc16 over the expected bits.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitreader.h"
#include "bitstream/adts_header.h"
#include "bitstream/crc.h"
#include "bitwriter.h"

namespace {

// Builds a repeatable pseudo-random bit string, so a failing case can be reproduced from its seed
// and length alone.
BitWriter RandomBits(size_t bits, uint32_t seed) {
  BitWriter w;
  uint32_t lcg = seed;
  for (size_t i = 0; i < bits; ++i) {
    lcg = lcg * 1664525u + 1013904223u;
    // Takes the top bit because the low bits of a generator that wraps modulo 2^32 repeat after
    // very short periods; bit 0 would simply alternate.
    w.bit(lcg >> 31);
  }
  return w;
}

// A span of the expected protected sequence: count bits from element bit
// `from` (relative to the first bit after id_syn_ele), or zeros (from < 0).
struct Span {
  int from;
  int count;
};

class CrcTest : public ::testing::Test {
 protected:
  // Copies the bits into input_ first, so that the pointer given to the reader outlives the
  // caller's writer. A second Open overwrites that buffer, so a reader from an earlier call must
  // not be used afterwards.
  aacd_bitinput_ctx *Open(const BitWriter &w, uint32_t bit_offset) {
    input_ = w.data();
    aacd_bitinput_ctx *r = aacd_bitinput_create(state_.get());
    aacd_bitinput_set_input_buffer(
        r, input_.data(), static_cast<uint32_t>(input_.size()), bit_offset);
    // Checkpoints act only on ADTS input: the raw case in UnprotectedFramesAreNeverCompared clears
    // this flag and expects no budget to open.
    r->adts = 1;
    r->header.protection_absent = 0;
    return r;
  }

  // Reads n bits in uneven chunks, as a parser would.
  static void Read(aacd_bitinput_ctx *r, int n) {
    // One cycle of chunks is 77 bits and the last chunk is cut to what remains, so Read(r, 14)
    // reads 7, 1 and 6 bits. The reader position therefore lands on many different bit phases.
    static constexpr int kChunks[] = {7, 1, 13, 4, 25, 2, 16, 9};
    for (int i = 0; n > 0; ++i) {
      const int c = kChunks[i % 8] < n ? kChunks[i % 8] : n;
      aacd_get_bits(r, c);
      n -= c;
    }
  }

  // Feeds the spans in list order, which matters because a CRC depends on the order of its bits.
  // The crc argument is taken by value, so each call starts from a fresh preset unless the caller
  // passes a running one.
  static uint32_t Expected(const BitWriter &w, size_t element_start,
                           const std::vector<Span> &spans,
                           BitCrc16 crc = BitCrc16()) {
    for (const Span &s : spans) {
      if (s.from < 0) {
        crc.zeros(static_cast<size_t>(s.count));
      } else {
        crc.bits(w, element_start + static_cast<size_t>(s.from),
                 static_cast<size_t>(s.count));
      }
    }
    return crc.value();
  }

  std::unique_ptr<aacd_dec_state> state_ = std::make_unique<aacd_dec_state>();
  std::vector<uint8_t> input_;
};

// Covers all 8 start bits within a byte with 121 lengths each. The furthest bit used is 7 + 120 =
// 127 of 160, so the end of the input plays no part here. Values are compared in their low 16
// bits, since the running value may carry higher ones.
TEST_F(CrcTest, TableMatchesBitwiseCrcForEveryStartAndLength) {
  const BitWriter w = RandomBits(160, 7);
  const std::vector<uint8_t> &bytes = w.data();
  for (int skip = 0; skip < 8; ++skip) {
    for (int k = 0; k <= 120; ++k) {
      aacd_crc_region region{bytes.data(), skip, 0,
                             bytes.data() + bytes.size()};
      uint32_t value = 0xFFFF;
      aacd_CRC_region_update(&value, &region, k);
      BitCrc16 ref;
      ref.bits(w, static_cast<size_t>(skip), static_cast<size_t>(k));
      ASSERT_EQ(value & 0xFFFFu, ref.value()) << "skip " << skip << " k " << k;

      // Continues from the value just computed instead of the preset, so the zero fill is checked
      // from many different register states.
      uint32_t zero_value = value;
      aacd_CRC_zero_fill(&zero_value, k);
      ref.zeros(static_cast<size_t>(k));
      ASSERT_EQ(zero_value & 0xFFFFu, ref.value()) << "zero fill " << k;
    }
  }
}

TEST_F(CrcTest, BytesAtOrBeyondTheInputEndCountAsZero) {
  // Exactly sized buffer: reading past it would be caught by the sanitizer.
  const std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE};
  const BitWriter all = BitWriter().bytes(bytes);
  // With skip 5 the region starts at bit 13 of 24, which leaves 11 real bits; the other 49 of the
  // 60 requested must count as zeros.
  for (int skip : {0, 5}) {
    aacd_crc_region region{bytes.data() + 1, skip, 0,
                           bytes.data() + bytes.size()};
    uint32_t value = 0xFFFF;
    aacd_CRC_region_update(&value, &region, 60);
    BitCrc16 ref;
    ref.bits(all, 8 + static_cast<size_t>(skip),
             16 - static_cast<size_t>(skip));
    ref.zeros(60 - (16 - static_cast<size_t>(skip)));
    EXPECT_EQ(value & 0xFFFFu, ref.value()) << skip;
  }
  // A region starting at the end reads nothing at all.
  aacd_crc_region at_end{bytes.data() + 3, 0, 0, bytes.data() + 3};
  // A region whose start equals its end must give the same result as a plain zero fill of the same
  // length from the same preset.
  uint32_t value = 0xFFFF;
  aacd_CRC_region_update(&value, &at_end, 24);
  uint32_t zeros = 0xFFFF;
  aacd_CRC_zero_fill(&zeros, 24);
  EXPECT_EQ(value, zeros);
}

// One element as the parsers read it: id_syn_ele (3 bits, unprotected),
// nbits more before the checkpoint, the rest of the element, and for a
// channel pair the second individual_channel_stream from second_start on.
struct ElementCase {
  const char *name;
  int32_t kind;
  // These bits have already been read when the checkpoint is reached, yet the expected spans start
  // at 0, so the checkpoint has to reach back over them.
  int32_t nbits;
  int length;        // element bits after id_syn_ele
  int second_start;  // start of the second ICS, or -1
  std::vector<Span> expected;
};

TEST_F(CrcTest, ElementRegionsAtEveryCallerOffset) {
  // Each first span is filled up to 192 bits and each second ICS to 128. For the pair of 250 bits
  // with its second stream at 210, bits 0 to 191 count, bits 192 to 209 are left out, then the
  // last 40 bits count and 88 zeros complete the 128. Data stream and program configuration
  // elements get no padding.
  const std::vector<ElementCase> cases = {
      {"short SCE is zero-filled to 192",
       AACD_CRC_SCE,
       4,
       150,
       -1,
       {{0, 150}, {-1, 42}}},
      {"long SCE protects its first 192 bits",
       AACD_CRC_SCE,
       4,
       400,
       -1,
       {{0, 192}}},
      {"LFE like SCE", AACD_CRC_LFE, 4, 192, -1, {{0, 192}}},
      {"CPE, second ICS inside the span",
       AACD_CRC_CPE,
       5,
       300,
       100,
       {{0, 192}, {100, 128}}},
      {"CPE, second ICS after the span",
       AACD_CRC_CPE,
       5,
       250,
       210,
       {{0, 192}, {210, 40}, {-1, 88}}},
      {"short CPE, second ICS inside",
       AACD_CRC_CPE,
       5,
       180,
       30,
       {{0, 180}, {-1, 12}, {30, 128}}},
      {"CPE, short second ICS inside",
       AACD_CRC_CPE,
       5,
       160,
       100,
       {{0, 160}, {-1, 32}, {100, 60}, {-1, 68}}},
      {"CPE, second ICS exactly at 192",
       AACD_CRC_CPE,
       5,
       400,
       192,
       {{0, 192}, {192, 128}}},
      {"DSE protects every bit",
       AACD_CRC_DSE,
       4,
       4 + 1 + 8 + 8 * 40,
       -1,
       {{0, 4 + 1 + 8 + 8 * 40}}},
      {"PCE protects every bit", AACD_CRC_PCE, 0, 500, -1, {{0, 500}}},
  };
  // With 11 leading bits and a 3-bit identifier the element starts at bit 14, 17 or 21, that is at
  // bit 6, 1 or 5 of a byte, so regions begin at different alignments.
  for (uint32_t offset : {0u, 3u, 7u}) {
    for (const ElementCase &c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.name << ", caller offset " << offset);
      // Some bits of a previous element, then this one and a few more bits.
      const size_t lead = 11;
      // The 40 spare bits keep the element away from the end of the input; running past the end
      // has its own test below.
      const BitWriter w =
          RandomBits(offset + lead + 3 + static_cast<size_t>(c.length) + 40,
                     static_cast<uint32_t>(c.length * 31 + offset));
      aacd_bitinput_ctx *r = Open(w, offset);
      Read(r, static_cast<int>(lead) + 3);
      const size_t element_start = offset + lead + 3;
      Read(r, c.nbits);
      aacd_set_log_level(r, c.kind, c.nbits);
      if (c.second_start >= 0) {
        // The bits before the checkpoint have been read already, so only the difference is left:
        // for a second stream at 100 and nbits 5 that is 95 bits.
        Read(r, c.second_start - c.nbits);
        aacd_set_log_level(r, AACD_CRC_SECOND_ICS, 0);
        Read(r, c.length - c.second_start);
      } else {
        Read(r, c.length - c.nbits);
      }
      aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
      EXPECT_EQ(state_->crc.value & 0xFFFFu,
                Expected(w, element_start, c.expected));
      // Closing must leave no budget or count behind, because leftovers would be charged to the
      // next element.
      EXPECT_EQ(state_->crc.primary_left, 0);
      EXPECT_EQ(state_->crc.primary_count, 0);
      EXPECT_EQ(state_->crc.secondary_count, 0);
    }
  }
}

TEST_F(CrcTest, AlignmentBitsInsideADataStreamAreProtected) {
  // DSE with data_byte_align_flag: the skipped bits are part of the span.
  const BitWriter w = RandomBits(3 + 4 + 1 + 8 + 64 + 16, 99);
  aacd_bitinput_ctx *r = Open(w, 0);
  Read(r, 3 + 4);
  aacd_set_log_level(r, AACD_CRC_DSE, 4);
  Read(r, 1 + 8);
  ASSERT_EQ(aacd_byte_align(r), 0);  // 16 bits read: already aligned
  // The reader is now at bit 19, so aligning skips 5 bits to reach 24. Those 5 bits belong to the
  // protected 61, which run from bit 3 to bit 63.
  Read(r, 3);
  ASSERT_EQ(aacd_byte_align(r), 5);
  Read(r, 40);
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
  EXPECT_EQ(state_->crc.value & 0xFFFFu, Expected(w, 3, {{0, 4 + 9 + 8 + 40}}));
}

TEST_F(CrcTest, ElementRunningPastTheInputUsesZeros) {
  // The input ends 60 bits into a single channel element.
  BitWriter w = RandomBits(3 + 60, 5);
  w.align();
  aacd_bitinput_ctx *r = Open(w, 0);
  Read(r, 3 + 4);
  aacd_set_log_level(r, AACD_CRC_SCE, 4);
  Read(r, 150 - 4);
  ASSERT_EQ(r->end_of_input, 1u);
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
  // Alignment extends the 63 written bits to 64, so 61 real bits follow the identifier. The
  // element claims 150 bits; those missing from the input and the padding up to 192 together make
  // 131 zeros.
  const int real = static_cast<int>(w.bit_count()) - 3;
  EXPECT_EQ(state_->crc.value & 0xFFFFu,
            Expected(w, 3, {{0, real}, {-1, 192 - real}}));
}

// A whole protected frame: header, channel pair, data stream, fill, END.
class CrcFrameTest : public CrcTest {
 protected:
  // Returns the CRC over the protected bits of the frame built into w.
  uint32_t BuildFrame(BitWriter *w) {
    BitCrc16 crc;
    const std::vector<uint8_t> header = {0xFF, 0xF0, 0x50, 0x80,
                                         0x2E, 0x7F, 0xFC};
    w->bytes(header);
    // The header fills bits 0 to 55 and this field bits 56 to 71, so the first element starts at
    // bit 72. The field stays outside the CRC, which lets the caller patch it after the value is
    // known.
    w->put(0, 16);  // crc_check, patched by the caller
    // The element identifiers in here are random as well. That does no harm, because ParseFrame
    // names each element through its checkpoint calls and does not interpret the bits.
    const BitWriter body = RandomBits(3 + 300 + 3 + 4 + 1 + 8 + 24, 3);
    for (size_t i = 0; i < body.bit_count(); ++i) w->bit(body.peek(i, 1));
    w->put(AACD_ID_FIL, 3).put(1, 4).put(0xA5, 8);  // fill, not protected
    w->put(AACD_ID_END, 3).align();

    crc.bits(*w, 0, 56);
    crc.bits(*w, 72 + 3, 192);                       // CPE span
    // The second stream starts 100 bits after the identifier, inside the first span, so bits 100
    // to 191 enter the CRC twice. The 100 must match the one in ParseFrame.
    crc.bits(*w, 72 + 3 + 100, 128);                 // second ICS again
    crc.bits(*w, 72 + 3 + 300 + 3, 4 + 1 + 8 + 24);  // DSE
    return crc.value();
  }

  // Replays the layout of BuildFrame, and the read lengths must stay in step with it: 5 + 95 + 200
  // bits make the pair, 4 + 33 the data stream, 4 + 8 the fill element. A failed ASSERT in here
  // returns only from this helper; the calling test goes on.
  void ParseFrame(aacd_bitinput_ctx *r) {
    ASSERT_EQ(aacd_bitinput_getNextBlock(r, state_.get()), 0);
    Read(r, 3 + 5);
    aacd_set_log_level(r, AACD_CRC_CPE, 5);
    Read(r, 100 - 5);
    aacd_set_log_level(r, AACD_CRC_SECOND_ICS, 0);
    Read(r, 200);
    aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
    Read(r, 3 + 4);
    aacd_set_log_level(r, AACD_CRC_DSE, 4);
    Read(r, 1 + 8 + 24);
    aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
    Read(r, 3);
    aacd_set_log_level(r, AACD_CRC_FIL, 0);
    Read(r, 12);
    aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
    Read(r, 3);
    aacd_byte_align(r);
    aacd_set_log_level(r, AACD_CRC_END, 0);
  }
};

TEST_F(CrcFrameTest, MatchingAndMismatchingCrcCheck) {
  for (bool corrupt : {false, true}) {
    SCOPED_TRACE(corrupt ? "wrong crc_check" : "right crc_check");
    BitWriter w;
    const uint32_t crc = BuildFrame(&w);
    // Flipping a single bit of the stored value is enough to make the comparison at the END
    // checkpoint fail.
    w.patch(56, corrupt ? crc ^ 0x0100u : crc, 16);
    aacd_bitinput_ctx *r = Open(w, 0);
    r->header.protection_absent = 1;  // the header read sets it
    ParseFrame(r);
    EXPECT_EQ(r->header.crc_check, static_cast<int32_t>(w.peek(56, 16)));
    EXPECT_EQ(state_->crc.mismatch, corrupt ? 1 : 0);
    EXPECT_EQ(state_->crc.value, 0xFFFFu);  // preset again after END
  }
}

TEST_F(CrcFrameTest, UnprotectedFramesAreNeverCompared) {
  BitWriter w;
  BuildFrame(&w);
  w.patch(15, 1, 1);  // protection_absent = 1; crc bytes now read as data
  aacd_bitinput_ctx *r = Open(w, 0);
  ParseFrame(r);
  EXPECT_EQ(state_->crc.mismatch, 0);

  // Raw input: no header, checkpoints do nothing.
  aacd_bitinput_ctx *raw = Open(w, 0);
  raw->adts = 0;
  raw->header.protection_absent = 0;
  // A value that was never computed from the data, so a comparison made by mistake would very
  // likely show up as a mismatch.
  raw->header.crc_check = 0x1234;
  aacd_set_log_level(raw, AACD_CRC_SCE, 4);
  EXPECT_EQ(state_->crc.primary_left, 0);
  aacd_set_log_level(raw, AACD_CRC_END, 0);
  EXPECT_EQ(state_->crc.mismatch, 0);
}

// A primary budget of 0 takes the requested limit whatever the flag says. An open one keeps its
// remainder, and the secondary budget opens only with the flag set, a limit from 0 to 128 and
// nothing counted yet.
TEST(CrcCalculator, EnableOpensBudgetsAsDocumented) {
  struct Case {
    const char *name;
    int32_t primary_left, secondary_count;
    int32_t limit, secondary;
    int32_t expect_primary, expect_secondary;
  };
  const Case cases[] = {
      {"closed primary opens", 0, 0, 192, 0, 192, 0},
      {"unlimited primary", 0, 0, -1, 0, -1, 0},
      {"used-up primary reopens for a second ICS", 0, 0, 128, 1, 128, 0},
      {"open primary: secondary budget", 50, 0, 128, 1, 50, 128},
      {"no secondary without the flag", 50, 0, 128, 0, 50, 0},
      {"no secondary above 128", 50, 0, 192, 1, 50, 0},
      {"no unlimited secondary", 50, 0, -1, 1, 50, 0},
      {"secondary already counted", 50, 3, 128, 1, 50, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    aacd_crc_calculator calc{};
    aacd_CRC_calculator_create(&calc);
    calc.primary_left = c.primary_left;
    calc.secondary_count = c.secondary_count;
    aacd_CRC_enable(&calc, c.limit, c.secondary);
    EXPECT_EQ(calc.primary_left, c.expect_primary);
    EXPECT_EQ(calc.secondary_left, c.expect_secondary);
  }
}

// Two routines do the same bookkeeping and must stay interchangeable. The steps add up to 53 bits;
// a budget of 5 or 3 runs out in the second step, which covers a read that crosses the end of a
// budget.
TEST(CrcCalculator, FeedCountsLikeTheInlineCount) {
  for (int32_t primary : {-1, 0, 5, 192}) {
    for (int32_t secondary : {0, 3, 128}) {
      aacd_crc_calculator a{}, b{};
      a.primary_left = b.primary_left = primary;
      a.secondary_left = b.secondary_left = secondary;
      for (int32_t n : {1, 7, 25, 4, 16}) {
        aacd_CRC_feed_calculator(&a, n);
        aacd_crc_count(&b, n);
      }
      EXPECT_EQ(a.primary_left, b.primary_left);
      EXPECT_EQ(a.primary_count, b.primary_count);
      EXPECT_EQ(a.secondary_left, b.secondary_left);
      EXPECT_EQ(a.secondary_count, b.secondary_count);
    }
  }
  aacd_crc_calculator c{};
  c.primary_left = -1;
  aacd_CRC_feed_calculator(&c, 1000);
  EXPECT_LT(c.primary_left, 0);  // unlimited stays unlimited
  EXPECT_EQ(c.primary_count, 1000);
}

TEST(CrcCalculator, ResetAndNullArguments) {
  aacd_crc_calculator calc{};
  EXPECT_EQ(aacd_CRC_calculator_create(&calc), &calc);
  // A bit above the 16 of the CRC is set on purpose: reset has to return the low 16 bits only and
  // then restore the preset.
  calc.value = 0x1ABCD;
  EXPECT_EQ(aacd_CRC_reset(&calc), 0xABCDu);
  EXPECT_EQ(calc.value, 0xFFFFu);
  EXPECT_EQ(aacd_CRC_reset(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(aacd_CRC_calculator_create(nullptr), nullptr);
  // These calls have nothing to compare; returning without touching memory is the whole
  // expectation.
  aacd_CRC_feed_calculator(nullptr, 8);
  aacd_CRC_enable(nullptr, 192, 0);
  aacd_CRC_fillup(nullptr);
  aacd_CRC_checkpoint(nullptr, AACD_CRC_SCE, 4);
  aacd_set_log_level(nullptr, AACD_CRC_HEADER, 0);
  aacd_CRC_region_update(nullptr, nullptr, 8);
  aacd_CRC_zero_fill(nullptr, 8);
  uint32_t value = 0xFFFF;
  // A region without any pointers leaves the value alone, unlike the region at the end of the
  // input tested above, whose bits count as zeros.
  const aacd_crc_region empty{};
  aacd_CRC_region_update(&value, &empty, 64);
  EXPECT_EQ(value, 0xFFFFu);
}

}  // namespace
