// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation and scaling (aacd_dequantise, aacd_dequantise_value):
// each line is sign(q) |q|^(4/3) (the table below 128, pow in double
// precision rounded to single above) times its band's gain 2^((sf - 100)/4)
// (the table for 100..227, 0 for a scale factor of 0, pow otherwise), bit
// for bit, for long and eight short windows, with small and large
// magnitudes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "aacd_state.h"
#include "spectral/dequantise.h"
#include "spectral/ics_info.h"
#include "tables/quant_tables.h"

namespace {

float Power(int32_t x) {
  const uint32_t m =
      x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  const float v = m < 128 ? aacd_const_iq_exp_tbl[m]
                          : static_cast<float>(std::pow(static_cast<double>(m),
                                                        1.3333333333333333));
  return x < 0 ? -v : v;
}

float Gain(int32_t sf) {
  const int32_t t = sf - 100;
  if (t >= 0 && t < 128) return aacd_const_exptable[t];
  if (sf == 0) return 0.0f;
  return static_cast<float>(std::pow(2.0, 0.25 * t));
}

// The spectrum line by line, band by band.
std::vector<float> Reference(const aacd_ics_info &ics,
                             const std::vector<int32_t> &q,
                             const std::vector<int16_t> &sf) {
  std::vector<float> out(1024);
  for (int i = 0; i < 1024; ++i) out[i] = Power(q[i]);
  const int lines = ics.window_lines[0];
  for (int w = 0; w < ics.num_windows; ++w) {
    int low = 0;
    for (int b = 0; b < ics.num_swb[w]; ++b) {
      const int high = ics.swb_top[w][b];
      const float gain = Gain(sf[w * ics.num_swb[0] + b]);
      for (int i = low; i < high; ++i) out[w * lines + i] *= gain;
      low = high;
    }
  }
  return out;
}

enum class Values { kSmall, kMixed, kExtreme };

std::vector<int32_t> Quantised(Values kind, uint32_t seed) {
  std::mt19937 random(seed);
  std::geometric_distribution<int32_t> small(0.35);
  std::uniform_int_distribution<int32_t> wide(-9000, 9000);
  std::vector<int32_t> q(1024);
  for (size_t i = 0; i < q.size(); ++i) {
    int32_t v = small(random);
    if (kind > Values::kSmall && random() % 7 == 0) v = wide(random);
    if (random() & 1) v = -v;
    q[i] = v;
  }
  if (kind == Values::kExtreme) {
    q[3] = INT32_MIN;
    q[17] = INT32_MAX;
    q[500] = -INT32_MAX;
    q[1023] = 127;
    q[1022] = -128;
  }
  return q;
}

struct Layout {
  const char *name;
  int32_t rate_index;
  uint8_t window_sequence;
};

class Dequantise : public ::testing::TestWithParam<Layout> {};

TEST_P(Dequantise, GivesTheRuleBitForBit) {
  auto state = std::make_unique<aacd_dec_state>();
  std::memset(state.get(), 0, sizeof(aacd_dec_state));
  state->templates.templates_sfi = -1;
  aacd_decoder_setupParameters(state.get(), GetParam().rate_index);
  // The working copy of a frame, its windows grouped as a stream groups
  // them.
  aacd_ics_info ics =
      *state->templates.ics_template[GetParam().window_sequence & 3];
  const uint8_t group_end[8] = {2, 3, 8};
  if (ics.is_long == 0) aacd_ics_complete_groups(&ics, group_end);

  std::mt19937 random(11);
  std::uniform_int_distribution<int32_t> scale(0, 255);
  for (Values kind : {Values::kSmall, Values::kMixed, Values::kExtreme}) {
    const std::vector<int32_t> q = Quantised(kind, random());
    std::vector<int16_t> sf(128);
    for (int16_t &v : sf) v = static_cast<int16_t>(scale(random));
    sf[0] = 0;
    if (kind == Values::kMixed) {
      // The windows of a group with the same scale factors, as the scale
      // factor reader writes them (the other kinds keep them apart).
      const int32_t bands = ics.num_swb[0];
      int32_t w = 0;
      for (int32_t g = 0; g < ics.num_window_groups; ++g) {
        const int32_t first = w;
        for (++w; w < first + ics.window_group_length[g]; ++w) {
          std::copy(sf.begin() + first * bands,
                    sf.begin() + (first + 1) * bands, sf.begin() + w * bands);
        }
      }
    }
    const std::vector<float> expected = Reference(ics, q, sf);
    std::vector<float> spectrum(1024, -1.0f);
    aacd_dequantise(&ics, q.data(), sf.data(), spectrum.data());
    for (int i = 0; i < 1024; ++i) {
      ASSERT_EQ(std::memcmp(&spectrum[i], &expected[i], sizeof(float)), 0)
          << "line " << i << " q " << q[i] << ": " << spectrum[i]
          << " instead of " << expected[i];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, Dequantise,
    ::testing::Values(Layout{"long_44100", 4, AACD_ONLY_LONG_SEQUENCE},
                      Layout{"short_44100", 4, AACD_EIGHT_SHORT_SEQUENCE},
                      Layout{"long_8000", 11, AACD_LONG_START_SEQUENCE},
                      Layout{"short_96000", 0, AACD_EIGHT_SHORT_SEQUENCE}),
    [](const auto &info) { return std::string(info.param.name); });

// One value at a time, as the line decoders that scale as they decode
// take their escapes: the same rule for every magnitude.
TEST(DequantiseValue, GivesTheRuleForEveryMagnitude) {
  const int32_t values[] = {
      0,     1,    -1,    15,     -16,        127,       -128,       8191,
      -8191, 8192, -8206, 100000, -(1 << 20), INT32_MAX, -INT32_MAX, INT32_MIN};
  for (int16_t sf : {0, 1, 100, 163, 227, 255, 700}) {
    for (int32_t q : values) {
      const float expected = Power(q) * Gain(sf);
      const float value = aacd_dequantise_value(q, Gain(sf));
      EXPECT_EQ(std::memcmp(&value, &expected, sizeof(float)), 0)
          << "q " << q << " scale factor " << sf << ": " << value
          << " instead of " << expected;
    }
  }
}

}  // namespace
