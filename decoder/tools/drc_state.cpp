// SPDX-License-Identifier: BSD-2-Clause
// Dynamic range control settings and per-frame reset.
#include "aacd_state.h"
#include "drc.h"

namespace {

constexpr int32_t kMaxLevel = 127;

// One band over the whole spectrum with no gain change.
void set_neutral_band(aacd_drc_channel *channel) {
  channel->drc_num_bands = 1;
  channel->drc_band_top[0] = 255;
  channel->dyn_rng_sgn[0] = 0;
  channel->dyn_rng_ctl[0] = 0;
}

// Also maps NaN to the lower bound, so no comparison below sees one.
float clamp_factor(float value, float low, float high) {
  if (!(value >= low)) return low;
  return value > high ? high : value;
}

}  // namespace

AACD_API aacd_drc_ctx *aacd_drc_init(aacd_drc_ctx *drc) {
  if (drc == nullptr) return nullptr;
  drc->enabled = 0;
  drc->normalise = 1;
  drc->target_level = 108;
  drc->prog_ref_level = 108;
  drc->info_count = 0;
  for (aacd_drc_channel &channel : drc->channel) set_neutral_band(&channel);
  return drc;
}

AACD_API void aacd_drc_set_params(aacd_drc_ctx *drc, int32_t target_level,
                                  int32_t prog_ref_level, float cut,
                                  float boost) {
  if (drc == nullptr) return;
  drc->cut = clamp_factor(cut, 0.0f, 1.0f);
  drc->boost = boost > 0.0f ? boost : 0.0f;
  if (target_level > kMaxLevel) target_level = kMaxLevel;
  if (target_level >= 0) {
    drc->normalise = 1;
    drc->target_level = target_level;
    drc->prog_ref_level = prog_ref_level;
    drc->enabled = 1;
  } else {
    // Without a target level the gains are applied only if they can change
    // anything.
    drc->normalise = 0;
    drc->enabled = (drc->cut > 0.0f || drc->boost > 0.0f) ? 1 : 0;
  }
}

AACD_API void aacd_drc_reset(aacd_drc_ctx *drc) {
  if (drc != nullptr) drc->info_count = 0;
}
