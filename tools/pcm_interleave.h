// SPDX-License-Identifier: BSD-2-Clause
// The decoder's planar PCM (one buffer per channel) as the interleaved
// sample frames that every output format stores.  It touches every sample
// of every frame, so it has vector code for the processors aacdec runs on:
// SSE2 on every x86-64, AVX2 where the processor has it (chosen when the
// output opens), NEON on aarch64, and a plain loop elsewhere.  Each is a
// pure copy, so all give the same bytes.
#ifndef AACDEC_PCM_INTERLEAVE_H
#define AACDEC_PCM_INTERLEAVE_H

#include <cstddef>

namespace aacdec {

// Copies samples [first, first + count) of `planar` (one or two channels of
// int16_t or int32_t) into `out` as `count` interleaved sample frames.
using InterleaveFn = void (*)(const void* const planar[2], size_t first,
                              size_t count, void* out);

// The fastest interleaver this processor runs for `channels` (1 or 2) and
// `bits` (16 or 32); without `wide`, the one for the processor's base
// instruction set (SSE2 on x86-64), so that tests reach both.
InterleaveFn PickInterleave(int channels, int bits, bool wide = true);

}  // namespace aacdec

#endif  // AACDEC_PCM_INTERLEAVE_H
