// SPDX-License-Identifier: BSD-2-Clause
// Perceptual noise substitution (MPEG-4 AAC): bands coded with NOISE_HCB are
// filled with pseudo-random noise of unit energy times the transmitted
// energy.  One 32-bit linear congruential generator in the decoder state runs
// on across bands, channels and frames; the generator state at the start of
// each left-channel noise band is saved per band position, so that a
// right-channel band marked SHARED_NOISE_HCB repeats the same noise.
//
// The library is built with -ffp-contract=off; the energy sum is one fused
// multiply-add per value (fmaf(), or its emulation on x86-64 processors
// that may lack FMA).
#include "pns.h"

#include <cmath>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "aacd_state.h"
#include "cpu_path.h"
#include "fused_multiply_add.h"
#include "tables/gain_tables.h"
#include "tools/band_walk.h"

namespace {

constexpr uint32_t kLcgMultiplier = 1664525u;
constexpr uint32_t kLcgIncrement = 1013904223u;

// The generator state read as a two's-complement 32-bit value.
float SignedValue(uint32_t s) {
  const int32_t v =
      s < 0x80000000u ? static_cast<int32_t>(s) : -static_cast<int32_t>(~s) - 1;
  return static_cast<float>(v);
}

// Noise gain 2^(energy / 4), in double precision, rounded to single (from
// the table of those values).
float NoiseGain(int16_t energy) { return aacd::TwoToQuarter(energy); }

// The noise vector, compiled once for each code path.
namespace portable {
inline float FusedMultiplyAdd(float a, float b, float c) {
  return aacd::PortableFusedMultiplyAdd(a, b, c);
}
#include "tools/pns_kernels.inc"
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
inline float FusedMultiplyAdd(float a, float b, float c) {
  return std::fmaf(a, b, c);
}
#include "tools/pns_kernels.inc"
}  // namespace x86_v3
AACD_END_X86_V3
#endif

using NoiseBandFn = void (*)(float *, int32_t, uint32_t *, float);

NoiseBandFn NoiseBandFor(const aacd_dec_state *state) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) return x86_v3::NoiseBand;
#endif
  (void)state;
  return portable::NoiseBand;
}

}  // namespace

AACD_API void aacd_pns_noise_vector(float *values, int32_t count,
                                    uint32_t *seed) {
  portable::NoiseValues<false>(values, count, seed, 1.0f);
}

AACD_API void aacd_pns(const aacd_mc_info * /*mc_info*/,
                       const aacd_ics_info *ics, int32_t channel,
                       aacd_dec_state *state, const uint8_t *group_end,
                       const uint8_t *cb, const int16_t *scale_factors,
                       float *const *spectra) {
  if (channel < 0 || channel > 1) return;
  const aacd::BandSet noise = aacd::BandsCoded(
      ics, group_end, cb, AACD_NOISE_HCB, AACD_SHARED_NOISE_HCB);
  if (noise.empty()) return;
  float *spectrum = spectra[channel];
  const NoiseBandFn noise_band = NoiseBandFor(state);
  aacd_noise_state *generators = &state->noise;
  aacd::ForEachBandIn(ics, group_end, noise, [&](const aacd::Band &band) {
    // The set holds noise bands only: NOISE_HCB or SHARED_NOISE_HCB.
    uint32_t *generator = &generators->noise_band_seed[band.flat];
    if (cb[band.flat] == AACD_NOISE_HCB) {
      *generator = generators->noise_seed;
      generator = &generators->noise_seed;
    }
    noise_band(spectrum + band.begin, band.end - band.begin, generator,
               NoiseGain(scale_factors[band.sf]));
  });
}
