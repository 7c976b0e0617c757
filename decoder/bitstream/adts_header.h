// SPDX-License-Identifier: BSD-2-Clause
// The transport header in front of each raw data block (adts_header.cpp).
#ifndef AACD_BITSTREAM_ADTS_HEADER_H
#define AACD_BITSTREAM_ADTS_HEADER_H

#include "aacd_state.h"

AACD_API int32_t aacd_bitinput_getNextBlock(aacd_bitinput_ctx *ctx,
                                            aacd_dec_state *state);

#endif  // AACD_BITSTREAM_ADTS_HEADER_H
