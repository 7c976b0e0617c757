// SPDX-License-Identifier: BSD-2-Clause
// tns_data(): the temporal noise shaping filters of one channel, and the
// Low Complexity limits that bound them when they are applied.
#include "tns_parse.h"

#include "aacd_state.h"
#include "bitreader.h"
#include "tables/tns_max_bands.h"

namespace {

constexpr int32_t kMaxWindows = 8;
constexpr int32_t kLongMaxOrder = 12;
constexpr int32_t kShortMaxOrder = 7;

// Field widths of tns_data(): long windows, then eight short windows.
struct TnsFieldBits {
  int32_t n_filt;
  int32_t length;
  int32_t order;
};
constexpr TnsFieldBits kLongFields = {2, 6, 5};
constexpr TnsFieldBits kShortFields = {1, 4, 3};

// A coefficient of `bits` bits in two's complement.
int16_t signed_coefficient(uint32_t raw, int32_t bits) {
  const int32_t value = static_cast<int32_t>(raw);
  const int32_t half = 1 << (bits - 1);
  return static_cast<int16_t>(value >= half ? value - 2 * half : value);
}

// Reads one filter below `*top`.  A length reaching below the first band
// ends the filter at band 0: ISO/IEC 14496-3 takes the bottom as
// max(top - length, 0), so such a stream still decodes.
void read_filter(aacd_bitinput_ctx *r, const TnsFieldBits &fields,
                 int32_t coef_bits, int32_t *top, aacd_tns_filter *filter) {
  filter->stop_band = *top;
  const int32_t length = static_cast<int32_t>(aacd_get_bits(r, fields.length));
  *top = length < *top ? *top - length : 0;
  filter->start_band = *top;
  filter->order = static_cast<int32_t>(aacd_get_bits(r, fields.order));
  if (filter->order == 0) return;

  filter->direction = static_cast<int32_t>(aacd_get_bit(r));
  const int32_t coef_compress = static_cast<int32_t>(aacd_get_bit(r));
  const int32_t bits = coef_bits - coef_compress;
  for (int32_t i = 0; i < filter->order; ++i) {
    filter->coef[i] = signed_coefficient(aacd_get_bits(r, bits), bits);
  }
}

}  // namespace

AACD_API int32_t aacd_get_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info,
                              aacd_dec_state *state) {
  aacd_bitinput_ctx *r = state->bitinput;
  const TnsFieldBits &fields = ics->is_long != 0 ? kLongFields : kShortFields;
  const int32_t num_windows =
      ics->num_windows < kMaxWindows ? ics->num_windows : kMaxWindows;
  tns_info->num_windows = num_windows;

  for (int32_t w = 0; w < num_windows; ++w) {
    aacd_tns_window *window = &tns_info->window[w];
    window->n_filt = static_cast<int32_t>(aacd_get_bits(r, fields.n_filt));
    if (window->n_filt == 0) continue;
    window->coef_bits = static_cast<int32_t>(aacd_get_bit(r)) + 3;
    int32_t top = ics->num_swb[w];
    for (int32_t f = 0; f < window->n_filt; ++f) {
      read_filter(r, fields, window->coef_bits, &top, &window->filter[f]);
    }
  }
  return 1;
}

AACD_API void aacd_clr_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info) {
  const int32_t num_windows =
      ics->num_windows < kMaxWindows ? ics->num_windows : kMaxWindows;
  tns_info->num_windows = num_windows;
  for (int32_t w = 0; w < num_windows; ++w) tns_info->window[w].n_filt = 0;
}

AACD_API int32_t aacd_tns_max_bands(const aacd_dec_state *state,
                                    int32_t is_long) {
  const int32_t sfi = state->mc_info.sampling_frequency_index;
  if (sfi < 0 || sfi > 15) return 0;
  return aacd_tables::kTnsMaxBands[sfi][is_long != 0 ? 0 : 1];
}

AACD_API int32_t aacd_tns_max_order(const aacd_dec_state * /*state*/,
                                    int32_t is_long) {
  return is_long != 0 ? kLongMaxOrder : kShortMaxOrder;
}
