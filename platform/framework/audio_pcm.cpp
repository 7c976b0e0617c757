// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_acmn: PCM mode records, channel-map codes and the common
// parameter check.
#include <cstring>

#include "mc_instance.h"

namespace {

// Channel-map bit i stands for slot i of the six planar channel pointers.
constexpr vomx::OMX_AUDIO_CHANNELTYPE kSlotChannels[VELA_PCM_CHANNEL_SLOTS] = {
    vomx::OMX_AUDIO_ChannelLF, vomx::OMX_AUDIO_ChannelRF,
    vomx::OMX_AUDIO_ChannelCF, vomx::OMX_AUDIO_ChannelLFE,
    vomx::OMX_AUDIO_ChannelLS, vomx::OMX_AUDIO_ChannelRS};

// Returns 0 for a channel outside the six slots, so OR-ing the result into a map leaves the map
// unchanged.
vomx::OMX_U32 BitOf(vomx::OMX_AUDIO_CHANNELTYPE channel) {
  for (int slot = 0; slot < VELA_PCM_CHANNEL_SLOTS; ++slot) {
    if (kSlotChannels[slot] == channel) return 1u << slot;
  }
  return 0;
}

// The channel mapping a map code stands for (dual mono is left and right).
void MappingOf(vomx::OMX_U32 map, vomx::OMX_AUDIO_CHANNELTYPE* mapping) {
  // Set bits are packed to the front in slot order: map 0x5 gives LF, CF, then None. Bits above
  // the last slot are ignored.
  int next = 0;
  for (int slot = 0; slot < VELA_PCM_CHANNEL_SLOTS; ++slot) {
    if ((map & (1u << slot)) != 0) mapping[next++] = kSlotChannels[slot];
  }
  // Overwrites the whole tail, so no channel of an earlier, wider mapping survives in a reused
  // record.
  while (next < OMX_AUDIO_MAXCHANNELS) {
    mapping[next++] = vomx::OMX_AUDIO_ChannelNone;
  }
}

// Overlays the leading fields of OpenMAX parameter structures, so the field order and types here
// must match theirs.
struct RecordHead {
  vomx::OMX_U32 nSize;
  vomx::OMX_VERSIONTYPE nVersion;
  vomx::OMX_U32 nPortIndex;
};

}  // namespace

extern "C" {

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioInitPcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE* pcm, vomx::OMX_U32 port) {
  if (pcm == nullptr) return vomx::OMX_ErrorBadParameter;
  // Clears first, so fields not assigned below read as zero.
  std::memset(pcm, 0, sizeof(*pcm));
  pcm->nSize = sizeof(*pcm);
  pcm->nVersion.nVersion = vela_mc::kSpecVersion;
  pcm->nPortIndex = port;
  pcm->nChannels = 2;
  pcm->eNumData = vomx::OMX_NumericalDataSigned;
  pcm->eEndian = vomx::OMX_EndianLittle;
  pcm->bInterleaved = vomx::OMX_TRUE;
  pcm->nBitPerSample = 16;
  pcm->nSamplingRate = 48000;
  pcm->ePCMMode = vomx::OMX_AUDIO_PCMModeLinear;
  MappingOf(VELA_MAP_STEREO, pcm->eChannelMapping);
  return vomx::OMX_ErrorNone;
}

// The order of the mapping is lost: LF, RF and RF, LF both give 0x3. Unknown or repeated channels
// add no bit, so the map can have fewer bits than nChannels.
VELA_MC_EXPORT vomx::OMX_U32 VelaMeAudioGetChannelMap(
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE* pcm) {
  if (pcm == nullptr) return 0;
  // Keeps the loop inside eChannelMapping when nChannels is too large.
  const vomx::OMX_U32 count = pcm->nChannels < OMX_AUDIO_MAXCHANNELS
                                  ? pcm->nChannels
                                  : OMX_AUDIO_MAXCHANNELS;
  vomx::OMX_U32 map = 0;
  for (vomx::OMX_U32 i = 0; i < count; ++i) {
    map |= BitOf(pcm->eChannelMapping[i]);
  }
  return map;
}

// Both pointers must address records that begin with the RecordHead fields; the first mismatch
// found decides the error.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioCheckCommonParameter(
    const void* destination, const void* source) {
  if (destination == nullptr || source == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  const auto* a = static_cast<const RecordHead*>(destination);
  const auto* b = static_cast<const RecordHead*>(source);
  if (a->nSize != b->nSize) return vomx::OMX_ErrorBadParameter;
  // Revision and step may differ; only major and minor must agree.
  if (a->nVersion.s.nVersionMajor != b->nVersion.s.nVersionMajor ||
      a->nVersion.s.nVersionMinor != b->nVersion.s.nVersionMinor) {
    return vomx::OMX_ErrorVersionMismatch;
  }
  if (a->nPortIndex != b->nPortIndex) return vomx::OMX_ErrorBadPortIndex;
  return vomx::OMX_ErrorNone;
}

// Returns a mask of what differed, e.g. only VELA_SETTINGS_RATE when 48000 becomes 44100. A null
// argument also gives 0, the same as no change.
VELA_MC_EXPORT vomx::OMX_U32 VelaMeAudioUpdatePcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE* current, vomx::OMX_U32* current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE* next, vomx::OMX_U32 next_map) {
  if (current == nullptr || current_map == nullptr || next == nullptr) {
    return 0;
  }
  vomx::OMX_U32 changed = 0;
  if (current->nChannels != next->nChannels) changed |= VELA_SETTINGS_CHANNELS;
  if (current->nSamplingRate != next->nSamplingRate) {
    changed |= VELA_SETTINGS_RATE;
  }
  if (*current_map != next_map) changed |= VELA_SETTINGS_MAP;
  // Copied only after the comparisons above, which need the old values. Sample size, endianness
  // and the other fields of current stay as they were.
  current->nChannels = next->nChannels;
  current->nSamplingRate = next->nSamplingRate;
  // The mapping is rebuilt from next_map; next->eChannelMapping is not read.
  MappingOf(next_map, current->eChannelMapping);
  *current_map = next_map;
  return changed;
}

}  // extern "C"
