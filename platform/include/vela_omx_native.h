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
// As a 32-bit OMX_U32 this is the largest value, so it can stand for "every port" in a flush,
// port-disable or port-enable command without clashing with a real port index. Widened to the
// 8-byte Khronos OMX_U32 it zero-extends to 0x00000000FFFFFFFF, so it compares equal to the same
// macro there.
#define OMX_ALL 0xFFFFFFFF
#endif
#ifndef OMX_TICKS_PER_SECOND
// One tick is a microsecond. A frame of 1024 samples at 48000 Hz lasts 1024 * 1000000 / 48000 =
// 21333.3 ticks, so adding rounded frame durations drifts; counting samples and converting the
// total does not.
#define OMX_TICKS_PER_SECOND 1000000
#endif
#ifndef OMX_MAX_STRINGNAME_SIZE
// Sizes cRole below, terminating zero included, so a role has at most 127 characters. If an
// earlier header defined another value, the 136-byte check on the role record would stop the
// build.
#define OMX_MAX_STRINGNAME_SIZE 128
#endif
#ifndef OMX_BUFFERFLAG_EOS
// The buffer flags are separate bits of nFlags and are combined with OR, so test them with AND. A
// last buffer that also ends a frame carries 0x11, which equals neither flag alone.
#define OMX_BUFFERFLAG_EOS 0x00000001
#endif
#ifndef OMX_BUFFERFLAG_ENDOFFRAME
#define OMX_BUFFERFLAG_ENDOFFRAME 0x00000010
#endif
#ifndef OMX_BUFFERFLAG_SYNCFRAME
#define OMX_BUFFERFLAG_SYNCFRAME 0x00000020
#endif
#ifndef OMX_BUFFERFLAG_CODECCONFIG
// Marks a buffer holding decoder set-up data instead of coded frames.
#define OMX_BUFFERFLAG_CODECCONFIG 0x00000080
#endif
#ifndef OMX_AUDIO_MAXCHANNELS
// Fixes the length of eChannelMapping and with it the PCM record size: 40 bytes of leading fields
// plus 16 entries of 4 bytes give 104.
#define OMX_AUDIO_MAXCHANNELS 16
#endif

namespace vomx {

/* ---- OMX_Types.h, native widths ---- */

typedef uint8_t OMX_U8;
typedef uint16_t OMX_U16;
// Exactly 32 bits on every target, unlike the Khronos unsigned long. This width sets the offsets
// checked at the end of the header, and a record from a Khronos LP64 client must be converted
// field by field, not cast.
typedef uint32_t OMX_U32;
typedef int32_t OMX_S32;
typedef int64_t OMX_S64;

// OMX_TRUE evaluates to 1. The 0x7FFFFFFF entry here and in the enumerations below needs 31 bits,
// so a compiler that picks the smallest enumeration type still has to use 4 bytes; without it a
// flag could shrink to one byte and shift the fields after it.
typedef enum OMX_BOOL {
  OMX_FALSE = 0,
  OMX_TRUE = !OMX_FALSE,
  OMX_BOOL_MAX = 0x7FFFFFFF
} OMX_BOOL;

typedef void* OMX_PTR;
typedef char* OMX_STRING;
// An array type, so the OMX_UUIDTYPE pointer of GetComponentVersion refers to all 128 bytes and
// the caller has to provide that much room.
typedef unsigned char OMX_UUIDTYPE[128];

typedef enum OMX_DIRTYPE {
  OMX_DirInput,
  OMX_DirOutput,
  OMX_DirMax = 0x7FFFFFFF
} OMX_DIRTYPE;

// Big endian is 0, so a zero-filled PCM record describes big-endian samples. Little-endian output
// has to be set explicitly.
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

// A signed value together with the range it may take, 12 bytes in all. It is embedded by value in
// the volume record.
typedef struct OMX_BS32 {
  OMX_S32 nValue;
  OMX_S32 nMin;
  OMX_S32 nMax;
} OMX_BS32;

// Signed 64-bit, counted in units of OMX_TICKS_PER_SECOND. Its 8-byte alignment causes the padding
// before nTimeStamp in the buffer header.
typedef OMX_S64 OMX_TICKS;

// An untyped pointer to an OMX_COMPONENTTYPE. It has to be cast before an entry point can be
// called, and the compiler cannot notice when some other pointer is passed in its place.
typedef void* OMX_HANDLETYPE;

// Travels as pCmdData of OMX_CommandMarkBuffer. The same handle and data pair appears in the
// buffer header, which carries the mark along to its target component.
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

  // Each group begins at an explicit base and the entries after it count up by one, so position
  // defines the code: OMX_IndexParamStandardComponentRole is 23 places on, 0x01000017. Inserting,
  // removing or reordering an entry renumbers the rest of its group and breaks separately built
  // clients.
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
  // 0x02000001. Its record is OMX_PARAM_PORTDEFINITIONTYPE, whose nPortIndex the caller fills in
  // to say which port is meant.
  OMX_IndexParamPortDefinition,
  OMX_IndexParamCompBufferSupplier,
  OMX_IndexReservedStartUnused = 0x03000000,

  // The audio group: OMX_IndexParamAudioPcm is 0x04000002 and OMX_IndexParamAudioAac 0x04000003.
  // The index alone tells the callee which record the untyped pointer of GetParameter or
  // SetParameter refers to, so index and structure must match.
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

  // The blank line above does not restart the count. Vorbis is 0x0400001B, so this entry is
  // 0x0400001C and OMX_IndexConfigAudioVolume comes out as 0x04000022.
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

  // The video group; OMX_IndexParamVideoAvc, 13 places on, is 0x0600000D.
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

  // Start of the range left to vendors. The two framework parameter indices 0x7F010000 and
  // 0x7F010001 fall inside it, so they cannot collide with a standard index.
  OMX_IndexVendorStartUnused = 0x7F000000,

  // Equal to VELA_EXTENSION_END, the index that closes an extension table, so a usable vendor
  // index has to be below it.
  OMX_IndexMax = 0x7FFFFFFF

} OMX_INDEXTYPE;

/* ---- OMX_Core.h ---- */

typedef enum OMX_COMMANDTYPE {
  // The command decides how nParam1 of SendCommand is read: here it is the target OMX_STATETYPE,
  // while for the flush and port commands it is a port index or OMX_ALL.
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
  // Invalid is 0 and Loaded is 1, so a zero-filled state variable reads as the invalid state. A
  // newly created component has to be put in Loaded explicitly.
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

// The casts make the failure codes negative: OMX_ErrorBadParameter, 0x80001005, is -2147479547 as
// an OMX_S32. Test results against OMX_ErrorNone, because a check for values above zero misses
// these failures. When a code travels in the unsigned nData1 of an error event, it has to be cast
// back before it is compared.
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

  // Ends an enumeration and is not a fault: a caller raises nIndex from 0, for port formats or
  // component roles, until it gets this code.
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

  // Reported for damaged macroblocks in a video frame, so it has no use in an audio component.
  OMX_ErrorMbErrorsInFrame = (OMX_S32)0x8000101F,

  OMX_ErrorFormatNotDetected = (OMX_S32)0x80001020,

  OMX_ErrorContentPipeOpenFailed = (OMX_S32)0x80001021,

  OMX_ErrorContentPipeCreationFailed = (OMX_S32)0x80001022,

  OMX_ErrorSeperateTablesUsed = (OMX_S32)0x80001023,

  OMX_ErrorTunnelingUnsupported = (OMX_S32)0x80001024,

  // The extension ranges are negative as well, so they still count as failures. Standard codes lie
  // in the 0x80001000 block, well clear of both.
  OMX_ErrorKhronosExtensions = (OMX_S32)0x8F000000,
  OMX_ErrorVendorStartUnused = (OMX_S32)0x90000000,
  OMX_ErrorMax = 0x7FFFFFFF
} OMX_ERRORTYPE;

typedef struct OMX_PARAM_COMPONENTROLETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8 cRole[OMX_MAX_STRINGNAME_SIZE];
} OMX_PARAM_COMPONENTROLETYPE;

// One header type serves both directions: the client fills it on the way to EmptyThisBuffer, the
// component on the way to FillBufferDone. The layout has three gaps: 4 bytes after nOffset, so
// that pAppPrivate falls on 32, 4 after nTickCount, so that nTimeStamp falls on 88, and 4 at the
// end, which round 108 up to 112.
typedef struct OMX_BUFFERHEADERTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U8* pBuffer;
  // Capacity of pBuffer in bytes. A writer has to keep nOffset plus the bytes it writes within
  // this value.
  OMX_U32 nAllocLen;
  OMX_U32 nFilledLen;
  // Byte position inside pBuffer. The framework moves it forward on input by the size of each
  // consumed frame, so one buffer can hold several frames and be visited by several processing
  // steps.
  OMX_U32 nOffset;
  // Belongs to the client, which passes it to UseBuffer or AllocateBuffer and finds it again when
  // the buffer comes back. The component must leave it unchanged.
  OMX_PTR pAppPrivate;
  OMX_PTR pPlatformPrivate;
  OMX_PTR pInputPortPrivate;
  OMX_PTR pOutputPortPrivate;
  // When set, the component with this handle reports OMX_EventMark with pMarkData once it has
  // processed the buffer; other components pass the pair on to their output.
  OMX_HANDLETYPE hMarkTargetComponent;
  OMX_PTR pMarkData;
  OMX_U32 nTickCount;
  // Belongs to the start of the buffer's data. Later frames in the same buffer need the duration
  // of the samples before them added: at 48000 Hz the second 1024-sample frame starts about 21333
  // ticks later.
  OMX_TICKS nTimeStamp;
  OMX_U32 nFlags;
  OMX_U32 nOutputPortIndex;
  OMX_U32 nInputPortIndex;
} OMX_BUFFERHEADERTYPE;

// Describes a run of consecutive port indices, from nStartPortNumber to nStartPortNumber + nPorts
// - 1. Two ports starting at 0 are ports 0 and 1; with nPorts 0 the start number names no port.
typedef struct OMX_PORT_PARAM_TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPorts;
  OMX_U32 nStartPortNumber;
} OMX_PORT_PARAM_TYPE;

// The event decides what nData1, nData2 and pEventData mean, so a handler has to switch on it
// before reading them.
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

// Three function pointers with no nSize or nVersion, so the table cannot describe its own layout
// and both sides have to agree on the 24 bytes.
typedef struct OMX_CALLBACKTYPE {
  // nData1 and nData2 are 32-bit here and cannot hold a pointer; anything of pointer size has to
  // go through pEventData.
  OMX_ERRORTYPE(*EventHandler)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_EVENTTYPE eEvent,
   OMX_U32 nData1, OMX_U32 nData2, OMX_PTR pEventData);

  // Hands an input buffer back to the client, which may refill or free it from then on. The
  // component must not touch the header after this call.
  OMX_ERRORTYPE(*EmptyBufferDone)
  (OMX_HANDLETYPE hComponent, OMX_PTR pAppData, OMX_BUFFERHEADERTYPE* pBuffer);

  // Hands an output buffer back with nFilledLen, nOffset, nTimeStamp and nFlags describing its
  // contents, so these have to be written before the call.
  OMX_ERRORTYPE(*FillBufferDone)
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

// Both sides of a tunnel see this record during ComponentTunnelRequest and use eSupplier to settle
// which port provides the buffers.
typedef struct OMX_TUNNELSETUPTYPE {
  OMX_U32 nTunnelFlags;
  OMX_BUFFERSUPPLIERTYPE eSupplier;
} OMX_TUNNELSETUPTYPE;

/* ---- OMX_Audio.h ---- */

typedef enum OMX_AUDIO_CODINGTYPE {
  // Codes count up from 0, giving PCM 2, AAC 21 and MP3 22. A port descriptor stores the code as a
  // plain OMX_U32, so a wrong number there is not caught by the compiler.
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

// Two pointers and two 4-byte codes, 24 bytes. This is the member of the port definition's format
// union that is valid for audio ports.
typedef struct OMX_AUDIO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_BOOL bFlagErrorConcealment;
  OMX_AUDIO_CODINGTYPE eEncoding;
} OMX_AUDIO_PORTDEFINITIONTYPE;

// Used to list the formats of one port: the caller sets nPortIndex and nIndex, and eEncoding is
// filled in for that position until OMX_ErrorNoMore ends the list.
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

// These codes are not in the order of the framework's channel slots. LFE is 6 here but uses bit 3
// (0x8) in a channel map, while LS (4) and RS (5) use bits 4 and 5. Shifting by code minus one
// would turn LFE into 0x20, the bit of RS, so the conversion has to be done case by case. CS, LR
// and RR have no slot at all.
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

// Describes raw PCM on a port. One interleaved sample frame takes nChannels * nBitPerSample / 8
// bytes, so stereo 16-bit needs 4 bytes and a decoded frame of 1024 samples per channel needs
// 4096. Output buffers have to be sized with this in mind.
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
  // The speaker position of each channel in interleaving order. Entries from nChannels onwards
  // carry no meaning to the channel map: {LF, RF} with two channels gives code 3, and {CF} with
  // one channel gives 4.
  OMX_AUDIO_CHANNELTYPE eChannelMapping[OMX_AUDIO_MAXCHANNELS];

} OMX_AUDIO_PARAM_PCMMODETYPE;

typedef enum OMX_AUDIO_CHANNELMODETYPE {
  OMX_AUDIO_ChannelModeStereo = 0,
  OMX_AUDIO_ChannelModeJointStereo,
  // Two independent programmes. Their PCM mapping is {LF, RF}, the same as stereo, so the
  // difference is lost unless it is kept beside the PCM record: 0x10000003 against 3 in the map
  // code.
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

// Nine 4-byte fields, 36 bytes. nBitRate comes before nSampleRate here, the reverse of the AAC
// record below, so code written for one record by offset reads the wrong field in the other.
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

// MP2ADTS is 0, so a zero-filled AAC record already claims an ADTS stream. ADTS frames carry their
// own rate and channel header, while RAW frames do not and need that information from set-up data.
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

// The values follow the MPEG-4 audio object type numbers, which is why they jump to 17, 23 and 29:
// LC is 2, HE is 5 and HE with parametric stereo is 29.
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

// Thirteen 4-byte fields with no pointer and no padding, hence 52 bytes. In the Khronos LP64
// layout the first ten fields, the version union among them, take 8 bytes each, and the three
// enumerations bring 80 to 92, rounded up to 96.
typedef struct OMX_AUDIO_PARAM_AACPROFILETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nChannels;
  OMX_U32 nSampleRate;
  OMX_U32 nBitRate;
  OMX_U32 nAudioBandWidth;
  OMX_U32 nFrameLength;
  // A bit mask of coding tools, with nAACERtools as the matching mask for error resilience; the
  // tools are combined with OR.
  OMX_U32 nAACtools;
  OMX_U32 nAACERtools;
  OMX_AUDIO_AACPROFILETYPE eAACProfile;
  OMX_AUDIO_AACSTREAMFORMATTYPE eAACStreamFormat;
  OMX_AUDIO_CHANNELMODETYPE eChannelMode;
} OMX_AUDIO_PARAM_AACPROFILETYPE;

// bLinear decides the unit of sVolume: a linear scale when true, millibels when false. Read it
// before using nValue, nMin or nMax.
typedef struct OMX_AUDIO_CONFIG_VOLUMETYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_BOOL bLinear;
  OMX_BS32 sVolume;
} OMX_AUDIO_CONFIG_VOLUMETYPE;

/* ---- OMX_IVCommon.h ---- */

typedef enum OMX_COLOR_FORMATTYPE {
  // Needed here because the video and image port definitions embed it. Codes count up without gaps
  // through Format24BitABGR6666, which makes YUV420Planar 19 and YUV420SemiPlanar 21.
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

// 56 bytes: the fields through eColorFormat end at 44, and 4 bytes of padding align pNativeWindow
// to 48.
typedef struct OMX_IMAGE_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  // Signed, unlike the width and height, so that a negative stride can describe rows stored bottom
  // to top. Byte offsets computed from it have to use signed arithmetic.
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_BOOL bFlagErrorConcealment;
  OMX_IMAGE_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
} OMX_IMAGE_PORTDEFINITIONTYPE;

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

// At 64 bytes this is the largest member of the port definition's format union, so it sets the
// size of that union even for audio ports. Growing it would move bBuffersContiguous and
// nBufferAlignment.
typedef struct OMX_VIDEO_PORTDEFINITIONTYPE {
  OMX_STRING cMIMEType;
  OMX_NATIVE_DEVICETYPE pNativeRender;
  OMX_U32 nFrameWidth;
  OMX_U32 nFrameHeight;
  OMX_S32 nStride;
  OMX_U32 nSliceHeight;
  OMX_U32 nBitrate;
  // Frames per second in 16.16 fixed point: 30 frames per second is 30 * 65536 = 1966080
  // (0x1E0000).
  OMX_U32 xFramerate;
  OMX_BOOL bFlagErrorConcealment;
  OMX_VIDEO_CODINGTYPE eCompressionFormat;
  OMX_COLOR_FORMATTYPE eColorFormat;
  OMX_NATIVE_WINDOWTYPE pNativeWindow;
} OMX_VIDEO_PORTDEFINITIONTYPE;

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

typedef struct OMX_OTHER_PORTDEFINITIONTYPE {
  OMX_OTHER_FORMATTYPE eFormat;
} OMX_OTHER_PORTDEFINITIONTYPE;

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

// Describes a port to the client and is also sent back through SetParameter to change it. A caller
// that wants to alter one field should read the record first, so that the other fields keep their
// current values.
typedef struct OMX_PARAM_PORTDEFINITIONTYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_DIRTYPE eDir;
  // The number of buffers the port will really use, which must not fall below nBufferCountMin. The
  // port counts as populated once this many buffers have been supplied.
  OMX_U32 nBufferCountActual;
  OMX_U32 nBufferCountMin;
  OMX_U32 nBufferSize;
  OMX_BOOL bEnabled;
  OMX_BOOL bPopulated;
  // Selects the valid member of format. Reading another member reinterprets the same bytes: offset
  // 56 holds bFlagErrorConcealment for audio but nFrameWidth for video.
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

// A general record for one number per port, 16 bytes. VelaParamPortSettingsEventMask and
// VelaParamOutputUnit have the same four-word shape, so the index passed with the pointer is what
// tells them apart.
typedef struct OMX_PARAM_U32TYPE {
  OMX_U32 nSize;
  OMX_VERSIONTYPE nVersion;
  OMX_U32 nPortIndex;
  OMX_U32 nU32;
} OMX_PARAM_U32TYPE;

// The component's public face: 24 bytes of data followed by 18 entry points called through the
// handle. Entries are found by offset, so one inserted in the middle would make an already built
// client call the wrong function.
typedef struct OMX_COMPONENTTYPE {
  OMX_U32 nSize;

  OMX_VERSIONTYPE nVersion;

  // Holds the component side's own instance data; clients must not read or change it.
  OMX_PTR pComponentPrivate;

  OMX_PTR pApplicationPrivate;

  OMX_ERRORTYPE(*GetComponentVersion)
  (OMX_HANDLETYPE hComponent, OMX_STRING pComponentName,
   OMX_VERSIONTYPE* pComponentVersion, OMX_VERSIONTYPE* pSpecVersion,
   OMX_UUIDTYPE* pComponentUUID);

  // Only queues the request. A return of OMX_ErrorNone means the command was accepted; its
  // completion arrives later as OMX_EventCmdComplete, or as OMX_EventError on failure.
  OMX_ERRORTYPE(*SendCommand)
  (OMX_HANDLETYPE hComponent, OMX_COMMANDTYPE Cmd, OMX_U32 nParam1,
   OMX_PTR pCmdData);

  // The caller sets nSize and nVersion, and nPortIndex where the record has one, before calling,
  // because the callee uses them to check the record and to choose the port.
  OMX_ERRORTYPE(*GetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nParamIndex,
   OMX_PTR pComponentParameterStructure);

  // Parameters are set while the component is in Loaded or the affected port is disabled; values
  // that may change during processing go through SetConfig.
  OMX_ERRORTYPE(*SetParameter)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentParameterStructure);

  OMX_ERRORTYPE(*GetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentConfigStructure);

  OMX_ERRORTYPE(*SetConfig)
  (OMX_HANDLETYPE hComponent, OMX_INDEXTYPE nIndex,
   OMX_PTR pComponentConfigStructure);

  // Turns a vendor parameter name into an index for the four calls above. Asking by name spares
  // the client from compiling in the vendor's numbers.
  OMX_ERRORTYPE(*GetExtensionIndex)
  (OMX_HANDLETYPE hComponent, OMX_STRING cParameterName,
   OMX_INDEXTYPE* pIndexType);

  OMX_ERRORTYPE (*GetState)(OMX_HANDLETYPE hComponent, OMX_STATETYPE* pState);

  OMX_ERRORTYPE(*ComponentTunnelRequest)
  (OMX_HANDLETYPE hComp, OMX_U32 nPort, OMX_HANDLETYPE hTunneledComp,
   OMX_U32 nTunneledPort, OMX_TUNNELSETUPTYPE* pTunnelSetup);

  // The client supplies the memory at pBuffer and the component supplies only the header, so
  // FreeBuffer releases the header and leaves the memory to the client.
  OMX_ERRORTYPE(*UseBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, OMX_U32 nSizeBytes,
   OMX_U8* pBuffer);

  // Here the component provides both header and data memory, and FreeBuffer has to release both.
  // Mixing up the two cases leaks memory or frees the client's.
  OMX_ERRORTYPE(*AllocateBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBuffer,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, OMX_U32 nSizeBytes);

  OMX_ERRORTYPE(*FreeBuffer)
  (OMX_HANDLETYPE hComponent, OMX_U32 nPortIndex,
   OMX_BUFFERHEADERTYPE* pBuffer);

  // Passes an input buffer to the component, which holds it until EmptyBufferDone; the client must
  // not change the header or its data in between.
  OMX_ERRORTYPE(*EmptyThisBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);

  // Passes an empty output buffer to the component, which holds it until FillBufferDone.
  OMX_ERRORTYPE(*FillThisBuffer)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE* pBuffer);

  // pAppData is handed back unchanged in each callback, which lets one set of callback functions
  // serve several instances.
  OMX_ERRORTYPE(*SetCallbacks)
  (OMX_HANDLETYPE hComponent, OMX_CALLBACKTYPE* pCallbacks, OMX_PTR pAppData);

  OMX_ERRORTYPE (*ComponentDeInit)(OMX_HANDLETYPE hComponent);

  OMX_ERRORTYPE(*UseEGLImage)
  (OMX_HANDLETYPE hComponent, OMX_BUFFERHEADERTYPE** ppBufferHdr,
   OMX_U32 nPortIndex, OMX_PTR pAppPrivate, void* eglImage);

  // cRole must have room for OMX_MAX_STRINGNAME_SIZE bytes. The registration record carries a
  // function of this same shape in role_enum.
  OMX_ERRORTYPE(*ComponentRoleEnum)
  (OMX_HANDLETYPE hComponent, OMX_U8* cRole, OMX_U32 nIndex);

} OMX_COMPONENTTYPE;

/* ---- Layout of the native platform ---- */

static_assert(sizeof(OMX_U32) == 4 && sizeof(OMX_S32) == 4, "32-bit words");
// Stops a 32-bit build at this point, where the handler table and record offsets of both headers
// would no longer hold.
static_assert(sizeof(OMX_PTR) == 8, "64-bit pointers");
static_assert(sizeof(OMX_VERSIONTYPE) == 4, "version word");
// Two enumerations stand in for the rest. OMX_ERRORTYPE is the one with negative values, so it
// also shows that mixing them with 0x7FFFFFFF did not widen the type to 8 bytes.
static_assert(sizeof(OMX_ERRORTYPE) == 4 && sizeof(OMX_INDEXTYPE) == 4,
              "enumerations are 32-bit");

// These checks pin a binary layout shared by separately built libraries. When one fails, a type or
// field has changed, and adjusting the number would only hide the mismatch from the code on the
// other side.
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
// Ten 4-byte fields come before the mapping, so entry i lies at 40 + 4 * i; the second channel is
// at 44.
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
// 40 + 64: the union starts at 40 and takes the size of its video member. The value shows that the
// union has not shrunk to the 24 bytes of the audio member.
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
// 88 and not 84, because the 8-byte time stamp cannot start right after the 4-byte nTickCount at
// 80.
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nTimeStamp) == 88, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nFlags) == 96, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nOutputPortIndex) == 100, "");
static_assert(offsetof(OMX_BUFFERHEADERTYPE, nInputPortIndex) == 104, "");

static_assert(sizeof(OMX_CALLBACKTYPE) == 24, "callbacks");
// 24 bytes of leading fields plus 18 pointers of 8 bytes make 168.
static_assert(sizeof(OMX_COMPONENTTYPE) == 168, "component");
static_assert(offsetof(OMX_COMPONENTTYPE, pComponentPrivate) == 8, "");
static_assert(offsetof(OMX_COMPONENTTYPE, pApplicationPrivate) == 16, "");
static_assert(offsetof(OMX_COMPONENTTYPE, GetComponentVersion) == 24, "");
// The last of the 18 pointers: 24 + 17 * 8 = 160. Together with the first one at 24 this catches a
// missing or extra entry, but two entries swapped between them would still pass.
static_assert(offsetof(OMX_COMPONENTTYPE, ComponentRoleEnum) == 160, "");

}  // namespace vomx

#endif /* VELA_OMX_NATIVE_H */
