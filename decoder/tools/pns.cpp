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

#if defined(__x86_64__)
#include <immintrin.h>
#endif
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

// One band of noise: its values, the generator that fills them, where the
// generator's state is saved first (a left-channel band, for a right band
// that shares it; or null), and the band's gain.
struct NoiseJob {
  float *values;
  int32_t count;
  uint32_t *generator;
  uint32_t *save;
  float gain;
};

// Bands gathered before their noise is made: enough for the energies of
// several bands to run side by side.
constexpr int kNoiseBatch = 8;

// The generator's constants for k + 1 steps at once, k < 8: from state s
// it reaches power[k] s + sum[k] (modulo 2^32).  Lanes started at k + 1
// steps and stepped by eight (or four) hold the states of the one-step
// loop.
struct LaneSteps {
  uint32_t power[8];
  uint32_t sum[8];
};

constexpr LaneSteps MakeLaneSteps() {
  LaneSteps steps{};
  uint32_t power = 1u;
  uint32_t sum = 0u;
  for (int k = 0; k < 8; ++k) {
    power *= kLcgMultiplier;
    sum = sum * kLcgMultiplier + kLcgIncrement;
    steps.power[k] = power;
    steps.sum[k] = sum;
  }
  return steps;
}

constexpr LaneSteps kLaneSteps = MakeLaneSteps();

// The noise bands, compiled once for each code path.
namespace portable {
inline float FusedMultiplyAdd(float a, float b, float c) {
  return aacd::PortableFusedMultiplyAdd(a, b, c);
}

// The first values of GeneratorValues four at a time, while four or more
// remain, from four states side by side, each stepped four at a time.
// Returns the number of values written; *seed is the state of the last.
inline int32_t GeneratorBlocks(float *values, int32_t count, uint32_t *seed) {
  if (count < 4) return 0;
  const uint32_t s = *seed;
  uint32_t lane[4];
  for (int k = 0; k < 4; ++k) {
    lane[k] = kLaneSteps.power[k] * s + kLaneSteps.sum[k];
  }
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    for (int k = 0; k < 4; ++k) values[i + k] = SignedValue(lane[k]);
    *seed = lane[3];
    for (int k = 0; k < 4; ++k) {
      lane[k] = lane[k] * kLaneSteps.power[3] + kLaneSteps.sum[3];
    }
  }
  return i;
}
#include "tools/pns_kernels.inc"
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
inline float FusedMultiplyAdd(float a, float b, float c) {
  return std::fmaf(a, b, c);
}

// GeneratorBlocks with AVX2: eight states side by side stepped eight at a
// time, then one block of four from the lower half.
inline int32_t GeneratorBlocks(float *values, int32_t count, uint32_t *seed) {
  if (count < 4) return 0;
  const __m256i power =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kLaneSteps.power));
  const __m256i sum =
      _mm256_loadu_si256(reinterpret_cast<const __m256i *>(kLaneSteps.sum));
  const __m256i step_power =
      _mm256_set1_epi32(static_cast<int32_t>(kLaneSteps.power[7]));
  const __m256i step_sum =
      _mm256_set1_epi32(static_cast<int32_t>(kLaneSteps.sum[7]));
  __m256i lanes = _mm256_add_epi32(
      _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(*seed)), power),
      sum);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm256_storeu_ps(values + i, _mm256_cvtepi32_ps(lanes));
    *seed = static_cast<uint32_t>(_mm256_extract_epi32(lanes, 7));
    lanes = _mm256_add_epi32(_mm256_mullo_epi32(lanes, step_power), step_sum);
  }
  if (i + 4 <= count) {
    const __m128i low = _mm256_castsi256_si128(lanes);
    _mm_storeu_ps(values + i, _mm_cvtepi32_ps(low));
    *seed = static_cast<uint32_t>(_mm_extract_epi32(low, 3));
    i += 4;
  }
  return i;
}
#include "tools/pns_kernels.inc"
}  // namespace x86_v3
AACD_END_X86_V3
#endif

using NoiseBandsFn = void (*)(const NoiseJob *, int);

NoiseBandsFn NoiseBandsFor(const aacd_dec_state *state) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) return x86_v3::NoiseBands;
#endif
  (void)state;
  return portable::NoiseBands;
}

}  // namespace

AACD_API void aacd_pns_noise_vector(float *values, int32_t count,
                                    uint32_t *seed) {
  // One band of gain 1: the unit-energy values themselves.
  const NoiseJob job{values, count, seed, nullptr, 1.0f};
  portable::NoiseBands(&job, 1);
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
  const NoiseBandsFn noise_bands = NoiseBandsFor(state);
  aacd_noise_state *generators = &state->noise;
  NoiseJob jobs[kNoiseBatch];
  int batched = 0;
  aacd::ForEachBandIn(ics, group_end, noise, [&](const aacd::Band &band) {
    // The set holds noise bands only: NOISE_HCB or SHARED_NOISE_HCB.
    uint32_t *slot = &generators->noise_band_seed[band.flat];
    const bool own = cb[band.flat] == AACD_NOISE_HCB;
    jobs[batched++] =
        NoiseJob{spectrum + band.begin, band.end - band.begin,
                 own ? &generators->noise_seed : slot, own ? slot : nullptr,
                 NoiseGain(scale_factors[band.sf])};
    if (batched == kNoiseBatch) {
      noise_bands(jobs, batched);
      batched = 0;
    }
  });
  if (batched > 0) noise_bands(jobs, batched);
}
