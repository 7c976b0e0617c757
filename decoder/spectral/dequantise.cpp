// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation and scaling: sign(q) |q|^(4/3) 2^((sf - 100) / 4).
// The line decoders scale most spectra as they decode them, with the band
// gains from here; only long windows with pulses, whose quantised values
// change after decoding, are dequantised here as a whole.
#include "dequantise.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "aacd_state.h"
#include "ics_info.h"
#include "tables/gain_tables.h"
#include "tables/power_table.h"
#include "tables/quant_tables.h"

namespace {

constexpr int32_t kFrameLines = 1024;
constexpr int32_t kTableMagnitudes = 128;
constexpr double kFourThirds = 1.3333333333333333;

// out[i] = sign(q[i]) |q[i]|^(4/3) * gain, i < count: |q| below 128 from the
// table, larger magnitudes from pow in double precision rounded to single
// (below 8192 from the table of those values).  The sign is the sign bit
// of the integer (0 gives +0.0), and the product with the gain is one
// rounded multiplication.  The first pass takes every value from the table
// (the last entry for the large ones), so that it runs in vector lanes,
// and collects the magnitudes; the rare large ones are redone after it.
inline uint32_t TableLines(const int32_t *__restrict q, float *__restrict out,
                           int32_t count, float gain) {
  const float *table = aacd_const_iq_exp_tbl;
  uint32_t large = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t x = static_cast<uint32_t>(q[i]);
    const uint32_t negative = x & 0x80000000u;
    const uint32_t magnitude = negative != 0 ? 0u - x : x;
    large |= magnitude;
    const uint32_t index =
        magnitude < kTableMagnitudes ? magnitude : kTableMagnitudes - 1;
    const float entry = table[index];
    uint32_t bits;
    std::memcpy(&bits, &entry, sizeof bits);
    bits |= negative;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    out[i] = value * gain;
  }
  return large;
}

void LargeLines(const int32_t *__restrict q, float *__restrict out,
                int32_t count, float gain) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t x = static_cast<uint32_t>(q[i]);
    const uint32_t negative = x & 0x80000000u;
    const uint32_t magnitude = negative != 0 ? 0u - x : x;
    if (magnitude < kTableMagnitudes) continue;
    float value =
        magnitude < kAacdLargePowerEnd
            ? aacd_const_iq_large_powers[magnitude - kAacdLargePowerFirst]
            : static_cast<float>(
                  std::pow(static_cast<double>(magnitude), kFourThirds));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    bits |= negative;
    std::memcpy(&value, &bits, sizeof value);
    out[i] = value * gain;
  }
}

void DequantiseRun(const int32_t *q, float *out, int32_t count, float gain) {
  if (TableLines(q, out, count, gain) < kTableMagnitudes) return;
  LargeLines(q, out, count, gain);
}

}  // namespace

float aacd_dequantise_value(int32_t q, float gain) {
  float out;
  DequantiseRun(&q, &out, 1, gain);
  return out;
}

// Every band of every window is scaled, also those above max_sfb (their
// scale factor is 0); lines outside the bands keep the unscaled value
// (there are none in the standard's layouts).
void aacd_dequantise(const aacd_ics_info *ics, const int32_t *q,
                     const int16_t *scale_factor, float *spectrum) {
  if (!aacd_ics_layout_fits(ics)) return;
  const int32_t num_swb = ics->num_swb[0];
  float band[AACD_MAX_BAND_GAINS];
  for (int32_t j = 0; j < ics->num_windows * num_swb; ++j) {
    band[j] = aacd_scale_factor_gain(scale_factor[j]);
  }
  const int32_t lines = ics->window_lines[0] > 0 ? ics->window_lines[0] : 0;
  int32_t offset = 0;
  for (int32_t w = 0; w < ics->num_windows; ++w) {
    const int16_t *tops = ics->swb_top[w];
    int32_t low = 0;
    for (int32_t b = 0; b < num_swb; ++b) {
      const int32_t high = tops[b] < lines ? tops[b] : lines;
      if (high <= low) continue;
      DequantiseRun(q + offset + low, spectrum + offset + low, high - low,
                    band[w * num_swb + b]);
      low = high;
    }
    DequantiseRun(q + offset + low, spectrum + offset + low, lines - low, 1.0f);
    offset += lines;
  }
  DequantiseRun(q + offset, spectrum + offset, kFrameLines - offset, 1.0f);
}
