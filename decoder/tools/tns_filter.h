// SPDX-License-Identifier: BSD-2-Clause
// The TNS all-pole filters over one window's spectrum (tns_filter.cpp).
#ifndef AACD_TOOLS_TNS_FILTER_H
#define AACD_TOOLS_TNS_FILTER_H

#include "aacd_state.h"

AACD_API void aacd_tns_decode_subblock(float *spectrum, uint8_t max_sfb,
                                       const int16_t *swb_top, int32_t is_long,
                                       aacd_dec_state *state,
                                       const aacd_tns_window *tns_window);

#endif  // AACD_TOOLS_TNS_FILTER_H
