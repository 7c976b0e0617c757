// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation and scaling of one channel's spectrum:
// sign(q) |q|^(4/3) 2^((sf - 100) / 4) for the 1024 quantised values.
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
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

constexpr int32_t kFrameLines = 1024;
constexpr int32_t kGainOffset = 100;
constexpr int32_t kTableMagnitudes = 128;
constexpr double kFourThirds = 1.3333333333333333;
// Bands of a frame, num_windows * num_swb, in a layout that fits.
constexpr int32_t kBandGains = 128;

// 2^((sf - 100) / 4); a scale factor of 0 silences its band.
float band_gain(int32_t scale_factor) {
  if (scale_factor == 0) return 0.0f;
  return aacd::TwoToQuarter(scale_factor - kGainOffset);
}

// The loops, compiled once for each code path.
namespace portable {
#include "spectral/dequantise_kernels.inc"
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
#include "spectral/dequantise_kernels.inc"

// The table's first 32 entries, as four rows of eight held in registers.
struct SmallPowers {
  __m256 row[4];
};

// Entries 0..15 from the first two rows: a permutation of each by the low
// three bits, then a blend by bit 3.
inline __m256 powers_below_16(__m256i magnitude, const SmallPowers &p) {
  const __m256 r0 = _mm256_permutevar8x32_ps(p.row[0], magnitude);
  const __m256 r1 = _mm256_permutevar8x32_ps(p.row[1], magnitude);
  const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(magnitude, 28));
  return _mm256_blendv_ps(r0, r1, bit3);
}

// Entries 0..31 from the four rows, with a second blend by bit 4.
inline __m256 powers_below_32(__m256i magnitude, const SmallPowers &p) {
  const __m256 r2 = _mm256_permutevar8x32_ps(p.row[2], magnitude);
  const __m256 r3 = _mm256_permutevar8x32_ps(p.row[3], magnitude);
  const __m256 bit3 = _mm256_castsi256_ps(_mm256_slli_epi32(magnitude, 28));
  const __m256 bit4 = _mm256_castsi256_ps(_mm256_slli_epi32(magnitude, 27));
  return _mm256_blendv_ps(powers_below_16(magnitude, p),
                          _mm256_blendv_ps(r2, r3, bit3), bit4);
}

inline __m256 signed_product(__m256i x, __m256 power, __m256 gain) {
  const __m256i sign = _mm256_and_si256(x, _mm256_set1_epi32(INT32_MIN));
  return _mm256_mul_ps(_mm256_or_ps(power, _mm256_castsi256_ps(sign)), gain);
}

// Eight lines to out with the powers gathered from the table at
// min(|q|, 127); returns a bit for each line with a magnitude of 128 or
// more, which must be redone.
inline uint32_t gathered_lanes(__m256i x, __m256i magnitude, float *out,
                               __m256 gain) {
  const __m256i index =
      _mm256_min_epu32(magnitude, _mm256_set1_epi32(kTableMagnitudes - 1));
  const __m256 v = _mm256_i32gather_ps(aacd_const_iq_exp_tbl, index, 4);
  _mm256_storeu_ps(out, signed_product(x, v, gain));
  const __m256i in_table = _mm256_cmpeq_epi32(index, magnitude);
  return ~static_cast<uint32_t>(
             _mm256_movemask_ps(_mm256_castsi256_ps(in_table))) &
         0xFFu;
}

// Eight lines to out: sign(q) |q|^(4/3) gain.  The powers come from the
// rows in registers when all magnitudes are below 16 (nearly every eight
// lines that are not silent) or 32, else from a gather at min(|q|, 127).
// Returns a bit for each line with a magnitude of 128 or more, which must
// be redone.
inline uint32_t dequantise_lanes(__m256i x, float *out, __m256 gain,
                                 const SmallPowers &p) {
  const __m256i magnitude = _mm256_abs_epi32(x);  // INT32_MIN stays 2^31
  if (__builtin_expect(_mm256_testz_si256(magnitude, _mm256_set1_epi32(~15)),
                       1)) {
    _mm256_storeu_ps(out,
                     signed_product(x, powers_below_16(magnitude, p), gain));
    return 0;
  }
  if (_mm256_testz_si256(magnitude, _mm256_set1_epi32(~31))) {
    _mm256_storeu_ps(out,
                     signed_product(x, powers_below_32(magnitude, p), gain));
    return 0;
  }
  return gathered_lanes(x, magnitude, out, gain);
}

// The lines of eight whose bits are set, one by one.
inline void RedoLines(const int32_t *q, const float *gain, float *out,
                      uint32_t lines) {
  for (; lines != 0; lines &= lines - 1) {
    const int32_t k = __builtin_ctz(lines);
    DequantiseRun(q + k, out + k, 1, gain[k]);
  }
}

inline __m256i load_lines(const int32_t *q) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
}

// Lines a band's gain stores may run past its end: the next band, in line
// order, overwrites them, and the gain array has this much room at its end.
constexpr int32_t kGainOverrun = 32;

// gain[0 .. count - 1] = g.  Bands of up to 32 lines (most) take four
// stores of eight and no loop, whose exit would follow the band layout
// and be mispredicted; they may write up to kGainOverrun lines beyond.
inline void FillGain(float *gain, int32_t count, float g) {
  const __m256 eight = _mm256_set1_ps(g);
  _mm256_storeu_ps(gain, eight);
  _mm256_storeu_ps(gain + 8, eight);
  _mm256_storeu_ps(gain + 16, eight);
  _mm256_storeu_ps(gain + 24, eight);
  for (int32_t k = kGainOverrun; k < count; k += 8) {
    _mm256_storeu_ps(gain + k, eight);
  }
}

inline void ZeroLines(float *out, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(out + i, _mm256_setzero_ps());
  for (; i < count; ++i) out[i] = 0.0f;
}

// Lines first .. end-1 from q with their gains, eight at a time; eight
// silent lines (most of a spectrum, many even in coded sections) are
// stored as +0.0 at once, and the rare lines with a magnitude of 128 or
// more are redone one by one by DequantiseRun.
inline void DequantiseLines(const int32_t *q, const float *gain, float *out,
                            int32_t first, int32_t end, const SmallPowers &p) {
  int32_t i = first;
  for (; i + 8 <= end; i += 8) {
    const __m256i x = load_lines(q + i);
    if (_mm256_testz_si256(x, x)) {
      _mm256_storeu_ps(out + i, _mm256_setzero_ps());
      continue;
    }
    const uint32_t redo =
        dequantise_lanes(x, out + i, _mm256_loadu_ps(gain + i), p);
    if (__builtin_expect(redo != 0, 0))
      RedoLines(q + i, gain + i, out + i, redo);
  }
  if (i + 4 <= end) {
    // Four lines (the standard's bands are multiples of four lines wide,
    // so most runs end so), in the low half of eight.
    const __m256i x = _mm256_zextsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + i)));
    alignas(32) float four[8];
    const uint32_t redo = dequantise_lanes(
        x, four, _mm256_zextps128_ps256(_mm_loadu_ps(gain + i)), p);
    _mm_storeu_ps(out + i, _mm_load_ps(four));
    if (__builtin_expect(redo != 0, 0))
      RedoLines(q + i, gain + i, out + i, redo);
    i += 4;
  }
  for (; i < end; ++i) DequantiseRun(q + i, out + i, 1, gain[i]);
}

// Lines first .. end-1 whose magnitudes the codebook keeps below 16 (most
// of a spectrum): every eight lines take the same steps, without a test.
// A silent line gives +0.0 as the rows' 0 times a finite gain.  Returns
// false, having stored values to be redone, when a magnitude was 16 or
// more after all.
inline bool DequantiseSmallLines(const int32_t *q, const float *gain,
                                 float *out, int32_t first, int32_t end,
                                 const SmallPowers &p) {
  __m256i seen = _mm256_setzero_si256();
  const auto eight = [&](int32_t at) {
    const __m256i x = load_lines(q + at);
    const __m256i magnitude = _mm256_abs_epi32(x);
    seen = _mm256_or_si256(seen, magnitude);
    _mm256_storeu_ps(out + at, signed_product(x, powers_below_16(magnitude, p),
                                              _mm256_loadu_ps(gain + at)));
  };
  int32_t i = first;
  if (end - first >= 8) {
    // The last eight lines end the run, overlapping the eight before them
    // where its length is not a multiple of eight (the lines they share
    // come out the same twice): no test of what is left.
    for (; i < end - 8; i += 8) eight(i);
    eight(end - 8);
    return _mm256_testz_si256(seen, _mm256_set1_epi32(~15)) != 0;
  }
  if (i + 4 <= end) {
    // four lines in the low half of eight
    const __m256i x = _mm256_zextsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + i)));
    const __m256i magnitude = _mm256_abs_epi32(x);
    seen = _mm256_or_si256(seen, magnitude);
    const __m256 v =
        signed_product(x, powers_below_16(magnitude, p),
                       _mm256_zextps128_ps256(_mm_loadu_ps(gain + i)));
    _mm_storeu_ps(out + i, _mm256_castps256_ps128(v));
    i += 4;
  }
  for (; i < end; ++i) DequantiseRun(q + i, out + i, 1, gain[i]);
  return _mm256_testz_si256(seen, _mm256_set1_epi32(~15)) != 0;
}

// Lines first .. end-1 of the escape codebook, whose magnitudes are spread
// over the whole table: every eight lines take their powers from a gather
// at min(|q|, 127), with no test but the one for lines of 128 or more,
// which are redone.  Silent lines give +0.0 as the table's 0 times a
// finite gain.
inline void DequantiseEscapeLines(const int32_t *q, const float *gain,
                                  float *out, int32_t first, int32_t end) {
  int32_t i = first;
  const auto eight = [&](__m256i x, float *to, __m256 g) {
    return gathered_lanes(x, _mm256_abs_epi32(x), to, g);
  };
  const auto lines = [&](int32_t at) {
    const uint32_t redo =
        eight(load_lines(q + at), out + at, _mm256_loadu_ps(gain + at));
    if (redo != 0) RedoLines(q + at, gain + at, out + at, redo);
  };
  if (end - first >= 8) {
    // the last eight lines overlapping the eight before them, as in
    // DequantiseSmallLines
    for (; i < end - 8; i += 8) lines(i);
    lines(end - 8);
    return;
  }
  if (i + 4 <= end) {
    const __m256i x = _mm256_zextsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + i)));
    alignas(32) float four[8];
    const uint32_t redo =
        eight(x, four, _mm256_zextps128_ps256(_mm_loadu_ps(gain + i)));
    _mm_storeu_ps(out + i, _mm_load_ps(four));
    if (redo != 0) RedoLines(q + i, gain + i, out + i, redo);
    i += 4;
  }
  for (; i < end; ++i) DequantiseRun(q + i, out + i, 1, gain[i]);
}

// The gains of the count bands, eight at a time from the table of quarter
// powers where all eight are in it, each +0.0 for a scale factor of 0.
void BandGains(const int16_t *scale_factor, int32_t count, float *gain) {
  constexpr int32_t kTableEnd = 2 * kAacdQuarterPowerRange;
  int32_t j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m256i sf = _mm256_cvtepi16_epi32(
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(scale_factor + j)));
    // 2^((sf - 100) / 4) is entry sf - 100 + kAacdQuarterPowerRange
    const __m256i index = _mm256_add_epi32(
        sf, _mm256_set1_epi32(kAacdQuarterPowerRange - kGainOffset));
    const __m256i in_table = _mm256_cmpeq_epi32(
        _mm256_min_epu32(index, _mm256_set1_epi32(kTableEnd)), index);
    if (__builtin_expect(!_mm256_testc_si256(in_table, _mm256_set1_epi32(-1)),
                         0)) {
      ScalarBandGains(scale_factor + j, 8, gain + j);
      continue;
    }
    const __m256 powers =
        _mm256_i32gather_ps(aacd_const_quarter_powers, index, 4);
    const __m256i silent = _mm256_cmpeq_epi32(sf, _mm256_setzero_si256());
    _mm256_storeu_ps(gain + j,
                     _mm256_andnot_ps(_mm256_castsi256_ps(silent), powers));
  }
  ScalarBandGains(scale_factor + j, count - j, gain + j);
}

SmallPowers TableRows() {
  const float *table = aacd_const_iq_exp_tbl;
  return {{_mm256_loadu_ps(table), _mm256_loadu_ps(table + 8),
           _mm256_loadu_ps(table + 16), _mm256_loadu_ps(table + 24)}};
}

// Whether none of the count gains is infinite (scale factors far above
// any encoder's), so that a silent line times its gain is +0.0.
bool GainsFinite(const float *gain, int32_t count) {
  const __m256 infinity = _mm256_set1_ps(INFINITY);
  __m256 top = _mm256_setzero_ps();
  int32_t j = 0;
  for (; j + 8 <= count; j += 8)
    top = _mm256_max_ps(top, _mm256_loadu_ps(gain + j));
  bool finite =
      _mm256_movemask_ps(_mm256_cmp_ps(top, infinity, _CMP_EQ_OQ)) == 0;
  for (; j < count; ++j) finite = finite && gain[j] != INFINITY;
  return finite;
}

// The line gains of the frame and the table rows, then visit(gain, rows).
template <typename Visit>
void WithGains(const aacd_ics_info *ics, const int16_t *scale_factor,
               Visit &&visit) {
  alignas(32) float band[kBandGains];
  BandGains(scale_factor, ics->num_windows * ics->num_swb[0], band);
  alignas(32) float gain[kFrameLines + kGainOverrun];
  for_each_scaled_run(ics, band, [&](int32_t first, int32_t count, float g) {
    FillGain(gain + first, count, g);
  });
  visit(gain, TableRows());
}

// A long window in one pass; short windows window by window, those of a
// group sharing their line gains.
void DequantiseSpectrum(const aacd_ics_info *ics, const int16_t *scale_factor,
                        const int32_t *q, float *spectrum) {
  if (ics->num_windows == 1) {
    WithGains(ics, scale_factor, [&](const float *gain, const SmallPowers &p) {
      DequantiseLines(q, gain, spectrum, 0, kFrameLines, p);
    });
    return;
  }
  alignas(32) float band[kBandGains];
  BandGains(scale_factor, ics->num_windows * ics->num_swb[0], band);
  alignas(32) float gain[kFrameLines + kGainOverrun];
  const SmallPowers p = TableRows();
  ForEachWindowWithGains(
      ics, scale_factor, band, gain,
      [](float *at, int32_t count, float g) { FillGain(at, count, g); },
      [&](int32_t first, int32_t count, const float *g) {
        DequantiseLines(q + first, g, spectrum + first, 0, count, p);
      });
}

// Runs of these codebooks take DequantiseSmallLines: their magnitudes are
// below 16, and few of their eight lines are all silent (unlike those of
// codebooks 1 and 3, which DequantiseLines stores at once).
constexpr uint32_t kSmallBooks = (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6) |
                                 (1u << 7) | (1u << 8) | (1u << 9) | (1u << 10);

// DequantiseSpectrum for values defined only inside the runs: the lines
// between them are stored as +0.0 without q being read.  With finite
// gains, each run takes the loop its codebook suits; any loop gives the
// same values, whatever the values of the run.
void DequantiseSpectrumRuns(const aacd_ics_info *ics,
                            const int16_t *scale_factor, const int32_t *q,
                            const aacd_coded_runs &runs, float *spectrum) {
  alignas(32) float band[kBandGains];
  const int32_t bands = ics->num_windows * ics->num_swb[0];
  BandGains(scale_factor, bands, band);
  const bool finite = GainsFinite(band, bands);
  alignas(32) float gain[kFrameLines + kGainOverrun];
  for_each_scaled_run(ics, band, [&](int32_t first, int32_t count, float g) {
    FillGain(gain + first, count, g);
  });
  const SmallPowers p = TableRows();
  // the runs as ForEachRun keeps them
  const int32_t count =
      runs.count < AACD_MAX_CODED_RUNS ? runs.count : AACD_MAX_CODED_RUNS;
  int32_t line = 0;
  for (int32_t r = 0; r < count; ++r) {
    const int32_t begin = runs.begin[r] > line ? runs.begin[r] : line;
    const int32_t end = runs.end[r] < kFrameLines ? runs.end[r] : kFrameLines;
    if (end <= begin) continue;
    ZeroLines(spectrum + line, begin - line);
    const uint32_t book = runs.book[r] & 31u;
    if (finite && ((kSmallBooks >> book) & 1u) != 0) {
      if (!DequantiseSmallLines(q, gain, spectrum, begin, end, p)) {
        DequantiseLines(q, gain, spectrum, begin, end, p);
      }
    } else if (finite && book == AACD_ESC_HCB) {
      DequantiseEscapeLines(q, gain, spectrum, begin, end);
    } else {
      DequantiseLines(q, gain, spectrum, begin, end, p);
    }
    line = end;
  }
  ZeroLines(spectrum + line, kFrameLines - line);
}
}  // namespace x86_v3
AACD_END_X86_V3
#endif

// The portable path's line gains: each band's gain over its lines, written
// four at a time in at least kPortableGainOverrun lines, so that most bands
// take a fixed sequence of stores and no loop whose length follows the
// band layout.  A band's stores may run past its end; the next band, in
// line order, overwrites them, and the array has that much room at its end.
constexpr int32_t kPortableGainOverrun = 32;

// Four gains in a vector register of the target (SSE2, Advanced SIMD);
// filled in general-purpose registers, they would take twice the stores.
typedef float FourGains __attribute__((vector_size(16)));

void FillGains(float *gain, int32_t count, float g) {
  const FourGains four = {g, g, g, g};
  for (int32_t k = 0; k < kPortableGainOverrun; k += 4) {
#if defined(__aarch64__)
    vst1q_f32(gain + k, four);  // GCC pairs these into STP, not the copies
#else
    std::memcpy(gain + k, &four, sizeof four);
#endif
  }
  for (int32_t k = kPortableGainOverrun; k < count; k += 4) {
#if defined(__aarch64__)
    vst1q_f32(gain + k, four);  // GCC would copy it through two X registers
#else
    std::memcpy(gain + k, &four, sizeof four);
#endif
  }
}

#if defined(__aarch64__)
// The line gains of a long window as for_each_scaled_run gives them, each
// band's gain looked up as its lines are filled: no pass that stores the
// band gains first.
void LongLineGains(const aacd_ics_info *ics, const int16_t *scale_factor,
                   float *gain) {
  const int32_t lines = ics->window_lines[0];
  const int16_t *top = ics->swb_top[0];
  int32_t low = 0;
  for (const int16_t *end = top + ics->num_swb[0]; top < end;
       ++top, ++scale_factor) {
    const int32_t high = *top < lines ? *top : lines;
    float g;
    portable::ScalarBandGains(scale_factor, 1, &g);
    FillGains(gain + low, high - low, g);
    low = high > low ? high : low;
  }
  if (low < lines) FillGains(gain + low, lines - low, 1.0f);
  if (lines < kFrameLines) FillGains(gain + lines, kFrameLines - lines, 1.0f);
}
#endif

// The line gains of the frame, then visit(gain): the portable path scales
// each value as it dequantises it, in one pass.
template <typename Visit>
void WithPortableGains(const aacd_ics_info *ics, const int16_t *scale_factor,
                       Visit &&visit) {
#if defined(__aarch64__)
  if (ics->num_windows == 1) {
    float gain[kFrameLines + kPortableGainOverrun];
    LongLineGains(ics, scale_factor, gain);
    visit(static_cast<const float *>(gain));
    return;
  }
#endif
  float band[kBandGains];
  portable::ScalarBandGains(scale_factor, ics->num_windows * ics->num_swb[0],
                            band);
  float gain[kFrameLines + kPortableGainOverrun];
  portable::for_each_scaled_run(ics, band,
                                [&](int32_t first, int32_t count, float g) {
                                  FillGains(gain + first, count, g);
                                });
  visit(static_cast<const float *>(gain));
}

#if defined(__aarch64__)
void DequantiseWithGains(const int32_t *q, const float *gain, float *out,
                         int32_t count) {
  portable::DequantiseWithGainsNeon(q, gain, out, count);
}
#else
// Eight silent lines (most of a spectrum, many even in coded sections) are
// stored as +0.0 at once, as the table's 0 times a gain would be; the
// stretches between them are dequantised in one pass each.
bool Silent(const int32_t *q) {
  uint32_t any = 0;
  for (int32_t k = 0; k < 8; ++k) any |= static_cast<uint32_t>(q[k]);
  return any == 0;
}

void DequantiseWithGains(const int32_t *q, const float *gain, float *out,
                         int32_t count) {
  int32_t i = 0;
  while (i + 8 <= count) {
    if (Silent(q + i)) {
      for (int32_t k = 0; k < 8; ++k) out[i + k] = 0.0f;
      i += 8;
      continue;
    }
    int32_t end = i + 8;
    while (end + 8 <= count && !Silent(q + end)) end += 8;
    const float *g = gain + i;
    portable::DequantiseLines(q + i, out + i, end - i,
                              [g](int32_t k) { return g[k]; });
    i = end;
  }
  const float *g = gain + i;
  portable::DequantiseLines(q + i, out + i, count - i,
                            [g](int32_t k) { return g[k]; });
}
#endif

}  // namespace

// Every band of every window is scaled, also those above max_sfb (their
// scale factor is 0); lines outside the bands keep the unscaled value
// (there are none in the standard's layouts).  Scaling on the way rounds
// the same product as scaling after dequantising.
void aacd_dequantise(const aacd_dec_state *state, const aacd_ics_info *ics,
                     const int32_t *q, const int16_t *scale_factor,
                     float *spectrum) {
  if (!aacd_ics_layout_fits(ics)) return;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    x86_v3::DequantiseSpectrum(ics, scale_factor, q, spectrum);
    return;
  }
#endif
  (void)state;
  // Window by window: the windows of a group share their line gains.
  float band[kBandGains];
  portable::ScalarBandGains(scale_factor, ics->num_windows * ics->num_swb[0],
                            band);
  float gain[kFrameLines + kPortableGainOverrun];
  portable::ForEachWindowWithGains(
      ics, scale_factor, band, gain,
      [](float *at, int32_t count, float g) { FillGains(at, count, g); },
      [&](int32_t first, int32_t count, const float *g) {
        DequantiseWithGains(q + first, g, spectrum + first, count);
      });
}

void aacd_dequantise_runs(const aacd_dec_state *state, const aacd_ics_info *ics,
                          const int32_t *q, const aacd_coded_runs *runs,
                          const int16_t *scale_factor, float *spectrum) {
  if (!aacd_ics_layout_fits(ics) || runs == nullptr) return;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    x86_v3::DequantiseSpectrumRuns(ics, scale_factor, q, *runs, spectrum);
    return;
  }
#endif
  (void)state;
  WithPortableGains(ics, scale_factor, [&](const float *gain) {
    int32_t line = 0;
    portable::ForEachRun(*runs, [&](int32_t begin, int32_t end) {
      for (int32_t i = line; i < begin; ++i) spectrum[i] = 0.0f;
      DequantiseWithGains(q + begin, gain + begin, spectrum + begin,
                          end - begin);
      line = end;
    });
    for (int32_t i = line; i < kFrameLines; ++i) spectrum[i] = 0.0f;
  });
}
