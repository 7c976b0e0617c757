// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: raw data blocks with caller sampling rates.  The first
// bytes choose the configuration and the rate, the rest are length-prefixed
// units (decode_harness.h).
#include <cstddef>
#include <cstdint>

#include "decode_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::HeapMemory memory;
  aacfuzz::RunRawInput(data, size, &memory);
  return 0;
}
