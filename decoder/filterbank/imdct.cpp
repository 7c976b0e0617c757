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
#include "filterbank/imdct.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "aacd_state.h"

namespace {

constexpr int kLongN = 2048;
constexpr int kShortN = 256;
using aacd::kMaxFftPoints;
static_assert(kMaxFftPoints == kLongN / 4, "long block FFT size");
constexpr int kMaxFftStages = 9;  // log2(512)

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

constexpr int kRows = 8;  // rows of the layout of the first three FFT stages

// Layout of the first three FFT stages ("rows"): the M points, in the
// bit-reversed input order q of a decimation-in-time FFT, as 8 rows of
// W = M/8 values, point q in row q mod 8.  Those stages pair points that
// differ only in the low three bits of q, so each of their butterfly groups
// is a whole row against another row.  Within a row, point q sits at
// column slot rev(q / 8) (bit reversal over log2 W bits): then Z[i] of the
// pre-rotation, i = W t + u, goes to row rev3(t), slot u, and the
// pre-rotation writes contiguous runs.
constexpr int kMaxRowWidth = kMaxFftPoints / kRows;  // 64

// Bit reversal of 6-bit indices; for 3 bits, kReverse6[x] >> 3.
constexpr std::array<uint8_t, kMaxRowWidth> MakeReverse6() {
  std::array<uint8_t, kMaxRowWidth> table{};
  for (int x = 0; x < kMaxRowWidth; ++x) {
    int r = 0;
    for (int bit = 0; bit < 6; ++bit) r |= ((x >> bit) & 1) << (5 - bit);
    table[x] = static_cast<uint8_t>(r);
  }
  return table;
}
constexpr std::array<uint8_t, kMaxRowWidth> kReverse6 = MakeReverse6();

// Bit reversal over the bits of a row index (W = 64: 6 bits, W = 8: 3 bits).
inline int ReverseColumn(int column, int width) {
  return kReverse6[column] >> (width == kMaxRowWidth ? 0 : 3);
}

// Complex values as separate real and imaginary arrays, so that butterflies
// run over contiguous floats.
struct Complex {
  float *re;
  float *im;
};

using Factors = aacd::ImdctFactors;

// Rotation sequence: start at the seed, then c' = c1 c - s1 s,
// s' = c1 s + s1 c, the first product fused with the rounded second one.
inline void RotationStep(const RotationSeeds &seeds, float &c, float &s) {
  const float next_c = std::fmaf(seeds.step_cos, c, -(seeds.step_sin * s));
  const float next_s = std::fmaf(seeds.step_cos, s, seeds.step_sin * c);
  c = next_c;
  s = next_s;
}

// Twiddles of the stage with half-span h: w_0 = 1, w_{m+1} = w_m (C + j S),
// (C, S) = (cos(pi/h), sin(pi/h)) from the stage tables, that is
// re' = re C - im S and im' = S re + im C, again the first product fused.
struct TwiddleCursor {
  int h;
  int m;
  float re;
  float im;
  float big_c;
  float big_s;
};

TwiddleCursor StartStage(int h) {
  int stage = 0;
  while ((1 << stage) < h) ++stage;
  const float big_s = stage == 0 ? 0.0f : kStageSin[stage - 1];
  return {h, 0, 1.0f, 0.0f, kStageCos[stage], big_s};
}

inline void EmitTwiddle(TwiddleCursor &t, Factors *f) {
  f->tw_re[t.h + t.m] = t.re;
  f->tw_im[t.h + t.m] = t.im;
  const float next_re = std::fmaf(t.re, t.big_c, -(t.im * t.big_s));
  const float next_im = std::fmaf(t.big_s, t.re, t.im * t.big_c);
  t.re = next_re;
  t.im = next_im;
  ++t.m;
}

// Each recurrence is a chain of dependent steps.  Three chains advance side
// by side so that the processor overlaps their latencies: the rotation
// sequence (M steps), the last stage's twiddles (M/2) and the twiddles of
// all earlier stages, one stage after another (M/2 - 1).
void ComputeFactors(const RotationSeeds &seeds, int points, Factors *f) {
  const int last = points / 2;
  float c = seeds.start_cos;
  float s = seeds.start_sin;
  TwiddleCursor big = StartStage(last);
  TwiddleCursor small = StartStage(1);
  for (int i = 0; i < points; ++i) {
    f->rot_cos[i] = c;
    f->rot_sin[i] = s;
    RotationStep(seeds, c, s);
    if (i < last) EmitTwiddle(big, f);
    if (small.h < last) {
      EmitTwiddle(small, f);
      if (small.m == small.h) small = StartStage(2 * small.h);
    }
  }
}

// The odd coefficients X[2j+1], j < M, in order, so that the pre-rotation
// can read them backwards with unit stride.
void GatherOdd(int points, const float *__restrict spectrum,
               float *__restrict odd) {
  for (int j = 0; j < points; ++j) odd[j] = spectrum[2 * j + 1];
}

// `count` values of the pre-rotation: a = -even[2u], b = backward[-u],
// out = (a + j b) (c[u] + j s[u]).  Out of line so that the compiler relies
// on the restrict qualifiers.
__attribute__((noinline)) void RotateRun(
    int count, const float *__restrict even, const float *__restrict backward,
    const float *__restrict c, const float *__restrict s,
    float *__restrict out_re, float *__restrict out_im) {
  for (int u = 0; u < count; ++u) {
    const float a = -even[2 * u];
    const float b = backward[-u];
    out_re[u] = std::fmaf(a, c[u], -(b * s[u]));
    out_im[u] = std::fmaf(b, c[u], a * s[u]);
  }
}

// Z[i] = (-X[2i] + j X[N/2-1-2i]) (c_i + j s_i), into the row layout:
// i = W t + u goes to row rev3(t), slot u.  X[N/2-1-2i] is odd[M-1-i].
void PreRotate(const float *spectrum, const float *odd, int points,
               const Factors &f, Complex rows) {
  const int width = points / kRows;
  for (int t = 0; t < kRows; ++t) {
    const int row = kReverse6[t] >> 3;
    const int first = t * width;
    RotateRun(width, spectrum + 2 * first, odd + points - 1 - first,
              f.rot_cos + first, f.rot_sin + first, rows.re + row * width,
              rows.im + row * width);
  }
}

// One butterfly: T = w b, then b = a - T and a = a + T, with
// T.re = b.re w.re - b.im w.im (two rounded products) and
// T.im = b.im w.re + b.re w.im (one fused product).
inline void Butterfly(float &a_re, float &a_im, float &b_re, float &b_im,
                      float w_re, float w_im) {
  const float t_re = b_re * w_re - b_im * w_im;
  const float t_im = std::fmaf(b_im, w_re, b_re * w_im);
  b_re = a_re - t_re;
  b_im = a_im - t_im;
  a_re = a_re + t_re;
  a_im = a_im + t_im;
}

// `count` butterflies between two runs that do not overlap, with twiddles
// w_re[m], w_im[m] (stride 1) or one twiddle for all (stride 0).  Kept out
// of line so that the compiler relies on the restrict qualifiers and emits
// only the vector loop.
__attribute__((noinline)) void RunButterflies(
    int count, const float *__restrict w_re, const float *__restrict w_im,
    int w_stride, float *__restrict top_re, float *__restrict top_im,
    float *__restrict bot_re, float *__restrict bot_im) {
  for (int m = 0; m < count; ++m) {
    Butterfly(top_re[m], top_im[m], bot_re[m], bot_im[m], w_re[m * w_stride],
              w_im[m * w_stride]);
  }
}

// FFT stages h = 1, 2, 4 in the row layout: the pair (q, q + h) of stage h
// is row q mod 8 with row q mod 8 + h, column q / 8, twiddle w_(q mod h).
void FirstStages(int points, const Factors &f, Complex rows) {
  const int width = points / kRows;
  for (int h = 1; h < kRows; h *= 2) {
    for (int row = 0; row < kRows; ++row) {
      if (row & h) continue;
      const int tw = h + (row & (h - 1));
      RunButterflies(width, &f.tw_re[tw], &f.tw_im[tw], 0,
                     rows.re + row * width, rows.im + row * width,
                     rows.re + (row + h) * width, rows.im + (row + h) * width);
    }
  }
}

// Row layout to natural order: point q = 8 column + row, read from its
// row at slot rev(column).
void RowsToPoints(int points, Complex rows, Complex z) {
  const int width = points / kRows;
  for (int column = 0; column < width; ++column) {
    const int slot = ReverseColumn(column, width);
    for (int row = 0; row < kRows; ++row) {
      z.re[kRows * column + row] = rows.re[row * width + slot];
      z.im[kRows * column + row] = rows.im[row * width + slot];
    }
  }
}

// Remaining stages h = 8 .. M/2 in natural order, block by block.
void LaterStages(int points, const Factors &f, Complex z) {
  for (int h = kRows; h < points; h *= 2) {
    for (int block = 0; block < points; block += 2 * h) {
      RunButterflies(h, f.tw_re + h, f.tw_im + h, 1, z.re + block, z.im + block,
                     z.re + block + h, z.im + block + h);
    }
  }
}

// Post-rotation by the same factors and scaling by 2/N, in place:
// y_re = (Y.re c - Y.im s) 2/N, y_im = (Y.im c + Y.re s) 2/N.
void PostRotate(int points, int n, const Factors &f, Complex z) {
  const float scale = 2.0f / static_cast<float>(n);
  float *__restrict re = z.re;
  float *__restrict im = z.im;
  for (int k = 0; k < points; ++k) {
    const float y_re = std::fmaf(re[k], f.rot_cos[k], -(im[k] * f.rot_sin[k]));
    const float y_im = std::fmaf(im[k], f.rot_cos[k], re[k] * f.rot_sin[k]);
    re[k] = y_re * scale;
    im[k] = y_im * scale;
  }
}

// x[2j] = even[j] and x[2j+1] = odd[count-1-j] for j < count, negated
// when kNegate is set.
template <bool kNegate>
void Interleave(float *__restrict x, const float *__restrict even,
                const float *__restrict odd, int count) {
  for (int j = 0; j < count; ++j) {
    const float e = even[j];
    const float o = odd[count - 1 - j];
    x[2 * j] = kNegate ? -e : e;
    x[2 * j + 1] = kNegate ? -o : o;
  }
}

// Unfolding of the M values y into the N time samples, each written once:
// for k < N/8, x[N/4-1-2k] = -y_im[k], x[N/4+2k] = y_im[k],
// x[3N/4-1-2k] = y_re[k], x[3N/4+2k] = y_re[k]; for k = N/8 + k',
// x[2k'] = -y_re[k], x[N/2-1-2k'] = y_re[k], x[N/2+2k'] = y_im[k],
// x[N-1-2k'] = y_im[k].  Taken quarter by quarter of x, the even samples
// come from one run of y and the odd ones from another, read backwards.
void Unfold(int n, Complex y, float *x) {
  const int eighth = n / 8;
  const int quarter = n / 4;
  Interleave<true>(x, y.re + eighth, y.im, eighth);
  Interleave<false>(x + quarter, y.im, y.re + eighth, eighth);
  Interleave<false>(x + 2 * quarter, y.im + eighth, y.re, eighth);
  Interleave<false>(x + 3 * quarter, y.re, y.im + eighth, eighth);
}

}  // namespace

bool aacd::PrepareImdct(int32_t n, ImdctFactors *factors) {
  // Only the two block lengths of AAC-LC exist.
  if (n != kLongN && n != kShortN) return false;
  factors->n = n;
  ComputeFactors(n == kLongN ? kLongSeeds : kShortSeeds, n / 4, factors);
  return true;
}

void aacd::Imdct(aacd_dec_state *state, const ImdctFactors &factors,
                 float *data) {
  const int n = factors.n;
  const int points = n / 4;
  // Radix-2 decimation-in-time FFT of M points, positive exponent, no
  // normalisation.  The butterflies of a stage are independent, so they may
  // run in any order and layout with the same values: the first three
  // stages in the row layout, kept in the second half of the data buffer
  // (its input is ignored, and the whole buffer is rewritten at the end),
  // the others in natural order in the work memory's FFT scratch.
  const Complex rows = {data + n / 2, data + n / 2 + points};
  const Complex z = {state->work + AACD_WORK_FFT,
                     state->work + AACD_WORK_FFT + kMaxFftPoints};
  // The odd coefficients wait in the FFT scratch, which is free until the
  // rows are moved there.
  GatherOdd(points, data, z.im);
  PreRotate(data, z.im, points, factors, rows);
  FirstStages(points, factors, rows);
  RowsToPoints(points, rows, z);
  LaterStages(points, factors, z);
  PostRotate(points, n, factors, z);
  Unfold(n, z, data);
}

AACD_API void aacd_ITransform(aacd_dec_state *state, float *data, int32_t N) {
  // Any length but the two of AAC-LC is ignored rather than allowed to
  // index past the buffers.
  aacd::ImdctFactors factors;
  if (!aacd::PrepareImdct(N, &factors)) return;
  aacd::Imdct(state, factors, data);
}
