// SPDX-License-Identifier: BSD-2-Clause
// ADTS framer of aacdec: header parsing, framing of clean and damaged byte
// streams, resynchronisation after rejected frames, and independence from
// how the input arrives in reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../tools/adts_framer.h"
#include "bitwriter.h"

namespace {

using aacdec::AdtsFrame;
using aacdec::AdtsFramer;
using aacdec::AdtsHeader;
using Bytes = std::vector<uint8_t>;

// Values for one header, with defaults that parse as a valid frame start except for frame_length.
// That stays 0, less than the header itself, so users of this struct set it. Tests change single
// fields to produce damaged or unusual headers.
struct HeaderFields {
  uint32_t syncword = 0xFFF;
  uint32_t id = 0;
  uint32_t layer = 0;
  uint32_t protection_absent = 1;
  uint32_t profile = 1;
  uint32_t sampling_frequency_index = 4;
  uint32_t channel_configuration = 2;
  uint32_t frame_length = 0;
  uint32_t buffer_fullness = 0x7FF;
  uint32_t raw_data_blocks = 0;
};

// Writes the fields in bitstream order: 12+1+2+1+2+4+1+3+4+13+11+2 = 56 bits, exactly 7 bytes, so
// no align() is needed. The two literal zeros fill bits that HeaderFields does not expose. No CRC
// is appended even when protection_absent is 0, and put() keeps only the low bits of an oversized
// value.
Bytes HeaderBytes(const HeaderFields& f) {
  BitWriter w;
  w.put(f.syncword, 12).put(f.id, 1).put(f.layer, 2);
  w.put(f.protection_absent, 1).put(f.profile, 2);
  w.put(f.sampling_frequency_index, 4).put(0, 1);
  w.put(f.channel_configuration, 3).put(0, 4);
  w.put(f.frame_length, 13).put(f.buffer_fullness, 11);
  w.put(f.raw_data_blocks, 2);
  return w.data();
}

// A frame of `size` bytes whose payload holds no 0xFF byte, so that it
// contains no syncword.
Bytes Frame(size_t size, uint8_t fill = 0x21) {
  HeaderFields f;
  f.frame_length = static_cast<uint32_t>(size);
  Bytes frame = HeaderBytes(f);
  // Starts after the 7 header bytes, so size counts the whole frame, as frame_length does. A size
  // below 7 would still return 7 bytes. The payload cycles through seven values, 0x21 to 0x27 for
  // the default fill; a fill above 0xF8 could produce 0xFF.
  for (size_t i = frame.size(); i < size; ++i) {
    frame.push_back(static_cast<uint8_t>(fill + i % 7));
  }
  return frame;
}

// A well-formed header claiming `length` bytes: a false syncword when it
// sits inside garbage.
Bytes FalseHeader(size_t length, uint32_t sampling_frequency_index = 4) {
  HeaderFields f;
  f.frame_length = static_cast<uint32_t>(length);
  f.sampling_frequency_index = sampling_frequency_index;
  return HeaderBytes(f);
}

Bytes Garbage(size_t size) {
  Bytes g;
  for (size_t i = 0; i < size; ++i) g.push_back(static_cast<uint8_t>(i * 13));
  // The sequence i * 13 modulo 256 first reaches 0xFF at i = 59 (767 = 2 * 256 + 255). Replacing
  // it means no syncword can start inside garbage, so the false ones in the cases come from
  // FalseHeader alone.
  std::replace(g.begin(), g.end(), uint8_t{0xFF}, uint8_t{0x7F});
  return g;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// What a test expects of one delivered frame: its position in the input, the bytes delivered and
// whether the input ended early. For a truncated frame, size is the number of bytes present, not
// the length its header claims.
struct Seen {
  uint64_t offset;
  size_t size;
  bool truncated;
  bool operator==(const Seen& o) const {
    return offset == o.offset && size == o.size && truncated == o.truncated;
  }
};

// Lets gtest print a readable frame list when two vectors of Seen differ. It has to stay in the
// same namespace as Seen to be found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.offset << ", " << s.size
            << (s.truncated ? ", truncated}" : "}");
}

struct FramedRun {
  std::vector<Seen> frames;
  uint64_t skipped = 0;
  uint64_t read = 0;
};

// Frames `input` reading at most `chunk` bytes per read, rejecting the
// frames (by delivery index) listed in `reject`, and checks each delivered
// frame's bytes against the input.
FramedRun FrameAll(const Bytes& input, size_t chunk,
                   const std::set<size_t>& reject, aacdec::TailTrim tail = {}) {
  // Shared by reference with the read callback, so it must outlive the framer.
  size_t pos = 0;
  AdtsFramer framer(
      [&](uint8_t* buffer, size_t capacity) {
        // At the end of the input n becomes 0, which tells the framer that nothing is left. A
        // chunk of 0 would therefore look like an empty input.
        const size_t n = std::min({chunk, capacity, input.size() - pos});
        std::copy(input.begin() + static_cast<long>(pos),
                  input.begin() + static_cast<long>(pos + n), buffer);
        pos += n;
        return static_cast<long>(n);
      },
      std::move(tail));
  FramedRun run;
  AdtsFrame frame;
  while (framer.Next(&frame) == AdtsFramer::Status::kFrame) {
    // The frame's data is compared before Reject() or the following Next() is called, while it
    // still describes the current frame.
    EXPECT_TRUE(std::equal(frame.data, frame.data + frame.size,
                           input.begin() + static_cast<long>(frame.offset)));
    // The current frame is not yet in run.frames, so the size of that list is its delivery index.
    // Truncated frames are rejected too, as a decoder could not use them, and their bytes then
    // count as skipped. Reject() has to come before the next Next(), since it refers to the frame
    // just delivered.
    if (reject.count(run.frames.size()) != 0 || frame.truncated) {
      framer.Reject();
    }
    run.frames.push_back({frame.offset, frame.size, frame.truncated});
    // Ends the loop if the framer keeps delivering frames without advancing; the comparison with
    // the expected list then fails instead of the test hanging.
    if (run.frames.size() > 1000) break;
  }
  run.skipped = framer.bytes_skipped();
  run.read = framer.bytes_read();
  return run;
}

// One input with its expected framing. Rejected frames stay in expected because they were
// delivered. The sizes of frames neither rejected nor truncated, plus skipped, add up to the input
// size; a new case should keep that balance.
struct StreamCase {
  const char* name;
  Bytes input;
  std::set<size_t> reject;
  std::vector<Seen> expected;
  uint64_t skipped;
};

std::vector<StreamCase> StreamCases() {
  const Bytes f100 = Frame(100), f200 = Frame(200), f150 = Frame(150);
  // 8191 is the largest value of the 13-bit length field. Each frame has its own fill, so the byte
  // comparison in FrameAll notices data taken from the wrong frame.
  const Bytes big1 = Frame(8191, 0x31), big2 = Frame(8191, 0x41);
  const Bytes big3 = Frame(8191, 0x51), big4 = Frame(8191, 0x61);
  std::vector<StreamCase> cases;
  cases.push_back({"clean stream",
                   Concat({f100, f200, f150}),
                   {},
                   {{0, 100, false}, {100, 200, false}, {300, 150, false}},
                   0});
  cases.push_back({"garbage prepended",
                   Concat({Garbage(37), f100, f200}),
                   {},
                   {{37, 100, false}, {137, 200, false}},
                   37});
  // The false header claims 50 bytes, which end inside the first frame.
  cases.push_back(
      {"false syncword in leading garbage",
       Concat({Garbage(5), FalseHeader(50), Garbage(20), f100, f200}),
       {},
       {{32, 100, false}, {132, 200, false}},
       32});
  cases.push_back({"bytes between frames",
                   Concat({f100, Garbage(3), f200, f150}),
                   {},
                   {{0, 100, false}, {103, 200, false}, {303, 150, false}},
                   3});
  // The false header at 100 claims bytes up to 400, past the real frame at 100 + 7 + 10 = 117.
  // After the rejection the search must resume inside the claimed range, or the frame at 117 would
  // be lost. Only the 17 bytes before it count as skipped, not the claimed 300.
  cases.push_back({"false syncword between frames",
                   Concat({f100, FalseHeader(300), Garbage(10), f200, f150}),
                   {1},  // the false header is taken in sync, then fails
                   {{0, 100, false},
                    {100, 300, false},
                    {117, 200, false},
                    {317, 150, false}},
                   17});
  // Another rate than the stream's: the false header is not plausible.
  cases.push_back(
      {"foreign false syncword between frames",
       Concat({f100, Garbage(2), FalseHeader(30, 3), Garbage(60), f200, f150}),
       {},
       {{0, 100, false}, {169, 200, false}, {369, 150, false}},
       69});
  cases.push_back({"garbage after the last frame",
                   Concat({f100, f200, Garbage(40)}),
                   {},
                   {{0, 100, false}, {100, 200, false}},
                   40});
  cases.push_back({"a few bytes after the last frame",
                   Concat({f100, Garbage(4)}),
                   {},
                   {{0, 100, false}},
                   4});
  // Only 60 of the last frame's 150 bytes exist. It is delivered marked as truncated, then
  // FrameAll rejects it, which accounts for the 60 skipped bytes.
  cases.push_back({"truncated last frame",
                   Concat({f100, f200, Bytes(f150.begin(), f150.begin() + 60)}),
                   {},
                   {{0, 100, false}, {100, 200, false}, {300, 60, true}},
                   60});
  cases.push_back({"rejected frame costs only itself",
                   Concat({f100, f200, f150}),
                   {1},
                   {{0, 100, false}, {100, 200, false}, {300, 150, false}},
                   200});
  Bytes wrong_length = f200;
  // Byte 4 carries bits 10 to 3 of the length, so flipping 0x04 there changes the length by 4 * 8
  // = 32. The claimed end moves from 300 to 332, inside the next frame, yet after the rejection
  // that frame must still be found at 300. The skipped count is the real 200 bytes, not 232.
  wrong_length[4] = static_cast<uint8_t>(wrong_length[4] ^ 0x04);  // 232
  cases.push_back({"damaged length field",
                   Concat({f100, wrong_length, f150, f100}),
                   {1},
                   {{0, 100, false},
                    {100, 232, false},
                    {300, 150, false},
                    {450, 100, false}},
                   200});
  // Unlike the false header behind leading garbage, one at offset 0 is delivered although no frame
  // follows at its claimed end of 90. Rejecting it leads to the real frame at 7 + 13 = 20.
  cases.push_back({"false header at the very start",
                   Concat({FalseHeader(90), Garbage(13), f100, f200}),
                   {0},
                   {{0, 90, false}, {20, 100, false}, {120, 200, false}},
                   20});
  // Offsets follow from the sizes: 8191 + 9 = 8200, 8200 + 8191 + 1 = 16392, and 16392 + 8191 =
  // 24583 with no gap.
  cases.push_back({"largest frames with garbage between",
                   Concat({big1, Garbage(9), big2, Garbage(1), big3, big4}),
                   {},
                   {{0, 8191, false},
                    {8200, 8191, false},
                    {16392, 8191, false},
                    {24583, 8191, false}},
                   10});
  cases.push_back({"only garbage", Garbage(5000), {}, {}, 5000});
  cases.push_back({"empty input", Bytes(), {}, {}, 0});
  return cases;
}

TEST(AdtsFramer, FramesStreamsWhateverTheReadSize) {
  for (const StreamCase& c : StreamCases()) {
    // Reads of 1 and 3 bytes split the 7-byte header, 7 matches it, 4096 splits the largest
    // frames, and 1 << 20 exceeds every input, so there the framer's own capacity sets the limit.
    for (size_t chunk :
         {size_t{1}, size_t{3}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
      const FramedRun run = FrameAll(c.input, chunk, c.reject);
      EXPECT_EQ(run.frames, c.expected);
      EXPECT_EQ(run.skipped, c.skipped);
      EXPECT_EQ(run.read, c.input.size());
    }
  }
}

// A tail held back and trimmed at the end (tags after the frames, here
// bytes that would pass for syncwords) is never framed, whether the input
// is longer or shorter than the tail held back.
TEST(AdtsFramer, HeldBackTailIsTrimmedWhateverTheReadSize) {
  const Bytes tag(64, 0xFF);
  for (const StreamCase& c : StreamCases()) {
    const Bytes input = Concat({c.input, tag});
    for (size_t held : {size_t{300}, size_t{16384}}) {
      for (size_t chunk :
           {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(held) +
                     " held back, reads of " + std::to_string(chunk));
        int trims = 0;
        // Receives the last bytes of the input and returns how many of them to drop. When the
        // input is shorter than the amount held back, the tail is the whole input: the empty case
        // leaves just the 64 tag bytes.
        const auto trim = [&](const uint8_t* tail, size_t size) {
          ++trims;
          EXPECT_EQ(size, std::min(held, input.size()));
          EXPECT_TRUE(std::equal(tail, tail + size,
                                 input.end() - static_cast<long>(size)));
          return tag.size();
        };
        const FramedRun run = FrameAll(input, chunk, c.reject, {held, trim});
        EXPECT_EQ(run.frames, c.expected);
        EXPECT_EQ(run.skipped, c.skipped);
        // Trimmed bytes count neither as read nor as skipped, so the totals equal those of the
        // same case without a tag.
        EXPECT_EQ(run.read, c.input.size());
        EXPECT_EQ(trims, 1);
      }
    }
  }
}

TEST(AdtsFramer, ReportsReadErrors) {
  const Bytes input = Concat({Frame(100), Frame(100)});
  size_t calls = 0;
  AdtsFramer framer([&](uint8_t* buffer, size_t capacity) -> long {
    if (calls++ > 0) return -1;
    // The first read holds all of frame one and half of frame two; the second read fails. The
    // complete frame must still be delivered, and the partial one must give kReadError rather than
    // a truncated frame, which is what a normal end of input yields.
    const size_t n = std::min<size_t>(150, capacity);
    std::copy(input.begin(), input.begin() + static_cast<long>(n), buffer);
    return static_cast<long>(n);
  });
  AdtsFrame frame;
  ASSERT_EQ(framer.Next(&frame), AdtsFramer::Status::kFrame);
  EXPECT_EQ(frame.size, 100u);
  EXPECT_EQ(framer.Next(&frame), AdtsFramer::Status::kReadError);
}

TEST(AdtsHeader, ParsesEveryField) {
  // Most fields differ from their defaults, so a parser reading the wrong bits is noticed. The
  // layer stays 0 because other layers are rejected. The length and the buffer fullness both cross
  // byte boundaries.
  HeaderFields f;
  f.id = 1;
  f.protection_absent = 0;
  f.profile = 2;
  f.sampling_frequency_index = 11;
  f.channel_configuration = 7;
  f.frame_length = 5000;
  f.buffer_fullness = 0x155;
  f.raw_data_blocks = 3;
  const Bytes bytes = HeaderBytes(f);
  AdtsHeader h;
  ASSERT_TRUE(aacdec::ParseAdtsHeader(bytes.data(), bytes.size(), &h));
  EXPECT_EQ(h.id, 1);
  EXPECT_EQ(h.layer, 0);
  EXPECT_FALSE(h.protection_absent);
  EXPECT_EQ(h.profile, 2);
  EXPECT_EQ(h.sampling_frequency_index, 11);
  EXPECT_EQ(h.channel_configuration, 7);
  EXPECT_EQ(h.frame_length, 5000u);
  EXPECT_EQ(h.buffer_fullness, 0x155);
  EXPECT_EQ(h.raw_data_blocks, 3);
  EXPECT_EQ(aacdec::AdtsSamplingRate(h.sampling_frequency_index), 8000u);
}

TEST(AdtsHeader, RejectsWhatCannotStartAFrame) {
  struct Case {
    const char* name;
    HeaderFields fields;
    size_t size;  // bytes handed to the parser
    bool valid;
  };
  // Builds a header that is valid apart from the one change, so a rejection can be traced to that
  // change. The length must be set first, as the default of 0 would itself be too short.
  const auto with = [](auto change) {
    HeaderFields f;
    f.frame_length = 100;
    change(f);
    return f;
  };
  const Case cases[] = {
      {"plain", with([](HeaderFields&) {}), 7, true},
      {"one byte short", with([](HeaderFields&) {}), 6, false},
      {"broken syncword", with([](HeaderFields& f) { f.syncword = 0xFFE; }), 7,
       false},
      {"layer 1", with([](HeaderFields& f) { f.layer = 1; }), 7, false},
      {"reserved rate 13",
       with([](HeaderFields& f) { f.sampling_frequency_index = 13; }), 7,
       false},
      {"reserved rate 15",
       with([](HeaderFields& f) { f.sampling_frequency_index = 15; }), 7,
       false},
      {"7350 Hz is framed",
       with([](HeaderFields& f) { f.sampling_frequency_index = 12; }), 7, true},
      {"Main profile is framed", with([](HeaderFields& f) { f.profile = 0; }),
       7, true},
      {"length shorter than the header",
       with([](HeaderFields& f) { f.frame_length = 6; }), 7, false},
      {"length of a bare header",
       with([](HeaderFields& f) { f.frame_length = 7; }), 7, true},
      {"length shorter than header and CRC", with([](HeaderFields& f) {
         // With a CRC the header takes 7 + 2 = 9 bytes, so 8 is one too few, though it would do
         // for a header without CRC.
         f.protection_absent = 0;
         f.frame_length = 8;
       }),
       7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = HeaderBytes(c.fields);
    AdtsHeader h;
    // Passes c.size rather than bytes.size(): the vector always holds 7 bytes, and the "one byte
    // short" case relies on the parser respecting the smaller count.
    EXPECT_EQ(aacdec::ParseAdtsHeader(bytes.data(), c.size, &h), c.valid);
  }
}

}  // namespace
