// SPDX-License-Identifier: BSD-2-Clause
// Khronos LP64 handle <-> native component handle.
#include "bridge.h"

#include <OMX_Audio.h>
#include <OMX_Component.h>
#include <OMX_Core.h>
#include <OMX_Index.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "vela_omx_native.h"

namespace vela_core {

#if defined(__LP64__)
// The layouts the desktop clients are compiled with.
static_assert(sizeof(::OMX_AUDIO_PARAM_AACPROFILETYPE) == 96, "");
// Eight-byte OMX_U32 fields dominate the size: four of them take 32 bytes, three enums and padding
// 16, two more integers 16, then the mode and sixteen channel entries 68, giving 132, which rounds
// up to 136.
static_assert(sizeof(::OMX_AUDIO_PARAM_PCMMODETYPE) == 136, "");
static_assert(sizeof(::OMX_PARAM_PORTDEFINITIONTYPE) == 176, "");
// Size and version take eight bytes each on the client side, and the role name takes the other
// 128.
static_assert(sizeof(::OMX_PARAM_COMPONENTROLETYPE) == 144, "");
// Seventeen eight-byte members. If the client headers were built with a 32-bit OMX_U32 this would
// fail at compile time, instead of every field after the first being read from the wrong place.
static_assert(sizeof(::OMX_BUFFERHEADERTYPE) == 136, "");
static_assert(sizeof(::OMX_COMPONENTTYPE) == 176, "");
#endif

namespace {

// GetExtensionIndex compares names with this prefix; a match is what later lets Dispatch pass the
// index through as a single-integer record.
constexpr const char* kVendorParamPrefix = "OMX.CORVANE.INDEX.PARAM.";
constexpr uint32_t kSpecVersion = 0x00020101u;  // 1.1.2.0, little-endian

using ClientHeader = ::OMX_BUFFERHEADERTYPE;
using NativeHeader = vomx::OMX_BUFFERHEADERTYPE;

// One client buffer header and the native header it stands for.
//
// The two sides mean nFilledLen differently: a Khronos client counts the
// valid bytes from nOffset, the native framework takes nFilledLen as the
// end of the data counted from pBuffer.  An input buffer is therefore
// handed over with its data at the start: the native header shows
// pBuffer + nOffset, offset 0 and nFilledLen bytes (so that a codec
// configuration, which the component reads from pBuffer, is read at the
// client's nOffset too), and is put back when the buffer returns.  Output
// headers keep pBuffer; only the two fields are translated.
struct Mirror {
  // Its address is what the client holds and the key in Bridge::mirrors, so a Mirror must stay at
  // one address for as long as the buffer exists.
  ClientHeader client{};
  // Made by the component in UseBuffer or AllocateBuffer and given up through its FreeBuffer; the
  // mirror does not own it.
  NativeHeader* native = nullptr;
  // Set before the native call and cleared before the client's done callback, so a header cannot
  // be submitted twice but can be resubmitted from inside that callback.
  bool with_component = false;  // between Empty/FillThisBuffer and the done
  vomx::OMX_U32 shift = 0;      // input: the client's nOffset while handed over
};

}  // namespace

// One per open component. The client gets the address of `client`, the component gets the address
// of `native`, and the bridge itself is the application data of the native callbacks, so it must
// not move once CreateBridge has filled it in.
struct Bridge {
  ::OMX_COMPONENTTYPE client{};
  // The component writes its entry points here during OMX_ComponentInit; the client's calls end up
  // in them after translation.
  vomx::OMX_COMPONENTTYPE native{};
  // The dlopen handle, owned by the bridge. It must outlast every call through `native`, whose
  // function pointers lead into that library.
  void* library = nullptr;
  // Set after a successful ComponentDeInit, so that DestroyBridge does not shut the component down
  // a second time.
  bool deinitialised = false;

  // It is released before each call into the component or the client, since either may come back
  // into the bridge on the same thread and this mutex is not recursive. It is also not held
  // together with LiveMutex, so there is no lock order to keep.
  std::mutex mutex;  // guards everything below
  ::OMX_CALLBACKTYPE callbacks{};
  // Belongs with `callbacks`: both are replaced and read under one lock, so a callback cannot see
  // a new function with old data.
  OMX_PTR app_data = nullptr;
  // Each mirror is allocated on its own, so a rehash of the map moves the pointer and not the
  // header whose address the client and the component hold.
  std::unordered_map<ClientHeader*, std::unique_ptr<Mirror>> mirrors;
  std::unordered_set<uint32_t> vendor_params;  // extension indices we know
};

namespace {

// ---- handle bookkeeping ----

std::mutex& LiveMutex() {
  // A function-local static is built on first use, so the order in which global objects are
  // initialised does not matter.
  static std::mutex mutex;
  return mutex;
}

// Live bridges by the handle their client holds; a handle is looked up
// before anything behind it is read, so a stale or foreign one is refused.
std::unordered_map<const ::OMX_COMPONENTTYPE*, Bridge*>& Live() {
  static std::unordered_map<const ::OMX_COMPONENTTYPE*, Bridge*> live;
  return live;
}

// Returns null for a null, unknown or already destroyed handle. The lock covers the lookup and not
// the use of the result, so a caller must not destroy a handle while another call on it is still
// running.
Bridge* FromHandle(OMX_HANDLETYPE handle) {
  if (handle == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(LiveMutex());
  const auto it = Live().find(static_cast<const ::OMX_COMPONENTTYPE*>(handle));
  return it == Live().end() ? nullptr : it->second;
}

// ---- scalar translation ----

bool Narrow(OMX_U32 value, vomx::OMX_U32* out) {
  // A client value that does not fit is refused and `out` is left alone. 0x100000000, for
  // instance, would otherwise be cut down to 0 and pass for a valid port or size.
  if (value > std::numeric_limits<vomx::OMX_U32>::max()) return false;
  *out = static_cast<vomx::OMX_U32>(value);
  return true;
}

// Going through int32_t keeps the 32-bit pattern, so extension values and error codes with the top
// bit set, such as 0x80001005, arrive unchanged. There is no check that the value is a named
// member of the target enum.
template <typename NativeEnum, typename ClientEnum>
NativeEnum NarrowEnum(ClientEnum value) {
  return static_cast<NativeEnum>(static_cast<int32_t>(value));
}

// The reverse of NarrowEnum, with the same bit-preserving step; it also carries results and
// OMX_BOOL values back to the client.
template <typename ClientEnum, typename NativeEnum>
ClientEnum WidenEnum(NativeEnum value) {
  return static_cast<ClientEnum>(static_cast<int32_t>(value));
}

// Copies the four version bytes by name, because the client's union is as wide as its eight-byte
// integer while the bytes in use fill just the first half.
vomx::OMX_VERSIONTYPE NarrowVersion(const ::OMX_VERSIONTYPE& version) {
  vomx::OMX_VERSIONTYPE out{};
  out.s.nVersionMajor = version.s.nVersionMajor;
  out.s.nVersionMinor = version.s.nVersionMinor;
  out.s.nRevision = version.s.nRevision;
  out.s.nStep = version.s.nStep;
  return out;
}

::OMX_VERSIONTYPE WidenVersion(const vomx::OMX_VERSIONTYPE& version) {
  ::OMX_VERSIONTYPE out;
  // The four byte fields do not cover the whole eight-byte union, so the integer is cleared first;
  // otherwise nVersion would carry stray upper bytes when read as a number.
  out.nVersion = 0;
  out.s.nVersionMajor = version.s.nVersionMajor;
  out.s.nVersionMinor = version.s.nVersionMinor;
  out.s.nRevision = version.s.nRevision;
  out.s.nStep = version.s.nStep;
  return out;
}

// ---- structure translation ----
//
// Narrow() fills the native record from the client's (only the fields a
// query reads when `query` is set, since a client may leave the rest
// uninitialised); Widen() writes every field back except nSize.

template <typename K, typename N>
struct Codec;

// Audio is the one domain whose format part is carried over. For the others the native format
// stays zero on a set, and the client's is zeroed on a get.
template <>
struct Codec<::OMX_PARAM_PORTDEFINITIONTYPE,
             vomx::OMX_PARAM_PORTDEFINITIONTYPE> {
  using K = ::OMX_PARAM_PORTDEFINITIONTYPE;
  using N = vomx::OMX_PARAM_PORTDEFINITIONTYPE;
  // The member named Narrow hides the scalar function of the same name, which is why the scalar
  // calls in these codecs are qualified with vela_core.
  static bool Narrow(const K& k, N* n, bool query) {
    if (!vela_core::Narrow(k.nPortIndex, &n->nPortIndex)) return false;
    // A query needs nothing but the port number; the remaining fields may be uninitialised, and a
    // random upper half would make the range checks below refuse a valid request.
    if (query) return true;
    n->eDir = NarrowEnum<vomx::OMX_DIRTYPE>(k.eDir);
    n->bEnabled = NarrowEnum<vomx::OMX_BOOL>(k.bEnabled);
    n->bPopulated = NarrowEnum<vomx::OMX_BOOL>(k.bPopulated);
    n->eDomain = NarrowEnum<vomx::OMX_PORTDOMAINTYPE>(k.eDomain);
    n->bBuffersContiguous = NarrowEnum<vomx::OMX_BOOL>(k.bBuffersContiguous);
    // The format is a union, so its audio members have meaning just when the domain says so. The
    // MIME type is passed as a pointer; the string is not duplicated.
    if (k.eDomain == OMX_PortDomainAudio) {
      n->format.audio.cMIMEType = k.format.audio.cMIMEType;
      n->format.audio.pNativeRender = k.format.audio.pNativeRender;
      n->format.audio.bFlagErrorConcealment =
          NarrowEnum<vomx::OMX_BOOL>(k.format.audio.bFlagErrorConcealment);
      n->format.audio.eEncoding =
          NarrowEnum<vomx::OMX_AUDIO_CODINGTYPE>(k.format.audio.eEncoding);
    }
    // One oversized count or size fails the whole conversion, and Translate then returns before
    // the component has seen any of it.
    return vela_core::Narrow(k.nBufferCountActual, &n->nBufferCountActual) &&
           vela_core::Narrow(k.nBufferCountMin, &n->nBufferCountMin) &&
           vela_core::Narrow(k.nBufferSize, &n->nBufferSize) &&
           vela_core::Narrow(k.nBufferAlignment, &n->nBufferAlignment);
  }
  static void Widen(const N& n, K* k) {
    k->nPortIndex = n.nPortIndex;
    k->eDir = WidenEnum<::OMX_DIRTYPE>(n.eDir);
    k->nBufferCountActual = n.nBufferCountActual;
    k->nBufferCountMin = n.nBufferCountMin;
    k->nBufferSize = n.nBufferSize;
    k->bEnabled = WidenEnum<::OMX_BOOL>(n.bEnabled);
    k->bPopulated = WidenEnum<::OMX_BOOL>(n.bPopulated);
    k->eDomain = WidenEnum<::OMX_PORTDOMAINTYPE>(n.eDomain);
    // Clears the full client union first, since the audio branch fills part of it and other
    // domains fill none; without this the client could read its own old bytes as a format.
    std::memset(&k->format, 0, sizeof(k->format));
    if (n.eDomain == vomx::OMX_PortDomainAudio) {
      k->format.audio.cMIMEType = n.format.audio.cMIMEType;
      k->format.audio.pNativeRender = n.format.audio.pNativeRender;
      k->format.audio.bFlagErrorConcealment =
          WidenEnum<::OMX_BOOL>(n.format.audio.bFlagErrorConcealment);
      k->format.audio.eEncoding =
          WidenEnum<::OMX_AUDIO_CODINGTYPE>(n.format.audio.eEncoding);
    }
    k->bBuffersContiguous = WidenEnum<::OMX_BOOL>(n.bBuffersContiguous);
    k->nBufferAlignment = n.nBufferAlignment;
  }
};

template <>
struct Codec<::OMX_AUDIO_PARAM_PCMMODETYPE, vomx::OMX_AUDIO_PARAM_PCMMODETYPE> {
  using K = ::OMX_AUDIO_PARAM_PCMMODETYPE;
  using N = vomx::OMX_AUDIO_PARAM_PCMMODETYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    if (!vela_core::Narrow(k.nPortIndex, &n->nPortIndex)) return false;
    if (query) return true;
    n->eNumData = NarrowEnum<vomx::OMX_NUMERICALDATATYPE>(k.eNumData);
    n->eEndian = NarrowEnum<vomx::OMX_ENDIANTYPE>(k.eEndian);
    n->bInterleaved = NarrowEnum<vomx::OMX_BOOL>(k.bInterleaved);
    n->ePCMMode = NarrowEnum<vomx::OMX_AUDIO_PCMMODETYPE>(k.ePCMMode);
    // The mapping is converted entry by entry because the two sides use different enum types. All
    // entries are copied, whatever nChannels says.
    for (int i = 0; i < OMX_AUDIO_MAXCHANNELS; ++i) {
      n->eChannelMapping[i] =
          NarrowEnum<vomx::OMX_AUDIO_CHANNELTYPE>(k.eChannelMapping[i]);
    }
    return vela_core::Narrow(k.nChannels, &n->nChannels) &&
           vela_core::Narrow(k.nBitPerSample, &n->nBitPerSample) &&
           vela_core::Narrow(k.nSamplingRate, &n->nSamplingRate);
  }
  static void Widen(const N& n, K* k) {
    k->nPortIndex = n.nPortIndex;
    k->nChannels = n.nChannels;
    k->eNumData = WidenEnum<::OMX_NUMERICALDATATYPE>(n.eNumData);
    k->eEndian = WidenEnum<::OMX_ENDIANTYPE>(n.eEndian);
    k->bInterleaved = WidenEnum<::OMX_BOOL>(n.bInterleaved);
    k->nBitPerSample = n.nBitPerSample;
    k->nSamplingRate = n.nSamplingRate;
    k->ePCMMode = WidenEnum<::OMX_AUDIO_PCMMODETYPE>(n.ePCMMode);
    for (int i = 0; i < OMX_AUDIO_MAXCHANNELS; ++i) {
      k->eChannelMapping[i] =
          WidenEnum<::OMX_AUDIO_CHANNELTYPE>(n.eChannelMapping[i]);
    }
  }
};

template <>
struct Codec<::OMX_AUDIO_PARAM_AACPROFILETYPE,
             vomx::OMX_AUDIO_PARAM_AACPROFILETYPE> {
  using K = ::OMX_AUDIO_PARAM_AACPROFILETYPE;
  using N = vomx::OMX_AUDIO_PARAM_AACPROFILETYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    if (!vela_core::Narrow(k.nPortIndex, &n->nPortIndex)) return false;
    // As with the other codecs, the port number alone selects what a query returns.
    if (query) return true;
    n->eAACProfile = NarrowEnum<vomx::OMX_AUDIO_AACPROFILETYPE>(k.eAACProfile);
    n->eAACStreamFormat =
        NarrowEnum<vomx::OMX_AUDIO_AACSTREAMFORMATTYPE>(k.eAACStreamFormat);
    n->eChannelMode =
        NarrowEnum<vomx::OMX_AUDIO_CHANNELMODETYPE>(k.eChannelMode);
    // The tool flags go through the same range check as the numbers, so a bit above bit 31 fails
    // the call and is not silently dropped.
    return vela_core::Narrow(k.nChannels, &n->nChannels) &&
           vela_core::Narrow(k.nSampleRate, &n->nSampleRate) &&
           vela_core::Narrow(k.nBitRate, &n->nBitRate) &&
           vela_core::Narrow(k.nAudioBandWidth, &n->nAudioBandWidth) &&
           vela_core::Narrow(k.nFrameLength, &n->nFrameLength) &&
           vela_core::Narrow(k.nAACtools, &n->nAACtools) &&
           vela_core::Narrow(k.nAACERtools, &n->nAACERtools);
  }
  static void Widen(const N& n, K* k) {
    k->nPortIndex = n.nPortIndex;
    k->nChannels = n.nChannels;
    k->nSampleRate = n.nSampleRate;
    k->nBitRate = n.nBitRate;
    k->nAudioBandWidth = n.nAudioBandWidth;
    k->nFrameLength = n.nFrameLength;
    k->nAACtools = n.nAACtools;
    k->nAACERtools = n.nAACERtools;
    k->eAACProfile = WidenEnum<::OMX_AUDIO_AACPROFILETYPE>(n.eAACProfile);
    k->eAACStreamFormat =
        WidenEnum<::OMX_AUDIO_AACSTREAMFORMATTYPE>(n.eAACStreamFormat);
    k->eChannelMode = WidenEnum<::OMX_AUDIO_CHANNELMODETYPE>(n.eChannelMode);
  }
};

template <>
struct Codec<::OMX_PARAM_COMPONENTROLETYPE, vomx::OMX_PARAM_COMPONENTROLETYPE> {
  using K = ::OMX_PARAM_COMPONENTROLETYPE;
  using N = vomx::OMX_PARAM_COMPONENTROLETYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    // The whole fixed array is copied, in both directions by the size of the destination, so this
    // relies on the two cRole arrays being equally long.
    if (!query) std::memcpy(n->cRole, k.cRole, sizeof(n->cRole));
    return true;
  }
  static void Widen(const N& n, K* k) {
    std::memcpy(k->cRole, n.cRole, sizeof(k->cRole));
  }
};

template <>
struct Codec<::OMX_PORT_PARAM_TYPE, vomx::OMX_PORT_PARAM_TYPE> {
  using K = ::OMX_PORT_PARAM_TYPE;
  using N = vomx::OMX_PORT_PARAM_TYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    // This record has no port number, so a query passes nothing from the client and cannot fail
    // here.
    if (query) return true;
    return vela_core::Narrow(k.nPorts, &n->nPorts) &&
           vela_core::Narrow(k.nStartPortNumber, &n->nStartPortNumber);
  }
  static void Widen(const N& n, K* k) {
    k->nPorts = n.nPorts;
    k->nStartPortNumber = n.nStartPortNumber;
  }
};

template <>
struct Codec<::OMX_AUDIO_PARAM_PORTFORMATTYPE,
             vomx::OMX_AUDIO_PARAM_PORTFORMATTYPE> {
  using K = ::OMX_AUDIO_PARAM_PORTFORMATTYPE;
  using N = vomx::OMX_AUDIO_PARAM_PORTFORMATTYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    // nIndex is an input even for a query, as the client steps through a port's formats with it.
    // So both numbers are converted in either case and the encoding just on a set.
    if (!query) {
      n->eEncoding = NarrowEnum<vomx::OMX_AUDIO_CODINGTYPE>(k.eEncoding);
    }
    return vela_core::Narrow(k.nPortIndex, &n->nPortIndex) &&
           vela_core::Narrow(k.nIndex, &n->nIndex);
  }
  static void Widen(const N& n, K* k) {
    k->nPortIndex = n.nPortIndex;
    k->nIndex = n.nIndex;
    k->eEncoding = WidenEnum<::OMX_AUDIO_CODINGTYPE>(n.eEncoding);
  }
};

template <>
struct Codec<::OMX_PARAM_U32TYPE, vomx::OMX_PARAM_U32TYPE> {
  using K = ::OMX_PARAM_U32TYPE;
  using N = vomx::OMX_PARAM_U32TYPE;
  static bool Narrow(const K& k, N* n, bool query) {
    if (!vela_core::Narrow(k.nPortIndex, &n->nPortIndex)) return false;
    // For a query the value is skipped without being read, and the port number is enough to
    // succeed.
    return query || vela_core::Narrow(k.nU32, &n->nU32);
  }
  static void Widen(const N& n, K* k) {
    k->nPortIndex = n.nPortIndex;
    k->nU32 = n.nU32;
  }
};

// Runs `call` (a native Get/Set entry point) on the native twin of the
// client's structure.
template <typename K, typename N, typename Call>
OMX_ERRORTYPE Translate(OMX_PTR structure, bool set, Call call) {
  auto* k = static_cast<K*>(structure);
  // nSize is the client's statement of how much memory it supplied. A smaller record is refused
  // before its other fields are touched; a larger one is accepted and its tail ignored.
  if (k->nSize < sizeof(K)) return OMX_ErrorBadParameter;
  N n;
  // Fields that a codec leaves out, and those skipped for a query, must reach the component as
  // zero and not as stack contents.
  std::memset(&n, 0, sizeof(n));
  // The native size differs from the client's, because its integers are narrower, so k->nSize
  // cannot be passed on.
  n.nSize = sizeof(N);
  n.nVersion = NarrowVersion(k->nVersion);
  // The codec is told `!set`: a get is a query, while a set must convert every field it knows.
  if (!Codec<K, N>::Narrow(*k, &n, !set)) return OMX_ErrorBadParameter;
  const vomx::OMX_ERRORTYPE result = call(&n);
  // The client's record is written after a successful get and left as it was in all other cases.
  // Its nSize is kept in any event, since it describes the client's layout.
  if (result == vomx::OMX_ErrorNone && !set) {
    k->nVersion = WidenVersion(n.nVersion);
    Codec<K, N>::Widen(n, k);
  }
  return WidenEnum<OMX_ERRORTYPE>(result);
}

enum class Access { kGetParameter, kSetParameter, kGetConfig, kSetConfig };

// Index numbers are the same on both sides, so just the type changes. The caller must already have
// replaced the client's structure with its native form.
vomx::OMX_ERRORTYPE CallNative(Bridge* b, Access access, uint32_t index,
                               void* native_structure) {
  vomx::OMX_COMPONENTTYPE* n = &b->native;
  const auto native_index = static_cast<vomx::OMX_INDEXTYPE>(index);
  switch (access) {
    case Access::kGetParameter:
      return n->GetParameter(n, native_index, native_structure);
    case Access::kSetParameter:
      return n->SetParameter(n, native_index, native_structure);
    case Access::kGetConfig:
      return n->GetConfig(n, native_index, native_structure);
    case Access::kSetConfig:
      return n->SetConfig(n, native_index, native_structure);
  }
  // Reached just for a value outside the four named accesses, since each case returns.
  return vomx::OMX_ErrorUndefined;
}

// Takes the lock because GetExtensionIndex may be adding to the set on another thread.
bool IsVendorParam(Bridge* b, uint32_t index) {
  std::lock_guard<std::mutex> lock(b->mutex);
  return b->vendor_params.count(index) != 0;
}

// Picks the record type from the index. The component cannot be given a client structure whose
// layout is unknown, as it would read the wide fields at narrow offsets, so an index that is
// neither listed here nor recorded as a vendor parameter is refused.
OMX_ERRORTYPE Dispatch(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                       OMX_PTR structure, Access access) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (structure == nullptr) return OMX_ErrorBadParameter;
  const auto idx = static_cast<uint32_t>(index);
  const bool set =
      access == Access::kSetParameter || access == Access::kSetConfig;
  auto call = [b, access, idx](void* n) {
    return CallNative(b, access, idx, n);
  };
  const bool param =
      access == Access::kGetParameter || access == Access::kSetParameter;
  // The listed indices are translated for parameter calls alone. A config call skips the switch
  // and succeeds just for a recorded vendor index.
  if (param) {
    switch (index) {
      case OMX_IndexParamPortDefinition:
        return Translate<::OMX_PARAM_PORTDEFINITIONTYPE,
                         vomx::OMX_PARAM_PORTDEFINITIONTYPE>(structure, set,
                                                             call);
      case OMX_IndexParamAudioPcm:
        return Translate<::OMX_AUDIO_PARAM_PCMMODETYPE,
                         vomx::OMX_AUDIO_PARAM_PCMMODETYPE>(structure, set,
                                                            call);
      case OMX_IndexParamAudioAac:
        return Translate<::OMX_AUDIO_PARAM_AACPROFILETYPE,
                         vomx::OMX_AUDIO_PARAM_AACPROFILETYPE>(structure, set,
                                                               call);
      case OMX_IndexParamStandardComponentRole:
        return Translate<::OMX_PARAM_COMPONENTROLETYPE,
                         vomx::OMX_PARAM_COMPONENTROLETYPE>(structure, set,
                                                            call);
      // The four domains share one record type, so one codec serves them all.
      case OMX_IndexParamAudioInit:
      case OMX_IndexParamImageInit:
      case OMX_IndexParamVideoInit:
      case OMX_IndexParamOtherInit:
        return Translate<::OMX_PORT_PARAM_TYPE, vomx::OMX_PORT_PARAM_TYPE>(
            structure, set, call);
      case OMX_IndexParamAudioPortFormat:
        return Translate<::OMX_AUDIO_PARAM_PORTFORMATTYPE,
                         vomx::OMX_AUDIO_PARAM_PORTFORMATTYPE>(structure, set,
                                                               call);
      default:
        break;
    }
  }
  // The index must have been obtained through GetExtensionIndex on this same handle; the set is
  // kept per bridge.
  if (IsVendorParam(b, idx)) {
    return Translate<::OMX_PARAM_U32TYPE, vomx::OMX_PARAM_U32TYPE>(structure,
                                                                   set, call);
  }
  return OMX_ErrorUnsupportedIndex;
}

// ---- client entry points ----

OMX_ERRORTYPE GetComponentVersion(OMX_HANDLETYPE handle, OMX_STRING name,
                                  OMX_VERSIONTYPE* component_version,
                                  OMX_VERSIONTYPE* spec_version,
                                  OMX_UUIDTYPE* uuid) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (name == nullptr || component_version == nullptr ||
      spec_version == nullptr || uuid == nullptr) {
    return OMX_ErrorBadParameter;
  }
  // The versions go through native temporaries because the client's unions are wider. The name and
  // UUID buffers are handed over directly, which relies on both being plain byte arrays with the
  // same layout.
  vomx::OMX_VERSIONTYPE native_component{};
  vomx::OMX_VERSIONTYPE native_spec{};
  const vomx::OMX_ERRORTYPE result = b->native.GetComponentVersion(
      &b->native, name, &native_component, &native_spec,
      reinterpret_cast<vomx::OMX_UUIDTYPE*>(uuid));
  if (result == vomx::OMX_ErrorNone) {
    *component_version = WidenVersion(native_component);
    *spec_version = WidenVersion(native_spec);
  }
  return WidenEnum<OMX_ERRORTYPE>(result);
}

OMX_ERRORTYPE SendCommand(OMX_HANDLETYPE handle, OMX_COMMANDTYPE command,
                          OMX_U32 param, OMX_PTR data) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  vomx::OMX_U32 native_param = 0;
  // OMX_ALL is 0xFFFFFFFF and still fits, so commands addressed to all ports pass; anything larger
  // is reported as a bad port.
  if (!Narrow(param, &native_param)) return OMX_ErrorBadPortIndex;
  // OMX_MARKTYPE holds two pointers: the same layout on both sides.
  return WidenEnum<OMX_ERRORTYPE>(b->native.SendCommand(
      &b->native, NarrowEnum<vomx::OMX_COMMANDTYPE>(command), native_param,
      data));
}

OMX_ERRORTYPE GetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure) {
  return Dispatch(handle, index, structure, Access::kGetParameter);
}

OMX_ERRORTYPE SetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure) {
  return Dispatch(handle, index, structure, Access::kSetParameter);
}

OMX_ERRORTYPE GetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure) {
  return Dispatch(handle, index, structure, Access::kGetConfig);
}

OMX_ERRORTYPE SetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure) {
  return Dispatch(handle, index, structure, Access::kSetConfig);
}

OMX_ERRORTYPE GetExtensionIndex(OMX_HANDLETYPE handle, OMX_STRING name,
                                OMX_INDEXTYPE* index) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (name == nullptr || index == nullptr) return OMX_ErrorBadParameter;
  vomx::OMX_INDEXTYPE native_index = vomx::OMX_IndexMax;
  const vomx::OMX_ERRORTYPE result =
      b->native.GetExtensionIndex(&b->native, name, &native_index);
  // A failed lookup leaves both the client's index and the recorded set unchanged.
  if (result != vomx::OMX_ErrorNone) return WidenEnum<OMX_ERRORTYPE>(result);
  // This platform's vendor parameters are all OMX_PARAM_U32TYPE records.
  if (std::strncmp(name, kVendorParamPrefix, std::strlen(kVendorParamPrefix)) ==
      0) {
    // Recorded before the client receives the index, so its first Get or Set with it already finds
    // the entry. Repeated lookups add nothing, as this is a set.
    std::lock_guard<std::mutex> lock(b->mutex);
    b->vendor_params.insert(static_cast<uint32_t>(native_index));
  }
  *index = WidenEnum<OMX_INDEXTYPE>(native_index);
  return OMX_ErrorNone;
}

OMX_ERRORTYPE GetState(OMX_HANDLETYPE handle, OMX_STATETYPE* state) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (state == nullptr) return OMX_ErrorBadParameter;
  // A local of the native type is needed because the enum types differ; its starting value does
  // not reach the client when the call fails.
  vomx::OMX_STATETYPE native_state = vomx::OMX_StateInvalid;
  const vomx::OMX_ERRORTYPE result =
      b->native.GetState(&b->native, &native_state);
  if (result == vomx::OMX_ErrorNone) {
    *state = WidenEnum<OMX_STATETYPE>(native_state);
  }
  return WidenEnum<OMX_ERRORTYPE>(result);
}

OMX_ERRORTYPE ComponentTunnelRequest(OMX_HANDLETYPE, OMX_U32, OMX_HANDLETYPE,
                                     OMX_U32, OMX_TUNNELSETUPTYPE*) {
  return OMX_ErrorNotImplemented;
}

// Creates the client's mirror of a native header the component just made.
void FillMirror(Mirror* m, OMX_PTR app_private) {
  const NativeHeader* n = m->native;
  ClientHeader* c = &m->client;
  c->nSize = sizeof(ClientHeader);
  c->nVersion = WidenVersion(n->nVersion);
  c->pBuffer = n->pBuffer;
  c->nAllocLen = n->nAllocLen;
  // Turns the native end position into a byte count. With offset 64 and end 164 the client sees
  // 100; with offset 64 and end 0 the std::min makes it 0 where a plain subtraction would wrap.
  c->nFilledLen = n->nFilledLen - std::min(n->nOffset, n->nFilledLen);
  c->nOffset = n->nOffset;
  // The client's private pointer lives just in its own header, because the native pAppPrivate is
  // taken by the Mirror pointer.
  c->pAppPrivate = app_private;
  c->nTimeStamp = n->nTimeStamp;
  c->nFlags = n->nFlags;
  c->nInputPortIndex = n->nInputPortIndex;
  c->nOutputPortIndex = n->nOutputPortIndex;
}

// The shared part of UseBuffer and AllocateBuffer; `make` performs the native call that differs.
template <typename Make>
OMX_ERRORTYPE AddBuffer(OMX_HANDLETYPE handle, ClientHeader** out, OMX_U32 port,
                        OMX_PTR app_private, OMX_U32 size, Make make) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (out == nullptr) return OMX_ErrorBadParameter;
  vomx::OMX_U32 native_port = 0;
  vomx::OMX_U32 native_size = 0;
  if (!Narrow(port, &native_port)) return OMX_ErrorBadPortIndex;
  if (!Narrow(size, &native_size)) return OMX_ErrorBadParameter;
  // Must exist before the native call: its address is passed as the native header's private
  // pointer, and OnBufferDone finds its way back through it. If the call fails, the mirror is
  // freed on return.
  auto mirror = std::make_unique<Mirror>();
  NativeHeader* native = nullptr;
  const vomx::OMX_ERRORTYPE result =
      make(b, &native, native_port, mirror.get(), native_size);
  if (result != vomx::OMX_ErrorNone) return WidenEnum<OMX_ERRORTYPE>(result);
  // Guards against a component that reports success without supplying a header, which FillMirror
  // would dereference.
  if (native == nullptr) return OMX_ErrorUndefined;
  mirror->native = native;
  FillMirror(mirror.get(), app_private);
  // Taken before the unique_ptr is moved into the map; afterwards `mirror` is empty.
  ClientHeader* client = &mirror->client;
  std::lock_guard<std::mutex> lock(b->mutex);
  b->mirrors.emplace(client, std::move(mirror));
  *out = client;
  return OMX_ErrorNone;
}

OMX_ERRORTYPE UseBuffer(OMX_HANDLETYPE handle, ClientHeader** out, OMX_U32 port,
                        OMX_PTR app_private, OMX_U32 size, OMX_U8* buffer) {
  // The client's memory is passed on as it is, so both sides work on the same bytes and just the
  // headers are separate.
  return AddBuffer(handle, out, port, app_private, size,
                   [buffer](Bridge* b, NativeHeader** native, uint32_t p,
                            Mirror* m, uint32_t s) {
                     return b->native.UseBuffer(&b->native, native, p, m, s,
                                                buffer);
                   });
}

OMX_ERRORTYPE AllocateBuffer(OMX_HANDLETYPE handle, ClientHeader** out,
                             OMX_U32 port, OMX_PTR app_private, OMX_U32 size) {
  return AddBuffer(
      handle, out, port, app_private, size,
      [](Bridge* b, NativeHeader** native, uint32_t p, Mirror* m, uint32_t s) {
        // The component provides the memory here; FillMirror then shows its pBuffer to the client.
        return b->native.AllocateBuffer(&b->native, native, p, m, s);
      });
}

OMX_ERRORTYPE FreeBuffer(OMX_HANDLETYPE handle, OMX_U32 port,
                         ClientHeader* header) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  vomx::OMX_U32 native_port = 0;
  if (!Narrow(port, &native_port)) return OMX_ErrorBadPortIndex;
  NativeHeader* native = nullptr;
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    // The header is used as a key and not read, so a pointer that did not come from this bridge is
    // turned away without being dereferenced.
    auto it = b->mirrors.find(header);
    if (it == b->mirrors.end()) return OMX_ErrorBadParameter;
    native = it->second->native;
  }
  // The component returns from FreeBuffer only once no callback for this
  // header is running, so the mirror can go right after.
  const vomx::OMX_ERRORTYPE result =
      b->native.FreeBuffer(&b->native, native_port, native);
  // On failure the mirror stays registered, so the header remains valid and the client may try
  // again.
  if (result != vomx::OMX_ErrorNone) return WidenEnum<OMX_ERRORTYPE>(result);
  std::lock_guard<std::mutex> lock(b->mutex);
  // Erasing destroys the Mirror and with it the client's header, which must not be used after this
  // call returns.
  b->mirrors.erase(header);
  return OMX_ErrorNone;
}

// Puts an input header's buffer back where the client has it.
void TakeBack(Mirror* m) {
  m->native->pBuffer -= m->shift;
  m->native->nAllocLen += m->shift;
  m->shift = 0;
}

// Hands a client buffer to the component: the fields the client may have
// changed are copied to the native header first, an input buffer's data
// moved to its start (see Mirror).
OMX_ERRORTYPE PassBuffer(OMX_HANDLETYPE handle, ClientHeader* header,
                         bool input) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  NativeHeader* native = nullptr;
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    auto it = b->mirrors.find(header);
    if (it == b->mirrors.end()) return OMX_ErrorBadParameter;
    Mirror* m = it->second.get();
    // While the component holds the buffer its native header may be in use, so this comes before
    // any of its fields are read or replaced.
    if (m->with_component) return OMX_ErrorIncorrectStateOperation;
    native = m->native;
    // Work is done on a copy, so a header that fails the checks leaves the native one untouched.
    // The client's pBuffer and nAllocLen are not read: changes to them have no effect.
    NativeHeader staged = *native;
    vomx::OMX_U32 offset = 0;
    vomx::OMX_U32 end = 0;
    // The sum is made in 64 bits and may wrap: offset 16 with a length of 2^64 - 1 gives 15, which
    // `end < offset` catches. The remaining tests keep the data inside the buffer and the flags
    // and tick count within 32 bits.
    if (!Narrow(header->nOffset, &offset) ||
        !Narrow(header->nOffset + header->nFilledLen, &end) || end < offset ||
        end > staged.nAllocLen || !Narrow(header->nFlags, &staged.nFlags) ||
        !Narrow(header->nTickCount, &staged.nTickCount)) {
      return OMX_ErrorBadParameter;
    }
    // Example with nOffset 16, nFilledLen 100 and 4096 allocated: an input buffer is shown from
    // byte 16 with 4080 allocated, offset 0 and length 100; an output buffer keeps its start and
    // gets offset 16 and end 116.
    m->shift = input ? offset : 0;
    staged.pBuffer += m->shift;
    staged.nAllocLen -= m->shift;
    staged.nOffset = offset - m->shift;
    staged.nFilledLen = end - m->shift;
    staged.nTimeStamp = header->nTimeStamp;
    staged.hMarkTargetComponent = header->hMarkTargetComponent;
    staged.pMarkData = header->pMarkData;
    *native = staged;
    // Must be set before the native call, because the done callback may run before that call
    // returns and clears the flag itself.
    m->with_component = true;
  }
  vomx::OMX_COMPONENTTYPE* n = &b->native;
  const vomx::OMX_ERRORTYPE result =
      input ? n->EmptyThisBuffer(n, native) : n->FillThisBuffer(n, native);
  // No done callback is expected for a refused buffer, so the shift and the flag are undone here.
  // The header is looked up again because the lock was released during the call.
  if (result != vomx::OMX_ErrorNone) {
    std::lock_guard<std::mutex> lock(b->mutex);
    auto it = b->mirrors.find(header);
    if (it != b->mirrors.end()) {
      TakeBack(it->second.get());
      it->second->with_component = false;
    }
  }
  return WidenEnum<OMX_ERRORTYPE>(result);
}

OMX_ERRORTYPE EmptyThisBuffer(OMX_HANDLETYPE handle, ClientHeader* header) {
  return PassBuffer(handle, header, true);
}

OMX_ERRORTYPE FillThisBuffer(OMX_HANDLETYPE handle, ClientHeader* header) {
  return PassBuffer(handle, header, false);
}

// Replaces the bridge's own copy. The component is not told, as it keeps calling OnEvent,
// OnEmptyDone and OnFillDone, which read this copy each time.
OMX_ERRORTYPE SetCallbacks(OMX_HANDLETYPE handle, OMX_CALLBACKTYPE* callbacks,
                           OMX_PTR app_data) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (callbacks == nullptr) return OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(b->mutex);
  b->callbacks = *callbacks;
  b->app_data = app_data;
  return OMX_ErrorNone;
}

// Shuts the component down but keeps the bridge and its library; DestroyBridge releases those. A
// repeated call after success returns at once, and after a failure it tries again.
OMX_ERRORTYPE ComponentDeInit(OMX_HANDLETYPE handle) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  if (b->deinitialised) return OMX_ErrorNone;
  const vomx::OMX_ERRORTYPE result = b->native.ComponentDeInit(&b->native);
  if (result == vomx::OMX_ErrorNone) b->deinitialised = true;
  return WidenEnum<OMX_ERRORTYPE>(result);
}

OMX_ERRORTYPE UseEGLImage(OMX_HANDLETYPE, ClientHeader**, OMX_U32, OMX_PTR,
                          void*) {
  return OMX_ErrorNotImplemented;
}

OMX_ERRORTYPE ComponentRoleEnum(OMX_HANDLETYPE handle, OMX_U8* role,
                                OMX_U32 index) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorInvalidComponent;
  vomx::OMX_U32 native_index = 0;
  // Roles are enumerated by a rising index, so one too large for the component is simply past the
  // end of the list.
  if (!Narrow(index, &native_index)) return OMX_ErrorNoMore;
  // The one forwarded entry point that NativeHandleComplete does not demand, hence the check at
  // the time of the call.
  if (b->native.ComponentRoleEnum == nullptr) return OMX_ErrorNotImplemented;
  return WidenEnum<OMX_ERRORTYPE>(
      b->native.ComponentRoleEnum(&b->native, role, native_index));
}

// ---- native callbacks, widened to the client ----

vomx::OMX_ERRORTYPE OnEvent(vomx::OMX_HANDLETYPE, vomx::OMX_PTR app_data,
                            vomx::OMX_EVENTTYPE event, vomx::OMX_U32 data1,
                            vomx::OMX_U32 data2, vomx::OMX_PTR event_data) {
  // This is the bridge that CreateBridge registered with SetCallbacks, so no lookup in Live() is
  // needed.
  auto* b = static_cast<Bridge*>(app_data);
  ::OMX_CALLBACKTYPE callbacks;
  OMX_PTR client_data;
  {
    // The callbacks are copied out and called without the lock, so that the client may use the
    // handle from inside its event handler.
    std::lock_guard<std::mutex> lock(b->mutex);
    callbacks = b->callbacks;
    client_data = b->app_data;
  }
  if (callbacks.EventHandler == nullptr) return vomx::OMX_ErrorNone;
  // The client must see its own handle, not the native one. The data words are unsigned and widen
  // with zeros: an error code 0x80001005 arrives as 0x0000000080001005, so a client comparing it
  // as 64 bits must not expect sign extension.
  return NarrowEnum<vomx::OMX_ERRORTYPE>(callbacks.EventHandler(
      &b->client, client_data, WidenEnum<OMX_EVENTTYPE>(event), data1, data2,
      event_data));
}

// Copies what the component produced back into the client's header and
// returns it through `pick` (EmptyBufferDone or FillBufferDone).
template <typename Pick>
vomx::OMX_ERRORTYPE OnBufferDone(vomx::OMX_PTR app_data, NativeHeader* native,
                                 Pick pick) {
  auto* b = static_cast<Bridge*>(app_data);
  if (native == nullptr) return vomx::OMX_ErrorBadParameter;
  // Set through AddBuffer, which passed the Mirror as the native header's private pointer; the
  // component has to leave that field alone.
  auto* m = static_cast<Mirror*>(native->pAppPrivate);
  ::OMX_CALLBACKTYPE callbacks;
  OMX_PTR client_data;
  {
    std::lock_guard<std::mutex> lock(b->mutex);
    ClientHeader* c = &m->client;
    // Limits the offset so that an end position before it gives a length of 0. With offset 64 and
    // end 1064 the client is told 1000 bytes.
    const vomx::OMX_U32 offset = std::min(native->nOffset, native->nFilledLen);
    c->nFilledLen = native->nFilledLen - offset;
    // Has to come before TakeBack, which clears the shift. For an input sent with offset 16 and
    // returned with native offset 0, this gives the client 16 again.
    c->nOffset = m->shift + native->nOffset;
    TakeBack(m);
    c->nFlags = native->nFlags;
    c->nTimeStamp = native->nTimeStamp;
    c->nTickCount = native->nTickCount;
    c->hMarkTargetComponent = native->hMarkTargetComponent;
    c->pMarkData = native->pMarkData;
    // Cleared before the client is called, since clients commonly resubmit the same header from
    // the done callback, and PassBuffer would refuse it otherwise.
    m->with_component = false;
    callbacks = b->callbacks;
    client_data = b->app_data;
  }
  // `pick` selects from the copy made under the lock. With no callback installed the buffer still
  // counts as returned, since the state was updated above.
  auto done = pick(callbacks);
  if (done == nullptr) return vomx::OMX_ErrorNone;
  return NarrowEnum<vomx::OMX_ERRORTYPE>(
      done(&b->client, client_data, &m->client));
}

vomx::OMX_ERRORTYPE OnEmptyDone(vomx::OMX_HANDLETYPE, vomx::OMX_PTR app_data,
                                NativeHeader* native) {
  return OnBufferDone(app_data, native, [](const ::OMX_CALLBACKTYPE& c) {
    return c.EmptyBufferDone;
  });
}

vomx::OMX_ERRORTYPE OnFillDone(vomx::OMX_HANDLETYPE, vomx::OMX_PTR app_data,
                               NativeHeader* native) {
  return OnBufferDone(app_data, native, [](const ::OMX_CALLBACKTYPE& c) {
    return c.FillBufferDone;
  });
}

void FillClientHandle(Bridge* b) {
  ::OMX_COMPONENTTYPE* c = &b->client;
  c->nSize = sizeof(::OMX_COMPONENTTYPE);
  c->nVersion.nVersion = kSpecVersion;
  // Informational for this code: the entry points find the bridge through Live() and do not trust
  // this field.
  c->pComponentPrivate = b;
  c->pApplicationPrivate = nullptr;
  c->GetComponentVersion = GetComponentVersion;
  c->SendCommand = SendCommand;
  c->GetParameter = GetParameter;
  c->SetParameter = SetParameter;
  c->GetConfig = GetConfig;
  c->SetConfig = SetConfig;
  c->GetExtensionIndex = GetExtensionIndex;
  c->GetState = GetState;
  // This and UseEGLImage are filled with functions that just report OMX_ErrorNotImplemented, so a
  // client calling them does not jump through a null pointer.
  c->ComponentTunnelRequest = ComponentTunnelRequest;
  c->UseBuffer = UseBuffer;
  c->AllocateBuffer = AllocateBuffer;
  c->FreeBuffer = FreeBuffer;
  c->EmptyThisBuffer = EmptyThisBuffer;
  c->FillThisBuffer = FillThisBuffer;
  c->SetCallbacks = SetCallbacks;
  c->ComponentDeInit = ComponentDeInit;
  c->UseEGLImage = UseEGLImage;
  c->ComponentRoleEnum = ComponentRoleEnum;
}

// Every entry point a client may call must be there before the handle is
// handed out.
bool NativeHandleComplete(const vomx::OMX_COMPONENTTYPE& n) {
  return n.GetComponentVersion && n.SendCommand && n.GetParameter &&
         n.SetParameter && n.GetConfig && n.SetConfig && n.GetExtensionIndex &&
         n.GetState && n.UseBuffer && n.AllocateBuffer && n.FreeBuffer &&
         n.EmptyThisBuffer && n.FillThisBuffer && n.SetCallbacks &&
         n.ComponentDeInit;
}

using NativeInit = vomx::OMX_ERRORTYPE (*)(vomx::OMX_HANDLETYPE);

}  // namespace

// Takes over `library` in every case: it is closed on each failure and otherwise kept until
// DestroyBridge. `callbacks` and `handle` must not be null. `handle` is written on success alone.
OMX_ERRORTYPE CreateBridge(void* library, OMX_PTR app_data,
                           const OMX_CALLBACKTYPE* callbacks,
                           OMX_HANDLETYPE* handle) {
  auto init = reinterpret_cast<NativeInit>(dlsym(library, "OMX_ComponentInit"));
  if (init == nullptr) {
    dlclose(library);
    return OMX_ErrorInvalidComponent;
  }
  auto bridge = std::make_unique<Bridge>();
  Bridge* b = bridge.get();
  b->library = library;
  b->callbacks = *callbacks;
  b->app_data = app_data;
  // Size, version and private pointer are set before init runs, so the component finds them filled
  // in.
  b->native.nSize = sizeof(vomx::OMX_COMPONENTTYPE);
  b->native.nVersion.nVersion = kSpecVersion;
  b->native.pApplicationPrivate = b;
  FillClientHandle(b);

  // The client's callbacks are already stored by now, but the native ones are registered
  // afterwards, once the handle has proved complete.
  vomx::OMX_ERRORTYPE result = init(&b->native);
  if (result == vomx::OMX_ErrorNone && !NativeHandleComplete(b->native)) {
    // Init succeeded, so the component is shut down if it can be; ComponentDeInit may itself be
    // the entry that is absent.
    if (b->native.ComponentDeInit != nullptr) {
      b->native.ComponentDeInit(&b->native);
    }
    result = vomx::OMX_ErrorInvalidComponent;
  } else if (result == vomx::OMX_ErrorNone) {
    vomx::OMX_CALLBACKTYPE native_callbacks{OnEvent, OnEmptyDone, OnFillDone};
    // The bridge is passed as application data, which is how the three native callbacks get back
    // to it.
    result = b->native.SetCallbacks(&b->native, &native_callbacks, b);
    if (result != vomx::OMX_ErrorNone) b->native.ComponentDeInit(&b->native);
  }
  if (result != vomx::OMX_ErrorNone) {
    // By this point the component has failed to start or has been shut down, so its code can be
    // unloaded; the unique_ptr frees the bridge on return.
    dlclose(library);
    return WidenEnum<OMX_ERRORTYPE>(result);
  }
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    // Done last, when nothing can fail any more for the component's sake. Until the handle is in
    // this map, every client entry point that looks it up refuses it.
    Live().emplace(&b->client, b);
  }
  *handle = &bridge.release()->client;
  return OMX_ErrorNone;
}

// Shuts down, unregisters, frees and unloads, in that order. Callers must have finished all other
// calls on the handle first.
OMX_ERRORTYPE DestroyBridge(OMX_HANDLETYPE handle) {
  Bridge* b = FromHandle(handle);
  if (b == nullptr) return OMX_ErrorBadParameter;
  if (!b->deinitialised) {
    const vomx::OMX_ERRORTYPE result = b->native.ComponentDeInit(&b->native);
    // If the component refuses to shut down, the bridge stays registered and intact, so the handle
    // still works and the call can be repeated.
    if (result != vomx::OMX_ErrorNone) return WidenEnum<OMX_ERRORTYPE>(result);
    b->deinitialised = true;
  }
  {
    std::lock_guard<std::mutex> lock(LiveMutex());
    // Removed before the memory is freed, so that a later call with this handle is refused by
    // FromHandle and does not reach a deleted bridge.
    Live().erase(&b->client);
  }
  // Saved because the field disappears with the bridge. Deleting it also frees the mirrors of
  // buffers the client did not free.
  void* library = b->library;
  delete b;
  dlclose(library);
  return OMX_ErrorNone;
}

// Counts handles created and not yet destroyed; one that has just been through ComponentDeInit is
// still included.
unsigned LiveBridgeCount() {
  std::lock_guard<std::mutex> lock(LiveMutex());
  return static_cast<unsigned>(Live().size());
}

}  // namespace vela_core
