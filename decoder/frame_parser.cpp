// SPDX-License-Identifier: BSD-2-Clause
// The raw_data_block loop: reads syntactic elements until END (or until the
// input runs out), hands channel elements, program configuration elements
// and dynamic range information to their parsers, delivers data stream
// elements to the caller's buffers, and finishes the frame with the CRC
// comparison, the ADTS frame length check and the channel layout check.
#include "frame_parser.h"

#include "aacd_state.h"
#include "bitreader.h"
#include "bitstream/crc.h"
#include "channel/channel_map.h"
#include "channel/program_config.h"
#include "spectral/channel_element.h"
#include "tools/drc.h"

namespace {

constexpr int32_t kMaxDseBuffers = 16;

enum : uint32_t {
  kExtFillData = 1,
  kExtDynamicRange = 11,
};

constexpr uint32_t kFillByte = 0xA5;

aacd_drc_ctx *active_drc(aacd_dec_state *state) {
  return state->config.drc_enabled != 0 ? state->drc : nullptr;
}

// The buffer collecting data stream elements with this tag: an entry in use
// with the same tag, else the next free entry, else none.
aacd_dse_buffer *dse_buffer_for(aacd_dse_list *list, uint16_t tag) {
  if (list == nullptr) return nullptr;
  uint16_t size = list->size;
  if (size > kMaxDseBuffers) size = kMaxDseBuffers;
  if (list->count > size) list->count = size;
  for (uint16_t i = 0; i < list->count; ++i) {
    if (list->entry[i].tag == tag) return &list->entry[i];
  }
  if (list->count >= size) return nullptr;
  aacd_dse_buffer *buffer = &list->entry[list->count];
  list->count = static_cast<uint16_t>(list->count + 1);
  buffer->tag = tag;
  return buffer;
}

void store_dse_byte(aacd_dse_buffer *buffer, uint8_t byte) {
  if (buffer == nullptr || buffer->buffer == nullptr) return;
  if (buffer->length >= buffer->capacity) return;
  buffer->buffer[buffer->length] = byte;
  buffer->length = static_cast<uint16_t>(buffer->length + 1);
}

void parse_data_stream_element(aacd_dec_state *state, aacd_dse_list *list) {
  aacd_bitinput_ctx *r = state->bitinput;
  const uint16_t tag = static_cast<uint16_t>(aacd_get_bits(r, 4));
  aacd_set_log_level(r, AACD_CRC_DSE, 4);
  const uint32_t byte_align_flag = aacd_get_bit(r);
  uint32_t count = aacd_get_bits(r, 8);
  if (count == 255) count += aacd_get_bits(r, 8);  // esc_count
  if (byte_align_flag != 0) aacd_byte_align(r);

  aacd_dse_buffer *buffer = dse_buffer_for(list, tag);
  for (uint32_t i = 0; i < count; ++i) {
    store_dse_byte(buffer, static_cast<uint8_t>(aacd_get_bits(r, 8)));
  }
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
}

void skip_bytes(aacd_bitinput_ctx *r, int32_t count) {
  for (int32_t i = 0; i < count; ++i) aacd_skip_bits(r, 8);
}

// fill_nibble and fill_byte of EXT_FILL_DATA have fixed values; anything
// else marks the frame as damaged.
void check_fill_data(aacd_dec_state *state, int32_t count) {
  aacd_bitinput_ctx *r = state->bitinput;
  if (aacd_get_bits(r, 4) != 0) state->frame_error_flags |= AACD_FERR_FILL_DATA;
  for (int32_t i = 0; i < count - 1; ++i) {
    if (aacd_get_bits(r, 8) != kFillByte) {
      state->frame_error_flags |= AACD_FERR_FILL_DATA;
    }
  }
}

// The extension payloads of a fill element of count bytes.  Dynamic range
// information may be followed by further payloads; every other payload
// takes the rest of the element.
void parse_fill_payloads(aacd_dec_state *state, int32_t count) {
  aacd_bitinput_ctx *r = state->bitinput;
  aacd_drc_ctx *drc = active_drc(state);
  for (;;) {
    const uint32_t extension_type = aacd_get_bits(r, 4);
    if (extension_type == kExtFillData) {
      check_fill_data(state, count);
      return;
    }
    if (extension_type == kExtDynamicRange && drc != nullptr) {
      count -= aacd_drc_parse(drc, state);
      if (count > 0) continue;
      return;
    }
    aacd_skip_bits(r, 4);
    skip_bytes(r, count - 1);
    return;
  }
}

void parse_fill_element(aacd_dec_state *state) {
  aacd_bitinput_ctx *r = state->bitinput;
  aacd_set_log_level(r, AACD_CRC_FIL, 0);
  int32_t count = static_cast<int32_t>(aacd_get_bits(r, 4));
  if (count == 15) count += static_cast<int32_t>(aacd_get_bits(r, 8)) - 1;
  if (count > 0) parse_fill_payloads(state, count);
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
}

aacd_result parse_channel_element(aacd_dec_state *state, int32_t id) {
  const int32_t result = aacd_huffdecode(
      id, &state->mc_info, state->side.window_sequence,
      state->side.window_shape, state, state->sfb_cb, state->scale_factor,
      state->side.group_end, state->side.ms_mask_present, state->side.ms_used,
      state->side.max_sfb, state->side.predictor_data_present, state->tns,
      state->spectrum, &state->cpe_seen);
  return result < 0 ? AACD_RESULT_SYNTAX : AACD_RESULT_OK;
}

aacd_result parse_program_config_element(aacd_dec_state *state) {
  aacd_bitinput_ctx *r = state->bitinput;
  aacd_set_log_level(r, AACD_CRC_PCE, 0);
  if (aacd_get_prog_config(&state->program_config, state) < 0) {
    return AACD_RESULT_PROGRAM;
  }
  aacd_set_log_level(r, AACD_CRC_CLOSE, 0);
  return AACD_RESULT_OK;
}

// One element after its id; anything but AACD_RESULT_OK ends the frame.
aacd_result parse_element(aacd_dec_state *state, int32_t id,
                          aacd_dse_list *dse_list) {
  switch (id) {
    case AACD_ID_SCE:
    case AACD_ID_CPE:
    case AACD_ID_LFE:
      return parse_channel_element(state, id);
    case AACD_ID_DSE:
      parse_data_stream_element(state, dse_list);
      return AACD_RESULT_OK;
    case AACD_ID_PCE:
      return parse_program_config_element(state);
    case AACD_ID_FIL:
      parse_fill_element(state);
      return state->frame_error_flags != 0 ? AACD_RESULT_SYNTAX
                                           : AACD_RESULT_OK;
    default:  // coupling channel elements are not supported
      return AACD_RESULT_SYNTAX;
  }
}

// Elements find their output channels in the layout of the last accepted
// frame.  A frame that failed may have placed its elements elsewhere or
// made slots forget their elements; without this the next valid frame
// would be matched against that and fail too, for good.  A configuration
// the caller supplied in this call has already set the slots up.
void restore_accepted_layout(aacd_dec_state *state) {
  if (state->frame_count == 0 || state->ext_config_set != 0) return;
  for (int32_t k = 0; k < 2; ++k) {
    state->mc_info.slot[k] = state->previous_mc_info.slot[k];
  }
}

void start_frame(aacd_dec_state *state) {
  state->frame_error_flags = 0;
  aacd_byte_align(state->bitinput);
  restore_accepted_layout(state);
  // Only the very first frame of a stream without an adopted configuration
  // starts from a blank layout.
  const int32_t full =
      (state->default_config_pending == 1 && state->frame_count == 0) ? 1 : 0;
  aacd_reset_mc_info(&state->mc_info, full);
  aacd_drc_reset(active_drc(state));
  state->pce_adopted = 0;
  state->cpe_seen = 0;
}

}  // namespace

AACD_API int32_t aacd_dec_parse(aacd_dec_state *state,
                                aacd_dse_list *dse_list) {
  aacd_bitinput_ctx *r = state->bitinput;
  start_frame(state);

  // Every element consumes input, so the loop ends at the latest when the
  // reader runs past the end.
  for (;;) {
    const int32_t id = static_cast<int32_t>(aacd_get_bits(r, 3));
    if (id == AACD_ID_END) break;
    const aacd_result result = parse_element(state, id, dse_list);
    if (result != AACD_RESULT_OK) return aacd_frame_code(result);
    if (r->end_of_input != 0) break;
  }

  aacd_byte_align(r);
  aacd_set_log_level(r, AACD_CRC_END, 0);
  // The frame, header included, must end exactly aac_frame_length bytes
  // after its first bit; a partly consumed first byte (caller's bit offset)
  // is loaded but does not belong to the frame.
  if (r->adts == 1 && r->bytes_loaded - r->partial_first_byte !=
                          static_cast<uint32_t>(r->header.aac_frame_length)) {
    return aacd_frame_code(AACD_RESULT_SYNTAX);
  }
  return aacd_check_mc_info(&state->mc_info, state);
}
