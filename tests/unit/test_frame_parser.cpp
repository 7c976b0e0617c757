// SPDX-License-Identifier: BSD-2-Clause
// The raw_data_block loop: data stream delivery, fill elements, refused
// and misplaced elements, the end of the frame and the frame checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitstream/adts_header.h"
#include "bitwriter.h"
#include "frame_parser.h"
#include "spectral/ics_info.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is seed + 7 * i modulo 256, so pattern(3, 5) gives 5, 12, 19. A shorter pattern with the
// same seed is a prefix of a longer one, which the capacity cases use to state what remains after
// a cut.
Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
  return b;
}

// ---------------------------------------------------------------------------
// Elements, each written with its 3-bit id

void dse(BitWriter &w, uint32_t tag, const Bytes &data, bool align = false) {
  // The align flag only announces the padding. The padding itself comes after the count bytes and
  // directly before the data.
  w.put(AACD_ID_DSE, 3).put(tag, 4).bit(align ? 1 : 0);
  const uint32_t n = static_cast<uint32_t>(data.size());
  // A first count byte of 255 is the escape: 265 bytes are written as 255 then 10. Exactly 255
  // bytes still need the second byte, as 0, hence the >= below.
  w.put(std::min(n, 255u), 8);
  if (n >= 255) w.put(n - 255, 8);
  if (align) w.align();
  w.bytes(data);
}

// A fill element of count payload bytes; payload must write exactly them.
void fill(BitWriter &w, uint32_t count,
          const std::function<void(BitWriter &)> &payload = nullptr) {
  w.put(AACD_ID_FIL, 3);
  // Counts up to 14 fit the 4-bit field, and 15 there announces an extra byte holding count - 14.
  // So 15 is sent as 15, 1 and the largest count, 269, as 15, 255.
  if (count >= 15) {
    w.put(15, 4).put(count - 14, 8);
  } else {
    w.put(count, 4);
  }
  const size_t start = w.bit_count();
  if (payload) payload(w);
  // With no payload writer this holds for count 0 only. A mismatch would shift the elements that
  // follow, so it is reported as an error of the test data rather than left to look like a parser
  // failure.
  EXPECT_EQ(w.bit_count() - start, count * 8) << "test payload size";
}

// EXT_FILL_DATA payload of n bytes.
void fill_data(BitWriter &w, uint32_t n, uint32_t nibble = 0,
               uint32_t byte = 0xA5) {
  // Type and nibble share the first byte, so the loop adds n - 1 bytes and n = 1 writes no fill
  // byte at all. Passing another nibble or byte builds the refused payloads.
  w.put(1, 4).put(nibble, 4);
  for (uint32_t i = 1; i < n; ++i) w.put(byte, 8);
}

// EXT_DYNAMIC_RANGE payload of two bytes: one band, nothing optional.
void dynamic_range(BitWriter &w, uint32_t ctl) {
  // 4 + 5 flag bits + 7 makes 16 bits, the two bytes that callers must include in the fill
  // element's count. ctl has to stay below 128.
  w.put(11, 4).bit(0).bit(0).bit(0).bit(0).bit(1).put(ctl, 7);
}

// Opaque extension payload of n bytes.
void other_extension(BitWriter &w, uint32_t type, uint32_t n) {
  // The first byte is the type and four one bits, so n counts it too. Type 11 makes a payload of
  // the dynamic range type whose contents are not laid out as dynamic_range() does.
  w.put(type, 4).put(0xF, 4);
  for (uint32_t i = 1; i < n; ++i) w.put(0xFF, 8);
}

// A single channel element, long window, max_sfb 0: no spectral data.
void sce(BitWriter &w, uint32_t tag, uint32_t id = AACD_ID_SCE) {
  // The element takes 29 bits, id included, so whatever follows it starts off a byte boundary.
  // Passing AACD_ID_LFE as id reuses the same layout for an LFE element.
  w.put(id, 3).put(tag, 4).put(100, 8);  // global_gain
  w.bit(0).put(AACD_ONLY_LONG_SEQUENCE, 2).bit(0).put(0, 6).bit(0);
  w.bit(0).bit(0).bit(0);  // pulse, tns, gain control
}

// A channel pair with common_window 1, max_sfb 0, ms_mask_present 0.
void cpe(BitWriter &w, uint32_t tag) {
  // The window fields are written once because both channels share them; after the mask field each
  // channel adds just its gain and three zero flags. That makes 43 bits in all.
  w.put(AACD_ID_CPE, 3).put(tag, 4).bit(1);
  w.bit(0).put(AACD_ONLY_LONG_SEQUENCE, 2).bit(0).put(0, 6).bit(0);
  w.put(0, 2);
  for (int ch = 0; ch < 2; ++ch) w.put(100, 8).bit(0).bit(0).bit(0);
}

// A PCE with a front list of single channel elements.
void pce(BitWriter &w, uint32_t tag, const std::vector<uint32_t> &front_sces,
         uint32_t object_type = 1) {
  // The value 3 after the object type is the same sampling index that adts_frame() puts in its
  // header. object_type is variable so that a case can build an element the parser rejects.
  w.put(AACD_ID_PCE, 3).put(tag, 4).put(object_type, 2).put(3, 4);
  w.put(static_cast<uint32_t>(front_sces.size()), 4);
  // The counts of the other element lists are all zero, so the entries of front_sces are the only
  // ones that follow.
  w.put(0, 4).put(0, 4).put(0, 2).put(0, 3).put(0, 4);
  w.bit(0).bit(0).bit(0);
  for (uint32_t t : front_sces) w.bit(0).put(t, 4);
  // The padding comes before the comment field, a length byte of 3 and its three characters. It
  // counts from the start of the writer, so its size depends on what was written before this
  // element.
  w.align();
  w.put(3, 8).put('p', 8).put('c', 8).put('e', 8);
}

// The padding makes the input end on the byte that holds END, which stopped_at_end() relies on.
void end(BitWriter &w) { w.put(AACD_ID_END, 3).align(); }

// ---------------------------------------------------------------------------

struct Options {
  // dse_cases() initialises this struct by position, as in {false, 2, 300}, so the order of the
  // fields matters.
  bool drc = false;
  uint16_t dse_buffers = 4;
  uint16_t dse_capacity = 300;
};

// Each data stream buffer is allocated this many bytes longer than the capacity told to the
// parser. run() checks that the extra bytes still hold kGuardByte.
constexpr size_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xEE;

// Calls aacd_dec_parse() directly on an initialised instance. Each frame takes a load() and then a
// run(), and decoder state carries over between frames of one Parser. The state and the list
// entries point into the object's own vectors, so a copy would still refer to the memory of the
// original.
struct Parser {
  // Elements of uint64_t give the block 8-byte alignment, and the + 1 covers a size that is not a
  // multiple of 8.
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  Bytes input;
  std::vector<Bytes> storage;
  aacd_dse_list list = {};
  aacd_dec_state *state = nullptr;

  explicit Parser(const Options &o = Options()) {
    aacd_init_param param = {};
    param.memory_mode = 1;
    param.drc_enable = o.drc ? 1 : 0;
    param.drc_target_level = 100;
    const aacd_handle handle = {instance.data(), work.data()};
    EXPECT_EQ(aacd_Init(&handle, &param), AACD_OK);
    // The instance lies at the start of the caller's memory block, so the cast reaches the
    // internal state that the tests inspect. This has to follow aacd_Init().
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
    // All buffers are allocated before their addresses go into the list; resizing storage later
    // would leave those pointers dangling. With dse_buffers 0 the list has size 0 and no entry is
    // filled in.
    storage.assign(o.dse_buffers, Bytes(o.dse_capacity + kGuard, kGuardByte));
    list.size = o.dse_buffers;
    for (uint16_t i = 0; i < o.dse_buffers; ++i) {
      list.entry[i].buffer = storage[i].data();
      list.entry[i].capacity = o.dse_capacity;
    }
  }
  aacd_bitinput_ctx *reader() { return state->bitinput; }

  // Sets up the reader over bytes as the decode call does; adts marks the
  // input as ADTS with the given header fields already read.
  void load(const Bytes &bytes) {
    // The reader is given a pointer into this copy, so the bytes stay valid until run() whatever
    // becomes of the argument.
    input = bytes;
    state->bitinput = aacd_bitinput_create(state);
    aacd_bitinput_set_input_buffer(state->bitinput, input.data(),
                                   static_cast<uint32_t>(input.size()), 0);
    // Only the results of the previous frame are reset; buffer addresses and capacities stay as
    // the constructor set them.
    list.count = 0;
    for (aacd_dse_buffer &e : list.entry) e.length = 0;
    // The sampling index comes from the state, so one taken over from an earlier frame stays in
    // force here.
    aacd_decoder_setupParameters(state,
                                 state->mc_info.sampling_frequency_index);
  }
  int32_t parse(const BitWriter &w) {
    load(w.data());
    return run();
  }
  int32_t run() {
    const int32_t result = aacd_dec_parse(state, &list);
    // The guard bytes are checked after every parse, whatever its result, so refused and broken
    // frames are covered too.
    for (const Bytes &b : storage) {
      for (size_t i = b.size() - kGuard; i < b.size(); ++i) {
        EXPECT_EQ(b[i], kGuardByte) << "write beyond a data stream buffer";
      }
    }
    // The frame counter advances here, in the test, and only for a result of 1. Calling
    // aacd_dec_parse() directly leaves it unchanged.
    if (result == 1) state->frame_count++;
    return result;
  }
  // The parser read exactly up to the END element at the end of the input.
  bool stopped_at_end() {
    // Both halves are needed: a parser that gives up early also leaves end_of_input at 0, but has
    // not loaded all the bytes.
    return reader()->end_of_input == 0 &&
           reader()->bytes_loaded == input.size();
  }
  // Pairs of tag and data in the order of the list entries. The data is copied because the next
  // frame writes into the same buffers.
  std::vector<std::pair<uint16_t, Bytes>> delivered() const {
    std::vector<std::pair<uint16_t, Bytes>> out;
    for (uint16_t i = 0; i < list.count; ++i) {
      const aacd_dse_buffer &e = list.entry[i];
      out.emplace_back(e.tag, Bytes(e.buffer, e.buffer + e.length));
    }
    return out;
  }
};

using Delivered = std::vector<std::pair<uint16_t, Bytes>>;

// ---------------------------------------------------------------------------
// Data stream elements

struct DseCase {
  std::string name;
  Options options;
  std::function<void(BitWriter &)> elements;
  // One entry for each buffer in use, in the order in which the tags first appear.
  Delivered expected;
};

// GoogleTest finds this overload by argument lookup and prints the case name in messages instead
// of a dump of the object's bytes.
void PrintTo(const DseCase &c, std::ostream *os) { *os << c.name; }

Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<DseCase> dse_cases() {
  const Options two_buffers{false, 2, 300};
  const Options small{false, 4, 100};
  const Options none{false, 0, 300};
  return {
      {"OneElement",
       {},
       [](BitWriter &w) { dse(w, 3, pattern(5, 1)); },
       {{3, pattern(5, 1)}}},
      {"SameTagAccumulates",
       {},
       [](BitWriter &w) {
         dse(w, 3, pattern(2, 1));
         // The second element is appended to the entry that already holds tag 3, so one buffer
         // ends up with 2 + 3 bytes.
         dse(w, 3, pattern(3, 9));
       },
       {{3, concat(pattern(2, 1), pattern(3, 9))}}},
      {"TwoTagsTwoBuffers",
       {},
       [](BitWriter &w) {
         dse(w, 3, pattern(2, 1));
         dse(w, 4, pattern(1, 2));
       },
       {{3, pattern(2, 1)}, {4, pattern(1, 2)}}},
      {"EscapedCountCutAtCapacity",
       small,
       [](BitWriter &w) {
         // Of the 265 bytes 100 are kept. The other 165 must still be consumed, or the element
         // with tag 6 would be looked for in the middle of the data.
         dse(w, 5, pattern(265, 3));
         dse(w, 6, pattern(2, 4));
       },
       {{5, pattern(100, 3)}, {6, pattern(2, 4)}}},
      {"AlignedDataAfterUnalignedStart",
       {},
       [](BitWriter &w) {
         // Together with the 16 header bits of the next element this makes 23 bits, so the
         // alignment is one bit and the data starts at bit 24. Without this element there would be
         // nothing to skip.
         fill(w, 0);  // 7 bits
         dse(w, 2, pattern(3, 5), true);
       },
       {{2, pattern(3, 5)}}},
      {"MoreTagsThanBuffers",
       two_buffers,
       [](BitWriter &w) {
         dse(w, 1, pattern(1, 1));
         dse(w, 2, pattern(1, 2));
         // Both buffers are taken, so this element is dropped, but the frame goes on and the next
         // one with tag 1 still finds its buffer.
         dse(w, 3, pattern(1, 3));
         dse(w, 1, pattern(1, 4));
       },
       {{1, concat(pattern(1, 1), pattern(1, 4))}, {2, pattern(1, 2)}}},
      {"NoBufferOffered",
       none,
       [](BitWriter &w) {
         dse(w, 1, pattern(4, 1));
         // Without a buffer the data has to be skipped in full, here also with an escaped count
         // (255, then 45).
         dse(w, 2, pattern(300, 2));
       },
       {}},
      {"EmptyElementTakesABuffer",
       {},
       [](BitWriter &w) {
         // An element without data still claims an entry, of length 0, so tag 8 lands in the
         // second one.
         dse(w, 7, {});
         dse(w, 8, pattern(1, 1));
       },
       {{7, {}}, {8, pattern(1, 1)}}},
  };
}

class DataStreamElements : public ::testing::TestWithParam<DseCase> {};

TEST_P(DataStreamElements, DeliveredByTagUpToCapacity) {
  const DseCase &c = GetParam();
  Parser p(c.options);
  BitWriter w;
  c.elements(w);
  end(w);
  // The result is -1 even for a good element. The check on the next line shows that parsing got as
  // far as END and did not break off earlier.
  EXPECT_EQ(p.parse(w), -1);  // no channel element
  EXPECT_TRUE(p.stopped_at_end());
  EXPECT_EQ(p.delivered(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(FrameParser, DataStreamElements,
                         ::testing::ValuesIn(dse_cases()),
                         [](const ::testing::TestParamInfo<DseCase> &info) {
                           // The name becomes part of the test's name, so it must be unique in the
                           // suite and made of letters and digits.
                           return info.param.name;
                         });

TEST(FrameParser, DataStreamWithoutListIsDropped) {
  Parser p;
  BitWriter w;
  dse(w, 1, pattern(20, 1));
  end(w);
  p.load(w.data());
  // Called directly because run() always passes the list. The 20 data bytes must be skipped for
  // END to be found.
  EXPECT_EQ(aacd_dec_parse(p.state, nullptr), -1);
  EXPECT_TRUE(p.stopped_at_end());
}

// ---------------------------------------------------------------------------
// Fill elements; a data stream element after the fill element shows
// whether the frame went on.

struct FillCase {
  std::string name;
  bool drc;
  std::function<void(BitWriter &)> element;
  // Whether parsing continues past the element. drc_infos below is compared only when drc is set.
  bool accepted;
  int32_t drc_infos;
};

void PrintTo(const FillCase &c, std::ostream *os) { *os << c.name; }

std::vector<FillCase> fill_cases() {
  return {
      {"FillData", false,
       [](BitWriter &w) { fill(w, 5, [](BitWriter &x) { fill_data(x, 5); }); },
       true, 0},
      {"WrongFillByte", false,
       [](BitWriter &w) {
         fill(w, 3, [](BitWriter &x) {
           // The last byte differs from the 0xA5 fill value in one bit, so every byte must be
           // checked and not just the first.
           x.put(1, 4).put(0, 4).put(0xA5, 8).put(0xA4, 8);
         });
       },
       false, 0},
      {"WrongFillNibble", false,
       [](BitWriter &w) {
         fill(w, 2, [](BitWriter &x) { fill_data(x, 2, 3); });
       },
       false, 0},
      {"EscapedCountOf14", false,
       [](BitWriter &w) {
         fill(w, 14, [](BitWriter &x) { fill_data(x, 14); });
       },
       true, 0},
      {"LargestCount", false,
       [](BitWriter &w) {
         // 269 is 14 + 255, the most that the escaped count can express.
         fill(w, 269, [](BitWriter &x) { fill_data(x, 269); });
       },
       true, 0},
      {"OtherExtensionSkipped", false,
       [](BitWriter &w) {
         fill(w, 10, [](BitWriter &x) { other_extension(x, 13, 10); });
       },
       true, 0},
      {"DynamicRangeSkippedWithoutDrc", false,
       [](BitWriter &w) {
         // The type is that of a dynamic range payload, but with the feature off its contents must
         // be passed over by size alone.
         fill(w, 6, [](BitWriter &x) { other_extension(x, 11, 6); });
       },
       true, 0},
      {"EmptyFill", false, [](BitWriter &w) { fill(w, 0); }, true, 0},
      {"DynamicRangeThenFillData", true,
       [](BitWriter &w) {
         // The first payload uses two of the three bytes, and the one left over is a fill payload
         // consisting of its header byte only.
         fill(w, 3, [](BitWriter &x) {
           dynamic_range(x, 1);
           fill_data(x, 1);
         });
       },
       true, 1},
      {"DynamicRangeThenWrongFillData", true,
       [](BitWriter &w) {
         // The dynamic range payload precedes the wrong bytes, so it is already counted when the
         // element is refused: one record in a failed frame.
         fill(w, 5, [](BitWriter &x) {
           dynamic_range(x, 1);
           fill_data(x, 3, 0, 0x00);
         });
       },
       false, 1},
      {"DynamicRangeThenOtherExtension", true,
       [](BitWriter &w) {
         fill(w, 6, [](BitWriter &x) {
           dynamic_range(x, 1);
           other_extension(x, 2, 4);
         });
       },
       true, 1},
      {"TwoDynamicRangePayloads", true,
       [](BitWriter &w) {
         fill(w, 4, [](BitWriter &x) {
           dynamic_range(x, 1);
           dynamic_range(x, 2);
         });
       },
       true, 2},
      {"DynamicRangeInTwoFillElements", true,
       [](BitWriter &w) {
         // Records add up across the fill elements of a frame, giving the same count as two
         // payloads in a single element.
         fill(w, 2, [](BitWriter &x) { dynamic_range(x, 1); });
         fill(w, 2, [](BitWriter &x) { dynamic_range(x, 2); });
       },
       true, 2},
  };
}

class FillElements : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillElements, PayloadsConsumedAndChecked) {
  const FillCase &c = GetParam();
  Options o;
  o.drc = c.drc;
  Parser p(o);
  BitWriter w;
  c.element(w);
  dse(w, 9, {0x42});
  end(w);
  // Twice: the records of dynamic range information are per frame.
  for (int frame = 0; frame < 2; ++frame) {
    // The result is -1 for accepted and refused elements alike, since there is no channel element.
    // The error flags and the stopping point tell them apart.
    EXPECT_EQ(p.parse(w), -1);
    EXPECT_EQ(p.state->frame_error_flags != 0, !c.accepted);
    EXPECT_EQ(p.stopped_at_end(), c.accepted);
    const Delivered probe = {{9, {0x42}}};
    // The data stream element comes after the fill element, so a refused fill must leave the list
    // empty.
    EXPECT_EQ(p.delivered(), c.accepted ? probe : Delivered());
    if (c.drc) {
      EXPECT_EQ(p.state->drc->info_count, c.drc_infos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FrameParser, FillElements,
                         ::testing::ValuesIn(fill_cases()),
                         [](const ::testing::TestParamInfo<FillCase> &info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// Whole frames

struct FrameCase {
  std::string name;
  std::function<void(BitWriter &)> elements;
  int32_t result;
  Delivered delivered;
  // Channel count in the state after the parse. It is compared for failing frames too, where it
  // shows how far the layout got.
  int32_t channels;
};

void PrintTo(const FrameCase &c, std::ostream *os) { *os << c.name; }

std::vector<FrameCase> frame_cases() {
  return {
      {"Mono", [](BitWriter &w) { sce(w, 0); }, 1, {}, 1},
      {"MonoWithFillAndData",
       [](BitWriter &w) {
         sce(w, 0);
         fill(w, 4, [](BitWriter &x) { fill_data(x, 4); });
         dse(w, 2, pattern(3, 1));
       },
       1,
       {{2, pattern(3, 1)}},
       1},
      {"Stereo", [](BitWriter &w) { cpe(w, 1); }, 1, {}, 2},
      {"DualMono",
       [](BitWriter &w) {
         // Two single channel elements and no PCE are accepted as two channels.
         sce(w, 1);
         sce(w, 2);
       },
       1,
       {},
       2},
      {"CouplingElementRefused",
       [](BitWriter &w) {
         sce(w, 0);
         // The 12 zero bits only give the element some content. Parsing ends at this element, so
         // the data stream after it is not delivered.
         w.put(AACD_ID_CCE, 3).put(0, 12);
         dse(w, 9, {0x42});
       },
       -1,
       {},
       1},
      {"LfeWithoutLayoutRefused",
       [](BitWriter &w) { sce(w, 0, AACD_ID_LFE); },
       -1,
       {},
       0},
      {"PceBeforeChannels",
       [](BitWriter &w) {
         pce(w, 1, {4});
         sce(w, 4);
       },
       1,
       {},
       1},
      {"PceNotMatchingChannels",
       [](BitWriter &w) {
         // The PCE announces tag 4 and the channel carries tag 5. The mismatch gives result 0
         // without stopping the parse, so the data stream element is still delivered.
         pce(w, 1, {4});
         sce(w, 5);
         dse(w, 9, {0x42});
       },
       0,
       {{9, {0x42}}},
       1},
      {"PceAfterChannelElement",
       [](BitWriter &w) {
         sce(w, 4);
         // Unlike a mismatch of tags, a PCE after a channel element ends the parse at once: the
         // result is also 0, but the data stream element is not reached.
         pce(w, 1, {4});
         dse(w, 9, {0x42});
       },
       0,
       {},
       1},
      {"RejectedPce",
       [](BitWriter &w) {
         // Object type 2 makes the parser reject the PCE, and the channel count stays 0 although a
         // matching channel element follows.
         pce(w, 1, {4}, 2);
         sce(w, 4);
       },
       0,
       {},
       0},
      {"OnlyDataElements",
       [](BitWriter &w) { dse(w, 1, pattern(2, 1)); },
       -1,
       {{1, pattern(2, 1)}},
       0},
  };
}

class Frames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(Frames, ResultAndChannels) {
  const FrameCase &c = GetParam();
  Parser p;
  BitWriter w;
  c.elements(w);
  end(w);
  EXPECT_EQ(p.parse(w), c.result);
  EXPECT_EQ(p.delivered(), c.delivered);
  EXPECT_EQ(p.state->mc_info.channels, c.channels);
  // A failing frame may stop early or run to END depending on the case, so the stopping point is
  // required only of good ones.
  if (c.result == 1) {
    EXPECT_TRUE(p.stopped_at_end());
  }
}

INSTANTIATE_TEST_SUITE_P(FrameParser, Frames,
                         ::testing::ValuesIn(frame_cases()),
                         [](const ::testing::TestParamInfo<FrameCase> &info) {
                           return info.param.name;
                         });

// Per-frame fields are cleared at each frame start; the layout carries over.
TEST(FrameParser, EachFrameStartsAfresh) {
  // One Parser serves all three frames, because the test is about what is kept and what is cleared
  // between them.
  Parser p;
  BitWriter stereo;
  cpe(stereo, 1);
  end(stereo);
  // The later expectations build on this stereo frame having been accepted, hence ASSERT.
  ASSERT_EQ(p.parse(stereo), 1);
  EXPECT_EQ(p.state->cpe_seen, 1);

  BitWriter with_pce;
  pce(with_pce, 1, {4});
  sce(with_pce, 4);
  end(with_pce);
  EXPECT_EQ(p.parse(with_pce), -2);  // stereo before, mono now
  EXPECT_EQ(p.state->pce_adopted, 1);
  EXPECT_EQ(p.state->cpe_seen, 0);

  BitWriter bad_fill;
  cpe(bad_fill, 1);
  // The single payload byte has nibble 1, which makes the fill element invalid after a good
  // channel pair.
  fill(bad_fill, 1, [](BitWriter &x) { fill_data(x, 1, 1); });
  end(bad_fill);
  EXPECT_EQ(p.parse(bad_fill), -1);
  EXPECT_EQ(p.state->pce_adopted, 0);
  // Compared for equality, so a flag left over from an earlier frame or set for another reason
  // would fail the test.
  EXPECT_EQ(p.state->frame_error_flags, AACD_FERR_FILL_DATA);
}

// The loop ends where the input ends, and the frame is still checked.
TEST(FrameParser, InputExhausted) {
  Options o;
  o.dse_capacity = 50;
  Parser p(o);
  BitWriter w;
  sce(w, 0);
  dse(w, 3, pattern(200, 1));
  Bytes cut = w.data();
  // The full input is about 206 bytes, of which 16 remain. The headers take 45 bits of those,
  // leaving roughly ten of the 200 data bytes and no END element.
  cut.resize(cut.size() - 190);
  p.load(cut);
  EXPECT_EQ(p.run(), 1);
  EXPECT_EQ(p.reader()->end_of_input, 1u);
  ASSERT_EQ(p.list.count, 1);
  // The length is the capacity of 50 although fewer data bytes were present: it follows the
  // announced count and the capacity, not the amount of input left.
  EXPECT_EQ(p.list.entry[0].length, 50);
}

// ---------------------------------------------------------------------------
// ADTS frames: frame length and CRC

// A protected span: bits from the element's tag on, completed with zeros to
// a minimum length (channel elements) or taken whole (0).
struct Span {
  // All three values are in bits, and start is counted from the beginning of the frame.
  size_t start, count, minimum;
};

// Writes an element and records its protected span.
void protect(BitWriter &w, std::vector<Span> &spans, size_t minimum,
             const std::function<void(BitWriter &)> &element) {
  // Taken before the element is written; element must therefore write exactly one element,
  // starting with its 3-bit id.
  const size_t start = w.bit_count() + 3;  // after id_syn_ele
  element(w);
  spans.push_back({start, w.bit_count() - start, minimum});
}

// An ADTS frame of PCE, SCE, DSE, FIL and END; the frame length field says
// length_delta bytes more than the real length.
Bytes adts_frame(bool protection, int length_delta) {
  BitWriter w;
  // The last bit of this line is inverted: 1 means that the frame has no CRC.
  w.put(0xFFF, 12).bit(0).put(0, 2).bit(protection ? 0 : 1);
  w.put(1, 2).put(3, 4).bit(0).put(1, 3).bit(0).bit(0).bit(0).bit(0);
  const size_t length_pos = w.bit_count();
  // The length is written as zero and patched below, once the size of the whole frame is known.
  w.put(0, 13).put(0x7FF, 11).put(0, 2);
  // This is bit 56, so the CRC occupies bytes 7 and 8 when present. Being two whole bytes, it does
  // not alter the padding inside the elements.
  const size_t crc_pos = w.bit_count();
  if (protection) w.put(0, 16);

  // The first span is the header up to the CRC field, which itself belongs to no span. The fill
  // element and END are written without protect() and so stay out of the CRC.
  std::vector<Span> spans = {{0, 56, 0}};
  protect(w, spans, 0, [](BitWriter &x) { pce(x, 2, {0}); });
  protect(w, spans, 192, [](BitWriter &x) { sce(x, 0); });
  protect(w, spans, 0, [](BitWriter &x) { dse(x, 6, pattern(30, 7)); });
  fill(w, 2, [](BitWriter &x) { fill_data(x, 2); });
  end(w);

  const size_t length = w.bit_count() / 8;
  // Must come before the CRC is computed, because the length field lies inside the first span. The
  // detour through int lets length_delta be negative.
  w.patch(length_pos,
          static_cast<uint32_t>(static_cast<int>(length) + length_delta), 13);
  if (protection) {
    BitCrc16 crc;
    for (const Span &span : spans) {
      crc.bits(w, span.start, span.count);
      // The zeros enter the CRC only and are not in the frame. The SCE span has 26 bits, so 166
      // zeros bring it up to 192.
      if (span.count < span.minimum) crc.zeros(span.minimum - span.count);
    }
    w.patch(crc_pos, crc.value(), 16);
  }
  return w.data();
}

// One ADTS frame through the decode call of a fresh instance, with four
// data-stream buffers: what the caller sees of the parser's frame checks.
struct AdtsDecode {
  int32_t code = -1;
  uint32_t error = 0;
  aacd_stream_info info{};
  Delivered delivered;
};

// Goes through the public calls, unlike Parser, so header reading and the mapping to return codes
// are covered as well. The memory is new for each call, which makes every frame the first of its
// stream.
AdtsDecode decode_adts(const Bytes &frame) {
  std::vector<uint64_t> instance(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work(AACD_WORK_SIZE / 8 + 1);
  const aacd_handle handle = {instance.data(), work.data()};
  aacd_init_param init{};
  init.memory_mode = 1;
  EXPECT_EQ(aacd_Init(&handle, &init), AACD_OK);

  std::vector<int16_t> pcm[2];
  for (auto &channel : pcm) channel.assign(AACD_FRAME_LENGTH, 0);
  void *pcm_start[2] = {pcm[0].data(), pcm[1].data()};
  void *pcm_end[2] = {};
  // The size of these buffers must agree with dse_capacity below.
  std::vector<Bytes> storage(4, Bytes(300));
  uint8_t *dse_buf[4];
  for (size_t i = 0; i < 4; ++i) dse_buf[i] = storage[i].data();
  aacd_decode_param param{};
  aacd_input_stream input{};
  input.data = frame.data();
  input.size = static_cast<uint32_t>(frame.size());
  input.pcm = pcm_start;
  input.pcm_capacity = AACD_FRAME_LENGTH * 2;
  input.dse_count = 4;
  input.dse_buf = dse_buf;
  input.dse_capacity = 300;
  aacd_pcm_output output{};
  output.pcm_end = pcm_end;

  AdtsDecode r;
  r.code = aacd_Decode(&handle, &param, &input, &r.info, &output);
  // Read straight after the decode call from the same handle; it tells apart warnings that share
  // one return code.
  r.error = aacd_GetErrorFactor(&handle);
  // Entry i combines three places: the tag from the stream info, the length from the output struct
  // and the data from buffer i.
  for (uint16_t i = 0; i < r.info.dse_used; ++i) {
    r.delivered.emplace_back(
        r.info.dse_tag[i],
        Bytes(dse_buf[i], dse_buf[i] + output.dse_length[i]));
  }
  return r;
}

// A wrong crc_check is a warning on a decoded frame (it takes precedence
// over the start-up warning); a frame length that differs from the header's
// fails the frame.
TEST(FrameParser, AdtsFrameLengthAndCrc) {
  struct Case {
    std::string name;
    bool protection;
    int length_delta;
    bool corrupt_crc;
    int32_t code;
    uint32_t error;
  };
  const Case cases[] = {
      {"Unprotected", false, 0, false, AACD_WARNING, AACD_WARN_STARTUP},
      {"Protected", true, 0, false, AACD_WARNING, AACD_WARN_STARTUP},
      {"ProtectedWrongCrc", true, 0, true, AACD_WARNING, AACD_WARN_CRC},
      {"FrameLongerThanHeaderSays", false, -1, false, AACD_ERROR,
       AACD_ERR_SYNTAX},
      {"FrameShorterThanHeaderSays", false, 1, false, AACD_ERROR,
       AACD_ERR_SYNTAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes frame = adts_frame(c.protection, c.length_delta);
    if (c.corrupt_crc) frame[7] ^= 0x01;  // low byte of crc_check
    const AdtsDecode r = decode_adts(frame);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.error, c.error);
    // For frames that fail, only the code and the error are compared.
    if (c.code == AACD_WARNING) {
      EXPECT_EQ(r.info.crc_present, c.protection ? 1 : 0);
      EXPECT_EQ(r.info.pce_adopted, 1);
      EXPECT_EQ(r.delivered, (Delivered{{6, pattern(30, 7)}}));
    }
  }
}

// Arbitrary bytes must never make the parser touch memory it does not own
// (run under the sanitizers) nor loop forever.
TEST(FrameParser, ArbitraryInputIsSafe) {
  // A fixed start value makes failures repeatable. The sequence runs on across the rounds, so each
  // one gets different bytes.
  uint32_t seed = 12345;
  for (int round = 0; round < 300; ++round) {
    Options o;
    o.drc = (round & 1) != 0;
    // Capacities run from 0 to 39 and input lengths from 1 to 97, so empty buffers and very short
    // inputs are included. Odd rounds have dynamic range control on.
    o.dse_capacity = static_cast<uint16_t>(round % 40);
    Parser p(o);
    Bytes bytes(1 + static_cast<size_t>(round % 97));
    for (uint8_t &b : bytes) {
      seed = seed * 1664525u + 1013904223u;
      // The top byte is used because the low bits of such a generator repeat after short periods.
      b = static_cast<uint8_t>(seed >> 24);
    }
    p.load(bytes);
    const int32_t result = p.run();
    // Any of the results from -2 to 1 will do for random input; run() has also checked the guard
    // bytes by now.
    EXPECT_GE(result, -2);
    EXPECT_LE(result, 1);
  }
}

}  // namespace
