// SPDX-License-Identifier: BSD-2-Clause
// Huffman codeword decoding for scale factors and quantised spectra.
//
// A codeword is found from a fixed lookahead (19 bits for the scale factor
// codebook, 16 for the spectrum codebooks, at least the longest codeword):
// a first-level table resolves every codeword of up to kLookupBits bits with
// one load; longer ones walk the codebook's length classes, each class the
// codewords of one length, until the lookahead's prefix of that length is
// not above the class's last codeword.  The codes are canonical, so the
// entry is then the class's first entry plus the distance to its first code.
//
// The long runs of scale factors and spectral data read through a cursor
// over the reader's input (bitreader.h) and take a faster way: a wider
// lookup per codebook whose words give a scale factor's index and length,
// or a whole spectral tuple with its sign bits already applied and the
// bits codeword and signs take, so that most tuples cost one load and one
// shift.  The short tuples of codebooks 1, 2, 5 and 6 come several to a
// word, so that one load and one shift serve them all.  What these
// lookups do not resolve (longer codewords, sign bits beyond the index,
// escapes) goes the way above.  The line decoders store the quantised
// values, or each line dequantised and scaled by its band's gain.
//
// The per-codebook code is a template, so each codebook's tuple size, value
// offset, sign handling and tables are compile-time constants.  Both ways,
// and the reader and the cursor, read the same bits and leave the reader
// alike.
#ifndef AACD_SPECTRAL_HUFFMAN_DECODE_H
#define AACD_SPECTRAL_HUFFMAN_DECODE_H

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

#include "aacd_state.h"
#include "bitreader.h"
#include "cpu_path.h"
#include "dequantise.h"
#include "tables/huffman_classes.h"
#include "tables/huffman_codebooks.h"
#include "tables/power_table.h"
#include "tables/quant_tables.h"
#include "tables/signed_powers.h"

namespace aacd_huff {

// Codebook numbers as the decoder uses them: 1..11 and the scale factors.
constexpr int32_t kScaleFactorBook = 12;
constexpr int32_t kSpectrumPeekBits = 16;
constexpr int32_t kScaleFactorPeekBits = 19;

// An escape prefix of n ones gives a word of 4 + n bits; ISO/IEC 13818-7
// allows n <= 8 (|value| <= 8191).  Longer prefixes and their words are
// still consumed in full, as the syntax reads them, so that the rest of the
// frame stays in step; but from 31 word bits on (n >= 27), where 2^N + word
// no longer fits an int32, the value is 2^30 plus the word's leading 30
// bits.  Such streams are invalid; the cap only keeps the arithmetic
// defined.
constexpr int32_t kMaxEscapeBits = 30;

// ------------------------------------------------------------------------
// Reading through the reader or through a cursor

AACD_INLINE uint32_t show_bits(const aacd_bitinput_ctx *r, int32_t n) {
  return aacd_show_bits(r, n);
}
AACD_INLINE uint32_t show_bits(aacd_bit_cursor *c, int32_t n) {
  return aacd_cursor_show(c, n);
}
AACD_INLINE void skip_bits(aacd_bitinput_ctx *r, int32_t n) {
  aacd_skip_bits(r, n);
}
AACD_INLINE void skip_bits(aacd_bit_cursor *c, int32_t n) {
  aacd_cursor_skip(c, n);
}
AACD_INLINE uint32_t get_bits(aacd_bitinput_ctx *r, int32_t n) {
  return aacd_get_bits(r, n);
}
AACD_INLINE uint32_t get_bits(aacd_bit_cursor *c, int32_t n) {
  return aacd_cursor_get(c, n);
}

// ------------------------------------------------------------------------
// The length-class walk (any codebook, any starting class)

// Walks the classes from `first` to `last` (inclusive; the last class of a
// codebook ends with the all-ones codeword, so the walk always matches) and
// returns the entry of the codeword at the top of the peek_bits lookahead.
AACD_INLINE const aacd_huff_entry *walk_classes(uint32_t peek,
                                                int32_t peek_bits,
                                                const aacd_huff_class *first,
                                                const aacd_huff_class *last,
                                                const aacd_huff_entry *codes) {
  const aacd_huff_class *c = first;
  uint32_t v = peek >> (peek_bits - c->length);
  while (c != last && v > static_cast<uint32_t>(c->last_code)) {
    ++c;
    v = peek >> (peek_bits - c->length);
  }
  const uint32_t distance =
      v - static_cast<uint32_t>(codes[c->first_index].code);
  return &codes[c->first_index + static_cast<int32_t>(distance)];
}

// ------------------------------------------------------------------------
// Per-codebook constants

constexpr int32_t kLav[13] = {0, 1, 1, 2, 2, 4, 4, 7, 7, 12, 12, 16, 60};

constexpr bool is_signed_book(int32_t book) {
  return book == 1 || book == 2 || book == 5 || book == 6 ||
         book == kScaleFactorBook;
}
constexpr int32_t book_dim(int32_t book) {
  return book == kScaleFactorBook ? 1 : book <= 4 ? 4 : 2;
}
constexpr int32_t book_off(int32_t book) {
  return is_signed_book(book) ? kLav[book] : 0;
}
constexpr int32_t peek_bits(int32_t book) {
  return book == kScaleFactorBook ? kScaleFactorPeekBits : kSpectrumPeekBits;
}
// Codebooks whose codeword plus all sign bits always fit the 16-bit
// lookahead take their sign bits from it; codebooks 3 and 9 cannot.
constexpr bool signs_in_peek(int32_t book) {
  return book == 4 || book == 7 || book == 8 || book == 10 || book == 11;
}

template <int32_t Book>
struct BookData;

#define AACD_BOOK_DATA(N, TABLES, CODES)                                 \
  template <>                                                            \
  struct BookData<N> {                                                   \
    static constexpr const auto &classes = aacd_tables::TABLES##Classes; \
    static constexpr const auto &lookup = aacd_tables::TABLES##Lookup;   \
    static constexpr const aacd_huff_entry *codes = CODES;               \
  }
// The tables every spectrum codebook has: its tuple lookup, whose words
// give several tuples (multi) or one, and the table of the value rows they
// give (none for the single-tuple pair codebooks, whose words hold the
// values).
#define AACD_SPECTRUM_BOOK_FIELDS(TABLES, CODES, MULTI)                 \
  static constexpr const auto &classes = aacd_tables::TABLES##Classes;  \
  static constexpr const auto &lookup = aacd_tables::TABLES##Lookup;    \
  static constexpr const aacd_huff_entry *codes = CODES;                \
  static constexpr const auto &tuples = aacd_tables::TABLES##Tuples;    \
  static constexpr int32_t tuple_bits = aacd_tables::TABLES##TupleBits; \
  static constexpr bool multi = MULTI
#define AACD_ROW_BOOK_DATA(N, TABLES, CODES, MULTI, VALUES)    \
  template <>                                                  \
  struct BookData<N> {                                         \
    AACD_SPECTRUM_BOOK_FIELDS(TABLES, CODES, MULTI);           \
    static constexpr const auto &values = aacd_tables::VALUES; \
  }
#define AACD_PAIR_BOOK_DATA(N, TABLES, CODES)        \
  template <>                                        \
  struct BookData<N> {                               \
    AACD_SPECTRUM_BOOK_FIELDS(TABLES, CODES, false); \
  }
AACD_ROW_BOOK_DATA(1, kBook1, aacd_const_book1, true, kSignedQuadValues);
AACD_ROW_BOOK_DATA(2, kBook2, aacd_const_book2, true, kSignedQuadValues);
AACD_ROW_BOOK_DATA(3, kBook3, aacd_const_book3, false, kSignedQuadValues2);
AACD_ROW_BOOK_DATA(4, kBook4, aacd_const_book4, false, kSignedQuadValues2);
AACD_ROW_BOOK_DATA(5, kBook5, aacd_const_book5, true, kSignedPairValues);
AACD_ROW_BOOK_DATA(6, kBook6, aacd_const_book6, true, kSignedPairValues);
AACD_PAIR_BOOK_DATA(7, kBook7, aacd_const_book7);
AACD_PAIR_BOOK_DATA(8, kBook8, aacd_const_book8);
AACD_PAIR_BOOK_DATA(9, kBook9, aacd_const_book9);
AACD_PAIR_BOOK_DATA(10, kBook10, aacd_const_book10);
AACD_PAIR_BOOK_DATA(11, kBook11, aacd_const_book11);
AACD_BOOK_DATA(12, kBookScl, aacd_const_bookscl);
#undef AACD_PAIR_BOOK_DATA
#undef AACD_ROW_BOOK_DATA
#undef AACD_SPECTRUM_BOOK_FIELDS
#undef AACD_BOOK_DATA

template <int32_t Book>
constexpr int32_t num_classes() {
  return static_cast<int32_t>(std::size(BookData<Book>::classes));
}

// The first class the lookup cannot resolve (longer than kLookupBits); for a
// codebook without such classes the whole walk (never taken).
template <int32_t Book>
constexpr int32_t first_long_class() {
  for (int32_t i = 0; i < num_classes<Book>(); ++i) {
    if (BookData<Book>::classes[i].length > aacd_tables::kLookupBits) return i;
  }
  return 0;
}

template <int32_t Book>
constexpr int32_t longest_codeword() {
  return BookData<Book>::classes[num_classes<Book>() - 1].length;
}

static_assert(longest_codeword<4>() + 4 <= kSpectrumPeekBits &&
                  longest_codeword<7>() + 2 <= kSpectrumPeekBits &&
                  longest_codeword<8>() + 2 <= kSpectrumPeekBits &&
                  longest_codeword<10>() + 2 <= kSpectrumPeekBits &&
                  longest_codeword<11>() + 2 <= kSpectrumPeekBits,
              "codeword and sign bits must fit the lookahead");
static_assert(longest_codeword<3>() <= kSpectrumPeekBits &&
                  longest_codeword<9>() <= kSpectrumPeekBits &&
                  longest_codeword<kScaleFactorBook>() <= kScaleFactorPeekBits,
              "codewords must fit the lookahead");

// ------------------------------------------------------------------------
// Codeword decoding

struct Codeword {
  uint32_t value;  // packed value
  int32_t length;  // codeword bits
  int32_t signs;   // sign bits that follow (unsigned codebooks)
};

// Non-zero elements of a packed tuple, i.e. its sign bits.
template <int32_t Book>
AACD_INLINE int32_t sign_count(uint32_t value) {
  if constexpr (is_signed_book(Book)) {
    return 0;
  } else {
    constexpr int32_t width = book_dim(Book) == 4 ? 4 : 8;
    constexpr uint32_t mask = (1u << width) - 1u;
    int32_t n = 0;
    for (int32_t j = 0; j < book_dim(Book); ++j) {
      n += ((value >> (width * j)) & mask) != 0 ? 1 : 0;
    }
    return n;
  }
}

// The codeword at the top of a lookahead of peek_bits(Book) bits.
template <int32_t Book>
AACD_INLINE Codeword find_codeword(uint32_t peek) {
  using Data = BookData<Book>;
  constexpr int32_t bits = peek_bits(Book);
  const uint32_t word = Data::lookup[peek >> (bits - aacd_tables::kLookupBits)];
  if (__builtin_expect(word != 0, 1)) {
    return {word & 0xFFFFFu, static_cast<int32_t>(word >> 24),
            static_cast<int32_t>((word >> 20) & 0xFu)};
  }
  const aacd_huff_entry *entry =
      walk_classes(peek, bits, &Data::classes[first_long_class<Book>()],
                   &Data::classes[num_classes<Book>() - 1], Data::codes);
  const uint32_t value = static_cast<uint32_t>(entry->value);
  return {value, entry->length, sign_count<Book>(value)};
}

// One scale factor codeword: its codebook index 0..120 (difference + 60).
template <typename Bits>
AACD_INLINE int32_t decode_scale_factor(Bits *r) {
  const Codeword c =
      find_codeword<kScaleFactorBook>(show_bits(r, kScaleFactorPeekBits));
  skip_bits(r, c.length);
  return static_cast<int32_t>(c.value);
}

// One scale factor codeword through a cursor: codewords of up to
// kScaleFactorLookupBits bits (nearly all of them) from one load of the
// wider lookup, which gives the index and the length directly.
AACD_INLINE int32_t decode_scale_factor(aacd_bit_cursor *c) {
  aacd_cursor_refill(c);  // at least 56 bits: every codeword fits
  const uint32_t word = aacd_tables::kBookSclFastLookup
      [c->window >> (64 - aacd_tables::kScaleFactorLookupBits)];
  if (__builtin_expect(word != 0, 1)) {
    aacd_cursor_consume(c, static_cast<int32_t>(word & 31u));
    return static_cast<int32_t>(word >> 5);
  }
  const Codeword cw = find_codeword<kScaleFactorBook>(
      static_cast<uint32_t>(c->window >> (64 - kScaleFactorPeekBits)));
  aacd_cursor_consume(c, cw.length);
  return static_cast<int32_t>(cw.value);
}

// For runs of scale factor codewords: the lookup index of a cursor's next
// bits, to be taken while the cursor holds at least
// kScaleFactorLookupBits valid bits.
AACD_INLINE uint64_t scale_factor_index(const aacd_bit_cursor *c) {
  return c->window >> (64 - aacd_tables::kScaleFactorLookupBits);
}

// The fast lookup as the runs use it: per kScaleFactorLookupBits
// lookahead, the bits of its first codeword and the difference it codes
// (index - 60) as separate bytes, so that each takes one load and no
// masking; bits 0 marks a codeword longer than the lookup.
struct ScaleFactorCode {
  uint8_t bits;
  int8_t difference;
};

struct ScaleFactorCodeTable {
  ScaleFactorCode entry[1u << aacd_tables::kScaleFactorLookupBits];
};

constexpr ScaleFactorCodeTable make_scale_factor_codes() {
  constexpr int32_t offset = kLav[kScaleFactorBook];  // a difference of 0
  ScaleFactorCodeTable t{};
  for (uint32_t i = 0; i < std::size(t.entry); ++i) {
    const uint32_t word = aacd_tables::kBookSclFastLookup[i];
    t.entry[i] = {
        static_cast<uint8_t>(word & 31u),
        static_cast<int8_t>(static_cast<int32_t>(word >> 5) - offset)};
  }
  return t;
}

inline constexpr ScaleFactorCodeTable kScaleFactorCodes =
    make_scale_factor_codes();

// One scale factor codeword of such a run, from the index of the cursor's
// next bits, without a refill: the cursor holds at least 19 valid bits
// (enough for any codeword) and keeps at least kScaleFactorLookupBits
// after it, for the index of the following bits, which is updated.  A
// refill leaves 56 bits, so two codewords of at most 19 bits can follow
// it this way, the second one's refill coming after it.  Returns the
// difference the codeword codes.
AACD_INLINE int32_t decode_scale_factor_step(aacd_bit_cursor *c,
                                             uint64_t *index) {
  const ScaleFactorCode &code = kScaleFactorCodes.entry[*index];
  int32_t difference;
  if (__builtin_expect(code.bits != 0, 1)) {
    aacd_cursor_consume(c, code.bits);
    difference = code.difference;
  } else {
    const Codeword cw = find_codeword<kScaleFactorBook>(
        static_cast<uint32_t>(c->window >> (64 - kScaleFactorPeekBits)));
    aacd_cursor_consume(c, cw.length);
    difference = static_cast<int32_t>(cw.value) - kLav[kScaleFactorBook];
  }
  *index = scale_factor_index(c);
  return difference;
}

static_assert(56 - 2 * kScaleFactorPeekBits >=
                  aacd_tables::kScaleFactorLookupBits,
              "two scale factor codewords per refill must leave the index");

// One scale factor codeword of such a run (the cursor refilled since the
// codeword before it, or one step before that), then a refill: the index
// of the following bits is taken before the refill, so that the refill
// stays off the chain from one codeword to the next.
AACD_INLINE int32_t decode_scale_factor_run(aacd_bit_cursor *c,
                                            uint64_t *index) {
  const int32_t difference = decode_scale_factor_step(c, index);
  aacd_cursor_refill(c);
  return difference;
}

// The N-bit escape word, N - 16 high bits and then 16 (any N >= 1), with
// the value it gives: 2^N + word, or for N above kMaxEscapeBits 2^30 plus
// the word's leading 30 bits.  The high bits are taken in reads of at most
// 16 bits, so that reads of any width stay within both readers' limits.
template <typename Bits>
AACD_INLINE int32_t read_escape_word(Bits *r, int64_t n) {
  if (n <= 16) {
    const uint32_t word = get_bits(r, static_cast<int32_t>(n));
    return static_cast<int32_t>((1u << n) + word);
  }
  uint32_t lead = 0;  // the first min(N, 30) bits of the word
  int64_t lead_bits = 0;
  for (int64_t left = n; left > 0;) {
    const int32_t chunk =
        static_cast<int32_t>(left > 16 && left % 16 != 0 ? left % 16 : 16);
    const uint32_t bits = get_bits(r, chunk);
    for (int32_t i = chunk - 1; i >= 0 && lead_bits < kMaxEscapeBits; --i) {
      lead = (lead << 1) | ((bits >> i) & 1u);
      ++lead_bits;
    }
    left -= chunk;
  }
  const int32_t width =
      n < kMaxEscapeBits ? static_cast<int32_t>(n) : kMaxEscapeBits;
  return static_cast<int32_t>((1u << width) + lead);
}

// The escape sequence of codebook 11: a prefix of ones ending in a zero,
// then a word of 4 + (number of ones) bits; the value is 2^N + word.
template <typename Bits>
AACD_INLINE int32_t read_escape(Bits *r) {
  int64_t n = 4;
  while (get_bits(r, 1) != 0) ++n;
  return read_escape_word(r, n);
}

// Prefixes of at most this many ones, whose whole escape sequence (ones,
// zero, word of 4 + ones bits) fits the window after a refill: every
// escape of a valid stream (at most 8 ones).
constexpr int32_t kShortEscapeOnes = 12;

// An escape sequence of a longer prefix (no valid stream has one), through
// a cursor: the prefix is counted from 32-bit lookaheads (clz of the
// inverted bits) instead of bit by bit, with the same bits consumed and the
// same value; off the hot loop.
__attribute__((noinline)) inline int32_t read_long_escape(aacd_bit_cursor *c) {
  int64_t ones = 0;
  for (;;) {
    const uint32_t peek = aacd_cursor_show(c, 32);
    const int32_t run = peek == 0xFFFFFFFFu ? 32 : __builtin_clz(~peek);
    aacd_cursor_skip(c, run);
    ones += run;
    if (run < 32) break;
  }
  aacd_cursor_skip(c, 1);  // the zero that ends the prefix
  return read_escape_word(c, 4 + ones);
}

// The escape sequence read through a cursor: the prefix counted from the
// 64-bit window (clz of the inverted bits), and a short sequence taken in
// one step: the word of 4 + ones bits follows the ones and their ending
// zero, so setting that zero to one gives 2^N + word as the window's top
// N + 1 bits after the ones.  Same bits and value as the reader's
// read_escape.
AACD_INLINE int32_t read_escape(aacd_bit_cursor *c) {
  constexpr int32_t longest = 2 * kShortEscapeOnes + 5;
  if (c->bits < longest) aacd_cursor_refill(c);
  const uint64_t window = c->window;
  const int32_t lead = __builtin_clzll(~window | 1u);
  if (__builtin_expect(lead > kShortEscapeOnes, 0)) {
    aacd_bit_cursor spilled = *c;
    const int32_t value = read_long_escape(&spilled);
    *c = spilled;
    return value;
  }
  const int32_t n = 4 + lead;
  const uint64_t marked = (window << lead) | (uint64_t{1} << 63);
  aacd_cursor_consume(c, 2 * lead + 5);
  return static_cast<int32_t>(marked >> (63 - n));
}

// Element v of a codebook 11 tuple, +-16 standing for an escape, with its
// escape sequence read.
AACD_INLINE int32_t escaped_element(aacd_bit_cursor *c, int32_t v) {
  if (v != 16 && v != -16) return v;
  const int32_t e = read_escape(c);
  return v < 0 ? -e : e;
}

// Negates x when sign is 1.
AACD_INLINE int32_t apply_sign(int32_t x, uint32_t sign) {
  const int32_t s = static_cast<int32_t>(sign & 1u);
  return (x ^ -s) + s;
}

// Decodes one tuple of a spectrum codebook with its sign bits and escapes
// into q[0 .. dim - 1].
//
// Through a cursor the lookahead is 32 bits, which holds the codeword and
// all its sign bits for every codebook, so the sign bits always come from
// it; the reader reads those of codebooks 3 and 9 one by one.  The sign
// bits are assigned without branches: the k-th non-zero element takes the
// k-th sign bit.
template <int32_t Book, typename Bits>
AACD_INLINE void decode_tuple(Bits *r, int32_t *q) {
  constexpr int32_t dim = book_dim(Book);
  constexpr int32_t width = dim == 4 ? 4 : 8;
  constexpr uint32_t mask = (1u << width) - 1u;
  constexpr bool wide = std::is_same_v<Bits, aacd_bit_cursor>;
  constexpr int32_t peek_width = wide ? 32 : kSpectrumPeekBits;
  const uint32_t peek = show_bits(r, peek_width);
  const Codeword c =
      find_codeword<Book>(peek >> (peek_width - kSpectrumPeekBits));

  int32_t v[dim];
  for (int32_t j = 0; j < dim; ++j) {
    v[j] =
        static_cast<int32_t>((c.value >> (width * j)) & mask) - book_off(Book);
  }

  if constexpr (is_signed_book(Book)) {
    skip_bits(r, c.length);
  } else if constexpr (wide || signs_in_peek(Book)) {
    // The sign bits follow the codeword in the lookahead, the first
    // non-zero element's bit first.
    const int32_t used = c.length + c.signs;
    const uint32_t signs = peek >> (peek_width - used);
    int32_t left = c.signs;
    for (int32_t j = 0; j < dim; ++j) {
      const int32_t nonzero = v[j] != 0 ? 1 : 0;
      left -= nonzero;
      v[j] = apply_sign(v[j], (signs >> left) & static_cast<uint32_t>(nonzero));
    }
    skip_bits(r, used);
  } else {
    skip_bits(r, c.length);
    for (int32_t j = 0; j < dim; ++j) {
      if (v[j] != 0) v[j] = apply_sign(v[j], get_bits(r, 1));
    }
  }

  if constexpr (Book == AACD_ESC_HCB) {
    for (int32_t j = 0; j < dim; ++j) {
      if (v[j] == 16) {
        v[j] = read_escape(r);
      } else if (v[j] == -16) {
        v[j] = -read_escape(r);
      }
    }
  }

  for (int32_t j = 0; j < dim; ++j) q[j] = v[j];
}

// ------------------------------------------------------------------------
// Spectral lines through a cursor

// The fields of a single-tuple lookup word (codebooks 3, 4, 7..11).  A
// word that gives its tuple whole has the bits the tuple takes in bits
// 0..3, bits 4 and 5 clear, so that the window shifts by the word's low six
// bits as they are (the shift instructions of x86-64 and Arm use no more),
// and the tuple from bit 6 on: a row of kSignedQuadValues2, or two 5-bit
// elements.  Other words have kTupleOther set: codebook 11's tuples with
// escapes (the bits they take, and the row of kBook11EscapePairs from bit
// 5 on), or with 0 bits taken the first of their entries in the second
// lookup (codebooks 4 and 11) or a tuple that ends further on.
constexpr uint32_t kTupleTakenMask = 15;
constexpr uint32_t kTupleOther = 1u << 4;
constexpr int32_t kTupleOtherShift = 5;
constexpr int32_t kTupleValueShift = 6;
constexpr int32_t kPairFieldBits = 5;

AACD_INLINE int32_t tuple_taken(uint32_t word) {
  return static_cast<int32_t>(word & kTupleTakenMask);
}
AACD_INLINE bool tuple_other(uint32_t word) {
  return (word & kTupleOther) != 0;
}
AACD_INLINE uint32_t tuple_other_index(uint32_t word) {
  return word >> kTupleOtherShift;
}
// The bits a word that gives its tuple whole takes, as a shift count: its
// low six bits (the compiler drops the mask of a 64-bit shift).
AACD_INLINE int32_t tuple_shift(uint32_t word) {
  return static_cast<int32_t>(word & 63u);
}

// Element j of a single-tuple lookup word that gives its tuple (codebook
// 11: also of one with escapes, which stand as +-16).
template <int32_t Book>
AACD_INLINE int32_t tuple_element(uint32_t word, int32_t j) {
  if constexpr (book_dim(Book) == 4) {
    return BookData<Book>::values[word >> kTupleValueShift][j];
  } else {
    if constexpr (Book == AACD_ESC_HCB) {
      if (tuple_other(word)) {
        return aacd_tables::kBook11EscapePairs[tuple_other_index(word)][j];
      }
    }
    const uint32_t field_top =
        word << (32 - kTupleValueShift - kPairFieldBits * (j + 1));
    return static_cast<int32_t>(field_top) >> (32 - kPairFieldBits);
  }
}

// A tuple whose codeword and sign bits do not end within the tuple lookup:
// decoded from the codeword lookup and the length classes, off the hot loop.
template <int32_t Book>
__attribute__((noinline)) void decode_tuple_long_way(aacd_bit_cursor *c,
                                                     int32_t *q) {
  decode_tuple<Book>(c, q);
}

// decode_tuple_long_way for the lines loops, whose cursor the compiler keeps
// in registers: the call works on a spilled copy.
template <int32_t Book>
AACD_INLINE void decode_long_tuple(aacd_bit_cursor *local, int32_t *q) {
  aacd_bit_cursor spilled = *local;
  decode_tuple_long_way<Book>(&spilled, q);
  *local = spilled;
}

// The fields of a multi-tuple lookup word (codebooks 1, 2, 5, 6).
constexpr uint32_t kMultiTakenMask = 15;  // 0: the first tuple ends further on
constexpr int32_t kMultiFirstShift = 4;   // bits of the first tuple alone
constexpr int32_t kMultiLinesShift = 8;   // lines the word's tuples give
constexpr int32_t kMultiRowShift = 16;    // tuple k's value row at 16 + 8k

// Tuples a multi-tuple lookup word can give: six in 64-bit words, two in
// 32-bit ones.
template <int32_t Book>
constexpr int32_t most_tuples() {
  return sizeof(BookData<Book>::tuples[0]) == 8 ? 6 : 2;
}

template <typename Word>
AACD_INLINE int32_t multi_taken(Word word) {
  return static_cast<int32_t>(word & kMultiTakenMask);
}
template <typename Word>
AACD_INLINE int32_t multi_first_bits(Word word) {
  return static_cast<int32_t>((word >> kMultiFirstShift) & kMultiTakenMask);
}
template <typename Word>
AACD_INLINE int32_t multi_lines(Word word) {
  return static_cast<int32_t>((word >> kMultiLinesShift) & 0xFFu);
}

// The value row of tuple k of a multi-tuple lookup word.
template <int32_t Book, typename Word>
AACD_INLINE const int32_t *multi_row(Word word, int32_t k) {
  return BookData<Book>::values[(word >> (kMultiRowShift + 8 * k)) & 0xFFu];
}

// Copies the value row of tuple k of a multi-tuple lookup word to q.
template <int32_t Book, typename Word>
AACD_INLINE void put_multi_row(int32_t *q, Word word, int32_t k) {
  constexpr size_t size = sizeof(BookData<Book>::values[0]);
  __builtin_memcpy(q, multi_row<Book>(word, k), size);
}

// Codebooks whose tuples ending beyond the tuple lookup are resolved by a
// second lookup over the bits after its index (codebooks 4 and 11); for the
// others the walk of the length classes does.
template <int32_t Book>
struct SecondLookup {
  static constexpr int32_t bits = 0;
  static constexpr const uint16_t *tuples = nullptr;
};
template <>
struct SecondLookup<4> {
  static constexpr int32_t bits = aacd_tables::kBook4SecondBits;
  static constexpr const uint16_t *tuples = aacd_tables::kBook4SecondTuples;
};
template <>
struct SecondLookup<11> {
  static constexpr int32_t bits = aacd_tables::kBook11SecondBits;
  static constexpr const uint16_t *tuples = aacd_tables::kBook11SecondTuples;
};

// The tuple of a single-tuple lookup word that gives it whole, into q.
template <int32_t Book>
AACD_INLINE void put_tuple(int32_t *q, uint32_t word) {
  if constexpr (book_dim(Book) == 4) {
    const auto &row = BookData<Book>::values[word >> kTupleValueShift];
    __builtin_memcpy(q, row, sizeof(row));
  } else {
#if defined(__aarch64__)
    // One 64-bit store: GCC would build the pair in a vector register.
    const uint64_t pair = static_cast<uint32_t>(tuple_element<Book>(word, 0)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(
                              tuple_element<Book>(word, 1)))
                              << 32;
    __builtin_memcpy(q, &pair, sizeof pair);
#else
    q[0] = tuple_element<Book>(word, 0);
    q[1] = tuple_element<Book>(word, 1);
#endif
  }
}

// The tuple of a single-tuple lookup word with kTupleOther set, into q:
// through the second lookup (codebooks 4 and 11), with its escape sequences
// (codebook 11), or the long way.  The cursor holds at least tuple_bits
// valid bits.
template <int32_t Book>
AACD_INLINE void take_other_tuple(aacd_bit_cursor *c, int32_t *q,
                                  uint32_t word) {
  using Data = BookData<Book>;
  using Second = SecondLookup<Book>;
  if constexpr (Second::bits > 0) {
    if (tuple_taken(word) == 0) {
      // The run may have left fewer bits than the tuple takes; a refill
      // adds bits below them and changes none of them.
      if (c->bits < Data::tuple_bits + Second::bits) aacd_cursor_refill(c);
      const uint64_t extra =
          (c->window << Data::tuple_bits) >> (64 - Second::bits);
      word = Second::tuples[tuple_other_index(word) + extra];
    }
    aacd_cursor_consume(c, tuple_taken(word));
    if (Book == AACD_ESC_HCB && tuple_other(word)) {
      q[0] = escaped_element(c, tuple_element<Book>(word, 0));
      q[1] = escaped_element(c, tuple_element<Book>(word, 1));
    } else {
      put_tuple<Book>(q, word);
    }
  } else {
    decode_long_tuple<Book>(c, q);
  }
}

// ------------------------------------------------------------------------
// Where the line decoders put a run's tuples

// The quantised values themselves, at q + p.
struct QuantisedLines {
  int32_t *q;

  template <int32_t Book>
  AACD_INLINE void tuple(ptrdiff_t p, uint32_t word) const {
    put_tuple<Book>(q + p, word);
  }
  template <int32_t Book, typename Word>
  AACD_INLINE void row(ptrdiff_t p, Word word, int32_t k) const {
    put_multi_row<Book>(q + p, word, k);
  }
  template <int32_t Book>
  AACD_INLINE void long_tuple(aacd_bit_cursor *c, ptrdiff_t p) const {
    decode_long_tuple<Book>(c, q + p);
  }
  template <int32_t Book>
  AACD_INLINE void other_tuple(aacd_bit_cursor *c, ptrdiff_t p,
                               uint32_t word) const {
    take_other_tuple<Book>(c, q + p, word);
  }
  AACD_INLINE void clear(ptrdiff_t p, ptrdiff_t end) const {
    for (; p < end; ++p) q[p] = 0;
  }
};

// Rows of tuple values as their signed powers.
template <size_t Rows, size_t Dim>
struct PowerRows {
  alignas(Dim * sizeof(float)) float row[Rows][Dim];
};

template <size_t Rows, size_t Dim>
constexpr PowerRows<Rows, Dim> make_power_rows(
    const int32_t (&values)[Rows][Dim]) {
  PowerRows<Rows, Dim> rows{};
  for (size_t r = 0; r < Rows; ++r) {
    for (size_t j = 0; j < Dim; ++j) {
      rows.row[r][j] = kSignedPowers[static_cast<uint32_t>(values[r][j]) & 31u];
    }
  }
  return rows;
}

inline constexpr auto kSignedQuadPowers =
    make_power_rows(aacd_tables::kSignedQuadValues);
inline constexpr auto kSignedPairPowers =
    make_power_rows(aacd_tables::kSignedPairValues);
inline constexpr auto kSignedQuadPowers2 =
    make_power_rows(aacd_tables::kSignedQuadValues2);

// The signed powers of both elements of a pair lookup word's value
// fields, by the ten bits of the two fields.
constexpr PowerRows<1024, 2> make_field_pair_powers() {
  PowerRows<1024, 2> rows{};
  for (uint32_t i = 0; i < 1024; ++i) {
    rows.row[i][0] = kSignedPowers[i & 31u];
    rows.row[i][1] = kSignedPowers[i >> 5];
  }
  return rows;
}
inline constexpr auto kFieldPairPowers = make_field_pair_powers();

template <int32_t Book>
constexpr const auto &power_rows() {
  if constexpr (book_dim(Book) == 4) {
    return kSignedQuadPowers;
  } else {
    return kSignedPairPowers;
  }
}

typedef float FourLines __attribute__((vector_size(16)));
typedef float TwoLines __attribute__((vector_size(8)));

// The spectrum itself: the line p of the run becomes sign(q) |q|^(4/3)
// times the gain of its band, one rounded product as the inverse
// quantisation of the quantised value gives.  The band comes per four
// lines (quad_band[p / 4]): the standard's bands are multiples of four
// lines wide, and a run starts where a band does.  The values of the
// tuple lookups are at most 15 in magnitude and take their powers from
// kSignedPowers; escapes and the long way go through the quantised value.
struct ScaledLines {
  float *out;
  const float *band_gain;
  const uint8_t *quad_band;

  AACD_INLINE float gain(ptrdiff_t p) const {
    return band_gain[quad_band[p >> 2]];
  }

  // A tuple's Dim signed powers times the gain, to lines p onwards.
  template <int32_t Dim>
  AACD_INLINE void put_powers(ptrdiff_t p, const float *powers) const {
    std::conditional_t<Dim == 4, FourLines, TwoLines> v;
    __builtin_memcpy(&v, powers, sizeof v);
    v *= gain(p);
    __builtin_memcpy(out + p, &v, sizeof v);
  }

  template <int32_t Book>
  AACD_INLINE void tuple(ptrdiff_t p, uint32_t word) const {
    if constexpr (book_dim(Book) == 4) {
      put_powers<4>(p, kSignedQuadPowers2.row[word >> kTupleValueShift]);
    } else {
      put_powers<2>(p,
                    kFieldPairPowers.row[(word >> kTupleValueShift) & 1023u]);
    }
  }
  template <int32_t Book, typename Word>
  AACD_INLINE void row(ptrdiff_t p, Word word, int32_t k) const {
    put_powers<book_dim(Book)>(
        p, power_rows<Book>().row[(word >> (kMultiRowShift + 8 * k)) & 0xFFu]);
  }

  static_assert(kAacdLargePowerFirst == std::size(aacd_const_iq_exp_tbl),
                "the large powers continue the table");
  // The values of an escape or a long tuple: below 8192 in magnitude (all
  // a valid stream has) from the tables of powers, with the sign of q.
  template <int32_t Book>
  AACD_INLINE void put_values(ptrdiff_t p, const int32_t *q) const {
    const float g = gain(p);
    for (int32_t j = 0; j < book_dim(Book); ++j) {
      const uint32_t x = static_cast<uint32_t>(q[j]);
      const uint32_t negative = x & 0x80000000u;
      const uint32_t magnitude = negative != 0 ? 0u - x : x;
      if (__builtin_expect(magnitude >= kAacdLargePowerEnd, 0)) {
        out[p + j] = aacd_dequantise_value(q[j], g);
        continue;
      }
      float power =
          magnitude < kAacdLargePowerFirst
              ? aacd_const_iq_exp_tbl[magnitude]
              : aacd_const_iq_large_powers[magnitude - kAacdLargePowerFirst];
      uint32_t bits;
      __builtin_memcpy(&bits, &power, sizeof bits);
      bits |= negative;
      __builtin_memcpy(&power, &bits, sizeof power);
      out[p + j] = power * g;
    }
  }
  template <int32_t Book>
  AACD_INLINE void long_tuple(aacd_bit_cursor *c, ptrdiff_t p) const {
    int32_t q[4];
    decode_long_tuple<Book>(c, q);
    put_values<Book>(p, q);
  }
  template <int32_t Book>
  AACD_INLINE void other_tuple(aacd_bit_cursor *c, ptrdiff_t p,
                               uint32_t word) const {
    int32_t q[4];
    take_other_tuple<Book>(c, q, word);
    put_values<Book>(p, q);
  }
  AACD_INLINE void clear(ptrdiff_t p, ptrdiff_t end) const {
    for (; p < end; ++p) out[p] = 0.0f;
  }
};

// The line decoders, compiled once for each code path (cpu_path.h): on the
// x86-64 path with BMI1/BMI2 and LZCNT, whose shifts by a register count
// (shlx, shrx) the chain from one lookup to the next runs through.
using LineDecoder = void (*)(aacd_bit_cursor *, int32_t *, int32_t);
using ScaledLineDecoder = void (*)(aacd_bit_cursor *, float *, const float *,
                                   const uint8_t *, int32_t);

// A code path's line decoders by codebook 1..11: to quantised values and
// to the scaled spectrum.
struct LineDecoders {
  LineDecoder quantised[12];
  ScaledLineDecoder scaled[12];
};

#define AACD_KERNELS "spectral/huffman_lines.inc"
#include "kernels_per_path.h"

// The line decoders of the state's code path.
inline const LineDecoders &line_decoders(const aacd_dec_state *state) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) return x86_v3::kLineDecoders;
#else
  (void)state;
#endif
  return portable::kLineDecoders;
}

// Codebooks 1..11 code spectral values; the others read nothing.
constexpr bool codes_spectral_values(int32_t book) {
  return book >= 1 && book <= 11;
}

}  // namespace aacd_huff

#endif  // AACD_SPECTRAL_HUFFMAN_DECODE_H
