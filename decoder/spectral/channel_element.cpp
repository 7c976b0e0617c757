// SPDX-License-Identifier: BSD-2-Clause
// single_channel_element(), channel_pair_element() and
// lfe_channel_element(): the element's place on the output channels, the
// shared ics_info() and M/S mask of a common-window pair, and the
// individual channel streams.
#include "channel_element.h"

#include "aacd_state.h"
#include "bitreader.h"
#include "bitstream/crc.h"
#include "channel/channel_map.h"
#include "decoder_instance.h"
#include "ics_info.h"
#include "individual_channel_stream.h"

namespace {

constexpr int32_t kChannels = 2;
constexpr int32_t kFrameLines = 1024;
constexpr int32_t kMaskEntries = 128;

enum : uint8_t {
  kMsNone = 0,
  kMsPerBand = 1,
  kMsAll = 2,
  kMsReserved = 3,
};

bool valid_channel(int32_t channel) {
  return channel >= 0 && channel < kChannels;
}

// Eight bits, the first on top, as eight flag bytes of 0 or 1 in the
// order of the bits: the product places bit 7 - i at the top of byte i
// (the partial products lie nine bits apart and do not overlap).
AACD_INLINE uint64_t spread_flags(uint64_t eight) {
  uint64_t flags = ((eight * 0x8040201008040201u) >> 7) & 0x0101010101010101u;
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  flags = __builtin_bswap64(flags);
#endif
  return flags;
}

// One group's ms_used flags: one bit per band below max_sfb, read eight
// at a time into one store where the row has room for it (`room` entries
// from row on), and 0 for the bands above.
void read_mask_row(aacd_bit_cursor *c, int32_t coded, int32_t num_swb,
                   uint8_t *row, int32_t room) {
  int32_t b = 0;
  for (; b < coded && b + 8 <= room; b += 8) {
    const int32_t n = coded - b < 8 ? coded - b : 8;
    const uint64_t flags =
        spread_flags(uint64_t{aacd_cursor_get(c, n)} << (8 - n));
    __builtin_memcpy(row + b, &flags, sizeof(flags));
  }
  for (; b < coded; ++b) row[b] = static_cast<uint8_t>(aacd_cursor_get(c, 1));
  for (b = coded; b < num_swb; ++b) row[b] = 0;
}

// Reads ms_mask_present and the mask of a common-window pair into the
// info slot's fields (the reserved value 3 is stored as 0, without M/S).
void read_ms_mask(aacd_dec_state *state, uint8_t window_sequence,
                  const uint8_t *group_end, uint8_t max_sfb,
                  uint8_t *ms_mask_present, uint8_t *ms_used) {
  aacd_bitinput_ctx *r = state->bitinput;
  const uint8_t mode = static_cast<uint8_t>(aacd_get_bits(r, 2));
  if (mode == kMsNone || mode == kMsReserved) {
    *ms_mask_present = kMsNone;
    return;
  }
  const aacd_ics_info *tmpl = aacd_ics_template(state, window_sequence);
  const int32_t num_swb = tmpl->num_swb[0];
  const int32_t groups = aacd_ics_group_count(group_end, tmpl->num_windows);
  aacd_bit_cursor cursor = aacd_cursor_open(r);
  for (int32_t g = 0; g < groups && (g + 1) * num_swb <= kMaskEntries; ++g) {
    uint8_t *row = ms_used + g * num_swb;
    if (mode == kMsAll) {
      for (int32_t b = 0; b < num_swb; ++b) row[b] = 1;
    } else {
      read_mask_row(&cursor, max_sfb < num_swb ? max_sfb : num_swb, num_swb,
                    row, kMaskEntries - g * num_swb);
    }
  }
  aacd_cursor_close(r, &cursor);
  *ms_mask_present = mode;
}

}  // namespace

AACD_API int32_t aacd_huffdecode(
    int32_t element_id, aacd_mc_info *mc, uint8_t *window_sequence,
    uint8_t *window_shape, aacd_dec_state *state, uint8_t (*sfb_cb)[128],
    int16_t (*scale_factor)[128], uint8_t (*group_end)[8],
    uint8_t *ms_mask_present, uint8_t (*ms_used)[128], uint8_t *max_sfb,
    int32_t *predictor_data_present, aacd_tns_info *tns_info,
    float (*spectrum)[1024], int32_t *cpe_seen) {
  aacd_bitinput_ctx *r = state->bitinput;
  const int32_t tag = static_cast<int32_t>(aacd_get_bits(r, 4));
  int32_t common_window = 0;
  if (element_id == AACD_ID_CPE) {
    common_window = static_cast<int32_t>(aacd_get_bit(r));
  } else if (element_id != AACD_ID_SCE && element_id != AACD_ID_LFE) {
    return -1;
  }

  const int32_t first =
      aacd_chn_config(state, element_id, tag, common_window, mc, cpe_seen);
  if (!valid_channel(first)) return -1;
  if (element_id == AACD_ID_CPE) {
    aacd_set_log_level(r, AACD_CRC_CPE, 5);
  } else {
    aacd_set_log_level(r, element_id, 4);
  }

  int32_t last = first;
  if (element_id != AACD_ID_CPE) {
    const int32_t s = mc->slot[first].info_slot;
    if (!valid_channel(s)) return -1;
    ms_mask_present[s] = kMsNone;
  } else {
    last = mc->slot[first].partner;
    const int32_t s = mc->slot[first].info_slot;
    if (!valid_channel(s)) return -1;
    if (common_window != 0) {
      aacd_get_ics_info(&window_sequence[s], &window_shape[s], group_end[s],
                        &max_sfb[s], &predictor_data_present[s], state,
                        aacd_work_ics(state));
      if (state->frame_error_flags != 0) return -1;
      read_ms_mask(state, window_sequence[s], group_end[s], max_sfb[s],
                   &ms_mask_present[s], ms_used[s]);
    }
    // The second channel of a pair must follow the first.
    if (last <= first || !valid_channel(last)) return -1;
    if (common_window == 0) {
      const int32_t s2 = mc->slot[last].info_slot;
      if (!valid_channel(s2)) return -1;
      ms_mask_present[s] = kMsNone;
      ms_mask_present[s2] = kMsNone;
    }
  }

  for (int32_t k = first; k <= last; ++k) {
    const int32_t s = mc->slot[k].info_slot;
    if (!valid_channel(s)) return -1;
    if (k != first) aacd_set_log_level(r, AACD_CRC_SECOND_ICS, 0);
    // A decoded channel stream writes every line of the spectrum, so only
    // a failed one needs its spectrum cleared.
    if (aacd_getics(aacd_work_ics(state), common_window, &window_sequence[s],
                    &window_shape[s], group_end[s], &max_sfb[s],
                    &predictor_data_present[s], sfb_cb[k], spectrum[k],
                    scale_factor[k], state, &tns_info[k]) == 0) {
      aacd_fltclr(spectrum[k], kFrameLines);
      return -1;
    }
  }
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
  return 0;
}
