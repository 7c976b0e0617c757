// SPDX-License-Identifier: BSD-2-Clause
// Test client on the native side of the framework: a native
// OMX_COMPONENTTYPE on which a component's OMX_ComponentInit runs, with
// recording callbacks.  Waits are bounded so that a broken component fails
// a test instead of hanging it (the bound is not a speed requirement).
#ifndef VELA_PLATFORM_TESTS_NATIVE_HARNESS_H
#define VELA_PLATFORM_TESTS_NATIVE_HARNESS_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "vela_framework.h"

namespace vela_test {

using namespace vomx;  // NOLINT: the standard's names read best unqualified

// Hosts a component directly in a structure owned by the test, without a core in between, and
// records its callbacks for bounded waits. Init runs the component's entry function on that
// structure and then registers the callbacks; after that, commands and buffers go through the
// function pointers the component installed. Callbacks append to the event and buffer lists under
// one mutex, number both from one counter and wake the waiting test. An optional hook can act on
// an output buffer before it is recorded. Init has to succeed before any other call into the
// component.
struct Event {
  OMX_EVENTTYPE event;
  OMX_U32 data1;
  OMX_U32 data2;
  uint64_t seq;  // order among all callbacks
  bool taken;    // consumed by a wait
};

// The values are copied out of the header in the callback, because a later Empty or Fill rewrites
// the same fields in place.
struct Returned {
  OMX_BUFFERHEADERTYPE* header;
  bool input;  // EmptyBufferDone (else FillBufferDone)
  OMX_U32 filled;
  OMX_U32 flags;
  OMX_TICKS time;
  std::vector<uint8_t> data;  // output payload at return time
  uint64_t seq;               // order among all callbacks
};

constexpr auto kPatience = std::chrono::seconds(20);

class NativeHarness {
 public:
  using InitFunction = OMX_ERRORTYPE (*)(OMX_HANDLETYPE);

  NativeHarness() {
    std::memset(&component_, 0, sizeof(component_));
    component_.nSize = sizeof(component_);
    // On a little-endian target this word reads as major 1, minor 1, revision 2, step 0.
    component_.nVersion.nVersion = 0x00020101u;
  }
  ~NativeHarness() {
    // Skipped when Init failed or DeInit already ran, since ComponentDeInit is then not set or
    // already used.
    if (initialised_) component_.ComponentDeInit(&component_);
  }

  OMX_ERRORTYPE Init(InitFunction init) {
    const OMX_ERRORTYPE r = init(&component_);
    if (r != OMX_ErrorNone) return r;
    // Set before SetCallbacks, so that the destructor still tears the component down if
    // registering the callbacks fails.
    initialised_ = true;
    OMX_CALLBACKTYPE callbacks{OnEvent, OnEmptyDone, OnFillDone};
    return component_.SetCallbacks(&component_, &callbacks, this);
  }

  OMX_ERRORTYPE DeInit() {
    // Cleared first, so the destructor does not deinitialise a second time, whatever the component
    // returns here.
    initialised_ = false;
    return component_.ComponentDeInit(&component_);
  }

  OMX_COMPONENTTYPE* c() { return &component_; }

  // ---- commands ----
  OMX_ERRORTYPE Command(OMX_COMMANDTYPE command, OMX_U32 param) {
    return component_.SendCommand(&component_, command, param, nullptr);
  }

  // Waits for a matching event that no earlier wait has taken, takes it and
  // returns its sequence number (0 when it did not come).
  uint64_t WaitSeq(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    std::unique_lock<std::mutex> lock(mutex_);
    Event* found = nullptr;
    changed_.wait_for(lock, kPatience, [&] {
      found = FindLocked(event, data1, data2);
      return found != nullptr;
    });
    // The pointer into events_ is used only while the lock is still held; a callback's push_back
    // could otherwise move the element.
    if (found == nullptr) return 0;
    found->taken = true;
    return found->seq;
  }
  bool WaitEvent(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    return WaitSeq(event, data1, data2) != 0;
  }
  bool WaitCommand(OMX_COMMANDTYPE command, OMX_U32 data2) {
    return WaitEvent(OMX_EventCmdComplete, command, data2);
  }
  // Whether a matching event came that no wait has taken yet.
  bool HasEvent(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    std::lock_guard<std::mutex> lock(mutex_);
    return FindLocked(event, data1, data2) != nullptr;
  }
  // Includes events that a wait has already taken, but not those dropped by ClearEvents.
  int CountEvents(OMX_EVENTTYPE event) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const Event& e : events_) n += e.event == event ? 1 : 0;
    return n;
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // Drops untaken events too, so a later wait needs a fresh one. The sequence counter runs on, and
  // numbers from before and after stay comparable.
  void ClearEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

  // ---- buffers ----
  std::vector<OMX_BUFFERHEADERTYPE*> Allocate(OMX_U32 port, OMX_U32 count,
                                              OMX_U32 size) {
    std::vector<OMX_BUFFERHEADERTYPE*> headers;
    for (OMX_U32 i = 0; i < count; ++i) {
      OMX_BUFFERHEADERTYPE* h = nullptr;
      const OMX_ERRORTYPE r =
          component_.AllocateBuffer(&component_, &h, port, this, size);
      // A refusal ends the loop and the shorter list is returned; the test sees the failure from
      // its size.
      if (r != OMX_ErrorNone) break;
      headers.push_back(h);
    }
    return headers;
  }
  OMX_ERRORTYPE Free(OMX_U32 port, OMX_BUFFERHEADERTYPE* h) {
    return component_.FreeBuffer(&component_, port, h);
  }

  OMX_ERRORTYPE Empty(OMX_BUFFERHEADERTYPE* h, const std::vector<uint8_t>& data,
                      OMX_U32 flags, OMX_TICKS time = 0) {
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes. Other data has to fit in the buffer.
    if (!data.empty()) std::memcpy(h->pBuffer, data.data(), data.size());
    h->nFilledLen = static_cast<OMX_U32>(data.size());
    h->nOffset = 0;
    h->nFlags = flags;
    h->nTimeStamp = time;
    return component_.EmptyThisBuffer(&component_, h);
  }
  // Resets length, offset and flags, so values from the buffer's previous trip do not reach the
  // component.
  OMX_ERRORTYPE Fill(OMX_BUFFERHEADERTYPE* h) {
    h->nFilledLen = 0;
    h->nOffset = 0;
    h->nFlags = 0;
    return component_.FillThisBuffer(&component_, h);
  }

  // Next returned buffer of the given direction (removed from the list).
  bool TakeReturned(bool input, Returned* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool ok = changed_.wait_for(lock, kPatience, [&] {
      for (const Returned& r : returned_) {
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
  size_t ReturnedCount(bool input) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const Returned& r : returned_) n += r.input == input ? 1 : 0;
    return n;
  }
  // Forgets the records only; the headers still belong to the component and have to be freed
  // through Free.
  void DropReturned() {
    std::lock_guard<std::mutex> lock(mutex_);
    returned_.clear();
  }

  // Runs (without the harness lock) in the output callback, before the
  // buffer is recorded; an empty hook stops it.
  void SetFillHook(std::function<void(OMX_BUFFERHEADERTYPE*)> hook) {
    std::lock_guard<std::mutex> lock(mutex_);
    fill_hook_ = std::move(hook);
  }

 private:
  Event* FindLocked(OMX_EVENTTYPE event, OMX_U32 data1, OMX_U32 data2) {
    for (Event& e : events_) {
      if (!e.taken && e.event == event && e.data1 == data1 &&
          e.data2 == data2) {
        return &e;
      }
    }
    return nullptr;
  }

  static OMX_ERRORTYPE OnEvent(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event,
                               OMX_U32 data1, OMX_U32 data2, OMX_PTR) {
    auto* self = static_cast<NativeHarness*>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->events_.push_back({event, data1, data2, ++self->seq_, false});
    self->changed_.notify_all();
    return OMX_ErrorNone;
  }
  static void Record(NativeHarness* self, OMX_BUFFERHEADERTYPE* h, bool input) {
    Returned r{h, input, h->nFilledLen, h->nFlags, h->nTimeStamp, {}, 0};
    if (!input) {
      // A zero nFilledLen gives an empty range, so `data` stays empty.
      r.data.assign(h->pBuffer + h->nOffset,
                    h->pBuffer + h->nOffset + h->nFilledLen);
    }
    std::lock_guard<std::mutex> lock(self->mutex_);
    // Numbered under the same lock as the push, so list order and sequence order agree.
    r.seq = ++self->seq_;
    self->returned_.push_back(std::move(r));
    self->changed_.notify_all();
  }
  static OMX_ERRORTYPE OnEmptyDone(OMX_HANDLETYPE, OMX_PTR app,
                                   OMX_BUFFERHEADERTYPE* h) {
    Record(static_cast<NativeHarness*>(app), h, true);
    return OMX_ErrorNone;
  }
  static OMX_ERRORTYPE OnFillDone(OMX_HANDLETYPE, OMX_PTR app,
                                  OMX_BUFFERHEADERTYPE* h) {
    auto* self = static_cast<NativeHarness*>(app);
    std::function<void(OMX_BUFFERHEADERTYPE*)> hook;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      // Copied under the lock and called outside it: the mutex is not recursive, so a hook that
      // calls a harness method such as HasEvent would otherwise deadlock. A call already under way
      // keeps its copy if SetFillHook replaces the hook.
      hook = self->fill_hook_;
    }
    // Runs before the snapshot, so changes the hook makes to the header or payload are recorded,
    // and a hook that blocks delays the buffer's return to the test.
    if (hook) hook(h);
    Record(self, h, false);
    return OMX_ErrorNone;
  }

  // Its address is the handle given to the component, so the harness has to stay in place while
  // the component lives.
  OMX_COMPONENTTYPE component_;
  bool initialised_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  std::deque<Returned> returned_;
  uint64_t seq_ = 0;
  std::function<void(OMX_BUFFERHEADERTYPE*)> fill_hook_;
};

// Clears the whole structure first, so fields the test does not set are zero. T has to be a plain
// structure with nSize, nVersion and nPortIndex.
template <typename T>
T InitRecord(OMX_U32 port = 0) {
  T record;
  std::memset(&record, 0, sizeof(record));
  record.nSize = sizeof(T);
  record.nVersion.nVersion = 0x00020101u;
  record.nPortIndex = port;
  return record;
}

}  // namespace vela_test

#endif  // VELA_PLATFORM_TESTS_NATIVE_HARNESS_H
