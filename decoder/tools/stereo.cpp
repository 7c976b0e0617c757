// SPDX-License-Identifier: BSD-2-Clause
// Joint stereo of a channel pair (ISO/IEC 13818-7): mid/side and intensity
// stereo on the dequantised spectra, in single precision.
#include "tools/stereo.h"

#include <cmath>

#if defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "aacd_state.h"
#include "cpu_path.h"
#include "tables/gain_tables.h"
#include "tools/band_walk.h"

namespace {

// The slot of an output channel index, or null for an index that is not one.
const aacd_channel_slot *Slot(const aacd_mc_info *mc_info, int32_t channel) {
  if (channel < 0 || channel > 1) return nullptr;
  return &mc_info->slot[channel];
}

// Intensity gain of one band: 0.5^(is_position / 4), in double precision,
// rounded to single (from the table of those values); INTENSITY_HCB2 copies
// with the opposite sign.
float IntensityScale(int16_t is_position, uint8_t codebook) {
  const float magnitude = aacd::HalfToQuarter(is_position);
  return codebook == AACD_INTENSITY_HCB ? magnitude : -magnitude;
}

// The M/S loop, compiled once for each code path.
#define AACD_KERNELS "tools/stereo_kernels.inc"
#include "kernels_per_path.h"

// Mid/side to left/right in every flagged band with the given loop, one
// call per run of flagged bands.
template <typename Run>
void MidSideBands(const aacd_ics_info *ics, const uint8_t *group_end,
                  const uint8_t *ms_used, float *right_spectrum,
                  float *left_spectrum, Run &&mid_side_run) {
  const aacd::BandSet flagged = aacd::BandsFlagged(ics, group_end, ms_used);
  aacd::ForEachRunIn(ics, group_end, flagged, [&](int begin, int end) {
    mid_side_run(left_spectrum + begin, right_spectrum + begin, end - begin);
  });
}

// The mask mapping of aacd_map_mask on the bytes p of one group, without
// a branch on the flags and codebooks, which follow the signal:
// INTENSITY_HCB and INTENSITY_HCB2 (15 and 14) differ in their lowest bit.
static_assert((AACD_INTENSITY_HCB ^ AACD_INTENSITY_HCB2) == 1,
              "the intensity codebooks differ in bit 0");

// Sixteen band bytes in a vector of the target (SSE2, Advanced SIMD; plain
// bytes elsewhere): comparisons give 0 or -1 per byte.
typedef int8_t BandBytes __attribute__((vector_size(16)));

inline BandBytes LoadBandBytes(const uint8_t *p) {
  BandBytes v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreBandBytes(uint8_t *p, BandBytes v) {
  __builtin_memcpy(p, &v, sizeof v);
}

inline BandBytes Splat(int value) {
  return BandBytes{} + static_cast<int8_t>(value);
}

// Sixteen bytes at a time, from base; only the bytes base + k with
// lo <= k < hi change.  base + 16 stays inside the per-band arrays.
void MapMaskStep(int base, int lo, int hi, uint8_t *ms_used,
                 const uint8_t *left_cb, uint8_t *right_cb, uint8_t invert) {
  const BandBytes lane = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  const BandBytes cb = LoadBandBytes(right_cb + base);
  const BandBytes ms = LoadBandBytes(ms_used + base);
  const BandBytes left = LoadBandBytes(left_cb + base);
  const BandBytes in_step = (lane >= Splat(lo)) & (lane < Splat(hi));
  const BandBytes flagged = (ms != Splat(0)) & in_step;
  const BandBytes intensity =
      (cb == Splat(AACD_INTENSITY_HCB)) | (cb == Splat(AACD_INTENSITY_HCB2));
  const BandBytes noise = cb == Splat(AACD_NOISE_HCB);
  const BandBytes left_special = (left == Splat(AACD_NOISE_HCB)) |
                                 (left == Splat(AACD_INTENSITY_HCB)) |
                                 (left == Splat(AACD_INTENSITY_HCB2));
  const BandBytes shared = flagged & noise;
  const BandBytes inverted = cb ^ (flagged & intensity & Splat(invert));
  StoreBandBytes(right_cb + base, (shared & Splat(AACD_SHARED_NOISE_HCB)) |
                                      (~shared & inverted));
  StoreBandBytes(ms_used + base,
                 ms & ~(in_step & (intensity | noise | left_special)));
}

}  // namespace

// Folds the M/S flags of the right channel's intensity and noise bands into
// their codebooks and takes those bands out of M/S: with mask 1, a flag on
// an intensity band inverts its sign (14 <-> 15); a flag on a noise band
// asks for the left channel's noise (SHARED_NOISE_HCB).  M/S applies only
// where neither channel codes noise or intensity (ISO/IEC 14496-3), so a
// flag on a band the left channel codes that way is cleared too: the left
// band is still empty here, and M/S would turn the right band into its
// negation.  Sixteen bytes per step, the last step of a group moved back
// inside the arrays.
AACD_API void aacd_map_mask(const aacd_ics_info *ics, const uint8_t *group_end,
                            uint8_t *ms_used, const uint8_t *left_cb,
                            uint8_t *right_cb, uint8_t ms_mask_present) {
  const aacd::GroupBounds groups = aacd::Groups(ics, group_end);
  const uint8_t invert = ms_mask_present == 1 ? 1 : 0;
#pragma GCC unroll 1
  for (int g = 0; g < groups.count; ++g) {
    const int bands = ics->num_swb[groups.first[g]];
    int end = g * bands + bands;
    if (end > aacd::kBandSlots) end = aacd::kBandSlots;
#pragma GCC unroll 1
    for (int p = g * bands; p < end; p += 16) {
      const int base = p + 16 <= aacd::kBandSlots ? p : aacd::kBandSlots - 16;
      const int hi = end - base < 16 ? end - base : 16;
      MapMaskStep(base, p - base, hi, ms_used, left_cb, right_cb, invert);
    }
  }
}

// Mid/side to left/right in every band still flagged: l' = m + s,
// r' = m - s, unscaled.
AACD_API void aacd_synt(const aacd_ics_info *ics, const uint8_t *group_end,
                        const uint8_t *ms_used, float *right_spectrum,
                        float *left_spectrum) {
  MidSideBands(ics, group_end, ms_used, right_spectrum, left_spectrum,
               portable::MidSideRun);
}

void aacd::MidSide(const aacd_dec_state *state, const aacd_ics_info *ics,
                   const uint8_t *group_end, const uint8_t *ms_used,
                   float *right_spectrum, float *left_spectrum) {
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(state)) {
    MidSideBands(ics, group_end, ms_used, right_spectrum, left_spectrum,
                 x86_v3::MidSideRun);
    return;
  }
#endif
  (void)state;
  aacd_synt(ics, group_end, ms_used, right_spectrum, left_spectrum);
}

// Rebuilds the intensity bands of a pair channel from its partner's
// spectrum.  Single channels are never changed.
AACD_API void aacd_intensity(const aacd_mc_info *mc_info,
                             const aacd_ics_info *ics, int32_t channel,
                             const uint8_t *group_end, const uint8_t *cb,
                             const int16_t *scale_factors,
                             float *const *spectra) {
  const aacd_channel_slot *slot = Slot(mc_info, channel);
  if (slot == nullptr || !(slot->is_cpe || slot->is_left)) return;
  if (slot->partner < 0 || slot->partner > 1) return;
  const aacd::BandSet intensity = aacd::BandsCoded(
      ics, group_end, cb, AACD_INTENSITY_HCB, AACD_INTENSITY_HCB2);
  if (intensity.empty()) return;
  float *dst = spectra[channel];
  const float *src = spectra[slot->partner];
  aacd::ForEachBandIn(ics, group_end, intensity, [&](const aacd::Band &band) {
    // The set holds intensity bands only.
    const float scale = IntensityScale(scale_factors[band.sf], cb[band.flat]);
    for (int k = band.begin; k < band.end; ++k) dst[k] = src[k] * scale;
  });
}
