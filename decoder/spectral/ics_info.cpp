// SPDX-License-Identifier: BSD-2-Clause
// ics_info(): the band layout templates of the sampling rate, the window
// sequence, shape and max_sfb of a channel, and the grouping of eight short
// windows.
#include "ics_info.h"

#include "aacd_state.h"
#include "bitreader.h"
#include "tables/band_tables.h"

namespace {

constexpr int32_t kFrameLines = 1024;
constexpr int32_t kLongSectLenBits = 5;
constexpr int32_t kShortSectLenBits = 3;
constexpr int32_t kMaxWindows = 8;
constexpr int32_t kMaxShortBands = 15;

// Indices outside the table use its last row, which describes no bands.
const aacd_samp_rate_info &rate_info(int32_t sampling_rate_index) {
  if (sampling_rate_index < 0 || sampling_rate_index > 15) {
    return aacd_const_samp_rate_info[15];
  }
  return aacd_const_samp_rate_info[sampling_rate_index];
}

// Band tops over the whole frame, window after window.
void fill_band_tops(aacd_ics_info *ics) {
  int32_t n = 0;
  for (int32_t w = 0; w < ics->num_windows; ++w) {
    ics->window_lines[w] = ics->num_lines / ics->num_windows;
    for (int32_t i = 0; i < ics->num_swb[w]; ++i) {
      ics->band_top[n++] =
          static_cast<int16_t>(w * ics->window_lines[w] + ics->swb_top[w][i]);
    }
  }
  ics->num_bands = n;
}

void build_long_template(aacd_ics_info *ics, const aacd_samp_rate_info &r) {
  *ics = aacd_ics_info{};
  ics->is_long = 1;
  ics->num_windows = 1;
  ics->num_lines = kFrameLines;
  ics->num_swb[0] = r.num_swb_long;
  ics->sect_len_bits[0] = kLongSectLenBits;
  ics->swb_top[0] = r.swb_top_long;
  ics->short_swb_width = nullptr;
  ics->num_window_groups = 1;
  ics->window_group_length[0] = 1;
  fill_band_tops(ics);
}

// The band of every four lines of a long window.  The standard's band
// tops are multiples of four lines.
void build_long_quad_bands(aacd_band_templates *templates) {
  const aacd_ics_info &ics = templates->ics_long;
  const int32_t bands = ics.num_swb[0];
  int32_t b = 0;
  for (int32_t k = 0; k < kFrameLines / 4; ++k) {
    while (b < bands - 1 && ics.swb_top[0][b] <= 4 * k) ++b;
    templates->long_quad_band[k] = static_cast<uint8_t>(b);
  }
}

void build_short_template(aacd_band_templates *templates,
                          const aacd_samp_rate_info &r) {
  aacd_ics_info *ics = &templates->ics_short;
  *ics = aacd_ics_info{};
  ics->is_long = 0;
  ics->num_windows = kMaxWindows;
  ics->num_lines = kFrameLines;
  for (int32_t w = 0; w < kMaxWindows; ++w) {
    ics->num_swb[w] = r.num_swb_short;
    ics->sect_len_bits[w] = kShortSectLenBits;
    ics->swb_top[w] = r.swb_top_short;
  }
  ics->short_swb_width = templates->short_band_width;
  int32_t previous_top = 0;
  for (int32_t i = 0; i < r.num_swb_short && i < kMaxShortBands; ++i) {
    templates->short_band_width[i] =
        static_cast<int16_t>(r.swb_top_short[i] - previous_top);
    previous_top = r.swb_top_short[i];
  }
  fill_band_tops(ics);
}

// Templates are a pure function of the index, so they are rebuilt only when
// it changes (or when the state holds none yet).
bool templates_current(const aacd_band_templates &templates, int32_t index) {
  return templates.templates_sfi == index &&
         templates.ics_long.num_lines == kFrameLines &&
         templates.ics_short.short_swb_width == templates.short_band_width;
}

}  // namespace

AACD_API void aacd_huffbookinit(aacd_dec_state *state,
                                int32_t sampling_rate_index) {
  aacd_band_templates *templates = &state->templates;
  if (templates_current(*templates, sampling_rate_index)) return;
  const aacd_samp_rate_info &r = rate_info(sampling_rate_index);
  build_long_template(&templates->ics_long, r);
  build_long_quad_bands(templates);
  build_short_template(templates, r);
  templates->templates_sfi = sampling_rate_index;
}

AACD_API void aacd_decoder_setupParameters(aacd_dec_state *state,
                                           int32_t sampling_frequency_index) {
  aacd_huffbookinit(state, sampling_frequency_index);
  aacd_band_templates *t = &state->templates;
  t->ics_template[AACD_ONLY_LONG_SEQUENCE] = &t->ics_long;
  t->ics_template[AACD_LONG_START_SEQUENCE] = &t->ics_long;
  t->ics_template[AACD_EIGHT_SHORT_SEQUENCE] = &t->ics_short;
  t->ics_template[AACD_LONG_STOP_SEQUENCE] = &t->ics_long;
}

AACD_API void aacd_getgroup(aacd_dec_state *state, const aacd_ics_info *tmpl,
                            uint8_t *group_end) {
  aacd_bitinput_ctx *r = state->bitinput;
  const int32_t num_windows =
      tmpl->num_windows < kMaxWindows ? tmpl->num_windows : kMaxWindows;
  int32_t n = 0;
  for (int32_t w = 0; w < num_windows; ++w) {
    if (tmpl->window_lines[w] > 128) {
      group_end[n++] = static_cast<uint8_t>(w + 1);
    } else if (w > 0 && aacd_get_bit(r) == 0) {
      // scale_factor_grouping bit 0: window w starts a new group
      group_end[n++] = static_cast<uint8_t>(w);
    }
  }
  if (n < kMaxWindows) group_end[n] = static_cast<uint8_t>(num_windows);
}

AACD_API void aacd_get_ics_info(uint8_t *window_sequence, uint8_t *window_shape,
                                uint8_t *group_end, uint8_t *max_sfb,
                                int32_t *predictor_data_present,
                                aacd_dec_state *state, aacd_ics_info *ics) {
  aacd_bitinput_ctx *r = state->bitinput;
  (void)aacd_get_bit(r);  // ics_reserved_bit
  *window_sequence = static_cast<uint8_t>(aacd_get_bits(r, 2));
  *window_shape = static_cast<uint8_t>(aacd_get_bit(r));
  const aacd_ics_info *tmpl = aacd_ics_template(state, *window_sequence);
  *ics = *tmpl;

  if (tmpl->is_long != 0) {
    *max_sfb = static_cast<uint8_t>(aacd_get_bits(r, 6));
    if (*max_sfb > aacd_ics_band_limit(state, 1)) {
      state->frame_error_flags |= AACD_FERR_MAX_SFB;
      return;
    }
    group_end[0] = 1;
    *predictor_data_present = static_cast<int32_t>(aacd_get_bit(r));
    // Prediction belongs to the Main profile; its data is not read.
    if (*predictor_data_present != 0) {
      state->frame_error_flags |= AACD_FERR_PREDICTION;
    }
    return;
  }

  *max_sfb = static_cast<uint8_t>(aacd_get_bits(r, 4));
  if (*max_sfb > aacd_ics_band_limit(state, 0)) {
    state->frame_error_flags |= AACD_FERR_MAX_SFB;
    return;
  }
  aacd_getgroup(state, tmpl, group_end);
  *predictor_data_present = 0;
}

void aacd_ics_complete_groups(aacd_ics_info *ics, const uint8_t *group_end) {
  // Group lengths: a list from aacd_getgroup rises strictly to 8; any other
  // list is read as if it did, so that the groups always tile 8 windows.
  int32_t groups = 0;
  int32_t previous_end = 0;
  while (previous_end < kMaxWindows) {
    int32_t end = group_end[groups];
    if (end <= previous_end) end = previous_end + 1;
    if (end > kMaxWindows) end = kMaxWindows;
    ics->window_group_length[groups++] =
        static_cast<int16_t>(end - previous_end);
    previous_end = end;
  }
  ics->num_window_groups = groups;

  // Band tops of the interleaved order: band i of group g spans
  // window_group_length[g] x width(i) coefficients.
  if (ics->short_swb_width == nullptr) return;
  const int32_t num_swb = ics->num_swb[0];
  int32_t top = 0;
  for (int32_t g = 0; g < groups; ++g) {
    for (int32_t i = 0; i < num_swb; ++i) {
      top += ics->short_swb_width[i] * ics->window_group_length[g];
      ics->band_top[g * num_swb + i] = static_cast<int16_t>(top);
    }
  }
}
