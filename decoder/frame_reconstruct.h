// SPDX-License-Identifier: BSD-2-Clause
// The reconstruction driver: spectral tools and filterbank of a parsed
// frame (frame_reconstruct.cpp).
#ifndef AACD_FRAME_RECONSTRUCT_H
#define AACD_FRAME_RECONSTRUCT_H

#include "aacd_state.h"

AACD_API int32_t aacd_dec_decode(aacd_dec_state *state,
                                 float *const **time_output_ref,
                                 uint32_t *frame_length_ref);

namespace aacd {

// The steps of aacd_dec_decode, in its order, for the benchmark that times
// them one by one.  PrepareReconstruction maps the frame's DRC information
// to the channels (false when it cannot) and points the time outputs into
// the work memory; JointStereo applies M/S, then noise substitution and
// intensity stereo of channel 0 and 1; then, for each present channel,
// ChannelTns and ChannelSynthesis (DRC gains and the filterbank).
bool PrepareReconstruction(aacd_dec_state *state);
void JointStereo(aacd_dec_state *state);
void ChannelTns(aacd_dec_state *state, int channel);
void ChannelSynthesis(aacd_dec_state *state, int channel);

}  // namespace aacd

#endif  // AACD_FRAME_RECONSTRUCT_H
