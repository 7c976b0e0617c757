// SPDX-License-Identifier: BSD-2-Clause
// Temporal noise shaping filters of one window (ISO/IEC 13818-7): each
// transmitted filter's coefficients are dequantised to reflection
// coefficients, converted to direct-form prediction coefficients, and run as
// an all-pole filter over the filter's spectral lines, upward or downward.
//
// Coefficients and the accumulation are double precision, the filter
// history and the spectrum single precision.  The library is built with
// -ffp-contract=off; the fused multiply-adds of the step-up recursion and of
// the filter are written as fma().
#include "tns_filter.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "aacd_state.h"
#include "cpu_path.h"
#include "tns_parse.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr int kMaxOrder = 12;  // the long-window limit; short windows use 7
constexpr int kMaxFilters = 3;

// Scratch for one filter, in the work memory (nothing persists).
struct TnsScratch {
  double reflection[kMaxOrder + 1];  // k[1..order]
  double lpc[kMaxOrder + 1];         // a[0..order]
  double step[kMaxOrder + 1];        // next row of the step-up recursion
};
static_assert((AACD_WORK_TNS * sizeof(float)) % alignof(double) == 0,
              "TNS scratch must be aligned for doubles");
static_assert(AACD_WORK_TNS * sizeof(float) + sizeof(TnsScratch) <=
                  AACD_WORK_TIME_OUT1 * sizeof(float),
              "TNS scratch must end before the second time output");

TnsScratch *Scratch(aacd_dec_state *state) {
  return reinterpret_cast<TnsScratch *>(state->work + AACD_WORK_TNS);
}

int Min3(int a, int b, int c) {
  const int ab = a < b ? a : b;
  return ab < c ? ab : c;
}

// k[i] = sin(c / iq), with iq = (2^(r-1) -+ 0.5) / (pi/2) by the sign of c.
void Dequantise(const int16_t *coef, int order, int coef_bits,
                double *reflection) {
  const double levels = coef_bits == 4 ? 8.0 : 4.0;  // 2^(r-1); r is 3 or 4
  const float iq_pos = static_cast<float>((levels - 0.5) / kHalfPi);
  const float iq_neg = static_cast<float>((levels + 0.5) / kHalfPi);
  for (int i = 1; i <= order; ++i) {
    const int16_t c = coef[i - 1];
    const float q = static_cast<float>(c) / (c >= 0 ? iq_pos : iq_neg);
    reflection[i] = std::sin(static_cast<double>(q));
  }
}

// The filter loops, compiled once for each code path.
#define AACD_KERNELS "tools/tns_kernels.inc"
#include "kernels_per_path.h"

// The filter's coefficients from its reflection coefficients, then the
// filter over its lines, on the instance's code path.
void RunFilter(const aacd_dec_state *state, TnsScratch *scratch, int order,
               float *spectrum, int begin, int end, bool downward) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    x86_v3::StepUp(scratch->reflection, order, scratch->lpc, scratch->step);
    x86_v3::AllPole(spectrum, begin, end, downward, scratch->lpc, order);
    return;
  }
#endif
  (void)state;
  portable::StepUp(scratch->reflection, order, scratch->lpc, scratch->step);
  portable::AllPole(spectrum, begin, end, downward, scratch->lpc, order);
}

// First spectral line of band `band` (the standard's swb_offset[band]).
int BandStart(const int16_t *swb_top, int band) {
  return band <= 0 ? 0 : swb_top[band - 1];
}

}  // namespace

AACD_API void aacd_tns_decode_subblock(float *spectrum, uint8_t max_sfb,
                                       const int16_t *swb_top, int32_t is_long,
                                       aacd_dec_state *state,
                                       const aacd_tns_window *tns_window) {
  if (spectrum == nullptr || swb_top == nullptr || tns_window == nullptr) {
    return;
  }
  if (tns_window->n_filt <= 0) return;
  const int filters =
      tns_window->n_filt < kMaxFilters ? tns_window->n_filt : kMaxFilters;
  int max_order = aacd_tns_max_order(state, is_long);
  if (max_order > kMaxOrder) max_order = kMaxOrder;
  const int max_bands = aacd_tns_max_bands(state, is_long);
  TnsScratch *scratch = Scratch(state);

  for (int f = 0; f < filters; ++f) {
    const aacd_tns_filter &filter = tns_window->filter[f];
    const int order = filter.order < max_order ? filter.order : max_order;
    if (order <= 0) continue;
    Dequantise(filter.coef, order, tns_window->coef_bits, scratch->reflection);

    const int lo = Min3(filter.start_band, max_sfb, max_bands);
    const int hi = Min3(filter.stop_band, max_sfb, max_bands);
    const int begin = BandStart(swb_top, lo);
    const int end = BandStart(swb_top, hi);
    if (end - begin <= 0) continue;
    RunFilter(state, scratch, order, spectrum, begin, end,
              filter.direction != 0);
  }
}
