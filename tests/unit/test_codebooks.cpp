// SPDX-License-Identifier: BSD-2-Clause
// Huffman codebooks: the stored tables, their run-time descriptors, and the
// decoding of every codeword, tuple, sign bit and escape.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitwriter.h"
#include "spectral/huffman_decode.h"
#include "spectral/huffman_tables.h"
#include "syntax_writer.h"
#include "tables/huffman_codebooks.h"

namespace {

using syntax::TestDecoder;

struct BookParams {
  int book;  // 12: scale factor codebook
  const aacd_huff_entry *codes;
  int entries;
  int dim;
  int lav;
  int is_signed;
  int off;
  int longest;
  int classes;
  const aacd_huff_class *class_table;  // the decoder's length classes
};

// The codebooks of ISO/IEC 13818-7 and their parameters.
const BookParams kBooks[] = {
    {1, aacd_const_book1, 81, 4, 1, 1, 1, 11, 6, aacd_tables::kBook1Classes},
    {2, aacd_const_book2, 81, 4, 1, 1, 1, 9, 7, aacd_tables::kBook2Classes},
    {3, aacd_const_book3, 81, 4, 2, 0, 0, 16, 14, aacd_tables::kBook3Classes},
    {4, aacd_const_book4, 81, 4, 2, 0, 0, 12, 8, aacd_tables::kBook4Classes},
    {5, aacd_const_book5, 81, 2, 4, 1, 4, 13, 10, aacd_tables::kBook5Classes},
    {6, aacd_const_book6, 81, 2, 4, 1, 4, 11, 7, aacd_tables::kBook6Classes},
    {7, aacd_const_book7, 64, 2, 7, 0, 0, 12, 10, aacd_tables::kBook7Classes},
    {8, aacd_const_book8, 64, 2, 7, 0, 0, 10, 8, aacd_tables::kBook8Classes},
    {9, aacd_const_book9, 169, 2, 12, 0, 0, 15, 13, aacd_tables::kBook9Classes},
    {10, aacd_const_book10, 169, 2, 12, 0, 0, 12, 9,
     aacd_tables::kBook10Classes},
    {11, aacd_const_book11, 289, 2, 16, 0, 0, 12, 9,
     aacd_tables::kBook11Classes},
    {12, aacd_const_bookscl, 121, 1, 60, 1, 60, 19, 18,
     aacd_tables::kBookSclClasses},
};

void PrintTo(const BookParams &b, std::ostream *os) {
  *os << "book " << b.book;
}

std::string book_name(const ::testing::TestParamInfo<BookParams> &info) {
  return info.param.book == 12 ? std::string("ScaleFactor")
                               : "Book" + std::to_string(info.param.book);
}

aacd_huff_table descriptor(const BookParams &b) {
  aacd_huff_table t = {};
  aacd_hufftab(&t, b.codes, b.dim, b.lav, b.is_signed);
  return t;
}

// The entry whose codeword starts the `bits`-bit lookahead, found by
// scanning the whole table: the oracle the decoder's lookups and class walks
// are checked against.
const aacd_huff_entry *scan_entry(const BookParams &b, uint32_t peek,
                                  int bits) {
  for (int i = 0; i < b.entries; ++i) {
    const aacd_huff_entry &e = b.codes[i];
    if ((peek >> (bits - e.length)) == static_cast<uint32_t>(e.code)) {
      return &e;
    }
  }
  return nullptr;
}

// Takes one codeword from the reader by the table scan.
const aacd_huff_entry *read_entry(const BookParams &b, aacd_bitinput_ctx *r) {
  const int bits = b.book == 12 ? 19 : 16;
  const aacd_huff_entry *e = scan_entry(b, aacd_show_bits(r, bits), bits);
  if (e != nullptr) aacd_skip_bits(r, e->length);
  return e;
}

// The fast per-codebook decoder, selected at run time.
using FindFn = aacd_huff::Codeword (*)(uint32_t);
template <int32_t Book>
aacd_huff::Codeword find(uint32_t peek) {
  return aacd_huff::find_codeword<Book>(peek);
}
constexpr FindFn kFind[13] = {nullptr,  find<1>,  find<2>, find<3>, find<4>,
                              find<5>,  find<6>,  find<7>, find<8>, find<9>,
                              find<10>, find<11>, find<12>};

using TupleFn = void (*)(aacd_bitinput_ctx *, int32_t *);
template <int32_t Book>
void tuple(aacd_bitinput_ctx *r, int32_t *q) {
  aacd_huff::decode_tuple<Book>(r, q);
}
constexpr TupleFn kTuple[12] = {nullptr,  tuple<1>, tuple<2>,  tuple<3>,
                                tuple<4>, tuple<5>, tuple<6>,  tuple<7>,
                                tuple<8>, tuple<9>, tuple<10>, tuple<11>};

class Codebook : public ::testing::TestWithParam<BookParams> {};

TEST_P(Codebook, DescriptorDescribesTheBook) {
  const BookParams &b = GetParam();
  const aacd_huff_table t = descriptor(b);
  const int mod = b.is_signed ? 2 * b.lav + 1 : b.lav + 1;
  EXPECT_EQ(t.mod, mod);
  EXPECT_EQ(t.off, b.off);
  EXPECT_EQ(t.size, b.entries);
  EXPECT_EQ(t.dim, b.dim);
  EXPECT_EQ(t.lav, b.lav);
  EXPECT_EQ(t.is_signed, b.is_signed);
  EXPECT_EQ(t.codes, b.codes);
  EXPECT_EQ(b.class_table[b.classes - 1].length, b.longest);

  // aacd_Init builds the same descriptor at position book - 1.
  TestDecoder d;
  const aacd_huff_table &built = d.state->huff[b.book - 1];
  EXPECT_EQ(built.codes, b.codes);
  EXPECT_EQ(built.size, b.entries);
  EXPECT_EQ(built.off, b.off);
}

TEST_P(Codebook, TableIsCanonicalCompleteAndMatchesItsClasses) {
  const BookParams &b = GetParam();
  const aacd_huff_class *classes = b.class_table;
  int32_t code = -1;
  int32_t length = b.codes[0].length;
  int c = -1;
  for (int i = 0; i < b.entries; ++i) {
    const aacd_huff_entry &e = b.codes[i];
    ASSERT_GE(e.length, length) << i;
    EXPECT_EQ(e.code, (code + 1) << (e.length - length)) << "entry " << i;
    if (i == 0 || e.length != length) {
      ++c;
      ASSERT_LT(c, b.classes);
      EXPECT_EQ(classes[c].first_index, i);
      EXPECT_EQ(classes[c].length, e.length);
    }
    code = e.code;
    length = e.length;
    if (i + 1 == b.entries || b.codes[i + 1].length != length) {
      EXPECT_EQ(classes[c].last_code, code) << "class " << c;
    }
  }
  EXPECT_EQ(c + 1, b.classes);
  EXPECT_EQ(code, (1 << length) - 1) << "the last codeword is all ones";
}

TEST_P(Codebook, PackedValuesCoverEveryTupleOnce) {
  const BookParams &b = GetParam();
  std::set<std::vector<int>> tuples;
  for (int i = 0; i < b.entries; ++i) {
    const int32_t value = b.codes[i].value;
    const std::vector<int> elements = syntax::unpack(b.book, value);
    for (int e : elements) {
      EXPECT_LE(e, b.lav);
      EXPECT_GE(e, b.is_signed ? -b.lav : 0);
    }
    tuples.insert(elements);
    const int width = b.dim == 4 ? 4 : 8;
    const int used_bits = b.book == 12 ? 7 : width * b.dim;
    const bool escape =
        b.book == 11 && (elements[0] == 16 || elements[1] == 16);
    EXPECT_EQ(value >> used_bits, escape ? 1 : 0) << "entry " << i;
  }
  EXPECT_EQ(static_cast<int>(tuples.size()), b.entries);
}

// Every codeword, followed by zeros or ones: the decoder finds its value
// and length.
TEST_P(Codebook, EveryCodewordDecodesToItsEntry) {
  const BookParams &b = GetParam();
  const int bits = b.book == 12 ? 19 : 16;
  for (int i = 0; i < b.entries; ++i) {
    const aacd_huff_entry &e = b.codes[i];
    for (uint32_t tail : {0u, 0x7FFFFu}) {
      const uint32_t peek =
          (static_cast<uint32_t>(e.code) << (bits - e.length)) |
          (tail & ((1u << (bits - e.length)) - 1u));
      const aacd_huff::Codeword found = kFind[b.book](peek);
      EXPECT_EQ(found.value, static_cast<uint32_t>(e.value)) << "entry " << i;
      EXPECT_EQ(found.length, e.length) << "entry " << i << " tail " << tail;
    }
  }
}

// The decoder's lookup and class walk give the table scan's answer for every
// lookahead.
TEST_P(Codebook, LookupAgreesWithTheTableForEveryLookahead) {
  const BookParams &b = GetParam();
  const int bits = b.book == 12 ? 19 : 16;
  for (uint32_t peek = 0; peek < (1u << bits); ++peek) {
    const aacd_huff_entry *walk = scan_entry(b, peek, bits);
    ASSERT_NE(walk, nullptr) << peek;
    const aacd_huff::Codeword fast = kFind[b.book](peek);
    ASSERT_EQ(fast.value, static_cast<uint32_t>(walk->value)) << peek;
    ASSERT_EQ(fast.length, walk->length) << peek;
    int signs = 0;
    if (!b.is_signed) {
      for (int e : syntax::unpack(b.book, walk->value)) signs += e != 0;
    }
    ASSERT_EQ(fast.signs, signs) << peek;
  }
}

// Every tuple of a spectrum codebook with every pattern of signs (escape
// elements of codebook 11 with escape magnitudes): decoded values and the
// bits consumed.
class SpectrumCodebook : public ::testing::TestWithParam<BookParams> {};

TEST_P(SpectrumCodebook, EveryTupleWithEverySignPatternRoundTrips) {
  const BookParams &b = GetParam();
  TestDecoder d;
  const int escapes[] = {16, 17, 33, 8191};
  for (int i = 0; i < b.entries; ++i) {
    const std::vector<int> magnitudes =
        syntax::unpack(b.book, b.codes[i].value);
    const int patterns = b.is_signed ? 1 : 1 << b.dim;
    for (int pattern = 0; pattern < patterns; ++pattern) {
      std::vector<int> values = magnitudes;
      for (int j = 0; j < b.dim; ++j) {
        if (values[j] == 16) values[j] = escapes[(i + j + pattern) % 4];
        if ((pattern >> j) & 1) values[j] = -values[j];
      }
      BitWriter w;
      syntax::put_tuple(w, b.book, values);
      const int64_t written = static_cast<int64_t>(w.bit_count());
      w.put(0x5A5A5, 19);
      aacd_bitinput_ctx *r = d.feed(w);
      int32_t q[4] = {99, 99, 99, 99};
      kTuple[b.book](r, q);
      for (int j = 0; j < b.dim; ++j) {
        ASSERT_EQ(q[j], values[j]) << "entry " << i << " pattern " << pattern;
      }
      ASSERT_EQ(d.bits_read(), written) << "entry " << i;
      if (b.dim == 2) {
        EXPECT_EQ(q[2], 99) << "wrote past the tuple";
      }
    }
  }
}

// The tuple lookup against the syntax read step by step (codeword through
// the length classes, then one sign bit per non-zero element of an
// unsigned codebook) from its index followed by zeros: where the codeword
// and its sign bits end within the index, the word gives the signed tuple,
// the bits they take (also as the shift of the word's low six bits, where
// no escape follows) and whether an element is an escape; everywhere else
// it is kTupleOther alone, or for codebooks 4 and 11 it points into their
// second lookup.
//
// The lookups of codebooks 1, 2, 5 and 6 give the tuples read one after
// the other as long as their codewords end within the index, up to the
// most a word holds: the bits they take, the first one's bits alone, the
// lines they give and each tuple's value row.
template <int32_t Book>
void ExpectMultiTupleLookupAgrees(const BookParams &b) {
  using Data = aacd_huff::BookData<Book>;
  constexpr int bits = Data::tuple_bits;
  TestDecoder d;
  for (uint32_t index = 0; index < (1u << bits); ++index) {
    BitWriter w;
    w.put(index, bits);
    aacd_bitinput_ctx *r = d.feed(w);
    std::vector<std::vector<int>> tuples;
    std::vector<int64_t> taken;
    while (static_cast<int>(tuples.size()) < aacd_huff::most_tuples<Book>()) {
      std::vector<int> values = syntax::unpack(b.book, read_entry(b, r)->value);
      if (d.bits_read() > bits) break;
      tuples.push_back(values);
      taken.push_back(d.bits_read());
    }
    const auto word = Data::tuples[index];
    if (tuples.empty()) {
      ASSERT_EQ(word, 0u) << "index " << index;
      continue;
    }
    ASSERT_EQ(aacd_huff::multi_taken(word), taken.back()) << "index " << index;
    ASSERT_EQ(aacd_huff::multi_first_bits(word), taken[0]) << index;
    ASSERT_EQ(aacd_huff::multi_lines(word),
              static_cast<int>(tuples.size()) * b.dim)
        << "index " << index;
    for (size_t k = 0; k < tuples.size(); ++k) {
      const int32_t *row = aacd_huff::multi_row<Book>(word, int32_t(k));
      for (int j = 0; j < b.dim; ++j) {
        ASSERT_EQ(row[j], tuples[k][j])
            << "index " << index << " tuple " << k << " element " << j;
      }
    }
  }
}

// Reads a tuple (codeword, then its sign bits) from the first `bits` bits
// of `pattern` followed by zeros and checks it against a single-tuple
// lookup word; false (with a failure) where they differ.  Where the tuple
// ends beyond `bits`, the word must be 0, or with a second lookup
// `beyond` tells it may end there.
template <int32_t Book>
::testing::AssertionResult SingleWordAgrees(const BookParams &b,
                                            uint32_t pattern, int bits,
                                            uint32_t word, bool *beyond) {
  TestDecoder d;
  BitWriter w;
  w.put(pattern, bits);
  aacd_bitinput_ctx *r = d.feed(w);
  std::vector<int> values = syntax::unpack(b.book, read_entry(b, r)->value);
  bool escape = false;
  for (int &v : values) {
    if (!b.is_signed && v != 0 && aacd_get_bit(r) != 0) v = -v;
    escape = escape || (b.book == 11 && (v == 16 || v == -16));
  }
  const int64_t taken = d.bits_read();
  *beyond = taken > bits;
  if (*beyond) {
    if (word == aacd_huff::kTupleOther) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "word for a longer tuple";
  }
  if (aacd_huff::tuple_taken(word) != taken) {
    return ::testing::AssertionFailure() << "bits taken";
  }
  if (aacd_huff::tuple_other(word) != escape) {
    return ::testing::AssertionFailure() << "escape";
  }
  if (!escape && aacd_huff::tuple_shift(word) != taken) {
    return ::testing::AssertionFailure() << "shift";
  }
  for (int j = 0; j < b.dim; ++j) {
    if (aacd_huff::tuple_element<Book>(word, j) != values[j]) {
      return ::testing::AssertionFailure() << "element " << j;
    }
  }
  return ::testing::AssertionSuccess();
}

// The second lookup's words agree with the tuple read from the index and
// the second lookup's bits; every tuple ends within them.
template <int32_t Book>
void ExpectSingleTupleLookupAgrees(const BookParams &b) {
  using Data = aacd_huff::BookData<Book>;
  using Second = aacd_huff::SecondLookup<Book>;
  constexpr int bits = Data::tuple_bits;
  for (uint32_t index = 0; index < (1u << bits); ++index) {
    const uint32_t word = Data::tuples[index];
    bool beyond = false;
    if (Second::bits > 0 && aacd_huff::tuple_taken(word) == 0) {
      ASSERT_TRUE(aacd_huff::tuple_other(word)) << "index " << index;
      for (uint32_t extra = 0; extra < (1u << Second::bits); ++extra) {
        const uint32_t longer =
            Second::tuples[aacd_huff::tuple_other_index(word) + extra];
        ASSERT_TRUE(SingleWordAgrees<Book>(b, index << Second::bits | extra,
                                           bits + Second::bits, longer,
                                           &beyond))
            << "index " << index << " extra " << extra;
        ASSERT_FALSE(beyond) << "index " << index << " extra " << extra;
      }
      continue;
    }
    ASSERT_TRUE(SingleWordAgrees<Book>(b, index, bits, word, &beyond))
        << "index " << index;
    ASSERT_FALSE(Second::bits > 0 && beyond) << "index " << index;
  }
}

template <int32_t Book>
void ExpectTupleLookupAgrees(const BookParams &b) {
  if constexpr (aacd_huff::BookData<Book>::multi) {
    ExpectMultiTupleLookupAgrees<Book>(b);
  } else {
    ExpectSingleTupleLookupAgrees<Book>(b);
  }
}

using LookupCheck = void (*)(const BookParams &);
constexpr LookupCheck kTupleLookupChecks[12] = {
    nullptr,
    ExpectTupleLookupAgrees<1>,
    ExpectTupleLookupAgrees<2>,
    ExpectTupleLookupAgrees<3>,
    ExpectTupleLookupAgrees<4>,
    ExpectTupleLookupAgrees<5>,
    ExpectTupleLookupAgrees<6>,
    ExpectTupleLookupAgrees<7>,
    ExpectTupleLookupAgrees<8>,
    ExpectTupleLookupAgrees<9>,
    ExpectTupleLookupAgrees<10>,
    ExpectTupleLookupAgrees<11>,
};

TEST_P(SpectrumCodebook, TupleLookupAgreesWithTheReaderForEveryIndex) {
  kTupleLookupChecks[GetParam().book](GetParam());
}

// The scale factor lookup against the table for every index.
TEST(ScaleFactorLookup, AgreesWithTheTableForEveryIndex) {
  constexpr int bits = aacd_tables::kScaleFactorLookupBits;
  for (uint32_t index = 0; index < (1u << bits); ++index) {
    const uint32_t peek = index << (19 - bits);
    const aacd_huff_entry *walk = scan_entry(kBooks[11], peek, 19);
    const uint32_t word = aacd_tables::kBookSclFastLookup[index];
    if (walk->length > bits) {
      ASSERT_EQ(word, 0u) << index;
    } else {
      ASSERT_EQ(word & 31u, static_cast<uint32_t>(walk->length)) << index;
      ASSERT_EQ(word >> 5, static_cast<uint32_t>(walk->value)) << index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllBooks, Codebook, ::testing::ValuesIn(kBooks),
                         book_name);
INSTANTIATE_TEST_SUITE_P(Books1To11, SpectrumCodebook,
                         ::testing::ValuesIn(kBooks, kBooks + 11), book_name);

TEST(CodebookDescriptor, SizeIsModToTheDim) {
  const aacd_huff_entry other[1] = {{0, 1, 0}};
  aacd_huff_table t = {};
  aacd_hufftab(&t, other, 4, 2, 0);
  EXPECT_EQ(t.mod, 3);
  EXPECT_EQ(t.size, 81);
  aacd_hufftab(&t, other, 0, 60, 1);
  EXPECT_EQ(t.size, 1);
  EXPECT_EQ(t.mod, 121);
}

// Codewords of the standard's tables, written bit by bit.
struct KnownCodeword {
  int book;
  const char *bits;
  std::vector<int> tuple;  // scale factor book: the codebook index
};

TEST(KnownCodewords, DecodeToTheirTuples) {
  const KnownCodeword cases[] = {
      {12, "0", {60}},        {12, "1111111111111111111", {13}},
      {1, "0", {0, 0, 0, 0}}, {1, "10000", {1, 0, 0, 0}},
      {11, "0000", {0, 0}},
  };
  TestDecoder d;
  for (const KnownCodeword &c : cases) {
    BitWriter w;
    for (const char *p = c.bits; *p != '\0'; ++p) w.bit(*p == '1');
    aacd_bitinput_ctx *r = d.feed(w);
    if (c.book == 12) {
      EXPECT_EQ(aacd_huff::decode_scale_factor(r), c.tuple[0]) << c.bits;
    } else {
      int32_t q[4] = {};
      kTuple[c.book](r, q);
      EXPECT_EQ(std::vector<int>(q, q + c.tuple.size()), c.tuple) << c.bits;
    }
    EXPECT_EQ(d.bits_read(), static_cast<int64_t>(std::string(c.bits).size()))
        << c.bits;
  }
}

// Codebook 11 escapes written bit by bit after the codeword of (16, 0) and
// its sign bit.
TEST(Escapes, PrefixAndWordGiveTheMagnitude) {
  std::string ones26(26, '1');
  std::string ones27(27, '1');
  std::string ones40(40, '1');
  const std::string cases_bits[] = {
      "00000",    // N = 4, word 0
      "1000001",  // N = 5, word 1
      "11110"
      "00000000",  // N = 8
      "111111110"
      "111111111111",                       // N = 12: the largest allowed
      ones26 + "0" + std::string(30, '1'),  // N = 30: the largest int32
      // Longer prefixes: all N word bits are read; the value is 2^30 plus
      // the word's leading 30 bits.
      ones27 + "0" + std::string(31, '1'),
      ones40 + "0" + "1" + std::string(43, '0'),
  };
  const int32_t values[] = {
      16, 33, 256, 8191, INT32_MAX, INT32_MAX, (1 << 30) + (1 << 29)};
  TestDecoder d;
  const aacd_huff_entry &e = syntax::entry_for(11, {16, 0});
  for (size_t i = 0; i < std::size(values); ++i) {
    for (int sign = 0; sign < 2; ++sign) {
      BitWriter w;
      syntax::put_entry(w, e);
      w.bit(static_cast<uint32_t>(sign));
      for (char ch : cases_bits[i]) w.bit(ch == '1');
      const int64_t written = static_cast<int64_t>(w.bit_count());
      aacd_bitinput_ctx *r = d.feed(w);
      int32_t q[2] = {};
      aacd_huff::decode_tuple<11>(r, q);
      EXPECT_EQ(q[0], sign ? -values[i] : values[i]) << cases_bits[i];
      EXPECT_EQ(q[1], 0);
      EXPECT_EQ(d.bits_read(), written) << cases_bits[i];
    }
  }
}

// Both elements escaped: both sign bits come first, then the escapes in
// element order.
TEST(Escapes, SignBitsPrecedeBothEscapes) {
  TestDecoder d;
  BitWriter w;
  syntax::put_entry(w, syntax::entry_for(11, {16, 16}));
  w.bit(1).bit(0);              // first negative, second positive
  w.put(0b1000001, 7);          // 33
  w.put(0b11110, 5).put(3, 8);  // 259
  aacd_bitinput_ctx *r = d.feed(w);
  int32_t q[2] = {};
  aacd_huff::decode_tuple<11>(r, q);
  EXPECT_EQ(q[0], -33);
  EXPECT_EQ(q[1], 259);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
}

// A codeword that ends exactly at the end of the input: its lookahead reads
// zero bits past the end and it still decodes; the next read runs out.
TEST(EndOfInput, LastCodewordDecodesFromZeroFilledLookahead) {
  TestDecoder d;
  BitWriter w;
  for (int i = 0; i < 11; ++i) w.bit(0);  // eleven (0, 0, 0, 0)
  w.put(0b10000, 5);                      // (1, 0, 0, 0), bits 11..15
  aacd_bitinput_ctx *r = d.feed(w, 0);
  int32_t q[4] = {};
  for (int i = 0; i < 11; ++i) aacd_huff::decode_tuple<1>(r, q);
  aacd_huff::decode_tuple<1>(r, q);
  EXPECT_EQ(std::vector<int32_t>(q, q + 4), (std::vector<int32_t>{1, 0, 0, 0}));
  EXPECT_EQ(r->end_of_input, 0u);
  aacd_huff::decode_tuple<1>(r, q);
  EXPECT_EQ(std::vector<int32_t>(q, q + 4), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_NE(r->end_of_input, 0u);
}

}  // namespace
