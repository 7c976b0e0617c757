// SPDX-License-Identifier: BSD-2-Clause
// The maths library calls of the decoder give the same results on every
// target it is built for.  Each case evaluates one call the way the decoder
// does over all the inputs the decoder can hand it (the dynamic range gains,
// whose inputs are products of 23-bit fractions, over a fixed sample of
// 2^18 of them) and compares an FNV-1a digest of the results with the value
// fixed here, which the x86-64 and the aarch64 build must both reproduce.
//
// The decoder rounds every pow() result to single precision, so those cases
// digest the single-precision values; the TNS reflection coefficients stay
// in double precision, so sin() is digested in double.  (glibc's x86-64
// pow() differs between its FMA and SSE2 variants in the last bit of a few
// double results over these inputs, never after the rounding to single.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fnv1a.h"

namespace {

float Single(double value) { return static_cast<float>(value); }

// Scale factor gains 2^((sf - 100) / 4) outside the table, with a margin
// beyond the scale factors a stream can reach.
uint64_t ScaleFactorGains() {
  testdigest::Fnv1a d;
  for (int t = -400; t <= 400; ++t) d.Add(Single(std::pow(2.0, 0.25 * t)));
  return d.value();
}

// Intensity gains 0.5^(position / 4).
uint64_t IntensityGains() {
  testdigest::Fnv1a d;
  for (int p = -400; p <= 400; ++p) d.Add(Single(std::pow(0.5, 0.25 * p)));
  return d.value();
}

// Noise gains 2^(energy / 4).
uint64_t NoiseGains() {
  testdigest::Fnv1a d;
  for (int e = -1000; e <= 1000; ++e) d.Add(Single(std::pow(2.0, 0.25 * e)));
  return d.value();
}

// |x|^(4/3) for the magnitudes above the table: escape values up to 8191
// plus a pulse amplitude of at most 15.
uint64_t InverseQuantisation() {
  testdigest::Fnv1a d;
  for (int x = 128; x <= 8191 + 15; ++x) {
    d.Add(Single(std::pow(static_cast<double>(x), 1.3333333333333333)));
  }
  return d.value();
}

// Dynamic range level factor 0.5^((target - programme level) / 24), both
// levels 0..127.
uint64_t DrcLevelFactors() {
  testdigest::Fnv1a d;
  for (int n = -127; n <= 127; ++n) d.Add(Single(std::pow(0.5, n / 24.0)));
  return d.value();
}

// Dynamic range band gains 2^(e / 24), e = -cut * control or
// boost * control in single precision, cut and boost 23-bit fractions,
// control 0..127: a fixed pseudo-random sample.
uint64_t DrcBandGains() {
  testdigest::Fnv1a d;
  uint32_t s = 12345;
  for (int i = 0; i < (1 << 18); ++i) {
    s = s * 1664525u + 1013904223u;
    const float factor = static_cast<float>(s >> 9) / 8388608.0f;
    const auto control = static_cast<float>((s >> 2) & 127u);
    const float e = (s & 1u) != 0 ? -(factor * control) : factor * control;
    d.Add(Single(std::pow(2.0, static_cast<double>(e) / 24.0)));
  }
  return d.value();
}

// TNS reflection coefficients sin(c / iq) for 3-bit and 4-bit coefficients,
// kept in double precision.
uint64_t TnsReflections() {
  constexpr double kHalfPi = 1.57079632679489661923;
  testdigest::Fnv1a d;
  for (const double levels : {4.0, 8.0}) {
    const auto iq_pos = static_cast<float>((levels - 0.5) / kHalfPi);
    const auto iq_neg = static_cast<float>((levels + 0.5) / kHalfPi);
    const int top = static_cast<int>(levels);
    for (int c = -top; c < top; ++c) {
      const float q = static_cast<float>(c) / (c >= 0 ? iq_pos : iq_neg);
      d.Add(std::sin(static_cast<double>(q)));
    }
  }
  return d.value();
}

struct MathsCase {
  const char *name;
  uint64_t (*digest)();
  uint64_t expected;
};

const MathsCase kCases[] = {
    {"ScaleFactorGains", ScaleFactorGains, 0x91366adbb9a63632},
    {"IntensityGains", IntensityGains, 0x9f31b27a391199ca},
    {"NoiseGains", NoiseGains, 0x1bff557621f7d87b},
    {"InverseQuantisation", InverseQuantisation, 0xd5ed5dfacc7efa58},
    {"DrcLevelFactors", DrcLevelFactors, 0x2ec8464f0756cba4},
    {"DrcBandGains", DrcBandGains, 0x621a3e78388c37fd},
    {"TnsReflections", TnsReflections, 0xb8f53af9b3d3aeb2},
};

class MathsLibrary : public ::testing::TestWithParam<MathsCase> {};

TEST_P(MathsLibrary, GivesTheFixedResults) {
  const uint64_t digest = GetParam().digest();
  char text[32];
  std::snprintf(text, sizeof text, "0x%016llx",
                static_cast<unsigned long long>(digest));
  EXPECT_EQ(digest, GetParam().expected) << GetParam().name << ": " << text;
}

INSTANTIATE_TEST_SUITE_P(Calls, MathsLibrary, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
