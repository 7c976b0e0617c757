// SPDX-License-Identifier: BSD-2-Clause
// tns_data(): filter ranges, orders, directions and coefficients per
// window, lengths reaching below the first band, clearing, and the Low
// Complexity limits.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "bitwriter.h"
#include "syntax_writer.h"
#include "tools/tns_parse.h"

namespace {

using syntax::TestDecoder;

// Expected result for one filter. The band range is half open: in the first case the ranges 39 to
// 49 and 33 to 39 meet without overlapping. The size of coef sets how many coefficients are
// compared, so an empty list leaves them unchecked.
struct Filter {
  int32_t start_band;
  int32_t stop_band;
  int32_t order;
  int32_t direction;
  std::vector<int16_t> coef;
};

// Expected result for one window. coef_bits is the width before compression, 3 for coef_res 0 and
// 4 for coef_res 1, and it is compared only when n_filt is not zero, so the 0 given for windows
// without filters is a placeholder.
struct Window {
  int32_t n_filt;
  int32_t coef_bits;
  std::vector<Filter> filters;
};

struct TnsCase {
  std::string name;
  bool is_long;
  std::vector<uint32_t> fields;  // (value, width) pairs in bitstream order
  std::vector<Window> windows;   // expected, in window order
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of a dump of the struct's bytes.
void PrintTo(const TnsCase &c, std::ostream *os) { *os << c.name; }

class ReadTns : public ::testing::TestWithParam<TnsCase> {};

TEST_P(ReadTns, FiltersAsTransmitted) {
  const TnsCase &c = GetParam();
  TestDecoder d(3);  // 48 kHz: 49 long, 14 short bands
  BitWriter w;
  // Fields are consumed two at a time, so every value needs its width beside it; a missing width
  // would shift the meaning of all later entries.
  for (size_t i = 0; i + 1 < c.fields.size(); i += 2) {
    w.put(c.fields[i], static_cast<int>(c.fields[i + 1]));
  }
  // The count is taken before the padding goes in, so comparing it with bits_read() shows that the
  // parser stopped exactly at the end of the TNS data.
  const int64_t written = static_cast<int64_t>(w.bit_count());
  // The one bits that follow give a parser that reads too far something other than zeros, and keep
  // such a read inside the buffer.
  w.put(0xFFFF, 16);
  d.feed(w);
  const aacd_ics_info *ics =
      c.is_long ? &d.state->templates.ics_long : &d.state->templates.ics_short;
  aacd_tns_info tns = {};
  // Directions start at -1, a value no one-bit field can give. A filter of order 0 carries no
  // direction bit, so finding -1 afterwards shows that the parser left the field alone.
  for (auto &win : tns.window) {
    for (auto &f : win.filter) f.direction = -1;
  }
  EXPECT_EQ(aacd_get_tns(ics, &tns, d.state), 1);
  EXPECT_EQ(d.bits_read(), written);
  EXPECT_EQ(d.state->frame_error_flags, 0u);
  EXPECT_EQ(tns.num_windows, c.is_long ? 1 : 8);
  for (size_t wi = 0; wi < c.windows.size(); ++wi) {
    const Window &e = c.windows[wi];
    const aacd_tns_window &got = tns.window[wi];
    EXPECT_EQ(got.n_filt, e.n_filt) << "window " << wi;
    if (e.n_filt != 0) {
      EXPECT_EQ(got.coef_bits, e.coef_bits) << "window " << wi;
    }
    for (size_t f = 0; f < e.filters.size(); ++f) {
      const Filter &ef = e.filters[f];
      const aacd_tns_filter &gf = got.filter[f];
      EXPECT_EQ(gf.start_band, ef.start_band) << wi << "/" << f;
      EXPECT_EQ(gf.stop_band, ef.stop_band) << wi << "/" << f;
      EXPECT_EQ(gf.order, ef.order) << wi << "/" << f;
      EXPECT_EQ(gf.direction, ef.direction) << wi << "/" << f;
      // Compares only the leading coefficients the case lists; the order itself is checked
      // separately above.
      EXPECT_EQ(std::vector<int16_t>(gf.coef, gf.coef + ef.coef.size()),
                ef.coef)
          << wi << "/" << f;
    }
  }
}

// Concatenates field lists, so that a hand-written header can be followed by generated
// coefficients.
std::vector<uint32_t> join(std::vector<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// 31 coefficients of 4 bits: 0, 1, ..., 7, -8, ..., -1, 0, 1, ...
std::vector<uint32_t> ramp_fields(int count) {
  // Each coefficient becomes a value and width pair, with the value wrapping after 15 to stay
  // within 4 bits.
  std::vector<uint32_t> f;
  for (int i = 0; i < count; ++i) {
    f.push_back(static_cast<uint32_t>(i % 16));
    f.push_back(4);
  }
  return f;
}
// The same ramp as the parser should return it, read as 4-bit two's complement: 7 stays 7, 8
// becomes -8 and 15 becomes -1. It must keep step with ramp_fields().
std::vector<int16_t> ramp_values(int count) {
  std::vector<int16_t> v;
  for (int i = 0; i < count; ++i) {
    v.push_back(static_cast<int16_t>(i % 16 < 8 ? i % 16 : i % 16 - 16));
  }
  return v;
}

// Unset direction of an order-0 filter.
constexpr int32_t kUnset = -1;

// Ranges are laid out downward from the top band, each filter starting where the one before it
// ended. With 49 long bands, lengths 10 and 6 give 39 to 49 and then 33 to 39. A length of 50
// would start at -1 and is held at 0. Compression takes one bit off each coefficient, so with
// coef_res 1 the bits 100 are a 3-bit value, -4.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadTns,
    ::testing::Values(
        // n_filt 2, coef_res 1; length 10, order 2, upward, no compression,
        // coefficients 0111 and 1000; length 6, order 1, downward,
        // compressed (3 bits) 100
        TnsCase{"LongTwoFiltersFromTheTop",
                true,
                {2,  2, 1, 1,                          // n_filt, coef_res
                 10, 6, 2, 5, 0, 1, 0, 1, 7, 4, 8, 4,  // filter 0
                 6,  6, 1, 5, 1, 1, 1, 1, 4, 3},       // filter 1
                {{2, 4, {{39, 49, 2, 0, {7, -8}}, {33, 39, 1, 1, {-4}}}}}},
        // coef_res 0, compressed: two-bit coefficients 00 01 10 11
        TnsCase{"TwoBitCoefficients",
                true,
                {1, 2, 0, 1, 20, 6, 4, 5, 0, 1, 1, 1, 0, 2, 1, 2, 2, 2, 3, 2},
                {{1, 3, {{29, 49, 4, 0, {0, 1, -2, -1}}}}}},
        // order 0 reads only length and order; the next range continues
        // below it
        TnsCase{
            "OrderZeroFilter",
            true,
            {3, 2, 0, 1, 4, 6, 0, 5, 5, 6, 1, 5, 0, 1, 0, 1, 3, 3, 40, 6, 0, 5},
            {{3,
              3,
              {{45, 49, 0, kUnset, {}},
               {40, 45, 1, 0, {3}},
               {0, 40, 0, kUnset, {}}}}}},
        TnsCase{"LongOrder31ReadsAllCoefficients",
                true,
                join({{1, 2, 1, 1, 49, 6, 31, 5, 1, 1, 0, 1}, ramp_fields(31)}),
                {{1, 4, {{0, 49, 31, 1, ramp_values(31)}}}}},
        // a length reaching below the first band ends the range at band 0
        TnsCase{"LengthAboveTheBandsStopsAtBandZero",
                true,
                {1, 2, 0, 1, 50, 6, 1, 5, 0, 1, 0, 1, 3, 3},
                {{1, 3, {{0, 49, 1, 0, {3}}}}}},
        TnsCase{"SecondFilterLongerThanWhatIsLeft",
                true,
                {2, 2, 0, 1, 40, 6, 0, 5, 10, 6, 0, 5},
                {{2, 3, {{9, 49, 0, kUnset, {}}, {0, 9, 0, kUnset, {}}}}}},
        // eight windows in order; n_filt 0 takes one bit; short fields are
        // 4-bit lengths and 3-bit orders
        TnsCase{"ShortWindows",
                false,
                {0, 1,                                       // window 0
                 1, 1, 1, 1, 14, 4, 7, 3, 1, 1, 0, 1,        // window 1
                 1, 4, 2, 4, 3,  4, 4, 4, 5, 4, 6, 4, 7, 4,  //
                 0, 1, 0, 1, 0,  1, 0, 1, 0, 1,              // windows 2..6
                 1, 1, 0, 1, 15, 4, 0, 3},                   // window 7
                {{0, 0, {}},
                 {1, 4, {{0, 14, 7, 1, {1, 2, 3, 4, 5, 6, 7}}}},
                 {0, 0, {}},
                 {0, 0, {}},
                 {0, 0, {}},
                 {0, 0, {}},
                 {0, 0, {}},
                 {1, 3, {{0, 14, 0, kUnset, {}}}}}},
        TnsCase{
            "ShortWindowsAllEmpty",
            false,
            {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 3, 4, 0, 3},
            {{0, 0, {}},
             {0, 0, {}},
             {0, 0, {}},
             {0, 0, {}},
             {0, 0, {}},
             {0, 0, {}},
             {0, 0, {}},
             {1, 3, {{11, 14, 0, kUnset, {}}}}}}),
    [](const ::testing::TestParamInfo<TnsCase> &info) {
      // GoogleTest appends this to the test's name, so case names must be unique and made of
      // letters, digits and underscores.
      return info.param.name;
    });

TEST(ClearTns, EveryWindowOfTheLayoutHasNoFilters) {
  TestDecoder d(3);
  for (const aacd_ics_info *ics :
       {&d.state->templates.ics_long, &d.state->templates.ics_short}) {
    aacd_tns_info tns = {};
    // Nonzero counts beforehand make sure that the zeros seen later come from aacd_clr_tns().
    // num_windows starts at 0 for the same reason.
    for (auto &w : tns.window) w.n_filt = 3;
    aacd_clr_tns(ics, &tns);
    EXPECT_EQ(tns.num_windows, ics->num_windows);
    for (int w = 0; w < ics->num_windows; ++w)
      EXPECT_EQ(tns.window[w].n_filt, 0);
  }
}

struct LimitCase {
  int32_t sfi;
  int32_t long_bands;
  int32_t short_bands;
};

// Indices 13, 15, 16 and -1 lie outside the supported rates and must give a limit of 0 bands for
// both window kinds.
TEST(TnsLimits, MaxBandsPerRateAndMaxOrder) {
  const LimitCase cases[] = {
      {0, 31, 9},   {1, 31, 9},   {2, 34, 10},  {3, 40, 14}, {4, 42, 14},
      {5, 51, 14},  {6, 46, 14},  {7, 46, 14},  {8, 42, 14}, {9, 42, 14},
      {10, 42, 14}, {11, 39, 14}, {12, 39, 14}, {13, 0, 0},  {15, 0, 0},
      {16, 0, 0},   {-1, 0, 0},
  };
  TestDecoder d(3);
  for (const LimitCase &c : cases) {
    // The index is set directly in the decoder state, so one decoder serves for all rates without
    // parsing a header.
    d.state->mc_info.sampling_frequency_index = c.sfi;
    EXPECT_EQ(aacd_tns_max_bands(d.state, 1), c.long_bands) << c.sfi;
    EXPECT_EQ(aacd_tns_max_bands(d.state, 0), c.short_bands) << c.sfi;
  }
  // The index is still -1 from the last case here, so these order limits hold even without a valid
  // rate. The parser does not apply them: the long case above expects order 31 to come through
  // unchanged.
  EXPECT_EQ(aacd_tns_max_order(d.state, 1), 12);
  EXPECT_EQ(aacd_tns_max_order(d.state, 0), 7);
}

}  // namespace
