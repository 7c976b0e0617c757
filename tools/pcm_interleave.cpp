// SPDX-License-Identifier: BSD-2-Clause
#include "pcm_interleave.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector code below relies on GCC and Clang extensions (the target attribute and
// __builtin_cpu_supports), so an x86-64 build with another compiler leaves this undefined and
// takes the NoVectors path.
#define AACDEC_X86_64 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace aacdec {
namespace {

// One channel is already in frame order, so a block copy is enough. Only planar[0] is read, and
// `first` counts samples, not bytes.
template <typename Sample>
void Mono(const void* const planar[2], size_t first, size_t count, void* out) {
  std::memcpy(out, static_cast<const Sample*>(planar[0]) + first,
              count * sizeof(Sample));
}

// Frames [done, count) one by one: the tail the vector loops leave, or all
// of them where there is no vector code.
template <typename Sample>
void StereoFrom(size_t done, const Sample* left, const Sample* right,
                size_t count, Sample* out) {
  // Starting at `done` keeps the frames already stored: with 21 frames of 16-bit samples, SSE2
  // does 16 and this loop does frames 16 to 20.
  for (size_t i = done; i < count; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

// The vector loops: Path::Frames interleaves whole vectors of frames and
// returns how many frames it did.
#if defined(AACDEC_X86_64)
inline __m128i Low(__m128i a, __m128i b, int16_t) {
  // The unnamed last parameter only selects the overload by sample type. From L0..L7 and R0..R7
  // this gives L0 R0 to L3 R3, and High gives L4 R4 to L7 R7.
  return _mm_unpacklo_epi16(a, b);
}
inline __m128i High(__m128i a, __m128i b, int16_t) {
  return _mm_unpackhi_epi16(a, b);
}
inline __m128i Low(__m128i a, __m128i b, int32_t) {
  return _mm_unpacklo_epi32(a, b);
}
inline __m128i High(__m128i a, __m128i b, int32_t) {
  return _mm_unpackhi_epi32(a, b);
}

// SSE2, which every x86-64 has: 16 bytes of each channel per step.
struct Sse2 {
  template <typename Sample>
  static size_t Frames(const Sample* left, const Sample* right, size_t count,
                       Sample* out) {
    // Frames per step: 8 for 16-bit samples, 4 for 32-bit ones.
    constexpr size_t kStep = 16 / sizeof(Sample);
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
      // Unaligned loads, since `first` can put the start at any sample of the channel buffer.
      const __m128i a =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + i));
      const __m128i b =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + i));
      auto* to = reinterpret_cast<__m128i*>(out + 2 * i);
      _mm_storeu_si128(to, Low(a, b, Sample{}));
      _mm_storeu_si128(to + 1, High(a, b, Sample{}));
    }
    return i;
  }
};

// Lets these functions use AVX2 while the rest of the file is built for the base instruction set.
// They may run only after the processor check in PickInterleave.
#define AACDEC_AVX2 __attribute__((target("avx2")))
AACDEC_AVX2 inline __m256i Low(__m256i a, __m256i b, int16_t) {
  return _mm256_unpacklo_epi16(a, b);
}
AACDEC_AVX2 inline __m256i High(__m256i a, __m256i b, int16_t) {
  return _mm256_unpackhi_epi16(a, b);
}
AACDEC_AVX2 inline __m256i Low(__m256i a, __m256i b, int32_t) {
  return _mm256_unpacklo_epi32(a, b);
}
AACDEC_AVX2 inline __m256i High(__m256i a, __m256i b, int32_t) {
  return _mm256_unpackhi_epi32(a, b);
}

// AVX2: 32 bytes of each channel per step, two steps per turn of the loop
// (less loop arithmetic).  Its unpacks work within 128-bit halves, so the
// halves of their results are put back in order.
struct Avx2 {
  template <typename Sample>
  AACDEC_AVX2 static void Step(const Sample* left, const Sample* right,
                               Sample* out) {
    const __m256i a =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left));
    const __m256i b =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right));
    const __m256i low = Low(a, b, Sample{});
    const __m256i high = High(a, b, Sample{});
    auto* to = reinterpret_cast<__m256i*>(out);
    // With 32-bit samples, low holds L0 R0 L1 R1 | L4 R4 L5 R5 and high holds L2 R2 L3 R3 | L6 R6
    // L7 R7. Selector 0x20 joins the two lower halves (frames 0 to 3), 0x31 the two upper ones
    // (frames 4 to 7).
    _mm256_storeu_si256(to, _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(low, high, 0x31));
  }

  template <typename Sample>
  AACDEC_AVX2 static size_t Frames(const Sample* left, const Sample* right,
                                   size_t count, Sample* out) {
    constexpr size_t kStep = 32 / sizeof(Sample);
    size_t i = 0;
    for (; i + 2 * kStep <= count; i += 2 * kStep) {
      Step(left + i, right + i, out + 2 * i);
      Step(left + i + kStep, right + i + kStep, out + 2 * (i + kStep));
    }
    // At most one whole step can remain: of 50 16-bit frames the loop does 32 and this step 16, so
    // 48 is returned and StereoFrom copies the last 2.
    if (i + kStep <= count) {
      Step(left + i, right + i, out + 2 * i);
      i += kStep;
    }
    return i;
  }
};
#undef AACDEC_AVX2
#elif defined(__aarch64__)
inline void Store2(int16_t* out, const int16_t* left, const int16_t* right) {
  // The store itself alternates the two registers, so no separate unpacking is needed.
  vst2q_s16(out, (int16x8x2_t{{vld1q_s16(left), vld1q_s16(right)}}));
}
inline void Store2(int32_t* out, const int32_t* left, const int32_t* right) {
  vst2q_s32(out, (int32x4x2_t{{vld1q_s32(left), vld1q_s32(right)}}));
}

// NEON's interleaving stores: 16 bytes of each channel per step.
struct Neon {
  template <typename Sample>
  static size_t Frames(const Sample* left, const Sample* right, size_t count,
                       Sample* out) {
    constexpr size_t kStep = 16 / sizeof(Sample);
    size_t i = 0;
    for (; i + kStep <= count; i += kStep) {
      Store2(out + 2 * i, left + i, right + i);
    }
    return i;
  }
};
#else
struct NoVectors {
  template <typename Sample>
  static size_t Frames(const Sample*, const Sample*, size_t, Sample*) {
    // Zero frames done makes StereoFrom copy them all.
    return 0;
  }
};
#endif

template <typename Path, typename Sample>
void Stereo(const void* const planar[2], size_t first, size_t count,
            void* out) {
  const auto* left = static_cast<const Sample*>(planar[0]) + first;
  const auto* right = static_cast<const Sample*>(planar[1]) + first;
  auto* to = static_cast<Sample*>(out);
  // The vector loop runs while the arguments are evaluated, and its return value becomes the index
  // where StereoFrom starts.
  StereoFrom(Path::Frames(left, right, count, to), left, right, count, to);
}

template <typename Path>
InterleaveFn StereoFor(int bits) {
  // Any value other than 16 selects 32-bit samples, so callers must pass only 16 or 32.
  return bits == 16 ? Stereo<Path, int16_t> : Stereo<Path, int32_t>;
}

}  // namespace

InterleaveFn PickInterleave(int channels, int bits, bool wide) {
  if (channels == 1) return bits == 16 ? Mono<int16_t> : Mono<int32_t>;
#if defined(AACDEC_X86_64)
  // Checked at run time, because a build for plain x86-64 may run on a processor without AVX2,
  // where those instructions would fault.
  if (wide && __builtin_cpu_supports("avx2")) return StereoFor<Avx2>(bits);
  return StereoFor<Sse2>(bits);
#elif defined(__aarch64__)
  (void)wide;
  return StereoFor<Neon>(bits);
#else
  (void)wide;
  return StereoFor<NoVectors>(bits);
#endif
}

}  // namespace aacdec
