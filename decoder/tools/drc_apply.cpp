// SPDX-License-Identifier: BSD-2-Clause
// Distribution of the frame's dynamic range information to the output
// channels, and the per-band gains on a channel's spectrum.
#include <cmath>

#include "aacd_state.h"
#include "drc.h"

namespace {

constexpr int32_t kSlots = 2;
constexpr int32_t kMaxBands = 16;
constexpr int32_t kSpectrumLines = 1024;

// Limits a stored count to 0 .. 16 before it bounds a loop over the per-band arrays.
int32_t bounded_band_count(int32_t bands) {
  if (bands < 0) return 0;
  return bands > kMaxBands ? kMaxBands : bands;
}

// Exclusion bits refer to the present channels in slot order.
bool covers(const aacd_drc_info &info, int32_t position) {
  return info.excluded_chns_present == 0 || info.exclude_mask[position] == 0;
}

// A record applies unless it excludes all present channels. With one channel present only
// exclude_mask[0] counts, so a set exclude_mask[1] has no effect.
bool applies(const aacd_drc_info &info, int32_t present_count) {
  if (present_count == 0) return false;
  int32_t excluded = 0;
  if (info.excluded_chns_present != 0) {
    excluded = (info.exclude_mask[0] != 0 ? 1 : 0) +
               (present_count == 2 && info.exclude_mask[1] != 0 ? 1 : 0);
  }
  return excluded != present_count;
}

void copy_to_channel(const aacd_drc_info &info, aacd_drc_channel *channel) {
  const int32_t bands = bounded_band_count(info.drc_num_bands);
  // The limited count is stored, so aacd_drc_apply visits only entries that were copied here.
  channel->drc_num_bands = bands;
  for (int32_t i = 0; i < bands; ++i) {
    channel->drc_band_top[i] = info.drc_band_top[i];
    channel->dyn_rng_sgn[i] = info.dyn_rng_sgn[i];
    channel->dyn_rng_ctl[i] = info.dyn_rng_ctl[i];
  }
  // A single band always spans the whole spectrum.
  if (bands == 1) channel->drc_band_top[0] = 255;
}

// More than one applicable record covering the same channel is
// contradictory.
bool has_conflict(const aacd_drc_ctx *drc, int32_t info_count,
                  int32_t present_count) {
  for (int32_t position = 0; position < present_count; ++position) {
    int32_t covering = 0;
    for (int32_t i = 0; i < info_count; ++i) {
      const aacd_drc_info &info = drc->info[i];
      if (applies(info, present_count) && covers(info, position)) ++covering;
    }
    if (covering > 1) return true;
  }
  return false;
}

void assign_record(aacd_drc_ctx *drc, const aacd_drc_info &info,
                   const aacd_mc_info *mc) {
  if (info.prog_ref_level_present != 0) {
    drc->prog_ref_level = info.prog_ref_level;
  }
  // The position counts present slots only. If slot 0 is empty and slot 1 is present,
  // exclude_mask[0] decides for channel[1].
  int32_t position = 0;
  for (int32_t k = 0; k < kSlots; ++k) {
    if (mc->slot[k].present == 0) continue;
    if (covers(info, position)) copy_to_channel(info, &drc->channel[k]);
    ++position;
  }
}

// Each 24 steps of target above programme level halve the amplitude: a difference of 24 gives 0.5,
// one of -24 gives 2.
float level_factor(const aacd_drc_ctx *drc) {
  if (drc->normalise != 1) return 1.0f;
  const double steps = (drc->target_level - drc->prog_ref_level) / 24.0;
  return static_cast<float>(std::pow(0.5, steps));
}

float band_gain(const aacd_drc_ctx *drc, int32_t sign, int32_t control) {
  const float v = static_cast<float>(control);
  // Sign 1 attenuates and any other value amplifies. Control 24 with cut 1 gives 2^-1 = 0.5; with
  // boost 0.5 it gives 2^0.5, about 1.41.
  const float e = sign == 1 ? -(drc->cut * v) : drc->boost * v;
  return static_cast<float>(std::pow(2.0, static_cast<double>(e) / 24.0));
}

// First line above a band: band tops count in units of four lines, and the
// highest (255) reaches past the 1024 lines of a frame.
int32_t band_end(int32_t band_top) {
  if (band_top < 0) return 0;
  if (band_top >= kSpectrumLines / 4) return kSpectrumLines;
  return (band_top + 1) * 4;
}

}  // namespace

// Has to run before aacd_drc_apply, which reads the channel settings filled in here. With no
// applicable record it returns 1 and leaves the earlier settings in force.
AACD_API int32_t aacd_drc_map_channels(aacd_drc_ctx *drc,
                                       const aacd_mc_info *mc) {
  if (drc == nullptr) return 1;
  int32_t info_count = drc->info_count;
  if (info_count < 0) info_count = 0;
  if (info_count > 3) info_count = 3;

  int32_t present_count = 0;
  for (const aacd_channel_slot &s : mc->slot) present_count += s.present != 0;

  int32_t applicable = 0;
  for (int32_t i = 0; i < info_count; ++i) {
    applicable += applies(drc->info[i], present_count) ? 1 : 0;
  }
  if (applicable == 0) return 1;
  // Checked before any channel is written, so a contradiction turns DRC off without leaving a
  // half-assigned frame. A single record cannot conflict.
  if (applicable > 1 && has_conflict(drc, info_count, present_count)) {
    drc->enabled = 0;
    return 0;
  }
  // No channel is covered twice at this point, so record order matters only for prog_ref_level,
  // where the last applicable record that carries one wins.
  for (int32_t i = 0; i < info_count; ++i) {
    if (applies(drc->info[i], present_count)) {
      assign_record(drc, drc->info[i], mc);
    }
  }
  return 1;
}

// Scales the spectrum in place, so it must run once per channel and frame. The buffer needs 1024
// lines, the highest end band_end can return.
AACD_API void aacd_drc_apply(aacd_drc_ctx *drc, float *spectrum,
                             int32_t channel) {
  if (drc == nullptr || spectrum == nullptr) return;
  if (channel < 0 || channel >= kSlots || drc->enabled == 0) return;
  const aacd_drc_channel &ch = drc->channel[channel];
  const float level = level_factor(drc);
  const int32_t bands = bounded_band_count(ch.drc_num_bands);
  int32_t start = 0;
  for (int32_t i = 0; i < bands; ++i) {
    const float gain = band_gain(drc, ch.dyn_rng_sgn[i], ch.dyn_rng_ctl[i]);
    const float factor = gain * level;
    const int32_t end = band_end(ch.drc_band_top[i]);
    // The level factor reaches the lines only through the bands, so lines above the last band's
    // top stay unchanged.
    for (int32_t j = start; j < end; ++j) spectrum[j] *= factor;
    start = end;
  }
}
