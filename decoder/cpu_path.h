// SPDX-License-Identifier: BSD-2-Clause
// The processor's code path for the arithmetic kernels, chosen once when an
// instance is initialised and kept in its state: the portable code, or, on
// x86-64 processors with AVX2 and FMA, a second build of the same kernels
// for those instructions (and the integer ones that processors with them
// have too: BMI1, BMI2, LZCNT and MOVBE, the x86-64-v3 level).  Both compute
// exactly the same values: every fused multiply-add is correctly rounded either
// way (one instruction with FMA; without it, in the portable kernels, exact
// double-precision arithmetic, fused_multiply_add.h, or the maths library's
// fmaf()/fma()), and the kernels' loops neither reorder nor fuse any other
// operation, so vector lanes give the values of the scalar loop.  Other
// processors (Arm with NEON, where fmaf() is always one instruction) have the
// portable path only.
//
// A kernel file is compiled twice by including it in two namespaces, the
// second between AACD_BEGIN_X86_V3 and AACD_END_X86_V3 (kernels_per_path.h
// does it for a file that needs nothing else in either namespace):
//
//   namespace portable {
//   #include "kernels.inc"
//   }
//   #if AACD_HAVE_X86_V3
//   AACD_BEGIN_X86_V3
//   namespace x86_v3 {
//   #include "kernels.inc"
//   }
//   AACD_END_X86_V3
//   #endif
//
// and its callers pick one with aacd_use_x86_v3(state).  Internal to the
// library.
#ifndef AACD_CPU_PATH_H
#define AACD_CPU_PATH_H

#include <cstdint>

#include "aacd_state.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define AACD_HAVE_X86_V3 1
#else
#define AACD_HAVE_X86_V3 0
#endif

#if AACD_HAVE_X86_V3 && defined(__clang__)
#define AACD_BEGIN_X86_V3 \
  _Pragma(                \
      "clang attribute push(__attribute__((target(\"avx2,fma,bmi,bmi2,lzcnt,movbe\"))), \
apply_to = function)")
#define AACD_END_X86_V3 _Pragma("clang attribute pop")
#elif AACD_HAVE_X86_V3
#define AACD_BEGIN_X86_V3     \
  _Pragma("GCC push_options") \
      _Pragma("GCC target(\"avx2,fma,bmi,bmi2,lzcnt,movbe\")")
#define AACD_END_X86_V3 _Pragma("GCC pop_options")
#endif

// Values of aacd_dec_state::cpu_path.  Only the exact value selects the
// x86-64 path, so a state that was never initialised runs the portable one.
enum : uint32_t {
  AACD_CPU_PORTABLE = 0,
  AACD_CPU_X86_V3 = 0x56338678, /* distinctive, never a fill pattern */
};

/* The code path this processor runs (cpu_path.cpp). */
uint32_t aacd_cpu_path(void);

inline bool aacd_use_x86_v3(const aacd_dec_state *state) {
  return AACD_HAVE_X86_V3 != 0 && state->config.cpu_path == AACD_CPU_X86_V3;
}

#endif  // AACD_CPU_PATH_H
