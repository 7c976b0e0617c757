// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_aacd: the OpenMAX IL AAC-LC audio decoder component around
// libaaclc, running inside the Vela media-component framework.
//
// The framework owns states, ports, buffer queues and threads; it allocates
// one VelaMeAacdContext per instance and calls the handlers declared below
// through the handler table registered by OMX_ComponentInit.  Only
// OMX_ComponentInit, VelaMcComponentRoleEnum and the identification banner
// are exported from the shared library; the handlers are reached through the
// table (tests link the component's objects and call them directly).
#ifndef VELA_MC_AACD_COMPONENT_H
#define VELA_MC_AACD_COMPONENT_H

#include <cstdint>

#include "aaclc.h"
#include "vela_framework.h"

#define VELA_MC_AACD_EXPORT __attribute__((visibility("default")))

// Component name, role and ports.
#define AACD_COMPONENT_NAME "OMX.CORVANE.AUDIO.DECODER.AACLC"
#define AACD_COMPONENT_ROLE "audio_decoder.aac"
#define AACD_INPUT_PORT 0u
#define AACD_OUTPUT_PORT 1u
#define AACD_INPUT_BUFFER_SIZE 1536u
#define AACD_OUTPUT_BUFFER_SIZE 4096u

// Component status codes kept in VelaMeAacdContext::status and sent as the
// status word of error events.
#define AACD_STATUS_FRAME_LENGTH 0xE0000001u  // not 1024 samples per channel
#define AACD_STATUS_CHANNELS 0xE0000002u      // channel count not 1 or 2
#define AACD_STATUS_RATE 0xE0000003u          // rate outside 8000..96000 Hz
#define AACD_STATUS_BYTES_USED 0xE0000004u    // bytes consumed out of range
#define AACD_STATUS_IN_PORT 0xE0000005u       // input port not derivable
#define AACD_STATUS_CODEC_CONFIG 0xE0000006u  // codec configuration failed

// Input modes derived from eAACStreamFormat at setup.
#define AACD_INPUT_RAW 0u    // raw access units (OMX_AUDIO_AACStreamFormatRAW)
#define AACD_INPUT_ADTS 1u   // ADTS frames (any other format)
#define AACD_INPUT_MP4FF 2u  // MP4 file format access units

// Per-instance context record: the framework's part first, then the
// component's own fields, in this order.
struct VelaMeAacdContext {
  VelaMeAudioContextBase base;
  vomx::OMX_AUDIO_PARAM_AACPROFILETYPE aac_param;      // reported to clients
  vomx::OMX_AUDIO_PARAM_PCMMODETYPE pcm_param;         // output port
  uint32_t pcm_map;                                    // map code of pcm_param
  vomx::OMX_AUDIO_PARAM_AACPROFILETYPE aac_param_new;  // from the stream
  vomx::OMX_AUDIO_PARAM_PCMMODETYPE pcm_param_new;     // from the stream
  uint32_t pcm_map_new;
  aacd_init_param size_request;  // for aacd_GetMemorySize
  aacd_memory_info memory_info;
  aacd_handle handle;
  aacd_init_param init_param;
  aacd_decode_param decode_param;
  aacd_stream_info stream_info;  // of the last aacd_Decode
  aacd_input_stream input;
  aacd_pcm_output output;
  uint32_t status;         // library error factor or component status code
  uint32_t frame_samples;  // samples per channel of the last frame
  void *pcm_buffer[2];     // PCM channel buffers handed to the library
  void *pcm_end[2];        // receive the end of the PCM written per channel
  void *instance_memory;
  void *work_memory;
  void *pcm_memory[2];
  vomx::OMX_HANDLETYPE framework_handle;
  uint32_t input_mode;  // AACD_INPUT_*
};

inline VelaMeAacdContext *AacdContextOf(VelaMeAudioContextBase *base) {
  // The framework part is the first member of a standard-layout record.
  return reinterpret_cast<VelaMeAacdContext *>(base);
}

extern "C" {

VELA_MC_AACD_EXPORT vomx::OMX_ERRORTYPE OMX_ComponentInit(
    vomx::OMX_HANDLETYPE component_handle);
VELA_MC_AACD_EXPORT vomx::OMX_ERRORTYPE VelaMcComponentRoleEnum(
    vomx::OMX_HANDLETYPE component, vomx::OMX_U8 *role, vomx::OMX_U32 index);

// Zero-terminated identification banner; nothing reads it.
VELA_MC_AACD_EXPORT extern const char vela_mc_aacd_idstrings[];

}  // extern "C"

// Handlers (slot numbers of the handler table) and internal routines.
vomx::OMX_ERRORTYPE VelaMeAacdInit(VelaMeAudioContextBase *ctx,
                                   vomx::OMX_HANDLETYPE framework_handle);  // 0
vomx::OMX_ERRORTYPE VelaMeAacdDeInit(VelaMeAudioContextBase *ctx);          // 1
vomx::OMX_ERRORTYPE VelaMeAacdGetParameter(VelaMeAudioContextBase *ctx,
                                           vomx::OMX_INDEXTYPE index,
                                           vomx::OMX_PTR structure);  // 2
vomx::OMX_ERRORTYPE VelaMeAacdSetParameter(VelaMeAudioContextBase *ctx,
                                           vomx::OMX_INDEXTYPE index,
                                           vomx::OMX_PTR structure);  // 3
vomx::OMX_ERRORTYPE VelaMeAacdSetup(VelaMeAudioContextBase *ctx,
                                    vomx::OMX_U32 mode,
                                    vomx::OMX_U32 *result);  // 7
vomx::OMX_ERRORTYPE VelaMeAacdFlush(VelaMeAudioContextBase *ctx,
                                    vomx::OMX_U32 port);  // 9
vomx::OMX_ERRORTYPE VelaMeAacdProcess(VelaMeAudioContextBase *ctx,
                                      VelaMeAudioBuffers *buffers,
                                      vomx::OMX_U32 *flags);  // 11
vomx::OMX_ERRORTYPE VelaMeAacdPostProcess(VelaMeAudioContextBase *ctx,
                                          VelaMeAudioBuffers *buffers,
                                          vomx::OMX_U32 *flags);  // 12

vomx::OMX_ERRORTYPE VelaMeAacdAllocMemory(VelaMeAacdContext *ctx);
vomx::OMX_ERRORTYPE VelaMeAacdFreeMemory(VelaMeAacdContext *ctx);
vomx::OMX_ERRORTYPE VelaMeAacdReset(VelaMeAacdContext *ctx);
vomx::OMX_ERRORTYPE VelaMeAacdReadCodecConfig(VelaMeAacdContext *ctx,
                                              vomx::OMX_BUFFERHEADERTYPE *in,
                                              vomx::OMX_U32 *flags);

// The handler table and extension index table registered by
// OMX_ComponentInit.
extern const VelaMeAudioHandlerTable kVelaMeAacdHandlers;
extern const VelaMeAudioExtensionIndex kVelaMeAacdExtensions[];

// The supported sampling rates, 96000 down to 8000 Hz; true for one of them.
bool AacdIsSupportedRate(uint32_t rate);
// Rate of samplingFrequencyIndex 0..11, else 0.
uint32_t AacdRateOfIndex(uint32_t index);

#endif  // VELA_MC_AACD_COMPONENT_H
