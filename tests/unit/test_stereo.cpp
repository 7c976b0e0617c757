// SPDX-License-Identifier: BSD-2-Clause
// M/S and intensity stereo on small hand-made band layouts: the folding of
// M/S flags into the right channel's codebooks (and out of bands either
// channel codes as noise or intensity), M/S per band and per window
// group, and intensity copies with their gains and signs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "aacd_state.h"
#include "band_layout.h"
#include "tools/stereo.h"

namespace {

// Long layout: five bands 0..3, 4..7, 8..15, 16..31, 32..1023.
const int16_t kLongTops[] = {4, 8, 16, 32, 1024};
// Short layout: three bands per window, 0..3, 4..7, 8..127.
const int16_t kShortTops[] = {4, 8, 128};

aacd_ics_info LongLayout() { return LongBandLayout(kLongTops, 5); }

// Three bands per window set the stride of the flat arrays: flags and codebooks are indexed by
// group * 3 + band, intensity positions by window * 3 + band.
aacd_ics_info ShortLayout() { return ShortBandLayout(kShortTops, 3); }

// Two default-constructed pairs hold the same values, so the tests pass one to the code and keep
// the other as the untouched reference. Left runs from 1 to 13 and right from -0.5 to 0.5, so the
// channels differ on each line and a missed or unwanted copy shows. The values are multiples of
// 0.25, which keeps sums and differences exact in float and lets the tests compare with ==.
struct Pair {
  std::vector<float> left = std::vector<float>(1024);
  std::vector<float> right = std::vector<float>(1024);
  Pair() {
    for (int k = 0; k < 1024; ++k) {
      left[k] = 1.0f + static_cast<float>(k % 13);
      right[k] = 0.25f * static_cast<float>(k % 5) - 0.5f;
    }
  }
};

// ---------------------------------------------------------------------------
// aacd_map_mask

struct MaskCase {
  // 1 means that the flags were sent per band, 2 that M/S is on for the whole frame. Only with 1
  // does a flag on an intensity band swap the two intensity codebooks; noise bands are treated
  // alike for both values.
  uint8_t ms_mask_present;
  uint8_t left_cb;
  uint8_t right_cb;
  // The ms_used entry before the call; want_flag is the entry after it, 0 once the band is out of
  // M/S.
  uint8_t flag;
  uint8_t want_cb;
  uint8_t want_flag;
};

TEST(MapMask, FoldsFlagsOfIntensityAndNoiseBandsIntoCodebooks) {
  const MaskCase cases[] = {
      {1, 1, AACD_INTENSITY_HCB2, 1, AACD_INTENSITY_HCB, 0},
      {1, 1, AACD_INTENSITY_HCB, 1, AACD_INTENSITY_HCB2, 0},
      {2, 1, AACD_INTENSITY_HCB2, 1, AACD_INTENSITY_HCB2, 0},
      {2, 1, AACD_INTENSITY_HCB, 1, AACD_INTENSITY_HCB, 0},
      {1, 1, AACD_NOISE_HCB, 1, AACD_SHARED_NOISE_HCB, 0},
      {2, 1, AACD_NOISE_HCB, 1, AACD_SHARED_NOISE_HCB, 0},
      {1, AACD_NOISE_HCB, AACD_NOISE_HCB, 1, AACD_SHARED_NOISE_HCB, 0},
      {1, 1, AACD_NOISE_HCB, 0, AACD_NOISE_HCB, 0},
      {1, 1, AACD_INTENSITY_HCB, 0, AACD_INTENSITY_HCB, 0},
      {1, 1, 5, 1, 5, 1},
      {2, 1, AACD_ZERO_HCB, 1, AACD_ZERO_HCB, 1},
      {1, 1, AACD_ESC_HCB, 1, AACD_ESC_HCB, 1},
      // A left noise or intensity band takes the band out of M/S whatever
      // the right channel codes.
      {1, AACD_NOISE_HCB, AACD_ESC_HCB, 1, AACD_ESC_HCB, 0},
      {2, AACD_NOISE_HCB, AACD_ZERO_HCB, 1, AACD_ZERO_HCB, 0},
      {1, AACD_INTENSITY_HCB, 5, 1, 5, 0},
      {2, AACD_INTENSITY_HCB2, 5, 1, 5, 0},
  };
  // Short layout, groups {0,1}, {2..7}: the band under test is band 2 of
  // group 1 (flat index 5); every other entry must stay as it was.
  const aacd_ics_info ics = ShortLayout();
  // Entries are exclusive window ends, one per group; the unused tail is zero.
  const uint8_t group_end[8] = {2, 8};
  for (const MaskCase &tc : cases) {
    uint8_t ms_used[128] = {};
    uint8_t left_cb[128] = {};
    uint8_t right_cb[128] = {};
    // Index 5 is group 1 * 3 bands + band 2.
    ms_used[5] = tc.flag;
    left_cb[5] = tc.left_cb;
    right_cb[5] = tc.right_cb;
    ms_used[2] = 1;  // a flagged spectral band in group 0: unchanged
    left_cb[2] = 3;
    right_cb[2] = 3;
    right_cb[4] = AACD_INTENSITY_HCB;  // unflagged: unchanged
    aacd_map_mask(&ics, group_end, ms_used, left_cb, right_cb,
                  tc.ms_mask_present);
    // Widened to int because a uint8_t would be streamed as a character in the failure message.
    const int left = tc.left_cb, right = tc.right_cb;
    EXPECT_EQ(right_cb[5], tc.want_cb) << left << "/" << right;
    EXPECT_EQ(ms_used[5], tc.want_flag) << left << "/" << right;
    EXPECT_EQ(left_cb[5], tc.left_cb);
    EXPECT_EQ(ms_used[2], 1);
    EXPECT_EQ(right_cb[2], 3);
    EXPECT_EQ(right_cb[4], AACD_INTENSITY_HCB);
    // Two groups of three bands fill entries 0..5, so anything from 6 on lies outside the layout
    // and must keep its zero.
    for (int p = 6; p < 128; ++p) {
      ASSERT_EQ(ms_used[p], 0) << p;
      ASSERT_EQ(right_cb[p], 0) << p;
    }
  }
}

// ---------------------------------------------------------------------------
// aacd_synt

TEST(MidSide, SumAndDifferenceWithoutScaling) {
  // Constant channels make the result readable by hand: 1 + 0.25 = 1.25 goes to the left and 1 -
  // 0.25 = 0.75 to the right. A factor of one half in either direction would give 0.625 and 0.375.
  const aacd_ics_info ics = LongLayout();
  const uint8_t group_end[8] = {1};
  uint8_t ms_used[128] = {};
  ms_used[1] = 1;  // lines 4..7
  std::vector<float> left(1024, 1.0f), right(1024, 0.25f);
  // The right spectrum is passed before the left one. Swapping them would leave the sum unchanged
  // in value but store it in the wrong channel and flip the sign of the difference.
  aacd_synt(&ics, group_end, ms_used, right.data(), left.data());
  for (int k = 0; k < 1024; ++k) {
    const bool in_band = k >= 4 && k < 8;
    ASSERT_EQ(left[k], in_band ? 1.25f : 1.0f) << k;
    ASSERT_EQ(right[k], in_band ? 0.75f : 0.25f) << k;
  }
}

TEST(MidSide, GroupFlagAppliesToEveryWindowOfTheGroup) {
  // Groups of 3, 1 and 4 windows; band 1 (lines 4..7) flagged in group 0
  // and band 2 (lines 8..127) in group 2.
  const aacd_ics_info ics = ShortLayout();
  const uint8_t group_end[8] = {3, 4, 8};
  uint8_t ms_used[128] = {};
  // Flat indices 1 and 8. Group 1, which is window 3 alone, has no flag and must come out
  // unchanged.
  ms_used[0 * 3 + 1] = 1;
  ms_used[2 * 3 + 2] = 1;
  Pair in, out;
  aacd_synt(&ics, group_end, ms_used, out.right.data(), out.left.data());
  for (int w = 0; w < 8; ++w) {
    for (int line = 0; line < 128; ++line) {
      const int k = 128 * w + line;
      const bool flagged =
          (w < 3 && line >= 4 && line < 8) || (w >= 4 && line >= 8);
      const float l = in.left[k], r = in.right[k];
      ASSERT_EQ(out.left[k], flagged ? r + l : l)
          << "window " << w << " " << line;
      ASSERT_EQ(out.right[k], flagged ? l - r : r)
          << "window " << w << " " << line;
    }
  }
}

TEST(MidSide, GroupListThatDoesNotAdvanceEndsTheWalk) {
  const aacd_ics_info ics = ShortLayout();
  uint8_t ms_used[128];
  // With all flags set, only the group list can keep a line from being changed.
  std::memset(ms_used, 1, sizeof(ms_used));
  // An empty first group, and a list running past num_windows.
  const uint8_t stalled[8] = {0, 4, 8};
  const uint8_t overlong[8] = {2, 9, 200, 255, 255, 255, 255, 255};
  Pair in;
  Pair out1;
  // The first end is 0, which does not move past window 0, so the walk stops there and the later
  // ends 4 and 8 are not used.
  aacd_synt(&ics, stalled, ms_used, out1.right.data(), out1.left.data());
  EXPECT_EQ(out1.left, in.left);
  EXPECT_EQ(out1.right, in.right);
  Pair out2;
  aacd_synt(&ics, overlong, ms_used, out2.right.data(), out2.left.data());
  for (int k = 0; k < 1024; ++k) {
    ASSERT_EQ(out2.left[k], in.right[k] + in.left[k]) << k;
  }
}

// ---------------------------------------------------------------------------
// aacd_intensity

aacd_mc_info PairMap() {
  aacd_mc_info mc{};
  mc.channels = 2;
  mc.slot[0] = {1, 0, 1, 1, 1, 1, 0};
  mc.slot[1] = {1, 0, 1, 1, 0, 0, 0};
  return mc;
}

struct IntensityCase {
  uint8_t codebook;
  // The gain is 0.5 to the power of position / 4, so 4 halves, -4 doubles and 8 gives a quarter.
  // AACD_INTENSITY_HCB2 makes it negative.
  int16_t is_position;
  float factor;  // right = left * factor
};

TEST(Intensity, CopiesPartnerBandWithGainAndSign) {
  const IntensityCase cases[] = {
      {AACD_INTENSITY_HCB, 0, 1.0f},
      {AACD_INTENSITY_HCB2, 0, -1.0f},
      {AACD_INTENSITY_HCB, 4, 0.5f},
      {AACD_INTENSITY_HCB, -4, 2.0f},
      {AACD_INTENSITY_HCB2, 8, -0.25f},
      {AACD_INTENSITY_HCB, 1, static_cast<float>(std::pow(0.5, 0.25))},
      {AACD_INTENSITY_HCB2, -3, -static_cast<float>(std::pow(0.5, -0.75))},
  };
  const aacd_ics_info ics = LongLayout();
  const aacd_mc_info mc = PairMap();
  const uint8_t group_end[8] = {1};
  for (const IntensityCase &tc : cases) {
    Pair in, out;
    float *spectra[2] = {out.left.data(), out.right.data()};
    uint8_t cb[128] = {};
    int16_t sf[128] = {};
    cb[2] = tc.codebook;  // lines 8..15
    sf[2] = tc.is_position;
    cb[3] = 7;  // a spectral band with a stray position: untouched
    sf[3] = 4;
    // Channel 1 is the one being filled; its band is overwritten from channel 0, whose spectrum
    // must stay as it was.
    aacd_intensity(&mc, &ics, 1, group_end, cb, sf, spectra);
    for (int k = 0; k < 1024; ++k) {
      const float want =
          k >= 8 && k < 16 ? in.left[k] * tc.factor : in.right[k];
      ASSERT_EQ(out.right[k], want)
          << "position " << tc.is_position << " " << k;
    }
    EXPECT_EQ(out.left, in.left);
  }
}

TEST(Intensity, ShortWindowsUseTheirOwnPositions) {
  const aacd_ics_info ics = ShortLayout();
  const aacd_mc_info mc = PairMap();
  const uint8_t group_end[8] = {4, 8};
  Pair in, out;
  float *spectra[2] = {out.left.data(), out.right.data()};
  uint8_t cb[128] = {};
  int16_t sf[128] = {};
  cb[1 * 3 + 0] = AACD_INTENSITY_HCB;  // group 1 (windows 4..7), band 0
  // Windows 4..7 get positions 0, 4, 8 and 12, hence gains 1, 0.5, 0.25 and 0.125. The codebook is
  // set once for the group, so a position read per group instead of per window would give the four
  // windows the same gain.
  for (int w = 4; w < 8; ++w) sf[w * 3] = static_cast<int16_t>(4 * (w - 4));
  aacd_intensity(&mc, &ics, 1, group_end, cb, sf, spectra);
  for (int w = 0; w < 8; ++w) {
    for (int line = 0; line < 128; ++line) {
      const int k = 128 * w + line;
      float want = in.right[k];
      if (w >= 4 && line < 4) {
        want = in.left[k] * std::ldexp(1.0f, -(w - 4));
      }
      ASSERT_EQ(out.right[k], want) << "window " << w << " line " << line;
    }
  }
}

TEST(Intensity, LeavesSingleChannelsAlone) {
  const aacd_ics_info ics = LongLayout();
  aacd_mc_info mc{};
  mc.channels = 2;
  // Dual mono: two single channel elements.
  mc.slot[0] = {1, 0, 0, 0, 0, 1, 0};
  mc.slot[1] = {1, 1, 0, 0, 0, 0, 1};
  const uint8_t group_end[8] = {1};
  uint8_t cb[128] = {};
  int16_t sf[128] = {};
  cb[0] = AACD_INTENSITY_HCB;
  cb[4] = AACD_INTENSITY_HCB2;
  // Both channels are tried, each on fresh spectra. The positions are zero, so a wrong copy would
  // have gain 1 or -1 and be visible, since left and right differ on each line.
  for (int channel : {0, 1}) {
    Pair in, out;
    float *spectra[2] = {out.left.data(), out.right.data()};
    aacd_intensity(&mc, &ics, channel, group_end, cb, sf, spectra);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
  }
}

// ---------------------------------------------------------------------------
// The two together, as the reconstruction runs them

struct JointCase {
  const char *name;
  uint8_t ms_mask_present;
  // The codebook as coded, before aacd_map_mask may swap it; factor is the sign that results after
  // the swap.
  uint8_t right_cb;
  float factor;  // band of the right channel = left * factor
};

// aacd_map_mask has to run first because the other two calls read what it writes: aacd_synt the
// cleared flag and aacd_intensity the rewritten codebook. For mask 1 with AACD_INTENSITY_HCB, the
// flag turns the codebook into AACD_INTENSITY_HCB2 and is cleared, so the left band stays l and
// the right becomes -l.
TEST(JointStereo, FlaggedIntensityBandIsSignFlippedAndSkipsMidSide) {
  const JointCase cases[] = {
      {"mask 1, INTENSITY_HCB", 1, AACD_INTENSITY_HCB, -1.0f},
      {"mask 1, INTENSITY_HCB2", 1, AACD_INTENSITY_HCB2, 1.0f},
      {"mask 2, INTENSITY_HCB2", 2, AACD_INTENSITY_HCB2, -1.0f},
      {"mask 2, INTENSITY_HCB", 2, AACD_INTENSITY_HCB, 1.0f},
  };
  const aacd_ics_info ics = LongLayout();
  const aacd_mc_info mc = PairMap();
  const uint8_t group_end[8] = {1};
  for (const JointCase &tc : cases) {
    uint8_t ms_used[128] = {};
    // The intensity band is flagged like its neighbours; if its flag survived the mapping, its
    // left lines would become r + l.
    for (int b = 0; b < 5; ++b) ms_used[b] = 1;
    const uint8_t left_cb[128] = {1, 1, 1, 1, 1};
    uint8_t right_cb[128] = {1, tc.right_cb, 1, 1, 1};
    // Zero positions give a gain of 1, so only the sign is under test.
    int16_t sf[128] = {};
    Pair in, out;
    aacd_map_mask(&ics, group_end, ms_used, left_cb, right_cb,
                  tc.ms_mask_present);
    aacd_synt(&ics, group_end, ms_used, out.right.data(), out.left.data());
    float *spectra[2] = {out.left.data(), out.right.data()};
    aacd_intensity(&mc, &ics, 1, group_end, right_cb, sf, spectra);
    for (int k = 0; k < 1024; ++k) {
      const float l = in.left[k], r = in.right[k];
      const bool intensity = k >= 4 && k < 8;
      ASSERT_EQ(out.left[k], intensity ? l : r + l) << tc.name << " " << k;
      ASSERT_EQ(out.right[k], intensity ? l * tc.factor : l - r)
          << tc.name << " " << k;
    }
  }
}

}  // namespace
