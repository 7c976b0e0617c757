// SPDX-License-Identifier: BSD-2-Clause
// Inverse MDCT: agreement with the defining sum, bit-exact agreement with a
// plain transcription of the fixed-rounding algorithm, the IMDCT symmetries,
// and the buffers the transform may touch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "aacd_state.h"
#include "filterbank/imdct.h"

namespace {

// Provides raw zeroed memory for an instance and its work area. Only state->work is set and no
// decoder is opened, so the transform must manage with nothing else from the state.
struct TransformFixture : ::testing::Test {
  // Vectors of uint64_t give the 8-byte alignment; the extra word covers an instance size that is
  // not a multiple of 8.
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8, 0);
  aacd_dec_state *state = nullptr;

  void SetUp() override {
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
  }

  // Runs the transform on a copy of the spectrum in a buffer of N floats
  // (second half filled with `tail`).
  std::vector<float> Transform(const std::vector<float> &spectrum, int n,
                               float tail = 0.0f) {
    std::vector<float> data(static_cast<size_t>(n), tail);
    std::copy(spectrum.begin(), spectrum.end(), data.begin());
    // Works in place: n / 2 coefficients go in and n samples come out of the same buffer, which is
    // why it is n floats long.
    aacd_ITransform(state, data.data(), n);
    return data;
  }
};

std::vector<float> RandomSpectrum(int n, uint32_t seed) {
  // A fixed seed makes a run repeatable, but the distribution's values may differ between standard
  // libraries, so tests should compare with a reference computed from the same spectrum.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  std::vector<float> spectrum(static_cast<size_t>(n / 2));
  for (float &v : spectrum) v = dist(gen);
  return spectrum;
}

std::vector<double> DefiningSum(const std::vector<float> &spectrum, int n) {
  const double pi = 3.14159265358979323846;
  // The phase offset, 512.5 for N = 2048 and 64.5 for N = 256. The sum runs in double so that its
  // own rounding stays far below the tolerances.
  const double n0 = (n / 2.0 + 1.0) / 2.0;
  std::vector<double> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < n / 2; ++k) {
      sum += spectrum[k] * std::cos(2.0 * pi / n * (i + n0) * (k + 0.5));
    }
    x[i] = 2.0 / n * sum;
  }
  return x;
}

// The transform exactly as its rounding is fixed: interleaved complex
// scratch, butterflies twiddle group by twiddle group, seeds from sin/cos.
std::vector<float> LiteralTransform(const std::vector<float> &spectrum, int n) {
  // Entry st is the cosine of pi / 2^st, the twiddle step of the stage with half-size 2^st. Entry
  // 1 is a tiny residue instead of 0; it takes part in the products, so replacing it could change
  // bits that the exact comparison looks at.
  const float stage_cos[9] = {-1.0f,
                              -6.661338e-16f,
                              static_cast<float>(std::cos(M_PI / 4)),
                              static_cast<float>(std::cos(M_PI / 8)),
                              static_cast<float>(std::cos(M_PI / 16)),
                              static_cast<float>(std::cos(M_PI / 32)),
                              static_cast<float>(std::cos(M_PI / 64)),
                              static_cast<float>(std::cos(M_PI / 128)),
                              static_cast<float>(std::cos(M_PI / 256))};
  float stage_sin[9];
  for (int s = 0; s < 9; ++s) {
    // Shifted by one against stage_cos: entry s belongs to stage s + 1, so the butterflies read
    // stage_sin[st - 1] and stage 0 uses 0.
    stage_sin[s] = static_cast<float>(std::sin(M_PI / std::pow(2.0, s + 1)));
  }
  // The angle is rounded to float before the double sin and cos, and their results are rounded
  // again. This order is part of the bit-exact result.
  const float alpha = static_cast<float>(6.28318530717959 / n);
  const float c1 = static_cast<float>(std::cos(static_cast<double>(alpha)));
  const float s1 = static_cast<float>(std::sin(static_cast<double>(alpha)));
  const float alpha8 = alpha * 0.125f;
  const float c0 = static_cast<float>(std::cos(static_cast<double>(alpha8)));
  const float s0 = static_cast<float>(std::sin(static_cast<double>(alpha8)));
  const float scale = 2.0f / static_cast<float>(n);
  const int m_points = n / 4;

  std::vector<float> z(static_cast<size_t>(2 * m_points));
  float c = c0, s = s0;
  for (int i = 0; i < m_points; ++i) {
    // Pairs even coefficients from the front with odd ones from the back, using each once. For N =
    // 256, i = 0 takes 0 and 127, and i = 63 takes 126 and 1.
    const float a = -spectrum[2 * i];
    const float b = spectrum[n / 2 - 1 - 2 * i];
    z[2 * i] = std::fmaf(a, c, -(b * s));
    z[2 * i + 1] = std::fmaf(b, c, a * s);
    // Advances the angle by alpha, from alpha / 8 at i = 0. Both new values need the old c and s,
    // hence the temporaries; fresh sin and cos calls would round differently from this recurrence.
    const float nc = std::fmaf(c1, c, -(s1 * s));
    const float ns = std::fmaf(c1, s, s1 * c);
    c = nc;
    s = ns;
  }
  int bits = 0;
  while ((1 << bits) < m_points) ++bits;
  for (int i = 0; i < m_points; ++i) {
    int r = 0;
    // Reverses the low bits of i, 9 of them for 512 points and 6 for 64, where 1 becomes 32. The
    // test i < r swaps each pair once instead of swapping it back.
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    if (i < r) {
      std::swap(z[2 * i], z[2 * r]);
      std::swap(z[2 * i + 1], z[2 * r + 1]);
    }
  }
  for (int st = 0, h = 1; h < m_points; h *= 2, ++st) {
    const float cc = stage_cos[st];
    const float ss = st == 0 ? 0.0f : stage_sin[st - 1];
    float wr = 1.0f, wi = 0.0f;
    for (int m = 0; m < h; ++m) {
      for (int i = m; i < m_points; i += 2 * h) {
        const float xr = z[2 * (i + h)], xi = z[2 * (i + h) + 1];
        // Both products are rounded separately here, while ti fuses one of them. Fusing this line
        // as well could change the last bit.
        const float tr = xr * wr - xi * wi;
        const float ti = std::fmaf(xi, wr, xr * wi);
        // The far point is written first, since it needs the near point before tr is added to it.
        z[2 * (i + h)] = z[2 * i] - tr;
        z[2 * (i + h) + 1] = z[2 * i + 1] - ti;
        z[2 * i] += tr;
        z[2 * i + 1] += ti;
      }
      const float nwr = std::fmaf(wr, cc, -(wi * ss));
      const float nwi = std::fmaf(ss, wr, wi * cc);
      wr = nwr;
      wi = nwi;
    }
  }
  std::vector<float> x(static_cast<size_t>(n));
  c = c0;
  s = s0;
  for (int k = 0; k < m_points; ++k) {
    const float re = z[2 * k], im = z[2 * k + 1];
    const float yr = std::fmaf(re, c, -(im * s)) * scale;
    const float yi = std::fmaf(im, c, re * s) * scale;
    // Each k fills four outputs, n / 4 times 4 in all. For N = 256, k = 0 writes 63, 64, 191 and
    // 192, and k = 32 writes 0, 127, 128 and 255; the two branches interleave around the symmetry
    // centres.
    if (k < n / 8) {
      x[n / 4 - 1 - 2 * k] = -yi;
      x[n / 4 + 2 * k] = yi;
      x[3 * n / 4 - 1 - 2 * k] = yr;
      x[3 * n / 4 + 2 * k] = yr;
    } else {
      const int kk = k - n / 8;
      x[2 * kk] = -yr;
      x[n / 2 - 1 - 2 * kk] = yr;
      x[n / 2 + 2 * kk] = yi;
      x[n - 1 - 2 * kk] = yi;
    }
    const float nc = std::fmaf(c1, c, -(s1 * s));
    const float ns = std::fmaf(c1, s, s1 * c);
    c = nc;
    s = ns;
  }
  return x;
}

// The error bounds are relative to the largest output magnitude.  The
// typical worst error on uniform random spectra is about 2e-6 (N = 2048) and
// 3.5e-7 (N = 256); the bounds leave room for the spread between inputs.
struct AccuracyCase {
  int n;
  double relative_tolerance;
};
void PrintTo(const AccuracyCase &tc, std::ostream *os) { *os << "N=" << tc.n; }

// TransformFixture already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TransformAccuracy : public TransformFixture,
                          public ::testing::WithParamInterface<AccuracyCase> {};

TEST_P(TransformAccuracy, MatchesDefiningSumOnRandomSpectra) {
  const AccuracyCase tc = GetParam();
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    const std::vector<float> spectrum = RandomSpectrum(tc.n, seed);
    const std::vector<float> x = Transform(spectrum, tc.n);
    const std::vector<double> ref = DefiningSum(spectrum, tc.n);
    double peak = 0.0, worst = 0.0;
    for (int i = 0; i < tc.n; ++i) {
      // The peak comes from the reference, so a wrong output cannot widen its own error bound.
      peak = std::max(peak, std::fabs(ref[i]));
      worst = std::max(worst, std::fabs(x[i] - ref[i]));
    }
    EXPECT_LE(worst, tc.relative_tolerance * peak) << "seed " << seed;
  }
}

TEST_P(TransformAccuracy, SingleCoefficientIsOneCosine) {
  const AccuracyCase tc = GetParam();
  for (int k0 : {0, 1, tc.n / 4, tc.n / 2 - 1}) {
    std::vector<float> spectrum(static_cast<size_t>(tc.n / 2), 0.0f);
    spectrum[k0] = 1.0f;
    const std::vector<float> x = Transform(spectrum, tc.n);
    const std::vector<double> ref = DefiningSum(spectrum, tc.n);
    double peak = 0.0;
    for (int i = 0; i < tc.n; ++i) {
      // A wrong phase or frequency would be off by the order of the peak.
      EXPECT_NEAR(x[i], ref[i], 1e-5 * 2.0 / tc.n) << "k0 " << k0 << " n " << i;
      peak = std::max(peak, std::fabs(static_cast<double>(x[i])));
    }
    // A unit coefficient gives a cosine of amplitude 2 / N, about 0.00098 for N = 2048, whose
    // samples come within 0.1 percent of it.
    EXPECT_NEAR(peak, 2.0 / tc.n, 1e-3 * 2.0 / tc.n);
  }
}

TEST_P(TransformAccuracy, BitExactWithTheFixedRoundingAlgorithm) {
  const AccuracyCase tc = GetParam();
  for (uint32_t seed = 10; seed <= 12; ++seed) {
    const std::vector<float> spectrum = RandomSpectrum(tc.n, seed);
    const std::vector<float> x = Transform(spectrum, tc.n);
    const std::vector<float> ref = LiteralTransform(spectrum, tc.n);
    // Comparing bytes also tells -0 from +0, which a float comparison would not.
    ASSERT_EQ(0, std::memcmp(x.data(), ref.data(), x.size() * sizeof(float)))
        << "seed " << seed;
  }
}

TEST_P(TransformAccuracy, OutputHasImdctSymmetries) {
  const int n = GetParam().n;
  const std::vector<float> x = Transform(RandomSpectrum(n, 7), n);
  for (int m = 0; m < n / 4; ++m) {
    // Exact equality is fair here, as the transform is expected to store one computed value at
    // both mirrored places, with the sign flipped in the first half.
    ASSERT_EQ(x[n / 4 - 1 - m], -x[n / 4 + m]) << m;
    ASSERT_EQ(x[3 * n / 4 - 1 - m], x[3 * n / 4 + m]) << m;
  }
}

TEST_P(TransformAccuracy, SecondHalfIgnoredAndCallsRepeatable) {
  const int n = GetParam().n;
  const std::vector<float> spectrum = RandomSpectrum(n, 5);
  const std::vector<float> first = Transform(spectrum, n, 0.0f);
  const std::vector<float> garbage_tail = Transform(spectrum, n, 12345.0f);
  // A NaN passes through arithmetic, so any use of the second half as input would show up in the
  // output. This third call also follows others on the same scratch memory.
  const std::vector<float> again = Transform(spectrum, n, NAN);
  EXPECT_EQ(0, std::memcmp(first.data(), garbage_tail.data(),
                           first.size() * sizeof(float)));
  EXPECT_EQ(
      0, std::memcmp(first.data(), again.data(), first.size() * sizeof(float)));
}

TEST_P(TransformAccuracy, ZeroSpectrumGivesZeroOutput) {
  const int n = GetParam().n;
  const std::vector<float> x =
      Transform(std::vector<float>(static_cast<size_t>(n / 2), 0.0f), n, 7.0f);
  // The float comparison accepts -0 as well, which the negated outputs may produce.
  for (int i = 0; i < n; ++i) ASSERT_EQ(x[i], 0.0f) << i;
}

INSTANTIATE_TEST_SUITE_P(BlockLengths, TransformAccuracy,
                         ::testing::Values(AccuracyCase{2048, 3e-6},
                                           AccuracyCase{256, 6e-7}),
                         [](const auto &info) {
                           return "N" + std::to_string(info.param.n);
                         });

// The transform may write only its data buffer and the FFT scratch: 1024
// floats from the 32-byte boundary at or below work float AACD_WORK_FFT, up
// to kFftScratchLead floats lower; an unsupported length touches nothing.
// The work memory is only 8-byte aligned, so every misalignment is tried.
TEST_F(TransformFixture, WritesOnlyDataAndFftScratch) {
  std::vector<uint64_t> memory(AACD_WORK_SIZE / 8 + 4);
  for (int shift = 0; shift < 4; ++shift) {
    uint64_t *base = memory.data();
    // Moves up by at most three words until the address has the wanted remainder, 0, 8, 16 or 24;
    // the four spare words of the vector leave room for that.
    while (reinterpret_cast<uintptr_t>(base) % aacd::kFftScratchAlignment !=
           8u * static_cast<uintptr_t>(shift)) {
      ++base;
    }
    float *w = reinterpret_cast<float *>(base);
    state->work = w;
    // FftScratch derives its address from state->work, so the offset is taken anew for each shift,
    // after the pointer is set.
    const uint32_t first = static_cast<uint32_t>(aacd::FftScratch(state) - w);
    ASSERT_LE(first, AACD_WORK_FFT);
    ASSERT_GE(first + aacd::kFftScratchLead, AACD_WORK_FFT);
    ASSERT_EQ(
        reinterpret_cast<uintptr_t>(w + first) % aacd::kFftScratchAlignment,
        0u);
    for (int n : {2048, 256, 512, 0, -256}) {
      // Refilled for each length, because a supported one leaves its intermediate values in the
      // scratch.
      for (uint32_t i = 0; i < AACD_WORK_FLOATS; ++i) w[i] = -3.0f;
      std::vector<float> data(4096, 0.5f);
      // The buffer starts 1024 floats in, so even N = 2048 leaves 1024 guard floats on both sides.
      aacd_ITransform(state, data.data() + 1024, n);
      const int written = n == 2048 || n == 256 ? n : 0;
      for (int i = 0; i < 4096; ++i) {
        const bool inside = i >= 1024 && i < 1024 + written;
        if (!inside) {
          ASSERT_EQ(data[i], 0.5f) << "n " << n << " data " << i;
        }
      }
      for (uint32_t i = 0; i < AACD_WORK_FLOATS; ++i) {
        const bool scratch = i >= first && i < first + 1024;
        // For an unsupported length the scratch range has to keep its fill value too.
        if (!scratch || written == 0) {
          ASSERT_EQ(w[i], -3.0f)
              << "shift " << shift << " n " << n << " work " << i;
        }
      }
    }
  }
}

}  // namespace
