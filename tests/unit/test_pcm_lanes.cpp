// SPDX-License-Identifier: BSD-2-Clause
// PCM conversion runs several samples at a time where the processor allows
// it, and one at a time for the rest of a buffer.  Both give the values of
// the fixed rule (round half away from zero in single precision, saturate,
// NaN to silence): every sample here is converted at each position of a
// buffer, so that it goes through the lanes and through the remainder, and
// compared with the rule written out plainly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "decode_call.h"

namespace {

int16_t Rule16(float s) {
  if (std::isnan(s)) return 0;
  float v = s < 0.0f ? s - 0.5f : s + 0.5f;
  if (!(v > -32767.0f)) v = -32767.0f;
  if (!(v < 32767.0f)) v = 32767.0f;
  return static_cast<int16_t>(static_cast<int32_t>(v));
}

int32_t Rule32(float s) {
  if (std::isnan(s)) return 0;
  const float x = s * 65536.0f;
  const float v = x < 0.0f ? x - 0.5f : x + 0.5f;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Samples around every place where the result changes: rounding steps,
// both saturation limits, zero, plus specials and random values.
std::vector<float> Samples() {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> s = {0.0f,
                          -0.0f,
                          inf,
                          -inf,
                          std::numeric_limits<float>::quiet_NaN(),
                          -std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::denorm_min()};
  const float edges[] = {
      0.5f,        1.5f,     2.5f, 32766.5f,        32767.0f,
      32767.5f,    32768.0f, 1e9f, 0.5f / 65536.0f, 1.5f / 65536.0f,
      32767.99998f};
  for (float e : edges) {
    for (float sign : {1.0f, -1.0f}) {
      float lo = sign * e;
      float hi = sign * e;
      for (int k = 0; k < 4; ++k) {
        s.push_back(lo);
        s.push_back(hi);
        lo = std::nextafter(lo, -inf);
        hi = std::nextafter(hi, inf);
      }
    }
  }
  std::mt19937 random(3);
  std::uniform_real_distribution<float> value(-40000.0f, 40000.0f);
  for (int i = 0; i < 200; ++i) s.push_back(value(random));
  return s;
}

TEST(PcmLanes, EverySampleAtEveryBufferPositionFollowsTheRule) {
  const std::vector<float> samples = Samples();
  constexpr int kBuffer = 19;  // two lanes of eight and a remainder
  for (float sample : samples) {
    for (int at = 0; at < kBuffer; ++at) {
      std::vector<float> in(kBuffer, 1.0f);
      in[at] = sample;
      std::vector<int16_t> out16(kBuffer);
      std::vector<int32_t> out32(kBuffer);
      aacd_pcm_convert16(in.data(), out16.data(), kBuffer);
      aacd_pcm_convert32(in.data(), out32.data(), kBuffer);
      ASSERT_EQ(out16[at], Rule16(sample)) << sample << " at " << at;
      ASSERT_EQ(out32[at], Rule32(sample)) << sample << " at " << at;
      ASSERT_EQ(out16[(at + 1) % kBuffer], 1);
      ASSERT_EQ(out32[(at + 1) % kBuffer], 65536);
    }
  }
}

// The fixed rule itself, at the values where it is easiest to get wrong,
// and a null source giving silence.

TEST(PcmConversion, SixteenBitRoundingAndSaturation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, int16_t>> cases = {
      {0.0f, 0},
      {-0.0f, 0},
      {0.5f, 1},
      {-0.5f, -1},
      {0.49f, 0},
      {-0.49f, 0},
      {1.5f, 2},
      {-2.5f, -3},
      {32766.4f, 32766},
      {32766.6f, 32767},
      {32767.4f, 32767},
      {40000.0f, 32767},
      {-40000.0f, -32767},
      {-32768.0f, -32767},
      {inf, 32767},
      {-inf, -32767},
      {nan, 0},
      // single precision: 0.49999997 + 0.5 rounds to 1.0
      {0.49999997f, 1},
  };
  std::vector<float> in;
  for (const auto &c : cases) in.push_back(c.first);
  std::vector<int16_t> out(in.size() + 1, 0x7777);
  aacd_pcm_convert16(in.data(), out.data(), static_cast<int32_t>(in.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(out[i], cases[i].second) << "sample " << cases[i].first;
  EXPECT_EQ(out.back(), 0x7777);

  aacd_pcm_convert16(nullptr, out.data(), 3);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], cases[3].second);
}

TEST(PcmConversion, ThirtyTwoBitRoundingAndSaturation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::pair<float, int32_t>> cases = {
      {0.0f, 0},
      {1.0f, 65536},
      {-1.0f, -65536},
      {0.5f / 65536.0f, 1},
      {-0.5f / 65536.0f, -1},
      {0.25f, 16384},
      {32768.0f, INT32_MAX},
      {-32768.0f, INT32_MIN},
      {40000.0f, INT32_MAX},
      {-40000.0f, INT32_MIN},
      {32767.0f, 32767 * 65536},
      {inf, INT32_MAX},
      {-inf, INT32_MIN},
      {nan, 0},
  };
  std::vector<float> in;
  for (const auto &c : cases) in.push_back(c.first);
  std::vector<int32_t> out(in.size() + 1, 0x7777);
  aacd_pcm_convert32(in.data(), out.data(), static_cast<int32_t>(in.size()));
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(out[i], cases[i].second) << "sample " << cases[i].first;
  EXPECT_EQ(out.back(), 0x7777);
}

}  // namespace
