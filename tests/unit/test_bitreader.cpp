// SPDX-License-Identifier: BSD-2-Clause
// Bit reader: MSB-first reads over the caller's bytes at every bit offset,
// zeros and end_of_input past the end, alignment from the reading start and
// the byte accounting of resetCounter.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "bitreader.h"
#include "bitwriter.h"

namespace {

class BitReaderTest : public ::testing::Test {
 protected:
  aacd_bitinput_ctx *Open(const std::vector<uint8_t> &bytes,
                          uint32_t bit_offset = 0) {
    input_ = bytes;
    aacd_bitinput_ctx *r = aacd_bitinput_create(state_.get());
    aacd_bitinput_set_input_buffer(
        r, input_.data(), static_cast<uint32_t>(input_.size()), bit_offset);
    return r;
  }

  std::unique_ptr<aacd_dec_state> state_ = std::make_unique<aacd_dec_state>();
  std::vector<uint8_t> input_;
};

// One step of a read script: a read of n bits, or an alignment (n = 0).
struct Step {
  int32_t n;
  uint32_t expect;  // value read, or bits skipped by the alignment
};

struct ScriptCase {
  const char *name;
  std::vector<uint8_t> bytes;
  uint32_t bit_offset;
  std::vector<Step> steps;
  uint32_t end_of_input;
  uint32_t bytes_loaded;
};

TEST_F(BitReaderTest, ScriptedReadsAndAlignment) {
  const std::vector<ScriptCase> cases = {
      {"three fields", {0xA5, 0x3C}, 0, {{3, 5}, {5, 5}, {8, 60}}, 0, 2},
      {"offset 3 aligns from the reading start",
       {0xFF, 0x00},
       3,
       {{5, 31}, {0, 3}, {5, 0}},
       0,
       2},
      {"13 bits then align",
       {0xFF, 0xFF, 0x00},
       0,
       {{13, 0x1FFF}, {0, 3}},
       0,
       2},
      {"aligned position needs no skip", {0x12}, 0, {{8, 0x12}, {0, 0}}, 0, 1},
      {"16 bits from one byte", {0x12}, 0, {{16, 0x1200}}, 1, 1},
      {"offset 8 is ignored", {0x80, 0x01}, 8, {{1, 1}, {15, 1}}, 0, 2},
      {"25 bits from bit 7",
       {0x01, 0xFF, 0xFF, 0xFF, 0x80},
       7,
       {{25, 0x1FFFFFF}, {1, 1}},
       0,
       5},
      {"alignment past the end reads zeros",
       {0xF0},
       0,
       {{4, 15}, {4, 0}, {3, 0}, {0, 5}},
       1,
       1},
  };
  for (const ScriptCase &c : cases) {
    SCOPED_TRACE(c.name);
    aacd_bitinput_ctx *r = Open(c.bytes, c.bit_offset);
    for (const Step &s : c.steps) {
      if (s.n == 0) {
        EXPECT_EQ(aacd_byte_align(r), static_cast<int32_t>(s.expect));
      } else {
        EXPECT_EQ(aacd_bitinput_getBits(r, s.n), s.expect) << "n=" << s.n;
      }
      EXPECT_GE(r->avail, 0);
      EXPECT_LE(r->avail, 7);
    }
    EXPECT_EQ(r->end_of_input, c.end_of_input);
    EXPECT_EQ(r->bytes_loaded, c.bytes_loaded);
  }
}

// Reads of every width at every starting offset agree with the writer's bit
// sequence, and the inline and exported forms agree with each other.
TEST_F(BitReaderTest, ReadsMatchWrittenBitsAtEveryOffset) {
  BitWriter w;
  uint32_t lcg = 12345;
  for (int i = 0; i < 600; ++i) {
    lcg = lcg * 1103515245u + 12345u;
    w.put(lcg >> 16, 8);
  }
  for (uint32_t offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    aacd_bitinput_ctx *r = Open(w.data(), offset);
    size_t pos = offset;
    int32_t n = 1;
    while (pos + 25 <= w.bit_count()) {
      const uint32_t expect = w.peek(pos, n);
      ASSERT_EQ(aacd_show_bits(r, n < 19 ? n : 19),
                w.peek(pos, n < 19 ? n : 19));
      ASSERT_EQ(aacd_bitinput_showBits(r, n), expect);
      ASSERT_EQ((n & 1) ? aacd_get_bits(r, n) : aacd_bitinput_getBits(r, n),
                expect)
          << "at bit " << pos << " n=" << n;
      pos += static_cast<size_t>(n);
      n = n % 25 + 1;
    }
    EXPECT_EQ(r->end_of_input, 0u);
  }
}

TEST_F(BitReaderTest, ShowBitsChangesNothing) {
  // Near the end: the look-ahead sees zeros but neither loads nor flags.
  aacd_bitinput_ctx *r = Open({0xAB, 0xCD}, 0);
  aacd_bitinput_getBits(r, 12);
  aacd_crc_calculator *crc = r->crc;
  crc->primary_left = 100;
  const aacd_bitinput_ctx before = *r;
  const aacd_crc_calculator crc_before = *crc;
  EXPECT_EQ(aacd_bitinput_showBits(r, 19), 0xDu << 15);
  EXPECT_EQ(aacd_show_bits(r, 4), 0xDu);
  EXPECT_EQ(r->cur, before.cur);
  EXPECT_EQ(r->cache, before.cache);
  EXPECT_EQ(r->avail, before.avail);
  EXPECT_EQ(r->align_count, before.align_count);
  EXPECT_EQ(r->bytes_loaded, before.bytes_loaded);
  EXPECT_EQ(r->end_of_input, 0u);
  EXPECT_EQ(crc->primary_left, crc_before.primary_left);
  EXPECT_EQ(crc->primary_count, crc_before.primary_count);
}

TEST_F(BitReaderTest, ReadsAndAlignmentFeedTheCrcCount) {
  aacd_bitinput_ctx *r = Open({0xFF, 0xFF, 0xFF}, 0);
  r->crc->primary_left = 10;
  aacd_bitinput_getBits(r, 3);
  aacd_byte_align(r);  // 5 bits
  aacd_bitinput_getBits(r, 8);
  EXPECT_EQ(r->crc->primary_count, 10);
  EXPECT_EQ(r->crc->primary_left, 0);
}

TEST_F(BitReaderTest, CreateResetsPositionButKeepsHeader) {
  aacd_bitinput_ctx *r = Open({0x00}, 0);
  r->header.aac_frame_length = 371;
  r->adts = 1;
  aacd_bitinput_getBits(r, 16);
  ASSERT_EQ(r->end_of_input, 1u);
  r = aacd_bitinput_create(state_.get());
  EXPECT_EQ(r, &state_->bitreader);
  EXPECT_EQ(r->crc, &state_->crc);
  EXPECT_EQ(r->end_of_input, 0u);
  EXPECT_EQ(r->adts, 0);
  EXPECT_EQ(r->block_counter, -1);
  EXPECT_EQ(r->bytes_loaded, 0u);
  EXPECT_EQ(r->align_count, 0);
  EXPECT_EQ(r->header.aac_frame_length, 371);
  EXPECT_EQ(state_->crc.value, 0xFFFFu);
}

struct CounterCase {
  const char *name;
  uint32_t bit_offset;
  int32_t bits_read;
  int32_t first_count;
};

TEST_F(BitReaderTest, ResetCounterCountsBytesUsed) {
  const std::vector<CounterCase> cases = {
      {"nothing read", 0, 0, 0},
      {"4 bits", 0, 4, 1},
      {"8 bits", 0, 8, 1},
      {"9 bits", 0, 9, 2},
      {"24 bits", 0, 24, 3},
      // With a bit offset the partly consumed first byte counts as well.
      {"offset 3, nothing read", 3, 0, 1},
      {"offset 3, 5 bits", 3, 5, 2},
      {"offset 3, 8 bits", 3, 8, 2},
      {"offset 7, 16 bits", 7, 16, 3},
  };
  for (const CounterCase &c : cases) {
    SCOPED_TRACE(c.name);
    aacd_bitinput_ctx *r = Open({1, 2, 3, 4, 5, 6}, c.bit_offset);
    for (int32_t left = c.bits_read; left > 0; left -= 8)
      aacd_bitinput_getBits(r, left < 8 ? left : 8);
    EXPECT_EQ(aacd_bitinput_resetCounter(r), c.first_count);
    EXPECT_EQ(aacd_bitinput_resetCounter(r), 0);
    // The count restarts: a further byte read is counted once.
    aacd_bitinput_getBits(r, 8);
    EXPECT_EQ(aacd_bitinput_resetCounter(r), 1);
  }
}

TEST_F(BitReaderTest, HostileArgumentsAreHarmless) {
  EXPECT_EQ(aacd_bitinput_create(nullptr), nullptr);
  aacd_bitinput_set_input_buffer(nullptr, nullptr, 4, 0);
  EXPECT_EQ(aacd_bitinput_getBits(nullptr, 8), 0u);
  EXPECT_EQ(aacd_bitinput_showBits(nullptr, 8), 0u);
  EXPECT_EQ(aacd_byte_align(nullptr), 0);
  EXPECT_EQ(aacd_bitinput_resetCounter(nullptr), 0);

  // A null buffer with a nonzero size reads nothing but zeros.
  aacd_bitinput_ctx *r = aacd_bitinput_create(state_.get());
  aacd_bitinput_set_input_buffer(r, nullptr, 1000, 3);
  EXPECT_EQ(aacd_bitinput_getBits(r, 16), 0u);
  EXPECT_EQ(r->end_of_input, 1u);

  // Widths outside 1..25 neither read out of range nor shift out of range.
  r = Open({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0);
  EXPECT_EQ(aacd_bitinput_getBits(r, 0), 0u);
  EXPECT_EQ(aacd_bitinput_getBits(r, -3), 0u);
  EXPECT_EQ(aacd_bitinput_showBits(r, 40), 0x1FFFFFFu);
  EXPECT_EQ(aacd_bitinput_getBits(r, 40), 0x1FFFFFFu);
  EXPECT_EQ(r->end_of_input, 0u);
}

}  // namespace
