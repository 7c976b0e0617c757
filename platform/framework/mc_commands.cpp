// SPDX-License-Identifier: BSD-2-Clause
// libvela_mc_cmn: commands (state changes, flushes, port enable/disable) and
// the worker thread that carries them out, runs the processing steps and
// delivers the client's callbacks.
//
// States: Loaded <-> Idle <-> Executing <-> Pause (and Idle <-> Pause,
// Loaded <-> WaitForResources).  Loaded -> Idle completes when every enabled
// port holds nBufferCountActual buffers; Idle -> Loaded when every buffer is
// freed; Idle -> Executing/Pause runs the component's Setup handler first;
// Executing/Pause -> Idle returns every buffer.  Commands run one after the
// other in the order they were sent; SendCommand already records what a
// queued command allows (buffers for Loaded -> Idle and for a port being
// enabled), because clients allocate right after sending it.
#include <cstring>

#include "mc_entry.h"

namespace vela_mc {
namespace {

using Lock = std::unique_lock<std::mutex>;

std::vector<uint32_t> PortsOf(const Instance* in, uint32_t param) {
  std::vector<uint32_t> ports;
  if (param == OMX_ALL) {
    for (uint32_t p = 0; p < in->ports.size(); ++p) ports.push_back(p);
  } else if (param < in->ports.size()) {
    ports.push_back(param);
  }
  return ports;
}

void CommandComplete(Instance* in, vomx::OMX_COMMANDTYPE command,
                     uint32_t data2) {
  VelaLogFormat(VELA_LOG_TRACE, __func__, __LINE__,
                "[MC] command %d complete (%u)\n", static_cast<int>(command),
                data2);
  PostEvent(in, vomx::OMX_EventCmdComplete, static_cast<uint32_t>(command),
            data2, nullptr);
}

void PostError(Instance* in, vomx::OMX_ERRORTYPE error, uint32_t data2) {
  PostEvent(in, vomx::OMX_EventError, static_cast<uint32_t>(error), data2,
            nullptr);
}

// Returns every header the component holds on a port; output buffers go
// back empty (their partial PCM is dropped).
void ReturnPortBuffers(Instance* in, uint32_t p) {
  Port& port = in->ports[p];
  while (!port.queue.empty()) {
    Header* h = port.queue.front();
    if (port.definition.eDir == vomx::OMX_DirOutput) {
      h->nFilledLen = 0;
      h->nOffset = 0;
      h->nFlags = 0;
    }
    if (!ReturnBuffer(in, h)) port.queue.pop_front();
  }
  if (in->decoder.output == nullptr) in->decoder.frames_in_output = 0;
}

bool EnabledPortsPopulated(const Instance* in) {
  for (const Port& port : in->ports) {
    if (port.definition.bEnabled == vomx::OMX_TRUE && !port.Populated()) {
      return false;
    }
  }
  return true;
}

bool AnyBuffers(const Instance* in) {
  for (const Port& port : in->ports) {
    if (!port.buffers.empty()) return true;
  }
  return false;
}

// Re-takes the locks in their order (handler lock first).
void LockHandlers(Lock& lock, Lock& handlers) {
  lock.unlock();
  handlers.lock();
  lock.lock();
}

// Runs the component's Setup handler before the first Executing/Pause.
vomx::OMX_ERRORTYPE RunSetup(Instance* in, Lock& lock) {
  Lock handlers(in->handler_mutex, std::defer_lock);
  LockHandlers(lock, handlers);
  ResetDecoder(in);
  if (in->handlers.setup == nullptr) return vomx::OMX_ErrorNone;
  lock.unlock();
  vomx::OMX_U32 ready = 0;
  vomx::OMX_ERRORTYPE r = in->handlers.setup(in->ctx, VELA_SETUP_START, &ready);
  lock.lock();
  if (r == vomx::OMX_ErrorNone && ready != VELA_SETUP_PORTS_READY) {
    r = vomx::OMX_ErrorUndefined;
  }
  return r;
}

// Executing/Pause -> Idle: every buffer back, the stream state dropped.
void Stop(Instance* in, Lock& lock) {
  Lock handlers(in->handler_mutex, std::defer_lock);
  LockHandlers(lock, handlers);
  for (uint32_t p = 0; p < in->ports.size(); ++p) ReturnPortBuffers(in, p);
  ResetDecoder(in);
}

// After a refused state change: the state the queued state changes behind
// it lead to.
void RecomputeQueuedState(Instance* in) {
  in->queued_state = in->state;
  for (size_t i = 1; i < in->commands.size(); ++i) {
    const Command& queued = in->commands[i];
    if (queued.command == vomx::OMX_CommandStateSet) {
      in->queued_state = static_cast<vomx::OMX_STATETYPE>(queued.param);
    }
  }
}

// One step of a state change; true when the command is finished.
bool AdvanceState(Instance* in, Lock& lock, Command& c) {
  const auto to = static_cast<vomx::OMX_STATETYPE>(c.param);
  const vomx::OMX_STATETYPE from = in->state;
  auto finish = [in, to](bool ok) {
    if (ok) {
      in->state = to;
      CommandComplete(in, vomx::OMX_CommandStateSet, to);
    } else {
      RecomputeQueuedState(in);
    }
    return true;
  };
  if (to == from) {
    PostError(in, vomx::OMX_ErrorSameState, 0);
    return finish(false);
  }
  if (to == vomx::OMX_StateInvalid) {
    in->state = vomx::OMX_StateInvalid;
    PostError(in, vomx::OMX_ErrorInvalidState, 0);
    return finish(false);
  }
  const bool loaded =
      from == vomx::OMX_StateLoaded || from == vomx::OMX_StateWaitForResources;
  if (loaded && to == vomx::OMX_StateIdle) {
    if (!EnabledPortsPopulated(in)) return false;
    in->idle_requested = false;
    return finish(true);
  }
  if (loaded &&
      (to == vomx::OMX_StateLoaded || to == vomx::OMX_StateWaitForResources)) {
    return finish(true);
  }
  if (from == vomx::OMX_StateIdle && to == vomx::OMX_StateLoaded) {
    if (AnyBuffers(in)) return false;
    in->loaded_requested = false;
    return finish(true);
  }
  if (from == vomx::OMX_StateIdle &&
      (to == vomx::OMX_StateExecuting || to == vomx::OMX_StatePause)) {
    const vomx::OMX_ERRORTYPE r = RunSetup(in, lock);
    if (r != vomx::OMX_ErrorNone) {
      PostError(in, r, 0);
      return finish(false);
    }
    return finish(true);
  }
  const bool running =
      from == vomx::OMX_StateExecuting || from == vomx::OMX_StatePause;
  if (running && to == vomx::OMX_StateIdle) {
    Stop(in, lock);
    return finish(true);
  }
  if (running &&
      (to == vomx::OMX_StateExecuting || to == vomx::OMX_StatePause)) {
    in->stuck = false;
    return finish(true);
  }
  PostError(in, vomx::OMX_ErrorIncorrectStateTransition, 0);
  return finish(false);
}

// Framework-side clean-up of a flushed port (after the component's Flush).
void ForgetPort(Instance* in, uint32_t p) {
  DecoderState& d = in->decoder;
  if (in->ports[p].definition.eDir == vomx::OMX_DirInput) {
    d.input = nullptr;
    d.time_base_valid = false;
    d.samples_since_base = 0;
    in->stalled = false;
  } else {
    d.output = nullptr;
    d.pending_total = 0;
    d.pending_done = 0;
    d.frames_in_output = 0;
    in->ctx->pending_pcm = 0;
  }
  in->stuck = false;
}

bool Flush(Instance* in, Lock& lock, const Command& c) {
  const bool running = in->state == vomx::OMX_StateIdle ||
                       in->state == vomx::OMX_StateExecuting ||
                       in->state == vomx::OMX_StatePause;
  for (uint32_t p : PortsOf(in, c.param)) {
    if (running && in->handlers.flush != nullptr) {
      Lock handlers(in->handler_mutex, std::defer_lock);
      LockHandlers(lock, handlers);
      lock.unlock();
      const vomx::OMX_ERRORTYPE r = in->handlers.flush(in->ctx, p);
      lock.lock();
      if (r != vomx::OMX_ErrorNone) PostError(in, r, p);
      ForgetPort(in, p);
      ReturnPortBuffers(in, p);
    } else {
      ReturnPortBuffers(in, p);
    }
    CommandComplete(in, vomx::OMX_CommandFlush, p);
  }
  return true;
}

bool Disable(Instance* in, Command& c) {
  const std::vector<uint32_t> ports = PortsOf(in, c.param);
  if (!c.started) {
    c.started = true;
    for (uint32_t p : ports) {
      in->ports[p].definition.bEnabled = vomx::OMX_FALSE;
      ReturnPortBuffers(in, p);
    }
  }
  for (uint32_t p : ports) {
    if (!in->ports[p].buffers.empty()) return false;
  }
  for (uint32_t p : ports) {
    in->ports[p].disable_pending = false;
    in->ports[p].definition.bPopulated = vomx::OMX_FALSE;
    CommandComplete(in, vomx::OMX_CommandPortDisable, p);
  }
  return true;
}

bool Enable(Instance* in, Command& c) {
  const std::vector<uint32_t> ports = PortsOf(in, c.param);
  if (!c.started) {
    c.started = true;
    for (uint32_t p : ports) in->ports[p].definition.bEnabled = vomx::OMX_TRUE;
  }
  const bool loaded = in->state == vomx::OMX_StateLoaded ||
                      in->state == vomx::OMX_StateWaitForResources;
  if (!loaded) {
    for (uint32_t p : ports) {
      if (!in->ports[p].Populated()) return false;
    }
  }
  for (uint32_t p : ports) {
    in->ports[p].enable_pending = false;
    if (p == OutputPort(in)) in->decoder.hold = false;  // reconfigured
    CommandComplete(in, vomx::OMX_CommandPortEnable, p);
  }
  in->stuck = false;
  return true;
}

// Works on the oldest command; true when something changed.
bool AdvanceCommands(Instance* in, Lock& lock) {
  if (in->commands.empty()) return false;
  Command& c = in->commands.front();
  const bool was_started = c.started;
  bool done = true;
  switch (c.command) {
    case vomx::OMX_CommandStateSet:
      done = AdvanceState(in, lock, c);
      break;
    case vomx::OMX_CommandFlush:
      done = Flush(in, lock, c);
      break;
    case vomx::OMX_CommandPortDisable:
      done = Disable(in, c);
      break;
    case vomx::OMX_CommandPortEnable:
      done = Enable(in, c);
      break;
    case vomx::OMX_CommandMarkBuffer:
      // Marks are not propagated by this framework; the command completes.
      CommandComplete(in, vomx::OMX_CommandMarkBuffer, c.param);
      break;
    default:
      break;
  }
  if (done) {
    in->commands.pop_front();
    return true;
  }
  const bool started_now = !was_started && in->commands.front().started;
  return started_now;
}

void Deliver(Instance* in, Lock& lock) {
  const Outgoing out = in->outbox.front();
  in->outbox.pop_front();
  const vomx::OMX_CALLBACKTYPE callbacks = in->callbacks;
  const vomx::OMX_PTR app_data = in->app_data;
  in->delivering = out.header;
  lock.unlock();
  vomx::OMX_HANDLETYPE handle = in->handle;
  switch (out.kind) {
    case Outgoing::Kind::kEvent:
      if (callbacks.EventHandler != nullptr) {
        callbacks.EventHandler(handle, app_data, out.event, out.data1,
                               out.data2, out.event_data);
      }
      break;
    case Outgoing::Kind::kEmptyDone:
      if (callbacks.EmptyBufferDone != nullptr) {
        callbacks.EmptyBufferDone(handle, app_data, out.header);
      }
      break;
    case Outgoing::Kind::kFillDone:
      if (callbacks.FillBufferDone != nullptr) {
        callbacks.FillBufferDone(handle, app_data, out.header);
      }
      break;
  }
  lock.lock();
  in->delivering = nullptr;
  in->delivered.notify_all();
}

// ---- processing steps ----

struct Step {
  Header* input = nullptr;
  Header* output = nullptr;
};

bool OutputDisabled(const Port& port) {
  return port.definition.bEnabled == vomx::OMX_FALSE || port.disable_pending;
}

// Whether a processing step can make progress now, and with which buffers.
// Without an output buffer a step still runs when no PCM is pending: to
// decode one frame (so that the output format is known while the output
// port is disabled) or to give back an input buffer with nothing to decode.
bool PrepareStep(Instance* in, Step* step) {
  if (in->state != vomx::OMX_StateExecuting || in->stalled || in->stuck) {
    return false;
  }
  const uint32_t ip = InputPort(in);
  const uint32_t op = OutputPort(in);
  if (ip >= in->ports.size()) return false;
  const Port& input = in->ports[ip];
  if (input.definition.bEnabled == vomx::OMX_FALSE || input.disable_pending ||
      input.queue.empty()) {
    return false;
  }
  step->input = input.queue.front();
  step->output = nullptr;
  const DecoderState& d = in->decoder;
  bool output_coming = false;
  if (op < in->ports.size()) {
    const Port& output = in->ports[op];
    const bool usable =
        !OutputDisabled(output) && !output.enable_pending && !d.hold;
    if (usable && !output.queue.empty()) step->output = output.queue.front();
    output_coming = usable;
  }
  if (step->output != nullptr) return true;
  if (d.Pending() > 0) return false;  // the PCM needs an output buffer
  const Header* h = step->input;
  const bool exhausted = h->nOffset >= h->nFilledLen;
  const bool eos = (h->nFlags & OMX_BUFFERFLAG_EOS) != 0;
  return !(exhausted && eos && output_coming);
}

// After a step: the first decoded frame while the output port is disabled
// is announced by a port-settings event, whether or not the component
// reported a change (the client waits for it to enable the port).
void AnnounceOutput(Instance* in) {
  DecoderState& d = in->decoder;
  const uint32_t op = OutputPort(in);
  if (op >= in->ports.size() || d.settings_sent || d.Pending() == 0) return;
  if (!OutputDisabled(in->ports[op])) return;
  d.settings_sent = true;
  if (in->event_mask == 0) return;
  d.hold = true;
  PostEvent(in, vomx::OMX_EventPortSettingsChanged, op,
            static_cast<uint32_t>(vomx::OMX_IndexParamAudioPcm), nullptr);
}

void RunStep(Instance* in, Lock& lock) {
  Lock handlers(in->handler_mutex, std::defer_lock);
  LockHandlers(lock, handlers);
  Step step;
  if (!PrepareStep(in, &step)) return;  // changed while the locks were taken
  const vomx::OMX_U32 offset = step.input->nOffset;
  const uint32_t pending = in->decoder.Pending();
  const vomx::OMX_U32 filled = step.output ? step.output->nFilledLen : 0;
  const size_t outbox = in->outbox.size();
  lock.unlock();

  VelaMeAudioBuffers buffers{step.input, step.output};
  vomx::OMX_U32 flags = 0;
  const vomx::OMX_ERRORTYPE r = in->handlers.process(in->ctx, &buffers, &flags);
  const vomx::OMX_ERRORTYPE post =
      in->handlers.post_process(in->ctx, &buffers, &flags);
  lock.lock();

  if (r != vomx::OMX_ErrorNone && (flags & VELA_FLAG_RELEASE_INPUT) == 0) {
    // The same input would fail again: wait for the client's recovery.
    in->stalled = true;
    VelaLogFormat(VELA_LOG_WARNING, __func__, __LINE__,
                  "[MC] processing stopped (0x%x) until port %u is flushed\n",
                  static_cast<uint32_t>(r), InputPort(in));
  }
  if (post != vomx::OMX_ErrorNone) {
    VelaLogFormat(VELA_LOG_WARNING, __func__, __LINE__,
                  "[MC] PostProcess returned 0x%x\n",
                  static_cast<uint32_t>(post));
  }
  AnnounceOutput(in);
  const bool input_still_here =
      FindRecord(in, step.input) != nullptr &&
      !in->ports[InputPort(in)].queue.empty() &&
      in->ports[InputPort(in)].queue.front() == step.input;
  const bool unchanged =
      flags == 0 && input_still_here && step.input->nOffset == offset &&
      in->decoder.Pending() == pending &&
      (step.output == nullptr || step.output->nFilledLen == filled) &&
      in->outbox.size() == outbox;
  if (unchanged) in->stuck = true;  // nothing more to do until a change
}

}  // namespace

OMX_ERRORTYPE SendCommand(OMX_HANDLETYPE handle, vomx::OMX_COMMANDTYPE command,
                          OMX_U32 param, OMX_PTR data) {
  Instance* in = FromHandle(handle);
  if (in == nullptr) return vomx::OMX_ErrorInvalidComponent;
  std::lock_guard<std::mutex> lock(in->mutex);
  if (in->state == vomx::OMX_StateInvalid) return vomx::OMX_ErrorInvalidState;
  switch (command) {
    case vomx::OMX_CommandStateSet: {
      if (param > vomx::OMX_StateWaitForResources) {
        return vomx::OMX_ErrorBadParameter;
      }
      const auto to = static_cast<vomx::OMX_STATETYPE>(param);
      const vomx::OMX_STATETYPE from = in->queued_state;
      if ((from == vomx::OMX_StateLoaded ||
           from == vomx::OMX_StateWaitForResources) &&
          to == vomx::OMX_StateIdle) {
        in->idle_requested = true;
      }
      if (from == vomx::OMX_StateIdle && to == vomx::OMX_StateLoaded) {
        in->loaded_requested = true;
      }
      in->queued_state = to;
      break;
    }
    case vomx::OMX_CommandFlush:
    case vomx::OMX_CommandPortDisable:
    case vomx::OMX_CommandPortEnable:
    case vomx::OMX_CommandMarkBuffer: {
      if (param != OMX_ALL && param >= in->ports.size()) {
        return vomx::OMX_ErrorBadPortIndex;
      }
      if (command == vomx::OMX_CommandMarkBuffer && data == nullptr) {
        return vomx::OMX_ErrorBadParameter;
      }
      for (uint32_t p : PortsOf(in, param)) {
        if (command == vomx::OMX_CommandPortEnable) {
          in->ports[p].enable_pending = true;
        }
        if (command == vomx::OMX_CommandPortDisable) {
          in->ports[p].disable_pending = true;
        }
      }
      break;
    }
    default:
      return vomx::OMX_ErrorBadParameter;
  }
  VelaLogFormat(VELA_LOG_TRACE, __func__, __LINE__, "[MC] command %d (%u)\n",
                static_cast<int>(command), param);
  in->commands.push_back(Command{command, param, data, false});
  in->stuck = false;
  in->wake.notify_all();
  return vomx::OMX_ErrorNone;
}

void WorkerMain(Instance* in) {
  Lock lock(in->mutex);
  while (!in->quit) {
    if (!in->outbox.empty()) {
      Deliver(in, lock);
      continue;
    }
    if (AdvanceCommands(in, lock)) continue;
    Step step;
    if (PrepareStep(in, &step)) {
      RunStep(in, lock);
      continue;
    }
    in->wake.wait(lock);
  }
}

}  // namespace vela_mc
