// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_cmn: buffer headers of the ports (UseBuffer, AllocateBuffer,
// FreeBuffer) and their hand-over (EmptyThisBuffer, FillThisBuffer).
#include <cstdlib>
#include <cstring>

#include "mc_entry.h"

namespace vela_mc {
namespace {

// A port accepts new buffers while the instance goes from Loaded to Idle
// (enabled ports) or while the port is being enabled.
bool AcceptsBuffers(const Instance* in, const Port& port) {
  const bool loading = (in->state == vomx::OMX_StateLoaded ||
                        in->state == vomx::OMX_StateWaitForResources) &&
                       in->idle_requested;
  // Tested first, so even a port that is being enabled takes no more headers than its count: with
  // a count of 4 the fourth is accepted and the fifth refused.
  if (port.Populated()) return false;
  if (port.enable_pending) return true;
  return loading && port.definition.bEnabled == vomx::OMX_TRUE;
}

// Freeing a buffer is expected when the instance goes to Loaded, when the
// port is being disabled, or while nothing needs the port populated.
bool FreeExpected(const Instance* in, const Port& port) {
  // FreeBuffer uses the answer only to decide whether the client gets an error event; the buffer
  // is freed in either case.
  if (port.disable_pending || port.definition.bEnabled == vomx::OMX_FALSE) {
    return true;
  }
  switch (in->state) {
    case vomx::OMX_StateLoaded:
    case vomx::OMX_StateWaitForResources:
    case vomx::OMX_StateInvalid:
      return true;
    case vomx::OMX_StateIdle:
      return in->loaded_requested;
    default:
      return false;
  }
}

// Shared by UseBuffer and AllocateBuffer: null client memory means the framework allocates. The
// record owns the header, and since it lives on the heap the address given to the client stays
// valid while the port's list grows.
OMX_ERRORTYPE AddBuffer(OMX_HANDLETYPE handle, OMX_BUFFERHEADERTYPE** out,
                        OMX_U32 port_index, OMX_PTR app_private, OMX_U32 size,
                        OMX_U8* client_memory) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (out == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->state == vomx::OMX_StateInvalid) return vomx::OMX_ErrorInvalidState;
  if (port_index >= in->ports.size()) return vomx::OMX_ErrorBadPortIndex;
  Port& port = in->ports[port_index];
  if (!AcceptsBuffers(in, port)) return vomx::OMX_ErrorIncorrectStateOperation;
  if (size < port.definition.nBufferSize) return vomx::OMX_ErrorBadParameter;

  auto record = std::make_unique<BufferRecord>();
  record->port = port_index;
  OMX_U8* memory = client_memory;
  if (memory == nullptr) {
    const size_t alignment = port.definition.nBufferAlignment;
    // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up:
    // 4100 bytes at alignment 16 become 4112. nAllocLen still reports the 4100 asked for.
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    record->allocation = std::aligned_alloc(alignment, rounded);
    if (record->allocation == nullptr) {
      return vomx::OMX_ErrorInsufficientResources;
    }
    std::memset(record->allocation, 0, rounded);
    memory = static_cast<OMX_U8*>(record->allocation);
  }
  Header& h = record->header;
  h.nSize = sizeof(Header);
  h.nVersion.nVersion = kSpecVersion;
  h.pBuffer = memory;
  h.nAllocLen = size;
  h.pAppPrivate = app_private;
  h.pPlatformPrivate = record.get();
  const bool input = port.definition.eDir == vomx::OMX_DirInput;
  // A header belongs to one port, and the index for the other direction is set to OMX_ALL to mark
  // it as unused.
  h.nInputPortIndex = input ? port_index : OMX_ALL;
  h.nOutputPortIndex = input ? OMX_ALL : port_index;
  *out = &h;
  port.buffers.push_back(std::move(record));
  if (port.Populated()) port.definition.bPopulated = vomx::OMX_TRUE;
  // A command for Idle or for enabling a port may be waiting for this header, so the worker has to
  // look again.
  in->wake.notify_all();
  return vomx::OMX_ErrorNone;
}

// Steps to the iterator erase() returns, because erasing from a deque invalidates the others.
void Purge(std::deque<Header*>* queue, const Header* header) {
  for (auto it = queue->begin(); it != queue->end();) {
    it = *it == header ? queue->erase(it) : it + 1;
  }
}

OMX_ERRORTYPE PassBuffer(OMX_HANDLETYPE handle, OMX_BUFFERHEADERTYPE* header,
                         vomx::OMX_DIRTYPE direction) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (header == nullptr) return vomx::OMX_ErrorBadParameter;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->state == vomx::OMX_StateInvalid) return vomx::OMX_ErrorInvalidState;
  // Looks the header up among the instance's own records, so a header of another component is
  // refused before any state changes.
  BufferRecord* record = FindRecord(in, header);
  if (record == nullptr) return vomx::OMX_ErrorBadParameter;
  Port& port = in->ports[record->port];
  if (port.definition.eDir != direction) return vomx::OMX_ErrorBadPortIndex;
  if (in->state != vomx::OMX_StateIdle &&
      in->state != vomx::OMX_StateExecuting &&
      in->state != vomx::OMX_StatePause) {
    return vomx::OMX_ErrorIncorrectStateOperation;
  }
  // with_component refuses a second hand-over before the header has come back, which would
  // otherwise put it in the queue twice.
  if (port.definition.bEnabled == vomx::OMX_FALSE || port.disable_pending ||
      record->with_component) {
    return vomx::OMX_ErrorIncorrectStateOperation;
  }
  if (header->nFilledLen > header->nAllocLen ||
      header->nOffset > header->nFilledLen) {
    return vomx::OMX_ErrorBadParameter;
  }
  record->with_component = true;
  // Each hand-over gets a fresh number, starting at 1. The same header can return at the same
  // address, and the number is what tells the two hand-overs apart.
  record->arrival = ++in->arrivals;
  port.queue.push_back(header);
  // New data or new space may let a step that made no progress continue, so the mark is cleared
  // before the worker is woken.
  in->stuck = false;
  in->wake.notify_all();
  return vomx::OMX_ErrorNone;
}

}  // namespace

OMX_ERRORTYPE UseBuffer(OMX_HANDLETYPE handle, OMX_BUFFERHEADERTYPE** header,
                        OMX_U32 port, OMX_PTR app_private, OMX_U32 size,
                        OMX_U8* buffer) {
  // Must be refused here, because AddBuffer takes null memory as a request to allocate.
  if (buffer == nullptr) return vomx::OMX_ErrorBadParameter;
  return AddBuffer(handle, header, port, app_private, size, buffer);
}

OMX_ERRORTYPE AllocateBuffer(OMX_HANDLETYPE handle,
                             OMX_BUFFERHEADERTYPE** header, OMX_U32 port,
                             OMX_PTR app_private, OMX_U32 size) {
  return AddBuffer(handle, header, port, app_private, size, nullptr);
}

OMX_ERRORTYPE FreeBuffer(OMX_HANDLETYPE handle, OMX_U32 port_index,
                         OMX_BUFFERHEADERTYPE* header) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  if (header == nullptr) return vomx::OMX_ErrorBadParameter;
  // A client may free a buffer from inside its callback, which runs on the worker. Waiting there
  // for the delivery to end would be waiting for itself.
  const bool on_worker = std::this_thread::get_id() == in->worker_id;
  // A processing step that uses the header finishes first (handler lock),
  // and a callback carrying it that is on its way out on the worker is
  // waited for without holding the handler lock (the client may call a
  // handler from that callback).
  std::unique_lock<std::mutex> handlers(in->handler_mutex, std::defer_lock);
  std::unique_lock<std::mutex> lock(in->mutex);
  // Leaves only with both locks held and the header not in delivery. The usual path takes two
  // rounds: the first drops `mutex` to take handler_mutex in the right order, the second checks
  // again, since a callback may have been queued or started meanwhile. If delivery has started,
  // handler_mutex is given up and the wait happens on `delivered`.
  for (;;) {
    for (auto it = in->outbox.begin(); it != in->outbox.end();) {
      it = it->header == header ? in->outbox.erase(it) : it + 1;
    }
    const bool busy = !on_worker && in->delivering == header;
    if (!busy && handlers.owns_lock()) break;
    if (busy && !handlers.owns_lock()) {
      in->delivered.wait(lock,
                         [in, header] { return in->delivering != header; });
      continue;
    }
    lock.unlock();
    if (handlers.owns_lock()) {
      handlers.unlock();
    } else {
      handlers.lock();
    }
    lock.lock();
  }
  if (port_index >= in->ports.size()) return vomx::OMX_ErrorBadPortIndex;
  BufferRecord* record = FindRecord(in, header);
  if (record == nullptr || record->port != port_index) {
    return vomx::OMX_ErrorBadParameter;
  }
  Port& port = in->ports[port_index];
  // From here on every pointer to the header is removed before its memory goes: the port's queue
  // first, then the decoder's step buffers, which can outlast a single step.
  Purge(&port.queue, header);
  if (in->decoder.input == header) in->decoder.input = nullptr;
  if (in->decoder.output == header) in->decoder.output = nullptr;

  // Both answers are needed from before the erase. With a count of 4 in Executing, freeing the
  // first header posts OMX_ErrorPortUnpopulated; freeing the second posts nothing, as the port was
  // already short.
  const bool was_populated = port.Populated();
  const bool expected = FreeExpected(in, port);
  for (auto it = port.buffers.begin(); it != port.buffers.end(); ++it) {
    if (it->get() == record) {
      // For a UseBuffer record the pointer is null and free does nothing; the client keeps its own
      // memory. Erasing the record then destroys the header as well.
      std::free(record->allocation);
      port.buffers.erase(it);
      break;
    }
  }
  if (!port.Populated()) port.definition.bPopulated = vomx::OMX_FALSE;
  if (was_populated && !expected) {
    PostEvent(in, vomx::OMX_EventError,
              static_cast<uint32_t>(vomx::OMX_ErrorPortUnpopulated), port_index,
              nullptr);
  }
  in->stuck = false;
  in->wake.notify_all();
  return vomx::OMX_ErrorNone;
}

OMX_ERRORTYPE EmptyThisBuffer(OMX_HANDLETYPE handle,
                              OMX_BUFFERHEADERTYPE* header) {
  return PassBuffer(handle, header, vomx::OMX_DirInput);
}

OMX_ERRORTYPE FillThisBuffer(OMX_HANDLETYPE handle,
                             OMX_BUFFERHEADERTYPE* header) {
  return PassBuffer(handle, header, vomx::OMX_DirOutput);
}

// Drops every header at once without returning it to the client: queued callbacks, events
// included, are discarded. It takes no lock and does not wait for a delivery, so the caller must
// make sure neither the worker nor a client is still using the headers.
void FreeAllBuffers(Instance* in) {
  for (Port& port : in->ports) {
    port.queue.clear();
    for (auto& record : port.buffers) std::free(record->allocation);
    port.buffers.clear();
    port.definition.bPopulated = vomx::OMX_FALSE;
  }
  in->outbox.clear();
  in->decoder.input = nullptr;
  in->decoder.output = nullptr;
}

}  // namespace vela_mc
