// SPDX-License-Identifier: BSD-2-Clause
// Interposed libaaclc entry points (see the header).  The test executable's
// definitions take precedence over the shared library's, so the real
// functions are looked up in the library file itself.
#include "library_hooks.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace hooks {

// The object is created on the first call and then shared by the tests and all four entry points
// below.
Library &Get() {
  static Library library;
  return library;
}

// Assigning a fresh object sets every override back to negative, empties the recordings and drops
// after_decode. The address stays the same, so references from Get() remain valid.
void Reset() { Get() = Library(); }

}  // namespace hooks

namespace {

// Searching through an explicit handle keeps dlsym from returning the interposed function, which
// would then call itself. The handle is not closed, so the pointers cached by the callers stay
// valid.
template <typename Function>
Function Real(const char *name) {
  static void *const library = dlopen(AACLC_LIBRARY_FILE, RTLD_NOW);
  void *symbol = library != nullptr ? dlsym(library, name) : nullptr;
  if (symbol == nullptr) {
    std::fprintf(stderr, "libaaclc entry point %s not found\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

extern "C" {

int32_t aacd_GetMemorySize(const aacd_init_param *param,
                           aacd_memory_info *info) {
  static const auto real =
      Real<int32_t (*)(const aacd_init_param *, aacd_memory_info *)>(
          "aacd_GetMemorySize");
  const hooks::Library &lib = hooks::Get();
  // Zero is a forced result too; only negative values reach the library. When forced, info is left
  // unwritten.
  if (lib.memory_size_result >= 0) return lib.memory_size_result;
  return real(param, info);
}

int32_t aacd_Init(const aacd_handle *handle, const aacd_init_param *param) {
  static const auto real =
      Real<int32_t (*)(const aacd_handle *, const aacd_init_param *)>(
          "aacd_Init");
  hooks::Library &lib = hooks::Get();
  // Recorded ahead of the override, so a forced initialisation is logged as well.
  if (param != nullptr) lib.init_params.push_back(*param);
  if (lib.init_result >= 0) {
    lib.factor_forced = 1;
    return lib.init_result;
  }
  lib.factor_forced = 0;
  return real(handle, param);
}

int32_t aacd_Decode(const aacd_handle *handle, const aacd_decode_param *param,
                    const aacd_input_stream *input, aacd_stream_info *info,
                    aacd_pcm_output *output) {
  static const auto real = Real<int32_t (*)(
      const aacd_handle *, const aacd_decode_param *, const aacd_input_stream *,
      aacd_stream_info *, aacd_pcm_output *)>("aacd_Decode");
  hooks::Library &lib = hooks::Get();
  ++lib.decode_calls;
  // A call with null input is counted but adds no size, so decode_sizes can be shorter than
  // decode_calls.
  if (input != nullptr) lib.decode_sizes.push_back(input->size);
  // The library decodes even when a result is forced: its state advances and it handles info and
  // output, and just the returned code is replaced.
  int32_t result = real(handle, param, input, info, output);
  lib.factor_forced = 0;
  if (lib.decode_result >= 0) {
    result = lib.decode_result;
    lib.factor_forced = 1;
  }
  // Runs last and sees the forced result. Changing the result here does not by itself switch
  // aacd_GetErrorFactor to the forced factor.
  if (lib.after_decode) lib.after_decode(&result, info, output);
  return result;
}

uint32_t aacd_GetErrorFactor(const aacd_handle *handle) {
  static const auto real =
      Real<uint32_t (*)(const aacd_handle *)>("aacd_GetErrorFactor");
  const hooks::Library &lib = hooks::Get();
  if (lib.factor_forced != 0) return lib.forced_factor;
  return real(handle);
}

}  // extern "C"
