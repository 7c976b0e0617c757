// SPDX-License-Identifier: BSD-2-Clause
// A recording stand-in for the media-component framework, linked into the
// component's handler tests.  It implements every operation of
// vela_framework.h with the documented behaviour on plain state that the
// tests inspect, and lets a test make any operation fail.
#ifndef VELA_MC_AACD_TESTS_FAKE_FRAMEWORK_H
#define VELA_MC_AACD_TESTS_FAKE_FRAMEWORK_H

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vela_framework.h"

namespace fake {

struct LogEntry {
  uint32_t level;
  std::string function;
  int line;
  std::string message;
};

struct ErrorEvent {
  vomx::OMX_ERRORTYPE error;
  uint32_t status;
  uint32_t options;
  void *data;
};

struct SettingsEvent {
  void *handle;
  uint32_t data;
  uint32_t port;
  vomx::OMX_INDEXTYPE index;
  vomx::OMX_AUDIO_PARAM_PCMMODETYPE pcm;
};

struct Allocation {
  void *handle;
  uint32_t size;
  uint32_t alignment_log2;
  void *pointer;
};

struct Framework {
  // Recorded calls, in order: operation names without the VelaMeAudio
  // prefix ("AllocateBuffer", "DecoderSetBuffer", ...).
  std::vector<std::string> calls;
  std::vector<LogEntry> logs;
  std::vector<ErrorEvent> errors;
  std::vector<SettingsEvent> settings_events;
  std::vector<Allocation> allocations;
  std::vector<void *> frees;    // pointers handed to FreeBuffer
  std::vector<void *> live;     // allocated and not yet freed
  std::vector<void *> handles;  // handle argument of every handle operation

  // Decoder state.
  VelaMeAudioBuffers step = {nullptr, nullptr};
  std::vector<uint32_t> decoder_init_args;  // sample bytes, new stream
  std::vector<uint32_t> used_sizes;         // SetUsedInputSize arguments
  std::vector<uint32_t> pcm_samples;        // SetPcmSample samples
  std::vector<uint32_t> pcm_warnings;       // SetPcmSample warning flags
  std::vector<std::array<void *, VELA_PCM_CHANNEL_SLOTS>> interleaves;
  std::vector<vomx::OMX_BUFFERHEADERTYPE *> released_in;
  std::vector<vomx::OMX_BUFFERHEADERTYPE *> released_out;
  std::vector<uint32_t> compared_maps;  // next map of SetAndCompare

  // Failure injection: the result of the named operation (names as in
  // calls); for AllocateBuffer and FreeBuffer only the call with the given
  // zero-based number fails.
  std::map<std::string, vomx::OMX_ERRORTYPE> fail;
  int allocate_fail_call = -1;
  vomx::OMX_ERRORTYPE allocate_fail_code = vomx::OMX_ErrorInsufficientResources;
  int allocate_null_call = -1;  // succeeds but hands back a null pointer
  int free_fail_call = -1;
  vomx::OMX_ERRORTYPE free_fail_code = vomx::OMX_ErrorUndefined;
  // Overrides VelaMeAudioUpdatePcmMode's event data when not negative.
  int64_t update_pcm_mode_result = -1;

  // Log sink installed by VelaLogSetSink (messages then bypass `logs`).
  VelaLogSink log_sink = nullptr;
  void *log_user = nullptr;

  // Registration.
  bool registered = false;
  VelaMeAudioRegistration record = {};
  std::vector<VelaMeAudioExtensionIndex> extensions;
  VelaMeAudioContextBase *ctx = nullptr;  // the instance's context
  vomx::OMX_HANDLETYPE component = nullptr;

  int Count(const std::string &call) const;
  bool Called(const std::string &call) const { return Count(call) > 0; }
  // Log entries of one function, in order.
  std::vector<LogEntry> LogsOf(const std::string &function) const;
  // True when a log entry with exactly this level and message exists.
  bool Logged(uint32_t level, const std::string &message) const;
};

// The framework of the current test, cleared by Reset().
Framework &Get();
// Frees what the previous test left (context, buffers) and clears the
// recording.
void Reset();
// Destroys the registered instance: DeInit handler, then the context.
void DestroyInstance();

}  // namespace fake

#endif  // VELA_MC_AACD_TESTS_FAKE_FRAMEWORK_H
