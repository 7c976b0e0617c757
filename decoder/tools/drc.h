// SPDX-License-Identifier: BSD-2-Clause
// Dynamic range control: settings (drc_state.cpp), dynamic_range_info()
// of fill elements (drc_parse.cpp) and the gains per channel
// (drc_apply.cpp).
#ifndef AACD_TOOLS_DRC_H
#define AACD_TOOLS_DRC_H

#include "aacd_state.h"

AACD_API aacd_drc_ctx *aacd_drc_init(aacd_drc_ctx *drc);
AACD_API void aacd_drc_set_params(aacd_drc_ctx *drc, int32_t target_level,
                                  int32_t prog_ref_level, float cut,
                                  float boost);
AACD_API void aacd_drc_reset(aacd_drc_ctx *drc);
AACD_API int32_t aacd_drc_parse(aacd_drc_ctx *drc, aacd_dec_state *state);
AACD_API int32_t aacd_drc_map_channels(aacd_drc_ctx *drc,
                                       const aacd_mc_info *mc);
AACD_API void aacd_drc_apply(aacd_drc_ctx *drc, float *spectrum,
                             int32_t channel);

#endif  // AACD_TOOLS_DRC_H
