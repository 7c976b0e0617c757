// SPDX-License-Identifier: BSD-2-Clause
// individual_channel_stream(): section data, scale factors, pulse data,
// TNS and gain control flags, spectral data, de-interleaving of short
// windows, inverse quantisation and scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "bitwriter.h"
#include "spectral/individual_channel_stream.h"
#include "syntax_writer.h"
#include "tables/band_tables.h"
#include "tables/quant_tables.h"

namespace {

using syntax::IcsInfo;
using syntax::Section;
using syntax::TestDecoder;

constexpr uint32_t LONG = AACD_ONLY_LONG_SEQUENCE;
constexpr uint32_t SHORT = AACD_EIGHT_SHORT_SEQUENCE;

// 48 kHz band layout.
const int16_t *long_tops() { return aacd_const_samp_rate_info[3].swb_top_long; }
const int16_t *short_tops() {
  return aacd_const_samp_rate_info[3].swb_top_short;
}
int short_width(int b) {
  return short_tops()[b] - (b ? short_tops()[b - 1] : 0);
}
int long_width(int b) { return long_tops()[b] - (b ? long_tops()[b - 1] : 0); }

// Expected inverse quantisation, sign(q) * |q|^(4/3). Magnitudes below 128 come from the decoder's
// own table and larger ones from pow() in double rounded once to float, so tests can compare for
// exact equality. Widening to 64 bits before abs() keeps INT32_MIN from overflowing.
float iq(int32_t q) {
  const uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int64_t>(q)));
  const float v = m < 128 ? aacd_const_iq_exp_tbl[m]
                          : static_cast<float>(std::pow(double(m), 4.0 / 3.0));
  return q < 0 ? -v : v;
}

// Window counts of the groups, read from the seven grouping bits with the highest first: a 1 joins
// the next window to the current group and a 0 starts a new one. 0b1101111 gives 3 and 5,
// 0b1011011 gives 2, 3 and 3, and 0 gives eight groups of one.
std::vector<int> group_lengths(uint32_t grouping) {
  return syntax::group_lengths({SHORT, 0, 0, grouping});
}

// No pulse data, no TNS data, no gain control data.
void put_no_tools(BitWriter &w) { w.bit(0).bit(0).bit(0); }

// The count must match what the decoder expects for the band, group length included, or every
// later field shifts.
void put_zero_lines(BitWriter &w, int book, int lines) {
  syntax::put_lines(w, book, std::vector<int>(static_cast<size_t>(lines), 0));
}

// Fixture that decodes one individual channel stream into channel 0 and reads the results back
// from the decoder state. The decoder lives for the whole test, so a second decode() sees the
// arrays left by the first; several tests depend on this to show that stale values get cleared.
class Ics : public ::testing::Test {
 protected:
  TestDecoder d{3};

  // Feeds the written bits and runs aacd_getics() on channel 0, passing the side information,
  // codebook, spectrum, scale factor and TNS storage of that same channel. Returns the parser's
  // result, 1 for accepted and 0 for refused. Tests that want the input to end at the last written
  // bit pass a padding of 0.
  int32_t decode(const BitWriter &w, size_t padding = 8) {
    d.feed(w, padding);
    aacd_dec_state *s = d.state;
    return aacd_getics(d.ics(), 0, &s->side.window_sequence[0],
                       &s->side.window_shape[0], s->side.group_end[0],
                       &s->side.max_sfb[0], &s->side.predictor_data_present[0],
                       s->sfb_cb[0], s->spectrum[0], s->scale_factor[0], s,
                       &s->tns[0]);
  }
  const float *spectrum() const { return d.state->spectrum[0]; }
  const int16_t *scale_factor() const { return d.state->scale_factor[0]; }
  const uint8_t *sfb_cb() const { return d.state->sfb_cb[0]; }
  // Reads the first `count` sections from work memory, stored as byte pairs of codebook and end
  // band. The end is exclusive and keeps counting across groups: with 14 bands per group, the
  // second group ends at 28.
  std::vector<std::pair<int, int>> section_list(int count) {
    const uint8_t *p = aacd_work_sections(d.state);
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < count; ++i) pairs.emplace_back(p[2 * i], p[2 * i + 1]);
    return pairs;
  }
};

// A long window frame at 48 kHz with all 49 bands in one codebook-11
// section at scale factor 100 (gain 1.0), then `tools` (pulse, TNS and gain
// control fields) and the 1024 lines.
BitWriter long_frame(const std::vector<int> &lines,
                     void (*tools)(BitWriter &) = put_no_tools) {
  BitWriter w;
  // global_gain 100 is the scale factor at which the gain is 1.0, so the spectrum shows the
  // inverse-quantised values themselves.
  w.put(100, 8);
  syntax::put_ics_info(w, {LONG, 0, 49});
  syntax::put_sections(w, true, {{11, 49}});
  for (int b = 0; b < 49; ++b) syntax::put_scale_factor(w, 0);
  // The callback has to write all three fields, including the flags for absent tools, because
  // nothing else here does. A callback with only pulse data therefore ends in two 0 bits, for TNS
  // and gain control.
  tools(w);
  syntax::put_lines(w, 11, lines);
  return w;
}

// ------------------------------------------------------------------------
// Section data

struct SectionCase {
  // Becomes the suffix of the test's name, so it must be unique in the suite and made of
  // characters googletest accepts there.
  std::string name;
  IcsInfo info;
  std::vector<Section> sections;
  std::vector<std::pair<int, int>> pairs;  // expected list; empty: invalid
  int64_t bits_at_failure = 0;             // for invalid data, if known
};

void PrintTo(const SectionCase &c, std::ostream *os) { *os << c.name; }

class SectionData : public Ics,
                    public ::testing::WithParamInterface<SectionCase> {};

// Writes the sections, then the scale factors and lines that the expected pairs call for. In
// invalid cases the pairs are empty, so just the three tool flags follow the sections.
TEST_P(SectionData, ListCodebooksAndValidity) {
  const SectionCase &c = GetParam();
  const bool is_long = c.info.window_sequence != SHORT;
  const int num_swb = is_long ? 49 : 14;
  const std::vector<int> lengths =
      is_long ? std::vector<int>{1} : group_lengths(c.info.grouping);

  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, c.info);
  syntax::put_sections(w, is_long, c.sections);
  // Flat codebooks the pairs describe; silent content for them.
  std::vector<int> flat;
  // Growing the vector to each end band fills just the new entries with that codebook. {11, 40},
  // {0, 49} gives forty 11s and nine 0s, and a zero-length section such as {5, 0} adds nothing.
  for (const auto &p : c.pairs)
    flat.resize(static_cast<size_t>(p.second), p.first);
  // The first noise band takes 9 raw bits, where 256 stands for no offset; later noise bands take
  // a codeword like the others. Bands of codebook 0 send no scale factor, so writing one would put
  // the stream out of step.
  bool first_noise = true;
  for (int cb : flat) {
    if (cb == AACD_NOISE_HCB && first_noise) {
      w.put(256, 9);
      first_noise = false;
    } else if (cb != AACD_ZERO_HCB) {
      syntax::put_scale_factor(w, 0);
    }
  }
  put_no_tools(w);
  for (size_t i = 0; i < flat.size(); ++i) {
    // Bands are numbered through the groups, so the index splits into group and band. With groups
    // of 2, 3 and 3 windows, entry 14 is group 1, band 0: 4 lines times 3 windows, 12 lines in
    // all.
    const int g = static_cast<int>(i) / num_swb,
              b = static_cast<int>(i) % num_swb;
    const int lines = is_long ? long_width(b) : short_width(b) * lengths[g];
    // Just codebooks 1 to 11 have lines in the stream; zero, noise and intensity bands send none.
    if (flat[i] >= 1 && flat[i] <= 11) put_zero_lines(w, flat[i], lines);
  }

  // Entries past the bands keep what they held.
  constexpr uint8_t kKept = 0xEE;
  for (int i = 0; i < 128; ++i) d.state->sfb_cb[0][i] = kKept;
  const int32_t result = decode(w);
  // Holds for the invalid cases too: bad section data is reported by the return value alone,
  // without a frame error flag.
  EXPECT_EQ(d.state->frame_error_flags, 0u);
  if (c.pairs.empty()) {
    EXPECT_EQ(result, 0);
    if (c.bits_at_failure != 0) {
      // Shows where parsing stopped. In the one case that sets it, 8 bits of gain, 15 of
      // ics_info(), 4 of codebook and three 3-bit increments make 36, so the fourth increment
      // stays unread.
      EXPECT_EQ(d.bits_read(), c.bits_at_failure);
    }
    return;
  }
  ASSERT_EQ(result, 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  EXPECT_EQ(section_list(static_cast<int>(c.pairs.size())), c.pairs);
  for (size_t i = 0; i < flat.size(); ++i) {
    EXPECT_EQ(sfb_cb()[i], flat[i]) << "band " << i;
  }
  for (size_t i = flat.size(); i < 128; ++i) {
    EXPECT_EQ(sfb_cb()[i], kKept) << "entry " << i;
  }
  // Checks the expected list itself: together with the implicit sections it must cover each band
  // of each group, for example 3 groups of 14 bands giving 42 entries.
  EXPECT_EQ(flat.size(),
            static_cast<size_t>(num_swb * static_cast<int>(lengths.size())));
}

// One-band sections of codebook 1, used to produce more pairs than there are bands.
std::vector<Section> ones(int count) {
  return std::vector<Section>(static_cast<size_t>(count), Section{1, 1});
}

std::vector<Section> concat(std::vector<Section> a,
                            const std::vector<Section> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case gives the ics_info() fields, the sections as written (codebook, length) and the pairs
// expected back (codebook, end band). Where max_sfb is below the band count, the decoder closes
// each group with a codebook-0 section: with max_sfb 10 of 14 and three groups, those end at 14,
// 28 and 42.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionData,
    ::testing::Values(
        // 31 + 9 bands, then the implicit section of bands 40..48
        SectionCase{"LongEscapedLengthAndImplicitRest",
                    {LONG, 0, 40},
                    {{11, 40}},
                    {{11, 40}, {0, 49}}},
        SectionCase{"LongAllBandsNoImplicitSection",
                    {LONG, 0, 49},
                    {{1, 20}, {2, 29}},
                    {{1, 20}, {2, 49}}},
        SectionCase{"ZeroLengthSectionIsAllowed",
                    {LONG, 0, 49},
                    {{5, 0}, {1, 49}},
                    {{5, 0}, {1, 49}}},
        SectionCase{"ShortThreeGroupsEachWithItsImplicitRest",
                    {SHORT, 0, 10, 0b1011011},
                    {{1, 10}, {5, 10}, {7, 10}},
                    {{1, 10}, {0, 14}, {5, 24}, {0, 28}, {7, 38}, {0, 42}}},
        SectionCase{"ShortSectionMayCrossAGroupBoundary",
                    {SHORT, 0, 14, 0b0111111},
                    {{2, 20}, {3, 8}},
                    {{2, 20}, {3, 28}}},
        SectionCase{"NoiseAndIntensityCodebooks",
                    {SHORT, 0, 3, 0x7F},
                    {{13, 1}, {14, 1}, {15, 1}},
                    {{13, 1}, {14, 2}, {15, 3}, {0, 14}}},
        SectionCase{"LengthsPastTheEnd", {LONG, 0, 40}, {{11, 50}}, {}},
        // increments 7, 7, 7 with e = 14: the third is taken although the
        // counter reached e; the final 0 is never read
        SectionCase{"EscapeIncrementAfterReachingTheEnd",
                    {SHORT, 0, 14, 0x7F},
                    {{1, 21}},
                    {},
                    8 + 15 + 4 + 3 * 3},
        // a zero-length section, then 48 of one band: 49 pairs and the
        // implicit one make 50 > 49
        SectionCase{"MorePairsThanBands",
                    {LONG, 0, 48},
                    concat({{5, 0}}, ones(48)),
                    {}},
        SectionCase{"ReservedCodebookRefused", {LONG, 0, 10}, {{12, 10}}, {}}),
    [](const ::testing::TestParamInfo<SectionCase> &info) {
      return info.param.name;
    });

// max_sfb 0: nothing is read after ics_info() but the three tool flags, and
// every band is silent.
TEST_F(Ics, NoBandsReadNoSectionsAndClearTheBandArrays) {
  for (uint32_t ws : {LONG, SHORT}) {
    aacd_dec_state *s = d.state;
    for (int i = 0; i < 128; ++i) {
      // Nonzero values in every entry make a missed clear visible. The second pass fills them
      // again, since the first has already cleared them.
      s->sfb_cb[0][i] = 7;
      s->scale_factor[0][i] = 55;
    }
    for (int i = 0; i < 1024; ++i) s->spectrum[0][i] = 3.0f;
    BitWriter w;
    w.put(120, 8);
    syntax::put_ics_info(w, {ws, 0, 0, 0});
    put_no_tools(w);
    ASSERT_EQ(decode(w), 1) << ws;
    EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
    for (int i = 0; i < 128; ++i) {
      // All 128 entries are cleared here, unlike the case with section data, where entries past
      // the last band keep their old contents.
      EXPECT_EQ(sfb_cb()[i], 0) << i;
      EXPECT_EQ(scale_factor()[i], 0) << i;
    }
    for (int i = 0; i < 1024; ++i) EXPECT_EQ(spectrum()[i], 0.0f) << i;
  }
}

// ------------------------------------------------------------------------
// Scale factors

// Scale factors, intensity positions and noise energies run separately; the
// first noise band reads 9 raw bits, later ones a codeword.
TEST_F(Ics, ThreeRunningValuesFromTheirOwnStarts) {
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {LONG, 0, 7});
  // One band per section, mixing spectral (11 and 1), intensity (15 and 14) and noise (13)
  // codebooks, so that each running value is interrupted by the others and must resume from its
  // own last value. Band 2 continues from 103 and not from the intensity position -2.
  syntax::put_sections(
      w, true, {{11, 1}, {15, 1}, {11, 1}, {13, 1}, {14, 1}, {13, 1}, {1, 1}});
  syntax::put_scale_factor(w, 3);   // band 0: 103
  syntax::put_scale_factor(w, -2);  // band 1: intensity -2
  syntax::put_scale_factor(w, -5);  // band 2: 98
  w.put(256 + 7, 9);                // band 3: noise 100 - 90 + 7
  syntax::put_scale_factor(w, 4);   // band 4: intensity 2
  syntax::put_scale_factor(w, -3);  // band 5: noise 14
  syntax::put_scale_factor(w, 60);  // band 6: 158
  put_no_tools(w);
  syntax::put_lines(w, 11, {1, 0, 0, 0});  // band 0
  put_zero_lines(w, 11, 4);                // band 2
  syntax::put_lines(w, 1, {-1, 0, 0, 1});  // band 6
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  const std::vector<int16_t> expected = {103, -2, 98, 17, 2, 14, 158};
  EXPECT_EQ(std::vector<int16_t>(scale_factor(), scale_factor() + 7), expected);
  for (int i = 7; i < 128; ++i) EXPECT_EQ(scale_factor()[i], 0);
  // Noise and intensity bands stay silent here; the stereo and noise tools
  // fill them.
  EXPECT_EQ(spectrum()[0], static_cast<float>(std::pow(2.0, 0.75)));
  // Covers the coded zeros of band 2 and the four noise and intensity bands, whose scale factors
  // are set but which get no lines from the stream.
  for (int i = 4; i < 24; ++i) EXPECT_EQ(spectrum()[i], 0.0f) << i;
  EXPECT_EQ(spectrum()[24], -static_cast<float>(std::pow(2.0, 14.5)));
  EXPECT_EQ(spectrum()[27], static_cast<float>(std::pow(2.0, 14.5)));
}

// Largest steps of the codebook (-60 and +60, the longest codewords).
TEST_F(Ics, ExtremeDifferencesAccumulate) {
  BitWriter w;
  w.put(200, 8);
  syntax::put_ics_info(w, {LONG, 0, 3});
  // Intensity positions start from 0 and not from global_gain, so the gain of 200 must not show in
  // the result. Codebook 14 also has no spectral lines to write.
  syntax::put_sections(w, true, {{14, 3}});
  for (int diff : {-60, -60, 60}) syntax::put_scale_factor(w, diff);
  put_no_tools(w);
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  EXPECT_EQ(std::vector<int16_t>(scale_factor(), scale_factor() + 3),
            (std::vector<int16_t>{-60, -120, -60}));
}

// Groups of 3 and 5 windows: every window of a group repeats its row, and
// its lines are scaled with it.
TEST_F(Ics, GroupRowsRepeatForEveryWindowOfTheGroup) {
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {SHORT, 0, 2, 0b1101111});
  syntax::put_sections(w, false, {{1, 2}, {1, 2}});
  // The running scale factor carries over from one group to the next: 100 goes to 104 and 108 in
  // group 0, then on to 100 and 112 in group 1.
  for (int diff : {4, 4, -8, 12}) syntax::put_scale_factor(w, diff);
  put_no_tools(w);
  syntax::put_lines(w, 1, std::vector<int>(3 * 4, 1));  // group 0 band 0
  put_zero_lines(w, 1, 3 * 4);                          // group 0 band 1
  syntax::put_lines(w, 1, std::vector<int>(5 * 4, 1));  // group 1 band 0
  put_zero_lines(w, 1, 5 * 4);
  ASSERT_EQ(decode(w), 1);
  for (int win = 0; win < 8; ++win) {
    const bool first = win < 3;
    // Scale factors are sent once per group but stored once per window, in rows of 14 bands.
    EXPECT_EQ(scale_factor()[win * 14 + 0], first ? 104 : 100) << win;
    EXPECT_EQ(scale_factor()[win * 14 + 1], first ? 108 : 112) << win;
    for (int k = 0; k < 4; ++k) {
      // All lines of band 0 are 1, so they show the gain directly: 2.0 for scale factor 104 and
      // 1.0 for 100.
      EXPECT_EQ(spectrum()[128 * win + k], first ? 2.0f : 1.0f) << win;
    }
  }
}

// ------------------------------------------------------------------------
// Pulse data, TNS, gain control

TEST_F(Ics, PulsesMoveMagnitudesAwayFromZero) {
  std::vector<int> lines(1024, 0);
  lines[1] = 2;
  lines[32] = -1;
  const BitWriter w = long_frame(lines, [](BitWriter &b) {
    // from band 0: lines 1, 1, 32, 34
    syntax::put_pulse_data(b, {0, {{1, 3}, {0, 4}, {31, 5}, {2, 6}}});
    b.bit(0).bit(0);
  });
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  EXPECT_EQ(spectrum()[1], iq(2 + 3 + 4));
  EXPECT_EQ(spectrum()[32], iq(-1 - 5));
  EXPECT_EQ(spectrum()[34], iq(-6));
  EXPECT_EQ(spectrum()[0], 0.0f);
}

// pulse_start_sfb equal to the band count starts at line 1024: the pulse
// lands on line 1023, as do offsets running past the end.
TEST_F(Ics, PulsesBeyondTheLastLineLandOnIt) {
  const BitWriter w = long_frame(std::vector<int>(1024, 0), [](BitWriter &b) {
    // The positions run to 1029 and 1060 and both are held at 1023. The line starts at zero, so
    // the first pulse makes it -3 and the second -5.
    syntax::put_pulse_data(b, {49, {{5, 3}, {31, 2}}});
    b.bit(0).bit(0);
  });
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(spectrum()[1023], iq(-5));
  EXPECT_EQ(spectrum()[1022], 0.0f);

  const BitWriter w2 = long_frame(std::vector<int>(1024, 0), [](BitWriter &b) {
    syntax::put_pulse_data(b, {48, {{31, 1}, {31, 1}, {31, 1}, {31, 1}}});
    b.bit(0).bit(0);
  });
  ASSERT_EQ(decode(w2), 1);
  // band 48 starts at 928: 959, 990, 1021, then 1052 -> 1023
  EXPECT_EQ(spectrum()[959], -1.0f);
  EXPECT_EQ(spectrum()[990], -1.0f);
  EXPECT_EQ(spectrum()[1021], -1.0f);
  EXPECT_EQ(spectrum()[1023], -1.0f);
}

// Pulses on an escape value at the int32 limit saturate there.
TEST_F(Ics, PulseOnTheLargestEscapeSaturates) {
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {LONG, 0, 1});
  syntax::put_sections(w, true, {{11, 1}});
  syntax::put_scale_factor(w, 0);
  syntax::put_pulse_data(w, {0, {{0, 15}, {0, 15}}});
  w.bit(0).bit(0);
  // In codebook 11 a magnitude of 16 announces an escape. The sign bit follows the codeword, and
  // the escape comes after it: a run of ones, a 0, then a word of 4 + ones bits added to 2^N. With
  // N = 30 and a word of 2^30 - 1 this is 2^31 - 1.
  syntax::put_entry(w, syntax::entry_for(11, {16, 0}));
  w.bit(0);                               // positive
  for (int i = 0; i < 26; ++i) w.bit(1);  // N = 30
  w.bit(0).put((1u << 30) - 1u, 30);      // 2^31 - 1
  // Band 0 has four lines and the escape pair used two of them.
  put_zero_lines(w, 11, 2);
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  EXPECT_EQ(spectrum()[0], iq(INT32_MAX));
}

// Escape prefixes of any length consume their whole word (N - 16 high
// bits, then 16), so the lines after them decode as written; from N = 31 on
// the value is 2^30 plus the word's leading 30 bits.
TEST_F(Ics, LongEscapePrefixesKeepTheStreamInStep) {
  for (int ones : {26, 27, 28, 40, 61}) {
    SCOPED_TRACE(std::to_string(ones) + " ones");
    // Word lengths of 30, 31, 32, 44 and 65 bits: the last full-precision length, the first ones
    // beyond it, and one longer than 64 bits.
    const int n = 4 + ones;
    BitWriter w;
    w.put(100, 8);
    syntax::put_ics_info(w, {LONG, 0, 1});
    syntax::put_sections(w, true, {{11, 1}});
    syntax::put_scale_factor(w, 0);
    put_no_tools(w);
    syntax::put_entry(w, syntax::entry_for(11, {16, 0}));
    w.bit(1);  // negative
    for (int i = 0; i < ones; ++i) w.bit(1);
    w.bit(0);
    w.bit(1);  // the word: a one, then zeros
    for (int i = 1; i < n; ++i) w.bit(0);
    // The 3 on the last line comes out right just when the whole escape word was consumed; a word
    // read one bit short or long would shift this codeword.
    syntax::put_lines(w, 11, {0, 3});  // the rest of band 0
    ASSERT_EQ(decode(w), 1);
    EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
    const int32_t width = n < 30 ? n : 30;
    // The word's leading one is worth 2^(width - 1). From 30 bits on the value stays at 2^30 +
    // 2^29 = 1610612736, which still fits int32.
    EXPECT_EQ(spectrum()[0], iq(-((1 << width) + (1 << (width - 1)))));
    EXPECT_EQ(spectrum()[3], iq(3));
  }
}

struct RefusalCase {
  std::string name;
  IcsInfo info;
  void (*tail)(BitWriter &);  // after global_gain, ics_info, sections
  // Exact value expected in frame_error_flags; 0 means that the refusal shows in the return value
  // alone.
  uint32_t flags;
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class Refusals : public Ics,
                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ReturnZeroWithTheirFlags) {
  const RefusalCase &c = GetParam();
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, c.info);
  if (c.info.max_sfb > 0) {
    // Intensity bands need one codeword each and no spectral lines, which keeps the part before
    // `tail` short. A single section is enough because the short-window case has one group.
    syntax::put_sections(w, c.info.window_sequence != SHORT,
                         {{14, c.info.max_sfb}});
    for (uint32_t b = 0; b < c.info.max_sfb; ++b)
      syntax::put_scale_factor(w, 0);
  }
  c.tail(w);
  w.put(0, 16);
  EXPECT_EQ(decode(w), 0);
  EXPECT_EQ(d.state->frame_error_flags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(RefusalCase{"PulseDataInShortWindows",
                                  {SHORT, 0, 2, 0x7F},
                                  [](BitWriter &w) { w.bit(1); },
                                  0},
                      RefusalCase{"PulseStartAboveTheBandCount",
                                  {LONG, 0, 49},
                                  [](BitWriter &w) {
                                    // One above the band count. A start equal to the count, 49, is
                                    // still accepted, as PulsesBeyondTheLastLineLandOnIt shows.
                                    syntax::put_pulse_data(w, {50, {{0, 1}}});
                                  },
                                  AACD_FERR_PULSE_START},
                      RefusalCase{"GainControlData",
                                  {LONG, 0, 10},
                                  [](BitWriter &w) { w.bit(0).bit(0).bit(1); },
                                  0},
                      RefusalCase{"MaxSfbAboveTheLimit",
                                  {LONG, 0, 50},
                                  [](BitWriter &) {},
                                  AACD_FERR_MAX_SFB},
                      RefusalCase{"PredictionData",
                                  {LONG, 0, 0, 0, 1},
                                  [](BitWriter &) {},
                                  AACD_FERR_PREDICTION}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
      return info.param.name;
    });

// An error flag left by an earlier element also stops the stream.
TEST_F(Ics, EarlierFrameErrorStopsTheStream) {
  // A valid stream that decodes when no flag is set, as in
  // NoBandsReadNoSectionsAndClearTheBandArrays, so the 0 can come just from the earlier flag.
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {LONG, 0, 0});
  put_no_tools(w);
  d.feed(w);
  // Set between feeding and parsing, which is why aacd_getics() is called directly here: decode()
  // does both in one step.
  d.state->frame_error_flags = AACD_FERR_FILL_DATA;
  aacd_dec_state *s = d.state;
  EXPECT_EQ(aacd_getics(d.ics(), 0, &s->side.window_sequence[0],
                        &s->side.window_shape[0], s->side.group_end[0],
                        &s->side.max_sfb[0], &s->side.predictor_data_present[0],
                        s->sfb_cb[0], s->spectrum[0], s->scale_factor[0], s,
                        &s->tns[0]),
            0);
}

TEST_F(Ics, TnsDataPresentOrCleared) {
  // A leftover filter count, which a frame without TNS data must reset to 0.
  d.state->tns[0].window[0].n_filt = 3;
  const BitWriter cleared = long_frame(std::vector<int>(1024, 0));
  ASSERT_EQ(decode(cleared), 1);
  EXPECT_EQ(d.state->tns[0].num_windows, 1);
  EXPECT_EQ(d.state->tns[0].window[0].n_filt, 0);

  const BitWriter with_tns =
      long_frame(std::vector<int>(1024, 0), [](BitWriter &w) {
        w.bit(0).bit(1);
        // One filter, 4-bit coefficient resolution, length 10 bands, order 1, upward direction, no
        // coefficient compression, and a single coefficient 5.
        w.put(1, 2).bit(1).put(10, 6).put(1, 5).bit(0).bit(0).put(5, 4);
        w.bit(0);
      });
  ASSERT_EQ(decode(with_tns), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(with_tns.bit_count()));
  const aacd_tns_window &tw = d.state->tns[0].window[0];
  EXPECT_EQ(tw.n_filt, 1);
  // Filters are laid out from the top band down: 49 bands minus the length of 10 gives 39.
  EXPECT_EQ(tw.filter[0].start_band, 39);
  EXPECT_EQ(tw.filter[0].coef[0], 5);
}

// ------------------------------------------------------------------------
// Spectral values and gains

TEST_F(Ics, InverseQuantisationFromTableAndPow) {
  std::vector<int> lines(1024, 0);
  const std::vector<std::pair<int, float>> cases = {
      {1, 1.0f},
      {-2, -2.519842f},
      {127, aacd_const_iq_exp_tbl[127]},
      {-127, -aacd_const_iq_exp_tbl[127]},
      {128, 645.07958984375f},
      {-128, -645.07958984375f},
      {8191, static_cast<float>(std::pow(8191.0, 4.0 / 3.0))},
      {100000, static_cast<float>(std::pow(100000.0, 4.0 / 3.0))},
  };
  // Each value goes to the first line of a codebook-11 pair with a zero beside it, so a value
  // spilling into its neighbour would be seen. The cases straddle 128, where iq() changes from the
  // table to pow().
  for (size_t i = 0; i < cases.size(); ++i) lines[2 * i] = cases[i].first;
  const BitWriter w = long_frame(lines);
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(spectrum()[2 * i], cases[i].second) << cases[i].first;
    // The check above allows a few units of rounding against the written constants; this one
    // demands the exact float.
    EXPECT_EQ(spectrum()[2 * i], iq(cases[i].first)) << cases[i].first;
    EXPECT_EQ(spectrum()[2 * i + 1], 0.0f);
  }
}

struct GainCase {
  int32_t global_gain;
  float gain;
};

void PrintTo(const GainCase &c, std::ostream *os) {
  *os << "scale factor " << c.global_gain;
}

class Gains : public Ics, public ::testing::WithParamInterface<GainCase> {};

TEST_P(Gains, ScaleFactorGivesTheBandGain) {
  BitWriter w;
  w.put(static_cast<uint32_t>(GetParam().global_gain), 8);
  syntax::put_ics_info(w, {LONG, 0, 2});
  syntax::put_sections(w, true, {{1, 2}});
  syntax::put_scale_factor(w, 0);
  syntax::put_scale_factor(w, 0);
  put_no_tools(w);
  // Lines of 1 and -1 have an inverse-quantised magnitude of 1, so the output is the band gain
  // with each sign.
  syntax::put_lines(w, 1, {1, 0, 0, -1, 0, 0, 0, 0});
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(spectrum()[0], GetParam().gain);
  EXPECT_EQ(spectrum()[3], -GetParam().gain);
}

// The gain is 2^((scale factor - 100) / 4). 227 is listed twice, to tie table entry 127 to
// 2^31.75, and 228 goes one step past that entry to 2^32. Scale factor 0 is a special case that
// gives exactly 0, not 2^-25.
INSTANTIATE_TEST_SUITE_P(
    Values, Gains,
    ::testing::Values(GainCase{100, 1.0f}, GainCase{104, 2.0f},
                      GainCase{96, 0.5f},
                      GainCase{227, aacd_const_exptable[127]},
                      GainCase{227, static_cast<float>(std::exp2(31.75))},
                      GainCase{228, 4294967296.0f},
                      GainCase{99, static_cast<float>(std::pow(2.0, -0.25))},
                      GainCase{1, static_cast<float>(std::pow(2.0, -24.75))},
                      GainCase{255, static_cast<float>(std::pow(2.0, 38.75))},
                      GainCase{0, 0.0f}));

// ------------------------------------------------------------------------
// De-interleaving of eight short windows

class Deinterleave : public Ics,
                     public ::testing::WithParamInterface<uint32_t> {};

// Transmitted value i is i + 1; each lands at its window-order line.
TEST_P(Deinterleave, GroupsBandsAndWindowsInTransmissionOrder) {
  const uint32_t grouping = GetParam();
  const std::vector<int> lengths = group_lengths(grouping);
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {SHORT, 0, 14, grouping});
  std::vector<Section> sections(lengths.size(), Section{11, 14});
  syntax::put_sections(w, false, sections);
  // Differences of 0 keep each band at scale factor 100, gain 1.0, so each line equals iq() of the
  // value sent.
  for (size_t i = 0; i < 14 * lengths.size(); ++i)
    syntax::put_scale_factor(w, 0);
  put_no_tools(w);
  std::vector<int> transmitted(1024);
  for (int i = 0; i < 1024; ++i) transmitted[static_cast<size_t>(i)] = i + 1;
  syntax::put_lines(w, 11, transmitted);
  ASSERT_EQ(decode(w), 1);
  EXPECT_EQ(d.bits_read(), static_cast<int64_t>(w.bit_count()));

  int i = 0, w0 = 0;
  for (int length : lengths) {
    for (int b = 0; b < 14; ++b) {
      const int start = short_tops()[b] - short_width(b);
      for (int win = w0; win < w0 + length; ++win) {
        for (int k = 0; k < short_width(b); ++k) {
          ASSERT_EQ(spectrum()[128 * win + start + k], iq(++i))
              << "window " << win << " band " << b;
        }
      }
    }
    w0 += length;
  }
}

// One group of 8, groups of 2, 3 and 3, eight groups of 1, and groups of 1, 6 and 1.
INSTANTIATE_TEST_SUITE_P(Groupings, Deinterleave,
                         ::testing::Values(0x7Fu, 0b1011011u, 0u, 0b0111110u));

// One group of 8 at 48 kHz: the first 32 values (band 0, four lines, eight
// windows) go to lines 0..3, 128..131, ..., 896..899.
TEST_F(Ics, FirstBandOfOneGroupSpreadsOverTheEightWindows) {
  BitWriter w;
  w.put(100, 8);
  syntax::put_ics_info(w, {SHORT, 0, 1, 0x7F});
  syntax::put_sections(w, false, {{1, 1}});
  syntax::put_scale_factor(w, 0);
  put_no_tools(w);
  std::vector<int> values(32, 0);
  // Sets one line per window, at position win % 4, so neighbouring windows differ and a swap of
  // two of them would be noticed.
  for (int win = 0; win < 8; ++win)
    values[static_cast<size_t>(win * 4 + win % 4)] = 1;
  syntax::put_lines(w, 1, values);
  ASSERT_EQ(decode(w), 1);
  for (int line = 0; line < 1024; ++line) {
    const int win = line / 128, k = line % 128;
    EXPECT_EQ(spectrum()[line], k == win % 4 ? 1.0f : 0.0f) << line;
  }
}

// ------------------------------------------------------------------------
// Input ending early, hostile input

// The lines after the end of the input decode from zero bits.
TEST_F(Ics, StreamEndingInsideTheSpectralDataDecodesZeros) {
  std::vector<int> lines(1024, 0);
  // Values 1, 2, 3 in turn leave no line at zero, so a zero at the end can come just from the
  // missing input.
  for (int i = 0; i < 1024; ++i) lines[static_cast<size_t>(i)] = 1 + i % 3;
  BitWriter w = long_frame(lines);
  const size_t keep_bits = w.bit_count() / 2;
  BitWriter cut;
  for (size_t i = 0; i < keep_bits; ++i) cut.bit(w.peek(i, 1));
  // Running out of input is not a refusal at this level: the call still returns 1, and the
  // shortage shows in end_of_input.
  ASSERT_EQ(decode(cut, 0), 1);
  EXPECT_NE(d.state->bitinput->end_of_input, 0u);
  EXPECT_EQ(spectrum()[0], 1.0f);
  EXPECT_EQ(spectrum()[1023], 0.0f);
}

// Random bits as individual channel streams at every sampling rate: every
// call returns 0 or 1 and never reads or writes outside its arrays (the
// sanitizer builds check that).
TEST_F(Ics, RandomStreamsAreParsedWithinBounds) {
  // The fixed seed makes each run try the same streams, so a failure can be repeated. The decoder
  // is kept throughout, and each stream meets the state left by those before it.
  std::mt19937 rng(12345);
  int accepted = 0;
  for (int sfi = 0; sfi < 16; ++sfi) {
    d.set_rate(sfi);
    for (int n = 0; n < 300; ++n) {
      BitWriter w;
      const int bits = 64 + static_cast<int>(rng() % 4000);
      // A plausible start (long or short layout, some bands) and noise.
      w.put(rng() & 0xFF, 8);
      // The reserved bit is 0, then come a random window sequence and window shape. The value
      // below 16 that follows stands where max_sfb belongs, in 4 or 6 bits whatever the sequence,
      // so some streams are out of step from there on.
      w.bit(0).put(rng() & 3, 2).bit(rng() & 1);
      w.put(rng() % 16, (rng() & 1) ? 4 : 6);
      for (int i = 0; i < bits; ++i) w.bit(rng() & 1);
      const int32_t r = decode(w, 0);
      ASSERT_TRUE(r == 0 || r == 1);
      accepted += r;
    }
  }
  // If every stream were refused early, the loop would exercise little of the parser; at least one
  // must be accepted.
  EXPECT_GT(accepted, 0);
}

}  // namespace
