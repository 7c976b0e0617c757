// SPDX-License-Identifier: BSD-2-Clause
// Walking the scale factor bands of a frame, group by group and window by
// window, for the spectral tools (M/S, intensity stereo, noise
// substitution).  Internal to the library.
//
// Per-band bytes (codebooks, M/S flags) are indexed per window group,
// g * num_swb + b; scale factors per window, w * num_swb + b; spectral lines
// window after window.  The walk is bounded by the sizes of the decoder
// state's arrays, so an inconsistent group list or layout ends it early
// instead of leading it outside them.
#ifndef AACD_TOOLS_BAND_WALK_H
#define AACD_TOOLS_BAND_WALK_H

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "aacd_state.h"

namespace aacd {

constexpr int kBandSlots = 128;  // entries of sfb_cb, ms_used, scale_factor
constexpr int kMaxWindows = 8;
constexpr int kFrameLines = 1024;

struct Band {
  int flat;   // index of the group's per-band bytes
  int sf;     // index of the window's scale factor
  int begin;  // first spectral line, counted from the start of the frame
  int end;    // one past the last line
};

inline int WindowCount(const aacd_ics_info *ics) {
  const int n = ics->num_windows;
  return n < 0 ? 0 : n > kMaxWindows ? kMaxWindows : n;
}

// The window groups of a frame: group g holds windows first[g] .. end[g]-1.
// The group list gives, per group, the index of the first window after it;
// its last entry equals num_windows.
struct GroupBounds {
  int first[kMaxWindows];
  int end[kMaxWindows];
  int count;
};

inline GroupBounds Groups(const aacd_ics_info *ics, const uint8_t *group_end) {
  GroupBounds groups{};
  const int windows = WindowCount(ics);
  int first = 0;
#pragma GCC unroll 1
  for (int g = 0; g < kMaxWindows && first < windows; ++g) {
    int end = group_end[g];
    if (end > windows) end = windows;
    if (end <= first) break;  // a list that does not advance ends the walk
    groups.first[g] = first;
    groups.end[g] = end;
    groups.count = g + 1;
    first = end;
  }
  return groups;
}

// A set of per-band byte indices (0..127): bit i of word i / 64.
struct BandSet {
  uint64_t word[2];
  bool empty() const { return (word[0] | word[1]) == 0; }
};

// The first index of the set in from .. stop-1, or stop.
inline int NextInSet(const BandSet &set, int from, int stop) {
  while (from < stop) {
    const uint64_t bits = set.word[from >> 6] >> (from & 63);
    if (bits != 0) {
      const int p = from + __builtin_ctzll(bits);
      return p < stop ? p : stop;
    }
    from = (from | 63) + 1;
  }
  return stop;
}

// The first index from .. stop-1 that is not in the set, or stop.
inline int NextNotInSet(const BandSet &set, int from, int stop) {
  while (from < stop) {
    const uint64_t bits = ~set.word[from >> 6] >> (from & 63);
    if (bits != 0) {
      const int p = from + __builtin_ctzll(bits);
      return p < stop ? p : stop;
    }
    from = (from | 63) + 1;
  }
  return stop;
}

// The number of per-band bytes a walk over the frame's bands can reach:
// group g's run of num_swb[w].  Entries past them may hold an earlier
// frame's values and are not looked at.
inline int UsedBandBytes(const aacd_ics_info *ics, const uint8_t *group_end) {
  const GroupBounds groups = Groups(ics, group_end);
  int used = 0;
#pragma GCC unroll 1
  for (int g = 0; g < groups.count; ++g) {
#pragma GCC unroll 1
    for (int w = groups.first[g]; w < groups.end[g]; ++w) {
      const int end = (g + 1) * ics->num_swb[w];
      if (end > used) used = end;
    }
  }
  return used > kBandSlots ? kBandSlots : used;
}

// The frame's bands whose byte is code_a or code_b (kMatch), or whose byte
// is not 0 (!kMatch), found without a branch per band: where only some
// bands need a tool, the walk visits only those.  Sixteen bytes per step
// where SSE2 or Advanced SIMD compares them at once, the last step's bytes
// past the used ones left out of the set (the per-band arrays have
// kBandSlots bytes, so the step stays inside them).  The steps are not
// unrolled: the walks run once per frame, between stages whose code
// pushes theirs out of the instruction cache, so their size costs more
// than their loop counting.
template <bool kMatch>
BandSet BandsWhere(const aacd_ics_info *ics, const uint8_t *group_end,
                   const uint8_t *bytes, uint8_t code_a, uint8_t code_b) {
  const int used = UsedBandBytes(ics, group_end);
  BandSet set = {{0, 0}};
#if defined(__SSE2__) || defined(__aarch64__)
  static_assert(kBandSlots % 16 == 0, "whole steps of sixteen bytes");
#if defined(__SSE2__)
  const __m128i a = _mm_set1_epi8(static_cast<char>(code_a));
  const __m128i b = _mm_set1_epi8(static_cast<char>(code_b));
#else
  const uint8x16_t a = vdupq_n_u8(code_a);
  const uint8x16_t b = vdupq_n_u8(code_b);
  // Bit k of each half's byte k: three pairwise additions of the masked
  // compare results gather the sixteen bits into one halfword.
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128,
                              1, 2, 4, 8, 16, 32, 64, 128};
#endif
#pragma GCC unroll 1
  for (int i = 0; i < used; i += 16) {
#if defined(__SSE2__)
    const __m128i v =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
    const __m128i hit =
        kMatch ? _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))
               : _mm_cmpeq_epi8(v, _mm_setzero_si128());
    uint64_t bits = static_cast<uint16_t>(_mm_movemask_epi8(hit));
    if (!kMatch) bits ^= 0xFFFFu;
#else
    const uint8x16_t v = vld1q_u8(bytes + i);
    const uint8x16_t hit =
        kMatch ? vorrq_u8(vceqq_u8(v, a), vceqq_u8(v, b)) : vtstq_u8(v, v);
    uint8x16_t w = vandq_u8(hit, weights);
    w = vpaddq_u8(w, w);
    w = vpaddq_u8(w, w);
    w = vpaddq_u8(w, w);
    uint64_t bits = vgetq_lane_u16(vreinterpretq_u16_u8(w), 0);
#endif
    if (used - i < 16) bits &= (uint64_t{1} << (used - i)) - 1;
    set.word[i >> 6] |= bits << (i & 63);
  }
#else
  for (int i = 0; i < used; ++i) {
    const bool hit =
        kMatch ? (bytes[i] == code_a) | (bytes[i] == code_b) : bytes[i] != 0;
    set.word[i >> 6] |= uint64_t{hit} << (i & 63);
  }
#endif
  return set;
}

// The bands with codebook code_a or code_b (most frames have none).
inline BandSet BandsCoded(const aacd_ics_info *ics, const uint8_t *group_end,
                          const uint8_t *cb, uint8_t code_a, uint8_t code_b) {
  return BandsWhere<true>(ics, group_end, cb, code_a, code_b);
}

// The bands whose flag is set.
inline BandSet BandsFlagged(const aacd_ics_info *ics, const uint8_t *group_end,
                            const uint8_t *flags) {
  return BandsWhere<false>(ics, group_end, flags, 0, 0);
}

// One window of the walk: its lines start at `offset` of the frame; its
// bands b < `limit` have byte index first + b (first = g * bands for its
// group g) and scale factor index w * bands + b, both below 128.
struct WindowBands {
  int offset;
  int lines;
  const int16_t *top;
  int bands;
  int first;
  int limit;
  int w;
  // The lines of band b, clipped to the window; empty when hi <= lo.
  int lo(int b) const { return b == 0 || top[b - 1] < 0 ? 0 : top[b - 1]; }
  int hi(int b) const { return top[b] > lines ? lines : top[b]; }
};

// visit(window) for every window, in order, bounded by the frame and the
// per-band arrays whatever the layout holds.
template <typename Visit>
void ForEachWindow(const aacd_ics_info *ics, const uint8_t *group_end,
                   Visit &&visit) {
  const GroupBounds groups = Groups(ics, group_end);
  int offset = 0;
#pragma GCC unroll 1
  for (int g = 0; g < groups.count; ++g) {
#pragma GCC unroll 1
    for (int w = groups.first[g]; w < groups.end[g]; ++w) {
      const int lines = ics->window_lines[w];
      const int16_t *top = ics->swb_top[w];
      if (lines <= 0 || offset + lines > kFrameLines || top == nullptr) return;
      const int bands = ics->num_swb[w];
      int limit = bands;
      if (kBandSlots - g * bands < limit) limit = kBandSlots - g * bands;
      if (kBandSlots - w * bands < limit) limit = kBandSlots - w * bands;
      visit(WindowBands{offset, lines, top, bands, g * bands, limit, w});
      offset += lines;
    }
  }
}

// visit(band) for every band b < num_swb[w] of every window w, windows in
// order, with the band's byte index taken from the window's group.
template <typename Visit>
void ForEachWindowBand(const aacd_ics_info *ics, const uint8_t *group_end,
                       Visit &&visit) {
  ForEachWindow(ics, group_end, [&](const WindowBands &win) {
    for (int b = 0; b < win.limit; ++b) {
      const int lo = win.lo(b);
      const int hi = win.hi(b);
      if (hi > lo) {
        visit(Band{win.first + b, win.w * win.bands + b, win.offset + lo,
                   win.offset + hi});
      }
    }
  });
}

// ForEachWindowBand restricted to the bands whose byte index is in set:
// the same bands in the same order, without visiting the others.
template <typename Visit>
void ForEachBandIn(const aacd_ics_info *ics, const uint8_t *group_end,
                   const BandSet &set, Visit &&visit) {
  ForEachWindow(ics, group_end, [&](const WindowBands &win) {
    const int stop = win.first + win.limit;
    for (int p = NextInSet(set, win.first, stop); p < stop;
         p = NextInSet(set, p + 1, stop)) {
      const int b = p - win.first;
      const int lo = win.lo(b);
      const int hi = win.hi(b);
      if (hi > lo) {
        visit(Band{p, win.w * win.bands + b, win.offset + lo, win.offset + hi});
      }
    }
  });
}

// visit(begin, end) for the lines of every run of consecutive bands of a
// window whose byte index is in set, windows in order.  The band tops of a
// window rise, so a run's lines are those of its bands; a run whose lines
// come out empty is skipped.
template <typename Visit>
void ForEachRunIn(const aacd_ics_info *ics, const uint8_t *group_end,
                  const BandSet &set, Visit &&visit) {
  ForEachWindow(ics, group_end, [&](const WindowBands &win) {
    const int stop = win.first + win.limit;
    for (int p = NextInSet(set, win.first, stop); p < stop;) {
      const int q = NextNotInSet(set, p, stop);
      const int lo = win.lo(p - win.first);
      const int hi = win.hi(q - 1 - win.first);
      if (hi > lo) visit(win.offset + lo, win.offset + hi);
      p = NextInSet(set, q, stop);
    }
  });
}

}  // namespace aacd

#endif  // AACD_TOOLS_BAND_WALK_H
