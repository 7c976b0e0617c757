// SPDX-License-Identifier: BSD-2-Clause
/*
 * Native OpenMAX IL 1.1.2 types of the Vela media platform.
 *
 * The platform the media components are written for is a 64-bit target on
 * which OMX_U32 and OMX_S32 are 32-bit integers while pointers are 64 bits
 * wide.  Desktop OpenMAX IL clients are compiled against the Khronos headers
 * (OMX_*.h) where OMX_U32 is "unsigned long", 8 bytes on LP64 systems, so
 * every structure with an OMX_U32 field has a different layout there.
 *
 * This header carries the standard's names, enumeration codes and field
 * order with the native integer widths, inside namespace vomx, so that one
 * translation unit can see both layouts at once (the core's bridge includes
 * the Khronos headers as well and qualifies the native ones as vomx::...).
 * The object-like macros (buffer flags, OMX_ALL, tool masks, ...) have the
 * same values in both worlds and are defined only when not yet defined.
 *
 * Enumerations keep their values and occupy 4 bytes in both layouts.
 * Function-like convenience macros (OMX_SendCommand, ...) and the core's
 * function declarations are left out: native code calls through the
 * OMX_COMPONENTTYPE function pointers directly.
 *
 * Native sizes (checked below): OMX_AUDIO_PARAM_AACPROFILETYPE 52,
 * OMX_AUDIO_PARAM_PCMMODETYPE 104, OMX_PARAM_PORTDEFINITIONTYPE 112,
 * OMX_PARAM_COMPONENTROLETYPE 136, OMX_BUFFERHEADERTYPE 112,
 * OMX_COMPONENTTYPE 168 (Khronos LP64: 96, 136, 176, 144, 136, 176).
 *
 * The names, codes and structure definitions are those of the Khronos
 * OpenMAX IL 1.1.2 headers, reproduced under their licence:
 */
/*
 * Copyright (c) 2008 The Khronos Group Inc.
 *
 * Permission is hereby granted, free of charge, to any person obtaining
 * a copy of this software and associated documentation files (the
 * "Software"), to deal in the Software without restriction, including
 * without limitation the rights to use, copy, modify, merge, publish,
 * distribute, sublicense, and/or sell copies of the Software, and to
 * permit persons to whom the Software is furnished to do so, subject
 * to the following conditions:
 * The above copyright notice and this permission notice shall be included
 * in all copies or substantial portions of the Software.
 *
 * THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS
 * OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF
 * MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.
 * IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY
 * CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT,
 * TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE
 * SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
 *
 */
#ifndef VELA_OMX_NATIVE_H
#define VELA_OMX_NATIVE_H

#ifndef __cplusplus
#error "vela_omx_native.h is a C++ header (namespace vomx)"
#endif

#include <cstddef>
#include <cstdint>

#ifndef OMX_ALL
#define OMX_ALL 0xFFFFFFFF
#endif
#ifndef OMX_TICKS_PER_SECOND
#define OMX_TICKS_PER_SECOND 1000000
#endif
#ifndef OMX_MAX_STRINGNAME_SIZE
#define OMX_MAX_STRINGNAME_SIZE 128
#endif
#ifndef OMX_BUFFERFLAG_EOS
#define OMX_BUFFERFLAG_EOS 0x00000001
#endif
#ifndef OMX_BUFFERFLAG_STARTTIME
#define OMX_BUFFERFLAG_STARTTIME 0x00000002
#endif
#ifndef OMX_BUFFERFLAG_DECODEONLY
#define OMX_BUFFERFLAG_DECODEONLY 0x00000004
#endif
#ifndef OMX_BUFFERFLAG_DATACORRUPT
#define OMX_BUFFERFLAG_DATACORRUPT 0x00000008
#endif
#ifndef OMX_BUFFERFLAG_ENDOFFRAME
#define OMX_BUFFERFLAG_ENDOFFRAME 0x00000010
#endif
#ifndef OMX_BUFFERFLAG_SYNCFRAME
#define OMX_BUFFERFLAG_SYNCFRAME 0x00000020
#endif
#ifndef OMX_BUFFERFLAG_EXTRADATA
#define OMX_BUFFERFLAG_EXTRADATA 0x00000040
#endif
#ifndef OMX_BUFFERFLAG_CODECCONFIG
#define OMX_BUFFERFLAG_CODECCONFIG 0x00000080
#endif
#ifndef OMX_PORTTUNNELFLAG_READONLY
#define OMX_PORTTUNNELFLAG_READONLY 0x00000001
#endif
#ifndef OMX_AUDIO_MAXCHANNELS
#define OMX_AUDIO_MAXCHANNELS 16
#endif
#ifndef OMX_MIN_PCMPAYLOAD_MSEC
#define OMX_MIN_PCMPAYLOAD_MSEC 5
#endif
#ifndef OMX_AUDIO_AACToolNone
#define OMX_AUDIO_AACToolNone 0x00000000
#endif
#ifndef OMX_AUDIO_AACToolMS
#define OMX_AUDIO_AACToolMS 0x00000001
#endif
#ifndef OMX_AUDIO_AACToolIS
#define OMX_AUDIO_AACToolIS 0x00000002
#endif
#ifndef OMX_AUDIO_AACToolTNS
#define OMX_AUDIO_AACToolTNS 0x00000004
#endif
#ifndef OMX_AUDIO_AACToolPNS
#define OMX_AUDIO_AACToolPNS 0x00000008
#endif
#ifndef OMX_AUDIO_AACToolLTP
#define OMX_AUDIO_AACToolLTP 0x00000010
#endif
#ifndef OMX_AUDIO_AACToolAll
#define OMX_AUDIO_AACToolAll 0x7FFFFFFF
#endif
#ifndef OMX_AUDIO_AACERNone
#define OMX_AUDIO_AACERNone 0x00000000
#endif
#ifndef OMX_AUDIO_AACERVCB11
#define OMX_AUDIO_AACERVCB11 0x00000001
#endif
#ifndef OMX_AUDIO_AACERRVLC
#define OMX_AUDIO_AACERRVLC 0x00000002
#endif
#ifndef OMX_AUDIO_AACERHCR
#define OMX_AUDIO_AACERHCR 0x00000004
#endif
#ifndef OMX_AUDIO_AACERAll
#define OMX_AUDIO_AACERAll 0x7FFFFFFF
#endif
#ifndef OMX_CLOCKPORT0
#define OMX_CLOCKPORT0 0x00000001
#endif
#ifndef OMX_CLOCKPORT1
#define OMX_CLOCKPORT1 0x00000002
#endif
#ifndef OMX_CLOCKPORT2
#define OMX_CLOCKPORT2 0x00000004
#endif
#ifndef OMX_CLOCKPORT3
#define OMX_CLOCKPORT3 0x00000008
#endif
#ifndef OMX_CLOCKPORT4
#define OMX_CLOCKPORT4 0x00000010
#endif
#ifndef OMX_CLOCKPORT5
#define OMX_CLOCKPORT5 0x00000020
#endif
#ifndef OMX_CLOCKPORT6
#define OMX_CLOCKPORT6 0x00000040
#endif
#ifndef OMX_CLOCKPORT7
#define OMX_CLOCKPORT7 0x00000080
#endif

namespace vomx {

/* ---- OMX_Types.h, native widths ---- */

typedef uint8_t OMX_U8;
typedef int8_t OMX_S8;
typedef uint16_t OMX_U16;
typedef int16_t OMX_S16;
typedef uint32_t OMX_U32;
typedef int32_t OMX_S32;
typedef uint64_t OMX_U64;
typedef int64_t OMX_S64;

typedef enum OMX_BOOL {
  OMX_FALSE = 0,
  OMX_TRUE = !OMX_FALSE,
  OMX_BOOL_MAX = 0x7FFFFFFF
} OMX_BOOL;

typedef void* OMX_PTR;
typedef char* OMX_STRING;
typedef unsigned char* OMX_BYTE;
typedef unsigned char OMX_UUIDTYPE[128];

typedef enum OMX_DIRTYPE {
  OMX_DirInput,
  OMX_DirOutput,
  OMX_DirMax = 0x7FFFFFFF
} OMX_DIRTYPE;

typedef enum OMX_ENDIANTYPE {
  OMX_EndianBig,
  OMX_EndianLittle,
  OMX_EndianMax = 0x7FFFFFFF
} OMX_ENDIANTYPE;

typedef enum OMX_NUMERICALDATATYPE {
  OMX_NumericalDataSigned,
  OMX_NumericalDataUnsigned,
  OMX_NumercialDataMax = 0x7FFFFFFF
} OMX_NUMERICALDATATYPE;

typedef struct OMX_BU32 {
  OMX_U32 nValue;
  OMX_U32 nMin;
  OMX_U32 nMax;
} OMX_BU32;

typedef struct OMX_BS32 {
  OMX_S32 nValue;
  OMX_S32 nMin;
  OMX_S32 nMax;
} OMX_BS32;

typedef OMX_S64 OMX_TICKS;

typedef void* OMX_HANDLETYPE;

typedef struct OMX_MARKTYPE {
  OMX_HANDLETYPE hMarkTargetComponent;
  OMX_PTR pMarkData;
} OMX_MARKTYPE;

typedef void* OMX_NATIVE_DEVICETYPE;
typedef void* OMX_NATIVE_WINDOWTYPE;

typedef union OMX_VERSIONTYPE {
  struct {
    OMX_U8 nVersionMajor;
    OMX_U8 nVersionMinor;
    OMX_U8 nRevision;
    OMX_U8 nStep;
  } s;
  OMX_U32 nVersion;
} OMX_VERSIONTYPE;

/* ---- OMX_Index.h ---- */

typedef enum OMX_INDEXTYPE {

  OMX_IndexComponentStartUnused = 0x01000000,
  OMX_IndexParamPriorityMgmt,
  OMX_IndexParamAudioInit,
  OMX_IndexParamImageInit,
  OMX_IndexParamVideoInit,
  OMX_IndexParamOtherInit,
  OMX_IndexParamNumAvailableStreams,
  OMX_IndexParamActiveStream,
  OMX_IndexParamSuspensionPolicy,
  OMX_IndexParamComponentSuspended,
  OMX_IndexConfigCapturing,
  OMX_IndexConfigCaptureMode,
  OMX_IndexAutoPauseAfterCapture,
  OMX_IndexParamContentURI,
  OMX_IndexParamCustomContentPipe,
  OMX_IndexParamDisableResourceConcealment,
  OMX_IndexConfigMetadataItemCount,
  OMX_IndexConfigContainerNodeCount,
  OMX_IndexConfigMetadataItem,
  OMX_IndexConfigCounterNodeID,
  OMX_IndexParamMetadataFilterType,
  OMX_IndexParamMetadataKeyFilter,
  OMX_IndexConfigPriorityMgmt,
  OMX_IndexParamStandardComponentRole,

  OMX_IndexPortStartUnused = 0x02000000,
  OMX_IndexParamPortDefinition,
  OMX_IndexParamCompBufferSupplier,
  OMX_IndexReservedStartUnused = 0x03000000,

  OMX_IndexAudioStartUnused = 0x04000000,
  OMX_IndexParamAudioPortFormat,
  OMX_IndexParamAudioPcm,
  OMX_IndexParamAudioAac,
  OMX_IndexParamAudioRa,
  OMX_IndexParamAudioMp3,
  OMX_IndexParamAudioAdpcm,
  OMX_IndexParamAudioG723,
  OMX_IndexParamAudioG729,
  OMX_IndexParamAudioAmr,
  OMX_IndexParamAudioWma,
  OMX_IndexParamAudioSbc,
  OMX_IndexParamAudioMidi,
  OMX_IndexParamAudioGsm_FR,
  OMX_IndexParamAudioMidiLoadUserSound,
  OMX_IndexParamAudioG726,
  OMX_IndexParamAudioGsm_EFR,
  OMX_IndexParamAudioGsm_HR,
  OMX_IndexParamAudioPdc_FR,
  OMX_IndexParamAudioPdc_EFR,
  OMX_IndexParamAudioPdc_HR,
  OMX_IndexParamAudioTdma_FR,
  OMX_IndexParamAudioTdma_EFR,
  OMX_IndexParamAudioQcelp8,
  OMX_IndexParamAudioQcelp13,
  OMX_IndexParamAudioEvrc,
  OMX_IndexParamAudioSmv,
  OMX_IndexParamAudioVorbis,

  OMX_IndexConfigAudioMidiImmediateEvent,
  OMX_IndexConfigAudioMidiControl,
  OMX_IndexConfigAudioMidiSoundBankProgram,
  OMX_IndexConfigAudioMidiStatus,
  OMX_IndexConfigAudioMidiMetaEvent,
  OMX_IndexConfigAudioMidiMetaEventData,
  OMX_IndexConfigAudioVolume,
  OMX_IndexConfigAudioBalance,
  OMX_IndexConfigAudioChannelMute,
  OMX_IndexConfigAudioMute,
  OMX_IndexConfigAudioLoudness,
  OMX_IndexConfigAudioEchoCancelation,
  OMX_IndexConfigAudioNoiseReduction,
  OMX_IndexConfigAudioBass,
  OMX_IndexConfigAudioTreble,
  OMX_IndexConfigAudioStereoWidening,
  OMX_IndexConfigAudioChorus,
  OMX_IndexConfigAudioEqualizer,
  OMX_IndexConfigAudioReverberation,
  OMX_IndexConfigAudioChannelVolume,

  OMX_IndexImageStartUnused = 0x05000000,
  OMX_IndexParamImagePortFormat,
  OMX_IndexParamFlashControl,
  OMX_IndexConfigFocusControl,
  OMX_IndexParamQFactor,
  OMX_IndexParamQuantizationTable,
  OMX_IndexParamHuffmanTable,
  OMX_IndexConfigFlashControl,

  OMX_IndexVideoStartUnused = 0x06000000,
  OMX_IndexParamVideoPortFormat,
  OMX_IndexParamVideoQuantization,
  OMX_IndexParamVideoFastUpdate,
  OMX_IndexParamVideoBitrate,
  OMX_IndexParamVideoMotionVector,
  OMX_IndexParamVideoIntraRefresh,
  OMX_IndexParamVideoErrorCorrection,
  OMX_IndexParamVideoVBSMC,
  OMX_IndexParamVideoMpeg2,
  OMX_IndexParamVideoMpeg4,
  OMX_IndexParamVideoWmv,
  OMX_IndexParamVideoRv,
  OMX_IndexParamVideoAvc,
  OMX_IndexParamVideoH263,
  OMX_IndexParamVideoProfileLevelQuerySupported,
  OMX_IndexParamVideoProfileLevelCurrent,
  OMX_IndexConfigVideoBitrate,
  OMX_IndexConfigVideoFramerate,
  OMX_IndexConfigVideoIntraVOPRefresh,
  OMX_IndexConfigVideoIntraMBRefresh,
  OMX_IndexConfigVideoMBErrorReporting,
  OMX_IndexParamVideoMacroblocksPerFrame,
  OMX_IndexConfigVideoMacroBlockErrorMap,
  OMX_IndexParamVideoSliceFMO,
  OMX_IndexConfigVideoAVCIntraPeriod,
  OMX_IndexConfigVideoNalSize,

  OMX_IndexCommonStartUnused = 0x07000000,
  OMX_IndexParamCommonDeblocking,
  OMX_IndexParamCommonSensorMode,
  OMX_IndexParamCommonInterleave,
  OMX_IndexConfigCommonColorFormatConversion,
  OMX_IndexConfigCommonScale,
  OMX_IndexConfigCommonImageFilter,
  OMX_IndexConfigCommonColorEnhancement,
  OMX_IndexConfigCommonColorKey,
  OMX_IndexConfigCommonColorBlend,
  OMX_IndexConfigCommonFrameStabilisation,
  OMX_IndexConfigCommonRotate,
  OMX_IndexConfigCommonMirror,
  OMX_IndexConfigCommonOutputPosition,
  OMX_IndexConfigCommonInputCrop,
  OMX_IndexConfigCommonOutputCrop,
  OMX_IndexConfigCommonDigitalZoom,
  OMX_IndexConfigCommonOpticalZoom,
  OMX_IndexConfigCommonWhiteBalance,
  OMX_IndexConfigCommonExposure,
  OMX_IndexConfigCommonContrast,
  OMX_IndexConfigCommonBrightness,
  OMX_IndexConfigCommonBacklight,
  OMX_IndexConfigCommonGamma,
  OMX_IndexConfigCommonSaturation,
  OMX_IndexConfigCommonLightness,
  OMX_IndexConfigCommonExclusionRect,
  OMX_IndexConfigCommonDithering,
  OMX_IndexConfigCommonPlaneBlend,
  OMX_IndexConfigCommonExposureValue,
  OMX_IndexConfigCommonOutputSize,
  OMX_IndexParamCommonExtraQuantData,
  OMX_IndexConfigCommonFocusRegion,
  OMX_IndexConfigCommonFocusStatus,
  OMX_IndexConfigCommonTransitionEffect,

  OMX_IndexOtherStartUnused = 0x08000000,
  OMX_IndexParamOtherPortFormat,
  OMX_IndexConfigOtherPower,
  OMX_IndexConfigOtherStats,

  OMX_IndexTimeStartUnused = 0x09000000,
  OMX_IndexConfigTimeScale,
  OMX_IndexConfigTimeClockState,
  OMX_IndexConfigTimeActiveRefClock,
  OMX_IndexConfigTimeCurrentMediaTime,
  OMX_IndexConfigTimeCurrentWallTime,
  OMX_IndexConfigTimeCurrentAudioReference,
  OMX_IndexConfigTimeCurrentVideoReference,
  OMX_IndexConfigTimeMediaTimeRequest,
  OMX_IndexConfigTimeClientStartTime,
  OMX_IndexConfigTimePosition,
  OMX_IndexConfigTimeSeekMode,

  OMX_IndexKhronosExtensions = 0x6F000000,

  OMX_IndexVendorStartUnused = 0x7F000000,

  OMX_IndexMax = 0x7FFFFFFF

} OMX_INDEXTYPE;

/* ---- OMX_Core.h ---- */

typedef enum OMX_COMMANDTYPE {
  OMX_CommandStateSet,
  OMX_CommandFlush,
  OMX_CommandPortDisable,
  OMX_CommandPortEnable,
  OMX_CommandMarkBuffer,
  OMX_CommandKhronosExtensions = 0x6F000000,
  OMX_CommandVendorStartUnused = 0x7F000000,
  OMX_CommandMax = 0X7FFFFFFF
} OMX_COMMANDTYPE;

typedef enum OMX_STATETYPE {
  OMX_StateInvalid,
  OMX_StateLoaded,
  OMX_StateIdle,
  OMX_StateExecuting,
  OMX_StatePause,
  OMX_StateWaitForResources,
  OMX_StateKhronosExtensions = 0x6F000000,
  OMX_StateVendorStartUnused = 0x7F000000,
  OMX_StateMax = 0X7FFFFFFF
} OMX_STATETYPE;

typedef enum OMX_ERRORTYPE {
  OMX_ErrorNone = 0,

  OMX_ErrorInsufficientResources = (OMX_S32)0x80001000,

  OMX_ErrorUndefined = (OMX_S32)0x80001001,

  OMX_ErrorInvalidComponentName = (OMX_S32)0x80001002,

  OMX_ErrorComponentNotFound = (OMX_S32)0x80001003,

  OMX_ErrorInvalidComponent = (OMX_S32)0x80001004,

  OMX_ErrorBadParameter = (OMX_S32)0x80001005,

  OMX_ErrorNotImplemented = (OMX_S32)0x80001006,

  OMX_ErrorUnderflow = (OMX_S32)0x80001007,

  OMX_ErrorOverflow = (OMX_S32)0x80001008,

  OMX_ErrorHardware = (OMX_S32)0x80001009,

  OMX_ErrorInvalidState = (OMX_S32)0x8000100A,

  OMX_ErrorStreamCorrupt = (OMX_S32)0x8000100B,

  OMX_ErrorPortsNotCompatible = (OMX_S32)0x8000100C,

  OMX_ErrorResourcesLost = (OMX_S32)0x8000100D,

  OMX_ErrorNoMore = (OMX_S32)0x8000100E,

  OMX_ErrorVersionMismatch = (OMX_S32)0x8000100F,

  OMX_ErrorNotReady = (OMX_S32)0x80001010,

  OMX_ErrorTimeout = (OMX_S32)0x80001011,

  OMX_ErrorSameState = (OMX_S32)0x80001012,

  OMX_ErrorResourcesPreempted = (OMX_S32)0x80001013,

  OMX_ErrorPortUnresponsiveDuringAllocation = (OMX_S32)0x80001014,

  OMX_ErrorPortUnresponsiveDuringDeallocation = (OMX_S32)0x80001015,

  OMX_ErrorPortUnresponsiveDuringStop = (OMX_S32)0x80001016,

  OMX_ErrorIncorrectStateTransition = (OMX_S32)0x80001017,

  OMX_ErrorIncorrectStateOperation = (OMX_S32)0x80001018,

  OMX_ErrorUnsupportedSetting = (OMX_S32)0x80001019,

  OMX_ErrorUnsupportedIndex = (OMX_S32)0x8000101A,

  OMX_ErrorBadPortIndex = (OMX_S32)0x8000101B,

  OMX_ErrorPortUnpopulated = (OMX_S32)0x8000101C,

  OMX_ErrorComponentSuspended = (OMX_S32)0x8000101D,

  OMX_ErrorDynamicResourcesUnavailable = (OMX_S32)0x8000101E,

  OMX_ErrorMbErrorsInFrame = (OMX_S32)0x8000101F,

  OMX_ErrorFormatNotDetected = (OMX_S32)0x80001020,

  OMX_ErrorContentPipeOpenFailed = (OMX_S32)0x80001021,

  OMX_ErrorContentPipeCreationFailed = (OMX_S32)0x80001022,

  OMX_ErrorSeperateTablesUsed = (OMX_S32)0x80001023,

  OMX_ErrorTunnelingUnsupported = (OMX_S32)0x80001024,

  OMX_ErrorKhronosExtensions = (OMX_S32)0x8F000000,
  OMX_ErrorVendorStartUnused = (OMX_S32)0x90000000,
  OMX_ErrorMax = 0x7FFFFFFF
} OMX_ERRORTYPE;

typedef OMX_ERRORTYPE (*OMX_COMPONENTINITTYPE)(OMX_HANDLETYPE hComponent);

typedef struct OMX_COMPONENTREGISTERTYPE {
  const char* pName;
  OMX_COMPONENTINITTYPE pInitialize;
} OMX_COMPONENTREGISTERTYPE;

typedef struct OMX_PRIORITYMGMTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nGroupPriority;
  OMX_U32 nGroupID;
} OMX_PRIORITYMGMTTYPE;

typedef struct OMX_PARAM_COMPONENTROLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8 cRole[OMX_MAX_STRINGNAME_SIZE];
} OMX_PARAM_COMPONENTROLETYPE;

typedef struct OMX_BUFFERHEADERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8* pBuffer;
  OMX_U32 nAllocLen;
  OMX_U32 nFilledLen;
  OMX_U32 nOffset;
  OMX_PTR pAppPrivate;
  OMX_PTR pPlatformPrivate;
  OMX_PTR pInputPortPrivate;
  OMX_PTR pOutputPortPrivate;
  OMX_HANDLETYPE hMarkTargetComponent;
  OMX_PTR pMarkData;
  OMX_U32 nTickCount;
  OMX_TICKS nTimeStamp;
  OMX_U32 nFlags;
  OMX_U32 nOutputPortIndex;
  OMX_U32 nInputPortIndex;
} OMX_BUFFERHEADERTYPE;

typedef enum OMX_EXTRADATATYPE {
  OMX_ExtraDataNone = 0,
  OMX_ExtraDataQuantization,
  OMX_ExtraDataKhronosExtensions = 0x6F000000,
  OMX_ExtraDataVendorStartUnused = 0x7F000000,
  OMX_ExtraDataMax = 0x7FFFFFFF
} OMX_EXTRADATATYPE;

typedef struct OMX_OTHER_EXTRADATATYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_EXTRADATATYPE eType;
  OMX_U32 nDataSize;
  OMX_U8 data[1];
} OMX_OTHER_EXTRADATATYPE;

typedef struct OMX_PORT_PARAM_TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPorts;
  OMX_U32 nStartPortNumber;
} OMX_PORT_PARAM_TYPE;

typedef enum OMX_EVENTTYPE {
  OMX_EventCmdComplete,
  OMX_EventError,
  OMX_EventMark,
  OMX_EventPortSettingsChanged,
  OMX_EventBufferFlag,
  OMX_EventResourcesAcquired,
  OMX_EventComponentResumed,
  OMX_EventDynamicResourcesAvailable,
  OMX_EventPortFormatDetected,
  OMX_EventKhronosExtensions = 0x6F000000,
  OMX_EventVendorStartUnused = 0x7F000000,
  OMX_EventMax = 0x7FFFFFFF
} OMX_EVENTTYPE;

typedef struct OMX_CALLBACKTYPE {
  OMX_ERRORTYPE (*EventHandler)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_EVENTTYPE eEvent,
   OMX_U32 nData1, OMX_U32 nData2, OMX_PTR pEventData);

  OMX_ERRORTYPE (*EmptyBufferDone)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_BUFFERHEADERTYPE* pBuffer);

  OMX_ERRORTYPE (*FillBufferDone)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_BUFFERHEADERTYPE* pBuffer);

} OMX_CALLBACKTYPE;

typedef enum OMX_BUFFERSUPPLIERTYPE {
  OMX_BufferSupplyUnspecified = 0x0,
  OMX_BufferSupplyInput,
  OMX_BufferSupplyOutput,
  OMX_BufferSupplyKhronosExtensions = 0x6F000000,
  OMX_BufferSupplyVendorStartUnused = 0x7F000000,
  OMX_BufferSupplyMax = 0x7FFFFFFF
} OMX_BUFFERSUPPLIERTYPE;

typedef struct OMX_PARAM_BUFFERSUPPLIERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BUFFERSUPPLIERTYPE eBufferSupplier;
} OMX_PARAM_BUFFERSUPPLIERTYPE;

typedef struct OMX_TUNNELSETUPTYPE {
  OMX_U32 nTunnelFlags;
  OMX_BUFFERSUPPLIERTYPE eSupplier;
} OMX_TUNNELSETUPTYPE;

/* ---- OMX_Audio.h ---- */

typedef enum OMX_AUDIO_CODINGTYPE {
  OMX_AUDIO_CodingUnused = 0,
  OMX_AUDIO_CodingAutoDetect,
  OMX_AUDIO_CodingPCM,
  OMX_AUDIO_CodingADPCM,
  OMX_AUDIO_CodingAMR,
  OMX_AUDIO_CodingGSMFR,
  OMX_AUDIO_CodingGSMEFR,
  OMX_AUDIO_CodingGSMHR,
  OMX_AUDIO_CodingPDCFR,
  OMX_AUDIO_CodingPDCEFR,
  OMX_AUDIO_CodingPDCHR,
  OMX_AUDIO_CodingTDMAFR,
  OMX_AUDIO_CodingTDMAEFR,
  OMX_AUDIO_CodingQCELP8,
  OMX_AUDIO_CodingQCELP13,
  OMX_AUDIO_CodingEVRC,
  OMX_AUDIO_CodingSMV,
  OMX_AUDIO_CodingG711,
  OMX_AUDIO_CodingG723,
  OMX_AUDIO_CodingG726,
  OMX_AUDIO_CodingG729,
  OMX_AUDIO_CodingAAC,
  OMX_AUDIO_CodingMP3,
  OMX_AUDIO_CodingSBC,
  OMX_AUDIO_CodingVORBIS,
  OMX_AUDIO_CodingWMA,
  OMX_AUDIO_CodingRA,
  OMX_AUDIO_CodingMIDI,
  OMX_AUDIO_CodingKhronosExtensions = 0x6F000000,
  OMX_AUDIO_CodingVendorStartUnused = 0x7F000000,
  OMX_AUDIO_CodingMax = 0x7FFFFFFF
} OMX_AUDIO_CODINGTYPE;

typedef struct OMX_AUDIO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_BOOL bFlagErrorConcealment;
  OMX_AUDIO_CODINGTYPE eEncoding;
} OMX_AUDIO_PORTDEFINITIONTYPE;

typedef struct OMX_AUDIO_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_AUDIO_CODINGTYPE eEncoding;
} OMX_AUDIO_PARAM_PORTFORMATTYPE;

typedef enum OMX_AUDIO_PCMMODETYPE {
  OMX_AUDIO_PCMModeLinear = 0,
  OMX_AUDIO_PCMModeALaw,
  OMX_AUDIO_PCMModeMULaw,
  OMX_AUDIO_PCMModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_PCMModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_PCMModeMax = 0x7FFFFFFF
} OMX_AUDIO_PCMMODETYPE;

typedef enum OMX_AUDIO_CHANNELTYPE {
  OMX_AUDIO_ChannelNone = 0x0,
  OMX_AUDIO_ChannelLF = 0x1,
  OMX_AUDIO_ChannelRF = 0x2,
  OMX_AUDIO_ChannelCF = 0x3,
  OMX_AUDIO_ChannelLS = 0x4,
  OMX_AUDIO_ChannelRS = 0x5,
  OMX_AUDIO_ChannelLFE = 0x6,
  OMX_AUDIO_ChannelCS = 0x7,
  OMX_AUDIO_ChannelLR = 0x8,
  OMX_AUDIO_ChannelRR = 0x9,
  OMX_AUDIO_ChannelKhronosExtensions = 0x6F000000,
  OMX_AUDIO_ChannelVendorStartUnused = 0x7F000000,
  OMX_AUDIO_ChannelMax = 0x7FFFFFFF
} OMX_AUDIO_CHANNELTYPE;

typedef struct OMX_AUDIO_PARAM_PCMMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_NUMERICALDATATYPE eNumData;
  OMX_ENDIANTYPE eEndian;
  OMX_BOOL bInterleaved;
  OMX_U32 nBitPerSample;
  OMX_U32 nSamplingRate;
  OMX_AUDIO_PCMMODETYPE ePCMMode;
  OMX_AUDIO_CHANNELTYPE eChannelMapping[OMX_AUDIO_MAXCHANNELS];

} OMX_AUDIO_PARAM_PCMMODETYPE;

typedef enum OMX_AUDIO_CHANNELMODETYPE {
  OMX_AUDIO_ChannelModeStereo = 0,
  OMX_AUDIO_ChannelModeJointStereo,
  OMX_AUDIO_ChannelModeDual,
  OMX_AUDIO_ChannelModeMono,
  OMX_AUDIO_ChannelModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_ChannelModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_ChannelModeMax = 0x7FFFFFFF
} OMX_AUDIO_CHANNELMODETYPE;

typedef enum OMX_AUDIO_MP3STREAMFORMATTYPE {
  OMX_AUDIO_MP3StreamFormatMP1Layer3 = 0,
  OMX_AUDIO_MP3StreamFormatMP2Layer3,
  OMX_AUDIO_MP3StreamFormatMP2_5Layer3,
  OMX_AUDIO_MP3StreamFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MP3StreamFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MP3StreamFormatMax = 0x7FFFFFFF
} OMX_AUDIO_MP3STREAMFORMATTYPE;

typedef struct OMX_AUDIO_PARAM_MP3TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_U32 nSampleRate;
  OMX_U32 nAudioBandWidth;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
  OMX_AUDIO_MP3STREAMFORMATTYPE eFormat;
} OMX_AUDIO_PARAM_MP3TYPE;

typedef enum OMX_AUDIO_AACSTREAMFORMATTYPE {
  OMX_AUDIO_AACStreamFormatMP2ADTS = 0,
  OMX_AUDIO_AACStreamFormatMP4ADTS,
  OMX_AUDIO_AACStreamFormatMP4LOAS,
  OMX_AUDIO_AACStreamFormatMP4LATM,
  OMX_AUDIO_AACStreamFormatADIF,
  OMX_AUDIO_AACStreamFormatMP4FF,
  OMX_AUDIO_AACStreamFormatRAW,
  OMX_AUDIO_AACStreamFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AACStreamFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AACStreamFormatMax = 0x7FFFFFFF
} OMX_AUDIO_AACSTREAMFORMATTYPE;

typedef enum OMX_AUDIO_AACPROFILETYPE {
  OMX_AUDIO_AACObjectNull = 0,
  OMX_AUDIO_AACObjectMain = 1,
  OMX_AUDIO_AACObjectLC,
  OMX_AUDIO_AACObjectSSR,
  OMX_AUDIO_AACObjectLTP,
  OMX_AUDIO_AACObjectHE,
  OMX_AUDIO_AACObjectScalable,
  OMX_AUDIO_AACObjectERLC = 17,
  OMX_AUDIO_AACObjectLD = 23,
  OMX_AUDIO_AACObjectHE_PS = 29,
  OMX_AUDIO_AACObjectKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AACObjectVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AACObjectMax = 0x7FFFFFFF
} OMX_AUDIO_AACPROFILETYPE;

typedef struct OMX_AUDIO_PARAM_AACPROFILETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nSampleRate;
  OMX_U32 nBitRate;
  OMX_U32 nAudioBandWidth;
  OMX_U32 nFrameLength;
  OMX_U32 nAACtools;
  OMX_U32 nAACERtools;
  OMX_AUDIO_AACPROFILETYPE eAACProfile;
  OMX_AUDIO_AACSTREAMFORMATTYPE eAACStreamFormat;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
} OMX_AUDIO_PARAM_AACPROFILETYPE;

typedef struct OMX_AUDIO_PARAM_VORBISTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_U32 nMinBitRate;
  OMX_U32 nMaxBitRate;

  OMX_U32 nSampleRate;
  OMX_U32 nAudioBandWidth;
  OMX_S32 nQuality;
  OMX_BOOL bManaged;
  OMX_BOOL bDownmix;
} OMX_AUDIO_PARAM_VORBISTYPE;

typedef enum OMX_AUDIO_WMAFORMATTYPE {
  OMX_AUDIO_WMAFormatUnused = 0,
  OMX_AUDIO_WMAFormat7,
  OMX_AUDIO_WMAFormat8,
  OMX_AUDIO_WMAFormat9,
  OMX_AUDIO_WMAFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_WMAFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_WMAFormatMax = 0x7FFFFFFF
} OMX_AUDIO_WMAFORMATTYPE;

typedef enum OMX_AUDIO_WMAPROFILETYPE {
  OMX_AUDIO_WMAProfileUnused = 0,
  OMX_AUDIO_WMAProfileL1,
  OMX_AUDIO_WMAProfileL2,
  OMX_AUDIO_WMAProfileL3,
  OMX_AUDIO_WMAProfileKhronosExtensions = 0x6F000000,
  OMX_AUDIO_WMAProfileVendorStartUnused = 0x7F000000,
  OMX_AUDIO_WMAProfileMax = 0x7FFFFFFF
} OMX_AUDIO_WMAPROFILETYPE;

typedef struct OMX_AUDIO_PARAM_WMATYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U16 nChannels;
  OMX_U32 nBitRate;
  OMX_AUDIO_WMAFORMATTYPE eFormat;
  OMX_AUDIO_WMAPROFILETYPE eProfile;
  OMX_U32 nSamplingRate;
  OMX_U16 nBlockAlign;
  OMX_U16 nEncodeOptions;
  OMX_U32 nSuperBlockAlign;
} OMX_AUDIO_PARAM_WMATYPE;

typedef enum OMX_AUDIO_RAFORMATTYPE {
  OMX_AUDIO_RAFormatUnused = 0,
  OMX_AUDIO_RA8,
  OMX_AUDIO_RA9,
  OMX_AUDIO_RA10_AAC,
  OMX_AUDIO_RA10_CODEC,
  OMX_AUDIO_RA10_LOSSLESS,
  OMX_AUDIO_RA10_MULTICHANNEL,
  OMX_AUDIO_RA10_VOICE,
  OMX_AUDIO_RAFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_RAFormatVendorStartUnused = 0x7F000000,
  OMX_VIDEO_RAFormatMax = 0x7FFFFFFF
} OMX_AUDIO_RAFORMATTYPE;

typedef struct OMX_AUDIO_PARAM_RATYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nSamplingRate;
  OMX_U32 nBitsPerFrame;
  OMX_U32 nSamplePerFrame;
  OMX_U32 nCouplingQuantBits;
  OMX_U32 nCouplingStartRegion;
  OMX_U32 nNumRegions;
  OMX_AUDIO_RAFORMATTYPE eFormat;
} OMX_AUDIO_PARAM_RATYPE;

typedef enum OMX_AUDIO_SBCALLOCMETHODTYPE {
  OMX_AUDIO_SBCAllocMethodLoudness,
  OMX_AUDIO_SBCAllocMethodSNR,
  OMX_AUDIO_SBCAllocMethodKhronosExtensions = 0x6F000000,
  OMX_AUDIO_SBCAllocMethodVendorStartUnused = 0x7F000000,
  OMX_AUDIO_SBCAllocMethodMax = 0x7FFFFFFF
} OMX_AUDIO_SBCALLOCMETHODTYPE;

typedef struct OMX_AUDIO_PARAM_SBCTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_U32 nSampleRate;
  OMX_U32 nBlocks;
  OMX_U32 nSubbands;
  OMX_U32 nBitPool;
  OMX_BOOL bEnableBitrate;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
  OMX_AUDIO_SBCALLOCMETHODTYPE eSBCAllocType;
} OMX_AUDIO_PARAM_SBCTYPE;

typedef struct OMX_AUDIO_PARAM_ADPCMTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitsPerSample;
  OMX_U32 nSampleRate;
} OMX_AUDIO_PARAM_ADPCMTYPE;

typedef enum OMX_AUDIO_G723RATE {
  OMX_AUDIO_G723ModeUnused = 0,
  OMX_AUDIO_G723ModeLow,
  OMX_AUDIO_G723ModeHigh,
  OMX_AUDIO_G723ModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_G723ModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_G723ModeMax = 0x7FFFFFFF
} OMX_AUDIO_G723RATE;

typedef struct OMX_AUDIO_PARAM_G723TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_AUDIO_G723RATE eBitRate;
  OMX_BOOL bHiPassFilter;
  OMX_BOOL bPostFilter;
} OMX_AUDIO_PARAM_G723TYPE;

typedef enum OMX_AUDIO_G726MODE {
  OMX_AUDIO_G726ModeUnused = 0,
  OMX_AUDIO_G726Mode16,
  OMX_AUDIO_G726Mode24,
  OMX_AUDIO_G726Mode32,
  OMX_AUDIO_G726Mode40,
  OMX_AUDIO_G726ModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_G726ModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_G726ModeMax = 0x7FFFFFFF
} OMX_AUDIO_G726MODE;

typedef struct OMX_AUDIO_PARAM_G726TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_AUDIO_G726MODE eG726Mode;
} OMX_AUDIO_PARAM_G726TYPE;

typedef enum OMX_AUDIO_G729TYPE {
  OMX_AUDIO_G729 = 0,
  OMX_AUDIO_G729A,
  OMX_AUDIO_G729B,
  OMX_AUDIO_G729AB,
  OMX_AUDIO_G729KhronosExtensions = 0x6F000000,
  OMX_AUDIO_G729VendorStartUnused = 0x7F000000,
  OMX_AUDIO_G729Max = 0x7FFFFFFF
} OMX_AUDIO_G729TYPE;

typedef struct OMX_AUDIO_PARAM_G729TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_AUDIO_G729TYPE eBitType;
} OMX_AUDIO_PARAM_G729TYPE;

typedef enum OMX_AUDIO_AMRFRAMEFORMATTYPE {
  OMX_AUDIO_AMRFrameFormatConformance = 0,
  OMX_AUDIO_AMRFrameFormatIF1,
  OMX_AUDIO_AMRFrameFormatIF2,
  OMX_AUDIO_AMRFrameFormatFSF,
  OMX_AUDIO_AMRFrameFormatRTPPayload,
  OMX_AUDIO_AMRFrameFormatITU,
  OMX_AUDIO_AMRFrameFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AMRFrameFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AMRFrameFormatMax = 0x7FFFFFFF
} OMX_AUDIO_AMRFRAMEFORMATTYPE;

typedef enum OMX_AUDIO_AMRBANDMODETYPE {
  OMX_AUDIO_AMRBandModeUnused = 0,
  OMX_AUDIO_AMRBandModeNB0,
  OMX_AUDIO_AMRBandModeNB1,
  OMX_AUDIO_AMRBandModeNB2,
  OMX_AUDIO_AMRBandModeNB3,
  OMX_AUDIO_AMRBandModeNB4,
  OMX_AUDIO_AMRBandModeNB5,
  OMX_AUDIO_AMRBandModeNB6,
  OMX_AUDIO_AMRBandModeNB7,
  OMX_AUDIO_AMRBandModeWB0,
  OMX_AUDIO_AMRBandModeWB1,
  OMX_AUDIO_AMRBandModeWB2,
  OMX_AUDIO_AMRBandModeWB3,
  OMX_AUDIO_AMRBandModeWB4,
  OMX_AUDIO_AMRBandModeWB5,
  OMX_AUDIO_AMRBandModeWB6,
  OMX_AUDIO_AMRBandModeWB7,
  OMX_AUDIO_AMRBandModeWB8,
  OMX_AUDIO_AMRBandModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AMRBandModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AMRBandModeMax = 0x7FFFFFFF
} OMX_AUDIO_AMRBANDMODETYPE;

typedef enum OMX_AUDIO_AMRDTXMODETYPE {
  OMX_AUDIO_AMRDTXModeOff = 0,
  OMX_AUDIO_AMRDTXModeOnVAD1,
  OMX_AUDIO_AMRDTXModeOnVAD2,
  OMX_AUDIO_AMRDTXModeOnAuto,

  OMX_AUDIO_AMRDTXasEFR,

  OMX_AUDIO_AMRDTXModeKhronosExtensions = 0x6F000000,
  OMX_AUDIO_AMRDTXModeVendorStartUnused = 0x7F000000,
  OMX_AUDIO_AMRDTXModeMax = 0x7FFFFFFF
} OMX_AUDIO_AMRDTXMODETYPE;

typedef struct OMX_AUDIO_PARAM_AMRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_AUDIO_AMRBANDMODETYPE eAMRBandMode;
  OMX_AUDIO_AMRDTXMODETYPE eAMRDTXMode;
  OMX_AUDIO_AMRFRAMEFORMATTYPE eAMRFrameFormat;
} OMX_AUDIO_PARAM_AMRTYPE;

typedef struct OMX_AUDIO_PARAM_GSMFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_GSMFRTYPE;

typedef struct OMX_AUDIO_PARAM_GSMHRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_GSMHRTYPE;

typedef struct OMX_AUDIO_PARAM_GSMEFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_GSMEFRTYPE;

typedef struct OMX_AUDIO_PARAM_TDMAFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_TDMAFRTYPE;

typedef struct OMX_AUDIO_PARAM_TDMAEFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_TDMAEFRTYPE;

typedef struct OMX_AUDIO_PARAM_PDCFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_PDCFRTYPE;

typedef struct OMX_AUDIO_PARAM_PDCEFRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_PDCEFRTYPE;

typedef struct OMX_AUDIO_PARAM_PDCHRTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_BOOL bDTX;
  OMX_BOOL bHiPassFilter;
} OMX_AUDIO_PARAM_PDCHRTYPE;

typedef enum OMX_AUDIO_CDMARATETYPE {
  OMX_AUDIO_CDMARateBlank = 0,
  OMX_AUDIO_CDMARateFull,
  OMX_AUDIO_CDMARateHalf,
  OMX_AUDIO_CDMARateQuarter,
  OMX_AUDIO_CDMARateEighth,
  OMX_AUDIO_CDMARateErasure,
  OMX_AUDIO_CDMARateKhronosExtensions = 0x6F000000,
  OMX_AUDIO_CDMARateVendorStartUnused = 0x7F000000,
  OMX_AUDIO_CDMARateMax = 0x7FFFFFFF
} OMX_AUDIO_CDMARATETYPE;

typedef struct OMX_AUDIO_PARAM_QCELP8TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nBitRate;
  OMX_AUDIO_CDMARATETYPE eCDMARate;
  OMX_U32 nMinBitRate;
  OMX_U32 nMaxBitRate;
} OMX_AUDIO_PARAM_QCELP8TYPE;

typedef struct OMX_AUDIO_PARAM_QCELP13TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_AUDIO_CDMARATETYPE eCDMARate;
  OMX_U32 nMinBitRate;
  OMX_U32 nMaxBitRate;
} OMX_AUDIO_PARAM_QCELP13TYPE;

typedef struct OMX_AUDIO_PARAM_EVRCTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_AUDIO_CDMARATETYPE eCDMARate;
  OMX_BOOL bRATE_REDUCon;
  OMX_U32 nMinBitRate;
  OMX_U32 nMaxBitRate;
  OMX_BOOL bHiPassFilter;
  OMX_BOOL bNoiseSuppressor;
  OMX_BOOL bPostFilter;
} OMX_AUDIO_PARAM_EVRCTYPE;

typedef struct OMX_AUDIO_PARAM_SMVTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_AUDIO_CDMARATETYPE eCDMARate;
  OMX_BOOL bRATE_REDUCon;
  OMX_U32 nMinBitRate;
  OMX_U32 nMaxBitRate;
  OMX_BOOL bHiPassFilter;
  OMX_BOOL bNoiseSuppressor;
  OMX_BOOL bPostFilter;
} OMX_AUDIO_PARAM_SMVTYPE;

typedef enum OMX_AUDIO_MIDIFORMATTYPE {
  OMX_AUDIO_MIDIFormatUnknown = 0,
  OMX_AUDIO_MIDIFormatSMF0,
  OMX_AUDIO_MIDIFormatSMF1,
  OMX_AUDIO_MIDIFormatSMF2,
  OMX_AUDIO_MIDIFormatSPMIDI,
  OMX_AUDIO_MIDIFormatXMF0,
  OMX_AUDIO_MIDIFormatXMF1,
  OMX_AUDIO_MIDIFormatMobileXMF,
  OMX_AUDIO_MIDIFormatKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MIDIFormatVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MIDIFormatMax = 0x7FFFFFFF
} OMX_AUDIO_MIDIFORMATTYPE;

typedef struct OMX_AUDIO_PARAM_MIDITYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nFileSize;
  OMX_BU32 sMaxPolyphony;
  OMX_BOOL bLoadDefaultSound;
  OMX_AUDIO_MIDIFORMATTYPE eMidiFormat;
} OMX_AUDIO_PARAM_MIDITYPE;

typedef enum OMX_AUDIO_MIDISOUNDBANKTYPE {
  OMX_AUDIO_MIDISoundBankUnused = 0,
  OMX_AUDIO_MIDISoundBankDLS1,
  OMX_AUDIO_MIDISoundBankDLS2,
  OMX_AUDIO_MIDISoundBankMobileDLSBase,
  OMX_AUDIO_MIDISoundBankMobileDLSPlusOptions,
  OMX_AUDIO_MIDISoundBankKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MIDISoundBankVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MIDISoundBankMax = 0x7FFFFFFF
} OMX_AUDIO_MIDISOUNDBANKTYPE;

typedef enum OMX_AUDIO_MIDISOUNDBANKLAYOUTTYPE {
  OMX_AUDIO_MIDISoundBankLayoutUnused = 0,
  OMX_AUDIO_MIDISoundBankLayoutGM,
  OMX_AUDIO_MIDISoundBankLayoutGM2,
  OMX_AUDIO_MIDISoundBankLayoutUser,
  OMX_AUDIO_MIDISoundBankLayoutKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MIDISoundBankLayoutVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MIDISoundBankLayoutMax = 0x7FFFFFFF
} OMX_AUDIO_MIDISOUNDBANKLAYOUTTYPE;

typedef struct OMX_AUDIO_PARAM_MIDILOADUSERSOUNDTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nDLSIndex;
  OMX_U32 nDLSSize;
  OMX_PTR pDLSData;
  OMX_AUDIO_MIDISOUNDBANKTYPE eMidiSoundBank;
  OMX_AUDIO_MIDISOUNDBANKLAYOUTTYPE eMidiSoundBankLayout;
} OMX_AUDIO_PARAM_MIDILOADUSERSOUNDTYPE;

typedef struct OMX_AUDIO_CONFIG_MIDIIMMEDIATEEVENTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nMidiEventSize;
  OMX_U8 nMidiEvents[1];
} OMX_AUDIO_CONFIG_MIDIIMMEDIATEEVENTTYPE;

typedef struct OMX_AUDIO_CONFIG_MIDISOUNDBANKPROGRAMTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannel;
  OMX_U16 nIDProgram;
  OMX_U16 nIDSoundBank;
  OMX_U32 nUserSoundBankIndex;
} OMX_AUDIO_CONFIG_MIDISOUNDBANKPROGRAMTYPE;

typedef struct OMX_AUDIO_CONFIG_MIDICONTROLTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BS32 sPitchTransposition;
  OMX_BU32 sPlayBackRate;
  OMX_BU32 sTempo;
  OMX_U32 nMaxPolyphony;
  OMX_U32 nNumRepeat;
  OMX_U32 nStopTime;
  OMX_U16 nChannelMuteMask;
  OMX_U16 nChannelSoloMask;
  OMX_U32 nTrack0031MuteMask;
  OMX_U32 nTrack3263MuteMask;
  OMX_U32 nTrack0031SoloMask;
  OMX_U32 nTrack3263SoloMask;

} OMX_AUDIO_CONFIG_MIDICONTROLTYPE;

typedef enum OMX_AUDIO_MIDIPLAYBACKSTATETYPE {
  OMX_AUDIO_MIDIPlayBackStateUnknown = 0,
  OMX_AUDIO_MIDIPlayBackStateClosedEngaged,
  OMX_AUDIO_MIDIPlayBackStateParsing,
  OMX_AUDIO_MIDIPlayBackStateOpenEngaged,
  OMX_AUDIO_MIDIPlayBackStatePlaying,
  OMX_AUDIO_MIDIPlayBackStatePlayingPartially,
  OMX_AUDIO_MIDIPlayBackStatePlayingSilently,
  OMX_AUDIO_MIDIPlayBackStateKhronosExtensions = 0x6F000000,
  OMX_AUDIO_MIDIPlayBackStateVendorStartUnused = 0x7F000000,
  OMX_AUDIO_MIDIPlayBackStateMax = 0x7FFFFFFF
} OMX_AUDIO_MIDIPLAYBACKSTATETYPE;

typedef struct OMX_AUDIO_CONFIG_MIDISTATUSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U16 nNumTracks;
  OMX_U32 nDuration;
  OMX_U32 nPosition;
  OMX_BOOL bVibra;
  OMX_U32 nNumMetaEvents;
  OMX_U32 nNumActiveVoices;
  OMX_AUDIO_MIDIPLAYBACKSTATETYPE eMIDIPlayBackState;
} OMX_AUDIO_CONFIG_MIDISTATUSTYPE;

typedef struct OMX_AUDIO_CONFIG_MIDIMETAEVENTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_U8 nMetaEventType;
  OMX_U32 nMetaEventSize;
  OMX_U32 nTrack;
  OMX_U32 nPosition;
} OMX_AUDIO_CONFIG_MIDIMETAEVENTTYPE;

typedef struct OMX_AUDIO_CONFIG_MIDIMETAEVENTDATATYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_U32 nMetaEventSize;
  OMX_U8 nData[1];
} OMX_AUDIO_CONFIG__MIDIMETAEVENTDATATYPE;

typedef struct OMX_AUDIO_CONFIG_VOLUMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bLinear;
  OMX_BS32 sVolume;
} OMX_AUDIO_CONFIG_VOLUMETYPE;

typedef struct OMX_AUDIO_CONFIG_CHANNELVOLUMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannel;
  OMX_BOOL bLinear;
  OMX_BS32 sVolume;
  OMX_BOOL bIsMIDI;
} OMX_AUDIO_CONFIG_CHANNELVOLUMETYPE;

typedef struct OMX_AUDIO_CONFIG_BALANCETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nBalance;
} OMX_AUDIO_CONFIG_BALANCETYPE;

typedef struct OMX_AUDIO_CONFIG_MUTETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bMute;
} OMX_AUDIO_CONFIG_MUTETYPE;

typedef struct OMX_AUDIO_CONFIG_CHANNELMUTETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannel;
  OMX_BOOL bMute;
  OMX_BOOL bIsMIDI;
} OMX_AUDIO_CONFIG_CHANNELMUTETYPE;

typedef struct OMX_AUDIO_CONFIG_LOUDNESSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bLoudness;
} OMX_AUDIO_CONFIG_LOUDNESSTYPE;

typedef struct OMX_AUDIO_CONFIG_BASSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_S32 nBass;
} OMX_AUDIO_CONFIG_BASSTYPE;

typedef struct OMX_AUDIO_CONFIG_TREBLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_S32 nTreble;
} OMX_AUDIO_CONFIG_TREBLETYPE;

typedef struct OMX_AUDIO_CONFIG_EQUALIZERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_BU32 sBandIndex;
  OMX_BU32 sCenterFreq;
  OMX_BS32 sBandLevel;
} OMX_AUDIO_CONFIG_EQUALIZERTYPE;

typedef enum OMX_AUDIO_STEREOWIDENINGTYPE {
  OMX_AUDIO_StereoWideningHeadphones,
  OMX_AUDIO_StereoWideningLoudspeakers,
  OMX_AUDIO_StereoWideningKhronosExtensions = 0x6F000000,
  OMX_AUDIO_StereoWideningVendorStartUnused = 0x7F000000,
  OMX_AUDIO_StereoWideningMax = 0x7FFFFFFF
} OMX_AUDIO_STEREOWIDENINGTYPE;

typedef struct OMX_AUDIO_CONFIG_STEREOWIDENINGTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_AUDIO_STEREOWIDENINGTYPE eWideningType;
  OMX_U32 nStereoWidening;
} OMX_AUDIO_CONFIG_STEREOWIDENINGTYPE;

typedef struct OMX_AUDIO_CONFIG_CHORUSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_BU32 sDelay;
  OMX_BU32 sModulationRate;
  OMX_U32 nModulationDepth;
  OMX_BU32 nFeedback;
} OMX_AUDIO_CONFIG_CHORUSTYPE;

typedef struct OMX_AUDIO_CONFIG_REVERBERATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_BS32 sRoomLevel;
  OMX_BS32 sRoomHighFreqLevel;
  OMX_BS32 sReflectionsLevel;
  OMX_BU32 sReflectionsDelay;
  OMX_BS32 sReverbLevel;
  OMX_BU32 sReverbDelay;
  OMX_BU32 sDecayTime;
  OMX_BU32 nDecayHighFreqRatio;
  OMX_U32 nDensity;
  OMX_U32 nDiffusion;
  OMX_BU32 sReferenceHighFreq;

} OMX_AUDIO_CONFIG_REVERBERATIONTYPE;

typedef enum OMX_AUDIO_ECHOCANTYPE {
  OMX_AUDIO_EchoCanOff = 0,
  OMX_AUDIO_EchoCanNormal,
  OMX_AUDIO_EchoCanHFree,
  OMX_AUDIO_EchoCanCarKit,
  OMX_AUDIO_EchoCanKhronosExtensions = 0x6F000000,
  OMX_AUDIO_EchoCanVendorStartUnused = 0x7F000000,
  OMX_AUDIO_EchoCanMax = 0x7FFFFFFF
} OMX_AUDIO_ECHOCANTYPE;

typedef struct OMX_AUDIO_CONFIG_ECHOCANCELATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_AUDIO_ECHOCANTYPE eEchoCancelation;
} OMX_AUDIO_CONFIG_ECHOCANCELATIONTYPE;

typedef struct OMX_AUDIO_CONFIG_NOISEREDUCTIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bNoiseReduction;
} OMX_AUDIO_CONFIG_NOISEREDUCTIONTYPE;

/* ---- OMX_IVCommon.h ---- */

typedef enum OMX_COLOR_FORMATTYPE {
  OMX_COLOR_FormatUnused,
  OMX_COLOR_FormatMonochrome,
  OMX_COLOR_Format8bitRGB332,
  OMX_COLOR_Format12bitRGB444,
  OMX_COLOR_Format16bitARGB4444,
  OMX_COLOR_Format16bitARGB1555,
  OMX_COLOR_Format16bitRGB565,
  OMX_COLOR_Format16bitBGR565,
  OMX_COLOR_Format18bitRGB666,
  OMX_COLOR_Format18bitARGB1665,
  OMX_COLOR_Format19bitARGB1666,
  OMX_COLOR_Format24bitRGB888,
  OMX_COLOR_Format24bitBGR888,
  OMX_COLOR_Format24bitARGB1887,
  OMX_COLOR_Format25bitARGB1888,
  OMX_COLOR_Format32bitBGRA8888,
  OMX_COLOR_Format32bitARGB8888,
  OMX_COLOR_FormatYUV411Planar,
  OMX_COLOR_FormatYUV411PackedPlanar,
  OMX_COLOR_FormatYUV420Planar,
  OMX_COLOR_FormatYUV420PackedPlanar,
  OMX_COLOR_FormatYUV420SemiPlanar,
  OMX_COLOR_FormatYUV422Planar,
  OMX_COLOR_FormatYUV422PackedPlanar,
  OMX_COLOR_FormatYUV422SemiPlanar,
  OMX_COLOR_FormatYCbYCr,
  OMX_COLOR_FormatYCrYCb,
  OMX_COLOR_FormatCbYCrY,
  OMX_COLOR_FormatCrYCbY,
  OMX_COLOR_FormatYUV444Interleaved,
  OMX_COLOR_FormatRawBayer8bit,
  OMX_COLOR_FormatRawBayer10bit,
  OMX_COLOR_FormatRawBayer8bitcompressed,
  OMX_COLOR_FormatL2,
  OMX_COLOR_FormatL4,
  OMX_COLOR_FormatL8,
  OMX_COLOR_FormatL16,
  OMX_COLOR_FormatL24,
  OMX_COLOR_FormatL32,
  OMX_COLOR_FormatYUV420PackedSemiPlanar,
  OMX_COLOR_FormatYUV422PackedSemiPlanar,
  OMX_COLOR_Format18BitBGR666,
  OMX_COLOR_Format24BitARGB6666,
  OMX_COLOR_Format24BitABGR6666,
  OMX_COLOR_FormatKhronosExtensions = 0x6F000000,
  OMX_COLOR_FormatVendorStartUnused = 0x7F000000,
  OMX_COLOR_FormatMax = 0x7FFFFFFF
} OMX_COLOR_FORMATTYPE;

typedef struct OMX_CONFIG_COLORCONVERSIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 xColorMatrix[3][3];
  OMX_S32 xColorOffset[4];
} OMX_CONFIG_COLORCONVERSIONTYPE;

typedef struct OMX_CONFIG_SCALEFACTORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 xWidth;
  OMX_S32 xHeight;
} OMX_CONFIG_SCALEFACTORTYPE;

typedef enum OMX_IMAGEFILTERTYPE {
  OMX_ImageFilterNone,
  OMX_ImageFilterNoise,
  OMX_ImageFilterEmboss,
  OMX_ImageFilterNegative,
  OMX_ImageFilterSketch,
  OMX_ImageFilterOilPaint,
  OMX_ImageFilterHatch,
  OMX_ImageFilterGpen,
  OMX_ImageFilterAntialias,
  OMX_ImageFilterDeRing,
  OMX_ImageFilterSolarize,
  OMX_ImageFilterKhronosExtensions = 0x6F000000,
  OMX_ImageFilterVendorStartUnused = 0x7F000000,
  OMX_ImageFilterMax = 0x7FFFFFFF
} OMX_IMAGEFILTERTYPE;

typedef struct OMX_CONFIG_IMAGEFILTERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_IMAGEFILTERTYPE eImageFilter;
} OMX_CONFIG_IMAGEFILTERTYPE;

typedef struct OMX_CONFIG_COLORENHANCEMENTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bColorEnhancement;
  OMX_U8 nCustomizedU;
  OMX_U8 nCustomizedV;
} OMX_CONFIG_COLORENHANCEMENTTYPE;

typedef struct OMX_CONFIG_COLORKEYTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nARGBColor;
  OMX_U32 nARGBMask;
} OMX_CONFIG_COLORKEYTYPE;

typedef enum OMX_COLORBLENDTYPE {
  OMX_ColorBlendNone,
  OMX_ColorBlendAlphaConstant,
  OMX_ColorBlendAlphaPerPixel,
  OMX_ColorBlendAlternate,
  OMX_ColorBlendAnd,
  OMX_ColorBlendOr,
  OMX_ColorBlendInvert,
  OMX_ColorBlendKhronosExtensions = 0x6F000000,
  OMX_ColorBlendVendorStartUnused = 0x7F000000,
  OMX_ColorBlendMax = 0x7FFFFFFF
} OMX_COLORBLENDTYPE;

typedef struct OMX_CONFIG_COLORBLENDTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nRGBAlphaConstant;
  OMX_COLORBLENDTYPE eColorBlend;
} OMX_CONFIG_COLORBLENDTYPE;

typedef struct OMX_FRAMESIZETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nWidth;
  OMX_U32 nHeight;
} OMX_FRAMESIZETYPE;

typedef struct OMX_CONFIG_ROTATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nRotation;
} OMX_CONFIG_ROTATIONTYPE;

typedef enum OMX_MIRRORTYPE {
  OMX_MirrorNone = 0,
  OMX_MirrorVertical,
  OMX_MirrorHorizontal,
  OMX_MirrorBoth,
  OMX_MirrorKhronosExtensions = 0x6F000000,
  OMX_MirrorVendorStartUnused = 0x7F000000,
  OMX_MirrorMax = 0x7FFFFFFF
} OMX_MIRRORTYPE;

typedef struct OMX_CONFIG_MIRRORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_MIRRORTYPE eMirror;
} OMX_CONFIG_MIRRORTYPE;

typedef struct OMX_CONFIG_POINTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nX;
  OMX_S32 nY;
} OMX_CONFIG_POINTTYPE;

typedef struct OMX_CONFIG_RECTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nLeft;
  OMX_S32 nTop;
  OMX_U32 nWidth;
  OMX_U32 nHeight;
} OMX_CONFIG_RECTTYPE;

typedef struct OMX_PARAM_DEBLOCKINGTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bDeblocking;
} OMX_PARAM_DEBLOCKINGTYPE;

typedef struct OMX_CONFIG_FRAMESTABTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bStab;
} OMX_CONFIG_FRAMESTABTYPE;

typedef enum OMX_WHITEBALCONTROLTYPE {
  OMX_WhiteBalControlOff = 0,
  OMX_WhiteBalControlAuto,
  OMX_WhiteBalControlSunLight,
  OMX_WhiteBalControlCloudy,
  OMX_WhiteBalControlShade,
  OMX_WhiteBalControlTungsten,
  OMX_WhiteBalControlFluorescent,
  OMX_WhiteBalControlIncandescent,
  OMX_WhiteBalControlFlash,
  OMX_WhiteBalControlHorizon,
  OMX_WhiteBalControlKhronosExtensions = 0x6F000000,
  OMX_WhiteBalControlVendorStartUnused = 0x7F000000,
  OMX_WhiteBalControlMax = 0x7FFFFFFF
} OMX_WHITEBALCONTROLTYPE;

typedef struct OMX_CONFIG_WHITEBALCONTROLTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_WHITEBALCONTROLTYPE eWhiteBalControl;
} OMX_CONFIG_WHITEBALCONTROLTYPE;

typedef enum OMX_EXPOSURECONTROLTYPE {
  OMX_ExposureControlOff = 0,
  OMX_ExposureControlAuto,
  OMX_ExposureControlNight,
  OMX_ExposureControlBackLight,
  OMX_ExposureControlSpotLight,
  OMX_ExposureControlSports,
  OMX_ExposureControlSnow,
  OMX_ExposureControlBeach,
  OMX_ExposureControlLargeAperture,
  OMX_ExposureControlSmallApperture,
  OMX_ExposureControlKhronosExtensions = 0x6F000000,
  OMX_ExposureControlVendorStartUnused = 0x7F000000,
  OMX_ExposureControlMax = 0x7FFFFFFF
} OMX_EXPOSURECONTROLTYPE;

typedef struct OMX_CONFIG_EXPOSURECONTROLTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_EXPOSURECONTROLTYPE eExposureControl;
} OMX_CONFIG_EXPOSURECONTROLTYPE;

typedef struct OMX_PARAM_SENSORMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nFrameRate;
  OMX_BOOL bOneShot;
  OMX_FRAMESIZETYPE sFrameSize;
} OMX_PARAM_SENSORMODETYPE;

typedef struct OMX_CONFIG_CONTRASTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nContrast;
} OMX_CONFIG_CONTRASTTYPE;

typedef struct OMX_CONFIG_BRIGHTNESSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nBrightness;
} OMX_CONFIG_BRIGHTNESSTYPE;

typedef struct OMX_CONFIG_BACKLIGHTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nBacklight;
  OMX_U32 nTimeout;
} OMX_CONFIG_BACKLIGHTTYPE;

typedef struct OMX_CONFIG_GAMMATYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nGamma;
} OMX_CONFIG_GAMMATYPE;

typedef struct OMX_CONFIG_SATURATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nSaturation;
} OMX_CONFIG_SATURATIONTYPE;

typedef struct OMX_CONFIG_LIGHTNESSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_S32 nLightness;
} OMX_CONFIG_LIGHTNESSTYPE;

typedef struct OMX_CONFIG_PLANEBLENDTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nDepth;
  OMX_U32 nAlpha;
} OMX_CONFIG_PLANEBLENDTYPE;

typedef struct OMX_PARAM_INTERLEAVETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnable;
  OMX_U32 nInterleavePortIndex;
} OMX_PARAM_INTERLEAVETYPE;

typedef enum OMX_TRANSITIONEFFECTTYPE {
  OMX_EffectNone,
  OMX_EffectFadeFromBlack,
  OMX_EffectFadeToBlack,
  OMX_EffectUnspecifiedThroughConstantColor,
  OMX_EffectDissolve,
  OMX_EffectWipe,
  OMX_EffectUnspecifiedMixOfTwoScenes,
  OMX_EffectKhronosExtensions = 0x6F000000,
  OMX_EffectVendorStartUnused = 0x7F000000,
  OMX_EffectMax = 0x7FFFFFFF
} OMX_TRANSITIONEFFECTTYPE;

typedef struct OMX_CONFIG_TRANSITIONEFFECTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_TRANSITIONEFFECTTYPE eEffect;
} OMX_CONFIG_TRANSITIONEFFECTTYPE;

typedef enum OMX_DATAUNITTYPE {
  OMX_DataUnitCodedPicture,
  OMX_DataUnitVideoSegment,
  OMX_DataUnitSeveralSegments,
  OMX_DataUnitArbitraryStreamSection,
  OMX_DataUnitKhronosExtensions = 0x6F000000,
  OMX_DataUnitVendorStartUnused = 0x7F000000,
  OMX_DataUnitMax = 0x7FFFFFFF
} OMX_DATAUNITTYPE;

typedef enum OMX_DATAUNITENCAPSULATIONTYPE {
  OMX_DataEncapsulationElementaryStream,
  OMX_DataEncapsulationGenericPayload,
  OMX_DataEncapsulationRtpPayload,
  OMX_DataEncapsulationKhronosExtensions = 0x6F000000,
  OMX_DataEncapsulationVendorStartUnused = 0x7F000000,
  OMX_DataEncapsulationMax = 0x7FFFFFFF
} OMX_DATAUNITENCAPSULATIONTYPE;

typedef struct OMX_PARAM_DATAUNITTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_DATAUNITTYPE eUnitType;
  OMX_DATAUNITENCAPSULATIONTYPE eEncapsulationType;
} OMX_PARAM_DATAUNITTYPE;

typedef enum OMX_DITHERTYPE {
  OMX_DitherNone,
  OMX_DitherOrdered,
  OMX_DitherErrorDiffusion,
  OMX_DitherOther,
  OMX_DitherKhronosExtensions = 0x6F000000,
  OMX_DitherVendorStartUnused = 0x7F000000,
  OMX_DitherMax = 0x7FFFFFFF
} OMX_DITHERTYPE;

typedef struct OMX_CONFIG_DITHERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_DITHERTYPE eDither;
} OMX_CONFIG_DITHERTYPE;

typedef struct OMX_CONFIG_CAPTUREMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bContinuous;
  OMX_BOOL bFrameLimited;
  OMX_U32 nFrameLimit;
} OMX_CONFIG_CAPTUREMODETYPE;

typedef enum OMX_METERINGTYPE {

  OMX_MeteringModeAverage,
  OMX_MeteringModeSpot,
  OMX_MeteringModeMatrix,

  OMX_MeteringKhronosExtensions = 0x6F000000,
  OMX_MeteringVendorStartUnused = 0x7F000000,
  OMX_EVModeMax = 0x7fffffff
} OMX_METERINGTYPE;

typedef struct OMX_CONFIG_EXPOSUREVALUETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_METERINGTYPE eMetering;
  OMX_S32 xEVCompensation;
  OMX_U32 nApertureFNumber;
  OMX_BOOL bAutoAperture;
  OMX_U32 nShutterSpeedMsec;
  OMX_BOOL bAutoShutterSpeed;
  OMX_U32 nSensitivity;
  OMX_BOOL bAutoSensitivity;
} OMX_CONFIG_EXPOSUREVALUETYPE;

typedef struct OMX_CONFIG_FOCUSREGIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bCenter;
  OMX_BOOL bLeft;
  OMX_BOOL bRight;
  OMX_BOOL bTop;
  OMX_BOOL bBottom;
  OMX_BOOL bTopLeft;
  OMX_BOOL bTopRight;
  OMX_BOOL bBottomLeft;
  OMX_BOOL bBottomRight;
} OMX_CONFIG_FOCUSREGIONTYPE;

typedef enum OMX_FOCUSSTATUSTYPE {
  OMX_FocusStatusOff = 0,
  OMX_FocusStatusRequest,
  OMX_FocusStatusReached,
  OMX_FocusStatusUnableToReach,
  OMX_FocusStatusLost,
  OMX_FocusStatusKhronosExtensions = 0x6F000000,
  OMX_FocusStatusVendorStartUnused = 0x7F000000,
  OMX_FocusStatusMax = 0x7FFFFFFF
} OMX_FOCUSSTATUSTYPE;

typedef struct OMX_PARAM_FOCUSSTATUSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_FOCUSSTATUSTYPE eFocusStatus;
  OMX_BOOL bCenterStatus;
  OMX_BOOL bLeftStatus;
  OMX_BOOL bRightStatus;
  OMX_BOOL bTopStatus;
  OMX_BOOL bBottomStatus;
  OMX_BOOL bTopLeftStatus;
  OMX_BOOL bTopRightStatus;
  OMX_BOOL bBottomLeftStatus;
  OMX_BOOL bBottomRightStatus;
} OMX_PARAM_FOCUSSTATUSTYPE;

/* ---- OMX_Image.h ---- */

typedef enum OMX_IMAGE_CODINGTYPE {
  OMX_IMAGE_CodingUnused,
  OMX_IMAGE_CodingAutoDetect,
  OMX_IMAGE_CodingJPEG,
  OMX_IMAGE_CodingJPEG2K,
  OMX_IMAGE_CodingEXIF,
  OMX_IMAGE_CodingTIFF,
  OMX_IMAGE_CodingGIF,
  OMX_IMAGE_CodingPNG,
  OMX_IMAGE_CodingLZW,
  OMX_IMAGE_CodingBMP,
  OMX_IMAGE_CodingKhronosExtensions = 0x6F000000,
  OMX_IMAGE_CodingVendorStartUnused = 0x7F000000,
  OMX_IMAGE_CodingMax = 0x7FFFFFFF
} OMX_IMAGE_CODINGTYPE;

typedef struct OMX_IMAGE_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_BOOL bFlagErrorConcealment;
  OMX_IMAGE_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
} OMX_IMAGE_PORTDEFINITIONTYPE;

typedef struct OMX_IMAGE_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_IMAGE_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
} OMX_IMAGE_PARAM_PORTFORMATTYPE;

typedef enum OMX_IMAGE_FLASHCONTROLTYPE {
  OMX_IMAGE_FlashControlOn = 0,
  OMX_IMAGE_FlashControlOff,
  OMX_IMAGE_FlashControlAuto,
  OMX_IMAGE_FlashControlRedEyeReduction,
  OMX_IMAGE_FlashControlFillin,
  OMX_IMAGE_FlashControlTorch,
  OMX_IMAGE_FlashControlKhronosExtensions = 0x6F000000,
  OMX_IMAGE_FlashControlVendorStartUnused = 0x7F000000,
  OMX_IMAGE_FlashControlMax = 0x7FFFFFFF
} OMX_IMAGE_FLASHCONTROLTYPE;

typedef struct OMX_IMAGE_PARAM_FLASHCONTROLTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_IMAGE_FLASHCONTROLTYPE eFlashControl;
} OMX_IMAGE_PARAM_FLASHCONTROLTYPE;

typedef enum OMX_IMAGE_FOCUSCONTROLTYPE {
  OMX_IMAGE_FocusControlOn = 0,
  OMX_IMAGE_FocusControlOff,
  OMX_IMAGE_FocusControlAuto,
  OMX_IMAGE_FocusControlAutoLock,
  OMX_IMAGE_FocusControlKhronosExtensions = 0x6F000000,
  OMX_IMAGE_FocusControlVendorStartUnused = 0x7F000000,
  OMX_IMAGE_FocusControlMax = 0x7FFFFFFF
} OMX_IMAGE_FOCUSCONTROLTYPE;

typedef struct OMX_IMAGE_CONFIG_FOCUSCONTROLTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_IMAGE_FOCUSCONTROLTYPE eFocusControl;
  OMX_U32 nFocusSteps;
  OMX_U32 nFocusStepIndex;
} OMX_IMAGE_CONFIG_FOCUSCONTROLTYPE;

typedef struct OMX_IMAGE_PARAM_QFACTORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nQFactor;
} OMX_IMAGE_PARAM_QFACTORTYPE;

typedef enum OMX_IMAGE_QUANTIZATIONTABLETYPE {
  OMX_IMAGE_QuantizationTableLuma = 0,
  OMX_IMAGE_QuantizationTableChroma,
  OMX_IMAGE_QuantizationTableChromaCb,
  OMX_IMAGE_QuantizationTableChromaCr,
  OMX_IMAGE_QuantizationTableKhronosExtensions = 0x6F000000,
  OMX_IMAGE_QuantizationTableVendorStartUnused = 0x7F000000,
  OMX_IMAGE_QuantizationTableMax = 0x7FFFFFFF
} OMX_IMAGE_QUANTIZATIONTABLETYPE;

typedef struct OMX_IMAGE_PARAM_QUANTIZATIONTABLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_IMAGE_QUANTIZATIONTABLETYPE eQuantizationTable;
  OMX_U8 nQuantizationMatrix[64];
} OMX_IMAGE_PARAM_QUANTIZATIONTABLETYPE;

typedef enum OMX_IMAGE_HUFFMANTABLETYPE {
  OMX_IMAGE_HuffmanTableAC = 0,
  OMX_IMAGE_HuffmanTableDC,
  OMX_IMAGE_HuffmanTableACLuma,
  OMX_IMAGE_HuffmanTableACChroma,
  OMX_IMAGE_HuffmanTableDCLuma,
  OMX_IMAGE_HuffmanTableDCChroma,
  OMX_IMAGE_HuffmanTableKhronosExtensions = 0x6F000000,
  OMX_IMAGE_HuffmanTableVendorStartUnused = 0x7F000000,
  OMX_IMAGE_HuffmanTableMax = 0x7FFFFFFF
} OMX_IMAGE_HUFFMANTABLETYPE;

typedef struct OMX_IMAGE_PARAM_HUFFMANTTABLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_IMAGE_HUFFMANTABLETYPE eHuffmanTable;
  OMX_U8 nNumberOfHuffmanCodeOfLength[16];
  OMX_U8 nHuffmanTable[256];
} OMX_IMAGE_PARAM_HUFFMANTTABLETYPE;

/* ---- OMX_Video.h ---- */

typedef enum OMX_VIDEO_CODINGTYPE {
  OMX_VIDEO_CodingUnused,
  OMX_VIDEO_CodingAutoDetect,
  OMX_VIDEO_CodingMPEG2,
  OMX_VIDEO_CodingH263,
  OMX_VIDEO_CodingMPEG4,
  OMX_VIDEO_CodingWMV,
  OMX_VIDEO_CodingRV,
  OMX_VIDEO_CodingAVC,
  OMX_VIDEO_CodingMJPEG,
  OMX_VIDEO_CodingKhronosExtensions = 0x6F000000,
  OMX_VIDEO_CodingVendorStartUnused = 0x7F000000,
  OMX_VIDEO_CodingMax = 0x7FFFFFFF
} OMX_VIDEO_CODINGTYPE;

typedef struct OMX_VIDEO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_U32 nBitrate;
  OMX_U32 xFramerate;
  OMX_BOOL bFlagErrorConcealment;
  OMX_VIDEO_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
} OMX_VIDEO_PORTDEFINITIONTYPE;

typedef struct OMX_VIDEO_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_VIDEO_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_U32 xFramerate;
} OMX_VIDEO_PARAM_PORTFORMATTYPE;

typedef struct OMX_VIDEO_PARAM_QUANTIZATIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nQpI;
  OMX_U32 nQpP;
  OMX_U32 nQpB;
} OMX_VIDEO_PARAM_QUANTIZATIONTYPE;

typedef struct OMX_VIDEO_PARAM_VIDEOFASTUPDATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnableVFU;
  OMX_U32 nFirstGOB;
  OMX_U32 nFirstMB;
  OMX_U32 nNumMBs;
} OMX_VIDEO_PARAM_VIDEOFASTUPDATETYPE;

typedef enum OMX_VIDEO_CONTROLRATETYPE {
  OMX_Video_ControlRateDisable,
  OMX_Video_ControlRateVariable,
  OMX_Video_ControlRateConstant,
  OMX_Video_ControlRateVariableSkipFrames,
  OMX_Video_ControlRateConstantSkipFrames,
  OMX_Video_ControlRateKhronosExtensions = 0x6F000000,
  OMX_Video_ControlRateVendorStartUnused = 0x7F000000,
  OMX_Video_ControlRateMax = 0x7FFFFFFF
} OMX_VIDEO_CONTROLRATETYPE;

typedef struct OMX_VIDEO_PARAM_BITRATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_VIDEO_CONTROLRATETYPE eControlRate;
  OMX_U32 nTargetBitrate;
} OMX_VIDEO_PARAM_BITRATETYPE;

typedef enum OMX_VIDEO_MOTIONVECTORTYPE {
  OMX_Video_MotionVectorPixel,
  OMX_Video_MotionVectorHalfPel,
  OMX_Video_MotionVectorQuarterPel,
  OMX_Video_MotionVectorEighthPel,
  OMX_Video_MotionVectorKhronosExtensions = 0x6F000000,
  OMX_Video_MotionVectorVendorStartUnused = 0x7F000000,
  OMX_Video_MotionVectorMax = 0x7FFFFFFF
} OMX_VIDEO_MOTIONVECTORTYPE;

typedef struct OMX_VIDEO_PARAM_MOTIONVECTORTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_VIDEO_MOTIONVECTORTYPE eAccuracy;
  OMX_BOOL bUnrestrictedMVs;
  OMX_BOOL bFourMV;
  OMX_S32 sXSearchRange;
  OMX_S32 sYSearchRange;
} OMX_VIDEO_PARAM_MOTIONVECTORTYPE;

typedef enum OMX_VIDEO_INTRAREFRESHTYPE {
  OMX_VIDEO_IntraRefreshCyclic,
  OMX_VIDEO_IntraRefreshAdaptive,
  OMX_VIDEO_IntraRefreshBoth,
  OMX_VIDEO_IntraRefreshKhronosExtensions = 0x6F000000,
  OMX_VIDEO_IntraRefreshVendorStartUnused = 0x7F000000,
  OMX_VIDEO_IntraRefreshMax = 0x7FFFFFFF
} OMX_VIDEO_INTRAREFRESHTYPE;

typedef struct OMX_VIDEO_PARAM_INTRAREFRESHTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_VIDEO_INTRAREFRESHTYPE eRefreshMode;
  OMX_U32 nAirMBs;
  OMX_U32 nAirRef;
  OMX_U32 nCirMBs;
} OMX_VIDEO_PARAM_INTRAREFRESHTYPE;

typedef struct OMX_VIDEO_PARAM_ERRORCORRECTIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnableHEC;
  OMX_BOOL bEnableResync;
  OMX_U32 nResynchMarkerSpacing;
  OMX_BOOL bEnableDataPartitioning;
  OMX_BOOL bEnableRVLC;
} OMX_VIDEO_PARAM_ERRORCORRECTIONTYPE;

typedef struct OMX_VIDEO_PARAM_VBSMCTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL b16x16;
  OMX_BOOL b16x8;
  OMX_BOOL b8x16;
  OMX_BOOL b8x8;
  OMX_BOOL b8x4;
  OMX_BOOL b4x8;
  OMX_BOOL b4x4;
} OMX_VIDEO_PARAM_VBSMCTYPE;

typedef enum OMX_VIDEO_H263PROFILETYPE {
  OMX_VIDEO_H263ProfileBaseline = 0x01,
  OMX_VIDEO_H263ProfileH320Coding = 0x02,
  OMX_VIDEO_H263ProfileBackwardCompatible = 0x04,
  OMX_VIDEO_H263ProfileISWV2 = 0x08,
  OMX_VIDEO_H263ProfileISWV3 = 0x10,
  OMX_VIDEO_H263ProfileHighCompression = 0x20,
  OMX_VIDEO_H263ProfileInternet = 0x40,
  OMX_VIDEO_H263ProfileInterlace = 0x80,
  OMX_VIDEO_H263ProfileHighLatency = 0x100,
  OMX_VIDEO_H263ProfileKhronosExtensions = 0x6F000000,
  OMX_VIDEO_H263ProfileVendorStartUnused = 0x7F000000,
  OMX_VIDEO_H263ProfileMax = 0x7FFFFFFF
} OMX_VIDEO_H263PROFILETYPE;

typedef enum OMX_VIDEO_H263LEVELTYPE {
  OMX_VIDEO_H263Level10 = 0x01,
  OMX_VIDEO_H263Level20 = 0x02,
  OMX_VIDEO_H263Level30 = 0x04,
  OMX_VIDEO_H263Level40 = 0x08,
  OMX_VIDEO_H263Level45 = 0x10,
  OMX_VIDEO_H263Level50 = 0x20,
  OMX_VIDEO_H263Level60 = 0x40,
  OMX_VIDEO_H263Level70 = 0x80,
  OMX_VIDEO_H263LevelKhronosExtensions = 0x6F000000,
  OMX_VIDEO_H263LevelVendorStartUnused = 0x7F000000,
  OMX_VIDEO_H263LevelMax = 0x7FFFFFFF
} OMX_VIDEO_H263LEVELTYPE;

typedef enum OMX_VIDEO_PICTURETYPE {
  OMX_VIDEO_PictureTypeI = 0x01,
  OMX_VIDEO_PictureTypeP = 0x02,
  OMX_VIDEO_PictureTypeB = 0x04,
  OMX_VIDEO_PictureTypeSI = 0x08,
  OMX_VIDEO_PictureTypeSP = 0x10,
  OMX_VIDEO_PictureTypeEI = 0x11,
  OMX_VIDEO_PictureTypeEP = 0x12,
  OMX_VIDEO_PictureTypeS = 0x14,
  OMX_VIDEO_PictureTypeKhronosExtensions = 0x6F000000,
  OMX_VIDEO_PictureTypeVendorStartUnused = 0x7F000000,
  OMX_VIDEO_PictureTypeMax = 0x7FFFFFFF
} OMX_VIDEO_PICTURETYPE;

typedef struct OMX_VIDEO_PARAM_H263TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nPFrames;
  OMX_U32 nBFrames;
  OMX_VIDEO_H263PROFILETYPE eProfile;
  OMX_VIDEO_H263LEVELTYPE eLevel;
  OMX_BOOL bPLUSPTYPEAllowed;
  OMX_U32 nAllowedPictureTypes;
  OMX_BOOL bForceRoundingTypeToZero;
  OMX_U32 nPictureHeaderRepetition;
  OMX_U32 nGOBHeaderInterval;
} OMX_VIDEO_PARAM_H263TYPE;

typedef enum OMX_VIDEO_MPEG2PROFILETYPE {
  OMX_VIDEO_MPEG2ProfileSimple = 0,
  OMX_VIDEO_MPEG2ProfileMain,
  OMX_VIDEO_MPEG2Profile422,
  OMX_VIDEO_MPEG2ProfileSNR,
  OMX_VIDEO_MPEG2ProfileSpatial,
  OMX_VIDEO_MPEG2ProfileHigh,
  OMX_VIDEO_MPEG2ProfileKhronosExtensions = 0x6F000000,
  OMX_VIDEO_MPEG2ProfileVendorStartUnused = 0x7F000000,
  OMX_VIDEO_MPEG2ProfileMax = 0x7FFFFFFF
} OMX_VIDEO_MPEG2PROFILETYPE;

typedef enum OMX_VIDEO_MPEG2LEVELTYPE {
  OMX_VIDEO_MPEG2LevelLL = 0,
  OMX_VIDEO_MPEG2LevelML,
  OMX_VIDEO_MPEG2LevelH14,
  OMX_VIDEO_MPEG2LevelHL,
  OMX_VIDEO_MPEG2LevelKhronosExtensions = 0x6F000000,
  OMX_VIDEO_MPEG2LevelVendorStartUnused = 0x7F000000,
  OMX_VIDEO_MPEG2LevelMax = 0x7FFFFFFF
} OMX_VIDEO_MPEG2LEVELTYPE;

typedef struct OMX_VIDEO_PARAM_MPEG2TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nPFrames;
  OMX_U32 nBFrames;
  OMX_VIDEO_MPEG2PROFILETYPE eProfile;
  OMX_VIDEO_MPEG2LEVELTYPE eLevel;
} OMX_VIDEO_PARAM_MPEG2TYPE;

typedef enum OMX_VIDEO_MPEG4PROFILETYPE {
  OMX_VIDEO_MPEG4ProfileSimple = 0x01,
  OMX_VIDEO_MPEG4ProfileSimpleScalable = 0x02,
  OMX_VIDEO_MPEG4ProfileCore = 0x04,
  OMX_VIDEO_MPEG4ProfileMain = 0x08,
  OMX_VIDEO_MPEG4ProfileNbit = 0x10,
  OMX_VIDEO_MPEG4ProfileScalableTexture = 0x20,
  OMX_VIDEO_MPEG4ProfileSimpleFace = 0x40,
  OMX_VIDEO_MPEG4ProfileSimpleFBA = 0x80,
  OMX_VIDEO_MPEG4ProfileBasicAnimated = 0x100,
  OMX_VIDEO_MPEG4ProfileHybrid = 0x200,
  OMX_VIDEO_MPEG4ProfileAdvancedRealTime = 0x400,
  OMX_VIDEO_MPEG4ProfileCoreScalable = 0x800,
  OMX_VIDEO_MPEG4ProfileAdvancedCoding = 0x1000,
  OMX_VIDEO_MPEG4ProfileAdvancedCore = 0x2000,
  OMX_VIDEO_MPEG4ProfileAdvancedScalable = 0x4000,
  OMX_VIDEO_MPEG4ProfileAdvancedSimple = 0x8000,
  OMX_VIDEO_MPEG4ProfileKhronosExtensions = 0x6F000000,
  OMX_VIDEO_MPEG4ProfileVendorStartUnused = 0x7F000000,
  OMX_VIDEO_MPEG4ProfileMax = 0x7FFFFFFF
} OMX_VIDEO_MPEG4PROFILETYPE;

typedef enum OMX_VIDEO_MPEG4LEVELTYPE {
  OMX_VIDEO_MPEG4Level0 = 0x01,
  OMX_VIDEO_MPEG4Level0b = 0x02,
  OMX_VIDEO_MPEG4Level1 = 0x04,
  OMX_VIDEO_MPEG4Level2 = 0x08,
  OMX_VIDEO_MPEG4Level3 = 0x10,
  OMX_VIDEO_MPEG4Level4 = 0x20,
  OMX_VIDEO_MPEG4Level4a = 0x40,
  OMX_VIDEO_MPEG4Level5 = 0x80,
  OMX_VIDEO_MPEG4LevelKhronosExtensions = 0x6F000000,
  OMX_VIDEO_MPEG4LevelVendorStartUnused = 0x7F000000,
  OMX_VIDEO_MPEG4LevelMax = 0x7FFFFFFF
} OMX_VIDEO_MPEG4LEVELTYPE;

typedef struct OMX_VIDEO_PARAM_MPEG4TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nSliceHeaderSpacing;
  OMX_BOOL bSVH;
  OMX_BOOL bGov;
  OMX_U32 nPFrames;
  OMX_U32 nBFrames;
  OMX_U32 nIDCVLCThreshold;
  OMX_BOOL bACPred;
  OMX_U32 nMaxPacketSize;
  OMX_U32 nTimeIncRes;
  OMX_VIDEO_MPEG4PROFILETYPE eProfile;
  OMX_VIDEO_MPEG4LEVELTYPE eLevel;
  OMX_U32 nAllowedPictureTypes;
  OMX_U32 nHeaderExtension;
  OMX_BOOL bReversibleVLC;
} OMX_VIDEO_PARAM_MPEG4TYPE;

typedef enum OMX_VIDEO_WMVFORMATTYPE {
  OMX_VIDEO_WMVFormatUnused = 0x01,
  OMX_VIDEO_WMVFormat7 = 0x02,
  OMX_VIDEO_WMVFormat8 = 0x04,
  OMX_VIDEO_WMVFormat9 = 0x08,
  OMX_VIDEO_WMFFormatKhronosExtensions = 0x6F000000,
  OMX_VIDEO_WMFFormatVendorStartUnused = 0x7F000000,
  OMX_VIDEO_WMVFormatMax = 0x7FFFFFFF
} OMX_VIDEO_WMVFORMATTYPE;

typedef struct OMX_VIDEO_PARAM_WMVTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_VIDEO_WMVFORMATTYPE eFormat;
} OMX_VIDEO_PARAM_WMVTYPE;

typedef enum OMX_VIDEO_RVFORMATTYPE {
  OMX_VIDEO_RVFormatUnused = 0,
  OMX_VIDEO_RVFormat8,
  OMX_VIDEO_RVFormat9,
  OMX_VIDEO_RVFormatG2,
  OMX_VIDEO_RVFormatKhronosExtensions = 0x6F000000,
  OMX_VIDEO_RVFormatVendorStartUnused = 0x7F000000,
  OMX_VIDEO_RVFormatMax = 0x7FFFFFFF
} OMX_VIDEO_RVFORMATTYPE;

typedef struct OMX_VIDEO_PARAM_RVTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_VIDEO_RVFORMATTYPE eFormat;
  OMX_U16 nBitsPerPixel;
  OMX_U16 nPaddedWidth;
  OMX_U16 nPaddedHeight;
  OMX_U32 nFrameRate;
  OMX_U32 nBitstreamFlags;
  OMX_U32 nBitstreamVersion;
  OMX_U32 nMaxEncodeFrameSize;
  OMX_BOOL bEnablePostFilter;
  OMX_BOOL bEnableTemporalInterpolation;
  OMX_BOOL bEnableLatencyMode;
} OMX_VIDEO_PARAM_RVTYPE;

typedef enum OMX_VIDEO_AVCPROFILETYPE {
  OMX_VIDEO_AVCProfileBaseline = 0x01,
  OMX_VIDEO_AVCProfileMain = 0x02,
  OMX_VIDEO_AVCProfileExtended = 0x04,
  OMX_VIDEO_AVCProfileHigh = 0x08,
  OMX_VIDEO_AVCProfileHigh10 = 0x10,
  OMX_VIDEO_AVCProfileHigh422 = 0x20,
  OMX_VIDEO_AVCProfileHigh444 = 0x40,
  OMX_VIDEO_AVCProfileKhronosExtensions = 0x6F000000,
  OMX_VIDEO_AVCProfileVendorStartUnused = 0x7F000000,
  OMX_VIDEO_AVCProfileMax = 0x7FFFFFFF
} OMX_VIDEO_AVCPROFILETYPE;

typedef enum OMX_VIDEO_AVCLEVELTYPE {
  OMX_VIDEO_AVCLevel1 = 0x01,
  OMX_VIDEO_AVCLevel1b = 0x02,
  OMX_VIDEO_AVCLevel11 = 0x04,
  OMX_VIDEO_AVCLevel12 = 0x08,
  OMX_VIDEO_AVCLevel13 = 0x10,
  OMX_VIDEO_AVCLevel2 = 0x20,
  OMX_VIDEO_AVCLevel21 = 0x40,
  OMX_VIDEO_AVCLevel22 = 0x80,
  OMX_VIDEO_AVCLevel3 = 0x100,
  OMX_VIDEO_AVCLevel31 = 0x200,
  OMX_VIDEO_AVCLevel32 = 0x400,
  OMX_VIDEO_AVCLevel4 = 0x800,
  OMX_VIDEO_AVCLevel41 = 0x1000,
  OMX_VIDEO_AVCLevel42 = 0x2000,
  OMX_VIDEO_AVCLevel5 = 0x4000,
  OMX_VIDEO_AVCLevel51 = 0x8000,
  OMX_VIDEO_AVCLevelKhronosExtensions = 0x6F000000,
  OMX_VIDEO_AVCLevelVendorStartUnused = 0x7F000000,
  OMX_VIDEO_AVCLevelMax = 0x7FFFFFFF
} OMX_VIDEO_AVCLEVELTYPE;

typedef enum OMX_VIDEO_AVCLOOPFILTERTYPE {
  OMX_VIDEO_AVCLoopFilterEnable = 0,
  OMX_VIDEO_AVCLoopFilterDisable,
  OMX_VIDEO_AVCLoopFilterDisableSliceBoundary,
  OMX_VIDEO_AVCLoopFilterKhronosExtensions = 0x6F000000,
  OMX_VIDEO_AVCLoopFilterVendorStartUnused = 0x7F000000,
  OMX_VIDEO_AVCLoopFilterMax = 0x7FFFFFFF
} OMX_VIDEO_AVCLOOPFILTERTYPE;

typedef struct OMX_VIDEO_PARAM_AVCTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nSliceHeaderSpacing;
  OMX_U32 nPFrames;
  OMX_U32 nBFrames;
  OMX_BOOL bUseHadamard;
  OMX_U32 nRefFrames;
  OMX_U32 nRefIdx10ActiveMinus1;
  OMX_U32 nRefIdx11ActiveMinus1;
  OMX_BOOL bEnableUEP;
  OMX_BOOL bEnableFMO;
  OMX_BOOL bEnableASO;
  OMX_BOOL bEnableRS;
  OMX_VIDEO_AVCPROFILETYPE eProfile;
  OMX_VIDEO_AVCLEVELTYPE eLevel;
  OMX_U32 nAllowedPictureTypes;
  OMX_BOOL bFrameMBsOnly;
  OMX_BOOL bMBAFF;
  OMX_BOOL bEntropyCodingCABAC;
  OMX_BOOL bWeightedPPrediction;
  OMX_U32 nWeightedBipredicitonMode;
  OMX_BOOL bconstIpred;
  OMX_BOOL bDirect8x8Inference;
  OMX_BOOL bDirectSpatialTemporal;
  OMX_U32 nCabacInitIdc;
  OMX_VIDEO_AVCLOOPFILTERTYPE eLoopFilterMode;
} OMX_VIDEO_PARAM_AVCTYPE;

typedef struct OMX_VIDEO_PARAM_PROFILELEVELTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 eProfile;
  OMX_U32 eLevel;
  OMX_U32 nProfileIndex;
} OMX_VIDEO_PARAM_PROFILELEVELTYPE;

typedef struct OMX_VIDEO_CONFIG_BITRATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nEncodeBitrate;
} OMX_VIDEO_CONFIG_BITRATETYPE;

typedef struct OMX_CONFIG_FRAMERATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 xEncodeFramerate;
} OMX_CONFIG_FRAMERATETYPE;

typedef struct OMX_CONFIG_INTRAREFRESHVOPTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL IntraRefreshVOP;
} OMX_CONFIG_INTRAREFRESHVOPTYPE;

typedef struct OMX_CONFIG_MACROBLOCKERRORMAPTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nErrMapSize;
  OMX_U8 ErrMap[1];
} OMX_CONFIG_MACROBLOCKERRORMAPTYPE;

typedef struct OMX_CONFIG_MBERRORREPORTINGTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bEnabled;
} OMX_CONFIG_MBERRORREPORTINGTYPE;

typedef struct OMX_PARAM_MACROBLOCKSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nMacroblocks;
} OMX_PARAM_MACROBLOCKSTYPE;

typedef enum OMX_VIDEO_AVCSLICEMODETYPE {
  OMX_VIDEO_SLICEMODE_AVCDefault = 0,
  OMX_VIDEO_SLICEMODE_AVCMBSlice,
  OMX_VIDEO_SLICEMODE_AVCByteSlice,
  OMX_VIDEO_SLICEMODE_AVCKhronosExtensions = 0x6F000000,
  OMX_VIDEO_SLICEMODE_AVCVendorStartUnused = 0x7F000000,
  OMX_VIDEO_SLICEMODE_AVCLevelMax = 0x7FFFFFFF
} OMX_VIDEO_AVCSLICEMODETYPE;

typedef struct OMX_VIDEO_PARAM_AVCSLICEFMO {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U8 nNumSliceGroups;
  OMX_U8 nSliceGroupMapType;
  OMX_VIDEO_AVCSLICEMODETYPE eSliceMode;
} OMX_VIDEO_PARAM_AVCSLICEFMO;

typedef struct OMX_VIDEO_CONFIG_AVCINTRAPERIOD {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIDRPeriod;
  OMX_U32 nPFrames;
} OMX_VIDEO_CONFIG_AVCINTRAPERIOD;

typedef struct OMX_VIDEO_CONFIG_NALSIZE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nNaluBytes;
} OMX_VIDEO_CONFIG_NALSIZE;

/* ---- OMX_Other.h ---- */

typedef enum OMX_OTHER_FORMATTYPE {
  OMX_OTHER_FormatTime = 0,
  OMX_OTHER_FormatPower,
  OMX_OTHER_FormatStats,
  OMX_OTHER_FormatBinary,
  OMX_OTHER_FormatVendorReserved = 1000,

  OMX_OTHER_FormatKhronosExtensions = 0x6F000000,
  OMX_OTHER_FormatVendorStartUnused = 0x7F000000,
  OMX_OTHER_FormatMax = 0x7FFFFFFF
} OMX_OTHER_FORMATTYPE;

typedef enum OMX_TIME_SEEKMODETYPE {
  OMX_TIME_SeekModeFast = 0,
  OMX_TIME_SeekModeAccurate,
  OMX_TIME_SeekModeKhronosExtensions = 0x6F000000,
  OMX_TIME_SeekModeVendorStartUnused = 0x7F000000,
  OMX_TIME_SeekModeMax = 0x7FFFFFFF
} OMX_TIME_SEEKMODETYPE;

typedef struct OMX_TIME_CONFIG_SEEKMODETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_SEEKMODETYPE eType;
} OMX_TIME_CONFIG_SEEKMODETYPE;

typedef struct OMX_TIME_CONFIG_TIMESTAMPTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_TICKS nTimestamp;
} OMX_TIME_CONFIG_TIMESTAMPTYPE;

typedef enum OMX_TIME_UPDATETYPE {
  OMX_TIME_UpdateRequestFulfillment,
  OMX_TIME_UpdateScaleChanged,
  OMX_TIME_UpdateClockStateChanged,
  OMX_TIME_UpdateKhronosExtensions = 0x6F000000,
  OMX_TIME_UpdateVendorStartUnused = 0x7F000000,
  OMX_TIME_UpdateMax = 0x7FFFFFFF
} OMX_TIME_UPDATETYPE;

typedef enum OMX_TIME_REFCLOCKTYPE {
  OMX_TIME_RefClockNone,
  OMX_TIME_RefClockAudio,
  OMX_TIME_RefClockVideo,
  OMX_TIME_RefClockKhronosExtensions = 0x6F000000,
  OMX_TIME_RefClockVendorStartUnused = 0x7F000000,
  OMX_TIME_RefClockMax = 0x7FFFFFFF
} OMX_TIME_REFCLOCKTYPE;

typedef enum OMX_TIME_CLOCKSTATE {
  OMX_TIME_ClockStateRunning,
  OMX_TIME_ClockStateWaitingForStartTime,
  OMX_TIME_ClockStateStopped,
  OMX_TIME_ClockStateKhronosExtensions = 0x6F000000,
  OMX_TIME_ClockStateVendorStartUnused = 0x7F000000,
  OMX_TIME_ClockStateMax = 0x7FFFFFFF
} OMX_TIME_CLOCKSTATE;

typedef struct OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_PTR pClientPrivate;
  OMX_TICKS nMediaTimestamp;
  OMX_TICKS nOffset;
} OMX_TIME_CONFIG_MEDIATIMEREQUESTTYPE;

typedef struct OMX_TIME_MEDIATIMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nClientPrivate;
  OMX_TIME_UPDATETYPE eUpdateType;
  OMX_TICKS nMediaTimestamp;
  OMX_TICKS nOffset;

  OMX_TICKS nWallTimeAtMediaTime;
  OMX_S32 xScale;
  OMX_TIME_CLOCKSTATE eState;

} OMX_TIME_MEDIATIMETYPE;

typedef struct OMX_TIME_CONFIG_SCALETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_S32 xScale;
} OMX_TIME_CONFIG_SCALETYPE;

typedef struct OMX_TIME_CONFIG_CLOCKSTATETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_CLOCKSTATE eState;
  OMX_TICKS nStartTime;
  OMX_TICKS nOffset;
  OMX_U32 nWaitMask;
} OMX_TIME_CONFIG_CLOCKSTATETYPE;

typedef struct OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_TIME_REFCLOCKTYPE eClock;
} OMX_TIME_CONFIG_ACTIVEREFCLOCKTYPE;

typedef struct OMX_OTHER_CONFIG_POWERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bEnablePM;
} OMX_OTHER_CONFIG_POWERTYPE;

typedef struct OMX_OTHER_CONFIG_STATSTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;

} OMX_OTHER_CONFIG_STATSTYPE;

typedef struct OMX_OTHER_PORTDEFINITIONTYPE {
  OMX_OTHER_FORMATTYPE eFormat;
} OMX_OTHER_PORTDEFINITIONTYPE;

typedef struct OMX_OTHER_PARAM_PORTFORMATTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nIndex;
  OMX_OTHER_FORMATTYPE eFormat;
} OMX_OTHER_PARAM_PORTFORMATTYPE;

/* ---- OMX_Component.h ---- */

typedef enum OMX_PORTDOMAINTYPE {
  OMX_PortDomainAudio,
  OMX_PortDomainVideo,
  OMX_PortDomainImage,
  OMX_PortDomainOther,
  OMX_PortDomainKhronosExtensions = 0x6F000000,
  OMX_PortDomainVendorStartUnused = 0x7F000000,
  OMX_PortDomainMax = 0x7ffffff
} OMX_PORTDOMAINTYPE;

typedef struct OMX_PARAM_PORTDEFINITIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_DIRTYPE eDir;
  OMX_U32 nBufferCountActual;
  OMX_U32 nBufferCountMin;
  OMX_U32 nBufferSize;
  OMX_BOOL bEnabled;
  OMX_BOOL bPopulated;
  OMX_PORTDOMAINTYPE eDomain;
  union {
    OMX_AUDIO_PORTDEFINITIONTYPE audio;
    OMX_VIDEO_PORTDEFINITIONTYPE video;
    OMX_IMAGE_PORTDEFINITIONTYPE image;
    OMX_OTHER_PORTDEFINITIONTYPE other;
  } format;
  OMX_BOOL bBuffersContiguous;
  OMX_U32 nBufferAlignment;
} OMX_PARAM_PORTDEFINITIONTYPE;

typedef struct OMX_PARAM_U32TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nU32;
} OMX_PARAM_U32TYPE;

typedef enum OMX_SUSPENSIONPOLICYTYPE {
  OMX_SuspensionDisabled,
  OMX_SuspensionEnabled,
  OMX_SuspensionPolicyKhronosExtensions = 0x6F000000,
  OMX_SuspensionPolicyStartUnused = 0x7F000000,
  OMX_SuspensionPolicyMax = 0x7fffffff
} OMX_SUSPENSIONPOLICYTYPE;

typedef struct OMX_PARAM_SUSPENSIONPOLICYTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_SUSPENSIONPOLICYTYPE ePolicy;
} OMX_PARAM_SUSPENSIONPOLICYTYPE;

typedef enum OMX_SUSPENSIONTYPE {
  OMX_NotSuspended,
  OMX_Suspended,
  OMX_SuspensionKhronosExtensions = 0x6F000000,
  OMX_SuspensionVendorStartUnused = 0x7F000000,
  OMX_SuspendMax = 0x7FFFFFFF
} OMX_SUSPENSIONTYPE;

typedef struct OMX_PARAM_SUSPENSIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_SUSPENSIONTYPE eType;
} OMX_PARAM_SUSPENSIONTYPE;

typedef struct OMX_CONFIG_BOOLEANTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bEnabled;
} OMX_CONFIG_BOOLEANTYPE;

typedef struct OMX_PARAM_CONTENTURITYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8 contentURI[1];
} OMX_PARAM_CONTENTURITYPE;

typedef struct OMX_PARAM_CONTENTPIPETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_HANDLETYPE hPipe;
} OMX_PARAM_CONTENTPIPETYPE;

typedef struct OMX_RESOURCECONCEALMENTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bResourceConcealmentForbidden;
} OMX_RESOURCECONCEALMENTTYPE;

typedef enum OMX_METADATACHARSETTYPE {
  OMX_MetadataCharsetUnknown = 0,
  OMX_MetadataCharsetASCII,
  OMX_MetadataCharsetBinary,
  OMX_MetadataCharsetCodePage1252,
  OMX_MetadataCharsetUTF8,
  OMX_MetadataCharsetJavaConformantUTF8,
  OMX_MetadataCharsetUTF7,
  OMX_MetadataCharsetImapUTF7,
  OMX_MetadataCharsetUTF16LE,
  OMX_MetadataCharsetUTF16BE,
  OMX_MetadataCharsetGB12345,
  OMX_MetadataCharsetHZGB2312,
  OMX_MetadataCharsetGB2312,
  OMX_MetadataCharsetGB18030,
  OMX_MetadataCharsetGBK,
  OMX_MetadataCharsetBig5,
  OMX_MetadataCharsetISO88591,
  OMX_MetadataCharsetISO88592,
  OMX_MetadataCharsetISO88593,
  OMX_MetadataCharsetISO88594,
  OMX_MetadataCharsetISO88595,
  OMX_MetadataCharsetISO88596,
  OMX_MetadataCharsetISO88597,
  OMX_MetadataCharsetISO88598,
  OMX_MetadataCharsetISO88599,
  OMX_MetadataCharsetISO885910,
  OMX_MetadataCharsetISO885913,
  OMX_MetadataCharsetISO885914,
  OMX_MetadataCharsetISO885915,
  OMX_MetadataCharsetShiftJIS,
  OMX_MetadataCharsetISO2022JP,
  OMX_MetadataCharsetISO2022JP1,
  OMX_MetadataCharsetISOEUCJP,
  OMX_MetadataCharsetSMS7Bit,
  OMX_MetadataCharsetKhronosExtensions = 0x6F000000,
  OMX_MetadataCharsetVendorStartUnused = 0x7F000000,
  OMX_MetadataCharsetTypeMax = 0x7FFFFFFF
} OMX_METADATACHARSETTYPE;

typedef enum OMX_METADATASCOPETYPE {
  OMX_MetadataScopeAllLevels,
  OMX_MetadataScopeTopLevel,
  OMX_MetadataScopePortLevel,
  OMX_MetadataScopeNodeLevel,
  OMX_MetadataScopeKhronosExtensions = 0x6F000000,
  OMX_MetadataScopeVendorStartUnused = 0x7F000000,
  OMX_MetadataScopeTypeMax = 0x7fffffff
} OMX_METADATASCOPETYPE;

typedef enum OMX_METADATASEARCHMODETYPE {
  OMX_MetadataSearchValueSizeByIndex,
  OMX_MetadataSearchItemByIndex,
  OMX_MetadataSearchNextItemByKey,
  OMX_MetadataSearchKhronosExtensions = 0x6F000000,
  OMX_MetadataSearchVendorStartUnused = 0x7F000000,
  OMX_MetadataSearchTypeMax = 0x7fffffff
} OMX_METADATASEARCHMODETYPE;

typedef struct OMX_CONFIG_METADATAITEMCOUNTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_METADATASCOPETYPE eScopeMode;
  OMX_U32 nScopeSpecifier;
  OMX_U32 nMetadataItemCount;
} OMX_CONFIG_METADATAITEMCOUNTTYPE;

typedef struct OMX_CONFIG_METADATAITEMTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_METADATASCOPETYPE eScopeMode;
  OMX_U32 nScopeSpecifier;
  OMX_U32 nMetadataItemIndex;
  OMX_METADATASEARCHMODETYPE eSearchMode;
  OMX_METADATACHARSETTYPE eKeyCharset;
  OMX_U8 nKeySizeUsed;
  OMX_U8 nKey[128];
  OMX_METADATACHARSETTYPE eValueCharset;
  OMX_STRING sLanguageCountry;
  OMX_U32 nValueMaxSize;
  OMX_U32 nValueSizeUsed;
  OMX_U8 nValue[1];
} OMX_CONFIG_METADATAITEMTYPE;

typedef struct OMX_CONFIG_CONTAINERNODECOUNTTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bAllKeys;
  OMX_U32 nParentNodeID;
  OMX_U32 nNumNodes;
} OMX_CONFIG_CONTAINERNODECOUNTTYPE;

typedef struct OMX_CONFIG_CONTAINERNODEIDTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bAllKeys;
  OMX_U32 nParentNodeID;
  OMX_U32 nNodeIndex;
  OMX_U32 nNodeID;
  OMX_STRING cNodeName;
  OMX_BOOL bIsLeafType;
} OMX_CONFIG_CONTAINERNODEIDTYPE;

typedef struct OMX_PARAM_METADATAFILTERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_BOOL bAllKeys;
  OMX_METADATACHARSETTYPE eKeyCharset;
  OMX_U32 nKeySizeUsed;
  OMX_U8 nKey[128];
  OMX_U32 nLanguageCountrySizeUsed;
  OMX_U8 nLanguageCountry[128];
  OMX_BOOL bEnabled;
} OMX_PARAM_METADATAFILTERTYPE;

typedef struct OMX_COMPONENTTYPE {
  OMX_U32 nSize;

  OMX_VERSIONTYPE nVersion;

  OMX_PTR pComponentPrivate;

  OMX_PTR pApplicationPrivate;

  OMX_ERRORTYPE (*GetComponentVersion)
  (OMX_HANDLETYPE hComponent, OMX_STRING pComponentName,
   OMX_VERSIONTYPE* pComponentVersion, OMX_VERSIONTYPE* pSpecVersion,
   OMX_UUIDTYPE* pComponentUUID);

  OMX_ERRORTYPE (*SendCommand)
  (OMX_HANDLETYPE hComponent, OMX_COMMANDTYPE Cmd, OMX_U32 nParam1,
   OMX_PTR pCmdData);

  OMX_ERRORTYPE (*GetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nParamIndex,
   OMX_PTR pComponentParameterStructure);

  OMX_ERRORTYPE (*SetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentParameterStructure);

  OMX_ERRORTYPE (*GetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentConfigStructure);

  OMX_ERRORTYPE (*SetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentConfigStructure);

  OMX_ERRORTYPE (*GetExtensionIndex)
  (OMX_HANDLETYPE hComponent, OMX_STRING cParameterName,
   OMX_INDEXTYPE* pIndexType);

  OMX_ERRORTYPE (*GetState)(OMX_HANDLETYPE hComponent, OMX_STATETYPE* pState);

  OMX_ERRORTYPE (*ComponentTunnelRequest)
  (OMX_HANDLETYPE hComp, OMX_U32 nPort, OMX_HANDLETYPE hTunneledComp,
   OMX_U32 nTunneledPort, OMX_TUNNELSETUPTYPE* pTunnelSetup);

  OMX_ERRORTYPE (*UseBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, OMX_U32 nSizeBytes,
   OMX_U8* pBuffer);

  OMX_ERRORTYPE (*AllocateBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBuffer,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, OMX_U32 nSizeBytes);

  OMX_ERRORTYPE (*FreeBuffer)
  (OMX_HANDLETYPE hComponent, OMX_U32 nPortIndex,
   OMX_BUFFERHEADERTYPE* pBuffer);

  OMX_ERRORTYPE (*EmptyThisBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);

  OMX_ERRORTYPE (*FillThisBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);

  OMX_ERRORTYPE (*SetCallbacks)
  (OMX_HANDLETYPE hComponent, OMX_CALLBACKTYPE* pCallbacks, OMX_PTR pAppData);

  OMX_ERRORTYPE (*ComponentDeInit)(OMX_HANDLETYPE hComponent);

  OMX_ERRORTYPE (*UseEGLImage)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, void* eglImage);

  OMX_ERRORTYPE (*ComponentRoleEnum)
  (OMX_HANDLETYPE hComponent, OMX_U8* cRole, OMX_U32 nIndex);

} OMX_COMPONENTTYPE;

/* ---- Layout of the native platform ---- */

static_assert(sizeof(OMX_U32) == 4 && sizeof(OMX_S32) == 4, "32-bit words");
static_assert(sizeof(OMX_PTR) == 8, "64-bit pointers");
static_assert(sizeof(OMX_VERSIONTYPE) == 4, "version word");
static_assert(sizeof(OMX_ERRORTYPE) == 4 && sizeof(OMX_INDEXTYPE) == 4,
              "enumerations are 32-bit");

static_assert(sizeof(OMX_AUDIO_PARAM_AACPROFILETYPE) == 52, "AAC record");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, nPortIndex) == 8, "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, nChannels) == 12, "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, nSampleRate) == 16, "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, nAACtools) == 32, "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, eAACProfile) == 40, "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, eAACStreamFormat) == 44,
              "");
static_assert(offsetof(OMX_AUDIO_PARAM_AACPROFILETYPE, eChannelMode) == 48, "");

static_assert(sizeof(OMX_AUDIO_PARAM_PCMMODETYPE) == 104, "PCM record");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, nChannels) == 12, "");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, eEndian) == 20, "");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, nBitPerSample) == 28, "");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, nSamplingRate) == 32, "");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, ePCMMode) == 36, "");
static_assert(offsetof(OMX_AUDIO_PARAM_PCMMODETYPE, eChannelMapping) == 40, "");

static_assert(sizeof(OMX_AUDIO_PORTDEFINITIONTYPE) == 24, "audio port");
static_assert(sizeof(OMX_PARAM_PORTDEFINITIONTYPE) == 112, "port definition");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, eDir) == 12, "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, nBufferCountActual) == 16,
              "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, nBufferSize) == 24, "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, bEnabled) == 28, "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, eDomain) == 36, "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, format) == 40, "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, bBuffersContiguous) == 104,
              "");
static_assert(offsetof(OMX_PARAM_PORTDEFINITIONTYPE, nBufferAlignment) == 108,
              "");

static_assert(sizeof(OMX_PARAM_COMPONENTROLETYPE) == 136, "role record");
static_assert(offsetof(OMX_PARAM_COMPONENTROLETYPE, cRole) == 8, "");
static_assert(sizeof(OMX_PORT_PARAM_TYPE) == 16, "port range record");
static_assert(sizeof(OMX_AUDIO_PARAM_PORTFORMATTYPE) == 20, "port format");

static_assert(sizeof(OMX_BUFFERHEADERTYPE) == 112, "buffer header");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, pBuffer) == 8, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nAllocLen) == 16, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nFilledLen) == 20, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nOffset) == 24, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, pAppPrivate) == 32, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, pPlatformPrivate) == 40, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, pInputPortPrivate) == 48, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, pOutputPortPrivate) == 56, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, hMarkTargetComponent) == 64, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nTickCount) == 80, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nTimeStamp) == 88, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nFlags) == 96, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nOutputPortIndex) == 100, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nInputPortIndex) == 104, "");

static_assert(sizeof(OMX_CALLBACKTYPE) == 24, "callbacks");
static_assert(sizeof(OMX_COMPONENTTYPE) == 168, "component");
static_assert(offsetof(OMX_COMPONENTTYPE, pComponentPrivate) == 8, "");
static_assert(offsetof(OMX_COMPONENTTYPE, pApplicationPrivate) == 16, "");
static_assert(offsetof(OMX_COMPONENTTYPE, GetComponentVersion) == 24, "");
static_assert(offsetof(OMX_COMPONENTTYPE, ComponentRoleEnum) == 160, "");

}  // namespace vomx

#endif /* VELA_OMX_NATIVE_H */
