// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation and scaling (aacd_dequantise, and aacd_dequantise_runs
// for long windows whose values are defined only in decoded runs) on every
// code path of the processor: each line is sign(q) |q|^(4/3) (the table below
// 128, pow in double precision rounded to single above) times its band's gain
// 2^((sf - 100)/4) (the table for 100..227, 0 for a scale factor of 0, pow
// otherwise), bit for bit, for long and eight short windows, with small and
// large magnitudes in every position of the vector lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "cpu_path.h"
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

// kTiny: magnitudes up to 2, within the range of every codebook's loop.
enum class Values { kTiny, kSmall, kMixed, kExtreme };

std::vector<int32_t> Quantised(Values kind, uint32_t seed) {
  std::mt19937 random(seed);
  std::geometric_distribution<int32_t> small(0.35);
  std::uniform_int_distribution<int32_t> wide(-9000, 9000);
  std::vector<int32_t> q(1024);
  for (size_t i = 0; i < q.size(); ++i) {
    int32_t v = small(random);
    if (kind == Values::kTiny) v %= 3;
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

TEST_P(Dequantise, EveryCodePathGivesTheRuleBitForBit) {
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

  std::vector<uint32_t> paths = {AACD_CPU_PORTABLE};
  if (aacd_cpu_path() != AACD_CPU_PORTABLE) paths.push_back(aacd_cpu_path());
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
    for (uint32_t path : paths) {
      state->config.cpu_path = path;
      std::vector<float> spectrum(1024, -1.0f);
      aacd_dequantise(state.get(), &ics, q.data(), sf.data(), spectrum.data());
      for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(std::memcmp(&spectrum[i], &expected[i], sizeof(float)), 0)
            << "line " << i << " q " << q[i] << ": " << spectrum[i]
            << " instead of " << expected[i] << " on path 0x" << std::hex
            << path;
      }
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

// Runs of decoded lines, as [begin, end) pairs.
struct RunLayout {
  const char *name;
  std::vector<std::pair<int16_t, int16_t>> runs;
};

// The lines the runs define, as aacd_dequantise_runs keeps them: each run
// inside the frame and after the one before it.
std::vector<bool> Defined(const RunLayout &layout) {
  std::vector<bool> defined(1024, false);
  int line = 0;
  for (const auto &run : layout.runs) {
    const int begin = run.first > line ? run.first : line;
    const int end = run.second < 1024 ? run.second : 1024;
    if (end <= begin) continue;
    for (int i = begin; i < end; ++i) defined[i] = true;
    line = end;
  }
  return defined;
}

class DequantiseRuns : public ::testing::TestWithParam<RunLayout> {};

// Lines outside the runs hold values that must not be read: the result is
// that of aacd_dequantise with those lines 0, bit for bit, on every path,
// whatever codebook the record names for the runs (a codebook of small
// values with large ones in its run included).
TEST_P(DequantiseRuns, LinesOutsideTheRunsAreZeroWhateverQHolds) {
  auto state = std::make_unique<aacd_dec_state>();
  std::memset(state.get(), 0, sizeof(aacd_dec_state));
  state->templates.templates_sfi = -1;
  aacd_decoder_setupParameters(state.get(), 4);
  const aacd_ics_info ics =
      *state->templates.ics_template[AACD_ONLY_LONG_SEQUENCE];

  const std::vector<bool> defined = Defined(GetParam());
  std::mt19937 random(5);
  std::uniform_int_distribution<int32_t> scale(90, 200);
  std::vector<int16_t> sf(128);
  for (int16_t &v : sf) v = static_cast<int16_t>(scale(random));
  std::vector<uint32_t> paths = {AACD_CPU_PORTABLE};
  if (aacd_cpu_path() != AACD_CPU_PORTABLE) paths.push_back(aacd_cpu_path());
  for (Values kind : {Values::kTiny, Values::kSmall, Values::kExtreme}) {
    std::vector<int32_t> q = Quantised(kind, 21);
    std::vector<int32_t> zeroed = q;
    for (int i = 0; i < 1024; ++i) {
      if (defined[i]) continue;
      q[i] = i % 2 != 0 ? INT32_MIN : 100000;  // never to be read
      zeroed[i] = 0;
    }
    // a codebook of each loop: the general one, silent blocks skipped,
    // magnitudes up to 2, 7 and 15, and the escape codebook's
    for (uint8_t book : {0, 1, 4, 6, 9, 11}) {
      aacd_coded_runs runs{};
      for (const auto &run : GetParam().runs) {
        runs.begin[runs.count] = run.first;
        runs.end[runs.count] = run.second;
        runs.book[runs.count] = book;
        ++runs.count;
      }
      for (uint32_t path : paths) {
        state->config.cpu_path = path;
        std::vector<float> expected(1024, -1.0f);
        std::vector<float> spectrum(1024, -1.0f);
        aacd_dequantise(state.get(), &ics, zeroed.data(), sf.data(),
                        expected.data());
        aacd_dequantise_runs(state.get(), &ics, q.data(), &runs, sf.data(),
                             spectrum.data());
        for (int i = 0; i < 1024; ++i) {
          ASSERT_EQ(std::memcmp(&spectrum[i], &expected[i], sizeof(float)), 0)
              << "line " << i << ": " << spectrum[i] << " instead of "
              << expected[i] << " with codebook " << int{book} << " on path 0x"
              << std::hex << path;
        }
      }
    }
  }
}

// Scale factors far above any encoder's give infinite gains, and a silent
// line times an infinite gain is not +0.0: every path keeps the same
// values, bit for bit (NaN included), as the portable one.
TEST(DequantiseRunsInfiniteGains, EveryPathGivesThePortableBits) {
  auto state = std::make_unique<aacd_dec_state>();
  std::memset(state.get(), 0, sizeof(aacd_dec_state));
  state->templates.templates_sfi = -1;
  aacd_decoder_setupParameters(state.get(), 4);
  const aacd_ics_info ics =
      *state->templates.ics_template[AACD_ONLY_LONG_SEQUENCE];
  std::vector<int16_t> sf(128, 120);
  for (int b = 0; b < 128; b += 2) sf[b] = 700;  // 2^150: infinite
  std::vector<int32_t> q = Quantised(Values::kSmall, 8);
  for (int i = 0; i < 1024; ++i) {
    if (i / 8 % 3 == 0) q[i] = 0;  // eight silent lines
  }
  aacd_coded_runs runs{};
  runs.count = 3;
  const int16_t begin[3] = {0, 96, 400};
  const int16_t end[3] = {96, 400, 1024};
  const uint8_t books[3] = {4, 11, 6};
  for (int r = 0; r < 3; ++r) {
    runs.begin[r] = begin[r];
    runs.end[r] = end[r];
    runs.book[r] = books[r];
  }
  state->config.cpu_path = AACD_CPU_PORTABLE;
  std::vector<float> expected(1024, -1.0f);
  aacd_dequantise_runs(state.get(), &ics, q.data(), &runs, sf.data(),
                       expected.data());
  state->config.cpu_path = aacd_cpu_path();
  std::vector<float> spectrum(1024, -1.0f);
  aacd_dequantise_runs(state.get(), &ics, q.data(), &runs, sf.data(),
                       spectrum.data());
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(std::memcmp(&spectrum[i], &expected[i], sizeof(float)), 0)
        << "line " << i << ": " << spectrum[i] << " instead of " << expected[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DequantiseRuns,
    ::testing::Values(
        RunLayout{"none", {}}, RunLayout{"whole_frame", {{0, 1024}}},
        RunLayout{"bands_of_four", {{0, 4}, {8, 12}, {20, 44}, {100, 104}}},
        RunLayout{"odd_edges", {{1, 7}, {9, 18}, {25, 26}, {1017, 1023}}},
        RunLayout{"adjacent", {{0, 96}, {96, 200}, {200, 640}}},
        RunLayout{"overlapping_and_past_the_end",
                  {{0, 40}, {32, 64}, {60, 50}, {1000, 2000}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
