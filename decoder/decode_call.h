// SPDX-License-Identifier: BSD-2-Clause
// What the decode call (decode_call.cpp) offers beside aacd_Decode: the
// sampling-rate mapping of raw mode and the PCM conversion of one channel.
#ifndef AACD_DECODE_CALL_H
#define AACD_DECODE_CALL_H

#include "aacd_state.h"

AACD_API int32_t aacd_getNextSampFreqIndex(int32_t rate);

/* PCM conversion of one channel (+-32768 full scale); a null source writes
   count zero samples. */
void aacd_pcm_convert16(const float *src, int16_t *dst, int32_t count);
void aacd_pcm_convert32(const float *src, int32_t *dst, int32_t count);

namespace aacd {

// The decode call's conversion of one channel to 16-bit PCM on the state's
// code path (the benchmark times it).
void ConvertPcm16(const aacd_dec_state &state, const float *src, int16_t *dst,
                  int32_t count);

}  // namespace aacd

#endif  // AACD_DECODE_CALL_H
