// SPDX-License-Identifier: BSD-2-Clause
// Run-time descriptors of the Huffman codebooks.
#include "huffman_tables.h"

#include <cstdint>

#include "aacd_state.h"

namespace {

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
}
