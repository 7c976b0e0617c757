// SPDX-License-Identifier: BSD-2-Clause
// The input port's AAC parameters and the output port's PCM parameters as
// clients read and set them (OMX_IndexParamAudioAac, OMX_IndexParamAudioPcm).
#include <cstdint>

#include "aacd_component.h"
#include "aacd_log.h"

namespace {

// Answers client reads and writes of the two port parameter records kept in the context. A read
// passes the common header check and then copies the whole record out. A write passes the same
// check, then a test of its fields, and only then stores selected fields, so a refused write
// leaves the context unchanged and the stored header keeps its values. Writing the PCM record also
// refreshes pcm_map, which the processing code compares with the stream's map to detect a change
// of output format.
bool IsOneOrTwo(vomx::OMX_U32 channels) {
  return channels == 1 || channels == 2;
}

bool IsAcceptedStreamFormat(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format) {
  switch (format) {
    case vomx::OMX_AUDIO_AACStreamFormatMP2ADTS:
    case vomx::OMX_AUDIO_AACStreamFormatMP4ADTS:
    // MP4FF and RAW frames carry no ADTS header, so the decoder takes their sampling rate from the
    // parameters or from a codec configuration buffer.
    case vomx::OMX_AUDIO_AACStreamFormatMP4FF:
    case vomx::OMX_AUDIO_AACStreamFormatRAW:
      return true;
    default:  // ADIF, LOAS, LATM and anything unknown: the library reads
              // neither an ADIF header nor a LATM/LOAS multiplex
      return false;
  }
}

bool IsAcceptedChannelMode(vomx::OMX_AUDIO_CHANNELMODETYPE mode) {
  return mode == vomx::OMX_AUDIO_ChannelModeStereo ||
         mode == vomx::OMX_AUDIO_ChannelModeDual ||
         mode == vomx::OMX_AUDIO_ChannelModeMono;
}

// The first two output positions may only be none, LF, RF or CF.
bool IsAcceptedPosition(vomx::OMX_AUDIO_CHANNELTYPE position) {
  // The unsigned cast turns a negative value into a large number, so one upper bound is enough.
  return static_cast<uint32_t>(position) <=
         static_cast<uint32_t>(vomx::OMX_AUDIO_ChannelCF);
}

vomx::OMX_ERRORTYPE SetAacParam(
    VelaMeAacdContext *ctx, const vomx::OMX_AUDIO_PARAM_AACPROFILETYPE *in) {
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioCheckCommonParameter(&ctx->aac_param, in);
  if (r != vomx::OMX_ErrorNone) return r;
  // Rates must match a table entry exactly: stereo LC at 44100 Hz can pass, the same request at
  // 44000 Hz is refused.
  if (!IsOneOrTwo(in->nChannels) || !AacdIsSupportedRate(in->nSampleRate) ||
      in->eAACProfile != vomx::OMX_AUDIO_AACObjectLC ||
      !IsAcceptedStreamFormat(in->eAACStreamFormat) ||
      !IsAcceptedChannelMode(in->eChannelMode)) {
    return vomx::OMX_ErrorUnsupportedSetting;
  }
  // The running decoder works on aac_param_new, so these values take effect at the next
  // VelaMeAacdSetup. Until then, VelaMeAacdPostProcess overwrites them with the stream's values
  // when it releases an input buffer.
  ctx->aac_param.nChannels = in->nChannels;
  ctx->aac_param.nSampleRate = in->nSampleRate;
  ctx->aac_param.eAACProfile = in->eAACProfile;
  ctx->aac_param.eAACStreamFormat = in->eAACStreamFormat;
  ctx->aac_param.eChannelMode = in->eChannelMode;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE SetPcmParam(VelaMeAacdContext *ctx,
                                const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *in) {
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioCheckCommonParameter(&ctx->pcm_param, in);
  if (r != vomx::OMX_ErrorNone) return r;
  if (!IsOneOrTwo(in->nChannels) || !AacdIsSupportedRate(in->nSamplingRate) ||
      !IsAcceptedPosition(in->eChannelMapping[0]) ||
      !IsAcceptedPosition(in->eChannelMapping[1])) {
    return vomx::OMX_ErrorUnsupportedSetting;
  }
  ctx->pcm_param.nChannels = in->nChannels;
  ctx->pcm_param.nSamplingRate = in->nSamplingRate;
  VelaMemcpy(ctx->pcm_param.eChannelMapping, in->eChannelMapping,
             sizeof(ctx->pcm_param.eChannelMapping));
  // The map is computed from the stored record, so this must follow the stores of the channel
  // count and the mapping; otherwise the next comparison would use a stale map.
  ctx->pcm_map = VelaMeAudioGetChannelMap(&ctx->pcm_param);
  return vomx::OMX_ErrorNone;
}

// Copies one of the context's records to the client after the header check.
vomx::OMX_ERRORTYPE GetRecord(void *client, const void *record, size_t size) {
  // The client's structure is the destination here, so its header must be filled in before the
  // call. The check has to come before the copy, which overwrites that header too.
  const vomx::OMX_ERRORTYPE r = VelaMeAudioCheckCommonParameter(client, record);
  if (r != vomx::OMX_ErrorNone) return r;
  VelaMemcpy(client, record, size);
  return vomx::OMX_ErrorNone;
}

}  // namespace

vomx::OMX_ERRORTYPE VelaMeAacdGetParameter(VelaMeAudioContextBase *base,
                                           vomx::OMX_INDEXTYPE index,
                                           vomx::OMX_PTR structure) {
  if (base == nullptr) return vomx::OMX_ErrorBadParameter;
  VelaMeAacdContext *ctx = AacdContextOf(base);
  switch (index) {
    case vomx::OMX_IndexParamAudioPcm:
      return GetRecord(structure, &ctx->pcm_param, sizeof(ctx->pcm_param));
    case vomx::OMX_IndexParamAudioAac:
      return GetRecord(structure, &ctx->aac_param, sizeof(ctx->aac_param));
    default:
      return vomx::OMX_ErrorUnsupportedIndex;
  }
}

vomx::OMX_ERRORTYPE VelaMeAacdSetParameter(VelaMeAudioContextBase *base,
                                           vomx::OMX_INDEXTYPE index,
                                           vomx::OMX_PTR structure) {
  // Logged ahead of the null check, so refused calls show up in the trace as well.
  AACD_LOG(VELA_LOG_TRACE, "sIndexType = %d", static_cast<int>(index));
  if (base == nullptr) return vomx::OMX_ErrorBadParameter;
  VelaMeAacdContext *ctx = AacdContextOf(base);
  switch (index) {
    case vomx::OMX_IndexParamAudioAac:
      return SetAacParam(
          ctx,
          static_cast<const vomx::OMX_AUDIO_PARAM_AACPROFILETYPE *>(structure));
    case vomx::OMX_IndexParamAudioPcm:
      return SetPcmParam(
          ctx,
          static_cast<const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *>(structure));
    default:
      return vomx::OMX_ErrorUnsupportedIndex;
  }
}
