// SPDX-License-Identifier: BSD-2-Clause
// The ADTS CRC calculator (crc.cpp): regions of the protected elements and
// the checkpoints every parser issues.
#ifndef AACD_BITSTREAM_CRC_H
#define AACD_BITSTREAM_CRC_H

#include "aacd_state.h"

// Splits the CRC work between calls on the calculator, calls that take the bit reader, and two
// that take only a value pointer. A mismatch does not fail the frame: aacd_Decode reads and clears
// the state's crc.mismatch after a successful parse and reports it as a warning once the PCM is
// written.
AACD_API aacd_crc_calculator *aacd_CRC_calculator_create(
    aacd_crc_calculator *calc);
AACD_API uint32_t aacd_CRC_reset(aacd_crc_calculator *calc);
AACD_API void aacd_CRC_feed_calculator(aacd_crc_calculator *calc, int32_t n);
AACD_API void aacd_CRC_enable(aacd_crc_calculator *calc, int32_t limit,
                              int32_t secondary);
AACD_API void aacd_CRC_mark_region(aacd_bitinput_ctx *ctx, int32_t region,
                                   int32_t nbits);
// The region is const, so the result comes back through value.
AACD_API void aacd_CRC_region_update(uint32_t *value,
                                     const aacd_crc_region *region, int32_t k);
AACD_API void aacd_CRC_zero_fill(uint32_t *value, int32_t k);
AACD_API void aacd_CRC_fillup(aacd_crc_calculator *calc);
AACD_API void aacd_CRC_checkpoint(aacd_bitinput_ctx *ctx, int32_t kind,
                                  int32_t nbits);
// Takes the same parameters as aacd_CRC_checkpoint, the bit reader included.
AACD_API void aacd_set_log_level(aacd_bitinput_ctx *ctx, int32_t kind,
                                 int32_t nbits);

#endif  // AACD_BITSTREAM_CRC_H
