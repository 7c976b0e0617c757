// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation and scaling of one channel's spectrum:
// sign(q) |q|^(4/3) 2^((sf - 100) / 4) for the 1024 quantised values.
#include "dequantise.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

// gain[0 .. count - 1] = g.  Bands of up to 16 lines (the low bands of a
// long window, most short-window bands) take two stores of eight, those
// of up to 32 four, and no loop, whose exit would follow the band layout
// and be mispredicted (the one test of the width changes once or twice
// per window); they may write up to kGainOverrun lines beyond.
inline void FillGain(float *gain, int32_t count, float g) {
  const __m256 eight = _mm256_set1_ps(g);
  _mm256_storeu_ps(gain, eight);
  _mm256_storeu_ps(gain + 8, eight);
  if (count <= 16) return;
  _mm256_storeu_ps(gain + 16, eight);
  _mm256_storeu_ps(gain + 24, eight);
  for (int32_t k = kGainOverrun; k < count; k += 8) {
    _mm256_storeu_ps(gain + k, eight);
  }
}

// out[0 .. count - 1] = +0.0.  The zero is opaque to the compiler, which
// would otherwise make the loop a rep stos, whose start-up costs more than
// the stores of the few hundred lines between and after the runs.
inline void ZeroLines(float *out, int32_t count) {
  __m256 zero = _mm256_setzero_ps();
  __asm__("" : "+x"(zero));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) _mm256_storeu_ps(out + i, zero);
  if (i + 4 <= count) {
    _mm_storeu_ps(out + i, _mm256_castps256_ps128(zero));
    i += 4;
  }
  for (; i < count; ++i) out[i] = _mm256_cvtss_f32(zero);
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

// 2^(t/4) for eight t in the table's normal range: the entry of t mod 4
// (a permutation of the row of entries 0..3, held twice, by the low bits
// of t) with floor(t / 4) added to its exponent, as the integer it is
// stored as; the same value as the entry of t.
inline __m256 quarter_powers(__m256i t, __m256i fractions) {
  const __m256i fraction = _mm256_permutevar8x32_epi32(fractions, t);
  const __m256i exponent = _mm256_slli_epi32(_mm256_srai_epi32(t, 2), 23);
  return _mm256_castsi256_ps(_mm256_add_epi32(fraction, exponent));
}

// The gains of the count bands, eight at a time where all eight are in
// the range quarter_powers covers, each +0.0 for a scale factor of 0.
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

// ---- The runs of a long window -------------------------------------------
//
// Each run takes the loop its codebook suits.  Any loop gives the same
// values, whatever the values of the run, once the gains are finite.

// Signed powers in registers, indexed by the low three bits of q itself:
// `positive` holds entries 0..7 (for q = 0..7), `negative` the negated
// entries 8, 7, .. 1 (for q = -8..-1, whose low bits are 0..7), and
// `mixed` both halves that q = -4..3 need in one row.
struct SignedPowers {
  __m256 positive;
  __m256 negative;
  __m256 mixed;
};

SignedPowers SignedRows() {
  const float *table = aacd_const_iq_exp_tbl;
  const __m256 positive = _mm256_loadu_ps(table);
  const __m256 negative = _mm256_xor_ps(
      _mm256_permutevar8x32_ps(_mm256_loadu_ps(table + 1),
                               _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)),
      _mm256_set1_ps(-0.0f));
  return {positive, negative, _mm256_blend_ps(positive, negative, 0xF0)};
}

// The loops of the runs differ in how eight lines x get their signed
// powers: power(x, seen) gives them and collects in seen what held(seen)
// checks, whether every line was in the loop's range (the run is redone
// otherwise).

// Magnitudes up to 2 (codebooks 1 to 4): one permutation for q = -4..3.
struct LinesToTwo {
  __m256 row;
  __m256 power(__m256i x, __m256i &seen) const {
    seen = _mm256_or_si256(seen, _mm256_add_epi32(x, _mm256_set1_epi32(4)));
    return _mm256_permutevar8x32_ps(row, x);
  }
  static bool held(__m256i seen) {
    return _mm256_testz_si256(seen, _mm256_set1_epi32(~7));
  }
};

// Magnitudes up to 7 (codebooks 5 to 8): a permutation of each signed row,
// the one of the sign of q taken.
struct LinesToSeven {
  SignedPowers rows;
  __m256 power(__m256i x, __m256i &seen) const {
    seen = _mm256_or_si256(seen, _mm256_add_epi32(x, _mm256_set1_epi32(8)));
    return _mm256_blendv_ps(_mm256_permutevar8x32_ps(rows.positive, x),
                            _mm256_permutevar8x32_ps(rows.negative, x),
                            _mm256_castsi256_ps(x));
  }
  static bool held(__m256i seen) {
    return _mm256_testz_si256(seen, _mm256_set1_epi32(~15));
  }
};

// Magnitudes below 16 (codebooks 9 and 10): the entries of |q| from two
// rows, with the sign of q.
struct LinesToFifteen {
  SmallPowers rows;
  __m256 power(__m256i x, __m256i &seen) const {
    const __m256i magnitude = _mm256_abs_epi32(x);
    seen = _mm256_or_si256(seen, magnitude);
    const __m256i sign = _mm256_and_si256(x, _mm256_set1_epi32(INT32_MIN));
    return _mm256_or_ps(powers_below_16(magnitude, rows),
                        _mm256_castsi256_ps(sign));
  }
  static bool held(__m256i seen) {
    return _mm256_testz_si256(seen, _mm256_set1_epi32(~15));
  }
};

// Any magnitude (the escape codebook, and the runs redone): a gather from
// the table at min(|q|, 127), and where a line is 128 or more a second one
// from the table of large powers at min(|q|, 8191).  seen gets the lines
// of 8192 or more (beyond what a codeword gives), which are redone one by
// one.
struct AnyLines {
  __m256 power(__m256i x, __m256i &seen) const {
    const __m256i magnitude = _mm256_abs_epi32(x);  // INT32_MIN's is 2^31
    const __m256i index =
        _mm256_min_epu32(magnitude, _mm256_set1_epi32(kTableMagnitudes - 1));
    __m256 v = _mm256_i32gather_ps(aacd_const_iq_exp_tbl, index, 4);
    const __m256i small = _mm256_cmpeq_epi32(index, magnitude);
    if (!_mm256_testc_si256(small, _mm256_set1_epi32(-1))) {
      const __m256i top = _mm256_min_epu32(
          magnitude, _mm256_set1_epi32(kAacdLargePowerEnd - 1));
      const __m256i entry =
          _mm256_sub_epi32(top, _mm256_set1_epi32(kAacdLargePowerFirst));
      const __m256 large = _mm256_castsi256_ps(
          _mm256_andnot_si256(small, _mm256_set1_epi32(-1)));
      v = _mm256_mask_i32gather_ps(v, aacd_const_iq_large_powers, entry, large,
                                   4);
      seen = _mm256_andnot_si256(_mm256_cmpeq_epi32(top, magnitude),
                                 _mm256_set1_epi32(-1));
    }
    const __m256i sign = _mm256_and_si256(x, _mm256_set1_epi32(INT32_MIN));
    return _mm256_or_ps(v, _mm256_castsi256_ps(sign));
  }
  static bool held(__m256i) { return true; }
};

// The lines of eight (or four) that AnyLines left in seen, one by one.
inline void RedoBeyondTables(__m256i &seen, const int32_t *q, const float *gain,
                             float *out) {
  const uint32_t lanes =
      static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(seen)));
  seen = _mm256_setzero_si256();
  RedoLines(q, gain, out, lanes);
}

// The general loop's lanes whose magnitudes its tables do not hold, again.
template <typename Lines>
AACD_INLINE void RedoIfSeen(__m256i &seen, const int32_t *q, const float *gain,
                            float *out) {
  if (std::is_same<Lines, AnyLines>::value &&
      __builtin_expect(!_mm256_testz_si256(seen, seen), 0))
    RedoBeyondTables(seen, q, gain, out);
}

// Eight lines, or four in the low half of eight, times their gains.
template <typename Lines>
AACD_INLINE void ScaleEight(const Lines &lines, __m256i &seen, const int32_t *q,
                            const float *gain, float *out) {
  _mm256_storeu_ps(out, _mm256_mul_ps(lines.power(load_lines(q), seen),
                                      _mm256_loadu_ps(gain)));
  RedoIfSeen<Lines>(seen, q, gain, out);
}

template <typename Lines>
AACD_INLINE void ScaleFour(const Lines &lines, __m256i &seen, const int32_t *q,
                           const float *gain, float *out) {
  const __m256i x = _mm256_zextsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(q)));
  const __m256 g = _mm256_zextps128_ps256(_mm_loadu_ps(gain));
  _mm_storeu_ps(out,
                _mm256_castps256_ps128(_mm256_mul_ps(lines.power(x, seen), g)));
  RedoIfSeen<Lines>(seen, q, gain, out);
}

// Lines i .. end-1 of a run from first on (i - first a multiple of 8).
// The last eight lines end the run, overlapping the eight before them
// where its length is not a multiple of eight (the lines they share come
// out the same twice): no test of what is left.  Runs of fewer than eight
// lines take four in the low half of eight; the standard's bands are
// multiples of four lines wide, and other lines are done one by one.
template <typename Lines>
AACD_INLINE void ScaleRest(const Lines &lines, __m256i &seen, const int32_t *q,
                           const float *gain, float *out, int32_t first,
                           int32_t i, int32_t end) {
  if (end - first >= 8) {
    for (; i < end - 8; i += 8)
      ScaleEight(lines, seen, q + i, gain + i, out + i);
    if (i < end)
      ScaleEight(lines, seen, q + end - 8, gain + end - 8, out + end - 8);
    return;
  }
  if (i + 4 <= end) {
    ScaleFour(lines, seen, q + i, gain + i, out + i);
    i += 4;
  }
  for (; i < end; ++i) DequantiseRun(q + i, out + i, 1, gain[i]);
}

// The lines first .. end-1 with the loop of Lines; false if a value was
// outside its range (the values stored must then be redone).
template <typename Lines>
bool ScaleRun(const Lines &lines, const int32_t *q, const float *gain,
              float *out, int32_t first, int32_t end) {
  __m256i seen = _mm256_setzero_si256();
  ScaleRest(lines, seen, q, gain, out, first, first, end);
  return Lines::held(seen);
}

inline bool SilentBlock(const int32_t *q) {
  const __m256i any =
      _mm256_or_si256(_mm256_or_si256(load_lines(q), load_lines(q + 8)),
                      _mm256_or_si256(load_lines(q + 16), load_lines(q + 24)));
  return _mm256_testz_si256(any, any);
}

// The run of codebook 1 or 3, whose lines are mostly silent: 32 silent
// lines are stored as +0.0 at once.
template <typename Lines>
bool ScaleSparseRun(const Lines &lines, const int32_t *q, const float *gain,
                    float *out, int32_t first, int32_t end) {
  __m256i seen = _mm256_setzero_si256();
  int32_t i = first;
  for (; i + 32 <= end; i += 32) {
    if (SilentBlock(q + i)) {
      for (int32_t k = 0; k < 32; k += 8)
        _mm256_storeu_ps(out + i + k, _mm256_setzero_ps());
      continue;
    }
    for (int32_t k = 0; k < 32; k += 8)
      ScaleEight(lines, seen, q + i + k, gain + i + k, out + i + k);
  }
  ScaleRest(lines, seen, q, gain, out, first, i, end);
  return Lines::held(seen);
}

// The run first .. end-1 with the loop its codebook suits; a value beyond
// the loop's range (never decoded) has the run redone with the loop for
// any magnitude.
AACD_INLINE void ScaleRunOfBook(uint32_t book, const SignedPowers &signed_rows,
                                const SmallPowers &rows, const int32_t *q,
                                const float *gain, float *out, int32_t first,
                                int32_t end) {
  bool held = true;
  switch (book) {
    case 1:
    case 3:
      held = ScaleSparseRun(LinesToTwo{signed_rows.mixed}, q, gain, out, first,
                            end);
      break;
    case 2:
    case 4:
      held = ScaleRun(LinesToTwo{signed_rows.mixed}, q, gain, out, first, end);
      break;
    case 5:
    case 6:
    case 7:
    case 8:
      held = ScaleRun(LinesToSeven{signed_rows}, q, gain, out, first, end);
      break;
    case 9:
    case 10:
      held = ScaleRun(LinesToFifteen{rows}, q, gain, out, first, end);
      break;
    default:
      ScaleRun(AnyLines{}, q, gain, out, first, end);
      return;
  }
  if (__builtin_expect(!held, 0))
    ScaleRun(AnyLines{}, q, gain, out, first, end);
}

// DequantiseSpectrum for values defined only inside the runs: the lines
// between them are stored as +0.0 without q being read.  With finite
// gains each run takes the loop its codebook suits; gains that are not
// all finite (where a silent line times its gain is not +0.0) take the
// general loop of the portable path for every run.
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
  const SignedPowers signed_rows = SignedRows();
  const SmallPowers rows = TableRows();
  int32_t line = 0;
  ForEachRun(runs, [&](int32_t begin, int32_t end, uint32_t book) {
    ZeroLines(spectrum + line, begin - line);
    if (finite) {
      ScaleRunOfBook(book, signed_rows, rows, q, gain, spectrum, begin, end);
    } else {
      DequantiseLines(q, gain, spectrum, begin, end, rows);
    }
    line = end;
  });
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

inline void StoreFour(float *at, FourGains four) {
#if defined(__aarch64__)
  // GCC pairs these into STP; a copy would go through two X registers.
  vst1q_f32(at, four);
#else
  std::memcpy(at, &four, sizeof four);
#endif
}

void FillGains(float *gain, int32_t count, float g) {
  const FourGains four = {g, g, g, g};
  for (int32_t k = 0; k < kPortableGainOverrun; k += 4)
    StoreFour(gain + k, four);
  for (int32_t k = kPortableGainOverrun; k < count; k += 4)
    StoreFour(gain + k, four);
}

#if defined(__aarch64__)
// Band gains looked up from the scale factors as for_each_scaled_run walks
// the bands: a long window's line gains without a pass that stores the
// band gains first.
struct ScaleFactorGains {
  const int16_t *scale_factor;
  ScaleFactorGains operator+(int32_t bands) const {
    return {scale_factor + bands};
  }
  ScaleFactorGains &operator++() {
    ++scale_factor;
    return *this;
  }
  float operator*() const {
    float g;
    portable::ScalarBandGains(scale_factor, 1, &g);
    return g;
  }
};
#endif

// The line gains of the frame, then visit(gain): the portable path scales
// each value as it dequantises it, in one pass.
template <typename Visit>
void WithPortableGains(const aacd_ics_info *ics, const int16_t *scale_factor,
                       Visit &&visit) {
  float gain[kFrameLines + kPortableGainOverrun];
  const auto fill = [&](int32_t first, int32_t count, float g) {
    FillGains(gain + first, count, g);
  };
#if defined(__aarch64__)
  if (ics->num_windows == 1) {
    portable::for_each_scaled_run(ics, ScaleFactorGains{scale_factor}, fill);
    visit(static_cast<const float *>(gain));
    return;
  }
#endif
  float band[kBandGains];
  portable::ScalarBandGains(scale_factor, ics->num_windows * ics->num_swb[0],
                            band);
  portable::for_each_scaled_run(ics, static_cast<const float *>(band), fill);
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
    portable::ForEachRun(*runs, [&](int32_t begin, int32_t end, uint32_t) {
      for (int32_t i = line; i < begin; ++i) spectrum[i] = 0.0f;
      DequantiseWithGains(q + begin, gain + begin, spectrum + begin,
                          end - begin);
      line = end;
    });
    for (int32_t i = line; i < kFrameLines; ++i) spectrum[i] = 0.0f;
  });
}
