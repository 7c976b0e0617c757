// SPDX-License-Identifier: BSD-2-Clause
// Window layout helpers shared by the individual channel stream parsers:
// the band template of a window sequence, the max_sfb limits and the window
// groups of a group end list.
#ifndef AACD_SPECTRAL_ICS_INFO_H
#define AACD_SPECTRAL_ICS_INFO_H

#include <cstdint>

#include "aacd_state.h"
#include "tables/band_tables.h"

// The band templates of a sampling frequency index and ics_info() with its
// window grouping (ics_info.cpp).
AACD_API void aacd_decoder_setupParameters(aacd_dec_state *state,
                                           int32_t sampling_frequency_index);
AACD_API void aacd_huffbookinit(aacd_dec_state *state,
                                int32_t sampling_rate_index);
AACD_API void aacd_get_ics_info(uint8_t *window_sequence, uint8_t *window_shape,
                                uint8_t *group_end, uint8_t *max_sfb,
                                int32_t *predictor_data_present,
                                aacd_dec_state *state, aacd_ics_info *ics);
AACD_API void aacd_getgroup(aacd_dec_state *state, const aacd_ics_info *tmpl,
                            uint8_t *group_end);

// Completes the grouping of an eight-short-window working copy from its
// group end list: the number of groups, their lengths and the band tops of
// the grouped, interleaved spectrum.  The lengths always add up to eight
// windows, whatever the list holds.
void aacd_ics_complete_groups(aacd_ics_info *ics, const uint8_t *group_end);

// Number of window groups described by a group end list: the entries up to
// and including the first that reaches num_windows, at most 8.
inline int32_t aacd_ics_group_count(const uint8_t *group_end,
                                    int32_t num_windows) {
  int32_t groups = 0;
  while (groups < 8 && group_end[groups++] < num_windows) {
  }
  return groups;
}

// The band template of a window sequence (EIGHT_SHORT_SEQUENCE: the short
// one, every other: the long one).
inline const aacd_ics_info *aacd_ics_template(const aacd_dec_state *state,
                                              uint32_t window_sequence) {
  const aacd_ics_info *tmpl =
      state->templates.ics_template[window_sequence & 3u];
  if (tmpl != nullptr) return tmpl;
  return window_sequence == AACD_EIGHT_SHORT_SEQUENCE
             ? &state->templates.ics_short
             : &state->templates.ics_long;
}

// The largest max_sfb (and, for long windows, pulse_start_sfb) at the
// channel map's sampling rate.  The limit tables cover indices 0..11; any
// other index is bounded by the band count of the templates built for it
// (40 and 15 for 7350 Hz, none for the unused indices).
inline int32_t aacd_ics_band_limit(const aacd_dec_state *state,
                                   int32_t is_long) {
  const int32_t sfi = state->mc_info.sampling_frequency_index;
  if (sfi >= 0 && sfi < 12) {
    return is_long != 0 ? aacd_const_num_swb_long[sfi]
                        : aacd_const_num_swb_short[sfi];
  }
  return is_long != 0 ? state->templates.ics_long.num_swb[0]
                      : state->templates.ics_short.num_swb[0];
}

// The working copy describes a layout the per-band (128 entries) and
// per-line (1024) arrays can hold.  Always true for the templates; checked
// so that no index can leave the arrays whatever the state holds.
inline bool aacd_ics_layout_fits(const aacd_ics_info *ics) {
  const int32_t num_swb = ics->num_swb[0];
  return ics->num_windows >= 1 && ics->num_windows <= 8 &&
         ics->num_window_groups >= 1 && ics->num_window_groups <= 8 &&
         num_swb >= 0 && ics->num_window_groups * num_swb <= 128 &&
         ics->num_windows * num_swb <= 128 &&
         ics->num_windows * ics->window_lines[0] <= 1024;
}

#endif  // AACD_SPECTRAL_ICS_INFO_H
