// SPDX-License-Identifier: BSD-2-Clause
// The bit cursor (bitreader.h) that the scale factor and spectral data
// decoding read through: its reads give the bits the reader gives, and
// closing it leaves the reader (position, cache, byte counts, alignment
// count, end of input, CRC bit counts) exactly as the same reads through
// aacd_get_bits would, at every bit offset, near and past the end of the
// input, with the CRC counts open, limited or closed.  The Huffman decoding
// of every codebook gives the same tuples through both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bitreader.h"
#include "cpu_path.h"
#include "spectral/huffman_decode.h"

namespace {

struct Reader {
  std::unique_ptr<aacd_dec_state> state = std::make_unique<aacd_dec_state>();
  aacd_bitinput_ctx *r = nullptr;

  Reader(const std::vector<uint8_t> &bytes, uint32_t bit_offset,
         int32_t crc_limit, int32_t crc_secondary) {
    r = aacd_bitinput_create(state.get());
    aacd_bitinput_set_input_buffer(r, bytes.empty() ? nullptr : bytes.data(),
                                   static_cast<uint32_t>(bytes.size()),
                                   bit_offset);
    r->crc->primary_left = crc_limit;
    r->crc->secondary_left = crc_secondary;
  }
};

void ExpectSameReader(const aacd_bitinput_ctx *a, const aacd_bitinput_ctx *b) {
  EXPECT_EQ(a->bytes_loaded, b->bytes_loaded);
  EXPECT_EQ(a->align_count, b->align_count);
  EXPECT_EQ(a->cache, b->cache);
  EXPECT_EQ(a->cur - a->start, b->cur - b->start);
  EXPECT_EQ(a->avail, b->avail);
  EXPECT_EQ(a->end_of_input, b->end_of_input);
  EXPECT_EQ(a->crc->primary_left, b->crc->primary_left);
  EXPECT_EQ(a->crc->primary_count, b->crc->primary_count);
  EXPECT_EQ(a->crc->secondary_left, b->crc->secondary_left);
  EXPECT_EQ(a->crc->secondary_count, b->crc->secondary_count);
}

struct CursorCase {
  const char *name;
  size_t input_bytes;
  int32_t reads_before;  // reads through the reader before the cursor opens
  int32_t cursor_reads;
  int32_t max_width;  // widths 1 .. max_width
  int32_t crc_limit;  // -1: unlimited; n: the next n bits are counted
  int32_t crc_secondary;
};

// clang-format off
const CursorCase kCases[] = {
  {"short fields inside the input",     64,  0, 120,  9, -1,  0},
  {"wide fields inside the input",      64,  3,  40, 25, -1,  0},
  {"reads run past the end",            12,  2,  60, 19, -1,  0},
  {"cursor opens past the end",          4, 10,  20, 16, -1,  0},
  {"empty input",                        0,  0,  10, 16, -1,  0},
  {"CRC limit ends inside the run",     48,  1,  80, 16, 150,  0},
  {"CRC closed",                        48,  1,  80, 16,   0,  0},
  {"second CRC count ends in the run",  48,  1,  80, 16, -1, 100},
};
// clang-format on

class BitCursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(BitCursor, ReadsAndLeavesTheReaderLikeTheReader) {
  const CursorCase &c = GetParam();
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(c.input_bytes);
  for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
  std::uniform_int_distribution<int32_t> width(1, c.max_width);

  for (uint32_t bit_offset = 0; bit_offset < 8; ++bit_offset) {
    SCOPED_TRACE("bit offset " + std::to_string(bit_offset));
    Reader plain(bytes, bit_offset, c.crc_limit, c.crc_secondary);
    Reader cursored(bytes, bit_offset, c.crc_limit, c.crc_secondary);
    for (int32_t i = 0; i < c.reads_before; ++i) {
      const int32_t n = width(random);
      ASSERT_EQ(aacd_get_bits(plain.r, n), aacd_get_bits(cursored.r, n));
    }
    aacd_bit_cursor cursor = aacd_cursor_open(cursored.r);
    for (int32_t i = 0; i < c.cursor_reads; ++i) {
      const int32_t n = width(random);
      const uint32_t peek = aacd_show_bits(plain.r, n < 19 ? n : 19);
      ASSERT_EQ(aacd_cursor_show(&cursor, n < 19 ? n : 19), peek) << i;
      ASSERT_EQ(aacd_cursor_get(&cursor, n), aacd_get_bits(plain.r, n)) << i;
    }
    aacd_cursor_close(cursored.r, &cursor);
    ExpectSameReader(plain.r, cursored.r);
    // The readers go on alike after the cursor.
    ASSERT_EQ(aacd_byte_align(plain.r), aacd_byte_align(cursored.r));
    ASSERT_EQ(aacd_get_bits(plain.r, 13), aacd_get_bits(cursored.r, 13));
    ExpectSameReader(plain.r, cursored.r);
    EXPECT_EQ(aacd_bitinput_resetCounter(plain.r),
              aacd_bitinput_resetCounter(cursored.r));
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, BitCursor, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                           std::string name = info.param.name;
                           for (char &ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

// Taking bits in one step equals taking them read by read, also for counts
// that load many bytes at once.
TEST(TakeBits, EqualsTheReadsItStandsFor) {
  std::vector<uint8_t> bytes(40);
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  }
  for (uint32_t total :
       {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 200u, 319u, 320u, 321u, 400u}) {
    SCOPED_TRACE("bits " + std::to_string(total));
    Reader plain(bytes, 5, -1, 0);
    Reader taken(bytes, 5, -1, 0);
    for (uint32_t left = total; left > 0;) {
      const int32_t n = left < 25 ? static_cast<int32_t>(left) : 25;
      aacd_skip_bits(plain.r, n);
      left -= static_cast<uint32_t>(n);
    }
    aacd_take_bits(taken.r, total);
    ExpectSameReader(plain.r, taken.r);
  }
}

}  // namespace

// Spectral tuples of every codebook decode to the same values and consume
// the same bits through the cursor (32-bit lookahead, sign bits from it,
// escape prefixes counted in one step) as through the reader, tuple by
// tuple and as a run of lines (tuple lookup, refills between tuples, the
// ways out for escapes and long tuples), as quantised values and scaled.
template <int32_t Book>
void ExpectTuplesAlike(const std::vector<uint8_t> &bytes) {
  SCOPED_TRACE("codebook " + std::to_string(Book));
  constexpr int kTuples = 400;
  constexpr int dim = aacd_huff::book_dim(Book);
  Reader plain(bytes, 0, -1, 0);
  Reader cursored(bytes, 0, -1, 0);
  aacd_bit_cursor cursor = aacd_cursor_open(cursored.r);
  std::vector<int32_t> expected(kTuples * dim);
  for (int i = 0; i < kTuples; ++i) {
    int32_t a[4] = {0, 0, 0, 0};
    int32_t b[4] = {0, 0, 0, 0};
    aacd_huff::decode_tuple<Book>(plain.r, a);
    aacd_huff::decode_tuple<Book>(&cursor, b);
    for (int j = 0; j < 4; ++j) ASSERT_EQ(a[j], b[j]) << "tuple " << i;
    std::copy(a, a + dim, expected.begin() + i * dim);
  }
  aacd_cursor_close(cursored.r, &cursor);
  ExpectSameReader(plain.r, cursored.r);

  // The line decoders of every code path this processor runs: the
  // quantised values, and the scaled lines, each the value decoded times
  // the gain of the band of its four lines, bit for bit.
  std::vector<const aacd_huff::LineDecoders *> paths = {
      &aacd_huff::portable::kLineDecoders};
#if AACD_HAVE_X86_V3
  if (aacd_cpu_path() == AACD_CPU_X86_V3) {
    paths.push_back(&aacd_huff::x86_v3::kLineDecoders);
  }
#endif
  std::vector<float> band_gain(40);
  for (size_t b = 0; b < band_gain.size(); ++b) {
    band_gain[b] = b % 5 == 0 ? 0.0f : std::ldexp(1.19f, int(b) - 20);
  }
  std::vector<uint8_t> quad_band(kTuples * dim / 4 + 1);
  for (size_t k = 0; k < quad_band.size(); ++k) {
    quad_band[k] = static_cast<uint8_t>(k * 7 % band_gain.size());
  }
  for (const aacd_huff::LineDecoders *decoders : paths) {
    SCOPED_TRACE(decoders == paths[0] ? "portable" : "x86-64 v3");
    Reader lined(bytes, 0, -1, 0);
    std::vector<int32_t> lines(kTuples * dim + 1, 99);
    aacd_bit_cursor run = aacd_cursor_open(lined.r);
    decoders->quantised[Book](&run, lines.data(), kTuples * dim);
    aacd_cursor_close(lined.r, &run);
    for (int i = 0; i < kTuples * dim; ++i) {
      ASSERT_EQ(lines[i], expected[i]) << "line " << i;
    }
    EXPECT_EQ(lines.back(), 99) << "wrote past the lines";
    ExpectSameReader(plain.r, lined.r);

    Reader scaled(bytes, 0, -1, 0);
    std::vector<float> spectrum(kTuples * dim + 1, 99.0f);
    run = aacd_cursor_open(scaled.r);
    decoders->scaled[Book](&run, spectrum.data(), band_gain.data(),
                           quad_band.data(), kTuples * dim);
    aacd_cursor_close(scaled.r, &run);
    for (int i = 0; i < kTuples * dim; ++i) {
      const float value =
          aacd_dequantise_value(expected[i], band_gain[quad_band[i / 4]]);
      ASSERT_EQ(std::memcmp(&spectrum[i], &value, sizeof(float)), 0)
          << "line " << i << ": " << spectrum[i] << " instead of " << value;
    }
    EXPECT_EQ(spectrum.back(), 99.0f) << "scaled: wrote past the lines";
    ExpectSameReader(plain.r, scaled.r);
  }
}

TEST(HuffmanThroughCursor, EveryCodebookDecodesAlike) {
  std::mt19937 random(5);
  for (int round = 0; round < 4; ++round) {
    // Random bits, and bits rich in ones (long codewords and long escape
    // prefixes); the last round ends inside the data.
    std::vector<uint8_t> bytes(round == 3 ? 300 : 4000);
    for (uint8_t &v : bytes) {
      v = static_cast<uint8_t>(random());
      if (round == 1) v |= static_cast<uint8_t>(random());
      if (round == 2) v |= 0xEF;
    }
    ExpectTuplesAlike<1>(bytes);
    ExpectTuplesAlike<2>(bytes);
    ExpectTuplesAlike<3>(bytes);
    ExpectTuplesAlike<4>(bytes);
    ExpectTuplesAlike<5>(bytes);
    ExpectTuplesAlike<6>(bytes);
    ExpectTuplesAlike<7>(bytes);
    ExpectTuplesAlike<8>(bytes);
    ExpectTuplesAlike<9>(bytes);
    ExpectTuplesAlike<10>(bytes);
    ExpectTuplesAlike<11>(bytes);
  }
}
