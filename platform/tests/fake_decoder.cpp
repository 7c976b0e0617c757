// SPDX-License-Identifier: BSD-2-Clause
// The fake decoder component of the framework and core tests (see
// fake_decoder.h).
#include "fake_decoder.h"

#include <cstring>

#include "vela_framework.h"

// Implements a test decoder that plugs into the audio framework as an OMX component:
// OMX_ComponentInit registers a handler table, and the framework calls back through it. Process
// turns small synthetic frames into PCM that FakeSample computes from a seed in the header, and
// leaves its outcome in a flag word. PostProcess then acts on those flags by releasing buffers or
// announcing a format change. Stream settings sit in the context as a current and a new set, while
// g_knobs lets tests force failures and count teardowns.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// One copy per loaded library, so all component instances share it and a knob stays set until the
// test puts it back.
VelaFakeKnobs g_knobs = {0, 0, VELA_SETUP_PORTS_READY, 0};

// The base must stay the first member, because Ctx casts the framework's base pointer straight to
// this type. pcm and pcm_map hold the settings in force; pcm_new and pcm_map_new hold what the
// latest frame header asked for.
struct FakeContext {
  VelaMeAudioContextBase base;
  vomx::OMX_AUDIO_PARAM_PCMMODETYPE pcm;
  vomx::OMX_U32 pcm_map;
  vomx::OMX_AUDIO_PARAM_PCMMODETYPE pcm_new;
  vomx::OMX_U32 pcm_map_new;
  vomx::OMX_HANDLETYPE handle;
  int16_t* planes[2];  // kFakeFrameSamples each, from the framework
};

FakeContext* Ctx(VelaMeAudioContextBase* base) {
  return reinterpret_cast<FakeContext*>(base);
}

vomx::OMX_ERRORTYPE Init(VelaMeAudioContextBase* base,
                         vomx::OMX_HANDLETYPE handle) {
  FakeContext* ctx = Ctx(base);
  // Stored before any failure can return, since DeInit needs the handle to free the planes.
  ctx->handle = handle;
  if (g_knobs.fail_init) return vomx::OMX_ErrorInsufficientResources;
  vomx::OMX_ERRORTYPE r = VelaMeAudioInitPcmMode(&ctx->pcm, 1);
  if (r != vomx::OMX_ErrorNone) return r;
  ctx->pcm_map = VelaMeAudioGetChannelMap(&ctx->pcm);
  for (int16_t*& plane : ctx->planes) {
    void* memory = nullptr;
    r = VelaMeAudioAllocateBuffer(handle, kFakeFrameSamples * 2, 4, &memory);
    if (r != vomx::OMX_ErrorNone) return r;
    plane = static_cast<int16_t*>(memory);
  }
  return vomx::OMX_ErrorNone;
}

// Copes with an Init that stopped halfway, provided the context started zeroed: null planes are
// skipped. A failed free does not stop the loop; the first error is kept and returned at the end.
vomx::OMX_ERRORTYPE DeInit(VelaMeAudioContextBase* base) {
  FakeContext* ctx = Ctx(base);
  ++g_knobs.deinits;
  vomx::OMX_ERRORTYPE first = vomx::OMX_ErrorNone;
  for (int16_t*& plane : ctx->planes) {
    if (plane == nullptr) continue;
    const vomx::OMX_ERRORTYPE r = VelaMeAudioFreeBuffer(ctx->handle, plane);
    if (first == vomx::OMX_ErrorNone) first = r;
    // plane is a reference, so this clears the context's own pointer and a second DeInit cannot
    // free it again.
    plane = nullptr;
  }
  return first;
}

vomx::OMX_ERRORTYPE GetParameter(VelaMeAudioContextBase* base,
                                 vomx::OMX_INDEXTYPE index,
                                 vomx::OMX_PTR structure) {
  if (index != vomx::OMX_IndexParamAudioPcm) {
    return vomx::OMX_ErrorUnsupportedIndex;
  }
  FakeContext* ctx = Ctx(base);
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioCheckCommonParameter(structure, &ctx->pcm);
  if (r != vomx::OMX_ErrorNone) return r;
  std::memcpy(structure, &ctx->pcm, sizeof(ctx->pcm));
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE SetParameter(VelaMeAudioContextBase* base,
                                 vomx::OMX_INDEXTYPE index,
                                 vomx::OMX_PTR structure) {
  if (index != vomx::OMX_IndexParamAudioPcm) {
    return vomx::OMX_ErrorUnsupportedIndex;
  }
  FakeContext* ctx = Ctx(base);
  // The arguments are swapped compared with GetParameter: the structure to be written comes first,
  // the one to be read second.
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioCheckCommonParameter(&ctx->pcm, structure);
  if (r != vomx::OMX_ErrorNone) return r;
  const auto* pcm =
      static_cast<const vomx::OMX_AUDIO_PARAM_PCMMODETYPE*>(structure);
  // Two planes are all the context has, so other channel counts are refused before anything is
  // stored.
  if (pcm->nChannels < 1 || pcm->nChannels > 2) {
    return vomx::OMX_ErrorUnsupportedSetting;
  }
  ctx->pcm.nChannels = pcm->nChannels;
  ctx->pcm.nSamplingRate = pcm->nSamplingRate;
  std::memcpy(ctx->pcm.eChannelMapping, pcm->eChannelMapping,
              sizeof(pcm->eChannelMapping));
  // The map is derived from pcm, so it has to be recomputed after the fields above change.
  ctx->pcm_map = VelaMeAudioGetChannelMap(&ctx->pcm);
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE Setup(VelaMeAudioContextBase* base, vomx::OMX_U32 mode,
                          vomx::OMX_U32* result) {
  FakeContext* ctx = Ctx(base);
  *result = 0;
  // Process compares the two sets even when it decoded no frame, so both must start equal or a
  // change would show up before any header was read.
  ctx->pcm_new = ctx->pcm;
  ctx->pcm_map_new = ctx->pcm_map;
  if (g_knobs.fail_setup) return vomx::OMX_ErrorHardware;
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderInit(base, 2, mode != VELA_SETUP_CONTINUE ? 1 : 0);
  if (r != vomx::OMX_ErrorNone) return r;
  *result = static_cast<vomx::OMX_U32>(g_knobs.setup_word);
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE Flush(VelaMeAudioContextBase* base, vomx::OMX_U32 port) {
  if (port == 0) return VelaMeAudioDecoderFlushInBuffer(base);
  if (port == 1) return VelaMeAudioDecoderFlushOutBuffer(base);
  return vomx::OMX_ErrorBadPortIndex;
}

// Never returns OMX_ErrorNone: if sending the event fails, that error is passed on, otherwise the
// corrupt-stream code is, so DecodeFrame stops either way.
vomx::OMX_ERRORTYPE Corrupt(FakeContext* ctx) {
  const vomx::OMX_ERRORTYPE e =
      VelaMeAudioSendError(ctx->handle, vomx::OMX_ErrorStreamCorrupt,
                           kFakeStatusCorrupt, 0, nullptr);
  return e != vomx::OMX_ErrorNone ? e : vomx::OMX_ErrorStreamCorrupt;
}

// Decodes the frame at the input's nOffset into the two planes.
vomx::OMX_ERRORTYPE DecodeFrame(FakeContext* ctx,
                                vomx::OMX_BUFFERHEADERTYPE* in) {
  const uint8_t* p = in->pBuffer + in->nOffset;
  const uint32_t left = in->nFilledLen - in->nOffset;
  // The size test comes first so that the header bytes are read only when all 8 are there. The
  // bound on p[3] keeps the later sampling rate index within 0 to 11.
  if (left < 8 || p[0] != 'V' || p[1] != 'F' || p[2] < 1 || p[2] > 2 ||
      p[3] >= 12) {
    return Corrupt(ctx);
  }
  const uint16_t seed = static_cast<uint16_t>(p[4] | (p[5] << 8));
  // Little-endian and counted with the 8-byte header: bytes 0x40 0x01 give 320. With only 300
  // bytes left, that frame is rejected as corrupt rather than kept for more data.
  const uint32_t length = static_cast<uint32_t>(p[6] | (p[7] << 8));
  if (length < 8 || length > left) return Corrupt(ctx);
  const uint32_t channels = p[2];
  for (uint32_t c = 0; c < 2; ++c) {
    for (uint32_t i = 0; i < kFakeFrameSamples; ++i) {
      // A mono frame fills both planes with channel 0, so stereo output still has valid samples in
      // the second one.
      ctx->planes[c][i] = FakeSample(seed, c < channels ? c : 0, i);
    }
  }
  VelaMeAudioDecoderSetUsedInputSize(&ctx->base, length);
  vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderSetPcmSample(&ctx->base, kFakeFrameSamples, 0);
  if (r == vomx::OMX_ErrorNone)
    r = VelaMeAudioDecoderUpdateTimeStamp(&ctx->base);
  if (r != vomx::OMX_ErrorNone) return r;
  // Only the new set is touched here; the settings in force are left for PostProcess to update.
  ctx->pcm_new.nChannels = channels;
  ctx->pcm_new.nSamplingRate = aacdec::kSamplingRates[p[3]];
  ctx->pcm_map_new = channels == 1 ? VELA_MAP_MONO : VELA_MAP_STEREO;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE Process(VelaMeAudioContextBase* base,
                            VelaMeAudioBuffers* buffers, vomx::OMX_U32* flags) {
  FakeContext* ctx = Ctx(base);
  vomx::OMX_BUFFERHEADERTYPE* in = buffers->input;
  if ((in->nFlags & OMX_BUFFERFLAG_CODECCONFIG) != 0) {
    // Codec configuration is skipped whole: the offset moves to the end and the buffer is released
    // without decoding.
    in->nOffset = in->nFilledLen;
    in->nFlags = 0;
    *flags = VELA_FLAG_RELEASE_INPUT;
    return vomx::OMX_ErrorNone;
  }
  vomx::OMX_ERRORTYPE r =
      VelaMeAudioDecoderSetBuffer(base, in, buffers->output);
  if (r != vomx::OMX_ErrorNone) return r;
  // Decoding overwrites the planes, so it waits until no earlier PCM is pending.
  if (base->pending_pcm == 0 && in->nFilledLen != in->nOffset) {
    r = DecodeFrame(ctx, in);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  r = VelaMeAudioDecoderSetAndCompareParameter(base, &ctx->pcm, ctx->pcm_map,
                                               &ctx->pcm_new, ctx->pcm_map_new);
  if (r != vomx::OMX_ErrorNone) return r;
  // While a settings change is outstanding, nothing is interleaved; the samples stay in the planes
  // for a later call.
  if (base->pending_pcm != 0 && base->settings_changed == 0) {
    void* slots[VELA_PCM_CHANNEL_SLOTS] = {};
    if (base->output_mono == 1) {
      slots[2] = ctx->planes[0];
    } else {
      slots[0] = ctx->planes[0];
      slots[1] = ctx->planes[1];
    }
    r = VelaMeAudioDecoderInterleavePcm(base, slots);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  if (VelaMeAudioDecoderCheckInBuffer(base) == 1) {
    *flags |= VELA_FLAG_RELEASE_INPUT;
  }
  // Returning here means a call that releases output does not also raise the settings-changed
  // flag.
  if (VelaMeAudioDecoderCheckOutBuffer(base) == 1) {
    *flags |= VELA_FLAG_RELEASE_OUTPUT;
    return vomx::OMX_ErrorNone;
  }
  if (base->settings_changed == 1) *flags |= VELA_FLAG_SETTINGS_CHANGED;
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE PostProcess(VelaMeAudioContextBase* base,
                                VelaMeAudioBuffers* buffers,
                                vomx::OMX_U32* flags) {
  FakeContext* ctx = Ctx(base);
  if (*flags & VELA_FLAG_RELEASE_INPUT) {
    VelaMeAudioDecoderReleaseInBuffer(base, buffers->input);
  }
  if (*flags & VELA_FLAG_RELEASE_OUTPUT) {
    VelaMeAudioDecoderReleaseOutBuffer(base, buffers->output);
  }
  if (*flags & VELA_FLAG_SETTINGS_CHANGED) {
    // A result of zero means there is nothing to announce; otherwise it is passed on in the event
    // for output port 1.
    const vomx::OMX_U32 e = VelaMeAudioUpdatePcmMode(
        &ctx->pcm, &ctx->pcm_map, &ctx->pcm_new, ctx->pcm_map_new);
    if (e != 0) {
      return VelaMeAudioSendPortSettingsChanged(
          ctx->handle, e, 1, vomx::OMX_IndexParamAudioPcm, &ctx->pcm);
    }
  }
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE RoleEnum(vomx::OMX_HANDLETYPE, vomx::OMX_U8* role,
                             vomx::OMX_U32 index) {
  if (role == nullptr) return vomx::OMX_ErrorBadParameter;
  // There is a single role, so an enumeration ends at index 1.
  if (index != 0) return vomx::OMX_ErrorNoMore;
  // sizeof includes the terminating NUL, so the caller's buffer must have room for it too.
  std::memcpy(role, VELA_FAKE_ROLE, sizeof(VELA_FAKE_ROLE));
  return vomx::OMX_ErrorNone;
}

// Entries are matched by position, so a null must stay in place for each handler this decoder does
// not supply.
const VelaMeAudioHandlerTable kHandlers = {
    Init,  DeInit,  GetParameter, SetParameter, nullptr, nullptr,    nullptr,
    Setup, nullptr, Flush,        nullptr,      Process, PostProcess};

// The record carries no entry count, so the VELA_EXTENSION_END row has to remain last.
const VelaMeAudioExtensionIndex kExtensions[] = {
    {VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK, VELA_EXTENSION_PARAM,
     "OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK"},
    {VELA_INDEX_PARAM_OUTPUTUNIT, VELA_EXTENSION_PARAM,
     "OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT"},
    {VELA_EXTENSION_END, 0, ""}};

}  // namespace

FAKE_EXPORT VelaFakeKnobs* VelaFakeDecoderKnobs(void) { return &g_knobs; }

FAKE_EXPORT vomx::OMX_ERRORTYPE OMX_ComponentInit(vomx::OMX_HANDLETYPE handle) {
  if (handle == nullptr) return vomx::OMX_ErrorInvalidComponent;
  VelaMeAudioRegistration record;
  // Leaves any field not assigned below as zero instead of stack garbage.
  std::memset(&record, 0, sizeof(record));
  record.component_name = VELA_FAKE_NAME;
  record.role = VELA_FAKE_ROLE;
  record.component_class = VELA_CLASS_AUDIO_DECODER;
  record.handlers = &kHandlers;
  record.extensions = kExtensions;
  // The full derived size, so that the fields behind the base have storage.
  record.context_size = sizeof(FakeContext);
  record.port_count = 2;
  // Port 0 is the AAC input and port 1 the PCM output, the numbering Flush and PostProcess rely
  // on.
  record.ports[0] = {
      vomx::OMX_DirInput, vomx::OMX_AUDIO_CodingAAC, 1, 1536, 1, 0};
  record.ports[1] = {
      vomx::OMX_DirOutput, vomx::OMX_AUDIO_CodingPCM, 1, 4096, 2, 0};
  record.role_enum = RoleEnum;
  return VelaMeAudioInit(handle, &record);
}
