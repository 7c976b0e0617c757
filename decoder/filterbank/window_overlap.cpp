// Synthesis filterbank of AAC-LC: inverse transform, windowing with the sine
// or KBD window of each half, and overlap-add with the previous frame.
//
// All arithmetic is single precision.  A windowed sample that is added to a
// partial sum is one fused multiply-add (sample * window + sum), written as
// fmaf() because the library is built with -ffp-contract=off; a windowed
// sample that starts a sum is a plain rounded product.  The windowing loops
// (window_kernels.inc) are compiled once for each code path of the processor
// (cpu_path.h); every path gives the same values.
//
// Overlap buffer of a channel (2048 floats): entries 0..1023 carry the
// windowed second half of the previous frame; entries 1024..2047 are zero on
// entry and on return, and hold the running sums of frame positions
// 1024..1599 while the eight short windows are added up.
#include <cmath>
#include <cstring>

#include "aacd_state.h"
#include "cpu_path.h"
#include "filterbank/imdct.h"
#include "filterbank/windows.h"

namespace {

constexpr int kFrame = 1024;
constexpr int kLongN = 2048;
constexpr int kShort = 128;  // lines of one short window
constexpr int kShortWindows = 8;
// Frame positions of the short-window region: the first short window starts
// at 448, the eighth ends at 1599; outside it a long-start/-stop window is 0
// or 1.
constexpr int kFlatEdge = 448;                 // (1024 - 128) / 2
constexpr int kSlopeEnd = kFlatEdge + kShort;  // 576
// Short window w spans 256 samples from kFlatEdge + 128 w; its 128
// coefficients are transformed inside the overlap buffer 256 entries below
// that, where nothing pending is kept by then.
constexpr int kShortTransformOffset = kFlatEdge - kShort - kShort;  // 192

// The windowing loops, compiled once for each code path.
namespace portable {
#include "filterbank/window_kernels.inc"
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
#include "filterbank/window_kernels.inc"
}  // namespace x86_v3
AACD_END_X86_V3
#endif

struct WindowLoops {
  void (*rise_add)(const float *x, const float *rise, const float *ov,
                   int count, float *out);
  void (*fall)(const float *x, const float *rise, int count, float *out);
  void (*fall_add)(const float *x, const float *rise, int count, float *acc);
  void (*rise_accumulate)(const float *x, const float *rise, int count,
                          float *acc);
};

constexpr WindowLoops kPortableLoops = {portable::RiseAdd, portable::Fall,
                                        portable::FallAdd,
                                        portable::RiseAccumulate};
#if AACD_HAVE_X86_V3
constexpr WindowLoops kX86V3Loops = {x86_v3::RiseAdd, x86_v3::Fall,
                                     x86_v3::FallAdd, x86_v3::RiseAccumulate};
#endif

const WindowLoops &LoopsFor(const aacd_dec_state *state) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) return kX86V3Loops;
#endif
  (void)state;
  return kPortableLoops;
}

struct Windows {
  const float *long_prev;
  const float *long_cur;
  const float *short_prev;
  const float *short_cur;
  const WindowLoops *loops;
};

int ShapeIndex(uint8_t shape) { return shape != 0 ? 1 : 0; }

Windows SelectWindows(const aacd_dec_state *state, const uint8_t *shape_pair) {
  const int cur = ShapeIndex(shape_pair[0]);
  const int prev = ShapeIndex(shape_pair[1]);
  return {state->window_long[prev], state->window_long[cur],
          state->window_short[prev], state->window_short[cur],
          &LoopsFor(state)};
}

void ClearFloats(float *p, int count) {
  std::memset(p, 0, static_cast<size_t>(count) * sizeof(float));
}

void CopyFloats(float *dst, const float *src, int count) {
  std::memcpy(dst, src, static_cast<size_t>(count) * sizeof(float));
}

// x = IMDCT of the 1024 coefficients, in work floats 0..2047.
const float *LongTransform(aacd_dec_state *state, const float *spectrum) {
  float *x = state->work + AACD_WORK_TRANSFORM;
  CopyFloats(x, spectrum, kFrame);
  aacd_ITransform(state, x, kLongN);
  return x;
}

void OnlyLong(const float *x, const Windows &win, float *overlap,
              float *time_out) {
  win.loops->rise_add(x, win.long_prev, overlap, kFrame, time_out);
  win.loops->fall(x + kFrame, win.long_cur, kFrame, overlap);
}

void LongStart(const float *x, const Windows &win, float *overlap,
               float *time_out) {
  win.loops->rise_add(x, win.long_prev, overlap, kFrame, time_out);
  CopyFloats(overlap, x + kFrame, kFlatEdge);
  win.loops->fall(x + kFrame + kFlatEdge, win.short_cur, kShort,
                  overlap + kFlatEdge);
  ClearFloats(overlap + kSlopeEnd, kFrame - kSlopeEnd);
}

void LongStop(const float *x, const Windows &win, float *overlap,
              float *time_out) {
  CopyFloats(time_out, overlap, kFlatEdge);
  win.loops->rise_add(x + kFlatEdge, win.short_prev, overlap + kFlatEdge,
                      kShort, time_out + kFlatEdge);
  for (int n = kSlopeEnd; n < kFrame; ++n) time_out[n] = x[n] + overlap[n];
  win.loops->fall(x + kFrame, win.long_cur, kFrame, overlap);
}

// Hands on the 128 frame positions from `position` on, which have received
// their last contribution: positions below 1024 go to the output, later ones
// move down to their place in the next frame's overlap.  The accumulator
// for frame position p is overlap[p].
void EmitFinal(float *overlap, int position, float *time_out) {
  for (int p = position; p < position + kShort; ++p) {
    if (p < kFrame) {
      time_out[p] = overlap[p];
    } else {
      overlap[p - kFrame] = overlap[p];
    }
  }
}

// Eight short windows, each transformed in place inside the overlap buffer.
// Window w covers frame positions 448 + 128 w .. 703 + 128 w; the running
// sums of the frame positions are kept in the overlap buffer at their own
// index until they are final.
void EightShort(aacd_dec_state *state, const float *spectrum,
                const Windows &win, float *overlap, float *time_out) {
  // No short window reaches below 448: those outputs are the plain overlap.
  CopyFloats(time_out, overlap, kFlatEdge);
  // The eight transforms share one set of rotation factors and twiddles.
  const aacd::ImdctFactors &factors = aacd::kImdctFactorsShort;
  for (int w = 0; w < kShortWindows; ++w) {
    const int start = kFlatEdge + kShort * w;
    float *y = overlap + kShortTransformOffset + kShort * w;
    CopyFloats(y, spectrum + kShort * w, kShort);
    aacd::Imdct(state, factors, y);
    const float *rise = w == 0 ? win.short_prev : win.short_cur;
    win.loops->rise_accumulate(y, rise, kShort, overlap + start);
    win.loops->fall_add(y + kShort, win.short_cur, kShort,
                        overlap + start + kShort);
    EmitFinal(overlap, start, time_out);
  }
  // The eighth window's falling half, positions 1472..1599, is final too.
  EmitFinal(overlap, kFlatEdge + kShort * kShortWindows, time_out);
  ClearFloats(overlap + kSlopeEnd, kFrame - kSlopeEnd);
}

}  // namespace

AACD_API void aacd_InitBlock(aacd_dec_state *state) {
  state->window_long[0] = aacd::kWindowSineLong;
  state->window_long[1] = aacd::kWindowKbdLong;
  state->window_short[0] = aacd::kWindowSineShort;
  state->window_short[1] = aacd::kWindowKbdShort;
  state->filterbank_ready = 1;
}

AACD_API void aacd_freq2time_adapt(aacd_dec_state *state,
                                   uint8_t window_sequence, uint8_t *shape_pair,
                                   const float *spectrum, float *overlap,
                                   float *time_out) {
  if (!state->filterbank_ready) aacd_InitBlock(state);
  const Windows win = SelectWindows(state, shape_pair);

  if (window_sequence == AACD_EIGHT_SHORT_SEQUENCE) {
    EightShort(state, spectrum, win, overlap, time_out);
  } else {
    const float *x = LongTransform(state, spectrum);
    if (window_sequence == AACD_ONLY_LONG_SEQUENCE) {
      OnlyLong(x, win, overlap, time_out);
    } else if (window_sequence == AACD_LONG_START_SEQUENCE) {
      LongStart(x, win, overlap, time_out);
    } else {
      // LONG_STOP_SEQUENCE, and any value the 2-bit field cannot carry.
      LongStop(x, win, overlap, time_out);
    }
  }

  shape_pair[1] = shape_pair[0];
  ClearFloats(overlap + kFrame, kFrame);
}
