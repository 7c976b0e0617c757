// SPDX-License-Identifier: BSD-2-Clause
// The tables of powers the decoder reads instead of calling the maths
// library hold, on this machine, exactly the library's results they stand
// for, bit for bit: the quarter powers of two of the band, noise and
// intensity gains (pow(2.0, 0.25 t) and pow(0.5, 0.25 t) in double
// precision, rounded to single, inside the table's range and beyond it,
// where pow itself is called), and the large magnitudes of the inverse
// quantisation (pow(q, 4/3) rounded to single); the signed small powers
// are the table's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tables/gain_tables.h"
#include "tables/power_table.h"
#include "tables/quant_tables.h"
#include "tables/signed_powers.h"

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

// The powers the line decoders scale by are the table's, with the sign of
// the value at index v & 31.
TEST(PowerTable, SignedPowersAreTheTablesWithTheirSign) {
  for (int32_t v = -16; v < 16; ++v) {
    const float power = aacd_const_iq_exp_tbl[v < 0 ? -v : v];
    ASSERT_TRUE(SameBits(kSignedPowers[v & 31], v < 0 ? -power : power)) << v;
  }
}

TEST(PowerTable, LargeMagnitudesArePowRoundedToSingle) {
  for (uint32_t q = kAacdLargePowerFirst; q < kAacdLargePowerEnd; ++q) {
    const float power = static_cast<float>(
        std::pow(static_cast<double>(q), 1.3333333333333333));
    ASSERT_TRUE(
        SameBits(aacd_const_iq_large_powers[q - kAacdLargePowerFirst], power))
        << q << "^(4/3)";
  }
}

}  // namespace
