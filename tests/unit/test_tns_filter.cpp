// SPDX-License-Identifier: BSD-2-Clause
// TNS filtering of one window: coefficient dequantisation, the all-pole
// filter in both directions, order and band limits, filter chaining, and
// the work memory the filter may use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "aacd_state.h"
#include "tools/tns_filter.h"

namespace {

// The test framework builds a new fixture for each test, so filter state, work memory and band
// table never carry over from one test to the next.
struct TnsFixture : ::testing::Test {
  // Elements of uint64_t give the raw memory 8-byte alignment, and the extra element covers the
  // remainder that the division by 8 drops.
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8, 0);
  // Points into instance and owns nothing, so instance must not be resized once SetUp has run.
  aacd_dec_state *state = nullptr;
  // Long layout of 49 bands of 4 lines, then the rest of the window; at
  // 48 kHz TNS_MAX_BANDS is 40 (long) and 14 (short).
  int16_t tops[64];

  void SetUp() override {
    aacd_init_param param{};
    param.memory_mode = 1;
    aacd_handle handle{instance.data(), work.data()};
    // A failure here returns from SetUp and the test body is skipped, so no test runs with state
    // still null.
    ASSERT_EQ(aacd_Init(&handle, &param), AACD_OK);
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    // The tests call the filter directly, so the work pointer and the sampling frequency index it
    // depends on are set by hand.
    state->work = reinterpret_cast<float *>(work.data());
    state->mc_info.sampling_frequency_index = 3;
    for (int b = 0; b < 64; ++b) tops[b] = static_cast<int16_t>(4 * (b + 1));
  }

  // Filters the spectrum in place. The band table is read at call time, so a test may rewrite tops
  // before calling.
  void Filter(std::vector<float> &spectrum, uint8_t max_sfb,
              const aacd_tns_window &window, int is_long = 1) {
    aacd_tns_decode_subblock(spectrum.data(), max_sfb, tops, is_long, state,
                             &window);
  }
};

// The order is taken from the length of coefs, so an empty list gives an order 0 filter. stop is
// exclusive, and the list must fit the filter's coef array.
aacd_tns_window OneFilter(int start, int stop, int direction, int coef_bits,
                          std::vector<int16_t> coefs) {
  aacd_tns_window w{};
  w.n_filt = 1;
  w.coef_bits = coef_bits;
  w.filter[0].start_band = start;
  w.filter[0].stop_band = stop;
  w.filter[0].order = static_cast<int32_t>(coefs.size());
  w.filter[0].direction = direction;
  for (size_t i = 0; i < coefs.size(); ++i) w.filter[0].coef[i] = coefs[i];
  return w;
}

std::vector<float> Ramp(int n) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // Gives whole numbers from -11 to 11, which float holds exactly: -11, 3, -6 and so on,
    // repeating every 23 lines. Neighbouring lines differ, so a shifted or reversed range changes
    // the result.
    v[i] = static_cast<float>((i * 37) % 23) - 11.0f;
  }
  return v;
}

// The filter written out directly: lines [begin, end) of the spectrum.
void ReferenceFilter(std::vector<float> &x, int begin, int end, int direction,
                     int coef_bits, const int16_t *coef, int order) {
  // For 3 bits levels is 4, so positive indices are divided by 3.5/(pi/2) and negative ones by
  // 4.5/(pi/2). The largest indices, 3 and -4, then stay below a quarter turn and k stays inside
  // -1 to 1.
  const double levels = std::ldexp(1.0, coef_bits - 1);
  const float iq_pos = static_cast<float>((levels - 0.5) / 1.5707963267948966);
  const float iq_neg = static_cast<float>((levels + 0.5) / 1.5707963267948966);
  std::vector<double> k(static_cast<size_t>(order + 1)), a(order + 1, 0.0),
      b(order + 1, 0.0);
  for (int i = 1; i <= order; ++i) {
    const float c = static_cast<float>(coef[i - 1]);
    // The division is made in float and only then widened for the sine. Results are compared bit
    // for bit, so changing the precision of any step here can break the tests.
    k[i] = std::sin(static_cast<double>(c / (c >= 0 ? iq_pos : iq_neg)));
  }
  a[0] = 1.0;
  // Turns the reflection coefficients into direct-form ones, one order at a time. With two of
  // them, a[1] becomes k1 + k2*k1 and a[2] becomes k2. Each round needs the old a[i] and a[m - i]
  // together, so it writes to b and copies back afterwards.
  for (int m = 1; m <= order; ++m) {
    b[0] = a[0];
    for (int i = 1; i < m; ++i) b[i] = std::fma(k[m], a[m - i], a[i]);
    b[m] = k[m];
    for (int i = 0; i <= m; ++i) a[i] = b[i];
  }
  // Past outputs, newest first. They start at zero on each call, and order must be at least 1
  // because h[0] is written for every line.
  std::vector<float> h(static_cast<size_t>(order), 0.0f);
  for (int step = 0; step < end - begin; ++step) {
    const int n = direction ? end - 1 - step : begin + step;
    double y = x[n];
    // The sum is kept in double and each fma rounds once, so the order of the terms is part of the
    // exact result.
    for (int j = 1; j <= order; ++j) y = std::fma(-a[j], double{h[j - 1]}, y);
    // Shifts from the oldest entry down, so no value is overwritten before it has been moved.
    for (int j = order - 1; j >= 1; --j) h[j] = h[j - 1];
    // The output is rounded to float before it is fed back, so later lines see the same value that
    // is stored in the spectrum.
    h[0] = static_cast<float>(y);
    x[n] = h[0];
  }
}

// Stricter than comparing floats with ==, since 0.0 and -0.0 count as different. Sizes are
// compared first so that memcmp stays within both vectors.
bool BitEqual(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST_F(TnsFixture, WorkedExampleBothDirections) {
  // Order 1, 3-bit coefficients, index 1: a[1] = k = 0.433883743; three
  // lines of 1.0 (bands 0..2 of a layout with one line per band).
  for (int b = 0; b < 64; ++b) tops[b] = static_cast<int16_t>(b + 1);
  // Each output is 1 - k times the previous one: 1, then 1 - 0.433884 = 0.566116, then 1 -
  // 0.433884 * 0.566116 = 0.754371.
  const float want[3] = {1.0f, 0.566116273f, 0.754371345f};
  for (int direction : {0, 1}) {
    std::vector<float> x = {1.0f, 1.0f, 1.0f, 1.0f};
    Filter(x, 49, OneFilter(0, 3, direction, 3, {1}));
    for (int i = 0; i < 3; ++i) {
      const int n = direction ? 2 - i : i;
      EXPECT_NEAR(x[n], want[i], 1e-7) << "direction " << direction << " " << i;
    }
    EXPECT_EQ(x[3], 1.0f) << "line outside the filter's bands";
  }
}

struct CoefCase {
  int coef_bits;
  int16_t index;
  double k;
};

TEST_F(TnsFixture, CoefficientsMapToReflectionCoefficients) {
  // The 3-bit rows cover the whole index range from -4 to 3. Index 1 appears with both widths
  // because its value depends on coef_bits: 0.4339 with 3 bits, 0.2079 with 4.
  const CoefCase cases[] = {
      {3, 0, 0.0},           {3, 1, 0.433883743},   {3, 2, 0.781831487},
      {3, 3, 0.974927902},   {3, -1, -0.342020134}, {3, -2, -0.642787594},
      {3, -3, -0.866025418}, {3, -4, -0.984807746}, {4, 7, 0.994521900},
      {4, -8, -0.995734176}, {4, 1, 0.207911691},
  };
  for (const CoefCase &tc : cases) {
    // An impulse through the order-1 filter: y[1] = -a[1] = -k.
    std::vector<float> x(8, 0.0f);
    x[0] = 1.0f;
    Filter(x, 49, OneFilter(0, 2, 0, tc.coef_bits, {tc.index}));
    EXPECT_NEAR(-x[1], tc.k, 1e-7) << tc.coef_bits << " bits, " << tc.index;
  }
}

TEST_F(TnsFixture, ZeroCoefficientLeavesSpectrumBitIdentical) {
  const std::vector<float> in = Ramp(1024);
  std::vector<float> x = in;
  // The order is 1, not 0: with k = 0 the feedback term vanishes and each output equals its input.
  Filter(x, 49, OneFilter(0, 49, 0, 4, {0}));
  EXPECT_TRUE(BitEqual(x, in));
}

TEST_F(TnsFixture, MatchesDirectFilterOverClippedRanges) {
  struct Case {
    const char *name;
    int start, stop, direction;
    uint8_t max_sfb;
    int is_long;
    int begin, end;  // expected line range
  };
  const Case cases[] = {
      {"inside", 10, 20, 0, 49, 1, 40, 80},
      {"downward", 10, 20, 1, 49, 1, 40, 80},
      {"stops at max_sfb", 30, 49, 0, 35, 1, 120, 140},
      {"stops at TNS_MAX_BANDS", 30, 49, 1, 49, 1, 120, 160},
      {"short window limit 14", 2, 15, 0, 15, 0, 8, 56},
      {"start at max_sfb", 20, 30, 0, 20, 1, 0, 0},
      {"start above max_sfb", 25, 30, 0, 20, 1, 0, 0},
      {"empty band range", 12, 12, 0, 49, 1, 0, 0},
      {"inverted band range", 15, 12, 0, 49, 1, 0, 0},
      {"from band 0", 0, 3, 1, 49, 1, 0, 12},
  };
  const int16_t coefs[] = {3, -2, 1, 0, -1, 2, -4};
  for (const Case &tc : cases) {
    const std::vector<float> in = Ramp(1024);
    std::vector<float> want = in;
    // Both orders lie below the limits for their window length, so only the band range is being
    // tested here.
    const int order = tc.is_long ? 7 : 5;
    if (tc.end > tc.begin) {
      ReferenceFilter(want, tc.begin, tc.end, tc.direction, 4, coefs, order);
    }
    aacd_tns_window w = OneFilter(tc.start, tc.stop, tc.direction, 4,
                                  std::vector<int16_t>(coefs, coefs + order));
    std::vector<float> x = in;
    Filter(x, tc.max_sfb, w, tc.is_long);
    EXPECT_TRUE(BitEqual(x, want)) << tc.name;
  }
}

TEST_F(TnsFixture, OrderIsLimitedPerWindowLength) {
  // Long windows use at most 12 coefficients, short ones 7: coefficients
  // beyond the limit make no difference.
  struct Case {
    int is_long;
    int limit;
  };
  for (const Case tc : {Case{1, 12}, Case{0, 7}}) {
    std::vector<int16_t> coefs(20);
    for (int i = 0; i < 20; ++i) coefs[i] = static_cast<int16_t>(i % 5 - 2);
    std::vector<int16_t> other = coefs;
    for (size_t i = static_cast<size_t>(tc.limit); i < other.size(); ++i) {
      // The pattern above only yields -2 to 2, so 3 changes every coefficient past the limit.
      other[i] = 3;
    }
    const std::vector<float> in = Ramp(1024);
    std::vector<float> x1 = in, x2 = in, want = in;
    Filter(x1, 14, OneFilter(0, 14, 0, 3, coefs), tc.is_long);
    Filter(x2, 14, OneFilter(0, 14, 0, 3, other), tc.is_long);
    ReferenceFilter(want, 0, 56, 0, 3, coefs.data(), tc.limit);
    EXPECT_TRUE(BitEqual(x1, want)) << "limit " << tc.limit;
    EXPECT_TRUE(BitEqual(x2, want)) << "limit " << tc.limit;
  }
}

TEST_F(TnsFixture, FiltersRunOneAfterAnotherWithFreshHistory) {
  aacd_tns_window w{};
  w.n_filt = 2;
  w.coef_bits = 4;
  const int16_t first[] = {5, -3, 2};
  const int16_t second[] = {-6, 4};
  w.filter[0] = {20, 30, 3, 0, {5, -3, 2}};
  // Overlapping the first filter's range, in the other direction.
  w.filter[1] = {10, 25, 2, 1, {-6, 4}};
  const std::vector<float> in = Ramp(1024);
  std::vector<float> want = in;
  ReferenceFilter(want, 80, 120, 0, 4, first, 3);
  ReferenceFilter(want, 40, 100, 1, 4, second, 2);
  std::vector<float> x = in;
  Filter(x, 49, w);
  EXPECT_TRUE(BitEqual(x, want));
}

TEST_F(TnsFixture, NothingToDoLeavesSpectrumAlone) {
  const std::vector<float> in = Ramp(1024);
  // The filter entry itself is usable, so only the zero count can keep it from running.
  aacd_tns_window none = OneFilter(0, 40, 0, 4, {5, 5});
  none.n_filt = 0;
  aacd_tns_window order0 = OneFilter(0, 40, 0, 4, {});
  aacd_tns_window negative = OneFilter(0, 40, 0, 4, {5});
  negative.n_filt = -2;
  for (const aacd_tns_window *w : {&none, &order0, &negative}) {
    std::vector<float> x = in;
    Filter(x, 49, *w);
    EXPECT_TRUE(BitEqual(x, in));
  }
  std::vector<float> x = in;
  const aacd_tns_window active = OneFilter(0, 40, 0, 4, {5});
  // Called directly because Filter always passes valid pointers. The null spectrum call only has
  // to return, while the null band table must leave x as it was.
  aacd_tns_decode_subblock(nullptr, 49, tops, 1, state, &active);
  aacd_tns_decode_subblock(x.data(), 49, nullptr, 1, state, &active);
  EXPECT_TRUE(BitEqual(x, in));
}

TEST_F(TnsFixture, ScratchStaysInsideTheTnsArea) {
  float *w = state->work;
  // Fills the work memory with a marker after SetUp has finished, so any marker that changes was
  // overwritten during the filter call.
  for (uint32_t i = 0; i < AACD_WORK_FLOATS; ++i) w[i] = -7.0f;
  aacd_tns_window window{};
  window.n_filt = 3;
  window.coef_bits = 4;
  for (int f = 0; f < 3; ++f) {
    // Order 31 is far above the limit of 12, so scratch use that grew with the raw order would be
    // more likely to leave its area. The three filters alternate direction to cover both paths.
    window.filter[f] = {10 * f, 10 * f + 10, 31, f % 2, {}};
    for (int i = 0; i < 31; ++i) {
      window.filter[f].coef[i] = static_cast<int16_t>((i * 3 + f) % 15 - 7);
    }
  }
  std::vector<float> x = Ramp(1024);
  Filter(x, 49, window);
  for (uint32_t i = 0; i < AACD_WORK_FLOATS; ++i) {
    const bool tns = i >= AACD_WORK_TNS && i < AACD_WORK_TIME_OUT1;
    if (!tns) {
      // Stops at the first overwritten float, so one stray block does not produce a failure for
      // every element.
      ASSERT_EQ(w[i], -7.0f) << i;
    }
  }
}

}  // namespace
