// SPDX-License-Identifier: BSD-2-Clause
// Windowing and overlap-add of one channel's frame (window_overlap.cpp).
#ifndef AACD_FILTERBANK_WINDOW_OVERLAP_H
#define AACD_FILTERBANK_WINDOW_OVERLAP_H

#include "aacd_state.h"

AACD_API void aacd_InitBlock(aacd_dec_state *state);
AACD_API void aacd_freq2time_adapt(aacd_dec_state *state,
                                   uint8_t window_sequence, uint8_t *shape_pair,
                                   const float *spectrum, float *overlap,
                                   float *time_out);

#endif  // AACD_FILTERBANK_WINDOW_OVERLAP_H
