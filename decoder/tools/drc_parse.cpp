// SPDX-License-Identifier: BSD-2-Clause
// dynamic_range_info() of ISO/IEC 14496-3, read from a fill element's
// EXT_DYNAMIC_RANGE payload.
#include "aacd_state.h"
#include "bitreader.h"
#include "drc.h"

namespace {

constexpr int32_t kMaxStoredInfos = 3;
constexpr int32_t kMaxBands = 16;

// Reads the channel exclusion masks; only the bits of the first two
// channels are kept.  Returns the number of bytes (7 mask bits plus one
// continuation bit each) read.
int32_t read_excluded_channels(aacd_bitinput_ctx *r, aacd_drc_info *info) {
  info->exclude_mask[0] = static_cast<int32_t>(aacd_get_bit(r));
  info->exclude_mask[1] = static_cast<int32_t>(aacd_get_bit(r));
  aacd_skip_bits(r, 5);
  int32_t groups = 1;
  while (aacd_get_bit(r) != 0) {
    aacd_skip_bits(r, 7);
    ++groups;
  }
  return groups;
}

// Reads the band layout; returns the number of bytes read.
int32_t read_bands(aacd_bitinput_ctx *r, aacd_drc_info *info) {
  const int32_t band_incr = static_cast<int32_t>(aacd_get_bits(r, 4));
  info->drc_num_bands = 1 + band_incr;  // at most 16
  aacd_skip_bits(r, 4);                 // drc_interpolation_scheme
  for (int32_t i = 0; i < info->drc_num_bands; ++i) {
    info->drc_band_top[i] = static_cast<int32_t>(aacd_get_bits(r, 8));
  }
  return info->drc_num_bands + 1;
}

}  // namespace

AACD_API int32_t aacd_drc_parse(aacd_drc_ctx *drc, aacd_dec_state *state) {
  aacd_bitinput_ctx *r = state->bitinput;
  const bool room = drc != nullptr && drc->info_count >= 0 &&
                    drc->info_count < kMaxStoredInfos;
  bool store = room;
  int32_t bytes = 1;           // the byte that also holds the extension_type
  if (aacd_get_bit(r) != 0) {  // pce_tag_present
    const int32_t pce_tag = static_cast<int32_t>(aacd_get_bits(r, 4));
    aacd_skip_bits(r, 4);  // drc_tag_reserved_bits
    bytes = 2;
    store = room && pce_tag == state->selected_program;
  }

  // A record that is not kept is still read completely.
  aacd_drc_info dropped = {};
  aacd_drc_info *info = store ? &drc->info[drc->info_count++] : &dropped;

  info->excluded_chns_present = static_cast<int32_t>(aacd_get_bit(r));
  if (info->excluded_chns_present != 0) {
    bytes += read_excluded_channels(r, info);
  }

  info->drc_num_bands = 1;
  if (aacd_get_bit(r) != 0) bytes += read_bands(r, info);  // drc_bands_present

  info->prog_ref_level_present = static_cast<int32_t>(aacd_get_bit(r));
  if (info->prog_ref_level_present != 0) {
    info->prog_ref_level = static_cast<int32_t>(aacd_get_bits(r, 7));
    aacd_skip_bits(r, 1);  // prog_ref_level_reserved_bits
    bytes += 1;
  }

  for (int32_t i = 0; i < info->drc_num_bands && i < kMaxBands; ++i) {
    info->dyn_rng_sgn[i] = static_cast<int32_t>(aacd_get_bit(r));
    info->dyn_rng_ctl[i] = static_cast<int32_t>(aacd_get_bits(r, 7));
  }
  return bytes + info->drc_num_bands;
}
