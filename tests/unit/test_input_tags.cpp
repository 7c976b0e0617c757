// SPDX-License-Identifier: BSD-2-Clause
// The tag finder of aacdec's input: which bytes at the start and the end of
// an input are ID3v2, APEv2 and ID3v1 tags, and that a source without them
// hands out exactly the audio between, however the input arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "../../tools/input_tags.h"

namespace {

using Bytes = std::vector<uint8_t>;
using aacdec::InputTag;

// An ID3v2 header; `size` holds the four size bytes, first one highest.
Bytes Id3v2Header(uint8_t major, uint8_t flags, uint32_t size) {
  // Splits the value into plain bytes without any 7-bit conversion; callers pass the size already
  // encoded.
  const auto byte = [size](int shift) {
    return static_cast<uint8_t>(size >> shift);
  };
  return {'I', 'D', '3', major, 0, flags, byte(24), byte(16), byte(8), byte(0)};
}

TEST(InputTags, Id3v2SizeComesFromItsHeader) {
  struct Case {
    const char* name;
    Bytes header;
    uint64_t size;  // 0: no tag
  };
  // Each size byte carries seven bits: 0x0000017F is 1 * 128 + 127 = 255, and 0x000C3500 is 12 *
  // 16384 + 53 * 128 = 203392. The total adds the ten header bytes, and flag 0x10 adds ten more
  // for a footer. A size byte of 0x80 or above, version 0xFF or only nine bytes of input mean no
  // tag.
  const Case cases[] = {
      {"v2.4", Id3v2Header(4, 0, 0x0000017F), 10 + 255},
      {"v2.3, large", Id3v2Header(3, 0, 0x000C3500), 10 + 203392},
      {"v2.4 with footer", Id3v2Header(4, 0x10, 0x00000005), 10 + 5 + 10},
      {"size byte not 7-bit", Id3v2Header(4, 0, 0x00008000), 0},
      {"version 0xFF", Id3v2Header(0xFF, 0, 0x00000001), 0},
      {"short", {'I', 'D', '3', 4, 0, 0, 0, 0, 1}, 0},
      {"ADTS", {0xFF, 0xF1, 0x50, 0x80, 0x02, 0x1F, 0xFC, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputTag tag{};
    EXPECT_EQ(aacdec::Id3v2TagSize(c.header.data(), c.header.size(), &tag),
              c.size);
  }
}

Bytes ApeTag(size_t items, bool with_header) {
  const auto le32 = [](Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      b->push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  Bytes footer = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
  le32(&footer, 2000);
  // The stored size counts the items and the 32-byte footer but not the header, so a tag with a
  // header is 32 bytes longer than its size field says.
  le32(&footer, static_cast<uint32_t>(items + 32));
  le32(&footer, 1);
  // The top flag bit announces a header, which the finder must add to the stored size.
  le32(&footer, with_header ? 0x80000000u : 0);
  footer.insert(footer.end(), 8, 0);
  // The optional header is a byte copy of the footer, and the items are mere filler that only sets
  // the length.
  Bytes tag = with_header ? footer : Bytes();
  tag.insert(tag.end(), items, 0x41);
  tag.insert(tag.end(), footer.begin(), footer.end());
  return tag;
}

Bytes Id3v1() {
  Bytes tag = {'T', 'A', 'G'};
  tag.resize(128, 0x20);
  return tag;
}

Bytes Cat(std::vector<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Tail(const Bytes& bytes, size_t n) {
  // n must not exceed the size, or the range would start before the vector.
  return Bytes(bytes.end() - static_cast<long>(n), bytes.end());
}

TEST(InputTags, TrailingTagsAreMeasuredFromTheEnd) {
  const Bytes audio(500, 0xFF);
  struct Case {
    const char* name;
    Bytes input;
    size_t tag_bytes;
    size_t tags;
  };
  // An ID3v1 tag sits behind an APEv2 tag, so it has to be measured first before the APE footer
  // shows at the end. The cut case keeps 100 bytes of a 464-byte tag, whose footer still claims
  // 432.
  const Case cases[] = {
      {"none", audio, 0, 0},
      {"ID3v1", Cat({audio, Id3v1()}), 128, 1},
      {"APEv2 with header", Cat({audio, ApeTag(40, true)}), 40 + 64, 1},
      {"APEv2 without header", Cat({audio, ApeTag(40, false)}), 40 + 32, 1},
      {"APEv2 then ID3v1", Cat({audio, ApeTag(7, true), Id3v1()}), 7 + 64 + 128,
       2},
      // A footer claiming more bytes than there are is no tag.
      {"APEv2 cut", Tail(ApeTag(400, true), 100), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputTag> tags;
    EXPECT_EQ(aacdec::TrailingTagBytes(c.input.data(), c.input.size(), &tags),
              c.tag_bytes);
    EXPECT_EQ(tags.size(), c.tags);
  }
}

// Whatever the chunks the input arrives in, the audio comes out whole: the
// leading tags skipped, the trailing ones found in the last kTailBytes.
TEST(InputTags, UntaggedSourceHandsOutTheAudioOnly) {
  Bytes audio(70000);
  for (size_t i = 0; i < audio.size(); ++i)
    audio[i] = static_cast<uint8_t>(i * 7);
  const Bytes leading = Cat({Id3v2Header(3, 0, 0x00000014), Bytes(20, 9),
                             Id3v2Header(4, 0, 0x00000100), Bytes(128, 8)});
  const Bytes trailing = Cat({ApeTag(100, true), Id3v1()});
  const Bytes input = Cat({leading, audio, trailing});
  for (size_t chunk : {size_t{1}, size_t{4096}, input.size()}) {
    SCOPED_TRACE(chunk);
    size_t pos = 0;
    aacdec::UntaggedSource source([&](uint8_t* buffer, size_t capacity) {
      const size_t n = std::min({chunk, capacity, input.size() - pos});
      std::copy_n(input.begin() + static_cast<long>(pos), n, buffer);
      pos += n;
      return static_cast<long>(n);
    });
    Bytes out;
    uint8_t buffer[5000];
    for (long got; (got = source.Read(buffer, sizeof buffer)) > 0;) {
      out.insert(out.end(), buffer, buffer + got);
    }
    EXPECT_TRUE(out == Cat({audio, trailing}));
    const size_t tail = aacdec::UntaggedSource::kTailBytes;
    EXPECT_EQ(source.TrimTail(out.data() + out.size() - tail, tail),
              trailing.size());
    EXPECT_EQ(source.leading_bytes(), leading.size());
    ASSERT_EQ(source.tags().size(), 4u);
    EXPECT_EQ(aacdec::DescribeTag(source.tags()[1]), "ID3v2.4 (138 bytes)");
    EXPECT_EQ(aacdec::DescribeTag(source.tags()[3]), "ID3v1");
  }
}

}  // namespace
