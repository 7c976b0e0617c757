// Inverse quantisation and scaling of one channel's spectrum:
// sign(q) |q|^(4/3) 2^((sf - 100) / 4) for the 1024 quantised values.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "aacd_state.h"
#include "cpu_path.h"
#include "ics_info.h"
#include "tables/gain_tables.h"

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
  const int32_t t = scale_factor - kGainOffset;
  if (t >= 0 && t < kTableMagnitudes) return aacd_const_exptable[t];
  if (scale_factor == 0) return 0.0f;
  return aacd::TwoToQuarter(t);
}

// The loop, compiled once for each code path.
namespace portable {
#include "spectral/dequantise_kernels.inc"
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
#include "spectral/dequantise_kernels.inc"

// The magnitudes 0..15 from two table rows of eight held in registers.
inline __m256 small_powers(__m256i magnitude, __m256 row0, __m256 row1) {
  const __m256 a = _mm256_permutevar8x32_ps(row0, magnitude);
  const __m256 b = _mm256_permutevar8x32_ps(row1, magnitude);
  const __m256i above_7 = _mm256_slli_epi32(magnitude, 28);  // bit 3 on top
  return _mm256_blendv_ps(a, b, _mm256_castsi256_ps(above_7));
}

// Eight values of DequantiseBand; with kMasked, lanes outside `lanes` are
// neither read nor written.  Returns the lanes' magnitudes when one of them
// is 16 or more (for the check against the table's end), else 0.
template <bool kMasked>
inline __m256i dequantise_lanes(const int32_t *q, float *out, __m256i lanes,
                                __m256 gain, __m256 row0, __m256 row1) {
  const __m256i x =
      kMasked ? _mm256_maskload_epi32(q, lanes)
              : _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
  const __m256i magnitude = _mm256_abs_epi32(x);  // INT32_MIN stays 2^31
  __m256i large = _mm256_setzero_si256();
  __m256 v;
  if (_mm256_testz_si256(magnitude, _mm256_set1_epi32(~15))) {
    v = small_powers(magnitude, row0, row1);
  } else {
    large = magnitude;
    const __m256i index =
        _mm256_min_epu32(magnitude, _mm256_set1_epi32(kTableMagnitudes - 1));
    v = _mm256_i32gather_ps(aacd_const_iq_exp_tbl, index, 4);
  }
  const __m256i sign = _mm256_and_si256(x, _mm256_set1_epi32(INT32_MIN));
  v = _mm256_or_ps(v, _mm256_castsi256_ps(sign));
  if (kMasked) {
    _mm256_maskstore_ps(out, lanes, _mm256_mul_ps(v, gain));
  } else {
    _mm256_storeu_ps(out, _mm256_mul_ps(v, gain));
  }
  return large;
}

// DequantiseRun with the gain of a band, eight lanes at a time (the last
// count % 8 values with masked loads and stores): when all eight
// magnitudes are below 16 (most of a spectrum), the powers come from two
// in-register permutations of the table's first entries, otherwise from a
// gather at min(|q|, 127).  A band with a magnitude of 128 or more goes
// through DequantiseRun again.  Every value is the table's (or pow's), so
// the result is DequantiseRun's.
void DequantiseBand(const int32_t *q, float *out, int32_t count, float gain) {
  const float *table = aacd_const_iq_exp_tbl;
  const __m256 row0 = _mm256_loadu_ps(table);
  const __m256 row1 = _mm256_loadu_ps(table + 8);
  const __m256 g = _mm256_set1_ps(gain);
  const __m256i all = _mm256_set1_epi32(-1);
  __m256i large = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    large = _mm256_or_si256(
        large, dequantise_lanes<false>(q + i, out + i, all, g, row0, row1));
  }
  if (i < count) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i lanes =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lane);
    large = _mm256_or_si256(
        large, dequantise_lanes<true>(q + i, out + i, lanes, g, row0, row1));
  }
  const __m256i beyond_table = _mm256_set1_epi32(~(kTableMagnitudes - 1));
  if (!_mm256_testz_si256(large, beyond_table)) {
    DequantiseRun(q, out, count, gain);
  }
}
}  // namespace x86_v3
AACD_END_X86_V3
#endif

// Calls visit(first_line, count, gain) for every band of every window with
// its gain, also the bands above max_sfb (their scale factor is 0), and
// with gain 1 for lines outside the bands (there are none in the
// standard's layouts), in line order.
template <typename Visit>
void for_each_scaled_run(const aacd_ics_info *ics, const int16_t *scale_factor,
                         Visit &&visit) {
  const int32_t num_swb = ics->num_swb[0];
  const int32_t lines = ics->window_lines[0];
  int32_t offset = 0;
  for (int32_t w = 0; w < ics->num_windows; ++w) {
    const int16_t *tops = ics->swb_top[w];
    int32_t low = 0;
    for (int32_t b = 0; b < num_swb; ++b) {
      const int32_t high = tops[b] < lines ? tops[b] : lines;
      if (high <= low) continue;
      visit(offset + low, high - low, band_gain(scale_factor[w * num_swb + b]));
      low = high;
    }
    if (low < lines) visit(offset + low, lines - low, 1.0f);
    offset += lines;
  }
  if (offset < kFrameLines) visit(offset, kFrameLines - offset, 1.0f);
}

}  // namespace

// Every band of every window is scaled, also those above max_sfb (their
// scale factor is 0); lines outside the bands keep the unscaled value
// (there are none in the standard's layouts).  Scaling after dequantising
// rounds the same product as scaling on the way.
AACD_API void aacd_dequantise(const aacd_dec_state *state,
                              const aacd_ics_info *ics, const int32_t *q,
                              const int16_t *scale_factor, float *spectrum) {
  if (!aacd_ics_layout_fits(ics)) return;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    for_each_scaled_run(
        ics, scale_factor, [&](int32_t first, int32_t count, float gain) {
          x86_v3::DequantiseBand(q + first, spectrum + first, count, gain);
        });
    return;
  }
#endif
  (void)state;
  // All values in one run, then the scaling: the same products, and a
  // long run vectorises better than one per band.
  portable::DequantiseRun(q, spectrum, kFrameLines, 1.0f);
  for_each_scaled_run(ics, scale_factor,
                      [&](int32_t first, int32_t count, float gain) {
                        float *x = spectrum + first;
                        for (int32_t i = 0; i < count; ++i) x[i] *= gain;
                      });
}
