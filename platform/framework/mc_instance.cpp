// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_cmn: component registration (VelaMeAudioInit), instance
// lifetime, memory for components and the event operations.
#include "mc_instance.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "mc_entry.h"

namespace vela_mc {
namespace {

// Turns a registration record into a running audio decoder component and takes it apart again.
// VelaMeAudioInit checks the record, builds an Instance with its ports and a zeroed context, fills
// the client's handle with entry points, runs the component's init and then starts the worker
// thread. Client calls find the instance through pComponentPrivate, while component code comes
// back through the context's framework pointer. Finished buffers and events are not delivered on
// the spot: they are appended to the outbox under the instance mutex and wake is signalled.
// Teardown runs in a fixed order: stop and join the worker, call the component's deinit, then free
// the memory.
constexpr uint32_t kComponentVersion = 0x00000001u;  // 1.0.0.0
// Largest accepted alignment exponent: 1 << 12 gives 4096 bytes.
constexpr uint32_t kMaxAlignmentLog2 = 12;

// Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at
// alignment 16 become 115 / 16 * 16 = 112. The padding is zeroed too. The result is released with
// std::free, and null means out of memory.
void* AllocateAligned(size_t size, size_t alignment) {
  const size_t rounded = (size + alignment - 1) / alignment * alignment;
  void* memory = std::aligned_alloc(alignment, rounded);
  if (memory != nullptr) std::memset(memory, 0, rounded);
  return memory;
}

// Everything the set-up code later relies on without checking again is tested here, before an
// Instance exists, so a rejected record needs no clean-up.
bool ValidRecord(const VelaMeAudioRegistration* r) {
  if (r->component_name == nullptr || r->role == nullptr ||
      r->handlers == nullptr) {
    return false;
  }
  // Decoders are the one component class accepted.
  if (r->component_class != VELA_CLASS_AUDIO_DECODER) return false;
  // The port count is bounded before the loop below uses it to index the ports.
  if (r->port_count == 0 || r->port_count > VELA_MAX_PORTS) return false;
  // The context is allocated with this size but accessed as a VelaMeAudioContextBase, so it must
  // hold at least that base.
  if (r->context_size < sizeof(VelaMeAudioContextBase)) return false;
  const VelaMeAudioHandlerTable& h = *r->handlers;
  // Only these two handlers are mandatory; init and deinit may be null and are tested before each
  // call.
  if (h.process == nullptr || h.post_process == nullptr) return false;
  for (uint32_t p = 0; p < r->port_count; ++p) {
    const VelaMeAudioPortDescriptor& d = r->ports[p];
    // Bounding the minimum count by kMaxBufferCount lets MakePort cap the actual count without
    // ever falling below the minimum.
    if (d.direction > vomx::OMX_DirOutput || d.buffer_size == 0 ||
        d.buffer_count_min == 0 || d.buffer_count_min > kMaxBufferCount) {
      return false;
    }
  }
  return true;
}

// Builds a port that starts enabled but unpopulated, as it has no buffers yet. The descriptor must
// have passed ValidRecord.
Port MakePort(uint32_t index, const VelaMeAudioPortDescriptor& d) {
  Port port;
  vomx::OMX_PARAM_PORTDEFINITIONTYPE& def = port.definition;
  def.nSize = sizeof(def);
  def.nVersion.nVersion = kSpecVersion;
  def.nPortIndex = index;
  def.eDir = static_cast<vomx::OMX_DIRTYPE>(d.direction);
  def.nBufferCountMin = d.buffer_count_min;
  // The actual count is raised to the minimum, then capped: with a minimum of 2, a requested 0
  // becomes 2, and a request above kMaxBufferCount becomes kMaxBufferCount.
  def.nBufferCountActual = d.buffer_count_actual < d.buffer_count_min
                               ? d.buffer_count_min
                               : d.buffer_count_actual;
  if (def.nBufferCountActual > kMaxBufferCount) {
    def.nBufferCountActual = kMaxBufferCount;
  }
  def.nBufferSize = d.buffer_size;
  def.bEnabled = vomx::OMX_TRUE;
  def.bPopulated = vomx::OMX_FALSE;
  def.eDomain = vomx::OMX_PortDomainAudio;
  port.coding = static_cast<vomx::OMX_AUDIO_CODINGTYPE>(d.coding);
  // Any coding other than PCM is labelled audio/mpeg. The cast only satisfies the field's type:
  // these are string literals and must not be written to.
  def.format.audio.cMIMEType = const_cast<char*>(
      port.coding == vomx::OMX_AUDIO_CodingPCM ? "audio/x-raw" : "audio/mpeg");
  def.format.audio.pNativeRender = nullptr;
  def.format.audio.bFlagErrorConcealment = vomx::OMX_FALSE;
  def.format.audio.eEncoding = port.coding;
  def.bBuffersContiguous = vomx::OMX_FALSE;
  // An alignment of 0 in the descriptor selects the default.
  def.nBufferAlignment =
      d.buffer_alignment != 0 ? d.buffer_alignment : kDefaultAlignment;
  return port;
}

// The table has no length field, so the copy stops at the VELA_EXTENSION_END entry, at a null name
// or after 256 entries, whichever comes first. A null table means no extensions.
void CopyExtensions(Instance* in, const VelaMeAudioExtensionIndex* table) {
  if (table == nullptr) return;
  for (int i = 0; i < 256 && table[i].index != VELA_EXTENSION_END; ++i) {
    if (table[i].name == nullptr) break;
    in->extensions.push_back({table[i].index, table[i].kind, table[i].name});
  }
}

// ---- entry points served here ----

OMX_ERRORTYPE GetComponentVersion(OMX_HANDLETYPE handle, vomx::OMX_STRING name,
                                  vomx::OMX_VERSIONTYPE* component_version,
                                  vomx::OMX_VERSIONTYPE* spec_version,
                                  vomx::OMX_UUIDTYPE* uuid) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (name == nullptr || component_version == nullptr ||
      spec_version == nullptr || uuid == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  // A long name is cut to leave room for the terminator within OMX_MAX_STRINGNAME_SIZE.
  const size_t length = in->name.size() < OMX_MAX_STRINGNAME_SIZE - 1
                            ? in->name.size()
                            : OMX_MAX_STRINGNAME_SIZE - 1;
  std::memcpy(name, in->name.data(), length);
  name[length] = '\0';
  component_version->nVersion = kComponentVersion;
  spec_version->nVersion = kSpecVersion;
  // Unique per instance: the component name and the instance address.
  std::memset(*uuid, 0, sizeof(*uuid));
  const uintptr_t address = reinterpret_cast<uintptr_t>(in);
  // The address fills the first bytes, which tells apart two instances of the same component; as
  // much of the name as fits follows, and the rest stays zero.
  std::memcpy(*uuid, &address, sizeof(address));
  std::memcpy(*uuid + sizeof(address), in->name.data(),
              in->name.size() < sizeof(*uuid) - sizeof(address)
                  ? in->name.size()
                  : sizeof(*uuid) - sizeof(address));
  return vomx::OMX_ErrorNone;
}

OMX_ERRORTYPE GetState(OMX_HANDLETYPE handle, vomx::OMX_STATETYPE* state) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (state == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  *state = in->state;
  return vomx::OMX_ErrorNone;
}

// Callbacks can be replaced only in the Loaded state. The structure is copied, so the client's own
// copy need not outlive the call.
OMX_ERRORTYPE SetCallbacks(OMX_HANDLETYPE handle,
                           vomx::OMX_CALLBACKTYPE* callbacks,
                           OMX_PTR app_data) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (callbacks == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->state != vomx::OMX_StateLoaded) {
    return vomx::OMX_ErrorIncorrectStateOperation;
  }
  in->callbacks = *callbacks;
  in->app_data = app_data;
  return vomx::OMX_ErrorNone;
}

// Installed although unsupported, so that a client calling through the handle gets an error code.
OMX_ERRORTYPE ComponentTunnelRequest(OMX_HANDLETYPE, OMX_U32, OMX_HANDLETYPE,
                                     OMX_U32, vomx::OMX_TUNNELSETUPTYPE*) {
  return vomx::OMX_ErrorNotImplemented;
}

OMX_ERRORTYPE UseEGLImage(OMX_HANDLETYPE, OMX_BUFFERHEADERTYPE**, OMX_U32,
                          OMX_PTR, void*) {
  return vomx::OMX_ErrorNotImplemented;
}

// A component's own enumerator takes precedence and gets the arguments unchecked. Otherwise there
// is exactly one role: index 0 yields it and index 1 ends the enumeration with OMX_ErrorNoMore.
OMX_ERRORTYPE ComponentRoleEnum(OMX_HANDLETYPE handle, OMX_U8* role,
                                OMX_U32 index) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (in->role_enum != nullptr) return in->role_enum(handle, role, index);
  if (role == nullptr) return vomx::OMX_ErrorBadParameter;
  if (index != 0) return vomx::OMX_ErrorNoMore;
  std::memcpy(role, in->role.c_str(), in->role.size() + 1);
  return vomx::OMX_ErrorNone;
}

// Last step of teardown, for both ComponentDeInit and a failed VelaMeAudioInit. The worker must
// have been joined or never started, since deleting an Instance with a joinable std::thread would
// terminate the process.
void ReleaseInstance(Instance* in) {
  {
    // FreeAllBuffers needs the lock. The inner scope releases it before the delete below destroys
    // the mutex itself.
    std::lock_guard<std::mutex> lock(in->mutex);
    FreeAllBuffers(in);
    // Frees whatever the component obtained through VelaMeAudioAllocateBuffer and did not give
    // back.
    for (void* memory : in->allocations) std::free(memory);
    in->allocations.clear();
  }
  std::free(in->ctx);
  in->ctx = nullptr;
  in->magic = 0;
  delete in;
}

// Order matters: the worker is joined first so it no longer uses the instance while the
// component's deinit runs, and the context is freed only after deinit has used it.
OMX_ERRORTYPE ComponentDeInit(OMX_HANDLETYPE handle) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  // From a callback on the worker itself the worker cannot be joined.
  if (std::this_thread::get_id() == in->worker_id) {
    return vomx::OMX_ErrorIncorrectStateOperation;
  }
  {
    std::lock_guard<std::mutex> lock(in->mutex);
    // Set under the mutex so that the worker cannot miss it between testing the flag and going to
    // sleep.
    in->quit = true;
  }
  in->wake.notify_all();
  if (in->worker.joinable()) in->worker.join();
  OMX_ERRORTYPE result = vomx::OMX_ErrorNone;
  if (in->handlers.deinit != nullptr) {
    // Only handler_mutex is held here, not mutex, so deinit can call VelaMeAudioFreeBuffer, which
    // locks mutex itself. The guard ends with this block, before the instance is deleted.
    std::lock_guard<std::mutex> lock(in->handler_mutex);
    result = in->handlers.deinit(in->ctx);
  }
  auto* component = static_cast<vomx::OMX_COMPONENTTYPE*>(handle);
  // From here on FromHandle returns null for this handle, so later calls through it report
  // OMX_ErrorInvalidComponent.
  component->pComponentPrivate = nullptr;
  ReleaseInstance(in);
  // The instance is gone whatever the component's DeInit said; its result
  // is still reported.
  return result;
}

// Setting pComponentPrivate is what makes FromHandle work; the entry points and the exported
// operations that take a handle depend on it.
void InstallEntryPoints(vomx::OMX_COMPONENTTYPE* c, Instance* in) {
  c->pComponentPrivate = in;
  c->GetComponentVersion = GetComponentVersion;
  c->SendCommand = SendCommand;
  c->GetParameter = GetParameter;
  c->SetParameter = SetParameter;
  c->GetConfig = GetConfig;
  c->SetConfig = SetConfig;
  c->GetExtensionIndex = GetExtensionIndex;
  c->GetState = GetState;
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

// Undoes InstallEntryPoints after a failed start. The size, version and application pointer are
// carried over the memset; everything else, pComponentPrivate included, becomes zero.
void ClearEntryPoints(vomx::OMX_COMPONENTTYPE* c) {
  const vomx::OMX_U32 size = c->nSize;
  const vomx::OMX_VERSIONTYPE version = c->nVersion;
  const vomx::OMX_PTR application = c->pApplicationPrivate;
  std::memset(c, 0, sizeof(*c));
  c->nSize = size;
  c->nVersion = version;
  c->pApplicationPrivate = application;
}

}  // namespace

// Maps a client handle to its instance, or to null if the handle is null, has no instance or the
// magic does not match. It takes no lock and does not look at the state, so an instance in the
// Invalid state is still returned.
Instance* FromHandle(vomx::OMX_HANDLETYPE handle) {
  if (handle == nullptr) return nullptr;
  auto* component = static_cast<vomx::OMX_COMPONENTTYPE*>(handle);
  auto* in = static_cast<Instance*>(component->pComponentPrivate);
  if (in == nullptr || in->magic != kInstanceMagic) return nullptr;
  return in;
}

// Besides the magic, the instance must point back to this very context, so a copy of a context is
// rejected.
Instance* FromContext(VelaMeAudioContextBase* ctx) {
  if (ctx == nullptr) return nullptr;
  auto* in = static_cast<Instance*>(ctx->framework);
  if (in == nullptr || in->magic != kInstanceMagic || in->ctx != ctx) {
    return nullptr;
  }
  return in;
}

// Compares addresses and never reads through the header, so an unknown pointer simply yields null.
// The record stays owned by its port.
BufferRecord* FindRecord(Instance* in, const Header* header) {
  if (header == nullptr) return nullptr;
  for (Port& port : in->ports) {
    for (auto& record : port.buffers) {
      if (&record->header == header) return record.get();
    }
  }
  return nullptr;
}

// Hands a buffer back to the client by queuing a done notice. It changes the port queue, decoder
// state and outbox without locking, so the caller must hold the mutex.
bool ReturnBuffer(Instance* in, Header* header) {
  BufferRecord* record = FindRecord(in, header);
  // The with_component flag guards against a double return: a second call for the same header
  // finds it false and queues nothing.
  if (record == nullptr || !record->with_component) return false;
  Port& port = in->ports[record->port];
  // The header may still be waiting in the port queue; it is removed so that it cannot be
  // processed after its return.
  for (auto it = port.queue.begin(); it != port.queue.end(); ++it) {
    if (*it == header) {
      port.queue.erase(it);
      break;
    }
  }
  record->with_component = false;
  // The decoder must not keep a current buffer that now belongs to the client again.
  if (in->decoder.input == header) in->decoder.input = nullptr;
  if (in->decoder.output == header) in->decoder.output = nullptr;
  Outgoing out;
  out.kind = port.definition.eDir == vomx::OMX_DirInput
                 ? Outgoing::Kind::kEmptyDone
                 : Outgoing::Kind::kFillDone;
  out.header = header;
  in->outbox.push_back(out);
  in->wake.notify_all();
  return true;
}

// Queues an event for the client. It does not lock, so the caller must hold the mutex, as the
// exported operations below do.
void PostEvent(Instance* in, vomx::OMX_EVENTTYPE event, uint32_t data1,
               uint32_t data2, vomx::OMX_PTR event_data) {
  Outgoing out;
  out.kind = Outgoing::Kind::kEvent;
  out.event = event;
  out.data1 = data1;
  out.data2 = data2;
  out.event_data = event_data;
  in->outbox.push_back(out);
  in->wake.notify_all();
}

// Returns the first output port, or the number of ports if there is none; check the result before
// using it as an index.
uint32_t OutputPort(const Instance* in) {
  for (uint32_t p = 0; p < in->ports.size(); ++p) {
    if (in->ports[p].definition.eDir == vomx::OMX_DirOutput) return p;
  }
  return static_cast<uint32_t>(in->ports.size());
}

uint32_t InputPort(const Instance* in) {
  for (uint32_t p = 0; p < in->ports.size(); ++p) {
    if (in->ports[p].definition.eDir == vomx::OMX_DirInput) return p;
  }
  return static_cast<uint32_t>(in->ports.size());
}

// Puts decoding back to its starting state, which also drops a pending hold for port settings.
// Only sample_bytes survives, saved before the whole structure is overwritten.
void ResetDecoder(Instance* in) {
  const uint32_t sample_bytes = in->decoder.sample_bytes;
  in->decoder = DecoderState();
  in->decoder.sample_bytes = sample_bytes;
  in->ctx->pending_pcm = 0;
  in->ctx->settings_changed = 0;
  in->stalled = false;
  in->stuck = false;
}

}  // namespace vela_mc

using vela_mc::Instance;

extern "C" {

// On failure the handle is left without entry points and the instance is gone, so the client has
// nothing to release. On success the instance lives until ComponentDeInit.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioInit(
    vomx::OMX_HANDLETYPE component, const VelaMeAudioRegistration* record) {
  if (component == nullptr || record == nullptr) {
    return vomx::OMX_ErrorBadParameter;
  }
  if (!vela_mc::ValidRecord(record)) return vomx::OMX_ErrorInvalidComponent;
  auto* handle = static_cast<vomx::OMX_COMPONENTTYPE*>(component);
  auto* in = new (std::nothrow) Instance();
  if (in == nullptr) return vomx::OMX_ErrorInsufficientResources;
  in->handle = handle;
  in->name = record->component_name;
  in->role = record->role;
  in->handlers = *record->handlers;
  in->role_enum = record->role_enum;
  vela_mc::CopyExtensions(in, record->extensions);
  for (uint32_t p = 0; p < record->port_count; ++p) {
    in->ports.push_back(vela_mc::MakePort(p, record->ports[p]));
  }
  in->ctx_size = record->context_size;
  in->ctx = static_cast<VelaMeAudioContextBase*>(
      vela_mc::AllocateAligned(record->context_size, 16));
  if (in->ctx == nullptr) {
    delete in;
    return vomx::OMX_ErrorInsufficientResources;
  }
  // Lets FromContext find the instance, and has to be set before the component's init receives the
  // context.
  in->ctx->framework = in;
  // Done before init, so that init can already use operations that resolve the handle, such as
  // VelaMeAudioAllocateBuffer. No lock is held during init for the same reason: those operations
  // take the mutex.
  vela_mc::InstallEntryPoints(handle, in);

  vomx::OMX_ERRORTYPE result = vomx::OMX_ErrorNone;
  if (in->handlers.init != nullptr) result = in->handlers.init(in->ctx, handle);
  // The worker starts only after a successful init, so it never runs against a half-built
  // component.
  if (result == vomx::OMX_ErrorNone) {
    try {
      // The worker starts by taking the lock, so it sees its own id set.
      std::lock_guard<std::mutex> lock(in->mutex);
      in->worker = std::thread(vela_mc::WorkerMain, in);
      in->worker_id = in->worker.get_id();
    } catch (...) {
      result = vomx::OMX_ErrorInsufficientResources;
      // Init succeeded but the thread did not start, so deinit has to balance it. If init itself
      // fails, deinit is not called. Unwinding has already released the mutex, so deinit may free
      // its buffers.
      if (in->handlers.deinit != nullptr) in->handlers.deinit(in->ctx);
    }
  }
  if (result != vomx::OMX_ErrorNone) {
    vela_mc::ClearEntryPoints(handle);
    vela_mc::ReleaseInstance(in);
  }
  return result;
}

// Gives a component zeroed memory that the instance keeps track of, so anything not freed
// explicitly goes away in ReleaseInstance. It takes the mutex and must not be called with it held.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioAllocateBuffer(
    vomx::OMX_HANDLETYPE handle, vomx::OMX_U32 size,
    vomx::OMX_U32 alignment_log2, void** pointer) {
  if (pointer == nullptr) return vomx::OMX_ErrorBadParameter;
  *pointer = nullptr;
  Instance* in = vela_mc::FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  if (size == 0 || alignment_log2 > vela_mc::kMaxAlignmentLog2) {
    return vomx::OMX_ErrorBadParameter;
  }
  size_t alignment = size_t{1} << alignment_log2;
  // Small alignments are raised to pointer size: with 8-byte pointers, an exponent of 2 gives 4
  // and is raised to 8.
  if (alignment < sizeof(void*)) alignment = sizeof(void*);
  void* memory = vela_mc::AllocateAligned(size, alignment);
  if (memory == nullptr) return vomx::OMX_ErrorInsufficientResources;
  std::lock_guard<std::mutex> lock(in->mutex);
  in->allocations.push_back(memory);
  *pointer = memory;
  return vomx::OMX_ErrorNone;
}

// Frees only pointers recorded for this instance. A foreign pointer, or one already freed, is not
// in the list and yields OMX_ErrorBadParameter.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioFreeBuffer(
    vomx::OMX_HANDLETYPE handle, void* pointer) {
  Instance* in = vela_mc::FromHandle(handle);
  if (in == nullptr || pointer == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  for (auto it = in->allocations.begin(); it != in->allocations.end(); ++it) {
    if (*it == pointer) {
      in->allocations.erase(it);
      std::free(pointer);
      return vomx::OMX_ErrorNone;
    }
  }
  return vomx::OMX_ErrorBadParameter;
}

// Reports a format change as an event carrying the port and the index. The pcm structure is
// required but feeds only the trace line.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioSendPortSettingsChanged(
    vomx::OMX_HANDLETYPE handle, vomx::OMX_U32 event_data, vomx::OMX_U32 port,
    vomx::OMX_INDEXTYPE index, const vomx::OMX_AUDIO_PARAM_PCMMODETYPE* pcm) {
  Instance* in = vela_mc::FromHandle(handle);
  if (in == nullptr || pcm == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (port >= in->ports.size()) return vomx::OMX_ErrorBadPortIndex;
  // A change that shares no bit with event_mask is dropped as a success: with a mask of 0x1,
  // event_data 0x2 queues no event and sets no hold.
  if ((event_data & in->event_mask) == 0) return vomx::OMX_ErrorNone;
  VelaLogFormat(VELA_LOG_TRACE, __func__, __LINE__,
                "[MC] port %u settings changed (0x%x): %u ch, %u Hz\n", port,
                event_data, pcm->nChannels, pcm->nSamplingRate);
  vela_mc::PostEvent(in, vomx::OMX_EventPortSettingsChanged, port,
                     static_cast<uint32_t>(index), nullptr);
  // Without an output port, OutputPort returns the port count, which cannot match since port was
  // checked to be below it.
  if (port == vela_mc::OutputPort(in)) {
    // The client reconfigures the output port now: PCM waits for it.
    in->decoder.settings_sent = true;
    in->decoder.hold = true;
  }
  return vomx::OMX_ErrorNone;
}

// Queues an error event with the error and status as its two data words. Without an event handler
// nothing is queued and the state is left alone.
VELA_MC_EXPORT vomx::OMX_ERRORTYPE VelaMeAudioSendError(
    vomx::OMX_HANDLETYPE handle, vomx::OMX_ERRORTYPE error,
    vomx::OMX_U32 status, vomx::OMX_U32 options, vomx::OMX_PTR data) {
  Instance* in = vela_mc::FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->callbacks.EventHandler == nullptr) {
    return vomx::OMX_ErrorIncorrectStateOperation;
  }
  VelaLogFormat(VELA_LOG_TRACE, __func__, __LINE__,
                "[MC] error event 0x%x, status 0x%x\n",
                static_cast<uint32_t>(error), status);
  vela_mc::PostEvent(in, vomx::OMX_EventError, static_cast<uint32_t>(error),
                     status, data);
  // The event is queued first, but the mutex is held throughout, so other code that locks it sees
  // the event and the Invalid state together.
  if ((options & VELA_ERROR_INVALIDATE) != 0) {
    in->state = vomx::OMX_StateInvalid;
    in->queued_state = vomx::OMX_StateInvalid;
  }
  return vomx::OMX_ErrorNone;
}

}  // extern "C"
