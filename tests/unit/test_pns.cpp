// SPDX-License-Identifier: BSD-2-Clause
// Perceptual noise substitution: the generator's values, unit-energy bands
// scaled by their energy, and the sharing of noise between the channels of a
// pair through the saved band states.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "aacd_state.h"
#include "band_layout.h"
#include "cpu_path.h"
#include "tools/pns.h"

namespace {

// Long layout: bands 0..3, 4..11, 12..27, 28..1023.
const int16_t kLongTops[] = {4, 12, 28, 1024};
// Short layout: bands 0..7, 8..127.
const int16_t kShortTops[] = {8, 128};

aacd_ics_info LongLayout() { return LongBandLayout(kLongTops, 4); }

aacd_ics_info ShortLayout() { return ShortBandLayout(kShortTops, 2); }

struct PnsFixture : ::testing::Test {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
  aacd_dec_state *state = nullptr;
  aacd_mc_info mc{};
  std::vector<float> left = std::vector<float>(1024, 3.0f);
  std::vector<float> right = std::vector<float>(1024, -3.0f);
  float *spectra[2] = {left.data(), right.data()};

  void SetUp() override {
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    mc.channels = 2;
    mc.slot[0] = {1, 0, 1, 1, 1, 1, 0};
    mc.slot[1] = {1, 0, 1, 1, 0, 0, 0};
  }

  void Run(const aacd_ics_info &ics, const uint8_t *group_end, int channel,
           const uint8_t *cb, const int16_t *sf) {
    aacd_pns(&mc, &ics, channel, state, group_end, cb, sf, spectra);
  }
};

double Energy(const float *v, int n) {
  double e = 0.0;
  for (int i = 0; i < n; ++i) e += static_cast<double>(v[i]) * v[i];
  return e;
}

// ---------------------------------------------------------------------------
// Noise vector

TEST(NoiseVector, RawValuesFollowTheGenerator) {
  // The normalised values keep the ratios of the raw generator outputs.
  uint32_t seed = 0;
  float v[3];
  aacd_pns_noise_vector(v, 3, &seed);
  const double raw[3] = {1013904223.0, 1196435762.0, -775096599.0};
  EXPECT_EQ(seed, 3519870697u);
  const double norm =
      std::sqrt(raw[0] * raw[0] + raw[1] * raw[1] + raw[2] * raw[2]);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], raw[i] / norm, 1e-6) << i;
}

TEST(NoiseVector, UnitEnergyAndStateAdvance) {
  for (int count : {1, 4, 17, 128, 1024}) {
    std::vector<float> v(static_cast<size_t>(count));
    uint32_t seed = 12345u;
    uint32_t expected = seed;
    // The values bit for bit: the generator's signed states, their energy
    // summed in order with one fused multiply-add each, then each value
    // times the rounded reciprocal of the energy's root.
    std::vector<float> exact(static_cast<size_t>(count));
    float energy = 0.0f;
    for (int i = 0; i < count; ++i) {
      expected = expected * 1664525u + 1013904223u;
      exact[i] = static_cast<float>(static_cast<int32_t>(expected));
      energy = std::fma(exact[i], exact[i], energy);
    }
    const float inv = 1.0f / std::sqrt(energy);
    aacd_pns_noise_vector(v.data(), count, &seed);
    EXPECT_EQ(seed, expected) << count;
    EXPECT_NEAR(Energy(v.data(), count), 1.0, 1e-5) << count;
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(v[i], exact[i] * inv) << count << " " << i;
    }
  }
}

TEST(NoiseVector, EmptyCountChangesNothing) {
  for (int count : {0, -1}) {
    float v = 9.0f;
    uint32_t seed = 77u;
    aacd_pns_noise_vector(&v, count, &seed);
    EXPECT_EQ(seed, 77u);
    EXPECT_EQ(v, 9.0f);
  }
}

TEST(NoiseVector, SingleZeroValueStaysZero) {
  // The state before 0: (0 - 1013904223) / 1664525 modulo 2^32.
  uint32_t inverse = 1664525u;  // Newton iteration for the inverse mod 2^32
  for (int i = 0; i < 5; ++i) inverse *= 2u - 1664525u * inverse;
  uint32_t seed = (0u - 1013904223u) * inverse;
  float v = 5.0f;
  aacd_pns_noise_vector(&v, 1, &seed);
  EXPECT_EQ(seed, 0u);
  EXPECT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------------------
// Noise bands

TEST_F(PnsFixture, NoiseBandHasItsEnergyAndOtherBandsStay) {
  struct Case {
    int16_t energy;
    double band_energy;  // sum of squares of the band
  };
  const Case cases[] = {{0, 1.0}, {4, 4.0}, {-4, 0.25}, {8, 16.0}, {2, 2.0}};
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  for (const Case &tc : cases) {
    std::fill(left.begin(), left.end(), 3.0f);
    // Band 1 (lines 4..11) is noise; the others are a spectral band, an
    // intensity band and a zero band.
    const uint8_t cb[128] = {1, AACD_NOISE_HCB, AACD_INTENSITY_HCB, 0};
    const int16_t sf[128] = {0, tc.energy, 0, 0};
    Run(ics, group_end, 0, cb, sf);
    EXPECT_NEAR(Energy(left.data() + 4, 8), tc.band_energy,
                tc.band_energy * 1e-5);
    for (int k = 0; k < 1024; ++k) {
      if (k < 4 || k >= 12) {
        ASSERT_EQ(left[k], 3.0f) << k;
      }
    }
    EXPECT_EQ(right, std::vector<float>(1024, -3.0f));
  }
}

TEST_F(PnsFixture, FirstBandAfterInitStartsFromStateZero) {
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  const uint8_t cb[128] = {AACD_NOISE_HCB};
  const int16_t sf[128] = {0};
  Run(ics, group_end, 0, cb, sf);
  std::vector<float> want(4);
  uint32_t seed = 0;
  aacd_pns_noise_vector(want.data(), 4, &seed);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(left[k], want[k]) << k;
  EXPECT_EQ(state->noise.noise_seed, seed);
  EXPECT_EQ(state->noise.noise_band_seed[0], 0u);
}

TEST_F(PnsFixture, GeneratorRunsOnAcrossFrames) {
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  const uint8_t cb[128] = {0, 0, AACD_NOISE_HCB};
  const int16_t sf[128] = {};
  Run(ics, group_end, 0, cb, sf);
  const std::vector<float> first(left.begin() + 12, left.begin() + 28);
  Run(ics, group_end, 0, cb, sf);
  const std::vector<float> second(left.begin() + 12, left.begin() + 28);
  EXPECT_NE(first, second);
  EXPECT_EQ(state->noise.noise_seed, [] {
    uint32_t s = 0;
    for (int i = 0; i < 32; ++i) s = s * 1664525u + 1013904223u;
    return s;
  }());
}

TEST_F(PnsFixture, SharedBandRepeatsTheLeftNoise) {
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  // Left: noise in bands 1 and 2.  Right: band 1 shared (M/S flag on a
  // noise band), band 2 its own noise.
  const uint8_t left_cb[128] = {0, AACD_NOISE_HCB, AACD_NOISE_HCB};
  const uint8_t right_cb[128] = {0, AACD_SHARED_NOISE_HCB, AACD_NOISE_HCB};
  const int16_t left_sf[128] = {0, 0, 0};
  const int16_t right_sf[128] = {0, 8, 0};
  Run(ics, group_end, 0, left_cb, left_sf);
  const uint32_t seed_after_left = state->noise.noise_seed;
  Run(ics, group_end, 1, right_cb, right_sf);
  for (int k = 4; k < 12; ++k) {
    ASSERT_EQ(right[k], left[k] * 4.0f) << k;  // 2^(8/4)
  }
  for (int k = 12; k < 28; ++k) ASSERT_NE(right[k], left[k]) << k;
  // The shared band does not advance the running generator.
  uint32_t s = seed_after_left;
  for (int i = 0; i < 16; ++i) s = s * 1664525u + 1013904223u;
  EXPECT_EQ(state->noise.noise_seed, s);
}

TEST_F(PnsFixture, SharedBandWithoutLeftNoiseUsesTheStaleState) {
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  state->noise.noise_band_seed[3] = 0xDEADBEEFu;
  const uint8_t cb[128] = {0, 0, 0, AACD_SHARED_NOISE_HCB};
  const int16_t sf[128] = {0, 0, 0, -4};
  Run(ics, group_end, 1, cb, sf);
  std::vector<float> want(996);
  uint32_t seed = 0xDEADBEEFu;
  aacd_pns_noise_vector(want.data(), 996, &seed);
  for (int k = 28; k < 1024; ++k) ASSERT_EQ(right[k], want[k - 28] * 0.5f) << k;
  EXPECT_EQ(state->noise.noise_band_seed[3], seed);
  EXPECT_EQ(state->noise.noise_seed, 0u);
  EXPECT_NEAR(Energy(right.data() + 28, 996), 0.25, 1e-5);
}

TEST_F(PnsFixture, ShortWindowGroupSharesFromItsLastWindow) {
  // One group of windows 0..2, then windows 3..7.  Left band 1 of group 0 is
  // noise in each of its three windows; the slot ends up holding the state
  // at the start of window 2, and the shared right band continues from it
  // through windows 0, 1 and 2.
  const aacd_ics_info ics = ShortLayout();
  const uint8_t group_end[8] = {3, 8};
  const uint8_t left_cb[128] = {0, AACD_NOISE_HCB};
  const uint8_t right_cb[128] = {0, AACD_SHARED_NOISE_HCB};
  int16_t sf[128] = {};
  Run(ics, group_end, 0, left_cb, sf);

  uint32_t seed = 0;
  for (int i = 0; i < 2 * 120; ++i) seed = seed * 1664525u + 1013904223u;
  EXPECT_EQ(state->noise.noise_band_seed[1], seed);

  Run(ics, group_end, 1, right_cb, sf);
  // Right window 0 band 1 equals left window 2 band 1.
  for (int line = 8; line < 128; ++line) {
    ASSERT_EQ(right[line], left[256 + line]) << line;
  }
  std::vector<float> want(120);
  for (int w = 0; w < 3; ++w) {
    aacd_pns_noise_vector(want.data(), 120, &seed);
    for (int line = 8; line < 128; ++line) {
      ASSERT_EQ(right[128 * w + line], want[line - 8]) << w << " " << line;
    }
  }
  for (int k = 384; k < 1024; ++k) ASSERT_EQ(right[k], -3.0f) << k;
  for (int w = 0; w < 3; ++w) {
    for (int line = 0; line < 8; ++line) {
      ASSERT_EQ(right[128 * w + line], -3.0f);
    }
  }
}

TEST_F(PnsFixture, BandsOfEveryWidthOnEveryCodePath) {
  // Twenty noise bands of widths 1 to 20 (so more than one batch of bands,
  // and every remainder of the four- and eight-value generator steps), each
  // with its own gain: on each code path every band holds the noise vector
  // run on from the band before, times the band's gain.
  constexpr int kBands = 20;
  int16_t tops[kBands + 1];
  uint8_t cb[128] = {};
  int16_t sf[128] = {};
  int top = 0;
  for (int b = 0; b < kBands; ++b) {
    top += b + 1;
    tops[b] = static_cast<int16_t>(top);
    cb[b] = AACD_NOISE_HCB;
    sf[b] = static_cast<int16_t>(4 * (b % 5) - 8);  // gains 1/4 .. 4
  }
  tops[kBands] = 1024;  // a last band that is not noise
  const aacd_ics_info ics = LongBandLayout(tops, kBands + 1);
  const uint8_t group_end[8] = {1};
  const uint32_t paths[] = {AACD_CPU_PORTABLE, aacd_cpu_path()};
  for (const uint32_t path : paths) {
    state->config.cpu_path = path;
    state->noise.noise_seed = 12345u;
    std::fill(left.begin(), left.end(), 3.0f);
    Run(ics, group_end, 0, cb, sf);
    uint32_t seed = 12345u;
    int begin = 0;
    for (int b = 0; b < kBands; ++b) {
      EXPECT_EQ(state->noise.noise_band_seed[b], seed) << path << " " << b;
      std::vector<float> want(b + 1);
      aacd_pns_noise_vector(want.data(), b + 1, &seed);
      const float gain = std::exp2(sf[b] / 4.0f);
      for (int k = 0; k <= b; ++k) {
        ASSERT_EQ(left[begin + k], want[k] * gain) << path << " " << b;
      }
      begin = tops[b];
    }
    EXPECT_EQ(state->noise.noise_seed, seed) << path;
    for (int k = begin; k < 1024; ++k) ASSERT_EQ(left[k], 3.0f) << k;
  }
}

}  // namespace
