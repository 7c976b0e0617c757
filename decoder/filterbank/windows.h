// SPDX-License-Identifier: BSD-2-Clause
// The four synthesis window halves of the AAC-LC filterbank (generated into
// tables/windows.cpp by tables/gen_windows.py).  Each holds the rising half
// of its window; the falling half is the same table read backwards.  The
// names are internal to the library.
#ifndef AACD_FILTERBANK_WINDOWS_H
#define AACD_FILTERBANK_WINDOWS_H

namespace aacd {

constexpr int kLongWindowHalf = 1024;
constexpr int kShortWindowHalf = 128;

extern const float kWindowSineLong[kLongWindowHalf];    // sine, N = 2048
extern const float kWindowKbdLong[kLongWindowHalf];     // KBD alpha 4, N = 2048
extern const float kWindowSineShort[kShortWindowHalf];  // sine, N = 256
extern const float kWindowKbdShort[kShortWindowHalf];   // KBD alpha 6, N = 256

}  // namespace aacd

#endif  // AACD_FILTERBANK_WINDOWS_H
