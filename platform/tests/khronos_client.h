// SPDX-License-Identifier: BSD-2-Clause
// Test client of the OpenMAX IL core built against the Khronos headers
// (LP64 layout), as a desktop application is: OMX_GetHandle by name,
// recording callbacks, buffer helpers.  Waits are bounded so that a broken
// stack fails a test instead of hanging it (not a speed requirement).
#ifndef VELA_PLATFORM_TESTS_KHRONOS_CLIENT_H
#define VELA_PLATFORM_TESTS_KHRONOS_CLIENT_H

#include <OMX_Component.h>
#include <OMX_Core.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vela_test {

// Drives one component through the OpenMAX IL C interface and turns its asynchronous callbacks
// into lists that a test can wait on. Commands and buffers go out through the component's function
// pointers. The static callbacks find the client again through the application pointer, append
// events and returned buffers under one mutex and wake the waiters on one condition variable. Both
// lists number their entries from the same counter, so a test can compare an event's place with a
// buffer's. Open has to succeed before any command or buffer call, since these dereference the
// handle.
struct ClientEvent {
  OMX_EVENTTYPE event;
  OMX_U32 data1;
  OMX_U32 data2;
  uint64_t seq;
  bool taken;
};

// Snapshot taken in the callback. The fields are copied because a later Empty or Fill overwrites
// them in the header itself. `data` is filled for output buffers only.
struct ClientReturned {
  OMX_BUFFERHEADERTYPE* header;
  bool input;
  OMX_U32 filled;
  OMX_U32 flags;
  OMX_TICKS time;
  std::vector<uint8_t> data;
  uint64_t seq;
};

// A wait ends as soon as its condition holds, so only a missing callback costs the full 30
// seconds.
constexpr auto kClientPatience = std::chrono::seconds(30);

// T has to be a plain C structure with nSize, nVersion and nPortIndex. Fields not set here stay
// zero, and a test fills in what it needs afterwards.
template <typename T>
T KhronosRecord(OMX_U32 port = 0) {
  T record;
  std::memset(&record, 0, sizeof(record));
  record.nSize = sizeof(T);
  record.nVersion.s.nVersionMajor = 1;
  record.nVersion.s.nVersionMinor = 1;
  record.nVersion.s.nRevision = 2;
  record.nPortIndex = port;
  return record;
}

class KhronosClient {
 public:
  ~KhronosClient() { Close(); }

  OMX_ERRORTYPE Open(const char* name) {
    OMX_CALLBACKTYPE callbacks{OnEvent, OnEmptyDone, OnFillDone};
    // `this` travels as the application data and comes back in each callback, which is how the
    // static functions reach the object.
    return OMX_GetHandle(&handle_, const_cast<char*>(name), this, &callbacks);
  }
  OMX_ERRORTYPE Close() {
    if (handle_ == nullptr) return OMX_ErrorNone;
    const OMX_ERRORTYPE r = OMX_FreeHandle(handle_);
    // Cleared whatever OMX_FreeHandle returned, so the destructor does not free the same handle
    // again after an explicit Close.
    handle_ = nullptr;
    return r;
  }
  OMX_COMPONENTTYPE* c() { return static_cast<OMX_COMPONENTTYPE*>(handle_); }
  OMX_HANDLETYPE handle() const { return handle_; }

  // Callbacks that came with another handle or application data.
  int foreign_callbacks() const { return foreign_; }

  OMX_ERRORTYPE Command(OMX_COMMANDTYPE command, OMX_U32 param) {
    return c()->SendCommand(handle_, command, param, nullptr);
  }
  // Takes the oldest untaken match and returns its sequence number, or 0 on timeout. The counter
  // is incremented before use, so real numbers start at 1. Two identical events need two waits.
  uint64_t WaitSeq(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    std::unique_lock<std::mutex> lock(mutex_);
    ClientEvent* found = nullptr;
    changed_.wait_for(lock, kClientPatience, [&] {
      found = Find(event, data1, data2);
      return found != nullptr;
    });
    if (found == nullptr) return 0;
    // `found` points into events_, where a push_back may move the elements; it stays valid because
    // the lock is held from the search to the return.
    found->taken = true;
    return found->seq;
  }
  bool WaitEvent(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    return WaitSeq(event, data1, data2) != 0;
  }
  bool WaitCommand(OMX_COMMANDTYPE command, OMX_U32 data2) {
    return WaitEvent(OMX_EventCmdComplete, command, data2);
  }
  bool HasEvent(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    std::lock_guard<std::mutex> lock(mutex_);
    return Find(event, data1, data2) != nullptr;
  }
  // Counts events already taken by a wait as well.
  int CountEvents(OMX_EVENTTYPE event) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const ClientEvent& e : events_) n += e.event == event ? 1 : 0;
    return n;
  }
  std::vector<ClientEvent> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }

  // Stops at the first refusal and returns the headers obtained so far, so the caller compares the
  // list's size with `count`.
  std::vector<OMX_BUFFERHEADERTYPE*> Allocate(OMX_U32 port, OMX_U32 count,
                                              OMX_U32 size, OMX_PTR app) {
    std::vector<OMX_BUFFERHEADERTYPE*> headers;
    for (OMX_U32 i = 0; i < count; ++i) {
      OMX_BUFFERHEADERTYPE* h = nullptr;
      if (c()->AllocateBuffer(handle_, &h, port, app, size) != OMX_ErrorNone) {
        break;
      }
      headers.push_back(h);
    }
    return headers;
  }
  OMX_ERRORTYPE Free(OMX_U32 port, OMX_BUFFERHEADERTYPE* h) {
    return c()->FreeBuffer(handle_, port, h);
  }
  // Hands in `size` bytes at `offset` in the buffer (nFilledLen counts the
  // bytes from nOffset, as Khronos clients mean it).
  OMX_ERRORTYPE Empty(OMX_BUFFERHEADERTYPE* h, const uint8_t* data, size_t size,
                      OMX_U32 flags, OMX_TICKS time = 0, OMX_U32 offset = 0) {
    // With size 0 nothing is copied and `data` may be null, as for a buffer that carries only
    // flags. Otherwise offset + size has to fit in the allocated buffer.
    if (size > 0) std::memcpy(h->pBuffer + offset, data, size);
    h->nFilledLen = size;
    h->nOffset = offset;
    h->nFlags = flags;
    h->nTimeStamp = time;
    return c()->EmptyThisBuffer(handle_, h);
  }
  // Hands an empty output buffer back; `offset` is whatever nOffset the
  // client left in it.
  OMX_ERRORTYPE Fill(OMX_BUFFERHEADERTYPE* h, OMX_U32 offset = 0) {
    h->nFilledLen = 0;
    h->nOffset = offset;
    h->nFlags = 0;
    return c()->FillThisBuffer(handle_, h);
  }
  // Removes the oldest entry of the wanted direction and leaves those of the other direction in
  // place.
  bool TakeReturned(bool input, ClientReturned* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok = changed_.wait_for(lock, kClientPatience, [&] {
      for (const ClientReturned& r : returned_) {
        if (r.input == input) return true;
      }
      return false;
    });
    if (!ok) return false;
    for (auto it = returned_.begin(); it != returned_.end(); ++it) {
      if (it->input == input) {
        *out = *it;
        returned_.erase(it);
        return true;
      }
    }
    return false;
  }
  // Waits for a returned output buffer or an untaken port-settings event on
  // `port`; returns which came first (an event is taken).
  enum class Next { kOutput, kSettings, kNothing };
  Next WaitOutputOrSettings(OMX_U32 port, ClientReturned* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    Next next = Next::kNothing;
    // The predicate itself consumes what it finds. That works because it changes the lists only
    // when it returns true, which ends the wait.
    changed_.wait_for(lock, kClientPatience, [&] {
      if (cancelled_) return true;
      // Events are searched before buffers, so a pending settings event is reported even if an
      // output buffer is waiting too.
      for (ClientEvent& e : events_) {
        if (!e.taken && e.event == OMX_EventPortSettingsChanged &&
            e.data1 == port) {
          e.taken = true;
          next = Next::kSettings;
          return true;
        }
      }
      for (auto it = returned_.begin(); it != returned_.end(); ++it) {
        if (!it->input) {
          *out = *it;
          returned_.erase(it);
          next = Next::kOutput;
          return true;
        }
      }
      return false;
    });
    return next;
  }
  // Ends every WaitOutputOrSettings (with kNothing), now and later.
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  size_t ReturnedCount(bool input) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const ClientReturned& r : returned_) n += r.input == input ? 1 : 0;
    return n;
  }

 private:
  ClientEvent* Find(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    for (ClientEvent& e : events_) {
      if (!e.taken && e.event == event && e.data1 == data1 &&
          e.data2 == data2) {
        return &e;
      }
    }
    return nullptr;
  }
  void Check(OMX_HANDLETYPE handle, OMX_PTR app) {
    // Only counted: the callback is still recorded afterwards. The counter is atomic because this
    // runs outside the mutex.
    if (handle != handle_ || app != this) ++foreign_;
  }
  static OMX_ERRORTYPE OnEvent(OMX_HANDLETYPE handle, OMX_PTR app,
                               OMX_EVENTTYPE event, OMX_U32 data1,
                               OMX_U32 data2, OMX_PTR) {
    auto* self = static_cast<KhronosClient*>(app);
    self->Check(handle, app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->events_.push_back({event, data1, data2, ++self->seq_, false});
    self->changed_.notify_all();
    return OMX_ErrorNone;
  }
  static void Record(KhronosClient* self, OMX_BUFFERHEADERTYPE* h, bool input) {
    ClientReturned r{h, input, h->nFilledLen, h->nFlags, h->nTimeStamp, {}, 0};
    // The payload is copied before the entry is published, while no waiter can yet know of the
    // buffer and hand it back for refilling.
    if (!input && h->nFilledLen > 0) {
      r.data.assign(h->pBuffer + h->nOffset,
                    h->pBuffer + h->nOffset + h->nFilledLen);
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    r.seq = ++self->seq_;
    self->returned_.push_back(std::move(r));
    self->changed_.notify_all();
  }
  static OMX_ERRORTYPE OnEmptyDone(OMX_HANDLETYPE handle, OMX_PTR app,
                                   OMX_BUFFERHEADERTYPE* h) {
    auto* self = static_cast<KhronosClient*>(app);
    self->Check(handle, app);
    Record(self, h, true);
    return OMX_ErrorNone;
  }
  static OMX_ERRORTYPE OnFillDone(OMX_HANDLETYPE handle, OMX_PTR app,
                                  OMX_BUFFERHEADERTYPE* h) {
    auto* self = static_cast<KhronosClient*>(app);
    self->Check(handle, app);
    Record(self, h, false);
    return OMX_ErrorNone;
  }

  OMX_HANDLETYPE handle_ = nullptr;
  std::atomic<int> foreign_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Taken events are marked, not erased, so the full history stays available to Events and
  // CountEvents.
  std::vector<ClientEvent> events_;
  std::deque<ClientReturned> returned_;
  uint64_t seq_ = 0;
  bool cancelled_ = false;
};

}  // namespace vela_test

#endif  // VELA_PLATFORM_TESTS_KHRONOS_CLIENT_H
