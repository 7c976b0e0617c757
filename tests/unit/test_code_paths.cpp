// SPDX-License-Identifier: BSD-2-Clause
// The filterbank on every code path of the processor (cpu_path.h) gives the
// portable path's samples bit for bit: the inverse transform of both block
// lengths, and windowing with overlap-add over runs of frames with every
// window sequence and shape.  On a processor with only the portable path
// there is nothing to compare.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "aacd_state.h"
#include "cpu_path.h"
#include "filterbank/imdct.h"
#include "filterbank/window_overlap.h"

namespace {

struct Instance {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_NO_DRC / 8 + 1, 0);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8, 0);
  aacd_dec_state *state;

  explicit Instance(uint32_t cpu_path) {
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
    state->config.cpu_path = cpu_path;
  }
};

std::vector<float> Random(size_t count, float range, std::mt19937 *random) {
  std::uniform_real_distribution<float> value(-range, range);
  std::vector<float> v(count);
  for (float &x : v) x = value(*random);
  return v;
}

bool SameBits(const float *a, const float *b, size_t count) {
  return std::memcmp(a, b, count * sizeof(float)) == 0;
}

class CodePaths : public ::testing::Test {
 protected:
  void SetUp() override {
    if (aacd_cpu_path() == AACD_CPU_PORTABLE) {
      GTEST_SKIP() << "this processor has only the portable code path";
    }
  }
};

TEST_F(CodePaths, TransformGivesThePortableSamples) {
  Instance portable(AACD_CPU_PORTABLE);
  Instance fast(aacd_cpu_path());
  std::mt19937 random(1);
  for (int n : {2048, 256}) {
    for (float range : {1.0f, 3000.0f, 1e30f}) {
      const std::vector<float> spectrum = Random(n / 2, range, &random);
      std::vector<float> a(n, 0.0f), b(n, 0.0f);
      std::copy(spectrum.begin(), spectrum.end(), a.begin());
      std::copy(spectrum.begin(), spectrum.end(), b.begin());
      aacd_ITransform(portable.state, a.data(), n);
      aacd_ITransform(fast.state, b.data(), n);
      EXPECT_TRUE(SameBits(a.data(), b.data(), a.size()))
          << "N " << n << " range " << range;
    }
  }
}

TEST_F(CodePaths, FilterbankGivesThePortableSamples) {
  Instance portable(AACD_CPU_PORTABLE);
  Instance fast(aacd_cpu_path());
  std::mt19937 random(2);
  // A run of frames through every sequence and shape, so that each one
  // also meets the overlap the others leave.
  const uint8_t sequences[] = {0, 1, 2, 2, 3, 0, 0, 1, 2, 3, 1, 2, 3};
  uint8_t shapes_a[2] = {0, 0};
  uint8_t shapes_b[2] = {0, 0};
  int frame = 0;
  for (uint8_t sequence : sequences) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const std::vector<float> spectrum = Random(1024, 2000.0f, &random);
    shapes_a[0] = shapes_b[0] = static_cast<uint8_t>(frame % 3 == 1);
    std::vector<float> out_a(1024), out_b(1024);
    aacd_freq2time_adapt(portable.state, sequence, shapes_a, spectrum.data(),
                         portable.state->overlap[0], out_a.data());
    aacd_freq2time_adapt(fast.state, sequence, shapes_b, spectrum.data(),
                         fast.state->overlap[0], out_b.data());
    EXPECT_TRUE(SameBits(out_a.data(), out_b.data(), 1024));
    EXPECT_TRUE(
        SameBits(portable.state->overlap[0], fast.state->overlap[0], 2048));
    ++frame;
  }
}

}  // namespace
