// SPDX-License-Identifier: BSD-2-Clause
// Perceptual noise substitution (pns.cpp).
#ifndef AACD_TOOLS_PNS_H
#define AACD_TOOLS_PNS_H

#include "aacd_state.h"

// Fills noise bands from the generator in the state; the left channel must go first, because
// shared right bands replay the seeds it saves.
AACD_API void aacd_pns(const aacd_mc_info *mc_info, const aacd_ics_info *ics,
                       int32_t channel, aacd_dec_state *state,
                       const uint8_t *group_end, const uint8_t *cb,
                       const int16_t *scale_factors, float *const *spectra);
// Runs the portable kernel whatever the processor.
AACD_API void aacd_pns_noise_vector(float *values, int32_t count,
                                    uint32_t *seed);

#endif  // AACD_TOOLS_PNS_H
