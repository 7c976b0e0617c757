// SPDX-License-Identifier: BSD-2-Clause
// Synthesis filterbank: window tables, each window sequence's windowing and
// overlap bookkeeping (bit-exact against the sample-by-sample definition),
// and perfect reconstruction of a signal analysed by a forward MDCT.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "aacd_state.h"
#include "filterbank/imdct.h"
#include "filterbank/window_overlap.h"

namespace {

// Drives aacd_freq2time_adapt() on zeroed decoder memory and compares it with references computed
// here. Each call transforms one spectrum, adds the windowed first half to the channel's overlap
// to form the output, and leaves the windowed second half in overlap for the next call. The shape
// pair travels along with it: entry 0 is the current window shape, entry 1 the previous one, and
// the call copies the first to the second. The window tables must be bound before a reference
// reads them, either by aacd_InitBlock() or by a first filterbank call.
constexpr double kPi = 3.14159265358979323846;

// Leaves out aacd_Init(): the zeroed memory already means windows not yet bound, silent overlap
// and previous shape 0, and several tests start from exactly that state.
struct FilterbankFixture : ::testing::Test {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8, 0);
  aacd_dec_state *state = nullptr;

  void SetUp() override {
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
  }
};

// ---------------------------------------------------------------------------
// Window tables

double BesselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 200; ++k) {
    // Term k of the power series is the previous term times (x / 2k)^2. For x = 2 the terms are 1,
    // 1, 0.25, 0.028 and so on. The largest argument used is 6 * pi, about 18.8, so the terms
    // shrink from k = 10 on and 200 rounds are ample.
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
  }
  return sum;
}

// Takes the full window length but returns only the rising half. The falling half is its mirror
// image, so callers index it backwards. The squares of entry i and its mirror entry add up to 1,
// which reconstruction relies on.
std::vector<double> SineHalf(int n) {
  std::vector<double> w(static_cast<size_t>(n / 2));
  for (int i = 0; i < n / 2; ++i) w[i] = std::sin(kPi / n * (i + 0.5));
  return w;
}

// Builds the rising half from running sums of a symmetric Kaiser kernel. That symmetry makes the
// squares of mirrored entries add up to 1, as for the sine window.
std::vector<double> KbdHalf(int n, double alpha) {
  std::vector<double> kernel(static_cast<size_t>(n / 2 + 1));
  double total = 0.0;
  for (int p = 0; p <= n / 2; ++p) {
    // Runs from -1 to 1 with the peak in the middle: for n = 256, p = 0, 64 and 128 give -1, 0 and
    // 1. The ends are exact, so the square root below never gets a negative argument.
    const double r = (p - n / 4.0) / (n / 4.0);
    kernel[p] = BesselI0(kPi * alpha * std::sqrt(1.0 - r * r));
    total += kernel[p];
  }
  std::vector<double> w(static_cast<size_t>(n / 2));
  double running = 0.0;
  // Stops one kernel point short of the total, so the last entry stays just below 1.
  for (int i = 0; i < n / 2; ++i) {
    running += kernel[i];
    w[i] = std::sqrt(running / total);
  }
  return w;
}

struct WindowCase {
  const char *name;
  bool is_long;
  int shape;
  std::vector<double> expected;
};

TEST_F(FilterbankFixture, WindowTablesAreTheRoundedFormulas) {
  // Shape 0 is the sine window and shape 1 the KBD window, with alpha 4 for long and 6 for short
  // blocks.
  const WindowCase cases[] = {
      {"long sine", true, 0, SineHalf(2048)},
      {"long KBD", true, 1, KbdHalf(2048, 4.0)},
      {"short sine", false, 0, SineHalf(256)},
      {"short KBD", false, 1, KbdHalf(256, 6.0)},
  };
  EXPECT_EQ(state->filterbank.filterbank_ready, 0);
  aacd_InitBlock(state);
  EXPECT_EQ(state->filterbank.filterbank_ready, 1);
  for (const WindowCase &tc : cases) {
    const float *table = tc.is_long ? state->filterbank.window_long[tc.shape]
                                    : state->filterbank.window_short[tc.shape];
    ASSERT_NE(table, nullptr) << tc.name;
    for (size_t i = 0; i < tc.expected.size(); ++i) {
      const float want = static_cast<float>(tc.expected[i]);
      // The distance to the next larger float. The tables may differ from the rounded formula by
      // one such step.
      const float ulp = std::nextafter(want, 2.0f) - want;
      ASSERT_LE(std::fabs(table[i] - want), ulp) << tc.name << " " << i;
    }
  }
}

TEST_F(FilterbankFixture, FirstCallBindsTheWindows) {
  std::vector<float> spectrum(1024, 0.0f), time_out(1024);
  uint8_t shapes[2] = {1, 0};
  // Called without aacd_InitBlock(), so the filterbank has to bind its own tables on first use.
  aacd_freq2time_adapt(state, AACD_ONLY_LONG_SEQUENCE, shapes, spectrum.data(),
                       state->overlap[0], time_out.data());
  EXPECT_EQ(state->filterbank.filterbank_ready, 1);
  EXPECT_NE(state->filterbank.window_long[1], nullptr);
  EXPECT_NE(state->filterbank.window_short[1], nullptr);
}

// ---------------------------------------------------------------------------
// Windowing and overlap-add, sample by sample

struct Frame {
  std::vector<float> time_out;
  std::vector<float> overlap;  // all 2048 entries on return
};

// The filterbank output written out from its definition, on the library's
// own transform and tables.
Frame Reference(aacd_dec_state *state, uint8_t sequence, int cur, int prev,
                const std::vector<float> &spectrum,
                const std::vector<float> &ov) {
  const float *wl_cur = state->filterbank.window_long[cur];
  const float *wl_prev = state->filterbank.window_long[prev];
  const float *ws_cur = state->filterbank.window_short[cur];
  const float *ws_prev = state->filterbank.window_short[prev];
  // The overlap starts at zero because the entries that a sequence does not fill, such as those
  // from 576 on after short blocks, are expected to be zero too.
  Frame f{std::vector<float>(1024), std::vector<float>(2048, 0.0f)};
  if (sequence == AACD_EIGHT_SHORT_SEQUENCE) {
    // A timeline of two frames: the old overlap lies in the first 1024 samples and the eight short
    // blocks are added on top.
    std::vector<float> acc(2048, 0.0f);
    std::copy(ov.begin(), ov.begin() + 1024, acc.begin());
    for (int w = 0; w < 8; ++w) {
      // The transform works in place: 128 coefficients go in at the front and 256 samples come
      // out, so the buffer has twice the size of the input.
      std::vector<float> y(256, 0.0f);
      std::copy(spectrum.begin() + 128 * w, spectrum.begin() + 128 * w + 128,
                y.begin());
      aacd_ITransform(state, y.data(), 256);
      // Only the first short block meets the previous frame, so it alone rises with the previous
      // shape.
      const float *rise = w == 0 ? ws_prev : ws_cur;
      for (int n = 0; n < 128; ++n) {
        // Block w starts at 448 + 128 * w, and its falling half shares samples with the rising
        // half of block w + 1. The falling part is added first. Keeping that order and the single
        // rounding of fmaf matters, as the results are compared bit for bit.
        float &a = acc[448 + 128 * w + n];
        a = std::fmaf(y[n], rise[n], a);
        float &b = acc[576 + 128 * w + n];
        b = std::fmaf(y[128 + n], ws_cur[127 - n], b);
      }
    }
    for (int n = 0; n < 1024; ++n) f.time_out[n] = acc[n];
    // The last block ends at 448 + 128 * 7 + 256 = 1600, so 576 samples reach into the next frame.
    for (int n = 0; n < 576; ++n) f.overlap[n] = acc[1024 + n];
    return f;
  }
  std::vector<float> x(2048, 0.0f);
  std::copy(spectrum.begin(), spectrum.end(), x.begin());
  aacd_ITransform(state, x.data(), 2048);
  if (sequence == AACD_ONLY_LONG_SEQUENCE ||
      sequence == AACD_LONG_START_SEQUENCE) {
    for (int n = 0; n < 1024; ++n) {
      f.time_out[n] = std::fmaf(x[n], wl_prev[n], ov[n]);
    }
  } else {
    // Long stop, and also any sequence value not handled above. The window is zero for 448
    // samples, so the old overlap passes through, then rises over 128 samples and stays at one.
    for (int n = 0; n < 448; ++n) f.time_out[n] = ov[n];
    for (int n = 0; n < 128; ++n) {
      f.time_out[448 + n] = std::fmaf(x[448 + n], ws_prev[n], ov[448 + n]);
    }
    for (int n = 576; n < 1024; ++n) f.time_out[n] = x[n] + ov[n];
  }
  if (sequence == AACD_LONG_START_SEQUENCE) {
    // After a long start the tail is flat for 448 samples and falls over the next 128, which lines
    // up with the rise of the first short block in the following frame.
    for (int n = 0; n < 448; ++n) f.overlap[n] = x[1024 + n];
    for (int n = 0; n < 128; ++n) {
      f.overlap[448 + n] = x[1472 + n] * ws_cur[127 - n];
    }
  } else {
    for (int n = 0; n < 1024; ++n) {
      // Stored already windowed, so the next frame only has to add it.
      f.overlap[n] = x[1024 + n] * wl_cur[1023 - n];
    }
  }
  return f;
}

struct SequenceCase {
  uint8_t sequence;
  int cur;
  int prev;
};
void PrintTo(const SequenceCase &tc, std::ostream *os) {
  *os << "sequence " << int{tc.sequence} << " shapes cur " << tc.cur << " prev "
      << tc.prev;
}

// FilterbankFixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class WindowSequence : public FilterbankFixture,
                       public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(WindowSequence, MatchesDefinitionBitForBit) {
  const SequenceCase tc = GetParam();
  // Needed before Reference(), which reads the window table pointers directly.
  aacd_InitBlock(state);
  // The seed is derived from the case, so each case has its own input and repeats it on every run;
  // sequence 2 with shapes 1 and 0 gives 36.
  std::mt19937 gen(tc.sequence * 16u +
                   static_cast<uint32_t>(tc.cur * 4 + tc.prev));
  std::uniform_real_distribution<float> dist(-500.0f, 500.0f);
  std::vector<float> spectrum(1024), ov(2048, 0.0f);
  for (float &v : spectrum) v = dist(gen);
  for (int n = 0; n < 1024; ++n) ov[n] = dist(gen) * 0.01f;

  const Frame want =
      Reference(state, tc.sequence, tc.cur, tc.prev, spectrum, ov);

  float *overlap = state->overlap[1];
  std::copy(ov.begin(), ov.end(), overlap);
  // Prefilled with NaN, so a sample the filterbank fails to write cannot match.
  std::vector<float> time_out(1024, NAN);
  uint8_t shapes[2] = {static_cast<uint8_t>(tc.cur),
                       static_cast<uint8_t>(tc.prev)};
  aacd_freq2time_adapt(state, tc.sequence, shapes, spectrum.data(), overlap,
                       time_out.data());

  for (int n = 0; n < 1024; ++n) {
    // Compares the bytes, which also tells -0.0 from 0.0, where == would not.
    ASSERT_EQ(std::memcmp(&time_out[n], &want.time_out[n], 4), 0)
        << "time_out " << n << ": " << time_out[n] << " vs "
        << want.time_out[n];
  }
  for (int n = 0; n < 2048; ++n) {
    ASSERT_EQ(std::memcmp(&overlap[n], &want.overlap[n], 4), 0)
        << "overlap " << n << ": " << overlap[n] << " vs " << want.overlap[n];
  }
  EXPECT_EQ(shapes[0], tc.cur);
  EXPECT_EQ(shapes[1], tc.cur) << "previous shape follows the current one";
}

// Shape pairs that differ show which half of the window takes the current shape and which the
// previous one.
INSTANTIATE_TEST_SUITE_P(
    SequencesAndShapes, WindowSequence,
    ::testing::Values(SequenceCase{0, 0, 0}, SequenceCase{0, 1, 0},
                      SequenceCase{0, 0, 1}, SequenceCase{0, 1, 1},
                      SequenceCase{1, 0, 0}, SequenceCase{1, 1, 0},
                      SequenceCase{1, 0, 1}, SequenceCase{2, 0, 0},
                      SequenceCase{2, 1, 0}, SequenceCase{2, 0, 1},
                      SequenceCase{2, 1, 1}, SequenceCase{3, 0, 0},
                      SequenceCase{3, 1, 0}, SequenceCase{3, 0, 1},
                      // values the 2-bit field cannot carry: long stop
                      SequenceCase{7, 1, 0}, SequenceCase{255, 0, 1}));

TEST_F(FilterbankFixture, FirstLongFrameUsesSineRiseAndSilentOverlap) {
  std::vector<float> spectrum(1024);
  for (int k = 0; k < 1024; ++k) spectrum[k] = static_cast<float>(k % 7) - 3.0f;
  std::vector<float> x(2048, 0.0f);
  std::copy(spectrum.begin(), spectrum.end(), x.begin());
  aacd_ITransform(state, x.data(), 2048);

  std::vector<float> time_out(1024);
  uint8_t *shapes = state->shape_pair[0];
  // Only the current shape is set. The previous one is still 0 from the zeroed memory, so the rise
  // must be sine although this frame's own shape is KBD.
  shapes[0] = 1;
  aacd_freq2time_adapt(state, AACD_ONLY_LONG_SEQUENCE, shapes, spectrum.data(),
                       state->overlap[0], time_out.data());
  for (int n = 0; n < 1024; ++n) {
    // With silent overlap the sum is just the windowed sample. The table is read after the call,
    // because that call was the one that bound it.
    ASSERT_EQ(time_out[n], x[n] * state->filterbank.window_long[0][n]) << n;
  }
}

// The filterbank writes only the 1024 output samples, its channel's overlap
// buffer and the transform's region of the work memory (floats 0..3071);
// the spectrum is read only.  The guards are sentinels on both sides of the
// output and the rest of the work memory.
TEST_F(FilterbankFixture, WritesOnlyOutputOverlapAndTransformMemory) {
  constexpr int kGuard = 256;
  constexpr float kSentinel = -7.5f;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> dist(-500.0f, 500.0f);
  std::vector<float> spectrum(1024);
  for (float &v : spectrum) v = dist(gen);
  const std::vector<float> spectrum_in = spectrum;
  for (uint8_t sequence : {0, 1, 2, 3, 2, 0}) {
    std::vector<float> out(1024 + 2 * kGuard, kSentinel);
    // Refilled before every call, so each sequence is checked on its own, and the filterbank
    // cannot depend on work contents left by the call before.
    for (uint32_t i = 0; i < AACD_WORK_FLOATS; ++i) state->work[i] = kSentinel;
    for (float &v : state->overlap[1]) v = kSentinel;
    // Set anew each time because the call overwrites the previous shape with the current one.
    uint8_t shapes[2] = {1, 0};
    aacd_freq2time_adapt(state, sequence, shapes, spectrum.data(),
                         state->overlap[0], out.data() + kGuard);
    for (int i = 0; i < kGuard; ++i) {
      ASSERT_EQ(out[i], kSentinel) << "sequence " << int{sequence} << " " << i;
      ASSERT_EQ(out[kGuard + 1024 + i], kSentinel)
          << "sequence " << int{sequence} << " " << 1024 + i;
    }
    for (uint32_t i = 3072; i < AACD_WORK_FLOATS; ++i) {
      ASSERT_EQ(state->work[i], kSentinel)
          << "sequence " << int{sequence} << " work " << i;
    }
    for (int i = 0; i < 2048; ++i) {
      ASSERT_EQ(state->overlap[1][i], kSentinel) << "other channel " << i;
    }
    ASSERT_EQ(spectrum, spectrum_in);
  }
}

// ---------------------------------------------------------------------------
// Perfect reconstruction

// The 2048-sample analysis/synthesis window of a frame.
std::vector<double> FullWindow(uint8_t sequence, int cur, int prev) {
  const std::vector<double> long_half[2] = {SineHalf(2048), KbdHalf(2048, 4)};
  const std::vector<double> short_half[2] = {SineHalf(256), KbdHalf(256, 6)};
  std::vector<double> w(2048, 0.0);
  // Long start differs from an only-long frame in its falling half, and long stop in its rising
  // half, so the two halves are chosen separately. Eight-short frames have no single window and
  // are handled in Analyse().
  const bool long_rise = sequence == AACD_ONLY_LONG_SEQUENCE ||
                         sequence == AACD_LONG_START_SEQUENCE;
  for (int n = 0; n < 1024; ++n) {
    if (long_rise) {
      w[n] = long_half[prev][n];
    } else {
      // The rise uses the previous shape, which is the shape the frame before used for its fall.
      // Only such matching pairs cancel the aliasing.
      w[n] = n < 448 ? 0.0 : n < 576 ? short_half[prev][n - 448] : 1.0;
    }
  }
  for (int n = 0; n < 1024; ++n) {
    if (sequence == AACD_LONG_START_SEQUENCE) {
      w[1024 + n] = n < 448 ? 1.0 : n < 576 ? short_half[cur][575 - n] : 0.0;
    } else {
      w[1024 + n] = long_half[cur][1023 - n];
    }
  }
  return w;
}

// Forward MDCT with the encoder's factor 2, matching the 2/N of the inverse.
void Mdct(const double *z, int n, float *out) {
  // The phase offset of the MDCT: 512.5 for a long block and 64.5 for a short one.
  const double n0 = (n / 2.0 + 1.0) / 2.0;
  for (int k = 0; k < n / 2; ++k) {
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      sum += z[i] * std::cos(2.0 * kPi / n * (i + n0) * (k + 0.5));
    }
    out[k] = static_cast<float>(2.0 * sum);
  }
}

std::vector<float> Analyse(const std::vector<double> &signal, int frame,
                           uint8_t sequence, int cur, int prev) {
  // Block of frame f: signal samples 1024 (f - 1) .. 1024 (f + 1) - 1.
  std::vector<double> block(2048, 0.0);
  for (int n = 0; n < 2048; ++n) {
    // Neighbouring blocks share 1024 samples. Frame 0 starts at sample -1024, so its first half
    // lies before the signal and is read as zeros.
    const int t = 1024 * (frame - 1) + n;
    block[n] = t >= 0 && t < static_cast<int>(signal.size()) ? signal[t] : 0.0;
  }
  std::vector<float> spectrum(1024);
  if (sequence != AACD_EIGHT_SHORT_SEQUENCE) {
    const std::vector<double> w = FullWindow(sequence, cur, prev);
    for (int n = 0; n < 2048; ++n) block[n] *= w[n];
    Mdct(block.data(), 2048, spectrum.data());
    return spectrum;
  }
  const std::vector<double> short_half[2] = {SineHalf(256), KbdHalf(256, 6)};
  for (int w = 0; w < 8; ++w) {
    const int rise = w == 0 ? prev : cur;
    std::vector<double> z(256);
    for (int n = 0; n < 256; ++n) {
      const double win =
          n < 128 ? short_half[rise][n] : short_half[cur][255 - n];
      z[n] = block[448 + 128 * w + n] * win;
    }
    // Each short block's 128 coefficients follow one another, the same layout that the synthesis
    // reads back.
    Mdct(z.data(), 256, spectrum.data() + 128 * w);
  }
  return spectrum;
}

TEST_F(FilterbankFixture, ReconstructsTheSignalDelayedByOneFrame) {
  struct Step {
    uint8_t sequence;
    int shape;
  };
  // Shape changes, both transitions into and out of short windows, and a
  // long start followed directly by a long stop.
  const Step steps[] = {{0, 0}, {0, 1}, {0, 1}, {1, 0}, {2, 0}, {2, 1},
                        {3, 1}, {0, 0}, {1, 1}, {3, 0}, {0, 0}, {0, 0}};
  const int frames = static_cast<int>(sizeof(steps) / sizeof(steps[0]));
  std::mt19937 gen(99);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> signal(static_cast<size_t>(1024 * frames));
  for (double &v : signal) v = dist(gen);

  float *overlap = state->overlap[0];
  uint8_t *shapes = state->shape_pair[0];
  // The test's own copy of the previous shape, used for the analysis. The filterbank must track
  // the same value in shapes[1], so the loop writes only shapes[0]; if the two drifted apart,
  // reconstruction would fail.
  int prev_shape = 0;
  for (int f = 0; f < frames; ++f) {
    const std::vector<float> spectrum =
        Analyse(signal, f, steps[f].sequence, steps[f].shape, prev_shape);
    prev_shape = steps[f].shape;
    shapes[0] = static_cast<uint8_t>(steps[f].shape);
    std::vector<float> time_out(1024);
    aacd_freq2time_adapt(state, steps[f].sequence, shapes, spectrum.data(),
                         overlap, time_out.data());
    for (int n = 1024; n < 2048; ++n) {
      ASSERT_EQ(overlap[n], 0.0f) << "frame " << f << " entry " << n;
    }
    if (f == 0) continue;  // first output frame precedes the signal
    for (int n = 0; n < 1024; ++n) {
      // Output f completes the samples that frames f - 1 and f share: call 3 yields samples 2048
      // to 3071. The last 1024 samples of the signal are not compared, as they would need one more
      // frame.
      ASSERT_NEAR(time_out[n], signal[1024 * (f - 1) + n], 2e-5)
          << "frame " << f << " sample " << n;
    }
  }
}

}  // namespace
