// SPDX-License-Identifier: BSD-2-Clause
// Recovery after damaged input: one instance is fed valid frames of a
// stream with garbage in between (damaged copies of its own frames, frames
// of other streams, bytes that are no frame at all, and every committed fuzz
// input), and the valid frames must still give the PCM that a fresh
// instance gives for the same valid frames without the garbage.
//
// A failed call leaves the overlap and the layout as they were, so after
// garbage that only failed, the very next valid frame must already be exact.
// (What a failed frame's program configuration elements decided stays, as
// ISO/IEC 14496-3 has it; the streams' own configurations and layouts keep
// the PCM of their valid frames the same.)
// Garbage that decodes (a damaged frame can still be a valid one) takes over
// the overlap and may change the layout: then the first two valid frames
// after it may differ, and a layout it changed is recovered, as a caller
// does, by initialising again (whose two start-up frames may differ too).
// From the third valid frame on the output must be exact again.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "../../fuzz/decode_harness.h"
#include "aaclc.h"
#include "adts_split.h"
#include "test_files.h"

namespace {

using aacfuzz::HeapMemory;
using aacfuzz::Outcome;
using aacfuzz::Session;
using aacfuzz::Setup;
using Bytes = std::vector<uint8_t>;

const std::string kStreams = AACLC_TEST_STREAMS;
const std::string kFuzz = kStreams + "/../../fuzz";

using testfiles::ListFiles;
using testfiles::ReadFile;

// One decode call's input.
struct Unit {
  Bytes bytes;
  uint32_t rate = 0;  // raw mode only
};

// The units of a stream: ADTS frames, or in raw mode their raw data blocks
// with the header's rate.
std::vector<Unit> LoadUnits(const std::string &file, bool raw,
                            size_t limit = 32) {
  const Bytes stream = ReadFile(kStreams + "/" + file);
  std::vector<Unit> units;
  for (const adts::Frame &f : adts::SplitStream(stream).frames) {
    if (units.size() == limit) break;
    const uint8_t *p = stream.data() + f.offset;
    Unit unit;
    if (raw) {
      unit.bytes.assign(p + f.header.header_bytes(), p + f.length);
      unit.rate = aacdec::AdtsSamplingRate(f.header.sampling_frequency_index);
    } else {
      unit.bytes.assign(p, p + f.length);
    }
    units.push_back(unit);
  }
  return units;
}

// ---- Garbage ---------------------------------------------------------------

struct Garbage {
  std::string kind;
  std::vector<Unit> units;  // one call each
};

uint32_t NextRandom(uint32_t *state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 8;
}

// Damaged copies of one valid unit; in ADTS mode the header stays intact
// unless the damage is meant for it.
std::vector<Garbage> DamagedCopies(const Unit &valid, bool raw) {
  const Bytes &b = valid.bytes;
  const size_t keep = raw ? 0 : 7;
  auto unit = [&valid](Bytes bytes) {
    return Unit{std::move(bytes), valid.rate};
  };
  std::vector<Garbage> out;
  out.push_back(
      {"cut in half", {unit(Bytes(b.begin(), b.begin() + b.size() / 2))}});
  out.push_back({"last byte missing", {unit(Bytes(b.begin(), b.end() - 1))}});
  out.push_back({"one byte", {unit(Bytes(b.begin(), b.begin() + 1))}});
  if (!raw) {
    out.push_back({"header only", {unit(Bytes(b.begin(), b.begin() + 7))}});
    Bytes longer = b;
    longer.push_back(0);
    const size_t n = longer.size();  // aac_frame_length one byte too long
    longer[3] = static_cast<uint8_t>((longer[3] & 0xFC) | ((n >> 11) & 3));
    longer[4] = static_cast<uint8_t>(n >> 3);
    longer[5] = static_cast<uint8_t>(((n & 7) << 5) | (longer[5] & 0x1F));
    out.push_back({"frame length one too long", {unit(longer)}});
    Bytes cce(b.begin(), b.begin() + 7);
    cce.insert(cce.end(), {0x40, 0x00, 0x00, 0x00});  // coupling channel
    out.push_back({"coupling channel element", {unit(cce)}});
  }
  uint32_t seed = static_cast<uint32_t>(b.size());
  for (int flips = 1; flips <= 12; ++flips) {
    Bytes damaged = b;
    for (int i = 0; i < flips; ++i) {
      const size_t bit = keep * 8 + NextRandom(&seed) % ((b.size() - keep) * 8);
      damaged[bit / 8] =
          static_cast<uint8_t>(damaged[bit / 8] ^ (0x80 >> (bit % 8)));
    }
    out.push_back({std::to_string(flips) + " bit flips", {unit(damaged)}});
  }
  Bytes noise(b.begin(), b.begin() + keep);
  while (noise.size() < b.size())
    noise.push_back(static_cast<uint8_t>(NextRandom(&seed)));
  out.push_back({"random payload", {unit(noise)}});
  out.push_back({"zeros", {unit(Bytes(64, 0x00))}});
  out.push_back({"ones", {unit(Bytes(64, 0xFF))}});
  return out;
}

// The units of a fuzz input as the fuzz target feeds them (at most four).
std::vector<Unit> FuzzUnits(const Bytes &input, bool raw) {
  aacfuzz::ByteReader in(input.data(), input.size());
  in.Skip(aacfuzz::kConfigBytes);
  std::vector<Unit> units;
  if (raw) {
    uint32_t rate = in.U32();
    while (in.Left() > 0 && units.size() < 4) {
      const size_t length = in.U16();
      const uint8_t control = in.Byte();
      if ((control & 0x10) != 0) rate = in.U32();
      const size_t n = std::min(length, in.Left());
      units.push_back({Bytes(in.Here(), in.Here() + n), rate});
      in.Skip(n);
    }
    return units;
  }
  while (in.Left() > 0 && units.size() < 4) {
    const size_t declared = aacfuzz::AdtsFrameLength(in.Here(), in.Left());
    size_t n = std::min(declared, in.Left());
    if (n == 0) n = std::min(in.Left(), aacfuzz::kMaxGarbageBytes);
    units.push_back({Bytes(in.Here(), in.Here() + n), 0});
    in.Skip(n);
  }
  return units;
}

std::vector<Garbage> FuzzGarbage(bool raw) {
  const char *target = raw ? "fuzz_raw_decode" : "fuzz_adts_decode";
  std::vector<Garbage> out;
  for (const char *kind : {"corpus", "regressions"}) {
    for (const std::string &path :
         ListFiles(kFuzz + "/" + kind + "/" + target)) {
      std::vector<Unit> units = FuzzUnits(ReadFile(path), raw);
      if (!units.empty()) out.push_back({path, std::move(units)});
    }
  }
  return out;
}

// ---- The interleaved decode -------------------------------------------------

struct Case {
  const char *stream;
  const char *other_layout;  // same rate, another channel layout
  const char *other_rate;
  bool raw;
};

void PrintTo(const Case &c, std::ostream *os) {
  *os << c.stream << (c.raw ? " as raw data blocks" : "");
}

Setup SetupFor(bool raw) {
  Setup setup;
  setup.init.memory_mode = 1;
  setup.init.raw_input = raw ? 1 : 0;
  setup.dse_count = 4;
  setup.dse_capacity = 64;
  return setup;
}

Bytes PcmOf(const Outcome &out) {
  Bytes pcm;
  for (const void *p : out.pcm) {
    const auto *bytes = static_cast<const uint8_t *>(p);
    pcm.insert(pcm.end(), bytes, bytes + 2048);
  }
  return pcm;
}

class Recovery : public ::testing::TestWithParam<Case> {};

TEST_P(Recovery, ValidFramesAfterGarbageDecodeAsWithoutIt) {
  const Case &c = GetParam();
  const std::vector<Unit> valid = LoadUnits(c.stream, c.raw);
  ASSERT_GE(valid.size(), 8u) << c.stream;

  std::vector<Garbage> garbage;
  for (size_t i = 0; i < 4; ++i) {
    for (Garbage &g : DamagedCopies(valid[(3 + 5 * i) % valid.size()], c.raw)) {
      garbage.push_back(std::move(g));
    }
  }
  garbage.push_back(
      {"frames of another layout", LoadUnits(c.other_layout, c.raw, 3)});
  garbage.push_back(
      {"frames at another rate", LoadUnits(c.other_rate, c.raw, 3)});
  for (Garbage &g : FuzzGarbage(c.raw)) garbage.push_back(std::move(g));

  // The order of the valid frames: three to start with, three after each
  // piece of garbage, cycling through the stream.
  constexpr size_t kLead = 3, kAfter = 3;
  std::vector<size_t> order;
  for (size_t i = 0; i < kLead + kAfter * garbage.size(); ++i) {
    order.push_back(i % valid.size());
  }

  // The reference: the valid frames alone, on a fresh instance.
  HeapMemory reference_memory;
  Session reference(&reference_memory, SetupFor(c.raw));
  reference.Init();
  std::vector<Bytes> expected;
  for (size_t index : order) {
    const Unit &u = valid[index];
    const Outcome out =
        reference.Decode(u.bytes.data(), u.bytes.size(), 0, u.rate);
    ASSERT_TRUE(out.ok()) << c.stream << " frame " << index;
    expected.push_back(PcmOf(out));
  }

  HeapMemory memory;
  Session session(&memory, SetupFor(c.raw));
  session.Init();
  size_t next = 0;  // position in order
  auto feed_valid = [&](size_t count, bool may_differ, bool may_relayout,
                        const std::string &after) {
    size_t free_passes = may_differ ? 2 : 0;
    for (size_t i = 0; i < count; ++i, ++next) {
      const Unit &u = valid[order[next]];
      Outcome out = session.Decode(u.bytes.data(), u.bytes.size(), 0, u.rate);
      if (!out.ok() && out.error == AACD_ERR_LAYOUT_CHANGED && may_relayout) {
        // The garbage was accepted with another layout: start again.
        session.Init();
        free_passes = 2;
        may_relayout = false;
        out = session.Decode(u.bytes.data(), u.bytes.size(), 0, u.rate);
      }
      ASSERT_TRUE(out.ok()) << "valid frame " << order[next] << " after "
                            << after << ": error 0x" << std::hex << out.error;
      if (free_passes > 0) {
        --free_passes;
        continue;
      }
      ASSERT_TRUE(PcmOf(out) == expected[next])
          << "valid frame " << order[next] << " after " << after;
    }
  };

  feed_valid(kLead, false, false, "the start");
  for (const Garbage &g : garbage) {
    bool decoded = false;
    for (const Unit &u : g.units) {
      decoded |= session.Decode(u.bytes.data(), u.bytes.size(), 0, u.rate).ok();
    }
    feed_valid(kAfter, decoded, decoded, g.kind);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Recovery,
    ::testing::Values(Case{"music_stereo_44100.aac", "sine_mono_44100.aac",
                           "music_stereo_48000.aac", false},
                      Case{"speech_mono_48000.aac", "music_stereo_48000.aac",
                           "sine_mono_44100.aac", false},
                      Case{"dual_mono_44100.aac", "music_stereo_44100.aac",
                           "speech_mono_48000.aac", false},
                      Case{"pce_stereo_48000.aac", "speech_mono_48000.aac",
                           "music_stereo_44100.aac", false},
                      Case{"dse_stereo_44100.aac", "clicks_mono_44100.aac",
                           "speech_stereo_48000.aac", false},
                      Case{"music_stereo_44100.aac", "sine_mono_44100.aac",
                           "music_stereo_48000.aac", true},
                      Case{"speech_mono_48000.aac", "music_stereo_48000.aac",
                           "sine_mono_44100.aac", true}),
    [](const ::testing::TestParamInfo<Case> &info) {
      std::string name = info.param.stream;
      name = name.substr(0, name.find('.'));
      return name + (info.param.raw ? "_raw" : "_adts");
    });

}  // namespace
