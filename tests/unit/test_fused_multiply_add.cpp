// SPDX-License-Identifier: BSD-2-Clause
// The fused multiply-add emulation of processors without FMA
// (fused_multiply_add.h), scalar and four SSE2 lanes, against fmaf() of the
// maths library, which rounds correctly.  Plain double rounding
// ((float)((double)a * b + c)) fails on the cases where the double sum lands
// on the midpoint between two floats; those are built here on purpose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "fused_multiply_add.h"

namespace {

struct Operands {
  float a, b, c;
};

uint32_t Bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

// Bit-identical, NaN matching any NaN.
::testing::AssertionResult SameFloat(float expected, float actual) {
  if (std::isnan(expected) && std::isnan(actual)) {
    return ::testing::AssertionSuccess();
  }
  if (Bits(expected) == Bits(actual)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << std::hexfloat << "expected " << expected << ", got " << actual;
}

// Every operand triple through the scalar emulation and, four at a time,
// through the SSE2 one.
void ExpectFmafResults(const std::vector<Operands> &cases) {
  for (const Operands &o : cases) {
    EXPECT_TRUE(SameFloat(std::fmaf(o.a, o.b, o.c),
                          aacd::FusedMultiplyAddEmulated(o.a, o.b, o.c)))
        << std::hexfloat << "fmaf(" << o.a << ", " << o.b << ", " << o.c << ")";
  }
#if defined(__SSE2__)
  for (size_t i = 0; i + 4 <= cases.size(); i += 4) {
    float a[4], b[4], c[4], r[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = cases[i + l].a;
      b[l] = cases[i + l].b;
      c[l] = cases[i + l].c;
    }
    _mm_storeu_ps(r, aacd::FusedMultiplyAddEmulated(
                         _mm_loadu_ps(a), _mm_loadu_ps(b), _mm_loadu_ps(c)));
    for (int l = 0; l < 4; ++l) {
      EXPECT_TRUE(SameFloat(std::fmaf(a[l], b[l], c[l]), r[l]))
          << std::hexfloat << "lane " << l << ": fmaf(" << a[l] << ", " << b[l]
          << ", " << c[l] << ")";
    }
  }
#endif
}

float DoubleRounded(const Operands &o) {
  return static_cast<float>(static_cast<double>(o.a) * o.b + o.c);
}

// c, and a product just off half a unit of c's last place: (1 + 2^-j) 2^e
// times (1 - 2^-j) 2^(-e) h is h (1 - 2^-2j), a hair below the midpoint
// c + h.  For 2j > 29 the double sum rounds onto the midpoint, and plain
// double rounding then picks the float above for an odd c.
std::vector<Operands> MidpointCases() {
  std::vector<Operands> cases;
  const float cs[] = {1.0f,       1.0000001f,  3.0000002f, -1.0000001f,
                      12345.679f, -0.0078125f, 1.0e30f,    1.5e-36f};
  for (float c : cs) {
    const float ulp = std::nextafter(std::fabs(c), INFINITY) - std::fabs(c);
    for (int j = 10; j <= 23; ++j) {
      for (float sign : {1.0f, -1.0f}) {
        const float a = std::ldexp(1.0f + std::ldexp(1.0f, -j), 3);
        const float b =
            sign * std::ldexp(1.0f - std::ldexp(1.0f, -j), -3) * (ulp / 2.0f);
        cases.push_back({a, b, c});
        cases.push_back({-a, b, c});
      }
    }
  }
  return cases;
}

TEST(FusedMultiplyAddEmulation, MidpointsThatDefeatDoubleRounding) {
  const std::vector<Operands> cases = MidpointCases();
  int double_rounding_wrong = 0;
  for (const Operands &o : cases) {
    double_rounding_wrong += DoubleRounded(o) != std::fmaf(o.a, o.b, o.c);
  }
  // The cases do catch a plain double-precision version.
  EXPECT_GT(double_rounding_wrong, 10);
  ExpectFmafResults(cases);
}

TEST(FusedMultiplyAddEmulation, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float max = std::numeric_limits<float>::max();
  ExpectFmafResults({
      {0.0f, 0.0f, 0.0f},
      {-0.0f, 0.0f, -0.0f},  // signs of zero
      {-0.0f, 0.0f, 0.0f},
      {3.0f, 2.0f, -6.0f},  // exact cancellation
      {-3.0f, 2.0f, 6.0f},
      {1.5f, 2.0f, 0.25f},  // exact
      {tiny, 0.5f, 0.0f},
      {tiny, 0.5f, tiny},  // subnormal results
      {tiny, 1.5f, -tiny},
      {1.0e-30f, 1.0e-10f, 1.0e-39f},
      {max, 2.0f, -max},
      {max, 1.0f, max},  // beyond the float range
      {inf, 2.0f, 1.0f},
      {inf, 0.0f, 1.0f},  // infinities, NaN
      {2.0f, 3.0f, -inf},
      {inf, 1.0f, -inf},
      {nan, 1.0f, 1.0f},
      {1.0f, 1.0f, nan},
  });
}

// Operands of every magnitude the decoder's kernels meet, and products
// that nearly cancel c, where the sum keeps few bits.
TEST(FusedMultiplyAddEmulation, RandomOperands) {
  std::mt19937 random(18);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<Operands> cases;
  for (int i = 0; i < 100000; ++i) {
    const float a = std::ldexp(mantissa(random), exponent(random));
    const float b = std::ldexp(mantissa(random), exponent(random));
    float c = std::ldexp(mantissa(random), exponent(random));
    if (i % 4 == 1) c = -static_cast<float>(static_cast<double>(a) * b);
    cases.push_back({a, b, c});
  }
  ExpectFmafResults(cases);
}

}  // namespace
