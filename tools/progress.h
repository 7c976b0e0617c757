// SPDX-License-Identifier: BSD-2-Clause
// aacdec's progress display on a terminal: one line on standard error with
// the position against the total, the share done, the time remaining and
// the speed, refreshed a few times a second, cut to the terminal's width so
// that it never wraps, and cleared before anything else is written there.
#ifndef AACDEC_PROGRESS_H
#define AACDEC_PROGRESS_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace aacdec {

struct ProgressFigures {
  double position = 0.0;  // seconds of audio decoded
  double elapsed = 0.0;   // seconds of wall-clock time so far
  uint64_t bytes_read = 0;
  uint64_t total_bytes = 0;  // 0 when the input's size is unknown (a pipe)
};

// "m:ss", or "h:mm:ss" from an hour on.
std::string FormatDuration(double seconds);

// The progress line, at most `width` - 1 columns (the last column is left
// free, where some terminals wrap).  The total and the time remaining are
// estimated from the share of the input read.  Parts that do not fit are
// left out from the least important on.
std::string FormatProgress(const ProgressFigures& figures, size_t width);

class Progress {
 public:
  // Shows nothing unless `enabled`.
  void Start(bool enabled, uint64_t total_bytes);
  bool enabled() const { return enabled_; }
  void Update(uint64_t bytes_read, double position);
  // Removes the line, so that a message can be written in its place; the
  // next Update draws it again.
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_ = false;
  uint64_t total_bytes_ = 0;
  Clock::time_point start_;
  Clock::time_point last_;
  size_t shown_ = 0;  // columns of the line on the terminal
};

}  // namespace aacdec

#endif  // AACDEC_PROGRESS_H
