// SPDX-License-Identifier: BSD-2-Clause
// Interposed libaaclc entry points for the handler tests: each forwards to
// the real library and lets a test override its result, so that the
// component's handling of failures the real library cannot be made to
// produce (size query, initialisation, odd stream information) is tested.
#ifndef VELA_MC_AACD_TESTS_LIBRARY_HOOKS_H
#define VELA_MC_AACD_TESTS_LIBRARY_HOOKS_H

#include <cstdint>
#include <functional>
#include <vector>

#include "aaclc.h"

namespace hooks {

struct Library {
  // Results forced instead of calling the library (negative: call it).
  int32_t memory_size_result = -1;
  int32_t init_result = -1;
  // Error factor reported while init_result or decode_result is forced.
  uint32_t forced_factor = 0;
  int32_t decode_result = -1;
  // Runs after every real aacd_Decode; may change its result and records.
  std::function<void(int32_t *result, aacd_stream_info *info,
                     aacd_pcm_output *output)>
      after_decode;

  std::vector<aacd_init_param> init_params;
  std::vector<uint32_t> decode_sizes;  // input.size of every aacd_Decode
  int decode_calls = 0;
  int factor_forced = 0;  // nonzero while the forced factor applies
};

Library &Get();
void Reset();

}  // namespace hooks

#endif  // VELA_MC_AACD_TESTS_LIBRARY_HOOKS_H
