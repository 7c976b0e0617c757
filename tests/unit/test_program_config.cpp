// SPDX-License-Identifier: BSD-2-Clause
// Program configuration elements: complete reading, program selection,
// adoption and rejection, and the caller's external configuration.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitwriter.h"
#include "channel/channel_map.h"
#include "channel/program_config.h"
#include "syntax_writer.h"

namespace {

using syntax::ElementList;
using syntax::Pce;
using syntax::put_pce;

// Each test writes a program configuration element with put_pce, hands the bytes to
// aacd_get_prog_config on an initialised decoder state, and compares the answer and the stored
// configuration with what was written. The sentinel behind the element shows whether the parser
// stopped exactly at its end. Decoder::parse clears only pce_adopted and mc_info, so
// selected_program and program_config carry over, and repeated calls on one Decoder act like
// successive elements of one stream.
constexpr uint32_t kSentinel = 0x5A3;  // 12 bits after the element

// The memory blocks are vectors of uint64_t so that they are aligned for the structures laid over
// them. The state pointer points into instance, so a copied Decoder would still refer to the
// memory of the first one. The input is a member because reading goes on after parse() has
// returned.
struct Decoder {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  std::vector<uint8_t> input;
  aacd_dec_state *state = nullptr;

  explicit Decoder(bool ignore_stream_pce = false) {
    aacd_init_param param = {};
    param.memory_mode = 1;
    param.ignore_stream_pce = ignore_stream_pce ? 1 : 0;
    const aacd_handle handle = {instance.data(), work.data()};
    EXPECT_EQ(aacd_Init(&handle, &param), AACD_OK);
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
  }
  aacd_bitinput_ctx *reader() { return state->bitinput; }

  // Reads one PCE (after its id) from a fresh input holding p and a
  // sentinel; returns the parser's answer.
  int32_t parse(const Pce &p) {
    BitWriter w;
    put_pce(w, p);
    w.put(kSentinel, 12);
    input = w.data();
    state->bitinput = aacd_bitinput_create(state);
    aacd_bitinput_set_input_buffer(state->bitinput, input.data(),
                                   static_cast<uint32_t>(input.size()), 0);
    // The element id is taken here because aacd_get_prog_config starts at the tag that follows it.
    EXPECT_EQ(aacd_get_bits(reader(), 3), static_cast<uint32_t>(AACD_ID_PCE));
    state->pce_adopted = 0;
    // A program configuration is refused once mc_info counts a channel, so this reset has to come
    // before the parser call.
    aacd_reset_mc_info(&state->mc_info, 0);
    return aacd_get_prog_config(&state->program_config, state);
  }
  // Consumes the sentinel, so it can be asked once per parse. A parser that went one bit too far
  // would see 1011 0100 011 at the start instead of 0101 1010 0011, and the comparison fails.
  bool read_whole_element() { return aacd_get_bits(reader(), 12) == kSentinel; }
};

// An element list holds pairs of (channel pair flag, tag): {0, 1} is a single channel element with
// tag 1, {1, 6} a pair with tag 6. Fields not set keep the defaults of Pce, which the adoption
// test expects to be object type 1 and sampling index 3.
Pce with_front(uint32_t tag, ElementList front) {
  Pce p;
  p.tag = tag;
  p.front = std::move(front);
  return p;
}

struct PceCase {
  std::string name;
  Pce pce;
  bool adopted;
};

// GoogleTest finds this by name and prints the case name in failures instead of the raw bytes of
// the structure.
void PrintTo(const PceCase &c, std::ostream *os) { *os << c.name; }

PceCase rejected(std::string name, Pce p) {
  return PceCase{std::move(name), std::move(p), false};
}

// Adopted layouts have one single, two singles or one pair in front, thus at most two channels.
// Each rejected case departs from such a layout in one respect, so a failure points at the check
// concerned.
std::vector<PceCase> pce_cases() {
  std::vector<PceCase> cases;
  cases.push_back({"OneSingle", with_front(3, {{0, 1}}), true});
  Pce two = with_front(4, {{0, 1}, {0, 2}});
  two.mono = 1;
  two.stereo = 2;
  two.matrix = 3;
  two.pseudo_surround = 1;
  two.comment = "two singles";
  cases.push_back({"TwoSinglesWithMixdowns", two, true});
  Pce pair = with_front(15, {{1, 6}});
  pair.assoc_data = {1, 2};
  pair.valid_cc = {{1, 9}, {0, 10}};
  cases.push_back({"PairWithDataAndCoupling", pair, true});

  cases.push_back(rejected("SingleAndPair", with_front(1, {{0, 1}, {1, 2}})));
  cases.push_back(rejected("TwoPairs", with_front(1, {{1, 1}, {1, 2}})));
  Pce main_profile = with_front(1, {{0, 1}});
  main_profile.object_type = 0;
  cases.push_back(rejected("MainProfile", main_profile));
  Pce other_rate = with_front(1, {{0, 1}});
  other_rate.sfi = 4;
  cases.push_back(rejected("OtherSamplingIndex", other_rate));
  cases.push_back(rejected("NoElements", with_front(1, {})));
  Pce side = with_front(1, {{0, 1}});
  side.side = {{0, 2}};
  cases.push_back(rejected("SideElement", side));
  // The lists end on a byte boundary, so a misread LFE entry (they carry
  // no flag) cannot hide in the alignment before the comment.
  Pce lfe = with_front(1, {{0, 1}, {0, 2}});
  lfe.lfe = {3};
  // With this entry the lists end at bit 56, counted from the id: 37 bits up to the mixdown flags,
  // then 10 for the front, 4 for the LFE and 5 here. An extra flag bit for the LFE would give 57,
  // and alignment would move the comment a whole byte.
  lfe.valid_cc = {{0, 9}};
  lfe.comment = "five point one";
  cases.push_back(rejected("LfeElement", lfe));
  return cases;
}

class PceAdoption : public ::testing::TestWithParam<PceCase> {};

TEST_P(PceAdoption, ReadsWholeElementAndAdoptsOnlySupportedLayouts) {
  const PceCase &c = GetParam();
  Decoder d;
  // Taken before parsing, since the parser is given the stored configuration itself as its target
  // and a rejected element must leave it as it was.
  const aacd_prog_config before = d.state->program_config;
  const int32_t result = d.parse(c.pce);
  EXPECT_TRUE(d.read_whole_element());
  // Holds for rejected cases too: the first element selects the program whether or not it is
  // adopted.
  EXPECT_EQ(d.state->selected_program, static_cast<int32_t>(c.pce.tag));

  if (!c.adopted) {
    EXPECT_EQ(result, -1);
    EXPECT_EQ(d.state->pce_adopted, 0);
    EXPECT_EQ(d.state->default_config_pending, 1);
    EXPECT_EQ(std::memcmp(&before, &d.state->program_config, sizeof(before)),
              0);
    return;
  }
  EXPECT_EQ(result, static_cast<int32_t>(c.pce.tag));
  EXPECT_EQ(d.state->pce_adopted, 1);
  EXPECT_EQ(d.state->default_config_pending, 0);
  const aacd_prog_config &pc = d.state->program_config;
  EXPECT_EQ(pc.object_type, 1);
  EXPECT_EQ(pc.sampling_frequency_index, 3);
  ASSERT_EQ(pc.front.num_elements, static_cast<int32_t>(c.pce.front.size()));
  for (size_t i = 0; i < c.pce.front.size(); ++i) {
    EXPECT_EQ(pc.front.is_cpe[i], static_cast<int32_t>(c.pce.front[i].first));
    EXPECT_EQ(pc.front.tag_select[i],
              static_cast<int32_t>(c.pce.front[i].second));
  }
  ASSERT_EQ(pc.assoc_data.num_elements,
            static_cast<int32_t>(c.pce.assoc_data.size()));
  for (size_t i = 0; i < c.pce.assoc_data.size(); ++i) {
    // Associated data entries carry no flag in the stream, so the parser has to store 0.
    EXPECT_EQ(pc.assoc_data.is_cpe[i], 0);
    EXPECT_EQ(pc.assoc_data.tag_select[i],
              static_cast<int32_t>(c.pce.assoc_data[i]));
  }
  ASSERT_EQ(pc.valid_cc.num_elements,
            static_cast<int32_t>(c.pce.valid_cc.size()));
  for (size_t i = 0; i < c.pce.valid_cc.size(); ++i) {
    EXPECT_EQ(pc.valid_cc.is_cpe[i],
              static_cast<int32_t>(c.pce.valid_cc[i].first));
    EXPECT_EQ(pc.valid_cc.tag_select[i],
              static_cast<int32_t>(c.pce.valid_cc[i].second));
  }
  // A negative number in Pce means the mixdown is absent. The numbers are compared only when
  // present.
  EXPECT_EQ(pc.mono_mixdown.present, c.pce.mono >= 0);
  EXPECT_EQ(pc.stereo_mixdown.present, c.pce.stereo >= 0);
  EXPECT_EQ(pc.matrix_mixdown.present, c.pce.matrix >= 0);
  if (c.pce.mono >= 0) {
    EXPECT_EQ(pc.mono_mixdown.element, c.pce.mono);
  }
  if (c.pce.stereo >= 0) {
    EXPECT_EQ(pc.stereo_mixdown.element, c.pce.stereo);
  }
  if (c.pce.matrix >= 0) {
    EXPECT_EQ(pc.matrix_mixdown.element, c.pce.matrix);
    EXPECT_EQ(pc.matrix_mixdown.pseudo_surround,
              static_cast<int32_t>(c.pce.pseudo_surround));
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(pc.comment)),
            c.pce.comment);
}

INSTANTIATE_TEST_SUITE_P(ProgramConfig, PceAdoption,
                         ::testing::ValuesIn(pce_cases()),
                         [](const ::testing::TestParamInfo<PceCase> &info) {
                           // The name becomes part of the test name, so it must be unique and
                           // without spaces or punctuation.
                           return info.param.name;
                         });

// The first PCE read selects the program; PCEs of other programs are read
// and ignored, even when the selecting PCE itself was rejected.
TEST(ProgramConfig, FirstPceSelectsTheProgram) {
  struct Step {
    Pce pce;
    int32_t result;
    bool adopted;
    int32_t stored_front_tag;  // front tag of the stored configuration
  };
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // In the first case tag 3 selects the program and stores front tag 1; both elements with tag 5
  // return 5 but leave 1 in place, and the next tag 3 replaces it with 4. Only a rejected element
  // returns -1.
  const std::vector<Case> cases = {
      {"OtherProgramIgnored",
       {{with_front(3, {{0, 1}}), 3, true, 1},
        {with_front(5, {{0, 2}}), 5, false, 1},
        {with_front(5, {{1, 3}}), 5, false, 1},
        {with_front(3, {{0, 4}}), 3, true, 4}}},
      {"RejectedFirstPceStillSelects",
       {{with_front(2, {{1, 1}, {1, 2}}), -1, false, 0},
        {with_front(6, {{0, 7}}), 6, false, 0},
        {with_front(2, {{0, 8}}), 2, true, 8}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Decoder d;
    for (const Step &s : c.steps) {
      EXPECT_EQ(d.parse(s.pce), s.result);
      EXPECT_TRUE(d.read_whole_element());
      EXPECT_EQ(d.state->pce_adopted, s.adopted ? 1 : 0);
      EXPECT_EQ(d.state->program_config.front.tag_select[0],
                s.stored_front_tag);
    }
  }
}

TEST(ProgramConfig, IgnoredStreamPcesAreReadButNeverAdopted) {
  Decoder d(/*ignore_stream_pce=*/true);
  // The repeated tag checks that a second match is not adopted either, the new one that a change
  // of program makes no difference.
  for (uint32_t tag : {3u, 3u, 4u}) {
    Pce p = with_front(tag, {{0, 1}});
    p.comment = "ignored";
    EXPECT_EQ(d.parse(p), static_cast<int32_t>(tag));
    EXPECT_TRUE(d.read_whole_element());
    EXPECT_EQ(d.state->selected_program, -1);
    EXPECT_EQ(d.state->pce_adopted, 0);
    EXPECT_EQ(d.state->default_config_pending, 1);
    EXPECT_EQ(d.state->program_config.front.num_elements, 0);
  }
}

TEST(ProgramConfig, PceAfterChannelElementIsRefusedUnread) {
  Decoder d;
  BitWriter w;
  put_pce(w, with_front(9, {{0, 1}}));
  d.input = w.data();
  d.state->bitinput = aacd_bitinput_create(d.state);
  aacd_bitinput_set_input_buffer(d.state->bitinput, d.input.data(),
                                 static_cast<uint32_t>(d.input.size()), 0);
  aacd_get_bits(d.reader(), 3);
  // Stands for a channel element already seen. The test sets up its reader by hand because parse()
  // would reset this count.
  d.state->mc_info.channels = 1;
  EXPECT_EQ(aacd_get_prog_config(&d.state->program_config, d.state), -1);
  EXPECT_EQ(aacd_get_bits(d.reader(), 4), 9u);  // still at the tag
  EXPECT_EQ(d.state->selected_program, -1);
}

// Mixdown numbers and comment bytes the element does not carry keep the
// adopted values; the matrix mixdown is cleared when absent.
TEST(ProgramConfig, FieldsNotCarriedKeepAdoptedValues) {
  Decoder d;
  Pce first = with_front(1, {{0, 1}});
  first.mono = 7;
  first.matrix = 2;
  first.pseudo_surround = 1;
  // 255 is the longest comment an 8-bit length can announce; its terminating zero lands at index
  // 255.
  first.comment = std::string(255, 'x');
  ASSERT_EQ(d.parse(first), 1);
  const aacd_prog_config &pc = d.state->program_config;
  EXPECT_EQ(pc.comment[254], 'x');
  EXPECT_EQ(pc.comment[255], 0);

  Pce second = with_front(1, {{0, 2}});
  second.comment = "ab";
  ASSERT_EQ(d.parse(second), 1);
  EXPECT_EQ(pc.mono_mixdown.present, 0);
  EXPECT_EQ(pc.mono_mixdown.element, 7);
  EXPECT_EQ(pc.matrix_mixdown.present, 0);
  EXPECT_EQ(pc.matrix_mixdown.element, 0);
  EXPECT_EQ(pc.matrix_mixdown.pseudo_surround, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(pc.comment)), "ab");
  // The new comment writes indices 0 and 1 and the zero at 2, so index 3 still holds a byte of the
  // earlier one.
  EXPECT_EQ(pc.comment[3], 'x');
  EXPECT_EQ(pc.front.tag_select[0], 2);
}

TEST(ProgramConfig, ElementListReadsFlagOnlyWhenAsked) {
  struct Case {
    int32_t with_flag;
    int32_t count;
    int32_t stored;  // entries written, bounded by the list capacity
  };
  for (const Case c : {Case{1, 3, 3}, Case{0, 3, 3}, Case{1, 40, 16}}) {
    Decoder d;
    BitWriter w;
    for (int32_t i = 0; i < c.stored; ++i) {
      if (c.with_flag != 0) w.bit(static_cast<uint32_t>(i & 1));
      // Tags run down from 15, so entries differ and a shifted or swapped read shows. With flags,
      // entry 1 is written as 1 followed by 1110.
      w.put(static_cast<uint32_t>(15 - i), 4);
    }
    w.put(kSentinel, 12);
    d.input = w.data();
    d.state->bitinput = aacd_bitinput_create(d.state);
    aacd_bitinput_set_input_buffer(d.state->bitinput, d.input.data(),
                                   static_cast<uint32_t>(d.input.size()), 0);
    // The guard lies behind the list to catch writes past its end. For a count of 40 only 16
    // entries are in the input, so the sentinel also shows that the surplus is not read.
    struct {
      aacd_element_list list;
      int32_t guard[4];
    } target = {};
    target.list.num_elements = c.count;
    // A value no flag can have, so that without flags the function must be seen to write 0 and not
    // merely leave the field alone.
    for (int32_t &i : target.list.is_cpe) i = 5;
    aacd_get_element_list(d.reader(), &target.list, c.with_flag);
    EXPECT_TRUE(d.read_whole_element());
    for (int32_t i = 0; i < c.stored; ++i) {
      EXPECT_EQ(target.list.is_cpe[i], c.with_flag != 0 ? (i & 1) : 0);
      EXPECT_EQ(target.list.tag_select[i], 15 - i);
    }
    for (int32_t g : target.guard) EXPECT_EQ(g, 0);
  }
}

}  // namespace
