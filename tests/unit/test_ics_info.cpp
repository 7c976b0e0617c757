// SPDX-License-Identifier: BSD-2-Clause
// ics_info(): band templates per sampling rate, max_sfb limits, prediction
// refusal, window grouping and the grouped band layout that
// individual_channel_stream() completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "bitwriter.h"
#include "spectral/ics_info.h"
#include "spectral/individual_channel_stream.h"
#include "syntax_writer.h"
#include "tables/band_tables.h"

namespace {

using syntax::IcsInfo;
using syntax::TestDecoder;

// ------------------------------------------------------------------------
// Templates

struct RateLayout {
  int32_t sfi;
  int32_t rate;
  int32_t long_bands;
  int32_t short_bands;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing parameter prints as
// its index instead of a byte dump.
void PrintTo(const RateLayout &l, std::ostream *os) {
  *os << "sampling frequency index " << l.sfi;
}

// Columns are index, rate, long bands and short bands per window. Rows 13 and 15 have no rate and
// no bands and take the tests through the zero-count paths: loops that run no times and a null
// long table.
const RateLayout kLayouts[] = {
    {0, 96000, 41, 12}, {1, 88200, 41, 12},  {2, 64000, 47, 12},
    {3, 48000, 49, 14}, {4, 44100, 49, 14},  {5, 32000, 51, 14},
    {6, 24000, 47, 15}, {7, 22050, 47, 15},  {8, 16000, 43, 15},
    {9, 12000, 43, 15}, {10, 11025, 43, 15}, {11, 8000, 40, 15},
    {12, 7350, 40, 15}, {13, 0, 0, 0},       {15, 0, 0, 0},
};

class Templates : public ::testing::TestWithParam<RateLayout> {};

TEST_P(Templates, DescribeTheRatesBands) {
  const RateLayout &l = GetParam();
  // Constructing the decoder with the index must already leave both templates built, since they
  // are inspected without any bits being fed.
  TestDecoder d(l.sfi);
  const aacd_dec_state *s = d.state;
  EXPECT_EQ(aacd_const_sampling_rate[l.sfi], l.rate);
  EXPECT_EQ(aacd_const_samp_rate_info[l.sfi].sampling_rate, l.rate);

  const aacd_ics_info &lt = s->templates.ics_long;
  EXPECT_EQ(lt.is_long, 1);
  EXPECT_EQ(lt.num_windows, 1);
  EXPECT_EQ(lt.num_lines, 1024);
  EXPECT_EQ(lt.window_lines[0], 1024);
  EXPECT_EQ(lt.num_swb[0], l.long_bands);
  EXPECT_EQ(lt.num_bands, l.long_bands);
  EXPECT_EQ(lt.sect_len_bits[0], 5);
  EXPECT_EQ(lt.short_swb_width, nullptr);
  EXPECT_EQ(lt.num_window_groups, 1);
  EXPECT_EQ(lt.window_group_length[0], 1);
  for (int i = 0; i < l.long_bands; ++i) {
    EXPECT_EQ(lt.band_top[i], lt.swb_top[0][i]);
  }
  // Every four lines lie in the band the map gives them.
  for (int k = 0; k < 256; ++k) {
    const int b = s->templates.long_quad_band[k];
    if (l.long_bands == 0) {
      // Without bands there is no top to compare with, so the map only has to be zero and the
      // swb_top lookups below are skipped.
      EXPECT_EQ(b, 0) << k;
      continue;
    }
    // Fatal on purpose: b indexes swb_top in the next checks.
    ASSERT_LT(b, l.long_bands) << k;
    EXPECT_LE(b == 0 ? 0 : lt.swb_top[0][b - 1], 4 * k) << k;
    EXPECT_LE(4 * k + 4, lt.swb_top[0][b]) << k;
  }

  const aacd_ics_info &st = s->templates.ics_short;
  EXPECT_EQ(st.is_long, 0);
  EXPECT_EQ(st.num_windows, 8);
  EXPECT_EQ(st.num_lines, 1024);
  EXPECT_EQ(st.num_bands, 8 * l.short_bands);
  EXPECT_EQ(st.short_swb_width, s->templates.short_band_width);
  for (int w = 0; w < 8; ++w) {
    EXPECT_EQ(st.window_lines[w], 128);
    EXPECT_EQ(st.num_swb[w], l.short_bands);
    EXPECT_EQ(st.sect_len_bits[w], 3);
    // This compares pointers: the eight windows share one table of tops counted from the window's
    // start. band_top runs on through the frame instead, so at 48 kHz its entry 14, window 1 band
    // 0, is 128 + 4 = 132.
    EXPECT_EQ(st.swb_top[w], st.swb_top[0]);
    for (int i = 0; i < l.short_bands; ++i) {
      EXPECT_EQ(st.band_top[w * l.short_bands + i], 128 * w + st.swb_top[0][i]);
    }
  }
  int previous = 0;
  for (int i = 0; i < l.short_bands; ++i) {
    // Widths are differences of neighbouring tops, the first taken from 0. At 48 kHz the tops 16,
    // 20, 28 give widths 4 and 8 for bands 4 and 5.
    EXPECT_EQ(s->templates.short_band_width[i], st.swb_top[0][i] - previous);
    previous = st.swb_top[0][i];
  }
}

// ics_info() of one channel at the decoder's rate: the error flags it sets.
uint32_t IcsInfoFlags(TestDecoder &d, const IcsInfo &info) {
  BitWriter w;
  syntax::put_ics_info(w, info);
  d.feed(w);
  uint8_t ws, shape, max_sfb;
  uint8_t group_end[8] = {};
  int32_t pdp;
  aacd_get_ics_info(&ws, &shape, group_end, &max_sfb, &pdp, d.state, d.ics());
  return d.state->frame_error_flags;
}

// max_sfb may reach the rate's band count and no further, for both window
// layouts (a short max_sfb of 4 bits cannot exceed 15).
TEST_P(Templates, MaxSfbIsBoundedByTheRatesBandCount) {
  const RateLayout &l = GetParam();
  TestDecoder d(l.sfi);
  const uint32_t long_bands = static_cast<uint32_t>(l.long_bands);
  const uint32_t short_bands = static_cast<uint32_t>(l.short_bands);
  // One decoder serves all the calls, and 0 is expected straight after a refused value, so error
  // flags must not carry over from one call to the next. For the rows without bands the pair tried
  // is max_sfb 0, accepted, and 1, refused.
  EXPECT_EQ(IcsInfoFlags(d, {AACD_ONLY_LONG_SEQUENCE, 0, long_bands}), 0u);
  EXPECT_EQ(IcsInfoFlags(d, {AACD_ONLY_LONG_SEQUENCE, 0, long_bands + 1}),
            AACD_FERR_MAX_SFB);
  EXPECT_EQ(IcsInfoFlags(d, {AACD_EIGHT_SHORT_SEQUENCE, 0, short_bands}), 0u);
  // Indices 6 to 12 have 15 short bands and skip this step, as 16 would not fit the field. At 48
  // kHz the value tried is 15 against a limit of 14.
  if (short_bands < 15) {
    EXPECT_EQ(IcsInfoFlags(d, {AACD_EIGHT_SHORT_SEQUENCE, 0, short_bands + 1}),
              AACD_FERR_MAX_SFB);
  }
}

// Bands grow in steps of whole tuples of four and end at the window's
// length: what keeps spectral decoding inside the frame.
TEST_P(Templates, BandTablesRiseInStepsOfFourToTheWindowEnd) {
  const RateLayout &l = GetParam();
  if (l.long_bands == 0) {
    // An index without a rate has no table at all, so code that reads tops has to look at the band
    // count first.
    EXPECT_EQ(aacd_const_samp_rate_info[l.sfi].swb_top_long, nullptr);
    return;
  }
  const aacd_samp_rate_info &r = aacd_const_samp_rate_info[l.sfi];
  const struct {
    const int16_t *tops;
    int32_t count;
    int32_t end;
  } tables[] = {{r.swb_top_long, r.num_swb_long, 1024},
                {r.swb_top_short, r.num_swb_short, 128}};
  for (const auto &t : tables) {
    // Starting from 0 makes the first band prove itself non-empty too, as its top must be greater
    // than 0.
    int previous = 0;
    for (int i = 0; i < t.count; ++i) {
      EXPECT_GT(t.tops[i], previous) << i;
      EXPECT_EQ(t.tops[i] % 4, 0) << i;
      previous = t.tops[i];
    }
    // After the loop this holds the last top, so the bands leave no uncovered lines at the end of
    // the window.
    EXPECT_EQ(previous, t.end);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRates, Templates, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<RateLayout> &info) {
                           // GoogleTest needs parameter names that are unique within the suite;
                           // the index differs in each row, giving names such as Index3.
                           return "Index" + std::to_string(info.param.sfi);
                         });

TEST(BandTables, RatesShareTheStandardsTables) {
  const aacd_samp_rate_info *r = aacd_const_samp_rate_info;
  // These checks compare addresses, not contents: equal pointers mean one array serves both rates,
  // so an edit to it changes both.
  EXPECT_EQ(r[1].swb_top_long, r[0].swb_top_long);
  EXPECT_EQ(r[4].swb_top_long, r[3].swb_top_long);
  EXPECT_EQ(r[5].swb_top_short, r[3].swb_top_short);  // 32 kHz: 48 kHz short
  EXPECT_EQ(r[7].swb_top_long, r[6].swb_top_long);
  EXPECT_EQ(r[10].swb_top_long, r[8].swb_top_long);
  EXPECT_EQ(r[12].swb_top_short, r[11].swb_top_short);
  // 64 kHz has a short table of its own with the 96 kHz values.
  EXPECT_NE(r[2].swb_top_short, r[0].swb_top_short);
  // Compares the twelve values, since the addresses were just required to differ.
  EXPECT_TRUE(std::equal(r[2].swb_top_short, r[2].swb_top_short + 12,
                         r[0].swb_top_short));
  // Spot values of the 48 kHz tables.
  const std::vector<int16_t> short48(r[3].swb_top_short,
                                     r[3].swb_top_short + 14);
  EXPECT_EQ(short48, (std::vector<int16_t>{4, 8, 12, 16, 20, 28, 36, 44, 56, 68,
                                           80, 96, 112, 128}));
  EXPECT_EQ(r[3].swb_top_long[10], 48);
  EXPECT_EQ(r[3].swb_top_long[47], 928);
  // With 51 long bands at 32 kHz, entry 49 is the last but one, so the final band spans 1024 - 992
  // = 32 lines. At 48 kHz entry 47 of 49 is 928, which leaves a final band of 96 lines.
  EXPECT_EQ(r[5].swb_top_long[49], 992);
}

TEST(TemplateSetup, PointersFollowTheWindowSequenceAndRateChangesRebuild) {
  TestDecoder d(3);
  aacd_dec_state *s = d.state;
  // The table is indexed by window sequence and points into the same state object; a bytewise copy
  // of the state would therefore still point at the templates of the original.
  EXPECT_EQ(s->templates.ics_template[AACD_ONLY_LONG_SEQUENCE],
            &s->templates.ics_long);
  EXPECT_EQ(s->templates.ics_template[AACD_LONG_START_SEQUENCE],
            &s->templates.ics_long);
  EXPECT_EQ(s->templates.ics_template[AACD_EIGHT_SHORT_SEQUENCE],
            &s->templates.ics_short);
  EXPECT_EQ(s->templates.ics_template[AACD_LONG_STOP_SEQUENCE],
            &s->templates.ics_long);

  // Going from 14 to 15 short bands moves the start of window 1 from entry 14 to entry 15 of
  // band_top; in both layouts that entry is 128 + 4 = 132.
  d.set_rate(11);
  EXPECT_EQ(s->templates.ics_long.num_swb[0], 40);
  EXPECT_EQ(s->templates.ics_short.num_swb[0], 15);
  EXPECT_EQ(s->templates.ics_short.band_top[15], 128 + 4);
  // Returning to fewer short bands shows that the shorter layout replaces the longer one. The last
  // width is 128 - 112 = 16 again.
  d.set_rate(3);
  EXPECT_EQ(s->templates.ics_long.num_swb[0], 49);
  EXPECT_EQ(s->templates.ics_short.num_swb[0], 14);
  EXPECT_EQ(s->templates.ics_short.band_top[14], 128 + 4);
  EXPECT_EQ(s->templates.short_band_width[13], 16);
}

// A zeroed state, whose templates were never built, gets those of index 0
// too: the set-up does not take the zero index for templates already built.
TEST(TemplateSetup, ZeroedStateIsBuiltForIndexZero) {
  // make_unique value-initialises the object, so its stored fields start at zero, without the
  // TestDecoder set-up the other tests use.
  const auto state = std::make_unique<aacd_dec_state>();
  aacd_decoder_setupParameters(state.get(), 0);
  EXPECT_EQ(state->templates.ics_long.num_swb[0], 41);
  EXPECT_EQ(state->templates.ics_long.band_top[40], 1024);
  EXPECT_EQ(state->templates.ics_short.num_swb[0], 12);
  EXPECT_EQ(state->templates.ics_short.band_top[8 * 12 - 1], 1024);
  EXPECT_EQ(state->templates.ics_template[AACD_EIGHT_SHORT_SEQUENCE],
            &state->templates.ics_short);
}

// ------------------------------------------------------------------------
// ics_info()

struct IcsInfoCase {
  std::string name;
  int32_t sfi;
  IcsInfo info;
  uint32_t expected_flags;
  // Bits consumed by ics_info() alone, not counting the filler the test appends.
  int64_t expected_bits;
};

void PrintTo(const IcsInfoCase &c, std::ostream *os) { *os << c.name; }

class ReadIcsInfo : public ::testing::TestWithParam<IcsInfoCase> {};

TEST_P(ReadIcsInfo, LimitsAndBitsRead) {
  const IcsInfoCase &c = GetParam();
  TestDecoder d(c.sfi);
  BitWriter w;
  syntax::put_ics_info(w, c.info);
  w.put(0x3FFF, 14);  // whatever follows
  d.feed(w);
  // Start values outside what the fields can hold (a 6-bit max_sfb ends at 63), so an output left
  // unwritten cannot pass for a parsed one.
  uint8_t ws = 9, shape = 9, max_sfb = 99;
  uint8_t group_end[8] = {};
  int32_t pdp = 7;
  aacd_get_ics_info(&ws, &shape, group_end, &max_sfb, &pdp, d.state, d.ics());
  EXPECT_EQ(d.state->frame_error_flags, c.expected_flags);
  // A long ics_info() is 1 + 2 + 1 + 6 + 1 = 11 bits and a short one 1 + 2 + 1 + 4 + 7 = 15. A
  // refused max_sfb stops the reading right behind that field, hence 10 and 8.
  EXPECT_EQ(d.bits_read(), c.expected_bits);
  EXPECT_EQ(ws, c.info.window_sequence);
  EXPECT_EQ(shape, c.info.window_shape);
  // A refused max_sfb is handed back as read, for example 50 at 48 kHz, so a caller has to go by
  // the error flags and not by the value.
  EXPECT_EQ(max_sfb, c.info.max_sfb);
  const bool is_short = c.info.window_sequence == AACD_EIGHT_SHORT_SEQUENCE;
  EXPECT_EQ(d.ics()->is_long, is_short ? 0 : 1);
  // The working copy must match the chosen template even when the call ends with an error flag.
  EXPECT_EQ(d.ics()->num_swb[0], is_short
                                     ? d.state->templates.ics_short.num_swb[0]
                                     : d.state->templates.ics_long.num_swb[0]);
  // These two outputs are checked only for an accepted ics_info(). The short cases keep the
  // default grouping of IcsInfo and expect one group that ends at window 8.
  if (c.expected_flags == 0) {
    EXPECT_EQ(pdp, 0);
    EXPECT_EQ(group_end[0], is_short ? 8 : 1);
  }
}

constexpr uint32_t LONG = AACD_ONLY_LONG_SEQUENCE;
constexpr uint32_t START = AACD_LONG_START_SEQUENCE;
constexpr uint32_t SHORT = AACD_EIGHT_SHORT_SEQUENCE;
constexpr uint32_t STOP = AACD_LONG_STOP_SEQUENCE;
constexpr uint32_t MAX_SFB = AACD_FERR_MAX_SFB;

// Long: 11 bits (10 when max_sfb is refused), short: 15 bits (8).
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadIcsInfo,
    ::testing::Values(
        IcsInfoCase{"Long48kAllBands", 3, {LONG, 1, 49}, 0, 11},
        IcsInfoCase{"Long48kOneTooMany", 3, {LONG, 0, 50}, MAX_SFB, 10},
        IcsInfoCase{"Short48kAllBands", 3, {SHORT, 0, 14}, 0, 15},
        IcsInfoCase{"Short48kOneTooMany", 3, {SHORT, 1, 15}, MAX_SFB, 8},
        IcsInfoCase{"Long32kAllBands", 5, {START, 0, 51}, 0, 11},
        IcsInfoCase{"Long32kOneTooMany", 5, {STOP, 0, 52}, MAX_SFB, 10},
        IcsInfoCase{"Short32kUses48kShortBands", 5, {SHORT, 0, 14}, 0, 15},
        IcsInfoCase{"Short32kOneTooMany", 5, {SHORT, 0, 15}, MAX_SFB, 8},
        IcsInfoCase{"Long96kOneTooMany", 0, {LONG, 0, 42}, MAX_SFB, 10},
        IcsInfoCase{"Short96kAllBands", 0, {SHORT, 0, 12}, 0, 15},
        IcsInfoCase{"Short96kOneTooMany", 1, {SHORT, 0, 13}, MAX_SFB, 8},
        IcsInfoCase{"Long8kAllBands", 11, {LONG, 0, 40}, 0, 11},
        IcsInfoCase{"Long8kOneTooMany", 11, {LONG, 0, 41}, MAX_SFB, 10},
        IcsInfoCase{"Long24kOneTooMany", 6, {STOP, 0, 48}, MAX_SFB, 10},
        IcsInfoCase{"Short16kAllBands", 8, {SHORT, 0, 15}, 0, 15},
        IcsInfoCase{
            "Long7350BoundedByItsTemplate", 12, {LONG, 0, 41}, MAX_SFB, 10},
        IcsInfoCase{"UnusedIndexAcceptsNoBands", 13, {LONG, 0, 1}, MAX_SFB, 10},
        IcsInfoCase{
            "Prediction", 3, {LONG, 0, 20, 0, 1}, AACD_FERR_PREDICTION, 11}),
    [](const ::testing::TestParamInfo<IcsInfoCase> &info) {
      // Becomes part of the test name, so each name must be unique and made of letters, digits or
      // underscores.
      return info.param.name;
    });

// ------------------------------------------------------------------------
// Window grouping, completed by individual_channel_stream() after section
// data

// The info_slot fields of one channel.
struct Slot {
  uint8_t window_sequence = 0, window_shape = 0, max_sfb = 0;
  uint8_t group_end[8] = {};
  int32_t predictor_data_present = 0;
};

// individual_channel_stream() of channel 0 from the written bits; with
// common_window the working copy and the slot are the caller's.
int32_t ReadIcs(TestDecoder &d, const BitWriter &w, int32_t common_window,
                Slot &slot) {
  d.feed(w);
  aacd_dec_state *s = d.state;
  // The buffers are those of channel 0, and the tests take 1 as success. With common_window 0 the
  // call reads ics_info() from the bits and fills the slot; with 1 the slot and d.ics() must be
  // prepared beforehand.
  return aacd_getics(d.ics(), common_window, &slot.window_sequence,
                     &slot.window_shape, slot.group_end, &slot.max_sfb,
                     &slot.predictor_data_present, s->sfb_cb[0], s->spectrum[0],
                     s->scale_factor[0], s, &s->tns[0]);
}

// The rest of a stream whose ics_info() is the caller's and whose max_sfb
// is 0: global_gain, then no pulse, TNS or gain control data.
BitWriter EmptyIcsAfterInfo() {
  BitWriter w;
  // With max_sfb 0 there are no section data or scale factors to write between the gain and the
  // three flags.
  w.put(100, 8).bit(0).bit(0).bit(0);
  return w;
}

struct GroupingCase {
  // A set bit joins its window to the previous one. In 0b1011011 window 1 joins window 0, window 2
  // starts a group that 3 and 4 join, and window 5 starts one that 6 and 7 join.
  uint32_t bits;  // scale_factor_grouping, window 1 first
  // Each entry is the window after the group's last one, so ends 2, 5, 8 belong to lengths 2, 3,
  // 3.
  std::vector<uint8_t> group_end;
  std::vector<int16_t> lengths;
};

void PrintTo(const GroupingCase &c, std::ostream *os) {
  *os << "grouping bits " << c.bits;
}

class Grouping : public ::testing::TestWithParam<GroupingCase> {};

// Ten bands in each group, so that section data already depends on the
// number of groups.
TEST_P(Grouping, GroupEndListLengthsAndInterleavedBandTops) {
  const GroupingCase &c = GetParam();
  TestDecoder d(3);
  BitWriter w;
  syntax::put_simple_ics(w, 3, {SHORT, 0, 10, c.bits}, false, 100);
  Slot slot;
  ASSERT_EQ(ReadIcs(d, w, 0, slot), 1);
  // A wrong group count would read too few or too many sections and miss the end of the written
  // bits.
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  // Only as many entries as there are groups are compared; what follows them in the list is left
  // open.
  EXPECT_EQ(
      std::vector<uint8_t>(slot.group_end, slot.group_end + c.group_end.size()),
      c.group_end);

  const aacd_ics_info *ics = d.ics();
  // Fatal, because the count bounds the reads of lengths and band tops below.
  ASSERT_EQ(ics->num_window_groups, static_cast<int32_t>(c.lengths.size()));
  EXPECT_EQ(std::vector<int16_t>(ics->window_group_length,
                                 ics->window_group_length + c.lengths.size()),
            c.lengths);
  // Band i of group g spans length(g) x width(i) coefficients.
  int top = 0;
  for (size_t g = 0; g < c.lengths.size(); ++g) {
    // All 14 bands are checked although max_sfb is 10: the grouped layout covers the whole window,
    // not just the coded bands.
    for (int i = 0; i < 14; ++i) {
      // For lengths 2, 3, 3 the first tops are 2 x 4 = 8 and 16, group 0 ends at 2 x 128 = 256,
      // and group 1 starts with 256 + 3 x 4 = 268.
      top += c.lengths[g] * d.state->templates.short_band_width[i];
      EXPECT_EQ(ics->band_top[g * 14 + i], top)
          << "group " << g << " band " << i;
    }
  }
  EXPECT_EQ(top, 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Grouping,
    ::testing::Values(GroupingCase{0b1011011, {2, 5, 8}, {2, 3, 3}},
                      GroupingCase{0b1111111, {8}, {8}},
                      GroupingCase{0b0000000,
                                   {1, 2, 3, 4, 5, 6, 7, 8},
                                   {1, 1, 1, 1, 1, 1, 1, 1}},
                      GroupingCase{0b0111111, {1, 8}, {1, 7}},
                      GroupingCase{0b1111110, {7, 8}, {7, 1}}));

// A channel pair's second channel: the working copy and the group end list
// come from the pair's common ics_info().
TEST(Grouping, FirstGroupedTopsAt48kAreEightAndSixteen) {
  TestDecoder d(3);
  *d.ics() = d.state->templates.ics_short;
  Slot slot;
  slot.window_sequence = SHORT;
  const uint8_t group_end[8] = {2, 5, 8};
  std::copy(group_end, group_end + 8, slot.group_end);
  ASSERT_EQ(ReadIcs(d, EmptyIcsAfterInfo(), 1, slot), 1);
  // Two windows with a first band of 4 lines each give 8. The slot's max_sfb is 0 here, so the
  // layout has to be completed even when no band is coded.
  EXPECT_EQ(d.ics()->band_top[0], 8);
  EXPECT_EQ(d.ics()->band_top[1], 16);
}

// Lists aacd_getgroup never writes still give groups that tile 8 windows.
TEST(Grouping, CompletionOfAnyListTilesEightWindows) {
  // In turn: no usable end at all, an end far beyond 8, ends that fall and then overshoot, and a
  // list that repeats 7 without reaching 8.
  const std::vector<std::vector<uint8_t>> lists = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {200, 1, 1, 1, 1, 1, 1, 1},
      {3, 2, 9, 0, 0, 0, 0, 0},
      {1, 2, 3, 4, 5, 6, 7, 7},
  };
  TestDecoder d(3);
  for (const auto &list : lists) {
    *d.ics() = d.state->templates.ics_short;
    // The working copy and slot are set afresh for each list, because the previous round left
    // grouped band tops in d.ics().
    Slot slot;
    slot.window_sequence = SHORT;
    std::copy(list.begin(), list.end(), slot.group_end);
    ASSERT_EQ(ReadIcs(d, EmptyIcsAfterInfo(), 1, slot), 1);
    const aacd_ics_info *ics = d.ics();
    ASSERT_GE(ics->num_window_groups, 1);
    ASSERT_LE(ics->num_window_groups, 8);
    int windows = 0;
    for (int g = 0; g < ics->num_window_groups; ++g) {
      // No group may be empty; together with the sum of 8 this keeps each window in exactly one
      // group.
      EXPECT_GE(ics->window_group_length[g], 1);
      windows += ics->window_group_length[g];
    }
    EXPECT_EQ(windows, 8);
    EXPECT_EQ(ics->band_top[ics->num_window_groups * 14 - 1], 1024);
  }
}

// A long window sequence reads no grouping bits: one group of one window.
TEST(Grouping, LongWindowsFormOneGroup) {
  TestDecoder d(3);
  BitWriter w;
  // With its own ics_info() the stream puts global_gain first, then ics_info(); max_sfb 0 again
  // leaves nothing to code before the flags.
  w.put(100, 8);
  syntax::put_ics_info(w, {LONG, 0, 0});
  w.bit(0).bit(0).bit(0);  // no pulse, TNS or gain control data
  w.put(0x7F, 7);          // what grouping bits would be
  Slot slot;
  // 9 is no valid group end, so the 1 expected below must have been written by the call.
  std::fill(slot.group_end, slot.group_end + 8, 9);
  ASSERT_EQ(ReadIcs(d, w, 0, slot), 1);
  // Had the seven ones been taken as grouping bits, the count would be 29 instead of 22.
  EXPECT_EQ(d.bits_read(), 8 + 11 + 3);
  EXPECT_EQ(slot.group_end[0], 1);
  EXPECT_EQ(d.ics()->num_window_groups, 1);
  EXPECT_EQ(d.ics()->window_group_length[0], 1);
}

}  // namespace
