// SPDX-License-Identifier: BSD-2-Clause
// ADTS header reader: accepted and rejected headers, the fields it stores,
// the stream parameters it sets, and the header's CRC region.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bitreader.h"
#include "bitstream/adts_header.h"
#include "bitwriter.h"

namespace {

// The defaults describe a header the reader accepts, so a test changes one field and any change in
// result comes from that field.
struct HeaderFields {
  uint32_t syncword = 0xFFF;
  uint32_t id = 0;
  uint32_t layer = 0;
  uint32_t protection_absent = 1;
  uint32_t profile = 1;
  uint32_t sfi = 4;
  uint32_t channel_configuration = 2;
  uint32_t frame_length = 371;
  uint32_t raw_blocks = 0;
  uint32_t crc_check = 0xBEEF;
};

// Packs the fields in bitstream order. The widths up to raw_blocks add up to 56 bits, and
// crc_check makes it 72, so the raw data block starts on a byte boundary either way.
BitWriter Header(const HeaderFields &f) {
  BitWriter w;
  w.put(f.syncword, 12).put(f.id, 1).put(f.layer, 2);
  w.put(f.protection_absent, 1).put(f.profile, 2).put(f.sfi, 4);
  w.put(1, 1);  // private_bit
  w.put(f.channel_configuration, 3);
  // Alternating values make a swap of neighbouring one-bit fields show up in the checks.
  w.put(0, 1).put(1, 1).put(0, 1).put(1, 1);  // copy and identification bits
  w.put(f.frame_length, 13).put(0x7FF, 11).put(f.raw_blocks, 2);
  if (f.protection_absent == 0) w.put(f.crc_check, 16);
  // 0xE0 is 111 00000: the three-bit element id comes first, and the zeros fill the byte.
  w.put(0xE0, 8);  // a raw data block: END
  return w;
}

class AdtsHeaderTest : public ::testing::Test {
 protected:
  // The reader works on the caller's bytes, so they are copied into input_, which must stay
  // unchanged while the reader is in use. The reader itself lives in state_, so a second Open
  // resets the same one.
  aacd_bitinput_ctx *Open(const std::vector<uint8_t> &bytes) {
    input_ = bytes;
    aacd_bitinput_ctx *r = aacd_bitinput_create(state_.get());
    aacd_bitinput_set_input_buffer(r, input_.data(),
                                   static_cast<uint32_t>(input_.size()), 0);
    // Creating the reader clears adts, so the flag has to be set afterwards.
    r->adts = 1;
    return r;
  }
  int32_t Read(const std::vector<uint8_t> &bytes) {
    reader_ = Open(bytes);
    return aacd_bitinput_getNextBlock(reader_, state_.get());
  }

  std::unique_ptr<aacd_dec_state> state_ = std::make_unique<aacd_dec_state>();
  std::vector<uint8_t> input_;
  aacd_bitinput_ctx *reader_ = nullptr;
};

TEST_F(AdtsHeaderTest, AcceptsLowComplexityHeaders) {
  struct Case {
    const char *name;
    HeaderFields fields;
    int32_t rate;
  };
  HeaderFields mpeg2;
  mpeg2.id = 1;
  HeaderFields protected_header;
  protected_header.protection_absent = 0;
  HeaderFields rate96k;
  rate96k.sfi = 0;
  HeaderFields rate8k;
  rate8k.sfi = 11;
  const Case cases[] = {
      {"MPEG-4 44100 Hz", HeaderFields(), 44100},
      {"MPEG-2", mpeg2, 44100},
      {"with crc_check", protected_header, 44100},
      {"96000 Hz", rate96k, 96000},
      {"8000 Hz", rate8k, 8000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const BitWriter w = Header(c.fields);
    ASSERT_EQ(Read(w.data()), 0);
    const aacd_adts_header &h = reader_->header;
    EXPECT_EQ(h.syncword, 0xFFF);
    EXPECT_EQ(h.id, static_cast<int32_t>(c.fields.id));
    EXPECT_EQ(h.private_bit, 1);
    EXPECT_EQ(h.original_copy, 0);
    EXPECT_EQ(h.home, 1);
    EXPECT_EQ(h.copyright_identification_bit, 0);
    EXPECT_EQ(h.copyright_identification_start, 1);
    EXPECT_EQ(h.channel_configuration, 2);
    EXPECT_EQ(h.aac_frame_length, 371);
    EXPECT_EQ(h.adts_buffer_fullness, 0x7FF);
    // The profile field is stored as read: 1 stays 1.
    EXPECT_EQ(state_->mc_info.object_type, 1);
    EXPECT_EQ(state_->mc_info.sampling_frequency_index,
              static_cast<int32_t>(c.fields.sfi));
    EXPECT_EQ(state_->mc_info.sampling_rate, c.rate);
    // 56 header bits, or 72 with crc_check; the raw data block follows.
    const int32_t header_bytes = c.fields.protection_absent ? 7 : 9;
    // This has to come before the next read: three more bits would touch another byte and give 8
    // or 10.
    EXPECT_EQ(aacd_bitinput_resetCounter(reader_), header_bytes);
    EXPECT_EQ(aacd_bitinput_getBits(reader_, 3),
              static_cast<uint32_t>(AACD_ID_END));
    if (c.fields.protection_absent == 0) {
      EXPECT_EQ(h.crc_check, 0xBEEF);
    }
  }
}

TEST_F(AdtsHeaderTest, RejectsUnsupportedOrMalformedHeaders) {
  std::vector<std::pair<std::string, BitWriter>> cases;
  // Applies one change to an otherwise accepted header and keeps the resulting bits under a name
  // for the trace.
  auto with = [&](const char *name, auto change) {
    HeaderFields f;
    change(f);
    cases.emplace_back(name, Header(f));
  };
  with("Main profile", [](HeaderFields &f) { f.profile = 0; });
  with("SSR profile", [](HeaderFields &f) { f.profile = 2; });
  with("profile 3", [](HeaderFields &f) { f.profile = 3; });
  with("layer 1", [](HeaderFields &f) { f.layer = 1; });
  with("layer 3", [](HeaderFields &f) { f.layer = 3; });
  // Index 11 is accepted above, so the refused range starts at 12 and ends at 15, the largest
  // four-bit value.
  for (uint32_t sfi = 12; sfi < 16; ++sfi) {
    HeaderFields f;
    f.sfi = sfi;
    cases.emplace_back("sampling index " + std::to_string(sfi), Header(f));
  }
  for (uint32_t blocks = 1; blocks < 4; ++blocks) {
    HeaderFields f;
    f.raw_blocks = blocks;
    cases.emplace_back("raw blocks " + std::to_string(blocks), Header(f));
  }
  with("broken syncword", [](HeaderFields &f) { f.syncword = 0xFFE; });
  {
    // A complete valid header follows the stray byte, so the refusal shows that the reader does
    // not search ahead for a syncword.
    BitWriter stray;
    stray.put(0x00, 8);
    stray.bytes(Header(HeaderFields()).data());
    cases.emplace_back("stray byte before the syncword", stray);
  }
  cases.emplace_back("empty input", BitWriter());
  // FF F1 are the first 16 bits of the default header. Past the end the reader gives zeros, so
  // profile would read as 0, which is refused as well.
  cases.emplace_back("input ending after the syncword",
                     BitWriter().bytes({0xFF, 0xF1}));

  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    // Set again for each case, to values that differ from the default header's 44100 and index 4,
    // so a header applied in part would be noticed.
    state_->mc_info.sampling_rate = 48000;
    state_->mc_info.sampling_frequency_index = 3;
    EXPECT_EQ(Read(c.second.data()), -1);
    // A rejected header leaves the rate in force.
    EXPECT_EQ(state_->mc_info.sampling_rate, 48000);
    EXPECT_EQ(state_->mc_info.sampling_frequency_index, 3);
  }
}

TEST_F(AdtsHeaderTest, ProtectedHeaderIsTheFirstCrcRegion) {
  HeaderFields f;
  f.protection_absent = 0;
  const BitWriter w = Header(f);
  ASSERT_EQ(Read(w.data()), 0);
  BitCrc16 ref;
  // Only the 56 header bits enter the reference; crc_check itself, bits 56 to 71, stays out.
  ref.bits(w, 0, 56);
  EXPECT_EQ(state_->crc.value & 0xFFFFu, ref.value());
  // With nothing left to count, the region is closed and later reads do not extend it.
  EXPECT_EQ(state_->crc.primary_left, 0);
  EXPECT_EQ(state_->crc.primary_count, 0);

  // The seven bytes FF F0 50 80 2E 7F FC enter as exactly those bytes.
  const std::vector<uint8_t> bytes = {0xFF, 0xF0, 0x50, 0x80, 0x2E,
                                      0x7F, 0xFC, 0x12, 0x34, 0xE0};
  // Here 0x50 holds profile 1 and sampling index 4, and the frame length 371 spans 0x80, 0x2E and
  // the top three bits of 0x7F. The state is reused, so the CRC must also start afresh.
  ASSERT_EQ(Read(bytes), 0);
  BitCrc16 seven;
  seven.bits(BitWriter().bytes(bytes), 0, 56);
  EXPECT_EQ(state_->crc.value & 0xFFFFu, seven.value());
  EXPECT_EQ(reader_->header.crc_check, 0x1234);
}

TEST_F(AdtsHeaderTest, RawModeAndNullReader) {
  const BitWriter w = Header(HeaderFields());
  aacd_bitinput_ctx *r = Open(w.data());
  // Without ADTS the call succeeds and consumes nothing, so the 12 bits read below are still the
  // syncword.
  r->adts = 0;
  EXPECT_EQ(aacd_bitinput_getNextBlock(r, state_.get()), 0);
  EXPECT_EQ(r->cur, r->start);  // nothing read
  EXPECT_EQ(aacd_bitinput_getBits(r, 12), 0xFFFu);
  EXPECT_EQ(aacd_bitinput_getNextBlock(nullptr, state_.get()), -1);
  // Opening again restores adts and the start position, leaving the null state as the only reason
  // to fail.
  r = Open(w.data());
  EXPECT_EQ(aacd_bitinput_getNextBlock(r, nullptr), -1);
}

}  // namespace
