// SPDX-License-Identifier: BSD-2-Clause
// Program configuration elements, in the stream or from the caller
// (program_config.cpp).
#ifndef AACD_CHANNEL_PROGRAM_CONFIG_H
#define AACD_CHANNEL_PROGRAM_CONFIG_H

#include "aacd_state.h"

AACD_API int32_t aacd_get_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state);
AACD_API void aacd_get_element_list(aacd_bitinput_ctx *reader,
                                    aacd_element_list *list, int32_t with_flag);
AACD_API int32_t aacd_set_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state);

#endif  // AACD_CHANNEL_PROGRAM_CONFIG_H
