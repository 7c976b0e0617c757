// SPDX-License-Identifier: BSD-2-Clause
// Buffer processing: one AAC frame per step from the input buffer into the
// library, checks of its result, PCM hand-over to the framework, release of
// finished buffers and output format changes; flushes of the ports.
#include <cstdint>

#include "aacd_component.h"
#include "aacd_log.h"

namespace {

// Turns input buffers into PCM in two calls per step: Process decodes, interleaves and reports in
// flags what is finished, and PostProcess acts on those flags. A frame is decoded only when no PCM
// is pending. The stream's format is then compared with the current output format, and PCM is held
// back while they differ. PostProcess adopts the new format and announces it, so that a later step
// can write the held PCM. Values derived from the stream wait in aac_param_new, pcm_param_new and
// pcm_map_new until PostProcess takes them over.
constexpr uint32_t kFrameLength = 1024;
// These bounds only screen what the library reports. A sampling rate of 40000 passes here but
// fails in VelaMeAacdUpdateInPortParam, which wants an exact table entry.
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 96000;
constexpr uint32_t kMaxFrameBytes = 1536;

// The log formats use %lx, which expects an unsigned long in the variable arguments, and that type
// can be wider than 32 bits.
unsigned long Hex(uint32_t value) { return static_cast<unsigned long>(value); }
// Going through uint32_t first prevents sign extension where long has 64 bits: 0x80001001 prints
// as it stands, without leading f digits.
unsigned long Hex(vomx::OMX_ERRORTYPE value) {
  return static_cast<unsigned long>(static_cast<uint32_t>(value));
}

// Bytes of the input buffer not yet consumed; a header whose offset lies
// beyond its data (or whose data exceeds its allocation) offers none.
uint32_t RemainingInput(const vomx::OMX_BUFFERHEADERTYPE *in) {
  // With nFilledLen 500, nAllocLen 400 and nOffset 100 the end is 400 and 300 bytes are offered.
  const uint32_t end =
      in->nFilledLen < in->nAllocLen ? in->nFilledLen : in->nAllocLen;
  // The comparison comes before the subtraction because the unsigned difference would wrap for an
  // offset beyond the end.
  return in->nOffset < end && in->pBuffer != nullptr ? end - in->nOffset : 0;
}

// Reports an error event with the current status; the result of the step.
vomx::OMX_ERRORTYPE ErrorEvent(VelaMeAacdContext *ctx,
                               vomx::OMX_ERRORTYPE error) {
  // The status is read from the context, so callers set it first. After a failed framework call it
  // still holds whatever was stored there last.
  AACD_LOG(VELA_LOG_ERROR,
           "[ME ERR][AACD] ErrorEvent (ret=0x%lx, status=0x%lx) \n", Hex(error),
           Hex(ctx->status));
  const vomx::OMX_ERRORTYPE e = VelaMeAudioSendError(
      ctx->framework_handle, error, ctx->status, 0, nullptr);
  if (e != vomx::OMX_ErrorNone) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR] VelaMeAudioSendError() ret=0x%lx ([AACD] ret=0x%lx. "
             "status=0x%lx)\n",
             Hex(e), Hex(error), Hex(ctx->status));
    // If the event cannot be sent, the send error becomes the result and the original error
    // remains only in the log.
    return e;
  }
  return error;
}

// Decodes one frame from the unread bytes of the input buffer.  Returns
// false on a library error (status holds the error factor); *warn is set
// for a warning other than the start-up frames.
bool VelaMeAacdDecode(VelaMeAacdContext *ctx,
                      const vomx::OMX_BUFFERHEADERTYPE *in, uint32_t *warn) {
  AACD_LOG_ENTRY();
  // Cleared for each frame so that an error event does not carry the status of an earlier one.
  ctx->status = 0;
  ctx->frame_samples = 0;
  // Process calls DecodeFrame only when RemainingInput is not 0, so pBuffer is not null and the
  // offset lies inside the data.
  ctx->input.data = in->pBuffer + in->nOffset;
  ctx->input.bit_offset = 0;
  ctx->input.size = RemainingInput(in);
  // The PCM pointers and capacity in ctx->input are not set here; they come from VelaMeAacdReset,
  // which must have succeeded before the first decode.
  const int32_t r = aacd_Decode(&ctx->handle, &ctx->decode_param, &ctx->input,
                                &ctx->stream_info, &ctx->output);
  if (r == AACD_OK) return true;
  ctx->status = aacd_GetErrorFactor(&ctx->handle);
  if (r == AACD_WARNING) {
    // A start-up warning counts as a normal frame: status keeps its code, but warn stays 0 and the
    // framework is told of no warning.
    if (ctx->status != AACD_WARN_STARTUP) {
      AACD_LOG(VELA_LOG_WARNING,
               "[ME WARN][AACD] aacd_Decode ret=0x%lx. status=0x%lx\n",
               Hex(static_cast<uint32_t>(r)), Hex(ctx->status));
      *warn = 1;
    }
    return true;
  }
  AACD_LOG(VELA_LOG_ERROR,
           "[ME ERR][AACD] aacd_Decode ret=0x%lx. status=0x%lx\n",
           Hex(static_cast<uint32_t>(r)), Hex(ctx->status));
  return false;
}

bool IsOneOrTwo(uint32_t channels) { return channels == 1 || channels == 2; }
bool IsDecodableRate(uint32_t rate) {
  return rate >= kMinRate && rate <= kMaxRate;
}

// Checks the decoded frame; every failed check sets its status code (a
// later one overwrites an earlier one).  True when all passed.
bool CheckDecodeResult(VelaMeAacdContext *ctx) {
  const aacd_stream_info &info = ctx->stream_info;
  bool ok = true;
  ctx->frame_samples = info.frame_length;
  // The checks go on after a failure. A frame with 3 channels and 0 bytes used ends with
  // AACD_STATUS_BYTES_USED, not with the channel status.
  auto fail = [&](uint32_t status) {
    ctx->status = status;
    ok = false;
  };
  if (ctx->frame_samples != kFrameLength) fail(AACD_STATUS_FRAME_LENGTH);
  if (!IsOneOrTwo(info.channels)) fail(AACD_STATUS_CHANNELS);
  if (!IsOneOrTwo(info.output_channels)) fail(AACD_STATUS_CHANNELS);
  if (!IsDecodableRate(info.sampling_rate)) fail(AACD_STATUS_RATE);
  if (!IsDecodableRate(info.output_rate)) fail(AACD_STATUS_RATE);
  const uint32_t used = ctx->output.bytes_used;
  // Zero bytes used would decode the same input again without progress, and more than input.size
  // would pass the end of the data. With 300 bytes left the limit is 300, with 2000 left it is
  // 1536.
  if (used < 1 || used > kMaxFrameBytes || used > ctx->input.size) {
    fail(AACD_STATUS_BYTES_USED);
  }
  return ok;
}

// Derives the stream's port parameters; false when they cannot be derived.
bool VelaMeAacdUpdateInPortParam(VelaMeAacdContext *ctx, uint32_t *map) {
  AACD_LOG_ENTRY();
  const aacd_stream_info &info = ctx->stream_info;
  if (!IsOneOrTwo(info.channels) || !AacdIsSupportedRate(info.sampling_rate)) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR][AACD] Update OMX_AUDIO_PARAM_AACPROFILETYPE\n");
    ctx->status = AACD_STATUS_IN_PORT;
    return false;
  }
  // Only the fields derived from the stream change. The stream format stays as VelaMeAacdSetup
  // copied it, and VelaMeAacdReset depends on it.
  vomx::OMX_AUDIO_PARAM_AACPROFILETYPE &aac = ctx->aac_param_new;
  aac.nChannels = info.channels;
  aac.nSampleRate = info.sampling_rate;
  if (info.channels == 1) {
    aac.eChannelMode = vomx::OMX_AUDIO_ChannelModeMono;
  } else {
    aac.eChannelMode = info.dual_mono != 0 ? vomx::OMX_AUDIO_ChannelModeDual
                                           : vomx::OMX_AUDIO_ChannelModeStereo;
  }
  // The output side is taken separately from the coded side: 1 channel with 2 output channels and
  // dual_mono 0 gives mode Mono on the input port and VELA_MAP_STEREO for the PCM.
  ctx->pcm_param_new.nChannels = info.output_channels;
  ctx->pcm_param_new.nSamplingRate = info.output_rate;
  if (info.output_channels == 1) {
    *map = VELA_MAP_MONO;
  } else if (info.dual_mono == 1) {
    *map = VELA_MAP_DUAL_MONO | VELA_MAP_STEREO;
  } else {
    *map = VELA_MAP_STEREO;
  }
  // Kept in the context as well, because a step that only drains pending PCM decodes nothing and
  // compares with this stored map.
  ctx->pcm_map_new = *map;
  return true;
}

// Decodes one frame and hands its PCM to the framework.
vomx::OMX_ERRORTYPE DecodeFrame(VelaMeAacdContext *ctx,
                                const vomx::OMX_BUFFERHEADERTYPE *in,
                                uint32_t *map) {
  VelaMeAudioContextBase *base = &ctx->base;
  uint32_t warn = 0;
  if (!VelaMeAacdDecode(ctx, in, &warn)) {
    return ErrorEvent(ctx, vomx::OMX_ErrorStreamCorrupt);
  }
  if (!CheckDecodeResult(ctx)) {
    return ErrorEvent(ctx, vomx::OMX_ErrorStreamCorrupt);
  }
  // Consumption is reported only after the checks have passed, so a frame refused above does not
  // advance the input.
  VelaMeAudioDecoderSetUsedInputSize(base, ctx->output.bytes_used);
  vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderSetPcmSample(base, ctx->frame_samples, warn);
  if (r != vomx::OMX_ErrorNone) return ErrorEvent(ctx, r);
  r = VelaMeAudioDecoderUpdateTimeStamp(base);
  if (r != vomx::OMX_ErrorNone) return ErrorEvent(ctx, r);
  if (!VelaMeAacdUpdateInPortParam(ctx, map)) {
    return ErrorEvent(ctx, vomx::OMX_ErrorStreamCorrupt);
  }
  return vomx::OMX_ErrorNone;
}

// Interleaves the pending PCM: mono from the centre slot, else left/right.
vomx::OMX_ERRORTYPE InterleavePending(VelaMeAacdContext *ctx) {
  // Slots that stay null mark channels that are not present.
  void *channels[VELA_PCM_CHANNEL_SLOTS] = {};
  if (ctx->base.output_mono == 1) {
    channels[2] = ctx->pcm_buffer[0];
  } else {
    channels[0] = ctx->pcm_buffer[0];
    channels[1] = ctx->pcm_buffer[1];
  }
  return VelaMeAudioDecoderInterleavePcm(&ctx->base, channels);
}

}  // namespace

vomx::OMX_ERRORTYPE VelaMeAacdProcess(VelaMeAudioContextBase *base,
                                      VelaMeAudioBuffers *buffers,
                                      vomx::OMX_U32 *flags) {
  AACD_LOG_ENTRY();
  if (base == nullptr || buffers == nullptr || buffers->input == nullptr ||
      flags == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  VelaMeAacdContext *ctx = AacdContextOf(base);
  vomx::OMX_BUFFERHEADERTYPE *in = buffers->input;
  // A codec configuration holds no audio and is handled before the buffers reach the framework.
  // With ADTS input the frame headers state the parameters, so a buffer with this flag goes on as
  // ordinary data.
  if ((in->nFlags & OMX_BUFFERFLAG_CODECCONFIG) != 0 &&
      (ctx->input_mode == AACD_INPUT_RAW ||
       ctx->input_mode == AACD_INPUT_MP4FF)) {
    return VelaMeAacdReadCodecConfig(ctx, in, flags);
  }
  vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderSetBuffer(base, in, buffers->output);
  if (r != vomx::OMX_ErrorNone) return ErrorEvent(ctx, r);

  uint32_t map = ctx->pcm_map_new;
  // An empty or used-up buffer is no error. The decode is skipped and the rest of the step drains
  // pending PCM.
  if (base->pending_pcm == 0 && RemainingInput(in) != 0) {
    r = DecodeFrame(ctx, in, &map);
    // DecodeFrame has already sent its error event; going through ErrorEvent again would send a
    // second one.
    if (r != vomx::OMX_ErrorNone) return r;
  }
  // Needed on steps without a decode too, and before the interleave, since settings_changed
  // decides below whether PCM may be written.
  r = VelaMeAudioDecoderSetAndCompareParameter(
      base, &ctx->pcm_param, ctx->pcm_map, &ctx->pcm_param_new, map);
  if (r != vomx::OMX_ErrorNone) return ErrorEvent(ctx, r);
  // On a format change the PCM stays pending until PostProcess has adopted the new format; writing
  // it now would deliver it before the client has been told.
  if (base->pending_pcm != 0 && base->settings_changed == 0) {
    r = InterleavePending(ctx);
    if (r != vomx::OMX_ErrorNone) return ErrorEvent(ctx, r);
  }

  // The input can be finished while its PCM is still pending, because the samples lie in the
  // context's PCM memory and not in the input buffer.
  if (VelaMeAudioDecoderCheckInBuffer(base) == 1) {
    *flags |= VELA_FLAG_RELEASE_INPUT;
  }
  if (VelaMeAudioDecoderCheckOutBuffer(base) == 1) {
    *flags |= VELA_FLAG_RELEASE_OUTPUT;
    // A finished output buffer goes out first. A format change is not flagged in this step; the
    // next one compares again and raises it then.
    return vomx::OMX_ErrorNone;
  }
  if (base->settings_changed == 1) *flags |= VELA_FLAG_SETTINGS_CHANGED;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAacdPostProcess(VelaMeAudioContextBase *base,
                                          VelaMeAudioBuffers *buffers,
                                          vomx::OMX_U32 *flags) {
  AACD_LOG_ENTRY();
  if (base == nullptr || buffers == nullptr || flags == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  VelaMeAacdContext *ctx = AacdContextOf(base);
  if ((*flags & VELA_FLAG_RELEASE_INPUT) != 0) {
    // From here on VelaMeAacdGetParameter shows the stream's values, including a rate learned from
    // a codec configuration.
    VelaMemcpy(&ctx->aac_param, &ctx->aac_param_new, sizeof(ctx->aac_param));
    VelaMeAudioDecoderReleaseInBuffer(base, buffers->input);
  }
  if ((*flags & VELA_FLAG_RELEASE_OUTPUT) != 0) {
    VelaMeAudioDecoderReleaseOutBuffer(base, buffers->output);
  }
  if ((*flags & VELA_FLAG_SETTINGS_CHANGED) != 0) {
    // Brings pcm_param and pcm_map up to the stream's format and returns what differed, with 0
    // meaning there is nothing to announce. The event is sent afterwards and so carries the new
    // format.
    const vomx::OMX_U32 e = VelaMeAudioUpdatePcmMode(
        &ctx->pcm_param, &ctx->pcm_map, &ctx->pcm_param_new, ctx->pcm_map_new);
    if (e != 0) {
      return VelaMeAudioSendPortSettingsChanged(
          ctx->framework_handle, e, AACD_OUTPUT_PORT,
          vomx::OMX_IndexParamAudioPcm, &ctx->pcm_param);
    }
  }
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAacdFlush(VelaMeAudioContextBase *base,
                                    vomx::OMX_U32 port) {
  AACD_LOG(VELA_LOG_TRACE, "nPortIndex = %d", static_cast<int>(port));
  if (base == nullptr) return vomx::OMX_ErrorBadParameter;
  VelaMeAacdContext *ctx = AacdContextOf(base);
  if (port == AACD_INPUT_PORT) {
    // The library is reset first; if that fails, the framework's input side is not flushed. The
    // reset works from aac_param_new, so a rate learned from the stream survives the flush.
    const vomx::OMX_ERRORTYPE r = VelaMeAacdReset(ctx);
    if (r != vomx::OMX_ErrorNone) return r;
    return VelaMeAudioDecoderFlushInBuffer(base);
  }
  if (port == AACD_OUTPUT_PORT) return VelaMeAudioDecoderFlushOutBuffer(base);
  return vomx::OMX_ErrorBadPortIndex;
}
