// SPDX-License-Identifier: BSD-2-Clause
// Channel element to output channel mapping, layout derivation from a
// program configuration, and the end-of-frame layout check.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "channel/channel_map.h"
#include "channel/program_config.h"

namespace {

// Test harness around one initialised decoder that plays the frame parser's part. A frame is
// start_frame, then place for each element, then finish_frame. Since state points into the
// instance buffer, a copied Decoder would still refer to the original's memory.
struct Decoder {
  // uint64_t elements give both buffers 8-byte alignment. The division by 8 truncates, so the
  // extra element covers a byte size that is not a multiple of 8.
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  aacd_dec_state *state = nullptr;

  Decoder() {
    aacd_init_param param = {};
    param.memory_mode = 1;
    const aacd_handle handle = {instance.data(), work.data()};
    // An ASSERT cannot be used here because it returns from the enclosing function, which a
    // constructor does not allow. A failed init is therefore reported but does not stop the test.
    EXPECT_EQ(aacd_Init(&handle, &param), AACD_OK);
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
  }
  aacd_mc_info &mc() { return state->mc_info; }

  // What the frame parser does at the start of a raw_data_block.
  void start_frame() {
    // The remembered tags are wiped only while no configuration has been set and no frame has been
    // accepted. After an accepted frame or an external configuration they must survive, since they
    // steer elements back to their slots.
    const int32_t full =
        state->default_config_pending == 1 && state->frame_count == 0;
    aacd_reset_mc_info(&state->mc_info, full);
    state->pce_adopted = 0;
    state->cpe_seen = 0;
  }
  // Returns the output channel slot given to the element, the left one for a pair, or -1 when it
  // is refused.
  int32_t place(int32_t id, int32_t tag, int32_t common_window = 0) {
    return aacd_chn_config(state, id, tag, common_window, &state->mc_info,
                           &state->cpe_seen);
  }
  // What the decode call does with the check's answer.
  int32_t finish_frame() {
    // Answers seen in these tests: 1 accepted, 0 mismatch with an adopted configuration, -1 no
    // channels placed, -2 layout differs from the last accepted frame. Only 1 advances
    // frame_count, so start_frame keeps doing full resets until a first frame succeeds.
    const int32_t result = aacd_check_mc_info(&state->mc_info, state);
    if (result == 1) state->frame_count++;
    // Cleared after the check whatever its answer, so an external configuration is compared with
    // one frame only. Clearing it earlier would hide the configuration from the check.
    state->ext_config_set = 0;
    return result;
  }
};

struct Element {
  int32_t id;
  int32_t tag;
  int32_t common_window;
  int32_t expected_slot;  // answer of aacd_chn_config
};

struct Frame {
  std::vector<Element> elements;
  int32_t expected_check;
};

// The frames of one case run in order on the same decoder, so each expectation may depend on the
// slots and the accepted layout left by the frames before it.
struct LayoutCase {
  std::string name;
  std::vector<Frame> frames;
};

// GoogleTest finds this overload by argument type and prints the case name on failure instead of a
// dump of the object's bytes.
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

constexpr int32_t SCE = AACD_ID_SCE;
constexpr int32_t CPE = AACD_ID_CPE;
constexpr int32_t LFE = AACD_ID_LFE;

class FrameLayouts : public ::testing::TestWithParam<LayoutCase> {};

// A refused element does not end the frame: the remaining elements are still placed and the check
// judges what was accepted. In PairAfterSingleRejected the pair gets -1, yet the frame passes as
// mono with 1.
TEST_P(FrameLayouts, SlotsAndCheckResults) {
  Decoder d;
  const LayoutCase &c = GetParam();
  for (size_t f = 0; f < c.frames.size(); ++f) {
    d.start_frame();
    for (const Element &e : c.frames[f].elements) {
      EXPECT_EQ(d.place(e.id, e.tag, e.common_window), e.expected_slot)
          << "frame " << f << " element id " << e.id << " tag " << e.tag;
    }
    EXPECT_EQ(d.finish_frame(), c.frames[f].expected_check) << "frame " << f;
  }
}

// Elements read as id, tag, common_window, expected slot. Stereo changes common_window from 1 to 0
// between frames and still passes, so that flag is not part of the layout comparison. A tag does
// matter: in ChangedTagIsALayoutChange tag 2 is placed in slot 0 without complaint, and only the
// check reports -2.
INSTANTIATE_TEST_SUITE_P(
    ChannelMap, FrameLayouts,
    ::testing::Values(
        LayoutCase{"Mono", {{{{SCE, 0, 0, 0}}, 1}, {{{SCE, 0, 0, 0}}, 1}}},
        LayoutCase{"Stereo", {{{{CPE, 3, 1, 0}}, 1}, {{{CPE, 3, 0, 0}}, 1}}},
        LayoutCase{"DualMonoFollowsTagsWhenOrderChanges",
                   {{{{SCE, 1, 0, 0}, {SCE, 2, 0, 1}}, 1},
                    {{{SCE, 2, 0, 1}, {SCE, 1, 0, 0}}, 1}}},
        LayoutCase{"PairAfterSingleRejected",
                   {{{{SCE, 0, 0, 0}, {CPE, 1, 1, -1}}, 1}}},
        LayoutCase{"SecondPairRejected",
                   {{{{CPE, 0, 1, 0}, {CPE, 1, 1, -1}}, 1}}},
        LayoutCase{"ThirdSingleRejected",
                   {{{{SCE, 0, 0, 0}, {SCE, 1, 0, 1}, {SCE, 2, 0, -1}}, 1}}},
        LayoutCase{"SingleAfterPairRejected",
                   {{{{CPE, 0, 1, 0}, {SCE, 1, 0, -1}}, 1}}},
        LayoutCase{"LfeWithoutRememberedSlotRejected",
                   {{{{LFE, 0, 0, -1}}, -1}}},
        LayoutCase{"FrameWithoutChannels", {{{}, -1}}},
        LayoutCase{"MonoThenStereoFailsUntilReinitialised",
                   {{{{SCE, 0, 0, 0}}, 1},
                    {{{CPE, 0, 1, 0}}, -2},
                    {{{CPE, 0, 1, 0}}, -2},
                    {{{SCE, 0, 0, 0}}, 1}}},
        LayoutCase{"ChangedTagIsALayoutChange",
                   {{{{SCE, 1, 0, 0}}, 1}, {{{SCE, 2, 0, 0}}, -2}}},
        // An LFE finds the remembered single slot of its tag; the layout
        // then differs only in front_sce_count.
        LayoutCase{"LfeTakesRememberedSingleSlot",
                   {{{{SCE, 4, 0, 0}}, 1}, {{{LFE, 4, 0, 0}}, -2}}},
        // The failed frame leaves slot 1 remembering tag 2; a later mono
        // frame still matches the accepted mono layout.
        LayoutCase{"SecondSingleRefusedThenMonoAgain",
                   {{{{SCE, 1, 0, 0}}, 1},
                    {{{SCE, 1, 0, 0}, {SCE, 2, 0, 1}}, -2},
                    {{{SCE, 1, 0, 0}}, 1}}},
        LayoutCase{
            "SingleMissingFromSecondFrame",
            {{{{SCE, 1, 0, 0}, {SCE, 2, 0, 1}}, 1}, {{{SCE, 1, 0, 0}}, -2}}}),
    [](const ::testing::TestParamInfo<LayoutCase> &info) {
      // GoogleTest accepts only letters, digits and underscores here, and each name must be unique
      // within the suite.
      return info.param.name;
    });

// With a common window the right channel uses the side information of slot 0; without one it has
// its own in slot 1. The tag and the common_window flag are stored in the right slot too, not just
// in the left.
TEST(ChannelMap, PairSlotsAndSharedSideInformation) {
  struct Case {
    int32_t common_window;
    int32_t right_info_slot;
  };
  for (const Case c : {Case{1, 0}, Case{0, 1}}) {
    Decoder d;
    d.start_frame();
    ASSERT_EQ(d.place(CPE, 7, c.common_window), 0);
    const aacd_mc_info &mc = d.mc();
    EXPECT_EQ(mc.channels, 2);
    EXPECT_EQ(mc.front_sce_count, 0);
    EXPECT_EQ(d.state->cpe_seen, 1);
    EXPECT_EQ(mc.slot[0].is_left, 1);
    EXPECT_EQ(mc.slot[0].partner, 1);
    EXPECT_EQ(mc.slot[0].info_slot, 0);
    EXPECT_EQ(mc.slot[1].is_left, 0);
    EXPECT_EQ(mc.slot[1].partner, 0);
    EXPECT_EQ(mc.slot[1].info_slot, c.right_info_slot);
    EXPECT_EQ(mc.slot[1].tag, 7);
    EXPECT_EQ(mc.slot[1].common_window, c.common_window);
  }
}

TEST(ChannelMap, ResetKeepsOrForgetsRememberedLayout) {
  Decoder d;
  d.start_frame();
  ASSERT_EQ(d.place(CPE, 9, 1), 0);
  // A partial reset clears what belongs to the frame, the channel count and the present flags, but
  // keeps tag and is_cpe for matching the next frame's elements.
  aacd_reset_mc_info(&d.mc(), 0);
  EXPECT_EQ(d.mc().channels, 0);
  EXPECT_EQ(d.mc().slot[1].present, 0);
  EXPECT_EQ(d.mc().slot[1].tag, 9);
  EXPECT_EQ(d.mc().slot[1].is_cpe, 1);

  aacd_reset_mc_info(&d.mc(), 1);
  for (const aacd_channel_slot &s : d.mc().slot) {
    // -1 lies outside the 0..15 range of a 4-bit element tag, so a forgotten slot cannot match by
    // accident.
    EXPECT_EQ(s.tag, -1);
    EXPECT_EQ(s.is_cpe, 0);
    EXPECT_EQ(s.partner, 0);
    EXPECT_EQ(s.info_slot, 0);
    EXPECT_EQ(s.common_window, 1);  // left as it was
  }
}

TEST(ChannelMap, FailedCheckKeepsPreviousLayout) {
  Decoder d;
  d.start_frame();
  d.place(SCE, 5);
  ASSERT_EQ(d.finish_frame(), 1);
  EXPECT_EQ(d.state->previous_mc_info.slot[0].tag, 5);

  // The second frame places two singles against an accepted layout of one. The -2 answer must not
  // store the two-channel layout, or the next such frame would pass.
  d.start_frame();
  d.place(SCE, 5);
  d.place(SCE, 6);
  ASSERT_EQ(d.finish_frame(), -2);
  EXPECT_EQ(d.state->previous_mc_info.channels, 1);
  EXPECT_EQ(d.state->previous_mc_info.slot[1].present, 0);
}

// ---------------------------------------------------------------------------
// Layout of a program configuration

struct ConfigCase {
  std::string name;
  std::vector<std::pair<int32_t, int32_t>> front;  // (is_cpe, tag)
  int32_t side, back, lfe, assoc_data, valid_cc;
  int32_t expected;
  int32_t channels, front_sce_count;
};

void PrintTo(const ConfigCase &c, std::ostream *os) { *os << c.name; }

aacd_prog_config make_config(const ConfigCase &c, int32_t sfi) {
  // Zero initialisation matters: the groups that receive only a count keep tags of 0, and anything
  // not set below is 0 as well.
  aacd_prog_config config = {};
  config.object_type = 1;
  config.sampling_frequency_index = sfi;
  config.front.num_elements = static_cast<int32_t>(c.front.size());
  for (size_t i = 0; i < c.front.size(); ++i) {
    config.front.is_cpe[i] = c.front[i].first;
    config.front.tag_select[i] = c.front[i].second;
  }
  config.side.num_elements = c.side;
  config.back.num_elements = c.back;
  config.lfe.num_elements = c.lfe;
  config.assoc_data.num_elements = c.assoc_data;
  config.valid_cc.num_elements = c.valid_cc;
  return config;
}

class ConfigLayouts : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigLayouts, DerivedLayout) {
  const ConfigCase &c = GetParam();
  Decoder d;
  d.state->pce_channels = 77;  // marks "unchanged"
  const aacd_prog_config config = make_config(c, 3);
  EXPECT_EQ(aacd_build_mc_info(&d.mc(), &config, d.state), c.expected);
  if (c.expected != 1) {
    // No row derives 77 channels, so finding the marker intact shows that a rejected configuration
    // did not overwrite the derived channel count.
    EXPECT_EQ(d.state->pce_channels, 77);
    return;
  }
  EXPECT_EQ(d.state->pce_channels, c.channels);
  EXPECT_EQ(d.state->pce_front_channels, c.channels);
  EXPECT_EQ(d.state->pce_front_sce_count, c.front_sce_count);
  // Per-frame part cleared, layout kept for matching.
  EXPECT_EQ(d.mc().channels, 0);
  // Walks output slots rather than elements, because a pair fills two. For OnePair the index goes
  // from 0 to 2 and the closing loop has nothing to check; for OneSingle it stops at 1 and slot 1
  // must be absent.
  int32_t slot = 0;
  for (const auto &[is_cpe, tag] : c.front) {
    const aacd_channel_slot &p = d.state->pce_slot[slot];
    EXPECT_EQ(p.present, 1);
    EXPECT_EQ(p.tag, tag);
    EXPECT_EQ(p.is_cpe, is_cpe);
    // The tag is already remembered although nothing is present yet, which lets the first frame's
    // elements find their configured slots.
    EXPECT_EQ(d.mc().slot[slot].present, 0);
    EXPECT_EQ(d.mc().slot[slot].tag, tag);
    slot += is_cpe != 0 ? 2 : 1;
  }
  for (; slot < 2; ++slot) EXPECT_EQ(d.state->pce_slot[slot].present, 0);
}

// Two output slots are the limit, and side, back or LFE elements are refused outright. Associated
// data and coupling elements add no channels, but they differ when alone: OnlyCoupling is accepted
// with 0 channels, OnlyAssociatedData is refused.
INSTANTIATE_TEST_SUITE_P(
    ChannelMap, ConfigLayouts,
    ::testing::Values(
        ConfigCase{"OneSingle", {{0, 5}}, 0, 0, 0, 0, 0, 1, 1, 1},
        ConfigCase{"TwoSingles", {{0, 1}, {0, 2}}, 0, 0, 0, 0, 0, 1, 2, 2},
        ConfigCase{"OnePair", {{1, 4}}, 0, 0, 0, 0, 0, 1, 2, 0},
        ConfigCase{"PairWithDataAndCoupling", {{1, 4}}, 0, 0, 0, 3, 2, 1, 2, 0},
        ConfigCase{"OnlyCoupling", {}, 0, 0, 0, 0, 1, 1, 0, 0},
        ConfigCase{"SingleThenPair", {{0, 1}, {1, 2}}, 0, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{"PairThenSingle", {{1, 1}, {0, 2}}, 0, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{"TwoPairs", {{1, 1}, {1, 2}}, 0, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{
            "ThreeSingles", {{0, 1}, {0, 2}, {0, 3}}, 0, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{"SideElement", {{0, 1}}, 1, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{"BackElement", {{0, 1}}, 0, 1, 0, 0, 0, -1, 0, 0},
        ConfigCase{"LfeElement", {{0, 1}}, 0, 0, 1, 0, 0, -1, 0, 0},
        ConfigCase{"NoElements", {}, 0, 0, 0, 0, 0, -1, 0, 0},
        ConfigCase{"OnlyAssociatedData", {}, 0, 0, 0, 2, 0, -1, 0, 0}),
    [](const ::testing::TestParamInfo<ConfigCase> &info) {
      return info.param.name;
    });

TEST(ChannelMap, ConfigurationSamplingIndex) {
  struct Case {
    int32_t sfi;
    int32_t expected;
    int32_t current_sfi;
    int32_t rate;
  };
  for (const Case c : {Case{3, 1, 3, 48000}, Case{4, 1, 4, 44100},
                       Case{11, 1, 11, 8000}, Case{12, -1, 3, 48000},
                       Case{13, -1, 3, 48000}, Case{15, -1, 3, 48000}}) {
    Decoder d;
    // A single front element is a layout that maps, so the sampling index alone decides the
    // result. After a refused index the decoder still shows index 3 and 48000.
    const ConfigCase one{"", {{0, 0}}, 0, 0, 0, 0, 0, 1, 1, 1};
    const aacd_prog_config config = make_config(one, c.sfi);
    EXPECT_EQ(aacd_build_mc_info(&d.mc(), &config, d.state), c.expected)
        << "index " << c.sfi;
    EXPECT_EQ(d.mc().sampling_frequency_index, c.current_sfi);
    EXPECT_EQ(d.mc().sampling_rate, c.rate);
  }
}

// A frame checked against an adopted configuration: the configuration's
// layout decides, and a mismatch leaves the previous layout alone.
TEST(ChannelMap, CheckAgainstAdoptedConfiguration) {
  struct Case {
    std::string name;
    std::vector<std::pair<int32_t, int32_t>> front;
    std::vector<Element> elements;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {"MatchingPair", {{1, 2}}, {{CPE, 2, 1, 0}}, 1},
      {"PairWithOtherTag", {{1, 2}}, {{CPE, 3, 1, 0}}, 0},
      {"SingleInsteadOfPair", {{1, 2}}, {{SCE, 2, 0, 0}}, 0},
      {"MatchingSingles",
       {{0, 1}, {0, 2}},
       {{SCE, 2, 0, 1}, {SCE, 1, 0, 0}},
       1},
      {"MissingSecondSingle", {{0, 1}, {0, 2}}, {{SCE, 1, 0, 0}}, 0},
      {"NoChannels", {{0, 1}}, {}, 0},
  };
  // Placement and check are separate decisions. PairWithOtherTag gets slot 0 despite its tag and
  // fails only in the check. In MatchingSingles, tag 2 arrives first but goes to slot 1, where the
  // configuration put it, so the order of elements does not matter.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Decoder d;
    // make_config reads only the element lists and counts, so the last three values have no effect
    // here.
    const ConfigCase layout{"", c.front, 0, 0, 0, 0, 0, 1, 0, 0};
    aacd_prog_config config = make_config(layout, 3);
    ASSERT_EQ(aacd_set_prog_config(&config, d.state), 1);
    EXPECT_EQ(d.state->ext_config_set, 1);
    EXPECT_EQ(d.state->default_config_pending, 0);
    d.start_frame();
    for (const Element &e : c.elements) {
      EXPECT_EQ(d.place(e.id, e.tag, e.common_window), e.expected_slot);
    }
    EXPECT_EQ(d.finish_frame(), c.expected);
    // Both accepted cases have two channels. After a mismatch the count is 0 because this decoder
    // has not accepted a frame before.
    EXPECT_EQ(d.state->previous_mc_info.channels, c.expected == 1 ? 2 : 0);
  }
}

// The derived layout is compared only while a configuration is adopted in
// the frame; later frames compare with the previous frame only.
TEST(ChannelMap, ConfigurationComparedOnlyWhenAdoptedInFrame) {
  Decoder d;
  const ConfigCase layout{"", {{0, 1}}, 0, 0, 0, 0, 0, 1, 0, 0};
  aacd_prog_config config = make_config(layout, 3);
  aacd_set_prog_config(&config, d.state);
  d.start_frame();
  d.place(SCE, 1);
  ASSERT_EQ(d.finish_frame(), 1);

  d.start_frame();
  d.place(SCE, 1);
  d.state->pce_slot[0].tag = 9;  // stale derived layout is not consulted
  EXPECT_EQ(d.finish_frame(), 1);

  d.start_frame();
  d.place(SCE, 1);
  // Set after start_frame, which clears it. The altered tag 9 is now compared with the frame's tag
  // 1, so the same element that passed a frame earlier gives 0.
  d.state->pce_adopted = 1;
  EXPECT_EQ(d.finish_frame(), 0);
}

TEST(ChannelMap, UnmappableExternalConfigurationKeepsDerivedLayout) {
  Decoder d;
  const ConfigCase pair{"", {{1, 2}}, 0, 0, 0, 0, 0, 1, 0, 0};
  aacd_prog_config config = make_config(pair, 3);
  aacd_set_prog_config(&config, d.state);
  const ConfigCase too_many{"", {{1, 2}, {0, 3}}, 0, 0, 0, 0, 0, 1, 0, 0};
  config = make_config(too_many, 3);
  // The result is 1 even though a pair plus a single needs three slots, so this return value does
  // not tell whether the layout could be mapped. The earlier pair with tag 2 stays in force, and
  // the frame below is checked against it.
  EXPECT_EQ(aacd_set_prog_config(&config, d.state), 1);
  EXPECT_EQ(d.state->pce_channels, 2);
  EXPECT_EQ(d.state->pce_slot[0].tag, 2);
  d.start_frame();
  d.place(CPE, 2, 1);
  EXPECT_EQ(d.finish_frame(), 1);
}

}  // namespace
