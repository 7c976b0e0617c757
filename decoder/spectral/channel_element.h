// SPDX-License-Identifier: BSD-2-Clause
// Single channel, channel pair and LFE elements (channel_element.cpp).
#ifndef AACD_SPECTRAL_CHANNEL_ELEMENT_H
#define AACD_SPECTRAL_CHANNEL_ELEMENT_H

#include "aacd_state.h"

// Decodes one element from its 4-bit tag onwards, returning 0 or, on failure, -1; sfb_cb,
// scale_factor, tns_info and spectrum are indexed by output channel, the window, grouping,
// max_sfb, mask and prediction arrays by info slot.
AACD_API int32_t aacd_huffdecode(
    int32_t element_id, aacd_mc_info *mc, uint8_t *window_sequence,
    uint8_t *window_shape, aacd_dec_state *state, uint8_t (*sfb_cb)[128],
    int16_t (*scale_factor)[128], uint8_t (*group_end)[8],
    uint8_t *ms_mask_present, uint8_t (*ms_used)[128], uint8_t *max_sfb,
    int32_t *predictor_data_present, aacd_tns_info *tns_info,
    float (*spectrum)[1024], int32_t *cpe_seen);

#endif  // AACD_SPECTRAL_CHANNEL_ELEMENT_H
