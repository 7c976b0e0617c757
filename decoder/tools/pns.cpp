// Perceptual noise substitution (MPEG-4 AAC): bands coded with NOISE_HCB are
// filled with pseudo-random noise of unit energy times the transmitted
// energy.  One 32-bit linear congruential generator in the decoder state runs
// on across bands, channels and frames; the generator state at the start of
// each left-channel noise band is saved per band position, so that a
// right-channel band marked SHARED_NOISE_HCB repeats the same noise.
//
// The library is built with -ffp-contract=off; the energy sum is one fused
// multiply-add per value, written as fmaf().
#include <cmath>

#include "aacd_state.h"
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

}  // namespace

AACD_API void aacd_pns_noise_vector(float *values, int32_t count,
                                    uint32_t *seed) {
  if (count <= 0) return;
  uint32_t s = *seed;
  float energy = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    s = s * kLcgMultiplier + kLcgIncrement;  // modulo 2^32
    values[i] = SignedValue(s);
    energy = std::fmaf(values[i], values[i], energy);
  }
  *seed = s;
  // Only a single value equal to zero has no energy (the generator passes
  // through state 0 once per period); it stays zero instead of 0 / 0.
  if (!(energy > 0.0f)) return;
  const float inv = 1.0f / std::sqrt(energy);
  for (int32_t i = 0; i < count; ++i) values[i] = values[i] * inv;
}

AACD_API void aacd_pns(const aacd_mc_info * /*mc_info*/,
                       const aacd_ics_info *ics, int32_t channel,
                       aacd_dec_state *state, const uint8_t *group_end,
                       const uint8_t *cb, const int16_t *scale_factors,
                       float *const *spectra) {
  if (channel < 0 || channel > 1) return;
  float *spectrum = spectra[channel];
  aacd::ForEachWindowBand(ics, group_end, [&](const aacd::Band &band) {
    const uint8_t codebook = cb[band.flat];
    uint32_t *generator;
    if (codebook == AACD_NOISE_HCB) {
      state->noise_band_seed[band.flat] = state->noise_seed;
      generator = &state->noise_seed;
    } else if (codebook == AACD_SHARED_NOISE_HCB) {
      generator = &state->noise_band_seed[band.flat];
    } else {
      return;
    }
    float *lines = spectrum + band.begin;
    const int count = band.end - band.begin;
    aacd_pns_noise_vector(lines, count, generator);
    const float gain = NoiseGain(scale_factors[band.sf]);
    for (int k = 0; k < count; ++k) lines[k] = lines[k] * gain;
  });
}
