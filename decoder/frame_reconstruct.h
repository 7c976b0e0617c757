// SPDX-License-Identifier: BSD-2-Clause
// The reconstruction driver: spectral tools and filterbank of a parsed
// frame (frame_reconstruct.cpp).
#ifndef AACD_FRAME_RECONSTRUCT_H
#define AACD_FRAME_RECONSTRUCT_H

#include "aacd_state.h"

AACD_API int32_t aacd_dec_decode(aacd_dec_state *state,
                                 float *const **time_output_ref,
                                 uint32_t *frame_length_ref);

#endif  // AACD_FRAME_RECONSTRUCT_H
