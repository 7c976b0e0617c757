// SPDX-License-Identifier: BSD-2-Clause
// aacdec's progress line: durations as m:ss or h:mm:ss, the position against
// the estimated total with the time remaining, and a line that never
// reaches the terminal's last column.
#include <gtest/gtest.h>

#include <string>

#include "../../tools/progress.h"

namespace {

using aacdec::FormatDuration;
using aacdec::FormatProgress;
using aacdec::ProgressFigures;

TEST(Progress, DurationsReadAsClockTimes) {
  struct Case {
    double seconds;
    const char* text;
  };
  const Case cases[] = {
      {0.0, "0:00"},     {59.9, "0:59"},      {61.0, "1:01"},
      {3599.0, "59:59"}, {3600.0, "1:00:00"}, {37230.5, "10:20:30"},
      {-5.0, "0:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.seconds), c.text);
}

TEST(Progress, LineFitsTheTerminal) {
  ProgressFigures half;  // an hour decoded of two, in 40 s
  half.position = 3600.0;
  half.elapsed = 40.0;
  half.bytes_read = 500;
  half.total_bytes = 1000;
  ProgressFigures pipe = half;  // size unknown
  pipe.total_bytes = 0;
  struct Case {
    const ProgressFigures* figures;
    size_t width;
    const char* line;
  };
  const Case cases[] = {
      {&half, 80, "aacdec: 1:00:00 / 2:00:00  50%  0:40 left  90.0x"},
      {&half, 40, "aacdec: 1:00:00 / 2:00:00  50%"},
      {&half, 26, "aacdec: 1:00:00 / 2:00:00"},
      {&half, 10, "aacdec: 1"},
      {&pipe, 80, "aacdec: 1:00:00  90.0x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const std::string line = FormatProgress(*c.figures, c.width);
    EXPECT_EQ(line, c.line);
    EXPECT_LT(line.size(), c.width);
  }
}

}  // namespace
