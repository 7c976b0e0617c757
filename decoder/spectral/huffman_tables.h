// SPDX-License-Identifier: BSD-2-Clause
// The codebook descriptors of the decoder state (huffman_tables.cpp).
#ifndef AACD_SPECTRAL_HUFFMAN_TABLES_H
#define AACD_SPECTRAL_HUFFMAN_TABLES_H

#include "aacd_state.h"

AACD_API void aacd_hufftab(aacd_huff_table *table, const aacd_huff_entry *codes,
                           int32_t dim, int32_t lav, int32_t is_signed);

#endif  // AACD_SPECTRAL_HUFFMAN_TABLES_H
