// SPDX-License-Identifier: BSD-2-Clause
// |q|^(4/3) beyond the 128-entry table of the inverse quantisation: the
// maths library's pow(q, 1.3333333333333333) in double precision, rounded
// to single precision, for q = 128 .. 8191 (every magnitude an escape
// codeword gives; pulses may add up to 15 more, and pow is called beyond).
// Generated into tables/power_table.cpp by tables/gen_power_table.py.
#ifndef AACD_TABLES_POWER_TABLE_H
#define AACD_TABLES_POWER_TABLE_H

#include <cstdint>

#include "aacd_state.h"

constexpr uint32_t kAacdLargePowerFirst = 128;
constexpr uint32_t kAacdLargePowerEnd = 8192;

extern const float
    aacd_const_iq_large_powers[kAacdLargePowerEnd - kAacdLargePowerFirst];

#endif  // AACD_TABLES_POWER_TABLE_H
