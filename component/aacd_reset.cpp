// SPDX-License-Identifier: BSD-2-Clause
// Setup of the decoding path, (re)initialisation of the library and the
// codec configuration (AudioSpecificConfig) of raw and MP4 streams.
#include <array>
#include <cstdint>

#include "aacd_component.h"
#include "aacd_log.h"

namespace {

// The supported rates, which are also samplingFrequencyIndex 0..11 of
// ISO/IEC 14496-3.
constexpr std::array<uint32_t, 12> kSupportedRates = {
    96000, 88200, 64000, 48000, 44100, 32000,
    24000, 22050, 16000, 12000, 11025, 8000};

constexpr uint16_t kDrcReferenceLevel = 108;  // -27 dB in quarter dB steps
constexpr uint32_t kDrcFullScale = 0x7FFFFF;  // factor 1.0, 23-bit fraction

constexpr uint32_t kEscapeObjectType = 31;
constexpr uint32_t kExplicitRateIndex = 15;

// Every setup starts from these values. VelaMeAacdReset can raise raw_input to 1 but does not
// lower it again, so a change from raw to ADTS input has to pass through here.
void FillInitParam(aacd_init_param *init) {
  init->memory_mode = 1;
  init->reserved0 = 1;
  init->reserved1 = 0;
  init->drc_enable = 0;
  init->drc_target_level = kDrcReferenceLevel;
  init->drc_prog_ref_level = kDrcReferenceLevel;
  init->drc_cut = kDrcFullScale;
  init->drc_boost = kDrcFullScale;
  init->reserved2 = 0;
  init->ignore_stream_pce = 0;
  init->pcm_32bit = 0;
  init->raw_input = 0;
}

bool IsRawFormat(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format) {
  return format == vomx::OMX_AUDIO_AACStreamFormatMP4FF ||
         format == vomx::OMX_AUDIO_AACStreamFormatRAW;
}

// MP2ADTS and MP4ADTS both reach the last return, as would any format that is not raw.
uint32_t InputModeOf(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format) {
  if (format == vomx::OMX_AUDIO_AACStreamFormatMP4FF) return AACD_INPUT_MP4FF;
  if (format == vomx::OMX_AUDIO_AACStreamFormatRAW) return AACD_INPUT_RAW;
  return AACD_INPUT_ADTS;
}

// Reads count bits (at most 24) MSB first from bit position pos of data;
// the caller has checked that they lie within the buffer.
uint32_t ReadBits(const uint8_t *data, uint32_t pos, uint32_t count) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t bit = pos + i;
    // The upper part of the position picks the byte and the low three bits pick the shift. Reading
    // 4 bits at position 5 of the bytes 0x11 0x90 takes 001 from the first byte and 1 from the
    // second, giving 3.
    value = (value << 1) | ((data[bit >> 3] >> (7 - (bit & 7))) & 1u);
  }
  return value;
}

// Sampling rate of an AudioSpecificConfig of size bytes (at least 2), or 0
// when it cannot be told.  Only the sampling frequency is read: the
// object type (with its escape) is skipped.
uint32_t AudioSpecificConfigRate(const uint8_t *data, uint32_t size) {
  const bool escape = ReadBits(data, 0, 5) == kEscapeObjectType;
  // With the escape the rate index ends at bit 14 and the channel configuration after it at bit
  // 18, so a complete configuration has at least three bytes.
  if (escape && size < 3) return 0;
  // The object type takes 5 bits, and the value 31 adds 6 more, which moves the index from bit 5
  // to bit 11.
  const uint32_t index_pos = escape ? 11 : 5;
  const uint32_t index = ReadBits(data, index_pos, 4);
  if (index == kExplicitRateIndex) {
    // The 24 rate bits are bits 9 to 32, or 15 to 38 with the escape. With the four channel bits
    // after them the last bit is 36 or 42, hence five or six bytes.
    const uint32_t needed = escape ? 6 : 5;
    return size >= needed ? ReadBits(data, index_pos + 4, 24) : 0;
  }
  // Index 3 gives 48000. Indexes 12 to 14 have no table entry and give 0, which the caller refuses
  // as unsupported.
  return AacdRateOfIndex(index);
}

// Reports a failed codec configuration; the buffer is released either way.
vomx::OMX_ERRORTYPE CodecConfigError(VelaMeAacdContext *ctx,
                                     vomx::OMX_ERRORTYPE error,
                                     vomx::OMX_U32 *flags) {
  ctx->status = AACD_STATUS_CODEC_CONFIG;
  vomx::OMX_ERRORTYPE result = error;
  const vomx::OMX_ERRORTYPE e = VelaMeAudioSendError(
      ctx->framework_handle, error, AACD_STATUS_CODEC_CONFIG, 0, nullptr);
  // A failed send replaces the result, as in ErrorEvent of the processing code, but here a
  // successful send leaves no log entry.
  if (e != vomx::OMX_ErrorNone) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR][AACD] ErrorEvent (ret=0x%lx, status=0x%lx) \n",
             static_cast<unsigned long>(static_cast<uint32_t>(error)),
             static_cast<unsigned long>(ctx->status));
    result = e;
  }
  *flags = VELA_FLAG_RELEASE_INPUT;
  return result;
}

}  // namespace

// Compares for equality only, so an explicit rate of 44101 is refused, and so is the 0 that stands
// for an unknown rate.
bool AacdIsSupportedRate(uint32_t rate) {
  for (uint32_t supported : kSupportedRates) {
    if (rate == supported) return true;
  }
  return false;
}

uint32_t AacdRateOfIndex(uint32_t index) {
  return index < kSupportedRates.size() ? kSupportedRates[index] : 0;
}

vomx::OMX_ERRORTYPE VelaMeAacdSetup(VelaMeAudioContextBase *base,
                                    vomx::OMX_U32 mode, vomx::OMX_U32 *result) {
  AACD_LOG_ENTRY();
  if (base == nullptr || result == nullptr) return vomx::OMX_ErrorBadParameter;
  VelaMeAacdContext *ctx = AacdContextOf(base);
  *result = 0;
  // Seeds the working copies with the client's settings. This must precede the input mode below
  // and VelaMeAacdReset, since both read the stream format from aac_param_new.
  VelaMemcpy(&ctx->aac_param_new, &ctx->aac_param, sizeof(ctx->aac_param));
  VelaMemcpy(&ctx->pcm_param_new, &ctx->pcm_param, sizeof(ctx->pcm_param));
  ctx->pcm_map_new = ctx->pcm_map;
  FillInitParam(&ctx->init_param);
  ctx->decode_param.sampling_rate = 0;
  ctx->decode_param.use_ext_config = 0;
  ctx->input_mode = InputModeOf(ctx->aac_param_new.eAACStreamFormat);

  // The 2 bytes per sample go with pcm_32bit being 0. Any mode other than VELA_SETUP_CONTINUE is
  // passed on as a new stream.
  vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderInit(base, 2, mode != VELA_SETUP_CONTINUE ? 1 : 0);
  if (r != vomx::OMX_ErrorNone) return r;
  // A failure here leaves the result at 0; the ports are reported ready only once the library is
  // initialised.
  r = VelaMeAacdReset(ctx);
  if (r != vomx::OMX_ErrorNone) return r;
  *result = VELA_SETUP_PORTS_READY;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAacdReset(VelaMeAacdContext *ctx) {
  AACD_LOG_ENTRY();
  // Each reset hands the library the same memory blocks again and allocates nothing, so setup,
  // flush and codec configuration can all call it.
  ctx->handle.instance = ctx->instance_memory;
  ctx->handle.work = ctx->work_memory;
  if (IsRawFormat(ctx->aac_param_new.eAACStreamFormat)) {
    ctx->init_param.raw_input = 1;
    // Raw frames do not state their rate, so it goes to the library with each aacd_Decode call.
    // For ADTS it stays 0 as set by VelaMeAacdSetup.
    ctx->decode_param.sampling_rate = ctx->aac_param_new.nSampleRate;
  }
  const int32_t r = aacd_Init(&ctx->handle, &ctx->init_param);
  // Anything but AACD_OK is a failure here, even a warning that VelaMeAacdDecode would accept. The
  // PCM pointers below are then left untouched.
  if (r != AACD_OK) {
    ctx->status = aacd_GetErrorFactor(&ctx->handle);
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR][AACD] aacd_Init ret=0x%lx. status=0x%lx\n",
             static_cast<unsigned long>(static_cast<uint32_t>(r)),
             static_cast<unsigned long>(ctx->status));
    return vomx::OMX_ErrorHardware;
  }
  ctx->pcm_buffer[0] = ctx->pcm_memory[0];
  ctx->pcm_buffer[1] = ctx->pcm_memory[1];
  ctx->input.pcm = ctx->pcm_buffer;
  // A single capacity, that of the first channel's memory, is given to the library for both
  // channels.
  ctx->input.pcm_capacity = ctx->memory_info.pcm_size[0];
  ctx->output.pcm_end = ctx->pcm_end;
  ctx->pcm_end[0] = nullptr;
  ctx->pcm_end[1] = nullptr;
  ctx->output.pcm_bytes = 0;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAacdReadCodecConfig(VelaMeAacdContext *ctx,
                                              vomx::OMX_BUFFERHEADERTYPE *in,
                                              vomx::OMX_U32 *flags) {
  AACD_LOG_ENTRY();
  // A configuration of fewer than two bytes is dropped without an error, and the decoder keeps its
  // present rate.
  if (in->nFilledLen < 2 || in->pBuffer == nullptr) {
    in->nFlags = 0;
    *flags = VELA_FLAG_RELEASE_INPUT;
    return vomx::OMX_ErrorNone;
  }
  const uint32_t readable =
      in->nFilledLen < in->nAllocLen ? in->nFilledLen : in->nAllocLen;
  // The allocation can be smaller than the stated length: nFilledLen 5 with nAllocLen 1 leaves one
  // readable byte, hence rate 0 and an error.
  const uint32_t rate =
      readable < 2 ? 0 : AudioSpecificConfigRate(in->pBuffer, readable);
  if (!AacdIsSupportedRate(rate)) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR][AACD] SamplingRate is Unsupport( %ld Hz )\n",
             static_cast<long>(rate));
    in->nFlags = 0;
    return CodecConfigError(ctx, vomx::OMX_ErrorStreamCorrupt, flags);
  }
  // Must be stored before the reset, which copies it into the decode parameters for raw input.
  ctx->aac_param_new.nSampleRate = rate;
  const vomx::OMX_ERRORTYPE r = VelaMeAacdReset(ctx);
  // The buffer counts as consumed even when the reset has failed, because it is released in both
  // cases.
  in->nOffset = in->nFilledLen;
  in->nFlags = 0;
  if (r != vomx::OMX_ErrorNone) return CodecConfigError(ctx, r, flags);
  *flags = VELA_FLAG_RELEASE_INPUT;
  return vomx::OMX_ErrorNone;
}
