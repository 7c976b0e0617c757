// SPDX-License-Identifier: BSD-2-Clause
// Compiles the kernel file named by AACD_KERNELS once for each code path
// (cpu_path.h): in namespace portable, and on x86-64 again in namespace
// x86_v3 between AACD_BEGIN_X86_V3 and AACD_END_X86_V3.  Usage, after
// cpu_path.h:
//
//   #define AACD_KERNELS "tools/stereo_kernels.inc"
//   #include "kernels_per_path.h"
//
// No include guard: it is included once per kernel file, and undefines
// AACD_KERNELS after it.
#ifndef AACD_KERNELS
#error "define AACD_KERNELS as the kernel file to compile"
#endif

namespace portable {
#include AACD_KERNELS
}  // namespace portable

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
namespace x86_v3 {
#include AACD_KERNELS
}  // namespace x86_v3
AACD_END_X86_V3
#endif

#undef AACD_KERNELS
