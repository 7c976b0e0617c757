// SPDX-License-Identifier: BSD-2-Clause
// Dynamic range control: settings, dynamic_range_info() parsing, the
// distribution of records to the output channels and the spectral gains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitwriter.h"
#include "tools/drc.h"

namespace {

// Exercises dynamic range control stage by stage on one aacd_drc_ctx: settings are stored, a
// bitstream payload becomes a record in info, records are handed to the channels, and a channel's
// bands scale its spectrum. Each stage can be tested alone because the tests fill in the fields
// that the stage before would have left. Most checks run from case tables through parameterised
// suites, with the expected values written out by hand or computed from the gain formula. The
// context built here is zeroed, initialised and then switched off with a negative target and zero
// factors, so a test must call aacd_drc_set_params() again before gains apply.
aacd_drc_ctx fresh_drc() {
  aacd_drc_ctx drc = {};
  aacd_drc_init(&drc);
  aacd_drc_set_params(&drc, -1, -1, 0.0f, 0.0f);
  return drc;
}

// ---------------------------------------------------------------------------
// Settings

TEST(DrcState, InitialStateIsOneNeutralBandPerChannel) {
  aacd_drc_ctx drc = {};
  // Stale values put in beforehand, so the checks below prove that init overwrites them and does
  // not merely find a zeroed context.
  drc.info_count = 2;
  drc.channel[1].drc_num_bands = 5;
  ASSERT_EQ(aacd_drc_init(&drc), &drc);
  EXPECT_EQ(drc.enabled, 0);
  EXPECT_EQ(drc.normalise, 1);
  EXPECT_EQ(drc.target_level, 108);
  EXPECT_EQ(drc.prog_ref_level, 108);
  EXPECT_EQ(drc.info_count, 0);
  for (const aacd_drc_channel &ch : drc.channel) {
    EXPECT_EQ(ch.drc_num_bands, 1);
    EXPECT_EQ(ch.drc_band_top[0], 255);
    EXPECT_EQ(ch.dyn_rng_sgn[0], 0);
    EXPECT_EQ(ch.dyn_rng_ctl[0], 0);
  }
  drc.info_count = 3;
  aacd_drc_reset(&drc);
  EXPECT_EQ(drc.info_count, 0);
  // All three functions must accept a null context; init hands the null back and the other two
  // simply return.
  EXPECT_EQ(aacd_drc_init(nullptr), nullptr);
  aacd_drc_set_params(nullptr, 1, 1, 1.0f, 1.0f);
  aacd_drc_reset(nullptr);
}

// DRC has to run when levels are normalised or when cut or boost is above zero. A negative target
// turns normalisation off, and both levels then fall back to 108 whatever program level was
// passed.
TEST(DrcState, SettingsAreClampedAndDecideWhetherDrcRuns) {
  struct Case {
    int32_t target, prog_ref;
    float cut, boost;
    int32_t enabled, normalise, stored_target, stored_prog_ref;
    float stored_cut, stored_boost;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Examples: target 200 is stored as 127, and alone it enables DRC although both factors are
  // zero. Cut 1.5 becomes 1.0 and boost -0.2 becomes 0.0, but boost 2.0 is kept, so only cut has
  // an upper limit of 1 here. NaN factors are stored as 0 and leave DRC off.
  const Case cases[] = {
      {-1, -1, 0.0f, 0.0f, 0, 0, 108, 108, 0.0f, 0.0f},
      {-1, -1, 0.5f, 0.0f, 1, 0, 108, 108, 0.5f, 0.0f},
      {-1, 50, 0.0f, 0.25f, 1, 0, 108, 108, 0.0f, 0.25f},
      {100, 90, 1.5f, -0.2f, 1, 1, 100, 90, 1.0f, 0.0f},
      {200, 80, 0.0f, 0.0f, 1, 1, 127, 80, 0.0f, 0.0f},
      {0, 0, -3.0f, 2.0f, 1, 1, 0, 0, 0.0f, 2.0f},
      {-7, 60, nan, nan, 0, 0, 108, 108, 0.0f, 0.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "target " << c.target << " cut " << c.cut
                                    << " boost " << c.boost);
    aacd_drc_ctx drc = fresh_drc();
    aacd_drc_set_params(&drc, c.target, c.prog_ref, c.cut, c.boost);
    EXPECT_EQ(drc.enabled, c.enabled);
    EXPECT_EQ(drc.normalise, c.normalise);
    EXPECT_EQ(drc.target_level, c.stored_target);
    EXPECT_EQ(drc.prog_ref_level, c.stored_prog_ref);
    EXPECT_EQ(drc.cut, c.stored_cut);
    EXPECT_EQ(drc.boost, c.stored_boost);
  }
}

// ---------------------------------------------------------------------------
// Parsing

struct Decoder {
  // Elements of uint64_t give the raw memory 8-byte alignment, and the extra element covers a size
  // that is not a multiple of 8.
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  std::vector<uint8_t> input;
  aacd_dec_state *state = nullptr;

  // Sets up an instance with DRC enabled, which drc() depends on because it dereferences
  // state->drc unchecked. A failed init is reported with EXPECT, since the ASSERT macros return
  // from the function and cannot be used in a constructor.
  Decoder() {
    aacd_init_param param = {};
    param.memory_mode = 1;
    param.drc_enable = 1;
    const aacd_handle handle = {instance.data(), work.data()};
    EXPECT_EQ(aacd_Init(&handle, &param), AACD_OK);
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    // The parser is called directly and not through aacd_Decode(), so the work memory is attached
    // by hand.
    state->work = reinterpret_cast<float *>(work.data());
  }
  aacd_drc_ctx &drc() { return *state->drc; }

  // Parses one payload (the bits after its 4-bit extension_type) and checks
  // that the returned byte count is exactly what was read.
  int32_t parse(const std::function<void(BitWriter &)> &payload) {
    BitWriter w;
    // The extension type is written before the bits are counted, so the byte count expected from
    // the parser includes these 4 bits.
    w.put(11, 4);
    payload(w);
    const size_t bits = w.bit_count();
    // A marker behind the payload. Reading it back intact after the parse shows that the reader
    // stopped on exactly the right bit, neither early nor late.
    w.put(0x5A3, 12);
    // Held in a member so that the bytes outlive this call, as state->bitinput still refers to the
    // reader afterwards.
    input = w.data();
    aacd_bitinput_ctx *r = aacd_bitinput_create(state);
    state->bitinput = r;
    aacd_bitinput_set_input_buffer(r, input.data(),
                                   static_cast<uint32_t>(input.size()), 0);
    // The parser expects the extension type to be consumed already.
    aacd_get_bits(r, 4);
    const int32_t bytes = aacd_drc_parse(&drc(), state);
    // This can hold only if the type and payload together fill whole bytes, so each payload must
    // be 4 bits more than a multiple of 8.
    EXPECT_EQ(static_cast<size_t>(bytes) * 8, bits) << "bytes vs bits read";
    EXPECT_EQ(aacd_get_bits(r, 12), 0x5A3u) << "bits read";
    return bytes;
  }
};

// One payload and its expected outcome. When stored is false the record must be read in full but
// dropped, and check stays null because there is no record to look at.
struct ParseCase {
  std::string name;
  int32_t selected_program;
  std::function<void(BitWriter &)> payload;
  int32_t bytes;
  bool stored;
  std::function<void(const aacd_drc_info &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os) { *os << c.name; }

// dynamic_range_info() field groups
void no_tag(BitWriter &w) { w.bit(0); }
// Takes 9 bits: the presence flag, the 4-bit tag and 4 further bits that the tests expect to have
// no effect.
void tag(BitWriter &w, uint32_t t) { w.bit(1).put(t, 4).put(0, 4); }
void no_exclusion(BitWriter &w) { w.bit(0); }
void no_bands(BitWriter &w) { w.bit(0); }
void no_level(BitWriter &w) { w.bit(0); }
// Also 9 bits: flag, 7-bit level and one trailing bit. The float level() further down is an
// overload told apart by its argument types.
void level(BitWriter &w, uint32_t l) { w.bit(1).put(l, 7).bit(0); }
void gain(BitWriter &w, uint32_t sgn, uint32_t ctl) { w.bit(sgn).put(ctl, 7); }

std::vector<ParseCase> parse_cases() {
  return {
      {"OneBandNoOptions", -1,
       [](BitWriter &w) {
         no_tag(w);
         no_exclusion(w);
         no_bands(w);
         no_level(w);
         // Length check: 4 bits of type, four absent options at 1 bit each and 8 bits of gain make
         // 16 bits, or 2 bytes.
         gain(w, 1, 24);
       },
       2, true,
       [](const aacd_drc_info &i) {
         EXPECT_EQ(i.drc_num_bands, 1);
         EXPECT_EQ(i.excluded_chns_present, 0);
         EXPECT_EQ(i.prog_ref_level_present, 0);
         EXPECT_EQ(i.dyn_rng_sgn[0], 1);
         EXPECT_EQ(i.dyn_rng_ctl[0], 24);
       }},
      {"TaggedWithoutSelectedProgramDropped", -1,
       [](BitWriter &w) {
         // Tag 0 with selected program -1: a tagged record must not match when no program is
         // selected.
         tag(w, 0);
         no_exclusion(w);
         no_bands(w);
         no_level(w);
         gain(w, 0, 1);
       },
       3, false, nullptr},
      {"TaggedForOtherProgramDropped", 4,
       [](BitWriter &w) {
         tag(w, 5);
         no_exclusion(w);
         no_bands(w);
         no_level(w);
         gain(w, 0, 1);
       },
       3, false, nullptr},
      {"TaggedForSelectedProgram", 5,
       [](BitWriter &w) {
         tag(w, 5);
         no_exclusion(w);
         no_bands(w);
         no_level(w);
         gain(w, 0, 9);
       },
       3, true, [](const aacd_drc_info &i) { EXPECT_EQ(i.dyn_rng_ctl[0], 9); }},
      {"ThreeExclusionGroups", -1,
       [](BitWriter &w) {
         no_tag(w);
         // The first mask bit belongs to channel 0 and the second to channel 1, so 1011111
         // excludes only channel 0. The flag before each further group of 7 says that it follows;
         // the later groups must be consumed without changing the two stored masks.
         w.bit(1).put(0b1011111, 7).bit(1).put(0x7F, 7).bit(1).put(0, 7).bit(0);
         no_bands(w);
         no_level(w);
         gain(w, 0, 2);
       },
       5, true,
       [](const aacd_drc_info &i) {
         EXPECT_EQ(i.excluded_chns_present, 1);
         EXPECT_EQ(i.exclude_mask[0], 1);
         EXPECT_EQ(i.exclude_mask[1], 0);
         EXPECT_EQ(i.dyn_rng_ctl[0], 2);
       }},
      {"SixteenBands", -1,
       [](BitWriter &w) {
         no_tag(w);
         no_exclusion(w);
         // The field holds the band count minus one, so 15 means 16 bands, the largest count that
         // 4 bits allow. The next 4 bits are set to ones to show that they are ignored.
         w.bit(1).put(15, 4).put(0xF, 4);
         for (uint32_t b = 0; b < 16; ++b) w.put(10 * b + 5, 8);
         no_level(w);
         // All band tops come first and the gains follow after the level field, so the two loops
         // cannot be merged. In total 4 + 2 + 137 + 1 + 128 = 272 bits, or 34 bytes.
         for (uint32_t b = 0; b < 16; ++b) gain(w, b & 1, 100 + b);
       },
       34, true,
       [](const aacd_drc_info &i) {
         ASSERT_EQ(i.drc_num_bands, 16);
         for (int32_t b = 0; b < 16; ++b) {
           EXPECT_EQ(i.drc_band_top[b], 10 * b + 5);
           EXPECT_EQ(i.dyn_rng_sgn[b], b & 1);
           EXPECT_EQ(i.dyn_rng_ctl[b], 100 + b);
         }
       }},
      {"ProgramReferenceLevel", -1,
       [](BitWriter &w) {
         no_tag(w);
         no_exclusion(w);
         no_bands(w);
         level(w, 100);
         gain(w, 0, 0);
       },
       3, true,
       [](const aacd_drc_info &i) {
         EXPECT_EQ(i.prog_ref_level_present, 1);
         EXPECT_EQ(i.prog_ref_level, 100);
       }},
      {"EverythingTogether", 2,
       [](BitWriter &w) {
         tag(w, 2);
         // Here the second mask bit is set, which excludes channel 1 alone, and the closing 0 says
         // that no further group follows.
         w.bit(1).put(0b0100000, 7).bit(0);
         w.bit(1).put(1, 4).put(0, 4).put(30, 8).put(255, 8);
         level(w, 64);
         gain(w, 1, 12);
         gain(w, 0, 6);
       },
       9, true,
       [](const aacd_drc_info &i) {
         EXPECT_EQ(i.exclude_mask[0], 0);
         EXPECT_EQ(i.exclude_mask[1], 1);
         EXPECT_EQ(i.drc_num_bands, 2);
         EXPECT_EQ(i.drc_band_top[1], 255);
         EXPECT_EQ(i.prog_ref_level, 64);
         EXPECT_EQ(i.dyn_rng_sgn[0], 1);
         EXPECT_EQ(i.dyn_rng_ctl[1], 6);
       }},
  };
}

// The instantiation prefix turns this suite into Drc/DrcParse. That keeps it apart from the plain
// TEST of the same name below, since one suite may not mix fixture classes.
class DrcParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DrcParse, ByteCountAndStoredRecord) {
  const ParseCase &c = GetParam();
  Decoder d;
  d.state->selected_program = c.selected_program;
  EXPECT_EQ(d.parse(c.payload), c.bytes);
  // Fatal on mismatch, because the check that follows reads info[0] and is meaningful only when
  // exactly one record was stored.
  ASSERT_EQ(d.drc().info_count, c.stored ? 1 : 0);
  if (c.check) c.check(d.drc().info[0]);
}

INSTANTIATE_TEST_SUITE_P(Drc, DrcParse, ::testing::ValuesIn(parse_cases()),
                         [](const ::testing::TestParamInfo<ParseCase> &info) {
                           // Used as the test name, so it must be unique within the table and made
                           // of letters, digits or underscores.
                           return info.param.name;
                         });

TEST(DrcParse, FourthRecordOfFrameIsReadButNotStored) {
  Decoder d;
  for (uint32_t k = 0; k < 4; ++k) {
    // Each call builds a new reader but keeps the same context, so records pile up as they do
    // within one frame. The fourth must still return 2 bytes, or the caller would lose its place
    // in the stream.
    EXPECT_EQ(d.parse([k](BitWriter &w) {
      no_tag(w);
      no_exclusion(w);
      no_bands(w);
      no_level(w);
      gain(w, 0, k + 1);
    }),
              2);
  }
  ASSERT_EQ(d.drc().info_count, 3);
  // The gains 1, 2 and 3 show that the surplus record replaced none of the earlier ones.
  for (int32_t k = 0; k < 3; ++k)
    EXPECT_EQ(d.drc().info[k].dyn_rng_ctl[0], k + 1);
}

// ---------------------------------------------------------------------------
// Distribution to the output channels

struct Record {
  int32_t excluded_chns_present, mask0, mask1;
  int32_t prog_ref_level;  // -1: not present
  int32_t ctl;             // marks which record a channel received
};

// Records go in as parsed, and each channel is identified afterwards by the ctl value it received.
// A result of 0 means that two records claimed the same channel.
struct MapCase {
  std::string name;
  bool present0, present1;
  std::vector<Record> records;
  int32_t result;
  int32_t ctl0, ctl1;  // 0: the channel kept its neutral band
  int32_t prog_ref_level;
  int32_t enabled;
};

void PrintTo(const MapCase &c, std::ostream *os) { *os << c.name; }

class DrcMapChannels : public ::testing::TestWithParam<MapCase> {};

TEST_P(DrcMapChannels, RecordsReachTheirChannels) {
  const MapCase &c = GetParam();
  aacd_drc_ctx drc = fresh_drc();
  // Starts enabled and at level 108, so that a conflict can be seen switching DRC off and a
  // record's level can be seen replacing the default.
  aacd_drc_set_params(&drc, 108, 108, 1.0f, 1.0f);
  for (const Record &r : c.records) {
    // Appends straight into info, so a case may list only as many records as the context has room
    // for; the longest uses three.
    aacd_drc_info &info = drc.info[drc.info_count++];
    info.excluded_chns_present = r.excluded_chns_present;
    info.exclude_mask[0] = r.mask0;
    info.exclude_mask[1] = r.mask1;
    info.drc_num_bands = 1;
    // Deliberately short of the frame end: a record with one band must still reach the channel
    // with top 255, covering every line.
    info.drc_band_top[0] = 10;
    // With -1 the flag is cleared while the level field holds -1, so code that ignored the flag
    // would be caught by the level check.
    info.prog_ref_level_present = r.prog_ref_level >= 0;
    info.prog_ref_level = r.prog_ref_level;
    info.dyn_rng_sgn[0] = 1;
    info.dyn_rng_ctl[0] = r.ctl;
  }
  aacd_mc_info mc = {};
  mc.slot[0].present = c.present0;
  mc.slot[1].present = c.present1;
  EXPECT_EQ(aacd_drc_map_channels(&drc, &mc), c.result);
  EXPECT_EQ(drc.enabled, c.enabled);
  EXPECT_EQ(drc.prog_ref_level, c.prog_ref_level);
  const int32_t expected_ctl[2] = {c.ctl0, c.ctl1};
  for (int32_t k = 0; k < 2; ++k) {
    const aacd_drc_channel &ch = drc.channel[k];
    EXPECT_EQ(ch.drc_num_bands, 1) << "channel " << k;
    EXPECT_EQ(ch.drc_band_top[0], 255) << "channel " << k;
    EXPECT_EQ(ch.dyn_rng_ctl[0], expected_ctl[k]) << "channel " << k;
    // Every record has sign 1 and a nonzero ctl, so a sign of 1 must appear exactly on the
    // channels that received one.
    EXPECT_EQ(ch.dyn_rng_sgn[0], expected_ctl[k] != 0) << "channel " << k;
  }
}

// Mask bits count present channels, not slots: with only slot 1 present, mask0 excludes that slot.
// A record that reaches no channel neither conflicts nor sets the level, while among records that
// do, the later level wins (90 then 70 gives 70). A conflict leaves both channels neutral, keeps
// 108 and disables DRC.
INSTANTIATE_TEST_SUITE_P(
    Drc, DrcMapChannels,
    ::testing::Values(
        MapCase{"NoRecords", true, true, {}, 1, 0, 0, 108, 1},
        MapCase{"OneRecordMono",
                true,
                false,
                {{0, 0, 0, -1, 10}},
                1,
                10,
                0,
                108,
                1},
        MapCase{"OneRecordStereo",
                true,
                true,
                {{0, 0, 0, 96, 10}},
                1,
                10,
                10,
                96,
                1},
        MapCase{"OnlySecondSlotPresent",
                false,
                true,
                {{0, 0, 0, -1, 10}},
                1,
                0,
                10,
                108,
                1},
        MapCase{"MaskRefersToPresentChannels",
                false,
                true,
                {{1, 1, 0, 90, 10}},
                1,
                0,
                0,
                108,
                1},
        MapCase{"ExcludedMonoChannelIgnored",
                true,
                false,
                {{1, 1, 0, 90, 10}},
                1,
                0,
                0,
                108,
                1},
        MapCase{"SecondMaskBitUnusedInMono",
                true,
                false,
                {{1, 0, 1, -1, 10}},
                1,
                10,
                0,
                108,
                1},
        MapCase{"OneRecordExcludingFirstChannel",
                true,
                true,
                {{1, 1, 0, -1, 10}},
                1,
                0,
                10,
                108,
                1},
        MapCase{"ComplementaryRecords",
                true,
                true,
                {{1, 0, 1, 90, 10}, {1, 1, 0, 70, 20}},
                1,
                10,
                20,
                70,
                1},
        MapCase{"TwoRecordsWithoutExclusionsConflict",
                true,
                true,
                {{0, 0, 0, 90, 10}, {0, 0, 0, -1, 20}},
                0,
                0,
                0,
                108,
                0},
        MapCase{"OverlappingThirdRecordConflicts",
                true,
                true,
                {{1, 0, 1, -1, 10}, {1, 1, 0, -1, 20}, {1, 1, 0, -1, 30}},
                0,
                0,
                0,
                108,
                0},
        MapCase{"FullyExcludedRecordDoesNotConflict",
                true,
                true,
                {{0, 0, 0, -1, 10}, {1, 1, 1, 50, 20}},
                1,
                10,
                10,
                108,
                1},
        MapCase{"NoPresentChannel",
                false,
                false,
                {{0, 0, 0, 90, 10}},
                1,
                0,
                0,
                108,
                1}),
    [](const ::testing::TestParamInfo<MapCase> &info) {
      return info.param.name;
    });

TEST(DrcMapChannels, BandsAreCopiedWhenThereAreSeveral) {
  aacd_drc_ctx drc = fresh_drc();
  aacd_drc_info &info = drc.info[drc.info_count++];
  info.drc_num_bands = 3;
  // With several bands the tops are kept as they are, so the last one stays at 200 and is not
  // stretched to 255 as for a single band.
  const int32_t tops[3] = {3, 7, 200};
  for (int32_t b = 0; b < 3; ++b) {
    info.drc_band_top[b] = tops[b];
    info.dyn_rng_sgn[b] = b & 1;
    info.dyn_rng_ctl[b] = 40 + b;
  }
  aacd_mc_info mc = {};
  mc.slot[0].present = 1;
  ASSERT_EQ(aacd_drc_map_channels(&drc, &mc), 1);
  const aacd_drc_channel &ch = drc.channel[0];
  ASSERT_EQ(ch.drc_num_bands, 3);
  for (int32_t b = 0; b < 3; ++b) {
    EXPECT_EQ(ch.drc_band_top[b], tops[b]);
    EXPECT_EQ(ch.dyn_rng_sgn[b], b & 1);
    EXPECT_EQ(ch.dyn_rng_ctl[b], 40 + b);
  }
  // Slot 1 is not present, so its channel must keep the neutral band.
  EXPECT_EQ(drc.channel[1].drc_num_bands, 1);
}

// ---------------------------------------------------------------------------
// Gains

struct Band {
  int32_t top, sgn, ctl;
};

struct ApplyCase {
  std::string name;
  int32_t target, prog_ref;  // target -1: no level normalisation
  float cut, boost;
  std::vector<Band> bands;
  // factors applied in turn to the line ranges [from, to)
  std::vector<std::tuple<int32_t, int32_t, float>> factors;
};

void PrintTo(const ApplyCase &c, std::ostream *os) { *os << c.name; }

// 24 level steps are a factor of two, and a target above the program level attenuates: level(108,
// 80) is 0.5^(28/24), about 0.445.
float level(int32_t target, int32_t prog_ref) {
  return static_cast<float>(std::pow(0.5, (target - prog_ref) / 24.0));
}
// The exponent is the control value already multiplied by cut or boost, and negative for a cut:
// -24 gives 0.5 and 48 gives 4.
float band_gain(double exponent) {
  return static_cast<float>(std::pow(2.0, exponent / 24.0));
}

class DrcApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(DrcApply, ScalesEachBandAndNothingElse) {
  const ApplyCase &c = GetParam();
  aacd_drc_ctx drc = fresh_drc();
  aacd_drc_set_params(&drc, c.target, c.prog_ref, c.cut, c.boost);
  ASSERT_EQ(drc.enabled, 1);
  // Uses channel 1, so a function that ignored its channel argument would find the neutral band of
  // channel 0 and fail.
  aacd_drc_channel &ch = drc.channel[1];
  ch.drc_num_bands = static_cast<int32_t>(c.bands.size());
  for (size_t b = 0; b < c.bands.size(); ++b) {
    ch.drc_band_top[b] = c.bands[b].top;
    ch.dyn_rng_sgn[b] = c.bands[b].sgn;
    ch.dyn_rng_ctl[b] = c.bands[b].ctl;
  }
  // Eight lines beyond the frame, which must come back unchanged.
  std::vector<float> spectrum(1024 + 8);
  for (size_t j = 0; j < spectrum.size(); ++j) {
    // Nonzero, distinct and exactly representable values, so scaling a wrong line shows up in the
    // exact comparison.
    spectrum[j] = 0.75f + static_cast<float>(j) * 0.5f;
  }
  const std::vector<float> original = spectrum;
  aacd_drc_apply(&drc, spectrum.data(), 1);

  std::vector<float> expected = original;
  // Applied in table order to mirror overlapping bands, where a line is scaled more than once.
  for (const auto &[from, to, f] : c.factors) {
    for (int32_t j = from; j < to; ++j) expected[static_cast<size_t>(j)] *= f;
  }
  for (size_t j = 0; j < spectrum.size(); ++j) {
    ASSERT_EQ(spectrum[j], expected[j]) << "line " << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drc, DrcApply,
    ::testing::Values(
        ApplyCase{"EqualLevelsChangeNothing",
                  108,
                  108,
                  0.0f,
                  0.0f,
                  {{255, 0, 0}},
                  {}},
        ApplyCase{"LouderProgramIsNormalised",
                  108,
                  80,
                  0.0f,
                  0.0f,
                  {{255, 0, 0}},
                  {{0, 1024, level(108, 80)}}},
        ApplyCase{"FullCutHalves",
                  -1,
                  0,
                  1.0f,
                  0.0f,
                  {{255, 1, 24}},
                  {{0, 1024, 0.5f}}},
        ApplyCase{"HalfBoostDoubles",
                  -1,
                  0,
                  0.0f,
                  0.5f,
                  {{255, 0, 48}},
                  {{0, 1024, 2.0f}}},
        ApplyCase{"PartialCutWithLevel",
                  100,
                  112,
                  0.3f,
                  0.0f,
                  {{255, 1, 77}},
                  {{0, 1024, band_gain(-(0.3f * 77.0f)) * level(100, 112)}}},
        ApplyCase{"TwoBandsLeaveTheRest",
                  -1,
                  0,
                  1.0f,
                  1.0f,
                  {{3, 1, 24}, {7, 0, 24}},
                  {{0, 16, 0.5f}, {16, 32, 2.0f}}},
        ApplyCase{"DescendingTopGivesEmptyBand",
                  -1,
                  0,
                  1.0f,
                  1.0f,
                  {{7, 1, 24}, {3, 0, 24}, {9, 0, 48}},
                  {{0, 32, 0.5f}, {16, 40, 4.0f}}},
        ApplyCase{"BandsEndAtTheFrame",
                  -1,
                  0,
                  1.0f,
                  1.0f,
                  {{250, 1, 24}, {255, 0, 24}, {255, 0, 48}},
                  {{0, 1004, 0.5f}, {1004, 1024, 2.0f}}}),
    [](const ::testing::TestParamInfo<ApplyCase> &info) {
      return info.param.name;
    });

TEST(DrcApply, DisabledOrInvalidChannelLeavesSpectrum) {
  aacd_drc_ctx drc = fresh_drc();
  // These levels would scale by 0.5^(48/24) = 0.25, turning 3.0 into 0.75, so a call that wrongly
  // took effect would be noticed.
  aacd_drc_set_params(&drc, 108, 60, 0.0f, 0.0f);
  std::vector<float> spectrum(1024, 3.0f);
  // Both out-of-range channels are tried while DRC is still enabled; otherwise the disabled check
  // could hide a missing range check.
  aacd_drc_apply(&drc, spectrum.data(), 2);
  aacd_drc_apply(&drc, spectrum.data(), -1);
  drc.enabled = 0;
  aacd_drc_apply(&drc, spectrum.data(), 0);
  for (float v : spectrum) ASSERT_EQ(v, 3.0f);
}

}  // namespace
