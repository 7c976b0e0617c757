// SPDX-License-Identifier: BSD-2-Clause
// Joint stereo entry points internal to the library.
#ifndef AACD_TOOLS_STEREO_H
#define AACD_TOOLS_STEREO_H

#include <cstdint>

#include "aacd_state.h"

AACD_API void aacd_map_mask(const aacd_ics_info *ics, const uint8_t *group_end,
                            uint8_t *ms_used, const uint8_t *left_cb,
                            uint8_t *right_cb, uint8_t ms_mask_present);
AACD_API void aacd_synt(const aacd_ics_info *ics, const uint8_t *group_end,
                        const uint8_t *ms_used, float *right_spectrum,
                        float *left_spectrum);
AACD_API void aacd_intensity(const aacd_mc_info *mc_info,
                             const aacd_ics_info *ics, int32_t channel,
                             const uint8_t *group_end, const uint8_t *cb,
                             const int16_t *scale_factors,
                             float *const *spectra);

namespace aacd {

// aacd_synt on the instance's code path (the same values on every path).
void MidSide(const aacd_dec_state *state, const aacd_ics_info *ics,
             const uint8_t *group_end, const uint8_t *ms_used,
             float *right_spectrum, float *left_spectrum);

}  // namespace aacd

#endif  // AACD_TOOLS_STEREO_H
