// SPDX-License-Identifier: BSD-2-Clause
// Program configuration elements (program_config_element() of
// ISO/IEC 14496-3) and the caller's external configuration.
//
// Every PCE is read completely, so that all its bits are counted for the
// CRC, into the scratch copy in the work memory.  Only a PCE of the selected
// program whose layout fits the two output channels is adopted into the
// decoder state.
#include "program_config.h"

#include "aacd_state.h"
#include "bitreader.h"
#include "channel_map.h"

namespace {

constexpr int32_t kListCapacity = 16;

void read_mixdown(aacd_bitinput_ctx *r, aacd_mixdown *mixdown) {
  mixdown->present = static_cast<int32_t>(aacd_get_bit(r));
  if (mixdown->present != 0) {
    mixdown->element = static_cast<int32_t>(aacd_get_bits(r, 4));
  }
}

void read_matrix_mixdown(aacd_bitinput_ctx *r, aacd_mixdown *mixdown) {
  mixdown->present = static_cast<int32_t>(aacd_get_bit(r));
  if (mixdown->present != 0) {
    mixdown->element = static_cast<int32_t>(aacd_get_bits(r, 2));
    mixdown->pseudo_surround = static_cast<int32_t>(aacd_get_bit(r));
  } else {
    mixdown->element = 0;
    mixdown->pseudo_surround = 0;
  }
}

void read_comment(aacd_bitinput_ctx *r, uint8_t (&comment)[256]) {
  const uint32_t length = aacd_get_bits(r, 8);
  for (uint32_t i = 0; i < length; ++i) {
    comment[i] = static_cast<uint8_t>(aacd_get_bits(r, 8));
  }
  comment[length] = 0;
}

// Reads the body of a PCE after its element_instance_tag into config.
void read_pce_body(aacd_bitinput_ctx *r, aacd_prog_config *config) {
  config->object_type = static_cast<int32_t>(aacd_get_bits(r, 2));
  config->sampling_frequency_index = static_cast<int32_t>(aacd_get_bits(r, 4));
  config->front.num_elements = static_cast<int32_t>(aacd_get_bits(r, 4));
  config->side.num_elements = static_cast<int32_t>(aacd_get_bits(r, 4));
  config->back.num_elements = static_cast<int32_t>(aacd_get_bits(r, 4));
  config->lfe.num_elements = static_cast<int32_t>(aacd_get_bits(r, 2));
  config->assoc_data.num_elements = static_cast<int32_t>(aacd_get_bits(r, 3));
  config->valid_cc.num_elements = static_cast<int32_t>(aacd_get_bits(r, 4));

  read_mixdown(r, &config->mono_mixdown);
  read_mixdown(r, &config->stereo_mixdown);
  read_matrix_mixdown(r, &config->matrix_mixdown);

  aacd_get_element_list(r, &config->front, 1);
  aacd_get_element_list(r, &config->side, 1);
  aacd_get_element_list(r, &config->back, 1);
  aacd_get_element_list(r, &config->lfe, 0);
  aacd_get_element_list(r, &config->assoc_data, 0);
  // The flag of a coupling entry is cc_element_is_ind_sw.
  aacd_get_element_list(r, &config->valid_cc, 1);

  aacd_byte_align(r);
  read_comment(r, config->comment);
}

// Decides whether a PCE with this tag belongs to the followed program; the
// first PCE seen selects the program unless stream PCEs are ignored.
bool belongs_to_selected_program(aacd_dec_state *state, int32_t tag) {
  if (state->selected_program < 0) {
    if (state->config.ignore_stream_pce != 0) return false;
    state->selected_program = tag;
  }
  return state->selected_program == tag;
}

}  // namespace

AACD_API void aacd_get_element_list(aacd_bitinput_ctx *reader,
                                    aacd_element_list *list,
                                    int32_t with_flag) {
  int32_t count = list->num_elements;
  if (count < 0) count = 0;
  if (count > kListCapacity) count = kListCapacity;
  for (int32_t i = 0; i < count; ++i) {
    list->is_cpe[i] =
        with_flag != 0 ? static_cast<int32_t>(aacd_get_bit(reader)) : 0;
    list->tag_select[i] = static_cast<int32_t>(aacd_get_bits(reader, 4));
  }
}

AACD_API int32_t aacd_get_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state) {
  // A PCE must come before every channel element of the raw_data_block.
  if (state->mc_info.channels != 0) return -1;

  aacd_bitinput_ctx *r = state->bitinput;
  aacd_prog_config *scratch = aacd_work_pce(state);
  // Fields the element does not carry keep the adopted values.
  *scratch = *program_config;
  const int32_t tag = static_cast<int32_t>(aacd_get_bits(r, 4));
  read_pce_body(r, scratch);

  if (!belongs_to_selected_program(state, tag)) return tag;
  if (scratch->object_type != 1 ||
      scratch->sampling_frequency_index !=
          state->mc_info.sampling_frequency_index) {
    return -1;
  }
  if (aacd_build_mc_info(&state->mc_info, scratch, state) < 0) return -1;

  state->default_config_pending = 0;
  state->pce_adopted = 1;
  *program_config = *scratch;
  return tag;
}

AACD_API int32_t aacd_set_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state) {
  // A configuration that cannot be mapped leaves the previous expected
  // layout in force; the end-of-frame check then decides the frame.
  (void)aacd_build_mc_info(&state->mc_info, program_config, state);
  state->default_config_pending = 0;
  state->ext_config_set = 1;
  return 1;
}
