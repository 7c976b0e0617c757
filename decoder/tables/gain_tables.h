// SPDX-License-Identifier: BSD-2-Clause
// Quarter powers of two, 2^(t/4), for the band, noise and intensity gains:
// the maths library's pow in double precision, rounded to single precision.
// The table (generated into tables/gain_tables.cpp by
// tables/gen_gain_tables.py) holds exactly those values for t = -640 .. 640,
// which covers every gain a valid stream asks for; outside it pow is called.
#ifndef AACD_TABLES_GAIN_TABLES_H
#define AACD_TABLES_GAIN_TABLES_H

#include <cmath>
#include <cstdint>

#include "aacd_state.h"

constexpr int32_t kAacdQuarterPowerRange = 640;

extern const float aacd_const_quarter_powers[2 * kAacdQuarterPowerRange + 1];

namespace aacd {

// (float)pow(2.0, 0.25 t)
inline float TwoToQuarter(int32_t t) {
  if (t >= -kAacdQuarterPowerRange && t <= kAacdQuarterPowerRange) {
    return aacd_const_quarter_powers[t + kAacdQuarterPowerRange];
  }
  return static_cast<float>(std::pow(2.0, 0.25 * static_cast<double>(t)));
}

// (float)pow(0.5, 0.25 t), which is (float)pow(2.0, -0.25 t) in the table's
// range (the generator checks it entry by entry).
inline float HalfToQuarter(int32_t t) {
  if (t >= -kAacdQuarterPowerRange && t <= kAacdQuarterPowerRange) {
    return aacd_const_quarter_powers[kAacdQuarterPowerRange - t];
  }
  return static_cast<float>(std::pow(0.5, 0.25 * static_cast<double>(t)));
}

}  // namespace aacd

#endif  // AACD_TABLES_GAIN_TABLES_H
