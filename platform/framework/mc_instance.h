// SPDX-License-Identifier: BSD-2-Clause
// Internal records of the Vela media-component framework, shared by
// libvela_mc_cmn (component machinery: states, ports, buffers, commands,
// worker thread, events) and libvela_mc_acmn (audio decoder operations).
// Not a public interface: both libraries are built from this tree together.
//
// Threading model
// ---------------
// Every instance has one worker thread and two locks:
//  - `mutex` guards all framework state below (ports, queues, commands,
//    outbox, decoder state).  It is held only for short bookkeeping, never
//    while a component handler or a client callback runs.
//  - `handler_mutex` serialises the component's handlers (one at a time per
//    instance, as the component relies on).  The worker holds it for a whole
//    processing step (Process + PostProcess), for Flush and Setup; client
//    threads hold it around GetParameter/SetParameter handlers and while
//    freeing a buffer.  Lock order: handler_mutex before mutex.
// Client callbacks are queued in the outbox and delivered, in order, by the
// worker with no lock held, so a client may call back into the component
// from a callback.
#ifndef VELA_PLATFORM_FRAMEWORK_MC_INSTANCE_H
#define VELA_PLATFORM_FRAMEWORK_MC_INSTANCE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vela_framework.h"
#include "vela_omx_native.h"

// Exported: the framework's operations and the helpers libvela_mc_acmn
// takes from libvela_mc_cmn.
#define VELA_MC_EXPORT __attribute__((visibility("default")))

namespace vela_mc {

using Header = vomx::OMX_BUFFERHEADERTYPE;

constexpr uint64_t kInstanceMagic = 0x56454c414d43494eull;  // "VELAMCIN"
constexpr uint32_t kSpecVersion = 0x00020101u;              // 1.1.2.0
constexpr uint32_t kMaxBufferCount = 64;
constexpr uint32_t kDefaultAlignment = 16;

// One buffer header of a port and the memory behind it.
struct BufferRecord {
  Header header{};
  uint32_t port = 0;
  void* allocation = nullptr;   // AllocateBuffer memory (null for UseBuffer)
  bool with_component = false;  // handed over by Empty/FillThisBuffer
  uint64_t arrival = 0;         // sequence number of the last hand-over
};

struct Port {
  vomx::OMX_PARAM_PORTDEFINITIONTYPE definition{};
  vomx::OMX_AUDIO_CODINGTYPE coding = vomx::OMX_AUDIO_CodingUnused;
  std::vector<std::unique_ptr<BufferRecord>> buffers;  // all headers
  std::deque<Header*> queue;     // headers the component holds, in order
  bool enable_pending = false;   // PortEnable sent, not yet complete
  bool disable_pending = false;  // PortDisable sent, not yet complete

  bool Populated() const {
    return buffers.size() >= definition.nBufferCountActual;
  }
};

struct Command {
  vomx::OMX_COMMANDTYPE command;
  uint32_t param;
  vomx::OMX_PTR data;
  bool started;  // its first actions are done; it waits for buffers
};

// A client callback waiting to be delivered.
struct Outgoing {
  enum class Kind { kEvent, kEmptyDone, kFillDone };
  Kind kind = Kind::kEvent;
  vomx::OMX_EVENTTYPE event = vomx::OMX_EventMax;
  uint32_t data1 = 0;
  uint32_t data2 = 0;
  vomx::OMX_PTR event_data = nullptr;
  Header* header = nullptr;
};

// Decoder-side state of the audio decoder operations (libvela_mc_acmn),
// guarded by Instance::mutex.
struct DecoderState {
  uint32_t sample_bytes = 2;
  Header* input = nullptr;  // buffers of the current step
  Header* output = nullptr;
  uint64_t input_arrival = 0;   // arrival of `input` when it was taken
  uint64_t output_arrival = 0;  // arrival of `output` when it was taken

  // Pending PCM: `pending_total` samples per channel of the last frame,
  // `pending_done` of them already interleaved.
  uint32_t pending_total = 0;
  uint32_t pending_done = 0;
  uint32_t channels = 2;  // format of the stream (last compare)
  uint32_t rate = 48000;

  // Time line: the input buffer's time stamp and the samples decoded from
  // that buffer before the pending frame.
  bool time_base_valid = false;
  int64_t time_base = 0;
  uint64_t samples_since_base = 0;
  int64_t pending_base = 0;       // time base of the pending frame
  uint64_t pending_offset = 0;    // its first sample after that base
  int64_t next_time = 0;          // time after the last interleaved sample
  uint32_t frames_in_output = 0;  // frames completed in `output`
  uint32_t output_channels = 2;   // channels of the last interleaving
  bool eos_carried = false;       // `output` was flagged end of stream

  // Output format announcements.
  bool settings_sent = false;  // a port-settings event went out this stream
  bool hold = false;           // PCM held until the output port is re-enabled

  uint32_t Pending() const { return pending_total - pending_done; }
};

struct Extension {
  uint32_t index;
  uint32_t kind;
  std::string name;
};

struct Instance {
  uint64_t magic = kInstanceMagic;
  vomx::OMX_COMPONENTTYPE* handle = nullptr;
  std::string name;
  std::string role;
  VelaMeAudioHandlerTable handlers{};
  VelaMeRoleEnumFunction role_enum = nullptr;
  std::vector<Extension> extensions;
  VelaMeAudioContextBase* ctx = nullptr;
  uint32_t ctx_size = 0;

  std::mutex handler_mutex;
  std::mutex mutex;
  std::condition_variable wake;       // worker: something to do
  std::condition_variable delivered;  // a callback finished

  // ---- everything below is guarded by `mutex` ----
  vomx::OMX_CALLBACKTYPE callbacks{};
  vomx::OMX_PTR app_data = nullptr;
  vomx::OMX_STATETYPE state = vomx::OMX_StateLoaded;
  vomx::OMX_STATETYPE queued_state = vomx::OMX_StateLoaded;
  bool idle_requested = false;    // Loaded -> Idle sent: buffers may come
  bool loaded_requested = false;  // Idle -> Loaded sent: buffers may go
  bool stalled = false;           // a step failed without releasing its input
  bool stuck = false;             // a step made no progress: wait for a change
  std::deque<Port> ports;         // deque: Port is move-only
  std::deque<Command> commands;
  std::deque<Outgoing> outbox;
  Header* delivering = nullptr;    // header of the callback being delivered
  std::vector<void*> allocations;  // VelaMeAudioAllocateBuffer memory
  uint64_t arrivals = 0;
  uint32_t event_mask =
      VELA_SETTINGS_CHANNELS | VELA_SETTINGS_RATE | VELA_SETTINGS_MAP;
  uint32_t output_unit = VELA_OUTPUT_UNIT_FRAME;
  DecoderState decoder;
  bool quit = false;
  std::thread worker;
  std::thread::id worker_id;
};

// ---- helpers of libvela_mc_cmn used by libvela_mc_acmn ----

// The instance of a native handle or of a context (null when unknown).
VELA_MC_EXPORT Instance* FromHandle(vomx::OMX_HANDLETYPE handle);
VELA_MC_EXPORT Instance* FromContext(VelaMeAudioContextBase* ctx);

// The record of a header owned by `port` of the instance, or null.
VELA_MC_EXPORT BufferRecord* FindRecord(Instance* in, const Header* header);

// Takes a header the component holds out of its port's queue and queues
// its done callback.  Needs `mutex`.  False when the component does not
// hold the header.
VELA_MC_EXPORT bool ReturnBuffer(Instance* in, Header* header);

// Queues an event for the client.  Needs `mutex`.
VELA_MC_EXPORT void PostEvent(Instance* in, vomx::OMX_EVENTTYPE event,
                              uint32_t data1, uint32_t data2,
                              vomx::OMX_PTR event_data);

// Index of the instance's output port (the first output port), or the port
// count when there is none.
VELA_MC_EXPORT uint32_t OutputPort(const Instance* in);
VELA_MC_EXPORT uint32_t InputPort(const Instance* in);

// Clears the decoder's stream state (pending PCM, step buffers, time line,
// announcements).  Needs `mutex`.
VELA_MC_EXPORT void ResetDecoder(Instance* in);

}  // namespace vela_mc

#endif  // VELA_PLATFORM_FRAMEWORK_MC_INSTANCE_H
