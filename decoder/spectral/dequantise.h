// Inverse quantisation entry points internal to the library, beside
// aacd_dequantise (aacd_state.h).
#ifndef AACD_SPECTRAL_DEQUANTISE_H
#define AACD_SPECTRAL_DEQUANTISE_H

#include <cstdint>

#include "aacd_state.h"

namespace aacd {

// The lines of a long window that spectral codebooks decoded: runs
// [begin, end) in increasing, non-overlapping order.  A frame has at most
// one run per section, and at most 120 sections.
struct CodedRuns {
  static constexpr int32_t kMax = 128;
  int32_t count;
  int16_t begin[kMax];
  int16_t end[kMax];
};

// aacd_dequantise of a long window whose quantised values are defined only
// inside the runs: every other line becomes +0.0, as it would from q = 0,
// without q being cleared or read there.
void DequantiseRuns(const aacd_dec_state *state, const aacd_ics_info *ics,
                    const int32_t *q, const CodedRuns &runs,
                    const int16_t *scale_factor, float *spectrum);

}  // namespace aacd

#endif  // AACD_SPECTRAL_DEQUANTISE_H
