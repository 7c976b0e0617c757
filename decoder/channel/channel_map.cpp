// SPDX-License-Identifier: BSD-2-Clause
// Mapping of channel elements to the two output channels.
//
// Slot k of aacd_mc_info is output channel k.  Without a program
// configuration the first frame's elements take the slots in arrival order;
// later frames find their slot again by element_instance_tag and element
// type.  An adopted program configuration fixes the layout in advance
// (aacd_build_mc_info), and the end-of-frame check compares what the frame
// produced with that layout and with the previous accepted frame.
#include "channel_map.h"

#include "aacd_state.h"
#include "tables/band_tables.h"

namespace {

constexpr int32_t kSlots = 2;

void forget_slot(aacd_channel_slot *slot) {
  slot->tag = -1;
  slot->is_cpe = 0;
  slot->is_left = 0;
  slot->partner = 0;
  slot->info_slot = 0;
}

void fill_single(aacd_mc_info *mc, int32_t k, int32_t tag,
                 int32_t common_window) {
  aacd_channel_slot &s = mc->slot[k];
  s.present = 1;
  s.tag = tag;
  s.is_cpe = 0;
  s.common_window = common_window;
  s.is_left = 0;
  s.partner = 0;
  s.info_slot = k;
}

// A pair always occupies slots 0 and 1.  The second channel shares the first
// channel's ics_info when the pair has a common window.
void fill_pair(aacd_mc_info *mc, int32_t tag, int32_t common_window) {
  aacd_channel_slot &left = mc->slot[0];
  left.present = 1;
  left.tag = tag;
  left.is_cpe = 1;
  left.common_window = common_window;
  left.is_left = 1;
  left.partner = 1;
  left.info_slot = 0;

  aacd_channel_slot &right = mc->slot[1];
  right.present = 1;
  right.tag = tag;
  right.is_cpe = 1;
  right.common_window = common_window;
  right.is_left = 0;
  right.partner = 0;
  right.info_slot = common_window == 1 ? 0 : 1;
}

bool is_first_implicit_frame(const aacd_dec_state *state) {
  return state->frame_count == 0 && state->default_config_pending == 1;
}

// The free slot that remembers an element of this type and tag, or -1.
// A remembered pair starts at slot 0 and needs slot 1 free as well.
int32_t find_remembered_slot(const aacd_mc_info *mc, int32_t is_cpe,
                             int32_t tag) {
  for (int32_t k = 0; k < kSlots; ++k) {
    const aacd_channel_slot &s = mc->slot[k];
    if (s.present == 0 && s.is_cpe == is_cpe && s.tag == tag) {
      if (is_cpe == 0) return k;
      return (k == 0 && mc->slot[1].present == 0) ? 0 : -1;
    }
  }
  return -1;
}

int32_t place_remembered(aacd_mc_info *mc, int32_t element_id, int32_t k,
                         int32_t tag, int32_t common_window,
                         const int32_t *cpe_seen) {
  const int32_t n = element_id == AACD_ID_CPE ? 2 : 1;
  mc->channels += n;
  mc->front_channels += n;
  if (element_id == AACD_ID_CPE) {
    fill_pair(mc, tag, common_window);
    return 0;
  }
  if (element_id == AACD_ID_SCE && *cpe_seen == 0) mc->front_sce_count += 1;
  fill_single(mc, k, tag, common_window);
  return k;
}

int32_t place_new_pair(aacd_mc_info *mc, int32_t tag, int32_t common_window,
                       int32_t *cpe_seen) {
  *cpe_seen = 1;
  if (mc->slot[0].present != 0 || mc->slot[1].present != 0) return -1;
  mc->channels += 2;
  mc->front_channels += 2;
  fill_pair(mc, tag, common_window);
  return 0;
}

int32_t place_new_single(aacd_mc_info *mc, int32_t tag, int32_t common_window,
                         const int32_t *cpe_seen) {
  if (mc->front_channels > 1) return -1;
  const int32_t from = mc->front_channels < 0 ? 0 : mc->front_channels;
  int32_t k = from;
  while (k < kSlots && mc->slot[k].present != 0) ++k;
  if (k >= kSlots) return -1;
  mc->channels += 1;
  mc->front_channels += 1;
  if (*cpe_seen == 0) mc->front_sce_count += 1;
  fill_single(mc, k, tag, common_window);
  return k;
}

int32_t rate_of_index(int32_t index) {
  if (index < 0 || index > 15) return 0;
  return aacd_const_sampling_rate[index];
}

// Makes the configuration's sampling frequency index current unless it has
// no usable rate (7350 Hz or undefined).
bool adopt_sampling_index(aacd_mc_info *mc, int32_t index) {
  if (index != mc->sampling_frequency_index) {
    const int32_t rate = rate_of_index(index);
    if (rate == 0 || rate == 7350) return false;
    mc->sampling_frequency_index = index;
  }
  mc->sampling_rate = rate_of_index(mc->sampling_frequency_index);
  return true;
}

bool lists_any_element(const aacd_prog_config *config) {
  return config->front.num_elements != 0 || config->side.num_elements != 0 ||
         config->back.num_elements != 0 || config->lfe.num_elements != 0 ||
         config->valid_cc.num_elements != 0;
}

int32_t bounded_count(const aacd_element_list &list) {
  if (list.num_elements < 0) return 0;
  return list.num_elements > 16 ? 16 : list.num_elements;
}

// Single channel elements at the head of the front list, before any pair.
int32_t leading_single_count(const aacd_element_list &front) {
  const int32_t count = bounded_count(front);
  int32_t n = 0;
  while (n < count && front.is_cpe[n] == 0) ++n;
  return n;
}

// Places the front elements; false when they need more than two channels.
bool place_front_list(aacd_mc_info *mc, const aacd_element_list &front) {
  const int32_t count = bounded_count(front);
  for (int32_t i = 0; i < count; ++i) {
    const bool pair = front.is_cpe[i] != 0;
    const int32_t n = pair ? 2 : 1;
    if (mc->front_channels + n > kSlots) return false;
    const int32_t tag = front.tag_select[i];
    if (pair) {
      for (aacd_channel_slot &s : mc->slot) {
        s.present = 1;
        s.tag = tag;
        s.is_cpe = 1;
      }
      mc->slot[0].is_left = 1;
      mc->slot[0].partner = 1;
      mc->slot[1].is_left = 0;
      mc->slot[1].partner = 0;
    } else {
      fill_single(mc, mc->front_channels, tag, 0);
    }
    mc->channels += n;
    mc->front_channels += n;
  }
  return true;
}

// Whether the slot fields that define a layout agree; the reference slot's
// identity is compared only where it was present.
bool slot_matches(const aacd_channel_slot &ref, const aacd_channel_slot &s) {
  if (ref.present != s.present) return false;
  if (ref.present == 0) return true;
  return ref.tag == s.tag && ref.is_cpe == s.is_cpe &&
         ref.is_left == s.is_left && ref.partner == s.partner;
}

bool layout_matches(const aacd_channel_slot *ref_slots, int32_t channels,
                    int32_t front_sce_count, int32_t front_channels,
                    const aacd_mc_info *mc) {
  for (int32_t k = 0; k < kSlots; ++k) {
    if (!slot_matches(ref_slots[k], mc->slot[k])) return false;
  }
  return channels == mc->channels && front_sce_count == mc->front_sce_count &&
         front_channels == mc->front_channels;
}

// The frame's layout against the adopted program configuration, then
// against the last accepted frame.
aacd_result check_layout(const aacd_mc_info *mc, const aacd_dec_state *state) {
  if (state->pce_adopted == 1 || state->ext_config_set == 1) {
    if (!layout_matches(state->pce_slot, state->pce_channels,
                        state->pce_front_sce_count, state->pce_front_channels,
                        mc)) {
      return AACD_RESULT_PROGRAM;
    }
  }
  if (state->frame_count != 0) {
    const aacd_mc_info &prev = state->previous_mc_info;
    if (!layout_matches(prev.slot, prev.channels, prev.front_sce_count,
                        prev.front_channels, mc)) {
      return AACD_RESULT_LAYOUT_CHANGED;
    }
  }
  return mc->channels == 0 ? AACD_RESULT_SYNTAX : AACD_RESULT_OK;
}

}  // namespace

AACD_API void aacd_reset_mc_info(aacd_mc_info *mc, int32_t full) {
  mc->channels = 0;
  mc->front_sce_count = 0;
  mc->front_channels = 0;
  for (aacd_channel_slot &s : mc->slot) {
    s.present = 0;
    if (full != 0) forget_slot(&s);
  }
}

AACD_API int32_t aacd_chn_config(aacd_dec_state *state, int32_t element_id,
                                 int32_t tag, int32_t common_window,
                                 aacd_mc_info *mc, int32_t *cpe_seen) {
  const int32_t is_cpe = element_id == AACD_ID_CPE ? 1 : 0;
  const int32_t k = find_remembered_slot(mc, is_cpe, tag);
  if (k >= 0) {
    return place_remembered(mc, element_id, k, tag, common_window, cpe_seen);
  }

  // A new element: the free slots forget their previous occupants (in the
  // very first implicit frame they are blank already).
  if (!is_first_implicit_frame(state)) {
    for (aacd_channel_slot &s : mc->slot) {
      if (s.present == 0) forget_slot(&s);
    }
  }
  if (element_id == AACD_ID_CPE) {
    return place_new_pair(mc, tag, common_window, cpe_seen);
  }
  // An LFE only ever takes a slot that remembers its tag.
  if (element_id != AACD_ID_SCE) return -1;
  return place_new_single(mc, tag, common_window, cpe_seen);
}

AACD_API int32_t aacd_build_mc_info(aacd_mc_info *mc,
                                    const aacd_prog_config *config,
                                    aacd_dec_state *state) {
  aacd_reset_mc_info(mc, 1);
  mc->object_type = config->object_type;
  if (!adopt_sampling_index(mc, config->sampling_frequency_index)) return -1;
  if (!lists_any_element(config)) return -1;

  if (bounded_count(config->front) > 0 && config->front.is_cpe[0] == 0) {
    mc->front_sce_count = leading_single_count(config->front);
  }
  if (!place_front_list(mc, config->front)) return -1;
  // Only front channels fit the two outputs; associated data and coupling
  // lists are carried but not used.
  if (config->side.num_elements != 0 || config->back.num_elements != 0 ||
      config->lfe.num_elements != 0) {
    return -1;
  }

  for (int32_t k = 0; k < kSlots; ++k) state->pce_slot[k] = mc->slot[k];
  state->pce_channels = mc->channels;
  state->pce_front_sce_count = mc->front_sce_count;
  state->pce_front_channels = mc->front_channels;
  aacd_reset_mc_info(mc, 0);
  return 1;
}

AACD_API int32_t aacd_check_mc_info(aacd_mc_info *mc, aacd_dec_state *state) {
  const aacd_result result = check_layout(mc, state);
  if (result == AACD_RESULT_OK) state->previous_mc_info = *mc;
  return aacd_frame_code(result);
}
