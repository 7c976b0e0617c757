// SPDX-License-Identifier: BSD-2-Clause
// One individual_channel_stream: section data, scale factors, pulse, TNS
// and spectral data, inverse quantised (individual_channel_stream.cpp).
#ifndef AACD_SPECTRAL_INDIVIDUAL_CHANNEL_STREAM_H
#define AACD_SPECTRAL_INDIVIDUAL_CHANNEL_STREAM_H

#include "aacd_state.h"

AACD_API int32_t aacd_getics(aacd_ics_info *ics, int32_t common_window,
                             uint8_t *window_sequence, uint8_t *window_shape,
                             uint8_t *group_end, uint8_t *max_sfb,
                             int32_t *predictor_data_present, uint8_t *sfb_cb,
                             float *spectrum, int16_t *scale_factor,
                             aacd_dec_state *state, aacd_tns_info *tns_info);

#endif  // AACD_SPECTRAL_INDIVIDUAL_CHANNEL_STREAM_H
