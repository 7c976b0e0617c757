// SPDX-License-Identifier: BSD-2-Clause
// TNS side information, tns_data() (tns_parse.cpp).
#ifndef AACD_TOOLS_TNS_PARSE_H
#define AACD_TOOLS_TNS_PARSE_H

#include "aacd_state.h"

// Reads filters from the highest band downward, each starting where the previous one stopped.
AACD_API int32_t aacd_get_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info,
                              aacd_dec_state *state);
// Zeroes only filter counts; old coefficients stay.
AACD_API void aacd_clr_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info);
// An index outside 0..15 gives 0, which empties every filter's range.
AACD_API int32_t aacd_tns_max_bands(const aacd_dec_state *state,
                                    int32_t is_long);
AACD_API int32_t aacd_tns_max_order(const aacd_dec_state *state,
                                    int32_t is_long);

#endif  // AACD_TOOLS_TNS_PARSE_H
