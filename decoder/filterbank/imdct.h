// Inverse MDCT in two steps, for callers that run several transforms of one
// length in a row (the eight short blocks of a frame): the rotation factors
// and FFT twiddles are computed once and then serve every transform.  The
// result is the same as aacd_ITransform's.  Internal to the library.
#ifndef AACD_FILTERBANK_IMDCT_H
#define AACD_FILTERBANK_IMDCT_H

#include <cstdint>

#include "aacd_state.h"

namespace aacd {

constexpr int kMaxFftPoints = 512;  // N/4 of the long block

// The factors of one block length: the pre- and post-rotation sequence
// (c_i, s_i), i < N/4, and the FFT twiddles, those of the stage with
// half-span h at tw[h .. 2h-1].
struct ImdctFactors {
  int32_t n;
  float rot_cos[kMaxFftPoints];
  float rot_sin[kMaxFftPoints];
  float tw_re[kMaxFftPoints];
  float tw_im[kMaxFftPoints];
};

// Computes the factors for N = 2048 or 256; returns false (and computes
// nothing) for any other length.
bool PrepareImdct(int32_t n, ImdctFactors *factors);

// The transform of aacd_ITransform on data (N floats, coefficients in the
// first half) with prepared factors; FFT scratch in the work memory.
void Imdct(aacd_dec_state *state, const ImdctFactors &factors, float *data);

}  // namespace aacd

#endif  // AACD_FILTERBANK_IMDCT_H
