// SPDX-License-Identifier: BSD-2-Clause
#include "progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace aacdec {
namespace {

// Turns decoding figures into one line of text and keeps redrawing it on standard error. Start
// sets the clock that Update measures against; Update drops calls that come too soon, then has
// FormatProgress build a line for the current terminal width. The length last drawn, kept in
// shown_, lets the next Update or Clear blank out exactly that much.
constexpr int kStderr = 2;
constexpr size_t kDefaultWidth = 80;
constexpr auto kRefresh = std::chrono::milliseconds(250);

// Falls back to 80 columns when the query fails, as when standard error is not a terminal, or
// reports zero columns.
size_t TerminalWidth() {
  struct winsize size {};
  if (ioctl(kStderr, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return kDefaultWidth;
}

std::string Printf(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string FormatDuration(double seconds) {
  // Rounds down, so 59.9 gives 0:59 and 3725.9 gives 1:02:05. Negative values and NaN fail the
  // comparison and give 0:00.
  const long total = seconds > 0.0 ? std::lround(std::floor(seconds)) : 0;
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600,
                  total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

std::string FormatProgress(const ProgressFigures& figures, size_t width) {
  const double done = figures.total_bytes > 0 && figures.bytes_read > 0
                          ? static_cast<double>(figures.bytes_read) /
                                static_cast<double>(figures.total_bytes)
                          : 0.0;
  std::string position = FormatDuration(figures.position);
  // 30 seconds decoded from a quarter of the input gives an estimated total of 2:00.
  if (done > 0.0) position += " / " + FormatDuration(figures.position / done);
  // In the order they are given up when the terminal is narrow: the
  // position first, the speed last.
  std::vector<std::string> parts = {"aacdec: " + position};
  if (done > 0.0) {
    parts.push_back(Printf("%.0f%%", std::floor(100.0 * done)));
    // With 10 seconds elapsed and done at 0.25, this is 10 * 0.75 / 0.25, or 30 seconds.
    parts.push_back(FormatDuration(figures.elapsed * (1.0 - done) / done) +
                    " left");
  }
  if (figures.elapsed > 0.0) {
    parts.push_back(Printf("%.1fx", figures.position / figures.elapsed));
  }
  const size_t room = width > 1 ? width - 1 : 0;
  std::string line;
  for (const std::string& part : parts) {
    const std::string longer = line.empty() ? part : line + "  " + part;
    // Stops at the first part that does not fit, even if a later one is shorter.
    if (longer.size() > room) break;
    line = longer;
  }
  if (line.empty()) line = parts.front().substr(0, room);
  return line;
}

void Progress::Start(bool enabled, uint64_t total_bytes) {
  enabled_ = enabled;
  total_bytes_ = total_bytes;
  start_ = Clock::now();
  last_ = start_;
}

void Progress::Update(uint64_t bytes_read, double position) {
  if (!enabled_) return;
  const Clock::time_point now = Clock::now();
  // Start sets last_ too, so nothing appears during the first 250 ms.
  if (now - last_ < kRefresh) return;
  last_ = now;
  ProgressFigures figures;
  figures.position = position;
  figures.elapsed = std::chrono::duration<double>(now - start_).count();
  figures.bytes_read = bytes_read;
  figures.total_bytes = total_bytes_;
  const std::string line = FormatProgress(figures, TerminalWidth());
  // Spaces cover what is left of a longer line shown before.
  const size_t pad = shown_ > line.size() ? shown_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
  // The padding left the cursor beyond the text; printing again puts it back at the line's end.
  if (pad > 0) std::fprintf(stderr, "\r%s", line.c_str());
  std::fflush(stderr);
  shown_ = line.size();
}

void Progress::Clear() {
  if (shown_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_), "");
  std::fflush(stderr);
  shown_ = 0;
}

}  // namespace aacdec
