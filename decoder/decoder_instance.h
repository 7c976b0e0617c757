// SPDX-License-Identifier: BSD-2-Clause
// The library's argument test, byte helpers and the set-up of a decoder
// state (decoder_instance.cpp).
#ifndef AACD_DECODER_INSTANCE_H
#define AACD_DECODER_INSTANCE_H

#include "aacd_state.h"

// The bound is left out, so sizeof cannot be applied to this array through the header alone.
AACD_API const char aacd_const_idstrings[];

AACD_API int32_t aacd_ArgumentNullCheck(const void *value, uintptr_t mask);
// The count is a signed 32-bit value, so a size_t length has to fit in int32_t before it is
// passed.
AACD_API void aacd_ComMemSet(void *dst, int32_t value, int32_t count);
AACD_API void aacd_ComMemCpy(void *dst, const void *src, int32_t count);
AACD_API void aacd_fltclr(float *p, int32_t n);
AACD_API void aacd_intclr(int32_t *p, int32_t n);
AACD_API void aacd_shortclr(int16_t *p, int32_t n);
AACD_API void aacd_decoder_init(aacd_dec_state *state);
AACD_API void aacd_decoder_selectProgram(aacd_dec_state *state,
                                         int32_t program);
// Swapping the two levels, or cut and boost, still compiles because each pair shares a type.
AACD_API void aacd_decoder_setDrc(int32_t target_level, int32_t prog_ref_level,
                                  aacd_dec_state *state, float cut,
                                  float boost);

#endif  // AACD_DECODER_INSTANCE_H
