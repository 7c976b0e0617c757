// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_cmn: parameters and configurations.  The framework serves the
// port definitions, the standard component role, the port ranges, the audio
// port formats and its vendor parameters itself; every other index goes to
// the component's GetParameter/SetParameter handlers.
#include <cstring>

#include "mc_entry.h"

namespace vela_mc {
namespace {

// nSize, nVersion and (for per-port records) nPortIndex lead every record.
struct RecordHead {
  vomx::OMX_U32 nSize;
  vomx::OMX_VERSIONTYPE nVersion;
  // Valid only for records that carry a port. In a role or port range record other data sits at
  // this offset, so those paths stop at CheckHead and never read it.
  vomx::OMX_U32 nPortIndex;
};

// Accepts a record only when its nSize equals the size of the type the caller is about to cast to,
// so a record with another layout is refused before its later fields are touched. Minor version,
// revision and step are ignored: 1.0 and 1.1.2 both pass, 2.0 gives a version mismatch.
OMX_ERRORTYPE CheckHead(const void* structure, size_t size) {
  const auto* head = static_cast<const RecordHead*>(structure);
  if (head->nSize != size) return vomx::OMX_ErrorBadParameter;
  if (head->nVersion.s.nVersionMajor != 1) {
    return vomx::OMX_ErrorVersionMismatch;
  }
  return vomx::OMX_ErrorNone;
}

// Checks the head of a per-port record and finds its port.
OMX_ERRORTYPE CheckPortRecord(Instance* in, const void* structure, size_t size,
                              Port** port) {
  const OMX_ERRORTYPE head = CheckHead(structure, size);
  if (head != vomx::OMX_ErrorNone) return head;
  const uint32_t index = static_cast<const RecordHead*>(structure)->nPortIndex;
  // Ports are numbered from 0, so with two ports index 2 is the first one refused. On any error
  // *port is left as the caller set it.
  if (index >= in->ports.size()) return vomx::OMX_ErrorBadPortIndex;
  *port = &in->ports[index];
  return vomx::OMX_ErrorNone;
}

// Port parameters may change in Loaded or on a disabled port.
bool PortSettable(const Instance* in, const Port& port) {
  // An enabled port in Idle, Executing or Pause is refused, since its buffers may already have
  // been sized and counted from the current values.
  return in->state == vomx::OMX_StateLoaded ||
         in->state == vomx::OMX_StateWaitForResources ||
         port.definition.bEnabled == vomx::OMX_FALSE;
}

// The result points into the instance's own list, or is null when the component declared no
// extension with this index. Callers must still check the kind, because parameters and
// configurations share one list.
const Extension* FindExtension(const Instance* in, uint32_t index) {
  for (const Extension& e : in->extensions) {
    if (e.index == index) return &e;
  }
  return nullptr;
}

// A component may declare further extensions of its own. Those fail this test and so do not reach
// VendorRecord, which could not tell them from the event mask.
bool KnownVendorIndex(uint32_t index) {
  return index == VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK ||
         index == VELA_INDEX_PARAM_OUTPUTUNIT;
}

// Serves the framework's vendor records (both OMX_PARAM_U32TYPE-shaped).
OMX_ERRORTYPE VendorRecord(Instance* in, uint32_t index, OMX_PTR structure,
                           bool set) {
  // The caller holds `mutex`, which guards both values read and written here. Get and set share
  // the head and port checks, so a record that can be read with a given head can also be written
  // with it.
  auto* record = static_cast<vomx::OMX_PARAM_U32TYPE*>(structure);
  const OMX_ERRORTYPE head = CheckHead(record, sizeof(*record));
  if (head != vomx::OMX_ErrorNone) return head;
  // Both settings describe decoder output, so a record that names the input port is refused even
  // though that port exists.
  if (record->nPortIndex != OutputPort(in)) return vomx::OMX_ErrorBadPortIndex;
  uint32_t* value =
      index == VELA_INDEX_PARAM_OUTPUTUNIT ? &in->output_unit : &in->event_mask;
  if (!set) {
    record->nU32 = *value;
    return vomx::OMX_ErrorNone;
  }
  // Only the output unit has a closed set of values, and it is tested before the store, so a
  // refused set leaves the old unit in force. The event mask is stored as given.
  if (index == VELA_INDEX_PARAM_OUTPUTUNIT &&
      record->nU32 != VELA_OUTPUT_UNIT_FRAME &&
      record->nU32 != VELA_OUTPUT_UNIT_BUFFER) {
    return vomx::OMX_ErrorUnsupportedSetting;
  }
  *value = record->nU32;
  return vomx::OMX_ErrorNone;
}

// The framework's own indices; *served is false for the component's.
OMX_ERRORTYPE GetOwn(Instance* in, OMX_INDEXTYPE index, OMX_PTR structure,
                     bool* served) {
  *served = true;
  Port* port = nullptr;
  OMX_ERRORTYPE r = vomx::OMX_ErrorNone;
  switch (index) {
    case vomx::OMX_IndexParamPortDefinition: {
      auto* def = static_cast<vomx::OMX_PARAM_PORTDEFINITIONTYPE*>(structure);
      r = CheckPortRecord(in, def, sizeof(*def), &port);
      // The whole record is replaced, head included, by the port's current definition, which also
      // carries the live bEnabled and bPopulated flags.
      if (r == vomx::OMX_ErrorNone) *def = port->definition;
      return r;
    }
    case vomx::OMX_IndexParamStandardComponentRole: {
      auto* role = static_cast<vomx::OMX_PARAM_COMPONENTROLETYPE*>(structure);
      r = CheckHead(role, sizeof(*role));
      if (r != vomx::OMX_ErrorNone) return r;
      // Clearing the field first and copying at most one byte less than its size keeps the last
      // byte zero, so the role is terminated even when it has to be cut.
      std::memset(role->cRole, 0, sizeof(role->cRole));
      std::strncpy(reinterpret_cast<char*>(role->cRole), in->role.c_str(),
                   sizeof(role->cRole) - 1);
      return vomx::OMX_ErrorNone;
    }
    case vomx::OMX_IndexParamAudioInit:
    case vomx::OMX_IndexParamImageInit:
    case vomx::OMX_IndexParamVideoInit:
    case vomx::OMX_IndexParamOtherInit: {
      auto* range = static_cast<vomx::OMX_PORT_PARAM_TYPE*>(structure);
      r = CheckHead(range, sizeof(*range));
      if (r != vomx::OMX_ErrorNone) return r;
      // Every port counts as an audio port. A component with two ports reports nPorts 2 from port
      // 0 for audio, and nPorts 0 for image, video and other.
      const bool audio = index == vomx::OMX_IndexParamAudioInit;
      range->nPorts = audio ? static_cast<uint32_t>(in->ports.size()) : 0;
      range->nStartPortNumber = 0;
      return vomx::OMX_ErrorNone;
    }
    case vomx::OMX_IndexParamAudioPortFormat: {
      auto* format =
          static_cast<vomx::OMX_AUDIO_PARAM_PORTFORMATTYPE*>(structure);
      r = CheckPortRecord(in, format, sizeof(*format), &port);
      if (r != vomx::OMX_ErrorNone) return r;
      // Each port has exactly one format. A client that enumerates gets it at nIndex 0 and
      // OMX_ErrorNoMore at nIndex 1, which ends its loop.
      if (format->nIndex != 0) return vomx::OMX_ErrorNoMore;
      format->eEncoding = port->coding;
      return vomx::OMX_ErrorNone;
    }
    default:
      break;
  }
  const Extension* e = FindExtension(in, static_cast<uint32_t>(index));
  // A configuration extension, or a parameter the framework does not know, falls through with
  // *served false, and GetParameter then asks the component.
  if (e != nullptr && e->kind == VELA_EXTENSION_PARAM &&
      KnownVendorIndex(e->index)) {
    return VendorRecord(in, e->index, structure, false);
  }
  *served = false;
  return vomx::OMX_ErrorNone;
}

// Checks everything before it changes anything, so a refused definition leaves the port as it was.
// Needs `mutex`.
OMX_ERRORTYPE SetPortDefinition(Instance* in,
                                const vomx::OMX_PARAM_PORTDEFINITIONTYPE* def) {
  Port* port = nullptr;
  const OMX_ERRORTYPE r = CheckPortRecord(in, def, sizeof(*def), &port);
  if (r != vomx::OMX_ErrorNone) return r;
  if (!PortSettable(in, *port)) return vomx::OMX_ErrorIncorrectStateOperation;
  // The encoding is fixed per port. A client normally reads the definition, edits the count and
  // writes it back, and such a record passes this test.
  if (def->eDomain != vomx::OMX_PortDomainAudio ||
      def->format.audio.eEncoding != port->coding) {
    return vomx::OMX_ErrorUnsupportedSetting;
  }
  // The upper bound limits how many headers a client can make the port wait for. With a minimum of
  // 4, counts 4 to 64 pass, while 3 and 65 are bad parameters.
  if (def->nBufferCountActual < port->definition.nBufferCountMin ||
      def->nBufferCountActual > kMaxBufferCount) {
    return vomx::OMX_ErrorBadParameter;
  }
  // Only the buffer count may change; the other fields are the port's.
  port->definition.nBufferCountActual = def->nBufferCountActual;
  // Populated() compares the headers present with the count just stored, so the flag has to be
  // worked out again. A port holding 4 headers stops being populated when the count rises from 4
  // to 6.
  port->definition.bPopulated =
      port->Populated() ? vomx::OMX_TRUE : vomx::OMX_FALSE;
  return vomx::OMX_ErrorNone;
}

// Counterpart of GetOwn with the same meaning of *served: once it is true the returned code is
// final, errors included, and the component is not asked.
OMX_ERRORTYPE SetOwn(Instance* in, OMX_INDEXTYPE index, OMX_PTR structure,
                     bool* served) {
  *served = true;
  switch (index) {
    case vomx::OMX_IndexParamPortDefinition:
      return SetPortDefinition(
          in, static_cast<vomx::OMX_PARAM_PORTDEFINITIONTYPE*>(structure));
    case vomx::OMX_IndexParamStandardComponentRole: {
      auto* role = static_cast<vomx::OMX_PARAM_COMPONENTROLETYPE*>(structure);
      const OMX_ERRORTYPE r = CheckHead(role, sizeof(*role));
      if (r != vomx::OMX_ErrorNone) return r;
      // Stricter than PortSettable: WaitForResources is not accepted here.
      if (in->state != vomx::OMX_StateLoaded) {
        return vomx::OMX_ErrorIncorrectStateOperation;
      }
      const auto* text = reinterpret_cast<const char*>(role->cRole);
      // strnlen returns the full field size when there is no terminator. That case is tested
      // first, because the string comparison after it would otherwise read past the field. Setting
      // the role only confirms the one the instance already has; nothing is stored.
      if (::strnlen(text, sizeof(role->cRole)) == sizeof(role->cRole) ||
          in->role != text) {
        return vomx::OMX_ErrorUnsupportedSetting;
      }
      return vomx::OMX_ErrorNone;
    }
    case vomx::OMX_IndexParamAudioPortFormat: {
      auto* format =
          static_cast<vomx::OMX_AUDIO_PARAM_PORTFORMATTYPE*>(structure);
      Port* port = nullptr;
      const OMX_ERRORTYPE r =
          CheckPortRecord(in, format, sizeof(*format), &port);
      if (r != vomx::OMX_ErrorNone) return r;
      if (!PortSettable(in, *port)) {
        return vomx::OMX_ErrorIncorrectStateOperation;
      }
      // Nothing is stored here either: the call succeeds only when it names the encoding the port
      // already has.
      return format->eEncoding == port->coding
                 ? vomx::OMX_ErrorNone
                 : vomx::OMX_ErrorUnsupportedSetting;
    }
    // The port ranges follow from the component's ports and can only be read.
    case vomx::OMX_IndexParamAudioInit:
    case vomx::OMX_IndexParamImageInit:
    case vomx::OMX_IndexParamVideoInit:
    case vomx::OMX_IndexParamOtherInit:
      return vomx::OMX_ErrorUnsupportedSetting;
    default:
      break;
  }
  const Extension* e = FindExtension(in, static_cast<uint32_t>(index));
  if (e != nullptr && e->kind == VELA_EXTENSION_PARAM &&
      KnownVendorIndex(e->index)) {
    return VendorRecord(in, e->index, structure, true);
  }
  *served = false;
  return vomx::OMX_ErrorNone;
}

// A component record may be set in Loaded or when the port it names is
// disabled.
bool ComponentRecordSettable(const Instance* in, const void* structure) {
  // In these states no port is in use, so the record passes without a look at its contents, which
  // also admits records that name no port.
  if (in->state == vomx::OMX_StateLoaded ||
      in->state == vomx::OMX_StateWaitForResources) {
    return true;
  }
  const auto* head = static_cast<const RecordHead*>(structure);
  // The record's type is unknown here, so its declared size must at least cover the port index
  // before that index is used. The range check then protects the access to `ports`.
  if (head->nSize < sizeof(RecordHead) ||
      head->nPortIndex >= in->ports.size()) {
    return false;
  }
  return in->ports[head->nPortIndex].definition.bEnabled == vomx::OMX_FALSE;
}

// Unlike parameters, configurations have no path to the component: an index that is not a known
// vendor configuration ends in OMX_ErrorUnsupportedIndex. No handler runs, so `mutex` alone is
// enough.
OMX_ERRORTYPE ConfigAccess(Instance* in, OMX_INDEXTYPE index, OMX_PTR structure,
                           bool set) {
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->state == vomx::OMX_StateInvalid) return vomx::OMX_ErrorInvalidState;
  const Extension* e = FindExtension(in, static_cast<uint32_t>(index));
  if (e != nullptr && e->kind == VELA_EXTENSION_CONFIG &&
      KnownVendorIndex(e->index)) {
    return VendorRecord(in, e->index, structure, set);
  }
  return vomx::OMX_ErrorUnsupportedIndex;
}

}  // namespace

OMX_ERRORTYPE GetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (structure == nullptr) return vomx::OMX_ErrorBadParameter;
  {
    // Framework indices are answered under this lock alone, so reading a port definition does not
    // wait for a processing step. The scope ends before handler_mutex is taken, because the lock
    // order forbids taking it while `mutex` is held.
    std::lock_guard<std::mutex> lock(in->mutex);
    if (in->state == vomx::OMX_StateInvalid) {
      return vomx::OMX_ErrorInvalidState;
    }
    bool served = false;
    const OMX_ERRORTYPE r = GetOwn(in, index, structure, &served);
    if (served) return r;
  }
  if (in->handlers.get_parameter == nullptr) {
    return vomx::OMX_ErrorUnsupportedIndex;
  }
  std::lock_guard<std::mutex> handlers(in->handler_mutex);
  return in->handlers.get_parameter(in->ctx, index, structure);
}

OMX_ERRORTYPE SetParameter(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                           OMX_PTR structure) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (structure == nullptr) return vomx::OMX_ErrorBadParameter;
  // Taken before `mutex`, as the lock order requires, and held until the handler returns. No
  // processing step, Flush or Setup can therefore run between the check that the record may be set
  // and the set itself.
  std::lock_guard<std::mutex> handlers(in->handler_mutex);
  {
    std::lock_guard<std::mutex> lock(in->mutex);
    if (in->state == vomx::OMX_StateInvalid) {
      return vomx::OMX_ErrorInvalidState;
    }
    bool served = false;
    const OMX_ERRORTYPE r = SetOwn(in, index, structure, &served);
    if (served) return r;
    if (in->handlers.set_parameter == nullptr) {
      return vomx::OMX_ErrorUnsupportedIndex;
    }
    // Checked while `mutex` is still held, since it reads the state and the ports. The lock is
    // released before the handler runs.
    if (!ComponentRecordSettable(in, structure)) {
      return vomx::OMX_ErrorIncorrectStateOperation;
    }
  }
  return in->handlers.set_parameter(in->ctx, index, structure);
}

OMX_ERRORTYPE GetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (structure == nullptr) return vomx::OMX_ErrorBadParameter;
  return ConfigAccess(in, index, structure, false);
}

OMX_ERRORTYPE SetConfig(OMX_HANDLETYPE handle, OMX_INDEXTYPE index,
                        OMX_PTR structure) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (structure == nullptr) return vomx::OMX_ErrorBadParameter;
  return ConfigAccess(in, index, structure, true);
}

OMX_ERRORTYPE GetExtensionIndex(OMX_HANDLETYPE handle, vomx::OMX_STRING name,
                                OMX_INDEXTYPE* index) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (name == nullptr || index == nullptr) return vomx::OMX_ErrorBadParameter;
  for (const Extension& e : in->extensions) {
    // Compares at most OMX_MAX_STRINGNAME_SIZE characters, the longest name the interface allows.
    // The extension list is not among the fields `mutex` guards, so no lock is taken. When no name
    // matches, *index is left unchanged.
    if (::strncmp(e.name.c_str(), name, OMX_MAX_STRINGNAME_SIZE) == 0) {
      *index = static_cast<OMX_INDEXTYPE>(e.index);
      return vomx::OMX_ErrorNone;
    }
  }
  return vomx::OMX_ErrorUnsupportedIndex;
}

}  // namespace vela_mc
