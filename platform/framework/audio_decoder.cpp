// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_acmn: the audio decoder operations a component calls from its
// processing handlers: the step's buffers, consumed input, pending PCM and
// its interleaving into output buffers, time stamps, output-format checks,
// end of stream, buffer release and flushes.
//
// Pending PCM: after a frame is decoded, SetPcmSample marks its samples
// pending; InterleavePcm copies as many as fit into the output buffer
// (whole sample frames only, so nFilledLen stays a multiple of channels x
// sample size) and lowers the pending count.  While the stream's format
// differs from the output port's, or the client is still reconfiguring the
// output port after a port-settings event, settings_changed is 1 and the PCM
// stays pending.
//
// Time stamps: the first frame decoded from an input buffer takes the
// buffer's nTimeStamp; each later frame from the same buffer adds the
// duration of the samples decoded before it.  An output buffer carries the
// time of its first sample.
//
// Input buffers: one is finished once all its bytes are used and the PCM
// decoded from it has been interleaved.
//
// End of stream: an input buffer flagged EOS is finished only once all PCM
// before it is out; the output buffer that carries the last PCM (or an empty
// one) is flagged EOS and followed by OMX_EventBufferFlag on the output
// port.  When no output buffer can carry it (the output port is disabled)
// the event alone reports the end of stream.
#include <cstring>

#include "mc_instance.h"

namespace vela_mc {
namespace {

constexpr uint32_t kMaxFrameSamples = 8192;

using Guard = std::lock_guard<std::mutex>;

bool HeldOnPort(Instance* in, const Header* header, vomx::OMX_DIRTYPE dir) {
  BufferRecord* record = FindRecord(in, header);
  return record != nullptr && record->with_component &&
         in->ports[record->port].definition.eDir == dir;
}

int64_t TimeOfSample(const DecoderState& d, uint64_t sample) {
  if (d.rate == 0) return d.pending_base;
  return d.pending_base +
         static_cast<int64_t>(sample * OMX_TICKS_PER_SECOND / d.rate);
}

bool Exhausted(const Header* h) { return h->nOffset >= h->nFilledLen; }

bool IsEos(const Header* h) { return (h->nFlags & OMX_BUFFERFLAG_EOS) != 0; }

// Whether an output buffer will come to carry the end of stream.
bool OutputCanCarry(const Instance* in) {
  const uint32_t op = OutputPort(in);
  if (op >= in->ports.size()) return false;
  const Port& port = in->ports[op];
  return port.definition.bEnabled == vomx::OMX_TRUE && !port.disable_pending &&
         !in->decoder.hold;
}

void ClearPending(Instance* in) {
  in->decoder.pending_total = 0;
  in->decoder.pending_done = 0;
  in->ctx->pending_pcm = 0;
}

void PostEndOfStream(Instance* in) {
  PostEvent(in, vomx::OMX_EventBufferFlag, OutputPort(in), OMX_BUFFERFLAG_EOS,
            nullptr);
}

}  // namespace
}  // namespace vela_mc

using vela_mc::DecoderState;
using vela_mc::Guard;
using vela_mc::Header;
using vela_mc::Instance;

extern "C" {

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderInit(
    VelaMeAudioContextBase* ctx, vomx::OMX_U32 sample_bytes,
    vomx::OMX_U32 new_stream) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || (sample_bytes != 2 && sample_bytes != 4)) {
    return vomx::OMX_ErrorBadParameter;
  }
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  if (new_stream != 0) {
    vela_mc::ResetDecoder(in);
  } else {
    // Keeps the time line, drops the rest.
    vela_mc::ClearPending(in);
    d.input = nullptr;
    d.output = nullptr;
    d.frames_in_output = 0;
    d.eos_carried = false;
  }
  d.sample_bytes = sample_bytes;
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetBuffer(
    VelaMeAudioContextBase* ctx, vomx::OMX_BUFFERHEADERTYPE* input,
    vomx::OMX_BUFFERHEADERTYPE* output) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || input == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  if (!vela_mc::HeldOnPort(in, input, vomx::OMX_DirInput) ||
      (output != nullptr &&
       !vela_mc::HeldOnPort(in, output, vomx::OMX_DirOutput))) {
    return vomx::OMX_ErrorBadParameter;
  }
  DecoderState& d = in->decoder;
  const uint64_t input_arrival = vela_mc::FindRecord(in, input)->arrival;
  if (d.input != input || d.input_arrival != input_arrival) {
    d.input = input;
    d.input_arrival = input_arrival;
    d.time_base = input->nTimeStamp;
    d.time_base_valid = true;
    d.samples_since_base = 0;
  }
  if (output == nullptr) {
    d.output = nullptr;
    return vomx::OMX_ErrorNone;
  }
  const uint64_t output_arrival = vela_mc::FindRecord(in, output)->arrival;
  if (d.output != output || d.output_arrival != output_arrival) {
    d.output = output;
    d.output_arrival = output_arrival;
    output->nFilledLen = 0;
    output->nOffset = 0;
    output->nFlags = 0;
    d.frames_in_output = 0;
  }
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetUsedInputSize(
    VelaMeAudioContextBase* ctx, vomx::OMX_U32 bytes) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  Header* h = in->decoder.input;
  if (h == nullptr) return vomx::OMX_ErrorBadParameter;
  const vomx::OMX_U32 left = h->nFilledLen - h->nOffset;
  if (bytes > left) {
    h->nOffset = h->nFilledLen;
    return vomx::OMX_ErrorBadParameter;
  }
  h->nOffset += bytes;
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetPcmSample(
    VelaMeAudioContextBase* ctx, vomx::OMX_U32 samples, vomx::OMX_U32 warning) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || samples > vela_mc::kMaxFrameSamples) {
    return vomx::OMX_ErrorBadParameter;
  }
  Guard lock(in->mutex);
  in->decoder.pending_total = samples;
  in->decoder.pending_done = 0;
  ctx->pending_pcm = samples;
  if (warning != 0) {
    VelaLogFormat(VELA_LOG_WARNING, __func__, __LINE__,
                  "[MC] frame decoded with a warning; its PCM is delivered\n");
  }
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderUpdateTimeStamp(
    VelaMeAudioContextBase* ctx) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  if (!d.time_base_valid) {
    d.time_base = d.next_time;
    d.time_base_valid = true;
    d.samples_since_base = 0;
  }
  d.pending_base = d.time_base;
  d.pending_offset = d.samples_since_base;
  d.samples_since_base += d.pending_total;
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetAndCompareParameter(
    VelaMeAudioContextBase* ctx,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE* current, vomx::OMX_U32 current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE* next, vomx::OMX_U32 next_map) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || current == nullptr || next == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  const bool differs = current->nChannels != next->nChannels ||
                       current->nSamplingRate != next->nSamplingRate ||
                       current_map != next_map;
  d.channels = next->nChannels;
  d.rate = next->nSamplingRate;
  ctx->settings_changed = differs || d.hold ? 1 : 0;
  ctx->output_mono = next->nChannels == 1 ? 1 : 0;
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderInterleavePcm(
    VelaMeAudioContextBase* ctx, void** channels) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || channels == nullptr) return vomx::OMX_ErrorBadParameter;
  const uint8_t* planes[VELA_PCM_CHANNEL_SLOTS];
  uint32_t count = 0;
  for (int slot = 0; slot < VELA_PCM_CHANNEL_SLOTS; ++slot) {
    if (channels[slot] != nullptr) {
      planes[count++] = static_cast<const uint8_t*>(channels[slot]);
    }
  }
  if (count == 0) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  Header* out = d.output;
  if (out == nullptr || d.Pending() == 0 || ctx->settings_changed != 0) {
    return vomx::OMX_ErrorNone;
  }
  if (in->output_unit == VELA_OUTPUT_UNIT_FRAME && d.frames_in_output > 0) {
    return vomx::OMX_ErrorNone;  // one frame per buffer
  }
  const uint32_t bytes = d.sample_bytes;
  const uint32_t frame_bytes = count * bytes;
  const uint64_t used = uint64_t{out->nOffset} + out->nFilledLen;
  const uint32_t room =
      used < out->nAllocLen
          ? static_cast<uint32_t>((out->nAllocLen - used) / frame_bytes)
          : 0;
  const uint32_t samples = d.Pending() < room ? d.Pending() : room;
  d.output_channels = count;
  if (samples == 0) return vomx::OMX_ErrorNone;
  if (out->nFilledLen == 0) {
    out->nTimeStamp =
        vela_mc::TimeOfSample(d, d.pending_offset + d.pending_done);
  }
  uint8_t* dst = out->pBuffer + used;
  for (uint32_t i = 0; i < samples; ++i) {
    const size_t at = size_t{d.pending_done + i} * bytes;
    for (uint32_t c = 0; c < count; ++c) {
      std::memcpy(dst, planes[c] + at, bytes);
      dst += bytes;
    }
  }
  out->nFilledLen += samples * frame_bytes;
  d.pending_done += samples;
  d.next_time = vela_mc::TimeOfSample(d, d.pending_offset + d.pending_done);
  if (d.Pending() == 0) {
    ++d.frames_in_output;
    vela_mc::ClearPending(in);
  } else {
    ctx->pending_pcm = d.Pending();
  }
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_U32 VelaMeAudioDecoderCheckInBuffer(
    VelaMeAudioContextBase* ctx) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return 0;
  Guard lock(in->mutex);
  const DecoderState& d = in->decoder;
  const Header* h = d.input;
  // An input buffer goes back once all its bytes are used and its PCM has
  // left: a change of the output format is then still announced with this
  // input at hand, and at most one frame is in flight.
  if (h == nullptr || !vela_mc::Exhausted(h) || d.Pending() > 0) return 0;
  if (!vela_mc::IsEos(h)) return 1;
  // The end of stream also waits for an output buffer to carry it, when one
  // can come.
  return d.output != nullptr || !vela_mc::OutputCanCarry(in) ? 1 : 0;
}

VELA_MC_EXPORT vomx::OMX_U32 VelaMeAudioDecoderCheckOutBuffer(
    VelaMeAudioContextBase* ctx) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return 0;
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  Header* out = d.output;
  if (out == nullptr) return 0;
  const Header* h = d.input;
  if (h != nullptr && vela_mc::Exhausted(h) && vela_mc::IsEos(h) &&
      d.Pending() == 0) {
    out->nFlags |= OMX_BUFFERFLAG_EOS;
    if (out->nFilledLen == 0) out->nTimeStamp = d.next_time;
    d.eos_carried = true;
    return 1;
  }
  // PCM of the old format leaves before the output format changes.
  if (ctx->settings_changed != 0) return out->nFilledLen > 0 ? 1 : 0;
  const uint64_t used = uint64_t{out->nOffset} + out->nFilledLen;
  const uint32_t frame_bytes = d.output_channels * d.sample_bytes;
  if (used + frame_bytes > out->nAllocLen) return 1;
  return in->output_unit == VELA_OUTPUT_UNIT_FRAME && d.frames_in_output > 0
             ? 1
             : 0;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseInBuffer(
    VelaMeAudioContextBase* ctx, vomx::OMX_BUFFERHEADERTYPE* header) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || header == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  if (!vela_mc::HeldOnPort(in, header, vomx::OMX_DirInput)) {
    return vomx::OMX_ErrorBadParameter;
  }
  const bool eos = vela_mc::IsEos(header);
  vela_mc::ReturnBuffer(in, header);
  if (eos && !in->decoder.eos_carried) vela_mc::PostEndOfStream(in);
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseOutBuffer(
    VelaMeAudioContextBase* ctx, vomx::OMX_BUFFERHEADERTYPE* header) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr || header == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  if (!vela_mc::HeldOnPort(in, header, vomx::OMX_DirOutput)) {
    return vomx::OMX_ErrorBadParameter;
  }
  const bool eos = vela_mc::IsEos(header);
  vela_mc::ReturnBuffer(in, header);
  in->decoder.frames_in_output = 0;
  if (eos) {
    in->decoder.eos_carried = false;
    vela_mc::PostEndOfStream(in);
  }
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushInBuffer(
    VelaMeAudioContextBase* ctx) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  d.input = nullptr;
  d.time_base_valid = false;
  d.samples_since_base = 0;
  d.eos_carried = false;
  return vomx::OMX_ErrorNone;
}

VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushOutBuffer(
    VelaMeAudioContextBase* ctx) {
  Instance* in = vela_mc::FromContext(ctx);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  Guard lock(in->mutex);
  DecoderState& d = in->decoder;
  vela_mc::ClearPending(in);
  d.output = nullptr;
  d.frames_in_output = 0;
  d.eos_carried = false;
  return vomx::OMX_ErrorNone;
}

}  // extern "C"
