// SPDX-License-Identifier: BSD-2-Clause
// aacdec's interleaving of planar PCM: every vector loop the processor runs
// (and the base one beside a wider one) gives the plain loop's samples, for
// whole frames and for the parts of frames that gapless trims keep.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../tools/pcm_interleave.h"

namespace {

constexpr size_t kFrame = 1024;

template <typename Sample>
void ExpectPlainInterleave(int channels, bool wide) {
  std::vector<Sample> left(kFrame), right(kFrame);
  for (size_t i = 0; i < kFrame; ++i) {
    left[i] = static_cast<Sample>(i * 2654435761u);
    right[i] = static_cast<Sample>(~(i * 40503u));
  }
  const void* const planar[2] = {left.data(), right.data()};
  const int bits = static_cast<int>(8 * sizeof(Sample));
  const aacdec::InterleaveFn interleave =
      aacdec::PickInterleave(channels, bits, wide);
  const struct {
    size_t first, count;
  } parts[] = {{0, kFrame}, {0, 0},    {0, 1},     {3, 1021}, {1, 31},
               {17, 15},    {512, 16}, {1000, 24}, {0, 33},   {5, 100}};
  for (const auto& part : parts) {
    SCOPED_TRACE(std::to_string(part.first) + "+" + std::to_string(part.count));
    const auto width = static_cast<size_t>(channels);
    // One sample more than written, to catch a write past the end.
    std::vector<Sample> out(part.count * width + 1, Sample{0x55});
    interleave(planar, part.first, part.count, out.data());
    for (size_t i = 0; i < part.count; ++i) {
      ASSERT_EQ(out[i * width], left[part.first + i]) << i;
      if (channels == 2) {
        ASSERT_EQ(out[i * width + 1], right[part.first + i]) << i;
      }
    }
    EXPECT_EQ(out.back(), Sample{0x55});
  }
}

TEST(PcmInterleave, EveryPathGivesThePlainLoopsSamples) {
  for (bool wide : {true, false}) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(std::string(wide ? "wide" : "base") + ", " +
                   std::to_string(channels) + " channel(s)");
      ExpectPlainInterleave<int16_t>(channels, wide);
      ExpectPlainInterleave<int32_t>(channels, wide);
    }
  }
}

}  // namespace
