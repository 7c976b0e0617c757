// SPDX-License-Identifier: BSD-2-Clause
// Memory bounds of the library, proved with guard pages: instance and work
// memory, input bytes, PCM and data-stream buffers, the pointer arrays and
// the call's records each lie flush against an inaccessible page, on the
// trailing side in one run and on the leading side in another, so that any
// access outside them faults.  The test streams and the committed fuzz
// corpora and regression inputs run through this memory; the decode
// harness (fuzz/decode_harness.h) checks every call's promises on the way,
// and the guarded decode must give exactly what the same decode gives in
// ordinary heap memory.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../../fuzz/decode_harness.h"
#include "../../fuzz/guard_harness.h"
#include "aaclc.h"
#include "adts_split.h"
#include "test_files.h"

namespace {

using aacfuzz::GuardedMemory;
using aacfuzz::HeapMemory;
using aacfuzz::Memory;
using aacfuzz::Outcome;
using aacfuzz::Session;
using aacfuzz::Setup;
using Side = GuardedMemory::Side;

const std::string kStreams = AACLC_TEST_STREAMS;
const std::string kFuzz = kStreams + "/../../fuzz";

using testfiles::ListFiles;
using testfiles::ReadFile;

const char *SideName(Side side) {
  return side == Side::kTrailing ? "trailing" : "leading";
}

// ---- The guards themselves ----------------------------------------------

TEST(GuardPagesDeathTest, AccessJustOutsideABlockFaults) {
  struct Case {
    Side side;
    ptrdiff_t offset;  // from the block's first byte
    size_t size;
    size_t align;
  };
  const Case cases[] = {
      {Side::kTrailing, 100, 100, 1},    // the byte after the block
      {Side::kTrailing, 4096, 4096, 4},  // a PCM buffer filling its page
      {Side::kLeading, -1, 100, 1},      // the byte before the block
      {Side::kLeading, -1, 28680, 8},    // before the work memory
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(SideName(c.side)) + " offset " +
                 std::to_string(c.offset));
    GuardedMemory memory(c.side);
    volatile uint8_t *block = memory.Get(aacfuzz::kBlockInput, c.size, c.align);
    block[0] = 1;
    block[c.size - 1] = 1;  // the whole block is usable
    EXPECT_DEATH(block[c.offset] = 2, "");
  }
}

TEST(GuardPages, TrailingBlocksEndAtTheGuardUpToTheirAlignment) {
  GuardedMemory memory(Side::kTrailing);
  const long page = sysconf(_SC_PAGESIZE);
  struct Case {
    size_t size;
    size_t align;
    size_t slack;
  };
  const Case cases[] = {{36460, 8, 4}, {37536, 8, 0}, {2048, 4, 0}, {7, 1, 0}};
  for (const Case &c : cases) {
    const auto end = reinterpret_cast<uintptr_t>(
                         memory.Get(aacfuzz::kBlockWork, c.size, c.align)) +
                     c.size;
    EXPECT_EQ((end + c.slack) % static_cast<uintptr_t>(page), 0u) << c.size;
  }
}

// ---- Test streams ---------------------------------------------------------

struct StreamRun {
  std::vector<int32_t> results;
  std::vector<uint32_t> errors;
  std::vector<uint8_t> pcm;  // both channels of every decoded frame
  int decoded = 0;
};

StreamRun DecodeStream(const std::vector<uint8_t> &stream, const Setup &setup,
                       Memory *memory) {
  StreamRun run;
  Session session(memory, setup);
  session.Init();
  const size_t sample_bytes = setup.init.pcm_32bit != 0 ? 4 : 2;
  for (const adts::Frame &frame : adts::SplitStream(stream).frames) {
    const uint8_t *p = stream.data() + frame.offset;
    size_t n = frame.length;
    uint32_t rate = 0;
    if (setup.init.raw_input != 0) {
      const size_t header = frame.header.header_bytes();
      if (n <= header) continue;
      p += header;
      n -= header;
      rate = aacdec::AdtsSamplingRate(frame.header.sampling_frequency_index);
    }
    const Outcome out = session.Decode(p, n, 0, rate);
    run.results.push_back(out.result);
    run.errors.push_back(out.error);
    if (!out.ok()) continue;
    ++run.decoded;
    for (const void *pcm : out.pcm) {
      const auto *bytes = static_cast<const uint8_t *>(pcm);
      run.pcm.insert(run.pcm.end(), bytes, bytes + 1024 * sample_bytes);
    }
  }
  return run;
}

struct Config {
  const char *name;
  Setup setup;
};

std::vector<Config> Configs() {
  std::vector<Config> configs;
  Setup plain;
  plain.init.memory_mode = 1;  // the small instance, without DRC
  configs.push_back({"16-bit PCM, no DRC", plain});

  Setup drc;
  drc.init.memory_mode = 1;
  drc.init.drc_enable = 1;
  drc.init.drc_target_level = 80;
  drc.init.drc_prog_ref_level = 100;
  drc.init.drc_cut = 0x7FFFFF;
  drc.init.drc_boost = 0x400000;
  drc.init.pcm_32bit = 1;
  drc.dse_count = 16;
  drc.dse_capacity = 33;
  drc.portable_kernels = true;
  configs.push_back(
      {"32-bit PCM, DRC, data-stream buffers, portable kernels", drc});

  Setup odd;
  odd.init.memory_mode = 0;
  odd.init.ignore_stream_pce = 1;
  odd.dse_count = 20;
  odd.dse_capacity = 1;
  odd.pcm_extra = 6;
  configs.push_back({"ignored PCEs, one-byte data-stream buffers", odd});

  Setup raw = plain;
  raw.init.raw_input = 1;
  configs.push_back({"raw data blocks", raw});
  return configs;
}

TEST(GuardPages, TestStreamsDecodeAsInHeapMemory) {
  const std::vector<std::string> streams = ListFiles(kStreams, ".aac");
  ASSERT_FALSE(streams.empty()) << kStreams;
  for (const Config &config : Configs()) {
    int decoded = 0;
    for (const std::string &path : streams) {
      SCOPED_TRACE(path + ", " + config.name);
      const std::vector<uint8_t> stream = ReadFile(path);
      HeapMemory heap;
      const StreamRun reference = DecodeStream(stream, config.setup, &heap);
      for (Side side : {Side::kTrailing, Side::kLeading}) {
        SCOPED_TRACE(SideName(side));
        GuardedMemory guarded(side);
        const StreamRun run = DecodeStream(stream, config.setup, &guarded);
        EXPECT_EQ(run.results, reference.results);
        EXPECT_EQ(run.errors, reference.errors);
        EXPECT_TRUE(run.pcm == reference.pcm);
      }
      decoded += reference.decoded;
    }
    // Most streams are plain AAC-LC: the runs above really decoded.
    EXPECT_GT(decoded, 1000) << config.name;
  }
}

// ---- Fuzz corpora and regression inputs -----------------------------------

TEST(GuardPages, FuzzInputsStayInsideTheirBlocks) {
  struct Target {
    const char *name;
    void (*run)(const uint8_t *, size_t, Memory *);
  };
  const Target targets[] = {{"fuzz_adts_decode", aacfuzz::RunAdtsInput},
                            {"fuzz_raw_decode", aacfuzz::RunRawInput}};
  for (const Target &target : targets) {
    std::vector<std::string> inputs;
    for (const char *kind : {"corpus", "regressions"}) {
      const std::vector<std::string> files =
          ListFiles(kFuzz + "/" + kind + "/" + target.name);
      inputs.insert(inputs.end(), files.begin(), files.end());
    }
    EXPECT_FALSE(inputs.empty()) << target.name;
    for (const std::string &path : inputs) {
      SCOPED_TRACE(path);
      const std::vector<uint8_t> input = ReadFile(path);
      for (Side side : {Side::kTrailing, Side::kLeading}) {
        GuardedMemory memory(side);
        target.run(input.data(), input.size(), &memory);
      }
    }
  }
}

}  // namespace
