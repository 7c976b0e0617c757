// SPDX-License-Identifier: BSD-2-Clause
// Inverse quantisation of one channel's quantised spectrum
// (dequantise.cpp).
#ifndef AACD_SPECTRAL_DEQUANTISE_H
#define AACD_SPECTRAL_DEQUANTISE_H

#include <cstdint>

#include "aacd_state.h"

/* The spectrum sign(q) |q|^(4/3) 2^((sf - 100)/4) of a channel's quantised
   values q (1024, window after window) with the layout of ics */
void aacd_dequantise(const aacd_dec_state *state, const aacd_ics_info *ics,
                     const int32_t *q, const int16_t *scale_factor,
                     float *spectrum);

// The lines of a long window that spectral codebooks decoded: runs
// [begin, end) in increasing, non-overlapping order.  A frame has at most
// one run per section, and at most 120 sections.  The codebook of each run
// is a hint of its magnitudes (below 16 for codebooks 1..10) for the
// choice of loop; the result does not depend on it.
enum { AACD_MAX_CODED_RUNS = 128 };
struct aacd_coded_runs {
  int32_t count;
  int16_t begin[AACD_MAX_CODED_RUNS];
  int16_t end[AACD_MAX_CODED_RUNS];
  uint8_t book[AACD_MAX_CODED_RUNS];
};

// aacd_dequantise of a long window whose quantised values are defined only
// inside the runs: every other line becomes +0.0, as it would from q = 0,
// without q being cleared or read there.  Runs are kept inside the frame
// and after the one before them whatever the record holds.
void aacd_dequantise_runs(const aacd_dec_state *state, const aacd_ics_info *ics,
                          const int32_t *q, const aacd_coded_runs *runs,
                          const int16_t *scale_factor, float *spectrum);

#endif  // AACD_SPECTRAL_DEQUANTISE_H
