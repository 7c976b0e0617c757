// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation of one channel's quantised spectrum
// (dequantise.cpp).
#ifndef AACD_SPECTRAL_DEQUANTISE_H
#define AACD_SPECTRAL_DEQUANTISE_H

#include <cstdint>

#include "aacd_state.h"
#include "tables/gain_tables.h"

/* The spectrum sign(q) |q|^(4/3) 2^((sf - 100)/4) of a channel's quantised
   values q (1024, window after window) with the layout of ics */
void aacd_dequantise(const aacd_ics_info *ics, const int32_t *q,
                     const int16_t *scale_factor, float *spectrum);

// The gain 2^((sf - 100)/4) of a band of scale factor sf; a scale factor of
// 0 silences the band.  The table entry is read for 0 too and then
// replaced, a select rather than a branch on the scale factor.
inline float aacd_scale_factor_gain(int32_t sf) {
  constexpr int32_t kOffset = 100 - kAacdQuarterPowerRange;
  const uint32_t entry = static_cast<uint32_t>(sf - kOffset);
  if (__builtin_expect(entry > 2u * kAacdQuarterPowerRange, 0)) {
    return aacd::TwoToQuarter(sf - 100);  // far beyond any encoder's
  }
  const float g = aacd_const_quarter_powers[entry];
  return sf != 0 ? g : 0.0f;
}

// Bands of a frame, num_windows * num_swb, in a layout that fits.
enum { AACD_MAX_BAND_GAINS = 128 };

// sign(q) |q|^(4/3) gain for one value of any magnitude.
float aacd_dequantise_value(int32_t q, float gain);

#endif  // AACD_SPECTRAL_DEQUANTISE_H
