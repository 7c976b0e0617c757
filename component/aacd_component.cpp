// SPDX-License-Identifier: BSD-2-Clause
// Registration of the AAC-LC decoder with the media-component framework,
// the default port parameters and the library's memory.
#include "aacd_component.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "aacd_log.h"

#ifndef VELA_MC_AACD_BUILD
// Used when the build defines no identifier. The value must be a string literal, because the
// banner below joins it to its neighbours by literal concatenation.
#define VELA_MC_AACD_BUILD "0"
#endif

// Describes the decoder to the media-component framework and manages the buffers that the library
// works in. OMX_ComponentInit fills a registration record with the handler table, extension list,
// ports and context size, and hands it to VelaMeAudioInit. Through that table the init handler
// sets the default port parameters and then allocates the instance, work and PCM buffers, while
// the deinit handler frees them. The buffer pointers and the framework handle in the context are
// what the two paths share, so the handle has to be stored before the first allocation.
extern "C" const char vela_mc_aacd_idstrings[] =
    "libvela_mc_aacd: OpenMAX IL 1.1.2 AAC-LC audio decoder "
    "component " AACD_COMPONENT_NAME " (" AACD_COMPONENT_ROLE
    "), build " VELA_MC_AACD_BUILD;

// Position decides which call reaches which handler, so the null entries must stay:
// VelaMeAacdSetup is slot 7 only because four handlers and three nulls precede it.
const VelaMeAudioHandlerTable kVelaMeAacdHandlers = {
    VelaMeAacdInit,
    VelaMeAacdDeInit,
    VelaMeAacdGetParameter,
    VelaMeAacdSetParameter,
    nullptr,
    nullptr,
    nullptr,
    VelaMeAacdSetup,
    nullptr,
    VelaMeAacdFlush,
    nullptr,
    VelaMeAacdProcess,
    VelaMeAacdPostProcess,
};

// The registration record carries no entry count, so the VELA_EXTENSION_END entry marks the end
// and new entries go before it.
const VelaMeAudioExtensionIndex kVelaMeAacdExtensions[] = {
    {VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK, VELA_EXTENSION_PARAM,
     "OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK"},
    {VELA_INDEX_PARAM_OUTPUTUNIT, VELA_EXTENSION_PARAM,
     "OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT"},
    {VELA_EXTENSION_END, 0, ""},
};

// AacdContextOf casts the framework's base pointer to the whole context, which holds only while
// base is the first member of a standard-layout type. The size check covers the narrowing to
// uint32_t in FillRegistration.
static_assert(std::is_standard_layout<VelaMeAacdContext>::value,
              "the framework part must be reachable by a pointer cast");
static_assert(offsetof(VelaMeAacdContext, base) == 0, "framework part first");
static_assert(sizeof(VelaMeAacdContext) <= UINT32_MAX, "context size word");

namespace {

constexpr vomx::OMX_U32 kAacChannels = 2;
constexpr vomx::OMX_U32 kAacSampleRate = 48000;
constexpr vomx::OMX_U32 kAacFrameLength = 1024;
constexpr vomx::OMX_U32 kAacTools = 0xF;  // MS, IS, TNS, PNS
// An exponent, not a byte count: 4 asks for 1 << 4 = 16 bytes.
constexpr vomx::OMX_U32 kAllocAlignmentLog2 = 4;

vomx::OMX_VERSIONTYPE Version112() {
  vomx::OMX_VERSIONTYPE version;
  version.s.nVersionMajor = 1;
  version.s.nVersionMinor = 1;
  version.s.nRevision = 2;
  version.s.nStep = 0;
  return version;
}

void SetDefaultAacParam(vomx::OMX_AUDIO_PARAM_AACPROFILETYPE *aac) {
  VelaMemset(aac, 0, sizeof(*aac));
  aac->nSize = sizeof(*aac);
  aac->nVersion = Version112();
  aac->nPortIndex = AACD_INPUT_PORT;
  aac->nChannels = kAacChannels;
  aac->nSampleRate = kAacSampleRate;
  aac->nBitRate = 0;
  aac->nAudioBandWidth = 0;
  aac->nFrameLength = kAacFrameLength;
  aac->nAACtools = kAacTools;
  aac->nAACERtools = 0;
  aac->eAACProfile = vomx::OMX_AUDIO_AACObjectLC;
  // By the input mode mapping in the header, this format selects ADTS input, as does any format
  // other than raw or MP4FF.
  aac->eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatMP2ADTS;
  aac->eChannelMode = vomx::OMX_AUDIO_ChannelModeStereo;
}

void FillRegistration(VelaMeAudioRegistration *record) {
  VelaMemset(record, 0, sizeof(*record));
  record->component_name = AACD_COMPONENT_NAME;
  record->role = AACD_COMPONENT_ROLE;
  record->component_class = VELA_CLASS_AUDIO_DECODER;
  record->handlers = &kVelaMeAacdHandlers;
  record->extensions = kVelaMeAacdExtensions;
  record->context_size = static_cast<uint32_t>(sizeof(VelaMeAacdContext));
  record->port_count = 2;
  // The array index is the port number, so the order must match AACD_INPUT_PORT (0) and
  // AACD_OUTPUT_PORT (1).
  record->ports[0] = {vomx::OMX_DirInput,
                      vomx::OMX_AUDIO_CodingAAC,
                      1,
                      AACD_INPUT_BUFFER_SIZE,
                      1,
                      0};
  // The 4096-byte output buffer equals one stereo frame of 16-bit samples: 1024 * 2 * 2.
  record->ports[1] = {vomx::OMX_DirOutput,
                      vomx::OMX_AUDIO_CodingPCM,
                      1,
                      AACD_OUTPUT_BUFFER_SIZE,
                      2,
                      0};
  record->role_enum = VelaMcComponentRoleEnum;
}

// Allocates one library buffer; the first failure is kept in *result.
void AllocateOne(VelaMeAacdContext *ctx, uint32_t size, void **pointer,
                 vomx::OMX_ERRORTYPE *result) {
  // Once one allocation has failed, later calls do nothing and leave their pointers null, so the
  // caller can chain them and check once at the end.
  if (*result != vomx::OMX_ErrorNone) return;
  *result = VelaMeAudioAllocateBuffer(ctx->framework_handle, size,
                                      kAllocAlignmentLog2, pointer);
}

// Frees one library buffer; the first failure is kept in *result, and the
// walk goes on so that no buffer is left behind.
void FreeOne(VelaMeAacdContext *ctx, void **pointer,
             vomx::OMX_ERRORTYPE *result) {
  // A null pointer is skipped, and the pointer is cleared even when the free reports an error, so
  // no buffer is handed back twice.
  if (*pointer != nullptr) {
    const vomx::OMX_ERRORTYPE r =
        VelaMeAudioFreeBuffer(ctx->framework_handle, *pointer);
    if (r != vomx::OMX_ErrorNone && *result == vomx::OMX_ErrorNone) {
      *result = r;
    }
  }
  *pointer = nullptr;
}

}  // namespace

vomx::OMX_ERRORTYPE OMX_ComponentInit(vomx::OMX_HANDLETYPE component_handle) {
  AACD_LOG(VELA_LOG_TRACE, "[ME][AACD] OMX_ComponentInit_mc_aacd\n");
  if (component_handle == nullptr) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR][AACD] OMX_ComponentInit_mc_aacd : Invalid parameter!\n");
    return vomx::OMX_ErrorInvalidComponent;
  }
  // The record lives only for this call, whereas the tables and strings it points to have static
  // storage.
  VelaMeAudioRegistration record;
  FillRegistration(&record);
  return VelaMeAudioInit(component_handle, &record);
}

vomx::OMX_ERRORTYPE VelaMcComponentRoleEnum(vomx::OMX_HANDLETYPE component,
                                            vomx::OMX_U8 *role,
                                            vomx::OMX_U32 index) {
  (void)component;
  AACD_LOG(VELA_LOG_TRACE,
           "[ME] VelaMcComponentRoleEnum_mc_aacd : strRole = %p, nIndex = "
           "%d\n",
           static_cast<void *>(role), static_cast<int>(index));
  if (role == nullptr) {
    AACD_LOG(VELA_LOG_ERROR,
             "[ME ERR] VelaMcComponentRoleEnum_mc_aacd : Invalid parameter!\n");
    return vomx::OMX_ErrorBadParameter;
  }
  // There is a single role, so index 0 succeeds and index 1 ends the caller's enumeration.
  if (index != 0) return vomx::OMX_ErrorNoMore;
  // The + 1 copies the terminator; the caller's buffer needs room for 18 bytes.
  VelaMemcpy(role, AACD_COMPONENT_ROLE, VelaStrlen(AACD_COMPONENT_ROLE) + 1);
  return vomx::OMX_ErrorNone;
}

vomx::OMX_ERRORTYPE VelaMeAacdInit(VelaMeAudioContextBase *base,
                                   vomx::OMX_HANDLETYPE framework_handle) {
  AACD_LOG_ENTRY();
  if (base == nullptr) return vomx::OMX_ErrorBadParameter;
  VelaMeAacdContext *ctx = AacdContextOf(base);
  SetDefaultAacParam(&ctx->aac_param);
  const vomx::OMX_ERRORTYPE r =
      VelaMeAudioInitPcmMode(&ctx->pcm_param, AACD_OUTPUT_PORT);
  // Derived from pcm_param, so it has to follow VelaMeAudioInitPcmMode.
  ctx->pcm_map = VelaMeAudioGetChannelMap(&ctx->pcm_param);
  ctx->framework_handle = framework_handle;
  // Returns before anything has been allocated, so there is nothing to undo.
  if (r != vomx::OMX_ErrorNone) return r;
  return VelaMeAacdAllocMemory(ctx);
}

vomx::OMX_ERRORTYPE VelaMeAacdDeInit(VelaMeAudioContextBase *base) {
  AACD_LOG_ENTRY();
  if (base == nullptr) return vomx::OMX_ErrorBadParameter;
  return VelaMeAacdFreeMemory(AacdContextOf(base));
}

vomx::OMX_ERRORTYPE VelaMeAacdAllocMemory(VelaMeAacdContext *ctx) {
  AACD_LOG_ENTRY();
  ctx->size_request.memory_mode = 1;
  ctx->size_request.reserved0 = 1;
  ctx->size_request.reserved1 = 0;
  ctx->size_request.drc_enable = 0;
  // Cleared first so that cleanup after a partial failure frees only what was obtained. Existing
  // buffers are not released here, so free them before calling this again.
  ctx->instance_memory = nullptr;
  ctx->work_memory = nullptr;
  ctx->pcm_memory[0] = nullptr;
  ctx->pcm_memory[1] = nullptr;

  vomx::OMX_ERRORTYPE result = vomx::OMX_ErrorNone;
  if (aacd_GetMemorySize(&ctx->size_request, &ctx->memory_info) != AACD_OK) {
    result = vomx::OMX_ErrorHardware;
  } else {
    const aacd_memory_info &sizes = ctx->memory_info;
    AllocateOne(ctx, sizes.instance_size, &ctx->instance_memory, &result);
    AllocateOne(ctx, sizes.work_size, &ctx->work_memory, &result);
    AllocateOne(ctx, sizes.pcm_size[0], &ctx->pcm_memory[0], &result);
    AllocateOne(ctx, sizes.pcm_size[0], &ctx->pcm_memory[1], &result);
    // Catches an allocator that reports success but leaves a null pointer.
    if (result == vomx::OMX_ErrorNone &&
        (ctx->instance_memory == nullptr || ctx->work_memory == nullptr ||
         ctx->pcm_memory[0] == nullptr || ctx->pcm_memory[1] == nullptr)) {
      result = vomx::OMX_ErrorInsufficientResources;
    }
  }
  // If the work buffer fails, for example, this frees the instance buffer. The result of the
  // cleanup is ignored so that the original error is returned.
  if (result != vomx::OMX_ErrorNone) VelaMeAacdFreeMemory(ctx);
  return result;
}

// Needs the framework_handle used for allocation. A repeated call finds null pointers and returns
// OMX_ErrorNone.
vomx::OMX_ERRORTYPE VelaMeAacdFreeMemory(VelaMeAacdContext *ctx) {
  AACD_LOG_ENTRY();
  vomx::OMX_ERRORTYPE result = vomx::OMX_ErrorNone;
  FreeOne(ctx, &ctx->instance_memory, &result);
  FreeOne(ctx, &ctx->work_memory, &result);
  FreeOne(ctx, &ctx->pcm_memory[0], &result);
  FreeOne(ctx, &ctx->pcm_memory[1], &result);
  return result;
}
