// SPDX-License-Identifier: BSD-2-Clause
// The filterbank's arithmetic kernels, compiled once for each code path of
// the processor (cpu_path.h): the inverse MDCT into a buffer, and the
// inverse MDCT with the windowing and overlap-add of the frame fused into
// its last step, so that the long block's 2048 time samples never go
// through memory.  Every kernel gives the same values on every path.
// Internal to the library.
#ifndef AACD_FILTERBANK_IMDCT_H
#define AACD_FILTERBANK_IMDCT_H

#include <cstdint>

#include "aacd_state.h"

AACD_API void aacd_ITransform(aacd_dec_state *state, float *data, int32_t N);

namespace aacd {

constexpr int kMaxFftPoints = 512;  // N/4 of the long block

// The factors of one block length: the pre- and post-rotation sequence
// (c_i, s_i), i < N/4, its sines stored negated (rot_neg_sin[i] = -s_i),
// and the FFT twiddles, those of the stage with
// half-span h at tw[h .. 2h-1].  They are the values of single-precision
// rotation recurrences that restart from fixed seeds (see imdct.cpp); being
// the same at every call, they are kept as constant tables, generated into
// tables/imdct_factors.cpp by tables/gen_imdct_factors.py.  Each run of
// eight is stored in the kernels' lane order 0 1 4 5 2 3 6 7 (imdct.cpp):
// all of the rotation sequence, the twiddles from index 8 on.
struct ImdctFactors {
  int32_t n;
  const float *rot_cos;
  const float *rot_neg_sin;
  const float *tw_re;
  const float *tw_im;
};

extern const ImdctFactors kImdctFactorsLong;   // N = 2048
extern const ImdctFactors kImdctFactorsShort;  // N = 256

// The factors for N = 2048 or 256; null for any other length.
const ImdctFactors *ImdctFactorsFor(int32_t n);

// The rising window halves of one frame: of the previous and the current
// window shape, long (1024 values) and short (128 values).
struct FrameWindows {
  const float *long_prev;
  const float *long_cur;
  const float *short_prev;
  const float *short_cur;
};

// One of the eight short windows of a frame, over frame positions
// start .. start + 255.  The running sum F[p] of frame position p is kept at
// overlap[p] (for p < 1024 it starts as the incoming overlap, for p >= 1024
// as zero).  The window's rising half completes the sums of positions
// start .. start + 127, F[p] = y[n] rise[n] + F[p], which go to time_out[p]
// (p < 1024) or to overlap[p - 1024], their place in the next frame's
// overlap, and clears overlap[p].  The first window (start 448) also copies
// overlap[0 .. 447] to time_out, positions no short window reaches.  Its
// falling half adds F[p] = y[128 + n] fall[127 - n] + F[p] for
// the next window, or, for the last window, completes positions 1472..1599,
// which go to overlap[p - 1024] too.  `fall` is a rising half read
// backwards.
struct ShortWindow {
  const float *rise;
  const float *fall;
  int start;
  bool last;
};

// The kernels of one code path.  `scratch` is the work memory's FFT
// scratch (2 * kMaxFftPoints floats), overwritten by every call.
struct FilterbankKernels {
  // x = IMDCT of in[0 .. N/2-1] into out[0 .. N-1]; in and out may be the
  // same buffer.
  void (*transform)(float *scratch, const ImdctFactors &factors,
                    const float *in, float *out);
  // The long block of window sequence 0 (ONLY_LONG), 1 (LONG_START) or any
  // other value but 2 (LONG_STOP): the IMDCT of the 1024 coefficients,
  // windowed; its first half added to overlap[0..1023] into time_out, its
  // second half (windowed) the new overlap[0..1023].
  void (*long_block)(float *scratch, uint8_t window_sequence,
                     const float *spectrum, const FrameWindows &windows,
                     float *overlap, float *time_out);
  // One short window of an EIGHT_SHORT_SEQUENCE: the IMDCT of its 128
  // coefficients (N = 256), windowed and added into the frame's running
  // sums; see ShortWindow.
  void (*short_block)(float *scratch, const float *coefficients,
                      const ShortWindow &window, float *overlap,
                      float *time_out);
};

// The kernels of the state's code path.
const FilterbankKernels &FilterbankKernelsFor(const aacd_dec_state *state);

// Alignment of the FFT scratch: that of the kernels' widest vectors, so
// that none of the passes' loads and stores straddles two cache lines.
constexpr uintptr_t kFftScratchAlignment = 32;
// Floats below AACD_WORK_FFT the scratch may start at: the work memory is
// only 8-byte aligned, and the floats below AACD_WORK_FFT are free during
// the reconstruction.
constexpr uint32_t kFftScratchLead = (kFftScratchAlignment - 8) / sizeof(float);

// The work memory's FFT scratch of the state: 2 * kMaxFftPoints floats from
// the aligned address at or up to kFftScratchLead floats below work float
// AACD_WORK_FFT.
inline float *FftScratch(aacd_dec_state *state) {
  float *const at = state->work + AACD_WORK_FFT;
  const uintptr_t misalignment =
      reinterpret_cast<uintptr_t>(at) % kFftScratchAlignment;
  return at - misalignment / sizeof(float);
}

}  // namespace aacd

#endif  // AACD_FILTERBANK_IMDCT_H
