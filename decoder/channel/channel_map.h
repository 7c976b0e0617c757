// SPDX-License-Identifier: BSD-2-Clause
// Placement of channel elements on the two output channels and the
// end-of-frame layout check (channel_map.cpp).
#ifndef AACD_CHANNEL_CHANNEL_MAP_H
#define AACD_CHANNEL_CHANNEL_MAP_H

#include "aacd_state.h"

AACD_API void aacd_reset_mc_info(aacd_mc_info *mc, int32_t full);
AACD_API int32_t aacd_chn_config(aacd_dec_state *state, int32_t element_id,
                                 int32_t tag, int32_t common_window,
                                 aacd_mc_info *mc, int32_t *cpe_seen);
AACD_API int32_t aacd_build_mc_info(aacd_mc_info *mc,
                                    const aacd_prog_config *config,
                                    aacd_dec_state *state);
AACD_API int32_t aacd_check_mc_info(aacd_mc_info *mc, aacd_dec_state *state);

#endif  // AACD_CHANNEL_CHANNEL_MAP_H
