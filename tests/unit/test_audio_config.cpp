// SPDX-License-Identifier: BSD-2-Clause
// The AudioSpecificConfig parser that aacdec's MP4 reader and the aaclcdec
// element share: the fields it reads from configurations laid out field by
// field after ISO/IEC 14496-3, and what it reports for bytes that end early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tools/audio_config.h"
#include "bitwriter.h"

namespace {

using aacdec::AudioConfig;
using aacdec::ParseAudioConfig;

// Configurations are composed one syntax element at a time, parsed, and the result compared as a
// line of text. AscWriter's methods append bits and return the writer, so a chain of calls must
// follow the order of the bitstream; nothing checks it. Bytes pads the result to whole bytes,
// Fields turns the parsed AudioConfig into text, and the table pairs the two with the expected
// completeness. Input that ends early is still compared field by field, because the parser keeps
// what it read before the end. The first constants are object types and rate indices, the last
// three flags for Ga that can be combined.
constexpr uint32_t kLowComplexity = 2;
constexpr uint32_t kSbr = 5;
constexpr uint32_t kScalable = 6;
constexpr uint32_t kPs = 29;
constexpr uint32_t kUsac = 42;
constexpr uint32_t kIndex48000 = 3;
constexpr uint32_t kIndex44100 = 4;
constexpr uint32_t kIndex24000 = 6;
constexpr uint32_t kExplicitRate = 15;
constexpr unsigned kFrame960 = 1;
constexpr unsigned kCoreCoder = 2;
constexpr unsigned kExtension = 4;

// Writes an AudioSpecificConfig a syntax element at a time.
class AscWriter {
 public:
  AscWriter& ObjectType(uint32_t type) {
    // Types above 30 do not fit the 5-bit field and are escaped: 42 is written as 31 and then 42 -
    // 32 = 10 in six bits. 31 is the escape itself and must not be passed, as type - 32 would
    // wrap.
    if (type > 30) {
      w_.put(31, 5).put(type - 32, 6);  // audioObjectTypeExt
    } else {
      w_.put(type, 5);
    }
    return *this;
  }
  AscWriter& Rate(uint32_t index, uint32_t explicit_rate = 0) {
    w_.put(index, 4);
    if (index == kExplicitRate) w_.put(explicit_rate, 24);
    return *this;
  }
  AscWriter& Channels(uint32_t configuration) {
    w_.put(configuration, 4);
    return *this;
  }
  // audioObjectType, samplingFrequencyIndex, channelConfiguration.
  AscWriter& Header(uint32_t type, uint32_t index, uint32_t configuration) {
    return ObjectType(type).Rate(index).Channels(configuration);
  }
  // The flags at the start of GASpecificConfig: kFrame960, kCoreCoder and
  // kExtension set frameLengthFlag, dependsOnCoreCoder and extensionFlag.
  AscWriter& Ga(unsigned flags = 0) {
    w_.put((flags & kFrame960) != 0, 1).put((flags & kCoreCoder) != 0, 1);
    // The delay sits between the second and third flags. A parser that did not step over it would
    // take its first bit for extensionFlag and lose its place for what follows.
    if ((flags & kCoreCoder) != 0) w_.put(0x2AAA, 14);  // coreCoderDelay
    w_.put((flags & kExtension) != 0, 1);
    return *this;
  }
  // A program_config_element of these front elements (true: a channel
  // pair), `side` and `back` single channels, `lfe` LFE elements and
  // `comment_bytes` bytes of comment.
  AscWriter& Pce(const std::vector<bool>& front, uint32_t side = 0,
                 uint32_t back = 0, uint32_t lfe = 0,
                 uint32_t comment_bytes = 0) {
    // The counts come first and the element lists after them in the same order, so the parser must
    // keep the counts to know how many entries to read. Front, side and back entries take five
    // bits, a pair flag and a tag; LFE entries take four, having no pair flag.
    w_.put(0, 4).put(1, 2).put(kIndex44100, 4);  // tag, profile, rate
    w_.put(static_cast<uint32_t>(front.size()), 4).put(side, 4).put(back, 4);
    w_.put(lfe, 2).put(0, 3).put(0, 4);  // no data or coupling elements
    w_.put(0, 3);                        // no mixdowns
    uint32_t tag = 0;
    for (bool is_cpe : front) w_.put(is_cpe, 1).put(tag++, 4);
    for (uint32_t i = 0; i < side + back; ++i) w_.put(0, 1).put(tag++, 4);
    for (uint32_t i = 0; i < lfe; ++i) w_.put(i, 4);
    // Alignment counts from the start of the whole configuration, which is where the writer began.
    // The comment's byte count is written even when it is 0.
    w_.align().put(comment_bytes, 8);
    for (uint32_t i = 0; i < comment_bytes; ++i) w_.put('c', 8);
    return *this;
  }
  AscWriter& Bits(uint32_t value, int count) {
    w_.put(value, count);
    return *this;
  }
  // The SBR (and PS) signalling after the core's configuration.
  AscWriter& SyncExtension(bool sbr_present, uint32_t index, bool ps = false) {
    w_.put(0x2B7, 11).put(kSbr, 5).put(sbr_present, 1);
    // With the flag at 0 the extension ends here: neither a rate nor PS follows, and the index and
    // ps arguments are ignored.
    if (!sbr_present) return *this;
    w_.put(index, 4);
    if (ps) w_.put(0x548, 11).put(1, 1);
    return *this;
  }
  std::vector<uint8_t> Bytes() const {
    // The padding goes into a copy, so the writer itself keeps its bit position and stays
    // unchanged by this const method.
    BitWriter padded = w_;
    return padded.align().data();
  }

 private:
  BitWriter w_;
};

// The parsed fields in a line, so that a case states all of them.
std::string Fields(const AudioConfig& c) {
  std::string text = "type " + std::to_string(c.object_type);
  // The core type is shown where it differs, as with SBR or PS signalled in front: type 5 with an
  // LC core reads "type 5 core 2". Flags appear when set, so an unexpected one changes the text as
  // well.
  if (c.core_object_type != c.object_type) {
    text += " core " + std::to_string(c.core_object_type);
  }
  text += ", " + std::to_string(c.sampling_rate) + " Hz, channels " +
          std::to_string(c.channel_configuration);
  if (c.frame_length_960) text += ", 960";
  if (c.depends_on_core_coder) text += ", core coder";
  if (c.has_program_config) {
    const aacdec::ProgramConfig& p = c.program_config;
    text += ", PCE front " + std::to_string(p.front.num_elements) + " side " +
            std::to_string(p.side.num_elements) + " back " +
            std::to_string(p.back.num_elements) + " lfe " +
            std::to_string(p.lfe.num_elements) + ": " +
            std::to_string(p.channels) + " ch";
  }
  if (c.sbr) text += ", SBR " + std::to_string(c.extension_sampling_rate);
  if (c.ps) text += ", PS";
  if (!c.header_complete) text += ", header cut";
  return text;
}

struct Case {
  const char* name;
  std::vector<uint8_t> bytes;
  // False when the parser is expected to report an early end; fields then lists what it had read
  // by that point.
  bool complete;
  const char* fields;
};

std::vector<uint8_t> FirstBytes(std::vector<uint8_t> bytes, size_t count) {
  // count must not exceed the size, since resize would otherwise append zero bytes where a cut is
  // meant.
  bytes.resize(count);
  return bytes;
}

TEST(AudioConfig, ReadsTheFieldsOfEachLayout) {
  // These bits come to 13 + 3 + 39 = 55, aligned to 56, and a comment count of 8 makes eight
  // bytes. Dropping the last byte therefore removes just the comment count, and the case expects
  // no PCE to be reported at all.
  const std::vector<uint8_t> stereo_pce =
      AscWriter()
          .Header(kLowComplexity, kIndex44100, 0)
          .Ga()
          .Pce({true})
          .Bytes();
  // Bits past the end read as 0, which explains the cut cases. 0x12 holds type 2 and the index
  // bits 010; a missing 0 makes it 0100, index 4 or 44100 Hz, with channels 0. The cut HE-AAC
  // header fills 13 bits and is padded with three zeros, so the extension index comes out as 0,
  // 96000 Hz. The extensionFlag case fills exactly 16 bits, leaving no padding that could pass for
  // extensionFlag3.
  const Case cases[] = {
      {"AAC LC",
       AscWriter().Header(kLowComplexity, kIndex44100, 2).Ga().Bytes(), true,
       "type 2, 44100 Hz, channels 2"},
      {"explicit sampling rate",
       AscWriter()
           .ObjectType(kLowComplexity)
           .Rate(kExplicitRate, 22050)
           .Channels(1)
           .Ga()
           .Bytes(),
       true, "type 2, 22050 Hz, channels 1"},
      {"escaped object type, no GASpecificConfig read",
       AscWriter().Header(kUsac, kIndex48000, 2).Bytes(), true,
       "type 42, 48000 Hz, channels 2"},
      {"HE-AAC: SBR rate and core type follow the header",
       AscWriter()
           .Header(kSbr, kIndex24000, 2)
           .Rate(kIndex48000)
           .ObjectType(kLowComplexity)
           .Ga()
           .Bytes(),
       true, "type 5 core 2, 24000 Hz, channels 2, SBR 48000"},
      {"HE-AAC v2",
       AscWriter()
           .Header(kPs, kIndex24000, 1)
           .Rate(kIndex48000)
           .ObjectType(kLowComplexity)
           .Ga()
           .Bytes(),
       true, "type 29 core 2, 24000 Hz, channels 1, SBR 48000, PS"},
      {"SBR signalled after an LC core",
       AscWriter()
           .Header(kLowComplexity, kIndex24000, 2)
           .Ga()
           .SyncExtension(true, kIndex48000)
           .Bytes(),
       true, "type 2, 24000 Hz, channels 2, SBR 48000"},
      {"SBR and PS signalled after an LC core",
       AscWriter()
           .Header(kLowComplexity, kIndex24000, 1)
           .Ga()
           .SyncExtension(true, kIndex48000, true)
           .Bytes(),
       true, "type 2, 24000 Hz, channels 1, SBR 48000, PS"},
      {"sbrPresentFlag 0: plain LC",
       AscWriter()
           .Header(kLowComplexity, kIndex44100, 2)
           .Ga()
           .SyncExtension(false, 0)
           .Bytes(),
       true, "type 2, 44100 Hz, channels 2"},
      // extensionFlag3 follows an extensionFlag of 1 whatever the object
      // type, and the sync extension follows it.
      {"extensionFlag3 before the sync extension",
       AscWriter()
           .Header(kLowComplexity, kIndex24000, 2)
           .Ga(kExtension)
           .Bits(0, 1)
           .SyncExtension(true, kIndex48000)
           .Bytes(),
       true, "type 2, 24000 Hz, channels 2, SBR 48000"},
      {"extensionFlag 1 without extensionFlag3",
       AscWriter()
           .Header(kLowComplexity, kIndex44100, 2)
           .Ga(kExtension)
           .Bytes(),
       false, "type 2, 44100 Hz, channels 2"},
      {"960-sample frames",
       AscWriter().Header(kLowComplexity, kIndex44100, 2).Ga(kFrame960).Bytes(),
       true, "type 2, 44100 Hz, channels 2, 960"},
      {"coreCoderDelay before the sync extension",
       AscWriter()
           .Header(kLowComplexity, kIndex24000, 2)
           .Ga(kCoreCoder)
           .SyncExtension(true, kIndex48000)
           .Bytes(),
       true, "type 2, 24000 Hz, channels 2, core coder, SBR 48000"},
      {"layerNr of AAC Scalable before the sync extension",
       AscWriter()
           .Header(kScalable, kIndex24000, 2)
           .Ga()
           .Bits(5, 3)
           .SyncExtension(true, kIndex48000)
           .Bytes(),
       true, "type 6, 24000 Hz, channels 2, SBR 48000"},
      {"PCE of one channel pair", stereo_pce, true,
       "type 2, 44100 Hz, channels 0, PCE front 1 side 0 back 0 lfe 0: 2 ch"},
      {"PCE of front, side, back and LFE elements",
       AscWriter()
           .Header(kLowComplexity, kIndex44100, 0)
           .Ga()
           .Pce({false, true}, 1, 2, 1)
           .Bytes(),
       true,
       "type 2, 44100 Hz, channels 0, PCE front 2 side 1 back 2 lfe 1: 7 ch"},
      {"PCE aligned and its comment skipped before the sync extension",
       AscWriter()
           .Header(kLowComplexity, kIndex24000, 0)
           .Ga()
           .Pce({true}, 0, 0, 0, 3)
           .SyncExtension(true, kIndex48000)
           .Bytes(),
       true,
       "type 2, 24000 Hz, channels 0, PCE front 1 side 0 back 0 lfe 0: 2 ch, "
       "SBR 48000"},
      {"PCE cut short", FirstBytes(stereo_pce, stereo_pce.size() - 1), false,
       "type 2, 44100 Hz, channels 0"},
      {"cut in the header",
       {0x12},
       false,
       "type 2, 44100 Hz, channels 0, header cut"},
      {"HE-AAC cut after the header",
       AscWriter().Header(kSbr, kIndex24000, 2).Bytes(), false,
       "type 5 core 0, 24000 Hz, channels 2, SBR 96000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so that fields left unset by a cut input show their defaults and
    // not the previous case's values.
    AudioConfig config;
    std::string error;
    EXPECT_EQ(ParseAudioConfig(c.bytes.data(), c.bytes.size(), &config, &error),
              c.complete);
    EXPECT_EQ(Fields(config), c.fields);
    // The message tells an early end apart from other outcomes, and a complete parse must leave
    // the string empty.
    EXPECT_EQ(error, c.complete ? "" : "AudioSpecificConfig cut short");
  }
}

}  // namespace
