// The table of quarter powers of two that the band, noise and intensity
// gains read holds, on this machine, exactly the maths library's results
// the gains are defined by: pow(2.0, 0.25 t) and pow(0.5, 0.25 t) in double
// precision, rounded to single, bit for bit, inside the table's range and
// beyond it (where pow itself is called).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tables/gain_tables.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(GainTables, QuarterPowersArePowRoundedToSingle) {
  for (int32_t t = -1000; t <= 1000; ++t) {
    const float two = static_cast<float>(std::pow(2.0, 0.25 * t));
    const float half = static_cast<float>(std::pow(0.5, 0.25 * t));
    ASSERT_TRUE(SameBits(aacd::TwoToQuarter(t), two)) << "2^(" << t << "/4)";
    ASSERT_TRUE(SameBits(aacd::HalfToQuarter(t), half))
        << "0.5^(" << t << "/4)";
  }
}

}  // namespace
