// SPDX-License-Identifier: BSD-2-Clause
// Synthesis filterbank of AAC-LC: inverse transform, windowing with the sine
// or KBD window of each half, and overlap-add with the previous frame.
//
// All arithmetic is single precision.  A windowed sample that is added to a
// partial sum is one fused multiply-add (sample * window + sum); a windowed
// sample that starts a sum is a plain rounded product.  The windowing is
// fused into the last step of the transform (window_kernels.inc, compiled
// with the transform once for each code path of the processor, cpu_path.h):
// the long block's time samples never go through memory, and the
// coefficients are read where they are, without a copy.
//
// Overlap buffer of a channel (2048 floats): entries 0..1023 carry the
// windowed second half of the previous frame; entries 1024..2047 are zero on
// entry and on return, and hold the running sums of frame positions
// 1024..1599 while the eight short windows are added up.
#include "window_overlap.h"

#include "aacd_state.h"
#include "cpu_path.h"
#include "filterbank/imdct.h"
#include "filterbank/windows.h"

namespace {

constexpr int kShort = 128;  // lines of one short window
constexpr int kShortWindows = 8;
// The first short window starts at frame position 448, the eighth ends at
// 1599.
constexpr int kFlatEdge = 448;  // (1024 - 128) / 2

int ShapeIndex(uint8_t shape) { return shape != 0 ? 1 : 0; }

aacd::FrameWindows SelectWindows(const aacd_filterbank_windows &windows,
                                 const uint8_t *shape_pair) {
  const int cur = ShapeIndex(shape_pair[0]);
  const int prev = ShapeIndex(shape_pair[1]);
  return {windows.window_long[prev], windows.window_long[cur],
          windows.window_short[prev], windows.window_short[cur]};
}

// Eight short windows added up window by window.  Window w covers frame
// positions 448 + 128 w .. 703 + 128 w; the running sums of the frame
// positions are kept in the overlap buffer at their own index, and each
// position goes to the output or to the next frame's overlap as soon as
// its last contribution is added, and is cleared where it was kept.  The
// first window also hands on positions 0..447, which no short window
// reaches: the plain overlap.
void EightShort(aacd_dec_state *state, const aacd::FilterbankKernels &kernels,
                const float *spectrum, const aacd::FrameWindows &win,
                float *overlap, float *time_out) {
  for (int w = 0; w < kShortWindows; ++w) {
    const aacd::ShortWindow window = {w == 0 ? win.short_prev : win.short_cur,
                                      win.short_cur, kFlatEdge + kShort * w,
                                      w == kShortWindows - 1};
    kernels.short_block(aacd::FftScratch(state), spectrum + kShort * w, window,
                        overlap, time_out);
  }
}

}  // namespace

AACD_API void aacd_InitBlock(aacd_dec_state *state) {
  aacd_filterbank_windows *windows = &state->filterbank;
  windows->window_long[0] = aacd::kWindowSineLong;
  windows->window_long[1] = aacd::kWindowKbdLong;
  windows->window_short[0] = aacd::kWindowSineShort;
  windows->window_short[1] = aacd::kWindowKbdShort;
  windows->filterbank_ready = 1;
}

AACD_API void aacd_freq2time_adapt(aacd_dec_state *state,
                                   uint8_t window_sequence, uint8_t *shape_pair,
                                   const float *spectrum, float *overlap,
                                   float *time_out) {
  if (!state->filterbank.filterbank_ready) aacd_InitBlock(state);
  const aacd::FrameWindows win = SelectWindows(state->filterbank, shape_pair);
  const aacd::FilterbankKernels &kernels = aacd::FilterbankKernelsFor(state);

  if (window_sequence == AACD_EIGHT_SHORT_SEQUENCE) {
    EightShort(state, kernels, spectrum, win, overlap, time_out);
  } else {
    // ONLY_LONG, LONG_START, and LONG_STOP for any other value.
    kernels.long_block(aacd::FftScratch(state), window_sequence, spectrum, win,
                       overlap, time_out);
  }

  // The long blocks leave overlap entries 1024..2047 as they were: zero.
  shape_pair[1] = shape_pair[0];
}
