// SPDX-License-Identifier: BSD-2-Clause
// a b + c rounded once to single precision, for processors without a fused
// multiply-add instruction, where the maths library's fmaf() is a slow
// emulation (x86-64 before FMA3).  Every kernel that names a fused
// multiply-add must give the correctly rounded result on every code path,
// so these compute exactly fmaf()'s value, without a call:
//
// - the product of two floats has at most 48 significant bits and is exact
//   in double precision (no float product under- or overflows there);
// - the double sum s = p + c is rounded once; its error e = (p + c) - s is
//   found exactly with Knuth's two-sum;
// - s is then rounded to odd: when e is not zero, s is replaced by the
//   neighbour of the exact sum, of s and the double next to it on the side
//   of e, whose last bit is 1.  A value rounded to odd with at least two
//   bits more than the target precision rounds to nearest exactly as the
//   exact value does (Boldo and Melquiond, "Emulation of FMA and correctly
//   rounded sums: proved algorithms using rounding to odd", 2008); double
//   keeps 29 bits more than single, also for results that are subnormal in
//   single precision.  Plain double rounding would fail where s lands on the
//   midpoint between two floats while the exact sum does not.
//
// Infinities and NaN inputs give fmaf()'s result: e is then NaN, which
// leaves s as it is.  Internal to the library.
#ifndef AACD_FUSED_MULTIPLY_ADD_H
#define AACD_FUSED_MULTIPLY_ADD_H

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace aacd {

// The bits of the double round-to-odd sum of s and its exact error e:
// unchanged when e is zero (or NaN); otherwise one step towards zero when e
// points towards zero (the signs of s and e differ), then the last bit set.
// For s odd that gives s back, for s even the odd neighbour on e's side.
inline double RoundToOdd(double s, double e) {
  uint64_t s_bits, e_bits;
  std::memcpy(&s_bits, &s, sizeof s_bits);
  std::memcpy(&e_bits, &e, sizeof e_bits);
  if (e > 0.0 || e < 0.0) {
    s_bits = (s_bits - ((s_bits ^ e_bits) >> 63)) | 1u;
  }
  std::memcpy(&s, &s_bits, sizeof s);
  return s;
}

// fmaf(a, b, c) without an FMA instruction.
inline float FusedMultiplyAddEmulated(float a, float b, float c) {
  const double p = static_cast<double>(a) * static_cast<double>(b);
  const double addend = static_cast<double>(c);
  const double s = p + addend;
  const double p_part = s - addend;  // two-sum: the parts of s
  const double c_part = s - p_part;
  const double e = (p - p_part) + (addend - c_part);
  return static_cast<float>(RoundToOdd(s, e));
}

// fmaf(a, b, c) on the portable code path: the emulation on x86-64 builds
// that cannot assume FMA, else fmaf(), which the compiler makes one
// instruction where the target has one (aarch64).
inline float PortableFusedMultiplyAdd(float a, float b, float c) {
#if defined(__x86_64__) && !defined(__FMA__)
  return FusedMultiplyAddEmulated(a, b, c);
#else
  return std::fmaf(a, b, c);
#endif
}

#if defined(__SSE2__)
// The same for two lanes of SSE2 doubles: p + c rounded to odd.
inline __m128d SumRoundedToOdd(__m128d p, __m128d c) {
  const __m128d s = _mm_add_pd(p, c);
  const __m128d p_part = _mm_sub_pd(s, c);
  const __m128d c_part = _mm_sub_pd(s, p_part);
  const __m128d e = _mm_add_pd(_mm_sub_pd(p, p_part), _mm_sub_pd(c, c_part));
  // |e| > 0: false for zero and for NaN.
  const __m128d abs_e = _mm_andnot_pd(_mm_set1_pd(-0.0), e);
  const __m128i inexact =
      _mm_castpd_si128(_mm_cmpgt_pd(abs_e, _mm_setzero_pd()));
  const __m128i s_bits = _mm_castpd_si128(s);
  const __m128i towards_zero =
      _mm_srli_epi64(_mm_xor_si128(s_bits, _mm_castpd_si128(e)), 63);
  const __m128i truncated =
      _mm_sub_epi64(s_bits, _mm_and_si128(towards_zero, inexact));
  const __m128i odd =
      _mm_or_si128(truncated, _mm_and_si128(_mm_set1_epi64x(1), inexact));
  return _mm_castsi128_pd(odd);
}

// Four lanes of fmaf(a, b, c) with SSE2 only.
inline __m128 FusedMultiplyAddEmulated(__m128 a, __m128 b, __m128 c) {
  const __m128d low = SumRoundedToOdd(
      _mm_mul_pd(_mm_cvtps_pd(a), _mm_cvtps_pd(b)), _mm_cvtps_pd(c));
  const __m128d high =
      SumRoundedToOdd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(a, a)),
                                 _mm_cvtps_pd(_mm_movehl_ps(b, b))),
                      _mm_cvtps_pd(_mm_movehl_ps(c, c)));
  return _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
}
#endif

}  // namespace aacd

#endif  // AACD_FUSED_MULTIPLY_ADD_H
