// SPDX-License-Identifier: BSD-2-Clause
// individual_channel_stream(): global gain, section data, scale factors,
// pulse data, TNS and spectral data, which the line decoders write to the
// channel's spectrum dequantised and scaled (but for long windows with
// pulses: their quantised values are dequantised after the pulses).
//
// The bands of all window groups form one flat sequence: band b of group g
// has index g * num_swb + b in sfb_cb and in the section list.  Scale
// factors are kept per window (every window of a group repeats the group's
// row), spectra in window order, 128 lines per short window.
#include "individual_channel_stream.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "aacd_state.h"
#include "bitreader.h"
#include "decoder_instance.h"
#include "dequantise.h"
#include "huffman_decode.h"
#include "ics_info.h"
#include "tables/gain_tables.h"
#include "tools/tns_parse.h"

namespace {

constexpr int32_t kFrameLines = 1024;
constexpr int32_t kShortWindowLines = 128;
constexpr int32_t kBandSlots = 128;  // entries of sfb_cb and scale_factor
constexpr int32_t kScaleFactorIndexOffset = 60;
constexpr int32_t kNoiseEnergyOffset = 90;
constexpr int32_t kFirstNoiseBits = 9;
constexpr int32_t kFirstNoiseOffset = 256;

// The section list holds at most one pair more than there are bands.
constexpr int32_t kMaxFlatBands = 120;
static_assert((AACD_WORK_QUANT - AACD_WORK_SECTIONS) * 4 >=
                  2 * (kMaxFlatBands + 1),
              "section list must fit its work memory area");
static_assert(kMaxFlatBands <= kBandSlots, "the bands must fit sfb_cb");

// ------------------------------------------------------------------------
// Section data

struct SectionList {
  uint8_t *pairs;  // (codebook, end) per section, end one past its last band
  int32_t count;
};

// Reads the (codebook, end) pairs of section_data() through a cursor; the
// count of pairs and the flat band counter k at the end.  The position of
// k within its group is kept alongside, so that no division is needed to
// find the groups' ends.
struct SectionScan {
  int32_t pairs;
  int32_t k;
};

// Entries of a scan's codebook row: those of sfb_cb, and room for the
// stores that run past the last band.
constexpr int32_t kCodebookRow = kBandSlots + 16;

// Bands start .. stop-1 (start < kMaxFlatBands) of the row to cb: two
// stores of eight, which may run past stop into the next section (written
// after it) or past the last band (into the row's spare entries), and
// eight more at a time for sections of more than 16 bands.
AACD_INLINE void put_codebook(uint8_t *row, int32_t start, int32_t stop,
                              uint8_t cb) {
  const uint64_t eight = cb * 0x0101010101010101u;
  __builtin_memcpy(row + start, &eight, sizeof(eight));
  __builtin_memcpy(row + start + 8, &eight, sizeof(eight));
  for (int32_t b = start + 16; b < stop; b += 8) {
    __builtin_memcpy(row + b, &eight, sizeof(eight));
  }
}

SectionScan scan_sections(aacd_bit_cursor *c, int32_t e, int32_t num_swb,
                          int32_t max_sfb, int32_t len_bits, uint8_t *pairs,
                          uint8_t *row) {
  const uint32_t esc = (1u << len_bits) - 1u;
  int32_t k = 0;
  int32_t in_group = 0;  // k % num_swb
  int32_t n = 0;
  while (e > n && e > k) {
    // the codebook (4 bits) and the first length field in one read
    const uint32_t head = aacd_cursor_get(c, 4 + len_bits);
    const uint8_t codebook = static_cast<uint8_t>(head >> len_bits);
    int32_t length = 0;
    uint32_t increment = head & esc;
    while (increment == esc && k + length < e) {
      length += static_cast<int32_t>(esc);
      increment = aacd_cursor_get(c, len_bits);
    }
    length += static_cast<int32_t>(increment);
    put_codebook(row, k, k + length < e ? k + length : e, codebook);
    k += length;
    in_group += length;
    while (in_group >= num_swb) in_group -= num_swb;
    pairs[2 * n] = codebook;
    pairs[2 * n + 1] = static_cast<uint8_t>(k);
    ++n;
    if (in_group == max_sfb) {
      // the bands of this group above max_sfb: an implicit silent section
      const int32_t start = k;
      k += num_swb - max_sfb;
      if (start < e) put_codebook(row, start, k < e ? k : e, AACD_ZERO_HCB);
      in_group = 0;
      pairs[2 * n] = AACD_ZERO_HCB;
      pairs[2 * n + 1] = static_cast<uint8_t>(k);
      ++n;
    }
  }
  return {n, k};
}

// Reads section_data() through a cursor into the list and writes sfb_cb.
// False when the sections are inconsistent and max_sfb is not 0.
bool read_section_data(aacd_bit_cursor *cursor, const aacd_ics_info *ics,
                       int32_t max_sfb, SectionList *list, uint8_t *sfb_cb) {
  const int32_t num_swb = ics->num_swb[0];
  if (max_sfb > num_swb) return false;
  const int32_t e = max_sfb == 0 ? 0 : num_swb * ics->num_window_groups;
  if (e > kMaxFlatBands) return false;
  const int32_t len_bits = ics->sect_len_bits[0];
  if (len_bits < 1 || len_bits > 5) return false;  // 5 long, 3 short

  uint8_t row[kCodebookRow];
  __builtin_memcpy(row, sfb_cb, kBandSlots);
  const SectionScan scan =
      scan_sections(cursor, e, num_swb, max_sfb, len_bits, list->pairs, row);

  const int32_t n = scan.pairs;
  list->count = 0;
  if (scan.k != e || n > e || n < 1) {
    if (max_sfb != 0) return false;
    for (int32_t i = 0; i < kBandSlots; ++i) sfb_cb[i] = AACD_ZERO_HCB;
    return true;
  }
  list->count = n;
  // The row holds sfb_cb with the sections' codebooks in its first e
  // entries, but for up to 15 entries past them that the stores reached:
  // those are put back before the row is copied.
  if (e + 16 <= kBandSlots) {
    __builtin_memcpy(row + e, sfb_cb + e, 16);
  } else {
    for (int32_t b = e; b < kBandSlots; ++b) row[b] = sfb_cb[b];
  }
  __builtin_memcpy(sfb_cb, row, kBandSlots);
  return true;
}

// ------------------------------------------------------------------------
// Scale factor data

struct RunningValues {
  int32_t scale_factor;
  int32_t intensity_position;
  int32_t noise_energy;
  bool first_noise_band;
};

AACD_INLINE int32_t next_difference(aacd_bit_cursor *r) {
  return aacd_huff::decode_scale_factor(r) - kScaleFactorIndexOffset;
}

// The value of one band of codebook cb; false for the reserved codebook.
AACD_INLINE bool read_band_value(aacd_bit_cursor *r, uint8_t cb,
                                 RunningValues *run, int16_t *value) {
  switch (cb) {
    case AACD_ZERO_HCB:
      return true;
    case AACD_RESERVED_HCB:
      return false;
    case AACD_NOISE_HCB:
      if (run->first_noise_band) {
        run->noise_energy +=
            static_cast<int32_t>(aacd_cursor_get(r, kFirstNoiseBits)) -
            kFirstNoiseOffset;
        run->first_noise_band = false;
      } else {
        run->noise_energy += next_difference(r);
      }
      *value = static_cast<int16_t>(run->noise_energy);
      return true;
    case AACD_INTENSITY_HCB:
    case AACD_INTENSITY_HCB2:
      run->intensity_position += next_difference(r);
      *value = static_cast<int16_t>(run->intensity_position);
      return true;
    default:
      run->scale_factor += next_difference(r);
      *value = static_cast<int16_t>(run->scale_factor);
      return true;
  }
}

// The scale factor values of every window group, read through a cursor,
// section by section: the bands of a section (split where it crosses the
// end of a window group) share their codebook, so that the common case,
// a spectrum codebook, takes its codewords as a run with the next lookup
// index kept ahead (adjacent sections of spectrum codebooks as one run),
// silent bands are skipped whole and the others go through
// read_band_value.  The bands are those of sfb_cb, in the same
// order.  The loop works on a copy of the cursor that the compiler can
// keep in registers (stores to the rows cannot change it).
bool read_scale_factor_rows(aacd_bit_cursor *c, const aacd_ics_info *ics,
                            int32_t global_gain, const SectionList &list,
                            int16_t *scale_factor, float *band_gain) {
  RunningValues run = {global_gain, 0, global_gain - kNoiseEnergyOffset, true};
  const int32_t num_swb = ics->num_swb[0];
  aacd_bit_cursor local = *c;
  aacd_cursor_refill(&local);
  uint64_t index = aacd_huff::scale_factor_index(&local);
  int32_t band = 0;       // flat band index
  int32_t group_top = 0;  // flat index of the current group's first band
  int32_t w0 = 0;         // the group's first window
  for (int32_t s = 0; s < list.count; ++s) {
    const uint8_t cb = list.pairs[2 * s];
    int32_t end = list.pairs[2 * s + 1];
    if (aacd_huff::codes_spectral_values(cb)) {
      // The following sections of spectral codebooks continue the same
      // chain of differences: one run, whose end is the only exit to
      // predict, rather than one per section.
      while (s + 1 < list.count &&
             aacd_huff::codes_spectral_values(list.pairs[2 * s + 2])) {
        ++s;
        end = list.pairs[2 * s + 1];
      }
    }
    while (band < end) {
      const int32_t group_end = group_top + num_swb;
      const int32_t stop = end < group_end ? end : group_end;
      int16_t *row = scale_factor + w0 * num_swb - group_top;
      if (aacd_huff::codes_spectral_values(cb)) {
        // The difference a codeword codes, added to the band's value, and
        // the band's gain; two codewords per refill.
        float *gains = band_gain + w0 * num_swb - group_top;
        const auto put = [&](int32_t at, int32_t difference) {
          run.scale_factor += difference;
          row[at] = static_cast<int16_t>(run.scale_factor);
          gains[at] = aacd_scale_factor_gain(run.scale_factor);
        };
        for (; band + 1 < stop; band += 2) {
          put(band, aacd_huff::decode_scale_factor_step(&local, &index));
          put(band + 1, aacd_huff::decode_scale_factor_run(&local, &index));
        }
        if (band < stop) {
          put(band, aacd_huff::decode_scale_factor_run(&local, &index));
          ++band;
        }
      } else if (cb == AACD_ZERO_HCB) {
        band = stop;
      } else {
        for (; band < stop; ++band) {
          if (!read_band_value(&local, cb, &run, &row[band])) {
            *c = local;
            return false;
          }
          aacd_cursor_refill(&local);
          index = aacd_huff::scale_factor_index(&local);
        }
      }
      if (band == group_end) {
        const int32_t g = group_top / num_swb;
        const int32_t length = ics->window_group_length[g];
        for (int32_t w = w0 + 1; w < w0 + length; ++w) {
          aacd_ComMemCpy(scale_factor + w * num_swb, row + group_top,
                         num_swb * static_cast<int32_t>(sizeof(int16_t)));
        }
        w0 += length;
        group_top = group_end;
      }
    }
  }
  *c = local;
  return true;
}

// Sets the 128 scale factors to 0 with fixed 16-byte stores (a memset of
// this size becomes a string instruction, slow to start).
AACD_INLINE void clear_scale_factors(int16_t *scale_factor) {
  constexpr int32_t kPerStore = 8;
  const int16_t zero[kPerStore] = {};
#pragma GCC unroll 16
  for (int32_t i = 0; i < kBandSlots; i += kPerStore) {
    __builtin_memcpy(scale_factor + i, zero, sizeof(zero));
  }
}

// Reads scale_factor_data() through a cursor, with the gains of the bands
// of spectrum codebooks (in the group's first window).  At most 128 bands
// of +-60 from a start of at most 255 keep every running value well
// within int16.
bool read_scale_factors(aacd_bit_cursor *cursor, const aacd_ics_info *ics,
                        int32_t global_gain, const SectionList &list,
                        int16_t *scale_factor, float *band_gain) {
  clear_scale_factors(scale_factor);
  return read_scale_factor_rows(cursor, ics, global_gain, list, scale_factor,
                                band_gain);
}

// ------------------------------------------------------------------------
// Pulse data

// Reads pulse_data() through a cursor; false when it may not be present or
// starts beyond the long bands.
bool read_pulse_data(aacd_bit_cursor *c, aacd_dec_state *state,
                     const aacd_ics_info *ics) {
  aacd_pulse_data *pulse = &state->pulse;
  pulse->pulse_data_present = static_cast<int32_t>(aacd_cursor_get(c, 1));
  if (pulse->pulse_data_present == 0) return true;
  if (ics->is_long == 0) return false;
  pulse->number_pulse = static_cast<int32_t>(aacd_cursor_get(c, 2));
  pulse->pulse_start_sfb = static_cast<int32_t>(aacd_cursor_get(c, 6));
  for (int32_t i = 0; i <= pulse->number_pulse; ++i) {
    pulse->pulse_offset[i] = static_cast<int32_t>(aacd_cursor_get(c, 5));
    pulse->pulse_amp[i] = static_cast<int32_t>(aacd_cursor_get(c, 4));
  }
  if (pulse->pulse_start_sfb > aacd_ics_band_limit(state, 1)) {
    state->frame_error_flags |= AACD_FERR_PULSE_START;
    return false;
  }
  return true;
}

// |q| moves away from zero by amp (q = 0 becomes -amp).  Escapes can carry
// q to the int32 limit, so the sum saturates there instead of overflowing.
int32_t add_pulse(int32_t q, int32_t amp) {
  const int64_t sum = q > 0 ? int64_t{q} + amp : int64_t{q} - amp;
  if (sum > INT32_MAX) return INT32_MAX;
  if (sum < -INT32_MAX) return -INT32_MAX;
  return static_cast<int32_t>(sum);
}

void apply_pulses(const aacd_pulse_data &pulse, const aacd_ics_info *ics,
                  int32_t *q) {
  int32_t start_sfb = pulse.pulse_start_sfb;
  if (start_sfb > ics->num_swb[0]) start_sfb = ics->num_swb[0];
  int32_t k = start_sfb == 0 ? 0 : ics->swb_top[0][start_sfb - 1];
  for (int32_t i = 0; i <= pulse.number_pulse; ++i) {
    k += pulse.pulse_offset[i];
    if (k > kFrameLines - 1) k = kFrameLines - 1;
    q[k] = add_pulse(q[k], pulse.pulse_amp[i]);
  }
}

// ------------------------------------------------------------------------
// Spectral data

// The sections of a long window in line order: decode(book, first, end)
// for the lines of a spectrum codebook's section, clear(first, end) for
// those of silent, noise and intensity sections and the lines above the
// last band.
template <typename Decode, typename Clear>
void walk_long_sections(const aacd_ics_info *ics, const SectionList &list,
                        Decode &&decode, Clear &&clear) {
  int32_t p = 0;
  int32_t band = 0;
  for (int32_t s = 0; s < list.count; ++s) {
    const int32_t end = list.pairs[2 * s + 1];
    if (end <= band) continue;
    int32_t top = ics->band_top[end - 1];
    if (top > kFrameLines) top = kFrameLines;
    if (top > p) {
      const int32_t book = list.pairs[2 * s];
      if (aacd_huff::codes_spectral_values(book)) {
        decode(book, p, top);
      } else {
        clear(p, top);
      }
      p = top;
    }
    band = end;
  }
  clear(p, kFrameLines);
}

// Long windows with pulses: the quantised values q (1024), 0 outside the
// sections of spectrum codebooks.
void read_long_spectrum(const aacd_huff::LineDecoders &decoders,
                        aacd_bit_cursor *c, const aacd_ics_info *ics,
                        const SectionList &list, int32_t *q) {
  walk_long_sections(
      ics, list,
      [&](int32_t book, int32_t first, int32_t end) {
        decoders.quantised[book](c, q + first, end - first);
      },
      [&](int32_t first, int32_t end) { aacd_intclr(q + first, end - first); });
}

// Long windows without pulses: the spectrum, each line scaled by the gain
// of its band as it is decoded, +0.0 outside the sections of spectrum
// codebooks.
void read_scaled_long_spectrum(const aacd_huff::LineDecoders &decoders,
                               aacd_bit_cursor *c, const aacd_ics_info *ics,
                               const SectionList &list, const float *band_gain,
                               const uint8_t *quad_band, float *spectrum) {
  walk_long_sections(
      ics, list,
      [&](int32_t book, int32_t first, int32_t end) {
        decoders.scaled[book](c, spectrum + first, band_gain,
                              quad_band + first / 4, end - first);
      },
      [&](int32_t first, int32_t end) {
        aacd_fltclr(spectrum + first, end - first);
      });
}

// Copies a band of `width` lines to `windows` windows from their lines in
// a row; returns the end of them.  Widths of 4 to 16 lines (all of the
// standard's but the widest bands at 8 and 11.025 kHz) take two fixed
// copies each, which may overlap, so that no loop exit depends on the
// width.
const float *copy_band(const float *from, float *to, int32_t width,
                       int32_t windows) {
  const auto copy = [](float *at, const float *src, size_t lines) {
    __builtin_memcpy(at, src, lines * sizeof(float));
  };
  if (width % 4 == 0 && width >= 4 && width <= 8) {
    for (int32_t w = 0; w < windows; ++w, to += kShortWindowLines) {
      copy(to, from, 4);
      copy(to + width - 4, from + width - 4, 4);
      from += width;
    }
  } else if (width % 4 == 0 && width > 8 && width <= 16) {
    for (int32_t w = 0; w < windows; ++w, to += kShortWindowLines) {
      copy(to, from, 8);
      copy(to + width - 8, from + width - 8, 8);
      from += width;
    }
  } else {
    for (int32_t w = 0; w < windows; ++w, to += kShortWindowLines) {
      for (int32_t i = 0; i < width; i += 4) copy(to + i, from + i, 4);
      from += width;
    }
  }
  return from;
}

// Sets `lines` lines (a multiple of 4) to 0 in `windows` windows from `to`
// on.
void clear_lines(float *to, int32_t lines, int32_t windows) {
  const float zero[4] = {};
  for (int32_t w = 0; w < windows; ++w, to += kShortWindowLines) {
    for (int32_t i = 0; i < lines; i += 4) {
      __builtin_memcpy(to + i, zero, sizeof(zero));
    }
  }
}

// Eight short windows: the transmitted order within a group is band by
// band and within a band window by window, so the bands a section covers
// within a group are one run of lines of its codebook: decode_run(book,
// first band, end band, first window, windows, lines) decodes them with
// one call into `run`, and they are copied from there to their windows
// (128 lines each), which also brings the groups into window order.  Band
// widths are multiples of 4, so no tuple spans two bands.  Silent, noise
// and intensity bands and the lines above the last band are set to 0: the
// sections cover every band of every group, so only those lines are
// cleared, but for frames without sections, which are cleared whole.
template <typename DecodeRun>
void read_short_spectrum(const aacd_ics_info *ics, const SectionList &list,
                         float *out, const float *run, DecodeRun &&decode_run) {
  const int32_t num_swb = ics->short_swb_width != nullptr ? ics->num_swb[0] : 0;
  if (num_swb == 0 || list.count == 0) {
    clear_lines(out, kShortWindowLines, 8);
    return;
  }
  const int16_t *tops = ics->swb_top[0];
  const int16_t *width = ics->short_swb_width;
  const int32_t window_top = tops[num_swb - 1];
  if (window_top < kShortWindowLines) {
    clear_lines(out + window_top, kShortWindowLines - window_top, 8);
  }
  int32_t band = 0;  // flat band index
  int32_t g = 0;     // its group
  int32_t b = 0;     // its band within the group
  int32_t w0 = 0;    // the group's first window
  for (int32_t s = 0; s < list.count; ++s) {
    const int32_t book = list.pairs[2 * s];
    const int32_t end = list.pairs[2 * s + 1];
    const bool coded = aacd_huff::codes_spectral_values(book);
    while (band < end && g < ics->num_window_groups) {
      const int32_t length = ics->window_group_length[g];
      const int32_t first = b;
      // the section's bands within this group
      const int32_t bands = end - band < num_swb - b ? end - band : num_swb - b;
      band += bands;
      b += bands;
      if (coded) {
        // per window: the widths add up to the distance of the band tops
        const int32_t lines = tops[b - 1] - (tops[first] - width[first]);
        decode_run(book, first, b, w0, length, lines * length);
        const float *from = run;
        for (int32_t k = first; k < b; ++k) {
          from =
              copy_band(from, out + kShortWindowLines * w0 + tops[k] - width[k],
                        width[k], length);
        }
      } else {
        const int32_t start = tops[first] - width[first];
        clear_lines(out + kShortWindowLines * w0 + start, tops[b - 1] - start,
                    length);
      }
      if (b == num_swb) {
        b = 0;
        w0 += length;
        ++g;
      }
    }
  }
}

// Eight short windows without pulses, scaled as they are decoded: a
// section's run takes the gains of its bands in the group's first window
// (the windows of a group share their scale factors), four lines to a
// gain, in the run's order.
void read_scaled_short_spectrum(aacd_dec_state *state, aacd_bit_cursor *c,
                                const aacd_ics_info *ics,
                                const SectionList &list, const float *band_gain,
                                float *spectrum) {
  const aacd_huff::LineDecoders &decoders = aacd_huff::line_decoders(state);
  const int32_t num_swb = ics->num_swb[0];
  uint8_t quad_band[kFrameLines / 4];
  // The long windows' area is free here: it holds a section's lines.
  float *run = state->work + AACD_WORK_QUANT;
  const int16_t *width = ics->short_swb_width;
  read_short_spectrum(ics, list, spectrum, run,
                      [&](int32_t book, int32_t first, int32_t end, int32_t w0,
                          int32_t windows, int32_t lines) {
                        // at most 1024 lines: 128 per window
                        uint8_t *at = quad_band;
                        uint8_t *const last = quad_band + kFrameLines / 4;
                        for (int32_t k = first; k < end; ++k) {
                          for (int32_t n = width[k] * windows / 4;
                               n > 0 && at < last; --n) {
                            *at++ = static_cast<uint8_t>(k);
                          }
                        }
                        decoders.scaled[book](c, run, band_gain + w0 * num_swb,
                                              quad_band, lines);
                      });
}

}  // namespace

AACD_API int32_t aacd_getics(aacd_ics_info *ics, int32_t common_window,
                             uint8_t *window_sequence, uint8_t *window_shape,
                             uint8_t *group_end, uint8_t *max_sfb,
                             int32_t *predictor_data_present, uint8_t *sfb_cb,
                             float *spectrum, int16_t *scale_factor,
                             aacd_dec_state *state, aacd_tns_info *tns_info) {
  aacd_bitinput_ctx *r = state->bitinput;
  const int32_t global_gain = static_cast<int32_t>(aacd_get_bits(r, 8));
  if (common_window == 0) {
    aacd_get_ics_info(window_sequence, window_shape, group_end, max_sfb,
                      predictor_data_present, state, ics);
  }
  if (state->frame_error_flags != 0) return 0;

  // The grouping reads no bits; completing it first gives section data its
  // group count from the same place as every later step.
  if (ics->is_long == 0) aacd_ics_complete_groups(ics, group_end);
  if (!aacd_ics_layout_fits(ics)) return 0;

  // Everything from section data to spectral data goes through one
  // cursor, but for TNS data, read through the reader between two.  The
  // reader takes the bits read also when the data is refused, so that a
  // failed frame reports the same position (and end of input) as one read
  // bit by bit.
  aacd_bit_cursor cursor = aacd_cursor_open(r);
  const auto refuse = [&]() {
    aacd_cursor_close(r, &cursor);
    return 0;
  };
  SectionList sections = {aacd_work_sections(state), 0};
  float band_gain[AACD_MAX_BAND_GAINS];  // of the spectrum codebooks' bands
  if (!read_section_data(&cursor, ics, *max_sfb, &sections, sfb_cb) ||
      !read_scale_factors(&cursor, ics, global_gain, sections, scale_factor,
                          band_gain) ||
      !read_pulse_data(&cursor, state, ics)) {
    return refuse();
  }
  if (aacd_cursor_get(&cursor, 1) != 0) {  // tns_data_present
    aacd_cursor_close(r, &cursor);
    if (aacd_get_tns(ics, tns_info, state) == 0) return 0;
    cursor = aacd_cursor_open(r);
  } else {
    aacd_clr_tns(ics, tns_info);
  }
  // gain_control_data_present: AAC-LC has no gain control
  if (aacd_cursor_get(&cursor, 1) != 0) return refuse();

  // A long window of the template's bands (as every frame's is) without
  // pulses: the values go to the spectrum as they are decoded, with the
  // template's map of the bands.
  const aacd_ics_info &long_bands = state->templates.ics_long;
  if (ics->is_long != 0 && state->pulse.pulse_data_present == 0 &&
      ics->swb_top[0] == long_bands.swb_top[0] &&
      ics->num_swb[0] == long_bands.num_swb[0]) {
    read_scaled_long_spectrum(aacd_huff::line_decoders(state), &cursor, ics,
                              sections, band_gain,
                              state->templates.long_quad_band, spectrum);
    aacd_cursor_close(r, &cursor);
    return 1;
  }
  if (ics->is_long == 0) {
    read_scaled_short_spectrum(state, &cursor, ics, sections, band_gain,
                               spectrum);
    aacd_cursor_close(r, &cursor);
    return 1;
  }
  // Pulses change quantised values before their inverse quantisation (and
  // any other long layout takes this way).
  int32_t *q = aacd_work_quant(state);
  read_long_spectrum(aacd_huff::line_decoders(state), &cursor, ics, sections,
                     q);
  aacd_cursor_close(r, &cursor);
  if (state->pulse.pulse_data_present != 0) apply_pulses(state->pulse, ics, q);
  aacd_dequantise(ics, q, scale_factor, spectrum);
  return 1;
}
