// SPDX-License-Identifier: BSD-2-Clause
// What the element outputs for a frame the library cannot decode, and how
// the next good frame rejoins it.
//
// A frame of silence alone would cut the signal off mid-wave and restart it
// one frame later: two steps, two clicks.  Instead the concealed frame
// continues the last good frame backwards in time (its samples mirrored at
// the frame boundary, so the first concealed sample equals the last good
// one) under a raised-cosine fade to silence over a quarter frame, and the
// first good frame after concealment fades in over a quarter frame.  A
// second damaged frame in a row is silence.  The frame after that fade-in
// is the library's output again, exactly.
#ifndef GST_AACLC_CONCEALMENT_H
#define GST_AACLC_CONCEALMENT_H

#include <cmath>
#include <cstddef>
#include <cstring>

#include "aaclc.h"

namespace aaclc_gst {

constexpr size_t kFadeSamples = AACD_FRAME_LENGTH / 4;

// Gain of sample n of a fade from 1 to 0 over kFadeSamples samples.
inline double FadeOutGain(size_t n) {
  const double pi = 3.14159265358979323846;
  return 0.5 * (1.0 + std::cos(pi * (static_cast<double>(n) + 0.5) /
                               static_cast<double>(kFadeSamples)));
}

template <typename Sample>
Sample Scaled(Sample value, double gain) {
  return static_cast<Sample>(std::lround(static_cast<double>(value) * gain));
}

// One concealed frame of AACD_FRAME_LENGTH interleaved samples per channel
// from the planar PCM of the last good frame (null: silence).
template <typename Sample>
void ConcealFrame(const Sample* const last[2], size_t channels, Sample* out) {
  std::memset(out, 0, AACD_FRAME_LENGTH * channels * sizeof(Sample));
  if (last == nullptr) return;
  for (size_t n = 0; n < kFadeSamples; ++n) {
    const double gain = FadeOutGain(n);
    for (size_t c = 0; c < channels; ++c) {
      out[n * channels + c] = Scaled(last[c][AACD_FRAME_LENGTH - 1 - n], gain);
    }
  }
}

// Fades in the start of the interleaved frame that follows concealment.
template <typename Sample>
void FadeIn(Sample* frame, size_t channels) {
  for (size_t n = 0; n < kFadeSamples; ++n) {
    const double gain = 1.0 - FadeOutGain(n);
    for (size_t c = 0; c < channels; ++c) {
      frame[n * channels + c] = Scaled(frame[n * channels + c], gain);
    }
  }
}

}  // namespace aaclc_gst

#endif  // GST_AACLC_CONCEALMENT_H
