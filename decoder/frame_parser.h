// SPDX-License-Identifier: BSD-2-Clause
// The frame parser: one raw_data_block, element by element
// (frame_parser.cpp).
#ifndef AACD_FRAME_PARSER_H
#define AACD_FRAME_PARSER_H

#include "aacd_state.h"

AACD_API int32_t aacd_dec_parse(aacd_dec_state *state, aacd_dse_list *dse_list);

#endif  // AACD_FRAME_PARSER_H
