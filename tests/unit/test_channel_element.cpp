// SPDX-License-Identifier: BSD-2-Clause
// Channel elements: SCE, CPE with and without a common window (M/S mask
// modes 0..3), LFE, refusals, and the CRC regions they mark.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "bitwriter.h"
#include "channel/channel_map.h"
#include "spectral/channel_element.h"
#include "syntax_writer.h"

namespace {

using syntax::IcsInfo;
using syntax::TestDecoder;

constexpr uint32_t LONG = AACD_ONLY_LONG_SEQUENCE;
constexpr uint32_t SHORT = AACD_EIGHT_SHORT_SEQUENCE;
constexpr int kSfi = 3;  // 48 kHz: 49 long and 14 short bands

class ChannelElement : public ::testing::Test {
 protected:
  TestDecoder d{kSfi};

  // The first frame of a stream without a program configuration.
  void SetUp() override { aacd_reset_mc_info(&d.state->mc_info, 1); }

  int32_t decode(int32_t id, const BitWriter &w) {
    d.feed(w);
    aacd_dec_state *s = d.state;
    return aacd_huffdecode(
        id, &s->mc_info, s->side.window_sequence, s->side.window_shape, s,
        s->sfb_cb, s->scale_factor, s->side.group_end, s->side.ms_mask_present,
        s->side.ms_used, s->side.max_sfb, s->side.predictor_data_present,
        s->tns, s->spectrum, &s->cpe_seen);
  }
  int64_t bits(const BitWriter &w) {
    return static_cast<int64_t>(w.bit_count());
  }
};

TEST_F(ChannelElement, SingleChannelElement) {
  BitWriter w;
  w.put(5, 4);  // element_instance_tag
  syntax::put_simple_ics(w, kSfi, {LONG, 1, 2}, false, 104, {1, 0, -1});
  d.state->side.ms_mask_present[0] = 2;
  ASSERT_EQ(decode(AACD_ID_SCE, w), 0);
  EXPECT_EQ(d.bits_read(), bits(w));
  const aacd_dec_state *s = d.state;
  EXPECT_EQ(s->mc_info.slot[0].tag, 5);
  EXPECT_EQ(s->side.ms_mask_present[0], 0);
  EXPECT_EQ(s->side.window_sequence[0], LONG);
  EXPECT_EQ(s->side.window_shape[0], 1);
  EXPECT_EQ(s->side.max_sfb[0], 2);
  EXPECT_EQ(s->spectrum[0][0], 2.0f);
  EXPECT_EQ(s->spectrum[0][2], -2.0f);
  EXPECT_EQ(s->sfb_cb[0][1], 11);
}

// Common window: ics_info() and the mask once, then two streams with the
// same layout.  Eight short windows in three groups (2, 3, 3), max_sfb 3.
struct MsCase {
  uint32_t mode;
  uint32_t max_sfb;
  std::vector<uint32_t> mask_bits;  // written after ms_mask_present
  uint8_t stored_mode;
  std::vector<uint8_t> ms_used;  // first 3 x 14 entries; empty: untouched
};

void PrintTo(const MsCase &c, std::ostream *os) {
  *os << "ms_mask_present " << c.mode << ", max_sfb " << c.max_sfb;
}

class MsMask : public ChannelElement,
               public ::testing::WithParamInterface<MsCase> {};

TEST_P(MsMask, ModesAndMaskOfACommonWindowPair) {
  const MsCase &c = GetParam();
  const IcsInfo info = {SHORT, 0, c.max_sfb, 0b1011011};
  BitWriter w;
  w.put(2, 4).bit(1);  // tag, common_window
  syntax::put_ics_info(w, info);
  w.put(c.mode, 2);
  for (uint32_t b : c.mask_bits) w.bit(b);
  syntax::put_simple_ics(w, kSfi, info, true, 100, {1});
  syntax::put_simple_ics(w, kSfi, info, true, 104, {-1});

  aacd_dec_state *s = d.state;
  for (int i = 0; i < 128; ++i) s->side.ms_used[0][i] = 9;
  ASSERT_EQ(decode(AACD_ID_CPE, w), 0);
  EXPECT_EQ(d.bits_read(), bits(w));
  EXPECT_EQ(s->side.ms_mask_present[0], c.stored_mode);
  if (c.ms_used.empty()) {
    EXPECT_EQ(s->side.ms_used[0][0], 9);
  } else {
    EXPECT_EQ(std::vector<uint8_t>(s->side.ms_used[0], s->side.ms_used[0] + 42),
              c.ms_used);
  }
  // Both channels share info slot 0 and decode with its layout.
  EXPECT_EQ(s->mc_info.slot[1].info_slot, 0);
  EXPECT_EQ(s->side.window_sequence[0], SHORT);
  EXPECT_EQ(s->side.group_end[0][2], 8);
  if (c.max_sfb > 0) {
    EXPECT_EQ(s->spectrum[0][0], 1.0f);
    EXPECT_EQ(s->spectrum[1][0], -2.0f);
    EXPECT_EQ(s->scale_factor[1][7 * 14], 104);
  }
}

std::vector<uint8_t> mask(std::vector<uint8_t> per_group_bits) {
  std::vector<uint8_t> m;
  for (size_t g = 0; g < 3; ++g) {
    for (size_t b = 0; b < 14; ++b) {
      m.push_back(b < 3 ? per_group_bits[3 * g + b] : 0);
    }
  }
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MsMask,
    ::testing::Values(MsCase{0, 3, {}, 0, {}},
                      MsCase{1,
                             3,
                             {1, 0, 1, 0, 0, 1, 1, 1, 0},
                             1,
                             mask({1, 0, 1, 0, 0, 1, 1, 1, 0})},
                      MsCase{1, 0, {}, 1, std::vector<uint8_t>(42, 0)},
                      MsCase{2, 3, {}, 2, std::vector<uint8_t>(42, 1)},
                      MsCase{3, 3, {}, 0, {}}));

// Without a common window each channel reads its own ics_info(); the
// layouts may differ and M/S is off for both.
TEST_F(ChannelElement, PairWithoutCommonWindow) {
  BitWriter w;
  w.put(0, 4).bit(0);
  syntax::put_simple_ics(w, kSfi, {LONG, 0, 49}, false, 100, {0, 1});
  syntax::put_simple_ics(w, kSfi, {SHORT, 1, 14, 0x7F}, false, 100, {0, 0, 1});
  aacd_dec_state *s = d.state;
  s->side.ms_mask_present[0] = s->side.ms_mask_present[1] = 2;
  ASSERT_EQ(decode(AACD_ID_CPE, w), 0);
  EXPECT_EQ(d.bits_read(), bits(w));
  EXPECT_EQ(s->mc_info.slot[1].info_slot, 1);
  EXPECT_EQ(s->side.ms_mask_present[0], 0);
  EXPECT_EQ(s->side.ms_mask_present[1], 0);
  EXPECT_EQ(s->side.window_sequence[0], LONG);
  EXPECT_EQ(s->side.window_sequence[1], SHORT);
  EXPECT_EQ(s->side.max_sfb[1], 14);
  EXPECT_EQ(s->spectrum[0][1], 1.0f);
  EXPECT_EQ(s->spectrum[1][2], 1.0f);
}

// An LFE is accepted through a remembered single-channel slot and decoded
// like an SCE, eight short windows included.
TEST_F(ChannelElement, LfeWithEightShortWindowsIsDecodedLikeAnSce) {
  aacd_dec_state *s = d.state;
  s->frame_count = 1;
  s->mc_info.slot[0].tag = 3;
  s->mc_info.slot[0].is_cpe = 0;
  BitWriter w;
  w.put(3, 4);
  syntax::put_simple_ics(w, kSfi, {SHORT, 0, 2, 0x7F}, false, 100, {1});
  ASSERT_EQ(decode(AACD_ID_LFE, w), 0);
  EXPECT_EQ(d.bits_read(), bits(w));
  EXPECT_EQ(s->side.window_sequence[0], SHORT);
  EXPECT_EQ(s->spectrum[0][0], 1.0f);
}

// Refusals: the result and how far the element was read.
struct RefusalCase {
  std::string name;
  int32_t id;
  void (*prepare)(aacd_dec_state *);
  void (*write)(BitWriter &);
  int64_t bits;  // read before the refusal; -1: not checked
};

void PrintTo(const RefusalCase &c, std::ostream *os) { *os << c.name; }

class Refusals : public ChannelElement,
                 public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, FailWithoutDecoding) {
  const RefusalCase &c = GetParam();
  c.prepare(d.state);
  BitWriter w;
  c.write(w);
  EXPECT_EQ(decode(c.id, w), -1);
  if (c.bits >= 0) {
    EXPECT_EQ(d.bits_read(), c.bits);
  }
}

void nothing(aacd_dec_state *) {}
// Both output channels already taken in this frame.
void slots_taken(aacd_dec_state *s) {
  s->mc_info.slot[0].present = 1;
  s->mc_info.slot[1].present = 1;
}
void simple_tail(BitWriter &w) {
  w.put(1, 4);
  syntax::put_simple_ics(w, kSfi, {LONG, 0, 1}, false, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"CouplingElement", AACD_ID_CCE, nothing, simple_tail, 4},
        RefusalCase{"DataStreamIdIsNotAChannelElement", AACD_ID_DSE, nothing,
                    simple_tail, 4},
        RefusalCase{"LfeWithoutRememberedSlot", AACD_ID_LFE, nothing,
                    simple_tail, 4},
        RefusalCase{"SceWithBothSlotsTaken", AACD_ID_SCE, slots_taken,
                    simple_tail, 4},
        RefusalCase{"PairWithASlotTaken", AACD_ID_CPE, slots_taken,
                    [](BitWriter &w) { w.put(0, 4).bit(1).put(0, 16); }, 5},
        RefusalCase{"CommonIcsInfoMaxSfbTooLarge", AACD_ID_CPE, nothing,
                    [](BitWriter &w) {
                      w.put(0, 4).bit(1);
                      syntax::put_ics_info(w, {SHORT, 0, 15});
                    },
                    5 + 8},
        RefusalCase{"CommonIcsInfoWithPrediction", AACD_ID_CPE, nothing,
                    [](BitWriter &w) {
                      w.put(0, 4).bit(1);
                      syntax::put_ics_info(w, {LONG, 0, 3, 0, 1});
                    },
                    5 + 11},
        // the second stream has gain control data
        RefusalCase{"SecondStreamFails", AACD_ID_CPE, nothing,
                    [](BitWriter &w) {
                      w.put(0, 4).bit(0);
                      syntax::put_simple_ics(w, kSfi, {LONG, 0, 1}, false, 100);
                      w.put(100, 8);
                      syntax::put_ics_info(w, {LONG, 0, 0});
                      w.bit(0).bit(0).bit(1);
                    },
                    -1}),
    [](const ::testing::TestParamInfo<RefusalCase> &info) {
      return info.param.name;
    });

// With CRC protection an element's region starts at its tag and covers
// its first 192 bits (zero-filled when shorter); a pair's second stream
// also enters with its first 128 bits from its global_gain on.
TEST_F(ChannelElement, CrcRegionsOfSingleAndPairElements) {
  for (const int32_t id : {AACD_ID_SCE, AACD_ID_CPE}) {
    aacd_reset_mc_info(&d.state->mc_info, 1);
    BitWriter w;
    w.put(0, 4);
    if (id == AACD_ID_CPE) w.bit(0);
    syntax::put_simple_ics(w, kSfi, {LONG, 0, 3}, false, 100, {1, 1});
    const size_t second = w.bit_count();
    if (id == AACD_ID_CPE) {
      syntax::put_simple_ics(w, kSfi, {LONG, 0, 2}, false, 100, {1});
    }
    const size_t total = w.bit_count();
    ASSERT_LT(second, 192u);

    BitCrc16 expected;
    const size_t span = total < 192 ? total : 192;
    expected.bits(w, 0, span);
    expected.zeros(192 - span);
    if (id == AACD_ID_CPE) {
      const size_t rest = total - second < 128 ? total - second : 128;
      expected.bits(w, second, rest);
      expected.zeros(128 - rest);
    }

    d.feed(w);
    aacd_bitinput_ctx *r = d.state->bitinput;
    r->adts = 1;
    r->header.protection_absent = 0;
    aacd_dec_state *s = d.state;
    ASSERT_EQ(aacd_huffdecode(id, &s->mc_info, s->side.window_sequence,
                              s->side.window_shape, s, s->sfb_cb,
                              s->scale_factor, s->side.group_end,
                              s->side.ms_mask_present, s->side.ms_used,
                              s->side.max_sfb, s->side.predictor_data_present,
                              s->tns, s->spectrum, &s->cpe_seen),
              0);
    const aacd_crc_calculator &crc = *r->crc;
    EXPECT_EQ(crc.region[0].data, d.input.data()) << id;
    EXPECT_EQ(crc.region[0].skip_bits, 0) << id;
    if (id == AACD_ID_CPE) {
      EXPECT_EQ(
          (crc.region[1].data - d.input.data()) * 8 + crc.region[1].skip_bits,
          static_cast<int64_t>(second));
    }
    EXPECT_EQ(crc.value & 0xFFFFu, expected.value()) << id;
  }
}

// Random bits after a plausible element start, for every element id and
// both layouts: each call returns 0 or -1 and stays within its arrays (the
// sanitizer builds check that).
TEST_F(ChannelElement, RandomElementsAreParsedWithinBounds) {
  std::mt19937 rng(777);
  int decoded = 0;
  for (int n = 0; n < 3000; ++n) {
    aacd_reset_mc_info(&d.state->mc_info, 1);
    d.state->cpe_seen = 0;
    d.state->frame_error_flags = 0;
    const int32_t id = static_cast<int32_t>(rng() % 4);
    BitWriter w;
    w.put(rng() & 0xF, 4).bit(1);
    w.bit(0).put(rng() & 3, 2).bit(rng() & 1).put(rng() % 16, 4);
    for (int i = 0; i < 3000; ++i) w.bit(rng() & 1);
    const int32_t r = decode(id, w);
    ASSERT_TRUE(r == 0 || r == -1);
    decoded += r == 0;
  }
  EXPECT_GT(decoded, 0);
}

}  // namespace
