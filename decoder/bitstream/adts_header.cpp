// SPDX-License-Identifier: BSD-2-Clause
// ADTS transport header (ISO/IEC 13818-7 adts_fixed_header and
// adts_variable_header).  The caller frames the input: the header must start
// at the first bit, there is no syncword search.
#include "adts_header.h"

#include "bitreader.h"
#include "crc.h"
#include "tables/band_tables.h"

namespace {

constexpr int32_t kSyncword = 0xFFF;
constexpr int32_t kProfileLowComplexity = 1;
constexpr int32_t kRate7350 = 7350;

// The fifteen header fields in bitstream order, 56 bits in all, taken in
// four reads of whole groups of fields (16, 12, 15 and 13 bits) and split:
// the same bits, byte loads and CRC counts as fifteen reads, in a quarter
// of the reader's work.
void read_header_fields(aacd_bitinput_ctx *r) {
  const auto get = [r](int32_t n) {
    return static_cast<int32_t>(aacd_get_bits(r, n));
  };
  const auto field = [](int32_t group, int32_t shift, int32_t bits) {
    return (group >> shift) & ((1 << bits) - 1);
  };
  aacd_adts_header &h = r->header;
  const int32_t sync = get(16);
  h.syncword = field(sync, 4, 12);
  h.id = field(sync, 3, 1);
  h.layer = field(sync, 1, 2);
  h.protection_absent = field(sync, 0, 1);
  const int32_t format = get(12);
  h.profile = field(format, 10, 2);
  h.sampling_frequency_index = field(format, 6, 4);
  h.private_bit = field(format, 5, 1);
  h.channel_configuration = field(format, 2, 3);
  h.original_copy = field(format, 1, 1);
  h.home = field(format, 0, 1);
  const int32_t length = get(15);
  h.copyright_identification_bit = field(length, 14, 1);
  h.copyright_identification_start = field(length, 13, 1);
  h.aac_frame_length = field(length, 0, 13);
  const int32_t fullness = get(13);
  h.adts_buffer_fullness = field(fullness, 2, 11);
  h.number_of_raw_data_blocks_in_frame = field(fullness, 0, 2);
}

// Indices 12 (7350 Hz) to 15 name no rate this decoder supports.
bool supported_rate(int32_t rate) { return rate != 0 && rate != kRate7350; }

}  // namespace

AACD_API int32_t aacd_bitinput_getNextBlock(aacd_bitinput_ctx *ctx,
                                            aacd_dec_state *state) {
  if (ctx == nullptr) return -1;
  if (ctx->adts != 1) return 0;
  if (state == nullptr) return -1;

  ctx->block_counter += 1;
  if (ctx->block_counter > ctx->header.number_of_raw_data_blocks_in_frame)
    ctx->block_counter = 0;

  // The header's 56 bits are the first protected region of the frame.
  aacd_CRC_checkpoint(ctx, AACD_CRC_HEADER, 0);
  read_header_fields(ctx);
  aacd_adts_header &h = ctx->header;
  if (h.syncword != kSyncword || h.number_of_raw_data_blocks_in_frame != 0)
    return -1;
  if (h.protection_absent == 0)
    h.crc_check = static_cast<int32_t>(aacd_get_bits(ctx, 16));

  // sampling_frequency_index is 4 bits: always inside the 16-entry table.
  const int32_t rate =
      aacd_const_sampling_rate[h.sampling_frequency_index & 15];
  if (h.layer != 0 || !supported_rate(rate) ||
      h.profile != kProfileLowComplexity)
    return -1;

  state->mc_info.object_type = h.profile;
  state->mc_info.sampling_frequency_index = h.sampling_frequency_index;
  state->mc_info.sampling_rate = rate;

  if (h.protection_absent == 0) aacd_CRC_checkpoint(ctx, AACD_CRC_CLOSE, 0);
  aacd_byte_align(ctx);
  return 0;
}
