// SPDX-License-Identifier: BSD-2-Clause
// Frame reconstruction: turns the parsed spectra and side information of a
// frame into time samples.  The tools run in a fixed order over the two
// output channels:
//
//   1. M/S stereo of every channel pair (both channels at once);
//   2. per channel 0 then 1: noise substitution, then intensity stereo (so
//      channel 1's intensity bands copy channel 0 after its noise);
//   3. per channel 0 then 1: TNS, dynamic range control, filterbank.
//
// A channel whose slot is not present is not touched at all.
#include "frame_reconstruct.h"

#include "aacd_state.h"
#include "filterbank/window_overlap.h"
#include "tools/drc.h"
#include "tools/pns.h"
#include "tools/stereo.h"
#include "tools/tns_filter.h"

namespace {

constexpr int kChannels = 2;

// Index of a side-information slot or partner channel, kept inside the
// two-entry arrays whatever the channel map holds.
int SlotIndex(int32_t value) { return value == 1 ? 1 : 0; }

const aacd_ics_info *Template(const aacd_dec_state *state, int c) {
  return state->templates.ics_template[state->side.window_sequence[c] & 3];
}

void MidSidePairs(aacd_dec_state *state) {
  for (int i = 0; i < kChannels; ++i) {
    const aacd_channel_slot &slot = state->mc_info.slot[i];
    if (!slot.present || !slot.is_cpe || !slot.is_left) continue;
    const int c = SlotIndex(slot.info_slot);
    const int partner = SlotIndex(slot.partner);
    const aacd_ics_info *ics = Template(state, c);
    if (state->side.ms_mask_present[c] == 0 || partner == i || ics == nullptr) {
      continue;
    }
    aacd_map_mask(ics, state->side.group_end[c], state->side.ms_used[c],
                  state->sfb_cb[i], state->sfb_cb[partner],
                  state->side.ms_mask_present[c]);
    aacd::MidSide(state, ics, state->side.group_end[c], state->side.ms_used[c],
                  state->spectrum_ref[partner], state->spectrum_ref[i]);
  }
}

void NoiseAndIntensity(aacd_dec_state *state) {
  float *const *spectra = state->spectrum_ref;
  for (int i = 0; i < kChannels; ++i) {
    if (!state->mc_info.slot[i].present) continue;
    const int c = SlotIndex(state->mc_info.slot[i].info_slot);
    const aacd_ics_info *ics = Template(state, c);
    if (ics == nullptr) continue;
    aacd_pns(&state->mc_info, ics, i, state, state->side.group_end[c],
             state->sfb_cb[i], state->scale_factor[i], spectra);
    aacd_intensity(&state->mc_info, ics, i, state->side.group_end[c],
                   state->sfb_cb[i], state->scale_factor[i], spectra);
  }
}

// TNS of every window of channel i, each on its own part of the spectrum.
void TemporalNoiseShaping(aacd_dec_state *state, int i, int c) {
  const aacd_ics_info *ics = Template(state, c);
  if (ics == nullptr) return;
  const aacd_tns_info &tns = *state->tns_ref[i];
  int windows =
      tns.num_windows < ics->num_windows ? tns.num_windows : ics->num_windows;
  if (windows > 8) windows = 8;
  int offset = 0;
  for (int w = 0; w < windows; ++w) {
    const int lines = ics->window_lines[w];
    if (lines <= 0 || offset + lines > 1024) return;
    // The band limit never exceeds the window's band table.
    const int bands = ics->num_swb[w];
    const uint8_t max_sfb = state->side.max_sfb[c] < bands
                                ? state->side.max_sfb[c]
                                : static_cast<uint8_t>(bands < 0 ? 0 : bands);
    aacd_tns_decode_subblock(state->spectrum_ref[i] + offset, max_sfb,
                             ics->swb_top[w], ics->is_long, state,
                             &tns.window[w]);
    offset += lines;
  }
}

}  // namespace

namespace aacd {

bool PrepareReconstruction(aacd_dec_state *state) {
  const bool drc_mapped =
      !(state->config.drc_enabled && state->drc != nullptr &&
        aacd_drc_map_channels(state->drc, &state->mc_info) == 0);
  // The work memory may move between calls.
  state->time_out[0] = state->work + AACD_WORK_TIME_OUT0;
  state->time_out[1] = state->work + AACD_WORK_TIME_OUT1;
  return drc_mapped;
}

void JointStereo(aacd_dec_state *state) {
  MidSidePairs(state);
  NoiseAndIntensity(state);
}

void ChannelTns(aacd_dec_state *state, int i) {
  TemporalNoiseShaping(state, i, SlotIndex(state->mc_info.slot[i].info_slot));
}

void ChannelSynthesis(aacd_dec_state *state, int i) {
  const int c = SlotIndex(state->mc_info.slot[i].info_slot);
  if (state->config.drc_enabled && state->drc != nullptr) {
    aacd_drc_apply(state->drc, state->spectrum_ref[i], i);
  }
  uint8_t *shapes = state->shape_pair[i];
  shapes[0] = state->side.window_shape[c];
  // The filterbank also moves the current shape to the previous entry.
  aacd_freq2time_adapt(state, state->side.window_sequence[c], shapes,
                       state->spectrum_ref[i], state->overlap_ref[i],
                       state->time_out[i]);
}

}  // namespace aacd

AACD_API int32_t aacd_dec_decode(aacd_dec_state *state,
                                 float *const **time_output_ref,
                                 uint32_t *frame_length_ref) {
  // Without its DRC mapping the frame is still reconstructed.
  const int32_t result = aacd::PrepareReconstruction(state) ? 1 : -1;
  aacd::JointStereo(state);
  for (int i = 0; i < kChannels; ++i) {
    if (!state->mc_info.slot[i].present) continue;
    aacd::ChannelTns(state, i);
    aacd::ChannelSynthesis(state, i);
  }

  if (time_output_ref != nullptr) *time_output_ref = state->time_out;
  if (frame_length_ref != nullptr) *frame_length_ref = AACD_FRAME_LENGTH;
  return result;
}
