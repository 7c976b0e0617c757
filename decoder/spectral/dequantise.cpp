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
#include "cpu_path.h"
#include "ics_info.h"
#include "tables/gain_tables.h"
#include "tables/power_table.h"
#include "tables/quant_tables.h"

#if AACD_HAVE_X86_V3
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kFrameLines = 1024;
constexpr int32_t kGainOffset = 100;
constexpr int32_t kTableMagnitudes = 128;
constexpr double kFourThirds = 1.3333333333333333;

// 2^((sf - 100) / 4); a scale factor of 0 silences its band.
float band_gain(int32_t scale_factor) {
  if (scale_factor == 0) return 0.0f;
  return aacd::TwoToQuarter(scale_factor - kGainOffset);
}

// The gains of count bands.  The table entry is read for a scale factor of
// 0 too and then replaced, a select rather than a branch on the scale
// factors.
void ScalarBandGains(const int16_t *scale_factor, int32_t count, float *gain) {
  for (int32_t j = 0; j < count; ++j) {
    const int32_t sf = scale_factor[j];
    const uint32_t entry =
        static_cast<uint32_t>(sf - kGainOffset + kAacdQuarterPowerRange);
    if (__builtin_expect(entry > 2u * kAacdQuarterPowerRange, 0)) {
      gain[j] = band_gain(sf);
      continue;
    }
    const float g = aacd_const_quarter_powers[entry];
    gain[j] = sf != 0 ? g : 0.0f;
  }
}

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {

// 2^(t/4) for eight t in the table's normal range: the entry of t mod 4
// (a permutation of the row of entries 0..3, held twice, by the low bits
// of t) with floor(t / 4) added to its exponent, as the integer it is
// stored as; the same value as the entry of t.
inline __m256 quarter_powers(__m256i t, __m256i fractions) {
  const __m256i fraction = _mm256_permutevar8x32_epi32(fractions, t);
  const __m256i exponent = _mm256_slli_epi32(_mm256_srai_epi32(t, 2), 23);
  return _mm256_castsi256_ps(_mm256_add_epi32(fraction, exponent));
}

// ScalarBandGains, eight at a time where all eight are in the range
// quarter_powers covers.
void BandGains(const int16_t *scale_factor, int32_t count, float *gain) {
  constexpr int32_t kNormalSpan =
      kAacdQuarterPowerNormalHigh - kAacdQuarterPowerNormalLow;
  const __m256i fractions =
      _mm256_castps_si256(_mm256_broadcast_ps(reinterpret_cast<const __m128 *>(
          aacd_const_quarter_powers + kAacdQuarterPowerRange)));
  int32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i sf = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(scale_factor + j)));
    // 2^((sf - 100) / 4) is 2^(t/4) for t = sf - 100
    const __m256i t = _mm256_sub_epi32(sf, _mm256_set1_epi32(kGainOffset));
    const __m256i above_low =
        _mm256_sub_epi32(t, _mm256_set1_epi32(kAacdQuarterPowerNormalLow));
    const __m256i in_range = _mm256_cmpeq_epi32(
        _mm256_min_epu32(above_low, _mm256_set1_epi32(kNormalSpan)), above_low);
    if (__builtin_expect(!_mm256_testc_si256(in_range, _mm256_set1_epi32(-1)),
                         0)) {
      ScalarBandGains(scale_factor + j, 8, gain + j);
      continue;
    }
    const __m256i silent = _mm256_cmpeq_epi32(sf, _mm256_setzero_si256());
    _mm256_storeu_ps(gain + j, _mm256_andnot_ps(_mm256_castsi256_ps(silent),
                                                quarter_powers(t, fractions)));
  }
  ScalarBandGains(scale_factor + j, count - j, gain + j);
}

}  // namespace x86_v3
AACD_END_X86_V3
#endif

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

void aacd_band_gains(const aacd_dec_state *state, const int16_t *scale_factor,
                     int32_t count, float *gain) {
  if (count < 0 || count > AACD_MAX_BAND_GAINS) return;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    x86_v3::BandGains(scale_factor, count, gain);
    return;
  }
#endif
  (void)state;
  ScalarBandGains(scale_factor, count, gain);
}

float aacd_dequantise_value(int32_t q, float gain) {
  float out;
  DequantiseRun(&q, &out, 1, gain);
  return out;
}

// Every band of every window is scaled, also those above max_sfb (their
// scale factor is 0); lines outside the bands keep the unscaled value
// (there are none in the standard's layouts).
void aacd_dequantise(const aacd_dec_state *state, const aacd_ics_info *ics,
                     const int32_t *q, const int16_t *scale_factor,
                     float *spectrum) {
  if (!aacd_ics_layout_fits(ics)) return;
  const int32_t num_swb = ics->num_swb[0];
  float band[AACD_MAX_BAND_GAINS];
  aacd_band_gains(state, scale_factor, ics->num_windows * num_swb, band);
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
