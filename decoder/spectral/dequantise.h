// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation of one channel's quantised spectrum
// (dequantise.cpp).
#ifndef AACD_SPECTRAL_DEQUANTISE_H
#define AACD_SPECTRAL_DEQUANTISE_H

#include <cstdint>

#include "aacd_state.h"

/* The spectrum sign(q) |q|^(4/3) 2^((sf - 100)/4) of a channel's quantised
   values q (1024, window after window) with the layout of ics */
void aacd_dequantise(const aacd_dec_state *state, const aacd_ics_info *ics,
                     const int32_t *q, const int16_t *scale_factor,
                     float *spectrum);

// The gains 2^((sf - 100)/4) of count <= AACD_MAX_BAND_GAINS bands, +0.0 for
// a scale factor of 0.
enum { AACD_MAX_BAND_GAINS = 128 };
void aacd_band_gains(const aacd_dec_state *state, const int16_t *scale_factor,
                     int32_t count, float *gain);

// sign(q) |q|^(4/3) gain for one value of any magnitude.
float aacd_dequantise_value(int32_t q, float gain);

#endif  // AACD_SPECTRAL_DEQUANTISE_H
