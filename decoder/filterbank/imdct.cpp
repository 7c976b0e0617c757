// Inverse MDCT of the AAC-LC filterbank for N = 2048 (long block) and
// N = 256 (one short block), through an N/4-point complex FFT with pre- and
// post-rotation:
//
//   x[n] = 2/N sum_{k<N/2} X[k] cos(2 pi/N (n + n0)(k + 1/2)),
//   n0 = (N/2 + 1)/2.
//
// The rounding is fixed so that every build produces the same samples.  The
// library is compiled with -ffp-contract=off: a product is fused with an
// addition only where fmaf() is written below, and every other product and
// sum is rounded on its own.  The rotation factors and FFT twiddles come from
// single-precision rotation recurrences, restarted from the same seeds at
// every call, so two calls with the same input give identical output.
#include <array>
#include <cmath>
#include <cstdint>

#include "aacd_state.h"

namespace {

constexpr int kLongN = 2048;
constexpr int kShortN = 256;
constexpr int kMaxFftPoints = kLongN / 4;  // 512
constexpr int kMaxFftStages = 9;           // log2(512)

// cos(pi/h) for the half-span h = 2^s of stage s.  For h = 2 the factor is
// a tiny negative number instead of an exact zero; it is part of the
// transform's fixed rounding.
constexpr float kStageCos[kMaxFftStages] = {
    -1.0f,          -0x1.8p-51f,    0x1.6a09e6p-1f,
    0x1.d906bcp-1f, 0x1.f6297cp-1f, 0x1.fd88dap-1f,
    0x1.ff621ep-1f, 0x1.ffd886p-1f, 0x1.fff622p-1f,
};

// sin(pi/2^(s+1)); stage s >= 1 uses entry s - 1, which is sin(pi/h).
constexpr float kStageSin[kMaxFftStages] = {
    1.0f,           0x1.6a09e6p-1f, 0x1.87de2ap-2f,
    0x1.8f8b84p-3f, 0x1.917a6cp-4f, 0x1.91f66p-5f,
    0x1.92156p-6f,  0x1.921d2p-7f,  0x1.921f1p-8f,
};

// Seeds of the pre/post-rotation recurrence.  With alpha = 2 pi/N
// (2 pi = 6.28318530717959, divided in double precision and rounded to
// single), the step is (cos alpha, sin alpha) and the start
// (cos(alpha/8), sin(alpha/8)) with alpha/8 = alpha * 0.125f, each cosine
// and sine evaluated in double precision and rounded to single.  They are
// compiled in rather than evaluated at every call; a unit test recomputes
// them with the maths library.
struct RotationSeeds {
  float step_cos;
  float step_sin;
  float start_cos;
  float start_sin;
};
constexpr RotationSeeds kLongSeeds = {0x1.ffff62p-1f, 0x1.921f8cp-9f,
                                      0x1.fffffep-1f, 0x1.921fb6p-12f};
constexpr RotationSeeds kShortSeeds = {0x1.ffd886p-1f, 0x1.92156p-6f,
                                       0x1.ffff62p-1f, 0x1.921f8cp-9f};

// Bit reversal of 9-bit indices; a 6-bit index i reverses to
// kBitReverse9[i] >> 3.
constexpr std::array<uint16_t, kMaxFftPoints> MakeBitReverse9() {
  std::array<uint16_t, kMaxFftPoints> table{};
  for (int i = 0; i < kMaxFftPoints; ++i) {
    int reversed = 0;
    for (int bit = 0; bit < kMaxFftStages; ++bit) {
      reversed |= ((i >> bit) & 1) << (kMaxFftStages - 1 - bit);
    }
    table[i] = static_cast<uint16_t>(reversed);
  }
  return table;
}
constexpr std::array<uint16_t, kMaxFftPoints> kBitReverse9 = MakeBitReverse9();

// The FFT scratch holds the real parts of the M points followed by their
// imaginary parts (512 + 512 floats for the long block), so that the
// butterflies of a stage run over contiguous arrays.
struct FftScratch {
  float *re;
  float *im;
};

// Rotation factors (c, s) for i = 0 .. count-1: start at the seed, then
// c' = c1 c - s1 s, s' = c1 s + s1 c, each one fused product.
void FillRotation(const RotationSeeds &seeds, int count, float *rot_cos,
                  float *rot_sin) {
  float c = seeds.start_cos;
  float s = seeds.start_sin;
  for (int i = 0; i < count; ++i) {
    rot_cos[i] = c;
    rot_sin[i] = s;
    const float next_c = std::fmaf(seeds.step_cos, c, -(seeds.step_sin * s));
    const float next_s = std::fmaf(seeds.step_cos, s, seeds.step_sin * c);
    c = next_c;
    s = next_s;
  }
}

// Z[i] = (-X[2i] + j X[N/2-1-2i]) (c_i + j s_i), stored at the bit-reversed
// position so that the FFT stages can follow directly.
void PreRotate(const float *spectrum, int n, const float *rot_cos,
               const float *rot_sin, FftScratch z) {
  const int points = n / 4;
  const int reverse_shift = n == kLongN ? 0 : 3;
  for (int i = 0; i < points; ++i) {
    const float a = -spectrum[2 * i];
    const float b = spectrum[n / 2 - 1 - 2 * i];
    const float c = rot_cos[i];
    const float s = rot_sin[i];
    const int dst = kBitReverse9[i] >> reverse_shift;
    z.re[dst] = std::fmaf(a, c, -(b * s));
    z.im[dst] = std::fmaf(b, c, a * s);
  }
}

// Twiddles w_m, m = 0 .. h-1, of one stage: w_0 = 1,
// w_{m+1} = w_m (C + j S).
void FillTwiddles(int half_span, float stage_cos, float stage_sin, float *w_re,
                  float *w_im) {
  w_re[0] = 1.0f;
  w_im[0] = 0.0f;
  for (int m = 1; m < half_span; ++m) {
    const float re = w_re[m - 1];
    const float im = w_im[m - 1];
    w_re[m] = std::fmaf(re, stage_cos, -(im * stage_sin));
    w_im[m] = std::fmaf(stage_sin, re, im * stage_cos);
  }
}

// Radix-2 decimation-in-time butterflies over bit-reversed input, positive
// exponent, no normalisation.  Each stage's butterflies are independent, so
// they run block by block (contiguous m) rather than twiddle by twiddle; the
// values are the same.
void FftStages(int points, FftScratch z) {
  float w_re[kMaxFftPoints / 2];
  float w_im[kMaxFftPoints / 2];
  int stage = 0;
  for (int h = 1; h < points; h *= 2, ++stage) {
    const float stage_sin = stage == 0 ? 0.0f : kStageSin[stage - 1];
    FillTwiddles(h, kStageCos[stage], stage_sin, w_re, w_im);
    for (int block = 0; block < points; block += 2 * h) {
      float *top_re = z.re + block;
      float *top_im = z.im + block;
      float *bot_re = top_re + h;
      float *bot_im = top_im + h;
      for (int m = 0; m < h; ++m) {
        const float xr = bot_re[m];
        const float xi = bot_im[m];
        // T.re: two separately rounded products; T.im: one fused product.
        const float t_re = xr * w_re[m] - xi * w_im[m];
        const float t_im = std::fmaf(xi, w_re[m], xr * w_im[m]);
        bot_re[m] = top_re[m] - t_re;
        bot_im[m] = top_im[m] - t_im;
        top_re[m] = top_re[m] + t_re;
        top_im[m] = top_im[m] + t_im;
      }
    }
  }
}

// Post-rotation by the same factors, scaling by 2/N, and unfolding of the
// N/4 complex values into the N time samples (each written once).
void PostRotateUnfold(FftScratch z, int n, const float *rot_cos,
                      const float *rot_sin, float *x) {
  const float scale = 2.0f / static_cast<float>(n);
  const int eighth = n / 8;
  const int quarter = n / 4;
  const int half = n / 2;
  for (int k = 0; k < eighth; ++k) {
    const float re = z.re[k];
    const float im = z.im[k];
    const float y_re = std::fmaf(re, rot_cos[k], -(im * rot_sin[k])) * scale;
    const float y_im = std::fmaf(im, rot_cos[k], re * rot_sin[k]) * scale;
    x[quarter - 1 - 2 * k] = -y_im;
    x[quarter + 2 * k] = y_im;
    x[3 * quarter - 1 - 2 * k] = y_re;
    x[3 * quarter + 2 * k] = y_re;
  }
  for (int k = 0; k < eighth; ++k) {
    const float re = z.re[eighth + k];
    const float im = z.im[eighth + k];
    const float c = rot_cos[eighth + k];
    const float s = rot_sin[eighth + k];
    const float y_re = std::fmaf(re, c, -(im * s)) * scale;
    const float y_im = std::fmaf(im, c, re * s) * scale;
    x[2 * k] = -y_re;
    x[half - 1 - 2 * k] = y_re;
    x[half + 2 * k] = y_im;
    x[n - 1 - 2 * k] = y_im;
  }
}

}  // namespace

AACD_API void aacd_ITransform(aacd_dec_state *state, float *data, int32_t N) {
  // Only the two block lengths of AAC-LC exist; anything else is ignored
  // rather than allowed to index past the buffers.
  if (N != kLongN && N != kShortN) return;
  const RotationSeeds &seeds = N == kLongN ? kLongSeeds : kShortSeeds;
  const int points = N / 4;

  FftScratch z;
  z.re = state->work + AACD_WORK_FFT;
  z.im = z.re + kMaxFftPoints;

  // The pre- and post-rotation use the same factor sequence.
  float rot_cos[kMaxFftPoints];
  float rot_sin[kMaxFftPoints];
  FillRotation(seeds, points, rot_cos, rot_sin);

  PreRotate(data, N, rot_cos, rot_sin, z);
  FftStages(points, z);
  PostRotateUnfold(z, N, rot_cos, rot_sin, data);
}
