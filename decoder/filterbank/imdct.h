// Inverse MDCT in two steps, for callers that run several transforms of one
// length in a row (the eight short blocks of a frame): the rotation factors
// and FFT twiddles of the length are looked up once and then serve every
// transform.  The result is the same as aacd_ITransform's.  Internal to the
// library.
#ifndef AACD_FILTERBANK_IMDCT_H
#define AACD_FILTERBANK_IMDCT_H

#include <cstdint>

#include "aacd_state.h"

namespace aacd {

constexpr int kMaxFftPoints = 512;  // N/4 of the long block

// The factors of one block length: the pre- and post-rotation sequence
// (c_i, s_i), i < N/4, and the FFT twiddles, those of the stage with
// half-span h at tw[h .. 2h-1].  They are the values of single-precision
// rotation recurrences that restart from fixed seeds (see imdct.cpp); being
// the same at every call, they are kept as constant tables, generated into
// tables/imdct_factors.cpp by tables/gen_imdct_factors.py.
struct ImdctFactors {
  int32_t n;
  const float *rot_cos;
  const float *rot_sin;
  const float *tw_re;
  const float *tw_im;
};

extern const ImdctFactors kImdctFactorsLong;   // N = 2048
extern const ImdctFactors kImdctFactorsShort;  // N = 256

// The factors for N = 2048 or 256; null for any other length.
const ImdctFactors *ImdctFactorsFor(int32_t n);

// The transform of aacd_ITransform on data (N floats, coefficients in the
// first half) with prepared factors; FFT scratch in the work memory.
void Imdct(aacd_dec_state *state, const ImdctFactors &factors, float *data);

}  // namespace aacd

#endif  // AACD_FILTERBANK_IMDCT_H
