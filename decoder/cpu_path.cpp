// SPDX-License-Identifier: BSD-2-Clause
// Detection of the processor's code path (cpu_path.h).
#include "cpu_path.h"

#if AACD_HAVE_X86_V3
#include <cpuid.h>
#endif

namespace {

#if AACD_HAVE_X86_V3
// The extended feature bits (leaf 0x80000001, ECX) name LZCNT differently
// in GCC's and clang's cpuid.h; bit 5 either way.
constexpr unsigned int kLzcntBit = 1u << 5;

// AVX2, FMA, BMI1, BMI2, LZCNT and MOVBE are usable when the processor has
// them and the operating system saves the 256-bit registers (XCR0 bits 1
// and 2).
bool X86HasLevelThree() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const unsigned int needed = bit_FMA | bit_MOVBE | bit_OSXSAVE | bit_AVX;
  if ((ecx & needed) != needed) return false;
  unsigned int xcr0_low = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
  if ((xcr0_low & 6u) != 6u) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  const unsigned int needed7 = bit_AVX2 | bit_BMI | bit_BMI2;
  if ((ebx & needed7) != needed7) return false;
  if (__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & kLzcntBit) != 0;
}
#endif

}  // namespace

uint32_t aacd_cpu_path(void) {
#if AACD_HAVE_X86_V3
  if (X86HasLevelThree()) return AACD_CPU_X86_V3;
#endif
  return AACD_CPU_PORTABLE;
}
