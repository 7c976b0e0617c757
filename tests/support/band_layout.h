// SPDX-License-Identifier: BSD-2-Clause
// Hand-made band layouts (aacd_ics_info) for tests of the spectral tools:
// one long window, or eight short windows sharing one band table.
#ifndef TESTS_BAND_LAYOUT_H
#define TESTS_BAND_LAYOUT_H

#include <cstdint>

#include "aacd_state.h"

// One long window of 1024 lines with `bands` bands ending at `tops`.
inline aacd_ics_info LongBandLayout(const int16_t *tops, int32_t bands) {
  aacd_ics_info ics{};
  ics.is_long = 1;
  ics.num_windows = 1;
  ics.num_lines = 1024;
  ics.window_lines[0] = 1024;
  ics.num_swb[0] = bands;
  ics.swb_top[0] = tops;
  return ics;
}

// Eight short windows of 128 lines, each with `bands` bands ending at `tops`.
inline aacd_ics_info ShortBandLayout(const int16_t *tops, int32_t bands) {
  aacd_ics_info ics{};
  ics.num_windows = 8;
  ics.num_lines = 1024;
  for (int w = 0; w < 8; ++w) {
    ics.window_lines[w] = 128;
    ics.num_swb[w] = bands;
    ics.swb_top[w] = tops;
  }
  return ics;
}

#endif
