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
// The per-codebook code is a template, so each codebook's tuple size, value
// offset, sign handling and tables are compile-time constants.  It reads
// either through the bit reader itself or through a cursor over the reader's
// input (bitreader.h), which the long runs of scale factors and spectral
// data use; both read the same bits and leave the reader alike.
#ifndef AACD_SPECTRAL_HUFFMAN_DECODE_H
#define AACD_SPECTRAL_HUFFMAN_DECODE_H

#include <cstdint>
#include <iterator>
#include <type_traits>

#include "aacd_state.h"
#include "bitreader.h"
#include "tables/huffman_classes.h"

namespace aacd_huff {

// Codebook numbers as the decoder uses them: 1..11 and the scale factors.
constexpr int32_t kScaleFactorBook = 12;
constexpr int32_t kSpectrumPeekBits = 16;
constexpr int32_t kScaleFactorPeekBits = 19;

// An escape prefix of n ones gives a word of 4 + n bits; ISO/IEC 13818-7
// allows n <= 8 (|value| <= 8191).  Longer prefixes are still consumed bit
// by bit, as the syntax reads them, but the word width stops growing at 30
// bits, where 2^30 + word still fits an int32.  Such streams are invalid;
// the cap only keeps the arithmetic defined.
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

// Decodes and consumes one codeword with a descriptor's length classes
// (aacd_hufftab must have recognised its codebook).
AACD_INLINE const aacd_huff_entry *decode_codeword(
    aacd_bitinput_ctx *r, const aacd_huff_table *table) {
  const int32_t bits = table->book == kScaleFactorBook ? kScaleFactorPeekBits
                                                       : kSpectrumPeekBits;
  const uint32_t peek = aacd_show_bits(r, bits);
  const aacd_huff_entry *entry =
      walk_classes(peek, bits, table->classes,
                   table->classes + table->num_classes - 1, table->codes);
  aacd_skip_bits(r, entry->length);
  return entry;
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
AACD_BOOK_DATA(1, kBook1, aacd_const_book1);
AACD_BOOK_DATA(2, kBook2, aacd_const_book2);
AACD_BOOK_DATA(3, kBook3, aacd_const_book3);
AACD_BOOK_DATA(4, kBook4, aacd_const_book4);
AACD_BOOK_DATA(5, kBook5, aacd_const_book5);
AACD_BOOK_DATA(6, kBook6, aacd_const_book6);
AACD_BOOK_DATA(7, kBook7, aacd_const_book7);
AACD_BOOK_DATA(8, kBook8, aacd_const_book8);
AACD_BOOK_DATA(9, kBook9, aacd_const_book9);
AACD_BOOK_DATA(10, kBook10, aacd_const_book10);
AACD_BOOK_DATA(11, kBook11, aacd_const_book11);
AACD_BOOK_DATA(12, kBookScl, aacd_const_bookscl);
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

// The escape sequence of codebook 11: a prefix of ones ending in a zero,
// then a word of 4 + (number of ones) bits; the value is 2^N + word.
template <typename Bits>
AACD_INLINE int32_t read_escape(Bits *r) {
  int32_t n = 4;
  while (get_bits(r, 1) != 0) {
    if (n < kMaxEscapeBits) ++n;
  }
  uint32_t word;
  if (n <= 16) {
    word = get_bits(r, n);
  } else {
    const uint32_t high = get_bits(r, n - 16);
    word = (high << 16) | get_bits(r, 16);
  }
  return static_cast<int32_t>((1u << n) + word);
}

// The escape sequence read through a cursor: the prefix is counted from
// 32-bit lookaheads (clz of the inverted bits) instead of bit by bit, with
// the same bits consumed and the same value.
AACD_INLINE int32_t read_escape(aacd_bit_cursor *c) {
  int32_t ones = 0;
  for (;;) {
    const uint32_t peek = aacd_cursor_show(c, 32);
    const int32_t run = peek == 0xFFFFFFFFu ? 32 : __builtin_clz(~peek);
    aacd_cursor_skip(c, run);
    if (ones < kMaxEscapeBits) ones += run;
    if (run < 32) break;
  }
  aacd_cursor_skip(c, 1);  // the zero that ends the prefix
  const int32_t n = 4 + ones < kMaxEscapeBits ? 4 + ones : kMaxEscapeBits;
  const uint32_t word = aacd_cursor_get(c, n);
  return static_cast<int32_t>((1u << n) + word);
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

// Decodes the tuples of one codebook for the coefficients begin .. end - 1
// (a whole number of tuples for every band layout of the standard; a
// partial tuple at the end would be left undecoded rather than overrun).
template <int32_t Book, typename Bits>
inline void decode_lines(Bits *r, int32_t *q, int32_t begin, int32_t end) {
  constexpr int32_t dim = book_dim(Book);
  for (int32_t p = begin; p + dim <= end; p += dim) {
    decode_tuple<Book>(r, q + p);
  }
}

// Through a cursor, the loop works on a copy that the compiler can keep in
// registers (stores to q cannot change it).
template <int32_t Book>
inline void decode_lines(aacd_bit_cursor *c, int32_t *q, int32_t begin,
                         int32_t end) {
  constexpr int32_t dim = book_dim(Book);
  aacd_bit_cursor local = *c;
  for (int32_t p = begin; p + dim <= end; p += dim) {
    decode_tuple<Book>(&local, q + p);
  }
  c->pos = local.pos;
}

template <typename Bits>
using LineDecoder = void (*)(Bits *, int32_t *, int32_t, int32_t);

// decode_lines of one codebook for one reader type, as a plain function.
template <int32_t Book, typename Bits>
void decode_book_lines(Bits *r, int32_t *q, int32_t begin, int32_t end) {
  decode_lines<Book>(r, q, begin, end);
}

template <typename Bits>
constexpr LineDecoder<Bits> kLineDecoders[12] = {
    nullptr,
    decode_book_lines<1, Bits>,
    decode_book_lines<2, Bits>,
    decode_book_lines<3, Bits>,
    decode_book_lines<4, Bits>,
    decode_book_lines<5, Bits>,
    decode_book_lines<6, Bits>,
    decode_book_lines<7, Bits>,
    decode_book_lines<8, Bits>,
    decode_book_lines<9, Bits>,
    decode_book_lines<10, Bits>,
    decode_book_lines<11, Bits>,
};

// decode_lines for a codebook given at run time (1..11; the others code no
// spectral values and read nothing).
template <typename Bits>
inline void decode_spectral_lines(int32_t book, Bits *r, int32_t *q,
                                  int32_t begin, int32_t end) {
  if (book >= 1 && book <= 11) kLineDecoders<Bits>[book](r, q, begin, end);
}

}  // namespace aacd_huff

#endif  // AACD_SPECTRAL_HUFFMAN_DECODE_H
