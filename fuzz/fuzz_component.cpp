// SPDX-License-Identifier: BSD-2-Clause
// libFuzzer target: the OpenMAX IL component inside the media-component
// framework (libvela_mc_cmn, libvela_mc_acmn, libvela_utility), driven the
// way a client drives it through the OMX_COMPONENTTYPE entry points: port
// parameters and stream format, Loaded -> Idle -> Executing, then input
// buffers with arbitrary bytes, lengths, offsets, flags (end of stream,
// codec configuration) and time stamps, flushes, pause and resume,
// parameter sets while running and output port reconfiguration, and at the
// end, once every input buffer is back, Executing -> Idle -> Loaded with
// every buffer freed.
//
// Input: p0 stream format, p1 rate and channels of the AAC parameters, p2
// port-settings event mask and output unit, p3 buffer counts, p4 flags
// (output port disabled at the start, PCM parameters set); then one
// operation per byte:
//   0-3  an input buffer: [length (2 bytes)][flags][offset][time stamp
//        (2 bytes)] and the data (bit 0 of flags EOS, bit 1 codec
//        configuration, bit 2 an offset beyond the data)
//   4    flush of the input port, 5 of the output port, 6 of both
//   7    pause, then executing again
//   8    AAC and PCM parameters set while executing (next 2 bytes), and read
//   9    output port disabled, its buffers freed, enabled, reallocated
//   10   wait until every input buffer is back
// The client behaves: output buffers go straight back to the component,
// an error event is answered by a flush of the input port, a port-settings
// event by an output port reconfiguration.  Checked: every returned output
// buffer lies inside its allocation and holds whole sample frames, every
// call the client may make succeeds, and every wait ends (a hang aborts).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "fuzz_input.h"
#include "vela_framework.h"

extern "C" vomx::OMX_ERRORTYPE OMX_ComponentInit(vomx::OMX_HANDLETYPE handle);

namespace {

using namespace vomx;  // NOLINT: the standard's names read best unqualified

constexpr OMX_U32 kIn = 0;
constexpr OMX_U32 kOut = 1;
constexpr OMX_U32 kVersion = 0x00020101u;
// Long enough for any step of the framework; a wait this long is a hang.
constexpr auto kPatience = std::chrono::seconds(30);
// How long a client with a disabled output port waits for news before it
// enables the port on its own.
constexpr auto kQuiet = std::chrono::milliseconds(100);

template <typename T>
T Record(OMX_U32 port) {
  T record;
  std::memset(&record, 0, sizeof record);
  record.nSize = sizeof record;
  record.nVersion.nVersion = kVersion;
  record.nPortIndex = port;
  return record;
}

#define CLIENT_CHECK(cond) AACFUZZ_CHECK(cond)

class Client {
 public:
  Client() {
    std::memset(&c_, 0, sizeof c_);
    c_.nSize = sizeof c_;
    c_.nVersion.nVersion = kVersion;
  }

  void Init() {
    CLIENT_CHECK(OMX_ComponentInit(&c_) == OMX_ErrorNone);
    OMX_CALLBACKTYPE callbacks{OnEvent, OnEmptyDone, OnFillDone};
    CLIENT_CHECK(c_.SetCallbacks(&c_, &callbacks, this) == OMX_ErrorNone);
  }

  // ---- parameters ----
  OMX_ERRORTYPE SetAac(OMX_AUDIO_AACSTREAMFORMATTYPE format, OMX_U32 rate,
                       OMX_U32 channels) {
    auto aac = Record<OMX_AUDIO_PARAM_AACPROFILETYPE>(kIn);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamAudioAac, &aac) ==
                 OMX_ErrorNone);
    aac.eAACStreamFormat = format;
    aac.nSampleRate = rate;
    aac.nChannels = channels;
    aac.eChannelMode =
        channels == 1 ? OMX_AUDIO_ChannelModeMono : OMX_AUDIO_ChannelModeStereo;
    return c_.SetParameter(&c_, OMX_IndexParamAudioAac, &aac);
  }

  OMX_ERRORTYPE SetPcm(OMX_U32 rate, OMX_U32 channels) {
    auto pcm = Record<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamAudioPcm, &pcm) ==
                 OMX_ErrorNone);
    pcm.nSamplingRate = rate;
    pcm.nChannels = channels;
    pcm.eChannelMapping[0] =
        channels == 1 ? OMX_AUDIO_ChannelCF : OMX_AUDIO_ChannelLF;
    pcm.eChannelMapping[1] =
        channels == 1 ? OMX_AUDIO_ChannelNone : OMX_AUDIO_ChannelRF;
    return c_.SetParameter(&c_, OMX_IndexParamAudioPcm, &pcm);
  }

  void ReadParameters() {
    auto aac = Record<OMX_AUDIO_PARAM_AACPROFILETYPE>(kIn);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamAudioAac, &aac) ==
                 OMX_ErrorNone);
    auto pcm = Record<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamAudioPcm, &pcm) ==
                 OMX_ErrorNone);
    CLIENT_CHECK(pcm.nChannels == 1 || pcm.nChannels == 2);
  }

  void SetVendor(OMX_U32 index, OMX_U32 value) {
    VelaParamOutputUnit p;  // same layout as the event mask record
    std::memset(&p, 0, sizeof p);
    p.nSize = sizeof p;
    p.nVersion.nVersion = kVersion;
    p.nPortIndex = kOut;
    p.nOutputUnit = value;
    CLIENT_CHECK(c_.SetParameter(&c_, static_cast<OMX_INDEXTYPE>(index), &p) ==
                 OMX_ErrorNone);
  }

  void SetBufferCount(OMX_U32 port, OMX_U32 count) {
    auto def = Record<OMX_PARAM_PORTDEFINITIONTYPE>(port);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamPortDefinition, &def) ==
                 OMX_ErrorNone);
    if (count < def.nBufferCountMin) count = def.nBufferCountMin;
    def.nBufferCountActual = count;
    CLIENT_CHECK(c_.SetParameter(&c_, OMX_IndexParamPortDefinition, &def) ==
                 OMX_ErrorNone);
  }

  OMX_PARAM_PORTDEFINITIONTYPE Port(OMX_U32 port) {
    auto def = Record<OMX_PARAM_PORTDEFINITIONTYPE>(port);
    CLIENT_CHECK(c_.GetParameter(&c_, OMX_IndexParamPortDefinition, &def) ==
                 OMX_ErrorNone);
    return def;
  }

  // ---- states and commands ----
  void Start(bool output_enabled) {
    if (!output_enabled) {
      Command(OMX_CommandPortDisable, kOut);
      WaitCommand(OMX_CommandPortDisable, kOut);
    }
    Command(OMX_CommandStateSet, OMX_StateIdle);
    AllocateInputs();
    if (output_enabled) AllocateOutputs();
    WaitCommand(OMX_CommandStateSet, OMX_StateIdle);
    Command(OMX_CommandStateSet, OMX_StateExecuting);
    WaitCommand(OMX_CommandStateSet, OMX_StateExecuting);
    output_enabled_ = output_enabled;
    if (output_enabled) FillAllOutputs();
  }

  void Stop() {
    SetRefill(false);
    Command(OMX_CommandStateSet, OMX_StateIdle);
    WaitCommand(OMX_CommandStateSet, OMX_StateIdle);
    WaitFor([this] {
      return free_in_.size() == inputs_.size() &&
             free_out_.size() == outputs_.size();
    });
    Command(OMX_CommandStateSet, OMX_StateLoaded);
    for (OMX_BUFFERHEADERTYPE *h : inputs_) {
      CLIENT_CHECK(c_.FreeBuffer(&c_, kIn, h) == OMX_ErrorNone);
    }
    for (OMX_BUFFERHEADERTYPE *h : outputs_) {
      CLIENT_CHECK(c_.FreeBuffer(&c_, kOut, h) == OMX_ErrorNone);
    }
    WaitCommand(OMX_CommandStateSet, OMX_StateLoaded);
    CLIENT_CHECK(c_.ComponentDeInit(&c_) == OMX_ErrorNone);
  }

  void Flush(OMX_U32 port) {
    Command(OMX_CommandFlush, port);
    if (port == OMX_ALL) {
      WaitCommand(OMX_CommandFlush, kIn);
      WaitCommand(OMX_CommandFlush, kOut);
    } else {
      WaitCommand(OMX_CommandFlush, port);
    }
  }

  void PauseAndResume() {
    Command(OMX_CommandStateSet, OMX_StatePause);
    WaitCommand(OMX_CommandStateSet, OMX_StatePause);
    Command(OMX_CommandStateSet, OMX_StateExecuting);
    WaitCommand(OMX_CommandStateSet, OMX_StateExecuting);
  }

  // The output port taken down and brought back with fresh buffers, as a
  // client does after a port-settings event.
  void ReconfigureOutput() {
    if (output_enabled_) {
      SetRefill(false);
      Command(OMX_CommandPortDisable, kOut);
      WaitFor([this] { return free_out_.size() == outputs_.size(); });
      for (OMX_BUFFERHEADERTYPE *h : outputs_) {
        CLIENT_CHECK(c_.FreeBuffer(&c_, kOut, h) == OMX_ErrorNone);
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        outputs_.clear();
        free_out_.clear();
      }
      WaitCommand(OMX_CommandPortDisable, kOut);
    }
    Command(OMX_CommandPortEnable, kOut);
    AllocateOutputs();
    WaitCommand(OMX_CommandPortEnable, kOut);
    output_enabled_ = true;
    FillAllOutputs();
  }

  // ---- input ----
  // Hands one input buffer to the component; waits for a free one first,
  // answering error and port-settings events meanwhile.
  // The data starts `offset` bytes into the buffer (modulo its length), or
  // with `beyond` that many bytes after its end.
  void Feed(const uint8_t *data, size_t size, uint8_t offset, bool beyond,
            OMX_U32 flags, OMX_TICKS time) {
    OMX_BUFFERHEADERTYPE *h = TakeFreeInput();
    const OMX_U32 n =
        size < h->nAllocLen ? static_cast<OMX_U32>(size) : h->nAllocLen;
    const OMX_U32 start = beyond ? n + 1u + offset : offset % (n + 1u);
    if (n != 0) std::memcpy(h->pBuffer, data, n);
    h->nFilledLen = n;
    h->nOffset = start;
    h->nFlags = flags;
    h->nTimeStamp = time;
    const OMX_ERRORTYPE r = c_.EmptyThisBuffer(&c_, h);
    if (r == OMX_ErrorNone) return;
    // Only a header that does not describe its data may be refused.
    CLIENT_CHECK(r == OMX_ErrorBadParameter && start > n);
    std::lock_guard<std::mutex> lock(mutex_);
    free_in_.push_back(h);
  }

  // Waits until the component has given back every input buffer.  A
  // client whose output port is still disabled (no port-settings event
  // when the event mask is 0) enables it once nothing else moves.
  void Drain() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    size_t last_free = 0;
    auto last_change = std::chrono::steady_clock::now();
    for (;;) {
      size_t free_now;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(20), [this] {
          return free_in_.size() == inputs_.size() || EventsWaiting();
        });
        free_now = free_in_.size();
        if (free_now == inputs_.size()) return;
      }
      const auto now = std::chrono::steady_clock::now();
      if (free_now != last_free) {
        last_free = free_now;
        last_change = now;
      }
      Service();
      if (!output_enabled_ && now - last_change > kQuiet) {
        ReconfigureOutput();
      }
      if (now > deadline) {
        std::fprintf(stderr, "input buffers never came back\n");
        std::abort();
      }
    }
  }

  // Answers the events that wait for the client.
  void Service() {
    bool error = false;
    bool settings = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      error = errors_ > errors_answered_;
      errors_answered_ = errors_;
      settings = settings_ > settings_answered_;
      settings_answered_ = settings_;
    }
    if (error) Flush(kIn);
    if (settings) ReconfigureOutput();
  }

 private:
  void Command(OMX_COMMANDTYPE command, OMX_U32 param) {
    CLIENT_CHECK(c_.SendCommand(&c_, command, param, nullptr) == OMX_ErrorNone);
  }

  // Waits for the completion of a command (consumed, so that a repeated
  // command waits for its own completion).
  void WaitCommand(OMX_COMMANDTYPE command, OMX_U32 data2) {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool done = changed_.wait_for(lock, kPatience, [&] {
      for (size_t i = 0; i < completions_.size(); ++i) {
        if (completions_[i].command == command &&
            completions_[i].data2 == data2) {
          completions_.erase(completions_.begin() + static_cast<ptrdiff_t>(i));
          return true;
        }
      }
      return false;
    });
    if (!done) {
      std::fprintf(stderr, "command %d (%u) never completed\n",
                   static_cast<int>(command), data2);
      std::abort();
    }
  }

  // Error or port-settings events not answered yet (needs mutex_).
  bool EventsWaiting() const {
    return errors_ > errors_answered_ || settings_ > settings_answered_;
  }

  template <typename Predicate>
  void WaitFor(Predicate ready) {
    std::unique_lock<std::mutex> lock(mutex_);
    CLIENT_CHECK(changed_.wait_for(lock, kPatience, ready));
  }

  OMX_BUFFERHEADERTYPE *TakeFreeInput() {
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + kPatience;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::milliseconds(20), [this] {
          return !free_in_.empty() || EventsWaiting();
        });
        if (!free_in_.empty()) {
          OMX_BUFFERHEADERTYPE *h = free_in_.back();
          free_in_.pop_back();
          return h;
        }
      }
      Service();
      const auto now = std::chrono::steady_clock::now();
      if (!output_enabled_ && now - start > kQuiet) ReconfigureOutput();
      if (now > deadline) {
        std::fprintf(stderr, "no input buffer came back\n");
        std::abort();
      }
    }
  }

  void AllocateInputs() {
    const OMX_PARAM_PORTDEFINITIONTYPE def = Port(kIn);
    for (OMX_U32 i = 0; i < def.nBufferCountActual; ++i) {
      OMX_BUFFERHEADERTYPE *h = nullptr;
      CLIENT_CHECK(c_.AllocateBuffer(&c_, &h, kIn, this, def.nBufferSize) ==
                   OMX_ErrorNone);
      std::lock_guard<std::mutex> lock(mutex_);
      inputs_.push_back(h);
      free_in_.push_back(h);
    }
  }

  void AllocateOutputs() {
    const OMX_PARAM_PORTDEFINITIONTYPE def = Port(kOut);
    for (OMX_U32 i = 0; i < def.nBufferCountActual; ++i) {
      OMX_BUFFERHEADERTYPE *h = nullptr;
      CLIENT_CHECK(c_.AllocateBuffer(&c_, &h, kOut, this, def.nBufferSize) ==
                   OMX_ErrorNone);
      std::lock_guard<std::mutex> lock(mutex_);
      outputs_.push_back(h);
      free_out_.push_back(h);
    }
  }

  void FillAllOutputs() {
    std::vector<OMX_BUFFERHEADERTYPE *> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(free_out_);
      refill_ = true;
    }
    for (OMX_BUFFERHEADERTYPE *h : all) Fill(h);
  }

  void SetRefill(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    refill_ = on;
  }

  void Fill(OMX_BUFFERHEADERTYPE *h) {
    h->nFilledLen = 0;
    h->nOffset = 0;
    h->nFlags = 0;
    if (c_.FillThisBuffer(&c_, h) == OMX_ErrorNone) return;
    std::lock_guard<std::mutex> lock(mutex_);
    free_out_.push_back(h);
    changed_.notify_all();
  }

  static OMX_ERRORTYPE OnEvent(OMX_HANDLETYPE, OMX_PTR app, OMX_EVENTTYPE event,
                               OMX_U32 data1, OMX_U32 data2, OMX_PTR) {
    auto *self = static_cast<Client *>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (event == OMX_EventCmdComplete) {
      self->completions_.push_back(
          {static_cast<OMX_COMMANDTYPE>(data1), data2});
    } else if (event == OMX_EventError) {
      // A failed command completes with its error; the waits treat it as
      // done so that the client goes on.
      ++self->errors_;
    } else if (event == OMX_EventPortSettingsChanged) {
      CLIENT_CHECK(data1 == kOut);
      ++self->settings_;
    }
    self->changed_.notify_all();
    return OMX_ErrorNone;
  }

  static OMX_ERRORTYPE OnEmptyDone(OMX_HANDLETYPE, OMX_PTR app,
                                   OMX_BUFFERHEADERTYPE *h) {
    auto *self = static_cast<Client *>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->free_in_.push_back(h);
    self->changed_.notify_all();
    return OMX_ErrorNone;
  }

  static OMX_ERRORTYPE OnFillDone(OMX_HANDLETYPE, OMX_PTR app,
                                  OMX_BUFFERHEADERTYPE *h) {
    auto *self = static_cast<Client *>(app);
    // PCM is whole 16-bit sample frames inside the buffer.
    CLIENT_CHECK(h->nOffset <= h->nAllocLen &&
                 h->nFilledLen <= h->nAllocLen - h->nOffset);
    CLIENT_CHECK(h->nFilledLen % 2 == 0);
    bool refill;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      refill = self->refill_;
      if (!refill) {
        self->free_out_.push_back(h);
        self->changed_.notify_all();
      }
    }
    if (refill) self->Fill(h);
    return OMX_ErrorNone;
  }

  struct Completion {
    OMX_COMMANDTYPE command;
    OMX_U32 data2;
  };

  OMX_COMPONENTTYPE c_;
  bool output_enabled_ = true;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<OMX_BUFFERHEADERTYPE *> inputs_, outputs_;
  std::vector<OMX_BUFFERHEADERTYPE *> free_in_, free_out_;
  bool refill_ = false;
  std::vector<Completion> completions_;
  uint32_t errors_ = 0, errors_answered_ = 0;
  uint32_t settings_ = 0, settings_answered_ = 0;
};

constexpr OMX_AUDIO_AACSTREAMFORMATTYPE kFormats[8] = {
    OMX_AUDIO_AACStreamFormatMP2ADTS, OMX_AUDIO_AACStreamFormatMP4ADTS,
    OMX_AUDIO_AACStreamFormatRAW,     OMX_AUDIO_AACStreamFormatMP4FF,
    OMX_AUDIO_AACStreamFormatADIF,    OMX_AUDIO_AACStreamFormatMP4LOAS,
    OMX_AUDIO_AACStreamFormatRAW,     OMX_AUDIO_AACStreamFormatMP2ADTS};
constexpr OMX_U32 kRates[16] = {96000, 88200, 64000, 48000, 44100, 32000,
                                24000, 22050, 16000, 12000, 11025, 8000,
                                7350,  0,     44101, 192000};

constexpr int kMaxOperations = 64;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  setenv("VELA_LOG_LEVEL", "none", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  aacfuzz::ByteReader in(data, size);
  const uint8_t format = in.Byte();
  const uint8_t rate = in.Byte();
  const uint8_t events = in.Byte();
  const uint8_t counts = in.Byte();
  const uint8_t options = in.Byte();

  Client client;
  client.Init();
  client.SetAac(kFormats[format & 7], kRates[rate & 15], (rate >> 4 & 1) + 1);
  if ((options & 2) != 0) client.SetPcm(kRates[rate & 15], (rate >> 5 & 1) + 1);
  client.SetVendor(VELA_INDEX_PARAM_PORTSETTINGSEVENTMASK, events & 7);
  client.SetVendor(VELA_INDEX_PARAM_OUTPUTUNIT, (events >> 3) & 1);
  client.SetBufferCount(kIn, 1 + (counts & 3));
  client.SetBufferCount(kOut, 1 + ((counts >> 2) & 3));
  client.Start((options & 1) == 0);

  for (int op = 0; in.Left() > 0 && op < kMaxOperations; ++op) {
    const uint8_t code = in.Byte() % 11;
    if (code <= 3) {
      const size_t length = in.U16();
      const uint8_t flags = in.Byte();
      const uint8_t offset = in.Byte();
      const OMX_TICKS time = static_cast<OMX_TICKS>(in.U16()) * 1000;
      const size_t n = length < in.Left() ? length : in.Left();
      OMX_U32 omx_flags = 0;
      if ((flags & 1) != 0) omx_flags |= OMX_BUFFERFLAG_EOS;
      if ((flags & 2) != 0) omx_flags |= OMX_BUFFERFLAG_CODECCONFIG;
      client.Feed(in.Here(), n, offset, (flags & 4) != 0, omx_flags, time);
      in.Skip(n);
    } else if (code == 4) {
      client.Flush(kIn);
    } else if (code == 5) {
      client.Flush(kOut);
    } else if (code == 6) {
      client.Flush(OMX_ALL);
    } else if (code == 7) {
      client.PauseAndResume();
    } else if (code == 8) {
      const uint8_t a = in.Byte();
      const uint8_t b = in.Byte();
      client.SetAac(kFormats[a & 7], kRates[b & 15], (a >> 3 & 1) + 1);
      client.SetPcm(kRates[b >> 4], (a >> 4 & 1) + 1);
      client.ReadParameters();
    } else if (code == 9) {
      client.ReconfigureOutput();
    } else {
      client.Drain();
    }
    client.Service();
  }
  client.Drain();
  client.Stop();
  return 0;
}
