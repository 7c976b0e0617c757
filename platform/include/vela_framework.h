// SPDX-License-Identifier: BSD-2-Clause
/*
 * Vela media-component framework: the operations an audio decoder component
 * calls and the records it shares with the framework.
 *
 * The framework (libvela_mc_cmn, libvela_mc_acmn, libvela_utility) owns the
 * OpenMAX IL side of a component: its states, ports, buffer queues, worker
 * thread, PCM interleaving, time stamps and events.  A component registers a
 * VelaMeAudioRegistration through VelaMeAudioInit from its OMX_ComponentInit
 * and is then called back through the handler table of that record.  All
 * types are the platform's native OpenMAX IL types (vela_omx_native.h:
 * 32-bit OMX_U32, 64-bit pointers).  Every operation has C linkage.
 *
 * Results are OpenMAX IL error codes, OMX_ErrorNone (0) on success, unless an
 * operation says otherwise.  Every operation refuses null pointers with
 * OMX_ErrorBadParameter (the query operations return 0 for them).
 *
 * Threading: the framework calls one instance's handlers one at a time
 * (never two handlers of one context concurrently), so a component needs no
 * locks; separate instances may run in parallel.
 *
 * Framework choices documented here (the behaviour a component may rely on):
 *
 *  - Framework handle: the native OMX_HANDLETYPE (OMX_COMPONENTTYPE *) of
 *    the instance, handed to the component's Init handler.  It is the first
 *    argument of every operation that acts on the instance as a whole.
 *
 *  - Context record: allocated by the framework with context_size bytes,
 *    zero-filled, 16-byte aligned, for every instance before the Init
 *    handler runs and freed after the DeInit handler.  It starts with a
 *    VelaMeAudioContextBase; the component's own fields follow.
 *
 *  - PCM defaults (VelaMeAudioInitPcmMode(pcm, port)): nSize 104,
 *    nVersion 1.1.2.0, nPortIndex = port, nChannels 2, eNumData signed,
 *    eEndian little, bInterleaved true, nBitPerSample 16, nSamplingRate
 *    48000, ePCMMode linear, eChannelMapping {LF, RF, none...}.
 *
 *  - Channel-map codes: bit i stands for entry i of the six planar channel
 *    pointers of VelaMeAudioDecoderInterleavePcm, in the order LF, RF, CF,
 *    LFE, LS, RS (bits 0..5).  Bit 28 (VELA_MAP_DUAL_MONO) marks two
 *    independent mono programmes carried as left and right.  So 3 is
 *    stereo {LF, RF}, 4 is mono {CF} and 0x10000003 is dual mono {LF, RF}.
 *    VelaMeAudioGetChannelMap builds the code from eChannelMapping[0 ..
 *    nChannels-1] (positions other than the six are ignored); it never sets
 *    the dual-mono bit, which only the stream can tell.
 *
 *  - VelaMeAudioCheckCommonParameter(a, b): both records start with nSize,
 *    nVersion, nPortIndex.  Null: OMX_ErrorBadParameter; nSize differs:
 *    OMX_ErrorBadParameter; nVersionMajor or nVersionMinor differs:
 *    OMX_ErrorVersionMismatch; nPortIndex differs: OMX_ErrorBadPortIndex.
 *    The check is symmetric; callers pass (destination, source).
 *
 *  - VelaMeAudioAllocateBuffer(handle, size, 4, &pointer): the 4 is the
 *    base-2 logarithm of the alignment, so the buffer is 16-byte aligned
 *    (the decoding library needs 8).  The memory is zero-filled and owned by
 *    the instance; buffers still held when the instance is destroyed are
 *    freed by the framework.  Failure: OMX_ErrorInsufficientResources with
 *    *pointer = null.  Size 0 or an alignment above 12: OMX_ErrorBadParameter.
 *
 *  - VelaMeAudioDecoderInit(ctx, 2, flag): 2 is the size in bytes of one
 *    output sample (16-bit PCM).  flag 1 starts a new stream: the time-stamp
 *    base, sample counter, pending PCM, held buffers and end-of-stream state
 *    are cleared.  flag 0 keeps the time-stamp base and sample counter.
 *
 *  - Setup handler mode: VELA_SETUP_START (0) when the instance goes from
 *    Idle to Executing, VELA_SETUP_CONTINUE (1) for a re-setup that goes on
 *    with the current stream (the time line is kept).  The result word
 *    receives a mask of ready ports: bit 0 input, bit 1 output, so 3 means
 *    both; the framework starts processing only when the handler returns 0
 *    and the word is 3, otherwise the transition fails with the error (or
 *    OMX_ErrorUndefined for a 0 return with another word).
 *
 *  - Registration record, offset 16 (component_class): 3 = audio decoder
 *    (1 video decoder, 2 video encoder, 4 audio encoder).
 *
 *  - Port descriptor words: direction, coding, nBufferCountMin, nBufferSize,
 *    nBufferCountActual (the default the port reports), nBufferAlignment
 *    (0: the framework default, 16 bytes).  Port n of the record is OpenMAX
 *    port index n.
 *
 *  - Extension index entries: kind 1 is a parameter index (Get/
 *    SetParameter), kind 2 a configuration index (Get/SetConfig).  The
 *    framework answers OMX_GetExtensionIndex with the entry's index and
 *    serves both vendor parameters below itself.
 *
 *  - Processing step: the framework calls the Process handler, then the
 *    PostProcess handler, with the same VelaMeAudioBuffers and flags word
 *    (cleared before Process), whenever it holds an input buffer and an
 *    output buffer.  While no PCM is pending it also runs a step with a
 *    null output header (to decode the first frame while the output port
 *    is disabled, or to return input that holds no frame).  The flags
 *    word: VELA_FLAG_RELEASE_INPUT (1), VELA_FLAG_RELEASE_OUTPUT (2),
 *    VELA_FLAG_SETTINGS_CHANGED (0x100).
 *
 *  - Port-settings event data (VelaMeAudioUpdatePcmMode result): bit 0 the
 *    channel count changed, bit 1 the sampling rate, bit 2 the channel map;
 *    0 means nothing changed.  VelaMeAudioSendPortSettingsChanged sends
 *    OMX_EventPortSettingsChanged(nData1 = port, nData2 = index) unless
 *    (event data & port-settings event mask) is 0.
 *
 *  - VelaMeAudioSendError(handle, error, status, options, data) sends
 *    OMX_EventError(nData1 = error, nData2 = status, pEventData = data).
 *    options bit 0 additionally moves the instance to OMX_StateInvalid;
 *    0 only reports.  It returns nonzero when the event could not be sent
 *    (no callbacks installed: OMX_ErrorIncorrectStateOperation).
 *
 *  - Libraries: libvela_utility holds VelaLogFormat and the memory and
 *    string helpers; libvela_mc_cmn VelaMeAudioInit, the buffer allocation
 *    and the events; libvela_mc_acmn the PCM records, channel maps, the
 *    parameter check and the VelaMeAudioDecoder* operations.  A component
 *    links all three.
 *
 *  - VelaLogFormat writes to standard error; VELA_LOG_LEVEL (environment,
 *    "trace", "warning", "error" or "none"; default "warning") filters it.
 *
 *  - EmptyThisBuffer refuses headers with nOffset > nFilledLen or
 *    nFilledLen > nAllocLen (OMX_ErrorBadParameter), so the handlers see
 *    consistent input headers.
 */
#ifndef VELA_FRAMEWORK_H
#define VELA_FRAMEWORK_H

#include <cstddef>
#include <cstdint>

#include "vela_omx_native.h"

/* Log levels of VelaLogFormat. */
#define VELA_LOG_TRACE 0x0F000000u
#define VELA_LOG_WARNING 0x03000000u
#define VELA_LOG_ERROR 0x01000000u

/* Flags word of one processing step. */
#define VELA_FLAG_RELEASE_INPUT 0x1u
#define VELA_FLAG_RELEASE_OUTPUT 0x2u
#define VELA_FLAG_SETTINGS_CHANGED 0x100u

/* Channel-map codes (see above). */
#define VELA_MAP_LF 0x1u
#define VELA_MAP_RF 0x2u
#define VELA_MAP_CF 0x4u
#define VELA_MAP_LFE 0x8u
#define VELA_MAP_LS 0x10u
#define VELA_MAP_RS 0x20u
#define VELA_MAP_DUAL_MONO 0x10000000u
#define VELA_MAP_STEREO (VELA_MAP_LF | VELA_MAP_RF)
#define VELA_MAP_MONO VELA_MAP_CF

/* Number of planar channel pointers of VelaMeAudioDecoderInterleavePcm. */
#define VELA_PCM_CHANNEL_SLOTS 6

/* Setup handler modes and its result word. */
#define VELA_SETUP_START 0u
#define VELA_SETUP_CONTINUE 1u
#define VELA_SETUP_PORTS_READY 3u

/* Component classes (registration record, offset 16). */
#define VELA_CLASS_VIDEO_DECODER 1u
#define VELA_CLASS_VIDEO_ENCODER 2u
#define VELA_CLASS_AUDIO_DECODER 3u
#define VELA_CLASS_AUDIO_ENCODER 4u

/* Extension index kinds and the end of an extension index table. */
#define VELA_EXTENSION_PARAM 1u
#define VELA_EXTENSION_CONFIG 2u
#define VELA_EXTENSION_END 0x7FFFFFFFu

/* Port-settings event data bits. */
#define VELA_SETTINGS_CHANNELS 0x1u
#define VELA_SETTINGS_RATE 0x2u
#define VELA_SETTINGS_MAP 0x4u

/* Options of VelaMeAudioSendError. */
#define VELA_ERROR_REPORT 0u
#define VELA_ERROR_INVALIDATE 0x1u

/* Vendor parameter indices served by the framework. */
#define VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK 0x7F010000u
#define VELA_INDEX_PARAM_OUTPUTUNIT 0x7F010001u

/*
 * OMX.CORVANE.INDEX.PARAM.AUDIO.PORTSETTINGSEVENTMASK: which changes of the
 * output format are reported by OMX_EventPortSettingsChanged (event data
 * bits above).  Default 0x7, all changes.
 */
typedef struct VelaParamPortSettingsEventMask {
  vomx::OMX_U32 nSize; /* 16 */
  vomx::OMX_VERSIONTYPE nVersion;
  vomx::OMX_U32 nPortIndex; /* the output port */
  vomx::OMX_U32 nEventMask;
} VelaParamPortSettingsEventMask;

/*
 * OMX.CORVANE.INDEX.PARAM.AUDIO.OUTPUTUNIT: how much PCM one output buffer
 * carries.  0 (default): the PCM of one decoded frame per buffer; 1: buffers
 * are filled to capacity with whole sample frames before they are returned
 * (end of stream returns a partly filled buffer; flushes return buffers
 * empty).
 */
typedef struct VelaParamOutputUnit {
  vomx::OMX_U32 nSize; /* 16 */
  vomx::OMX_VERSIONTYPE nVersion;
  vomx::OMX_U32 nPortIndex; /* the output port */
  vomx::OMX_U32 nOutputUnit;
} VelaParamOutputUnit;

#define VELA_OUTPUT_UNIT_FRAME 0u
#define VELA_OUTPUT_UNIT_BUFFER 1u

/*
 * The framework's part at the start of every component context.  The
 * component reads the three public fields; the framework writes them from
 * its decoder operations.
 */
typedef struct VelaMeAudioContextBase {
  /* Framework-private state of the instance, set before the Init handler. */
  void *framework;
  /* Samples per channel decoded and not yet interleaved into output
     buffers (set by SetPcmSample, lowered by InterleavePcm, cleared by
     DecoderInit and the flushes). */
  vomx::OMX_U32 pending_pcm;
  /* 1 while the stream's output format differs from the output port's,
     and after a port-settings event until the client has re-enabled the
     output port: set or cleared by every SetAndCompareParameter.  Pending
     PCM is held back while it is 1. */
  vomx::OMX_U32 settings_changed;
  /* 16-bit output channel indicator: 1 when the output is one channel (its
     PCM goes in the CF slot), 0 for two channels (LF and RF slots).  Set by
     SetAndCompareParameter from the new record's channel count. */
  vomx::OMX_U16 output_mono;
  vomx::OMX_U16 reserved0;
  vomx::OMX_U32 reserved1;
} VelaMeAudioContextBase;

static_assert(sizeof(VelaMeAudioContextBase) == 24, "context base");
static_assert(offsetof(VelaMeAudioContextBase, pending_pcm) == 8, "");
static_assert(offsetof(VelaMeAudioContextBase, settings_changed) == 12, "");
static_assert(offsetof(VelaMeAudioContextBase, output_mono) == 16, "");

/* The input and output buffer of one processing step. */
typedef struct VelaMeAudioBuffers {
  vomx::OMX_BUFFERHEADERTYPE *input;
  vomx::OMX_BUFFERHEADERTYPE *output;
} VelaMeAudioBuffers;

/* Handler table: 13 slots, a null slot is not provided. */
typedef vomx::OMX_ERRORTYPE (*VelaMeInitHandler)(VelaMeAudioContextBase *ctx,
                                                 vomx::OMX_HANDLETYPE handle);
typedef vomx::OMX_ERRORTYPE (*VelaMeDeInitHandler)(VelaMeAudioContextBase *ctx);
typedef vomx::OMX_ERRORTYPE (*VelaMeParameterHandler)(
    VelaMeAudioContextBase *ctx, vomx::OMX_INDEXTYPE index,
    vomx::OMX_PTR structure);
typedef vomx::OMX_ERRORTYPE (*VelaMeSetupHandler)(VelaMeAudioContextBase *ctx,
                                                  vomx::OMX_U32 mode,
                                                  vomx::OMX_U32 *result);
typedef vomx::OMX_ERRORTYPE (*VelaMeFlushHandler)(VelaMeAudioContextBase *ctx,
                                                  vomx::OMX_U32 port);
typedef vomx::OMX_ERRORTYPE (*VelaMeProcessHandler)(VelaMeAudioContextBase *ctx,
                                                    VelaMeAudioBuffers *buffers,
                                                    vomx::OMX_U32 *flags);
typedef void (*VelaMeReservedHandler)(void);

typedef struct VelaMeAudioHandlerTable {
  VelaMeInitHandler init;               /* slot 0 */
  VelaMeDeInitHandler deinit;           /* slot 1 */
  VelaMeParameterHandler get_parameter; /* slot 2 */
  VelaMeParameterHandler set_parameter; /* slot 3 */
  VelaMeReservedHandler reserved4;      /* slot 4 */
  VelaMeReservedHandler reserved5;      /* slot 5 */
  VelaMeReservedHandler reserved6;      /* slot 6 */
  VelaMeSetupHandler setup;             /* slot 7 */
  VelaMeReservedHandler reserved8;      /* slot 8 */
  VelaMeFlushHandler flush;             /* slot 9 */
  VelaMeReservedHandler reserved10;     /* slot 10 */
  VelaMeProcessHandler process;         /* slot 11 */
  VelaMeProcessHandler post_process;    /* slot 12 */
} VelaMeAudioHandlerTable;

static_assert(sizeof(VelaMeAudioHandlerTable) == 13 * sizeof(void *),
              "13 handler slots");
static_assert(offsetof(VelaMeAudioHandlerTable, setup) == 7 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, flush) == 9 * 8, "");
static_assert(offsetof(VelaMeAudioHandlerTable, post_process) == 12 * 8, "");

/* One vendor extension index; a table ends with index VELA_EXTENSION_END,
   kind 0 and an empty name. */
typedef struct VelaMeAudioExtensionIndex {
  vomx::OMX_U32 index;
  vomx::OMX_U32 kind;
  const char *name;
} VelaMeAudioExtensionIndex;

static_assert(sizeof(VelaMeAudioExtensionIndex) == 16, "extension entry");

/* One port of the registration record. */
typedef struct VelaMeAudioPortDescriptor {
  vomx::OMX_U32 direction;           /* OMX_DIRTYPE */
  vomx::OMX_U32 coding;              /* OMX_AUDIO_CODINGTYPE */
  vomx::OMX_U32 buffer_count_min;    /* nBufferCountMin */
  vomx::OMX_U32 buffer_size;         /* nBufferSize, bytes */
  vomx::OMX_U32 buffer_count_actual; /* default nBufferCountActual */
  vomx::OMX_U32 buffer_alignment;    /* 0: framework default */
} VelaMeAudioPortDescriptor;

static_assert(sizeof(VelaMeAudioPortDescriptor) == 24, "port descriptor");

#define VELA_MAX_PORTS 32

typedef vomx::OMX_ERRORTYPE (*VelaMeRoleEnumFunction)(
    vomx::OMX_HANDLETYPE component, vomx::OMX_U8 *role, vomx::OMX_U32 index);

/*
 * Registration record handed to VelaMeAudioInit; valid only during that call
 * (the framework copies what it keeps; the strings, tables and functions it
 * points to are static in the component library).
 */
typedef struct VelaMeAudioRegistration {
  const char *component_name;                      /* 0 */
  const char *role;                                /* 8 */
  vomx::OMX_U32 component_class;                   /* 16 */
  vomx::OMX_U32 reserved0;                         /* 20, not written */
  const VelaMeAudioHandlerTable *handlers;         /* 24 */
  const VelaMeAudioExtensionIndex *extensions;     /* 32 */
  vomx::OMX_U32 context_size;                      /* 40 */
  vomx::OMX_U32 port_count;                        /* 44, at most 32 */
  VelaMeAudioPortDescriptor ports[VELA_MAX_PORTS]; /* 48, port_count used */
  VelaMeRoleEnumFunction role_enum;                /* 816 */
} VelaMeAudioRegistration;

static_assert(sizeof(VelaMeAudioRegistration) == 824, "registration record");
static_assert(offsetof(VelaMeAudioRegistration, role) == 8, "");
static_assert(offsetof(VelaMeAudioRegistration, component_class) == 16, "");
static_assert(offsetof(VelaMeAudioRegistration, handlers) == 24, "");
static_assert(offsetof(VelaMeAudioRegistration, extensions) == 32, "");
static_assert(offsetof(VelaMeAudioRegistration, context_size) == 40, "");
static_assert(offsetof(VelaMeAudioRegistration, port_count) == 44, "");
static_assert(offsetof(VelaMeAudioRegistration, ports) == 48, "");
static_assert(offsetof(VelaMeAudioRegistration, ports) + 24 == 72, "");
static_assert(offsetof(VelaMeAudioRegistration, role_enum) == 816, "");

#if defined(__GNUC__)
#define VELA_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))
#else
#define VELA_PRINTF_FORMAT(f, a)
#endif

extern "C" {

/* Registers the component on the core's handle: installs the
   OMX_COMPONENTTYPE entry points, allocates the context and runs the Init
   handler.  On failure nothing stays registered or allocated. */
vomx::OMX_ERRORTYPE VelaMeAudioInit(vomx::OMX_HANDLETYPE component,
                                    const VelaMeAudioRegistration *record);

/* Fills the PCM defaults above for the given port. */
vomx::OMX_ERRORTYPE VelaMeAudioInitPcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm, vomx::OMX_U32 port);

/* Channel-map code of a PCM record (0 for null). */
vomx::OMX_U32 VelaMeAudioGetChannelMap(
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm);

vomx::OMX_ERRORTYPE VelaMeAudioAllocateBuffer(vomx::OMX_HANDLETYPE handle,
                                              vomx::OMX_U32 size,
                                              vomx::OMX_U32 alignment_log2,
                                              void **pointer);
vomx::OMX_ERRORTYPE VelaMeAudioFreeBuffer(vomx::OMX_HANDLETYPE handle,
                                          void *pointer);

/* Prepares the framework's decoder state for sample_bytes-byte PCM. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderInit(VelaMeAudioContextBase *ctx,
                                           vomx::OMX_U32 sample_bytes,
                                           vomx::OMX_U32 new_stream);

/* Makes the two headers the buffers of the current processing step. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *input,
    vomx::OMX_BUFFERHEADERTYPE *output);

/* Advances the input buffer's nOffset by the bytes one frame consumed. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetUsedInputSize(
    VelaMeAudioContextBase *ctx, vomx::OMX_U32 bytes);

/* Marks samples (per channel) of PCM as pending; warning 1 says the frame
   decoded with a warning (logged by the framework; the PCM is delivered
   like any other). */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetPcmSample(VelaMeAudioContextBase *ctx,
                                                   vomx::OMX_U32 samples,
                                                   vomx::OMX_U32 warning);

/* Time stamp of the pending PCM: the input buffer's nTimeStamp plus the
   duration of the samples decoded from it so far. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderUpdateTimeStamp(
    VelaMeAudioContextBase *ctx);

/* Compares the port's PCM record and map code with the stream's and sets
   settings_changed and output_mono accordingly. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderSetAndCompareParameter(
    VelaMeAudioContextBase *ctx,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *current, vomx::OMX_U32 current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *next, vomx::OMX_U32 next_map);

/* Interleaves pending PCM from the planar channels (six slots, LF RF CF LFE
   LS RS, null = absent) into the output buffer. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderInterleavePcm(VelaMeAudioContextBase *ctx,
                                                    void **channels);

/* 1 when the step's input (all bytes used) or output (full, or holding the
   last PCM before end of stream) buffer is finished, else 0. */
vomx::OMX_U32 VelaMeAudioDecoderCheckInBuffer(VelaMeAudioContextBase *ctx);
vomx::OMX_U32 VelaMeAudioDecoderCheckOutBuffer(VelaMeAudioContextBase *ctx);

/* Returns a finished buffer to the client (EmptyBufferDone/FillBufferDone,
   propagating end of stream). */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseInBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *header);
vomx::OMX_ERRORTYPE VelaMeAudioDecoderReleaseOutBuffer(
    VelaMeAudioContextBase *ctx, vomx::OMX_BUFFERHEADERTYPE *header);

/* Drop the decoder-side state of one port: held input position / pending
   PCM and partly filled output. */
vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushInBuffer(
    VelaMeAudioContextBase *ctx);
vomx::OMX_ERRORTYPE VelaMeAudioDecoderFlushOutBuffer(
    VelaMeAudioContextBase *ctx);

/* Common header check of two parameter records (see above). */
vomx::OMX_ERRORTYPE VelaMeAudioCheckCommonParameter(const void *destination,
                                                    const void *source);

/* Takes the stream's format into the port's PCM record and map code; the
   result is the port-settings event data (0: nothing changed). */
vomx::OMX_U32 VelaMeAudioUpdatePcmMode(
    vomx::OMX_AUDIO_PARAM_PCMMODETYPE *current, vomx::OMX_U32 *current_map,
    const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *next, vomx::OMX_U32 next_map);

vomx::OMX_ERRORTYPE VelaMeAudioSendPortSettingsChanged(
    vomx::OMX_HANDLETYPE handle, vomx::OMX_U32 event_data, vomx::OMX_U32 port,
    vomx::OMX_INDEXTYPE index, const vomx::OMX_AUDIO_PARAM_PCMMODETYPE *pcm);

vomx::OMX_ERRORTYPE VelaMeAudioSendError(vomx::OMX_HANDLETYPE handle,
                                         vomx::OMX_ERRORTYPE error,
                                         vomx::OMX_U32 status,
                                         vomx::OMX_U32 options,
                                         vomx::OMX_PTR data);

/* Logs one message (printf format) with its level, function and line. */
void VelaLogFormat(vomx::OMX_U32 level, const char *function, int line,
                   const char *format, ...) VELA_PRINTF_FORMAT(4, 5);

/* Test hook: every message, formatted and whatever the level filter, goes
   to sink instead of standard error; null restores standard error. */
typedef void (*VelaLogSink)(void *user, vomx::OMX_U32 level,
                            const char *function, int line,
                            const char *message);
void VelaLogSetSink(VelaLogSink sink, void *user);

void *VelaMemcpy(void *destination, const void *source, size_t bytes);
void *VelaMemset(void *destination, int value, size_t bytes);
size_t VelaStrlen(const char *string);

}  // extern "C"

#endif /* VELA_FRAMEWORK_H */
