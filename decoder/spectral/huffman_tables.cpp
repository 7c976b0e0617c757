// SPDX-License-Identifier: BSD-2-Clause
// Run-time descriptors of the Huffman codebooks.
#include "huffman_tables.h"

#include <cstdint>
#include <iterator>

#include "aacd_state.h"
#include "tables/huffman_classes.h"
#include "tables/huffman_codebooks.h"

namespace {

struct KnownBook {
  const aacd_huff_entry *codes;
  const aacd_huff_class *classes;
  int32_t num_classes;
  int32_t book;
};

template <size_t N>
constexpr KnownBook known(const aacd_huff_entry *codes,
                          const aacd_huff_class (&classes)[N], int32_t book) {
  return {codes, classes, static_cast<int32_t>(N), book};
}

constexpr KnownBook kKnownBooks[] = {
    known(aacd_const_book1, aacd_tables::kBook1Classes, 1),
    known(aacd_const_book2, aacd_tables::kBook2Classes, 2),
    known(aacd_const_book3, aacd_tables::kBook3Classes, 3),
    known(aacd_const_book4, aacd_tables::kBook4Classes, 4),
    known(aacd_const_book5, aacd_tables::kBook5Classes, 5),
    known(aacd_const_book6, aacd_tables::kBook6Classes, 6),
    known(aacd_const_book7, aacd_tables::kBook7Classes, 7),
    known(aacd_const_book8, aacd_tables::kBook8Classes, 8),
    known(aacd_const_book9, aacd_tables::kBook9Classes, 9),
    known(aacd_const_book10, aacd_tables::kBook10Classes, 10),
    known(aacd_const_book11, aacd_tables::kBook11Classes, 11),
    known(aacd_const_bookscl, aacd_tables::kBookSclClasses, 12),
};

// Derived sizes stay within int32 for any arguments.
int32_t saturate(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// mod^dim by repeated multiplication; 1 for dim <= 0.
int32_t tuple_count(int32_t mod, int32_t dim) {
  int64_t size = 1;
  for (int32_t i = 0; i < dim; ++i) {
    size *= mod;
    if (size > INT32_MAX || size < INT32_MIN) return saturate(size);
  }
  return static_cast<int32_t>(size);
}

}  // namespace

AACD_API void aacd_hufftab(aacd_huff_table *table, const aacd_huff_entry *codes,
                           int32_t dim, int32_t lav, int32_t is_signed) {
  table->mod =
      saturate(is_signed != 0 ? 2 * int64_t{lav} + 1 : int64_t{lav} + 1);
  table->off = is_signed != 0 ? lav : 0;
  table->size = tuple_count(table->mod, dim);
  table->dim = dim;
  table->lav = lav;
  table->is_signed = is_signed;
  table->codes = codes;

  // The length classes belong to the codebook table, so they are found by
  // recognising it; an unknown table gets none.
  table->classes = nullptr;
  table->num_classes = 0;
  table->book = 0;
  for (const KnownBook &known_book : kKnownBooks) {
    if (known_book.codes == codes) {
      table->classes = known_book.classes;
      table->num_classes = known_book.num_classes;
      table->book = known_book.book;
    }
  }
}
