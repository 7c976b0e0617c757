// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: ADTS decoding.  The first bytes choose the decoder's
// configuration, the rest is fed frame after frame (decode_harness.h).
#include <cstddef>
#include <cstdint>

#include "decode_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::HeapMemory memory;
  aacfuzz::RunAdtsInput(data, size, &memory);
  return 0;
}
