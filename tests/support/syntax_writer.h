// SPDX-License-Identifier: BSD-2-Clause
// The encoder side of the individual channel stream syntax for hand-made
// test bitstreams: ics_info(), section data, scale factor codewords,
// spectral tuples with their sign bits and escapes, pulse and TNS fields.
// Codewords come from the decoder's own codebook tables, so cases read like
// the syntax they exercise.  TestDecoder holds an initialised decoder state
// that reads such a stream.
#ifndef TESTS_SYNTAX_WRITER_H
#define TESTS_SYNTAX_WRITER_H

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitwriter.h"
#include "spectral/ics_info.h"
#include "tables/band_tables.h"
#include "tables/huffman_codebooks.h"

namespace syntax {

// ------------------------------------------------------------------------
// Codebooks

struct Book {
  const aacd_huff_entry *entries;
  int size;
  int dim;
  int lav;
  bool is_signed;
};

// Codebook 1..11, or 12 for the scale factor codebook.
inline Book book(int n) {
  switch (n) {
    case 1:
      return {aacd_const_book1, 81, 4, 1, true};
    case 2:
      return {aacd_const_book2, 81, 4, 1, true};
    case 3:
      return {aacd_const_book3, 81, 4, 2, false};
    case 4:
      return {aacd_const_book4, 81, 4, 2, false};
    case 5:
      return {aacd_const_book5, 81, 2, 4, true};
    case 6:
      return {aacd_const_book6, 81, 2, 4, true};
    case 7:
      return {aacd_const_book7, 64, 2, 7, false};
    case 8:
      return {aacd_const_book8, 64, 2, 7, false};
    case 9:
      return {aacd_const_book9, 169, 2, 12, false};
    case 10:
      return {aacd_const_book10, 169, 2, 12, false};
    case 11:
      return {aacd_const_book11, 289, 2, 16, false};
    case 12:
      return {aacd_const_bookscl, 121, 1, 60, true};
    default:
      throw std::invalid_argument("no such codebook");
  }
}

// The tuple elements of a packed value (scale factor book: the difference).
inline std::vector<int> unpack(int n, int32_t value) {
  const Book b = book(n);
  const int off = b.is_signed ? b.lav : 0;
  if (n == 12) return {value - off};
  const int width = b.dim == 4 ? 4 : 8;
  std::vector<int> elements;
  for (int j = 0; j < b.dim; ++j) {
    elements.push_back(((value >> (width * j)) & ((1 << width) - 1)) - off);
  }
  return elements;
}

// The entry whose tuple is `elements` (magnitudes for unsigned books).
inline const aacd_huff_entry &entry_for(int n,
                                        const std::vector<int> &elements) {
  const Book b = book(n);
  for (int i = 0; i < b.size; ++i) {
    if (unpack(n, b.entries[i].value) == elements) return b.entries[i];
  }
  throw std::invalid_argument("tuple not in codebook");
}

inline void put_entry(BitWriter &w, const aacd_huff_entry &e) {
  w.put(static_cast<uint32_t>(e.code), e.length);
}

// A scale factor codeword for a difference of -60..60.
inline void put_scale_factor(BitWriter &w, int difference) {
  put_entry(w, entry_for(12, {difference}));
}

// Codebook 11 escape sequence for a magnitude of 16 or more: N - 4 ones, a
// zero, then magnitude - 2^N in N bits, 2^N the largest power of two not
// above the magnitude.
inline void put_escape(BitWriter &w, uint32_t magnitude) {
  int n = 4;
  while (n < 31 && (magnitude >> (n + 1)) != 0) ++n;
  for (int i = 4; i < n; ++i) w.bit(1);
  w.bit(0);
  w.put(magnitude - (1u << n), n);
}

// One spectral tuple: codeword, sign bits of the non-zero elements of an
// unsigned codebook, and escapes of codebook 11 for magnitudes >= 16.
inline void put_tuple(BitWriter &w, int n, const std::vector<int> &values) {
  const Book b = book(n);
  std::vector<int> coded;
  for (int v : values) {
    int m = b.is_signed ? v : std::abs(v);
    if (n == 11 && m > 16) m = 16;
    coded.push_back(m);
  }
  put_entry(w, entry_for(n, coded));
  if (!b.is_signed) {
    for (int v : values) {
      if (v != 0) w.bit(v < 0 ? 1 : 0);
    }
  }
  if (n == 11) {
    for (int v : values) {
      if (std::abs(v) >= 16) put_escape(w, static_cast<uint32_t>(std::abs(v)));
    }
  }
}

// Consecutive tuples of one codebook covering `values` (a whole number of
// tuples).
inline void put_lines(BitWriter &w, int n, const std::vector<int> &values) {
  const int dim = book(n).dim;
  for (size_t i = 0; i + static_cast<size_t>(dim) <= values.size();
       i += static_cast<size_t>(dim)) {
    put_tuple(w, n,
              std::vector<int>(values.begin() + static_cast<long>(i),
                               values.begin() + static_cast<long>(i) + dim));
  }
}

// ------------------------------------------------------------------------
// Side information

struct IcsInfo {
  uint32_t window_sequence = AACD_ONLY_LONG_SEQUENCE;
  uint32_t window_shape = 0;
  uint32_t max_sfb = 0;
  uint32_t grouping = 0x7F;  // scale_factor_grouping, eight short windows
  uint32_t predictor_data_present = 0;
};

inline void put_ics_info(BitWriter &w, const IcsInfo &info) {
  w.bit(0);  // ics_reserved_bit
  w.put(info.window_sequence, 2);
  w.put(info.window_shape, 1);
  if (info.window_sequence == AACD_EIGHT_SHORT_SEQUENCE) {
    w.put(info.max_sfb, 4);
    w.put(info.grouping, 7);
  } else {
    w.put(info.max_sfb, 6);
    w.put(info.predictor_data_present, 1);
  }
}

struct Section {
  uint32_t codebook;
  uint32_t length;  // bands
};

// Section data: per section sect_cb and its length in increments of
// 2^bits - 1 escapes (5 bits long, 3 bits short) and a final remainder.
inline void put_sections(BitWriter &w, bool is_long,
                         const std::vector<Section> &sections) {
  const int bits = is_long ? 5 : 3;
  const uint32_t esc = (1u << bits) - 1u;
  for (const Section &s : sections) {
    w.put(s.codebook, 4);
    uint32_t left = s.length;
    while (left >= esc) {
      w.put(esc, bits);
      left -= esc;
    }
    w.put(left, bits);
  }
}

struct Pulse {
  uint32_t start_sfb;
  std::vector<std::pair<uint32_t, uint32_t>> offset_amp;  // 1..4 pulses
};

inline void put_pulse_data(BitWriter &w, const Pulse &p) {
  w.bit(1);  // pulse_data_present
  w.put(static_cast<uint32_t>(p.offset_amp.size() - 1), 2);
  w.put(p.start_sfb, 6);
  for (const auto &oa : p.offset_amp) {
    w.put(oa.first, 5);
    w.put(oa.second, 4);
  }
}

// Windows per group of scale_factor_grouping bits (window 1 first); a
// single group of one window for the long window sequences.
inline std::vector<int> group_lengths(const IcsInfo &info) {
  if (info.window_sequence != AACD_EIGHT_SHORT_SEQUENCE) return {1};
  std::vector<int> lengths = {1};
  for (int w = 1; w < 8; ++w) {
    if ((info.grouping >> (7 - w)) & 1u) {
      ++lengths.back();
    } else {
      lengths.push_back(1);
    }
  }
  return lengths;
}

// A complete individual_channel_stream() at sampling frequency index sfi:
// global_gain, ics_info() unless common_window, one codebook-11 section over
// the max_sfb bands of every group, every scale factor equal to global_gain,
// no pulse data, TNS data when `tns` writes its tns_data(), no gain control
// data, then `lines` as the spectral values in transmission order (missing
// values are 0).
inline void put_simple_ics(BitWriter &w, int sfi, const IcsInfo &info,
                           bool common_window, uint32_t global_gain,
                           const std::vector<int> &lines = {},
                           void (*tns)(BitWriter &) = nullptr) {
  const bool is_long = info.window_sequence != AACD_EIGHT_SHORT_SEQUENCE;
  const aacd_samp_rate_info &r = aacd_const_samp_rate_info[sfi];
  const int16_t *tops = is_long ? r.swb_top_long : r.swb_top_short;
  const std::vector<int> lengths = group_lengths(info);
  w.put(global_gain, 8);
  if (!common_window) put_ics_info(w, info);
  std::vector<int> values;
  if (info.max_sfb > 0) {
    put_sections(
        w, is_long,
        std::vector<Section>(lengths.size(), Section{11, info.max_sfb}));
    for (size_t g = 0; g < lengths.size(); ++g) {
      for (uint32_t b = 0; b < info.max_sfb; ++b) {
        put_scale_factor(w, 0);
        const int width = tops[b] - (b ? tops[b - 1] : 0);
        values.resize(values.size() + static_cast<size_t>(width * lengths[g]));
      }
    }
  }
  w.bit(0);  // pulse_data_present
  w.bit(tns != nullptr ? 1 : 0);
  if (tns != nullptr) tns(w);
  w.bit(0);  // gain_control_data_present
  for (size_t i = 0; i < values.size() && i < lines.size(); ++i) {
    values[i] = lines[i];
  }
  put_lines(w, 11, values);
}

// ------------------------------------------------------------------------
// Program configuration elements

using ElementList = std::vector<std::pair<uint32_t, uint32_t>>;  // flag, tag

struct Pce {
  uint32_t tag = 0;
  uint32_t object_type = 1;
  uint32_t sfi = 3;
  ElementList front, side, back;
  std::vector<uint32_t> lfe, assoc_data;
  ElementList valid_cc;
  int mono = -1, stereo = -1, matrix = -1;  // -1: not present
  uint32_t pseudo_surround = 0;
  std::string comment;
};

inline void put_list(BitWriter &w, const ElementList &list) {
  for (const auto &[flag, tag] : list) w.put(flag, 1).put(tag, 4);
}

// Element id 5 followed by the element, as the frame parser meets it.
inline void put_pce(BitWriter &w, const Pce &p) {
  w.put(AACD_ID_PCE, 3).put(p.tag, 4).put(p.object_type, 2).put(p.sfi, 4);
  w.put(static_cast<uint32_t>(p.front.size()), 4)
      .put(static_cast<uint32_t>(p.side.size()), 4)
      .put(static_cast<uint32_t>(p.back.size()), 4)
      .put(static_cast<uint32_t>(p.lfe.size()), 2)
      .put(static_cast<uint32_t>(p.assoc_data.size()), 3)
      .put(static_cast<uint32_t>(p.valid_cc.size()), 4);
  for (int mixdown : {p.mono, p.stereo}) {
    w.bit(mixdown >= 0);
    if (mixdown >= 0) w.put(static_cast<uint32_t>(mixdown), 4);
  }
  w.bit(p.matrix >= 0);
  if (p.matrix >= 0)
    w.put(static_cast<uint32_t>(p.matrix), 2).bit(p.pseudo_surround);
  put_list(w, p.front);
  put_list(w, p.side);
  put_list(w, p.back);
  for (uint32_t tag : p.lfe) w.put(tag, 4);
  for (uint32_t tag : p.assoc_data) w.put(tag, 4);
  put_list(w, p.valid_cc);
  w.align();
  w.put(static_cast<uint32_t>(p.comment.size()), 8);
  for (char c : p.comment) w.put(static_cast<uint8_t>(c), 8);
}

// ------------------------------------------------------------------------
// A decoder state reading a written stream

struct TestDecoder {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  std::vector<uint8_t> input;
  aacd_dec_state *state = nullptr;

  explicit TestDecoder(int32_t sampling_frequency_index = 3) {
    aacd_init_param param = {};
    param.memory_mode = 1;
    const aacd_handle handle = {instance.data(), work.data()};
    if (aacd_Init(&handle, &param) != AACD_OK) {
      throw std::runtime_error("aacd_Init failed");
    }
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
    set_rate(sampling_frequency_index);
  }

  void set_rate(int32_t sampling_frequency_index) {
    state->mc_info.sampling_frequency_index = sampling_frequency_index;
    aacd_decoder_setupParameters(state, sampling_frequency_index);
  }

  // Reads from the written bits, followed by `padding` zero bytes (so that
  // bit counts stay exact while the lookahead runs past the written bits).
  aacd_bitinput_ctx *feed(const BitWriter &w, size_t padding = 8) {
    input = w.data();
    input.resize(input.size() + padding, 0);
    state->bitinput = aacd_bitinput_create(state);
    aacd_bitinput_set_input_buffer(state->bitinput, input.data(),
                                   static_cast<uint32_t>(input.size()), 0);
    state->frame_error_flags = 0;
    return state->bitinput;
  }

  // Bits consumed since feed() (valid while the input has not run out).
  int64_t bits_read() const {
    const aacd_bitinput_ctx *r = state->bitinput;
    return int64_t{r->bytes_loaded} * 8 - r->avail;
  }

  aacd_ics_info *ics() { return aacd_work_ics(state); }
};

}  // namespace syntax

#endif  // TESTS_SYNTAX_WRITER_H
