// SPDX-License-Identifier: BSD-2-Clause
// The shared component inside the real media-component framework, driven
// through the native OpenMAX IL entry points the way a client drives it:
// parameters, Loaded -> Idle -> Executing with allocated buffers, one frame
// per input buffer, the output port's reconfiguration after a format
// change, end of stream, errors, and back to Loaded.  The PCM must equal
// the library's for the same stream.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "aacd_component.h"
#include "stream_support.h"

namespace aacd_test {
namespace {

using Header = vomx::OMX_BUFFERHEADERTYPE;

// Waiting is bounded only so that a hang fails the test instead of the run.
constexpr std::chrono::seconds kHangGuard(20);

// Writes nVersion first because it overlays the byte fields in the OMX_VERSIONTYPE union. Zeroing
// it clears the step byte, which is not set below, so the record reads as 1.1.2 step 0.
vomx::OMX_VERSIONTYPE Version() {
  vomx::OMX_VERSIONTYPE v;
  v.nVersion = 0;
  v.s.nVersionMajor = 1;
  v.s.nVersionMinor = 1;
  v.s.nRevision = 2;
  return v;
}

// Record must be a plain OpenMAX IL struct with nSize, nVersion and nPortIndex. The memset clears
// every other field and the padding, so a value seen after GetParameter was filled in by the call
// and is not stack residue.
template <typename Record>
Record Prepared(uint32_t port) {
  Record r;
  std::memset(&r, 0, sizeof(r));
  r.nSize = sizeof(r);
  r.nVersion = Version();
  r.nPortIndex = port;
  return r;
}

// The meaning of data1 and data2 depends on the event: command and its value for a completed
// command, error code and decoder status for an error, port and flags for a buffer flag.
struct Event {
  vomx::OMX_EVENTTYPE event;
  uint32_t data1;
  uint32_t data2;
};

struct LogLine {
  uint32_t level;
  std::string message;
};

// Callbacks only record what happened and wake the test. The test body makes all calls into the
// component. mutex_ guards events_, free_inputs_ and filled_outputs_, which both sides touch,
// while inputs_, outputs_ and state_ belong to the test body alone. Component calls are made with
// mutex_ released, because a callback that arrives during the call has to take it.
class ComponentInFramework : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before OMX_ComponentInit so that messages logged during initialisation are
    // captured too.
    VelaLogSetSink(&ComponentInFramework::OnLog, this);
    component_.nSize = sizeof(component_);
    component_.nVersion = Version();
    ASSERT_EQ(OMX_ComponentInit(&component_), vomx::OMX_ErrorNone);
    vomx::OMX_CALLBACKTYPE callbacks = {&ComponentInFramework::OnEvent,
                                        &ComponentInFramework::OnEmptyDone,
                                        &ComponentInFramework::OnFillDone};
    ASSERT_EQ(component_.SetCallbacks(&component_, &callbacks, this),
              vomx::OMX_ErrorNone);
  }

  // The order matters: buffers are released on the way to Loaded, then the component is
  // deinitialised, and only then is the log sink removed, since the component may log until its
  // end. The sink holds a pointer to this fixture, so it must not outlive the test.
  void TearDown() override {
    ToLoaded();
    EXPECT_EQ(component_.ComponentDeInit(&component_), vomx::OMX_ErrorNone);
    VelaLogSetSink(nullptr, nullptr);
  }

  // ---- callbacks ----
  static vomx::OMX_ERRORTYPE OnEvent(vomx::OMX_HANDLETYPE, vomx::OMX_PTR app,
                                     vomx::OMX_EVENTTYPE event,
                                     vomx::OMX_U32 data1, vomx::OMX_U32 data2,
                                     vomx::OMX_PTR) {
    auto *self = static_cast<ComponentInFramework *>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->events_.push_back({event, data1, data2});
    self->changed_.notify_all();
    return vomx::OMX_ErrorNone;
  }
  // The header belongs to the client again from here on, and Decode may refill it.
  static vomx::OMX_ERRORTYPE OnEmptyDone(vomx::OMX_HANDLETYPE,
                                         vomx::OMX_PTR app, Header *header) {
    auto *self = static_cast<ComponentInFramework *>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->free_inputs_.push_back(header);
    self->changed_.notify_all();
    return vomx::OMX_ErrorNone;
  }
  // The PCM is not read here. The header is queued in order of return, and Decode or
  // ReconfigureOutput copies the samples out later, so output order is kept.
  static vomx::OMX_ERRORTYPE OnFillDone(vomx::OMX_HANDLETYPE, vomx::OMX_PTR app,
                                        Header *header) {
    auto *self = static_cast<ComponentInFramework *>(app);
    std::lock_guard<std::mutex> lock(self->mutex_);
    self->filled_outputs_.push_back(header);
    self->changed_.notify_all();
    return vomx::OMX_ErrorNone;
  }
  // Uses its own mutex so that a message can be recorded, or looked up with Logged, while the test
  // holds mutex_.
  static void OnLog(void *user, vomx::OMX_U32 level, const char *, int,
                    const char *message) {
    auto *self = static_cast<ComponentInFramework *>(user);
    std::lock_guard<std::mutex> lock(self->log_mutex_);
    self->logs_.push_back({level, message});
  }

  // ---- helpers ----
  bool WaitUntil(std::unique_lock<std::mutex> &lock,
                 const std::function<bool()> &done) {
    // Needs mutex_ held through lock. The condition is tested before the first wait, so something
    // that was recorded earlier is not missed. Returns false if it still does not hold after
    // kHangGuard.
    return changed_.wait_for(lock, kHangGuard, done);
  }

  // Call with mutex_ held. The event stays in the list, and both data words must match exactly, so
  // a buffer flag event with further flag bits set would not count as plain EOS.
  bool HasEvent(vomx::OMX_EVENTTYPE event, uint32_t data1, uint32_t data2) {
    for (const Event &e : events_) {
      if (e.event == event && e.data1 == data1 && e.data2 == data2) return true;
    }
    return false;
  }

  // Waits for the command-complete event and consumes it.
  void WaitCommand(vomx::OMX_COMMANDTYPE command, uint32_t value) {
    // A failed ASSERT leaves only this helper, not the calling test.
    std::unique_lock<std::mutex> lock(mutex_);
    ASSERT_TRUE(WaitUntil(
        lock,
        [&] { return HasEvent(vomx::OMX_EventCmdComplete, command, value); }))
        << "command " << command << " " << value << " never completed";
    // The event is removed so that a later identical command waits for its own completion.
    // ToExecuting and ToLoaded both go to Idle, and without this the second wait would succeed at
    // once on the first one's event. The break is needed because erase invalidates the iterator.
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (it->event == vomx::OMX_EventCmdComplete && it->data1 == command &&
          it->data2 == value) {
        events_.erase(it);
        break;
      }
    }
  }

  // Success means only that the command was accepted. Completion arrives as an event, so callers
  // follow up with WaitCommand.
  void Command(vomx::OMX_COMMANDTYPE command, uint32_t value) {
    ASSERT_EQ(component_.SendCommand(&component_, command, value, nullptr),
              vomx::OMX_ErrorNone);
  }

  // Count and size are read from the port definition on each call, so buffers allocated after a
  // reconfiguration follow the port's new settings. Headers are appended, so the caller clears the
  // list first when replacing buffers.
  void Allocate(uint32_t port, std::vector<Header *> *headers) {
    auto definition = Prepared<vomx::OMX_PARAM_PORTDEFINITIONTYPE>(port);
    ASSERT_EQ(component_.GetParameter(
                  &component_, vomx::OMX_IndexParamPortDefinition, &definition),
              vomx::OMX_ErrorNone);
    for (uint32_t i = 0; i < definition.nBufferCountActual; ++i) {
      Header *header = nullptr;
      ASSERT_EQ(component_.AllocateBuffer(&component_, &header, port, nullptr,
                                          definition.nBufferSize),
                vomx::OMX_ErrorNone);
      headers->push_back(header);
    }
  }

  // Reads the current settings and changes one field, so the remaining values go back as the
  // component reported them. Tests call it while still in Loaded.
  void SetStreamFormat(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format) {
    auto aac = Prepared<vomx::OMX_AUDIO_PARAM_AACPROFILETYPE>(0);
    ASSERT_EQ(component_.GetParameter(&component_, vomx::OMX_IndexParamAudioAac,
                                      &aac),
              vomx::OMX_ErrorNone);
    aac.eAACStreamFormat = format;
    ASSERT_EQ(component_.SetParameter(&component_, vomx::OMX_IndexParamAudioAac,
                                      &aac),
              vomx::OMX_ErrorNone);
  }

  // Buffers are allocated between the Idle command and its wait, because the transition completes
  // only when the enabled ports have all their buffers. Waiting first would run into the hang
  // guard.
  void ToExecuting() {
    Command(vomx::OMX_CommandStateSet, vomx::OMX_StateIdle);
    Allocate(0, &inputs_);
    Allocate(1, &outputs_);
    WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StateIdle);
    Command(vomx::OMX_CommandStateSet, vomx::OMX_StateExecuting);
    WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StateExecuting);
    {
      // At the start every input buffer is in the client's hands, exactly as if it had been
      // returned by OnEmptyDone.
      std::lock_guard<std::mutex> lock(mutex_);
      free_inputs_.assign(inputs_.begin(), inputs_.end());
    }
    for (Header *header : outputs_) {
      ASSERT_EQ(component_.FillThisBuffer(&component_, header),
                vomx::OMX_ErrorNone);
    }
    state_ = vomx::OMX_StateExecuting;
  }

  // Steps down one state at a time and does nothing when already in Loaded, so TearDown can call
  // it after tests that never started streaming.
  void ToLoaded() {
    if (state_ == vomx::OMX_StateExecuting) {
      Command(vomx::OMX_CommandStateSet, vomx::OMX_StateIdle);
      WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StateIdle);
      state_ = vomx::OMX_StateIdle;
    }
    if (state_ == vomx::OMX_StateIdle) {
      // The mirror image of ToExecuting: Loaded is reached only after all buffers are freed, so
      // the frees come between the command and its wait.
      Command(vomx::OMX_CommandStateSet, vomx::OMX_StateLoaded);
      for (Header *header : inputs_) {
        EXPECT_EQ(component_.FreeBuffer(&component_, 0, header),
                  vomx::OMX_ErrorNone);
      }
      for (Header *header : outputs_) {
        EXPECT_EQ(component_.FreeBuffer(&component_, 1, header),
                  vomx::OMX_ErrorNone);
      }
      inputs_.clear();
      outputs_.clear();
      WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StateLoaded);
      state_ = vomx::OMX_StateLoaded;
    }
  }

  // The output port's reconfiguration after a settings change: disable,
  // take back and free the buffers, enable with new ones.
  void ReconfigureOutput(std::vector<uint8_t> *pcm) {
    // Expects the component to hold, or to have already returned into filled_outputs_, every
    // output buffer. A header kept elsewhere by the caller would make the count below fall short
    // and the wait time out.
    Command(vomx::OMX_CommandPortDisable, 1);
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ASSERT_TRUE(WaitUntil(lock, [&] {
        return filled_outputs_.size() == outputs_.size();
      })) << "output buffers not returned for the port disable";
      // Returned buffers may still carry samples in the old format. They are appended before the
      // buffers are freed, so no PCM is lost. An empty buffer adds nothing.
      for (Header *header : filled_outputs_) {
        pcm->insert(pcm->end(), header->pBuffer + header->nOffset,
                    header->pBuffer + header->nOffset + header->nFilledLen);
      }
      filled_outputs_.clear();
    }
    // The port disable completes only once its buffers are freed, so this precedes the wait. The
    // enable below likewise completes only once new buffers are allocated.
    for (Header *header : outputs_) {
      ASSERT_EQ(component_.FreeBuffer(&component_, 1, header),
                vomx::OMX_ErrorNone);
    }
    outputs_.clear();
    WaitCommand(vomx::OMX_CommandPortDisable, 1);
    Command(vomx::OMX_CommandPortEnable, 1);
    Allocate(1, &outputs_);
    WaitCommand(vomx::OMX_CommandPortEnable, 1);
    for (Header *header : outputs_) {
      ASSERT_EQ(component_.FillThisBuffer(&component_, header),
                vomx::OMX_ErrorNone);
    }
  }

  // Feeds one frame per input buffer and then an empty EOS buffer; returns
  // the PCM up to the end of stream, or up to the first error event.
  // Without the end of stream it returns once every input buffer is back.
  std::vector<uint8_t> Decode(const std::vector<Bytes> &frames,
                              uint32_t first_flags = 0, bool send_eos = true) {
    std::vector<uint8_t> pcm;
    size_t next = 0;
    bool eos_sent = false;
    bool eos_seen = false;
    size_t settings_seen = 0;
    while (!eos_seen) {
      std::unique_lock<std::mutex> lock(mutex_);
      // Wakes only when the loop has something to do. A free input counts while frames or the EOS
      // buffer remain to be sent. With send_eos false and all frames sent, it counts only when all
      // inputs are back, otherwise the loop would spin on the first returned buffer.
      const bool woke = WaitUntil(lock, [&] {
        return (!free_inputs_.empty() && !eos_sent &&
                (send_eos || next < frames.size() ||
                 free_inputs_.size() == inputs_.size())) ||
               !filled_outputs_.empty() || Count(vomx::OMX_EventError) > 0 ||
               Count(vomx::OMX_EventPortSettingsChanged) > settings_seen ||
               HasEvent(vomx::OMX_EventBufferFlag, 1, OMX_BUFFERFLAG_EOS);
      });
      if (!woke) {
        ADD_FAILURE() << "decoding stalled";
        break;
      }
      if (Count(vomx::OMX_EventError) > 0) break;
      // Outputs already filled stay in filled_outputs_ and are not part of the returned PCM. The
      // flush test relies on finding them there.
      if (!send_eos && next == frames.size() &&
          free_inputs_.size() == inputs_.size()) {
        break;
      }
      // The end of stream is taken either from the event or from the flag on an output buffer,
      // whichever is seen first.
      eos_seen = HasEvent(vomx::OMX_EventBufferFlag, 1, OMX_BUFFERFLAG_EOS);
      std::deque<Header *> filled;
      // Takes the whole batch under the lock, so it can be copied and resubmitted after unlocking
      // while callbacks fill a fresh queue.
      filled.swap(filled_outputs_);
      // Comparing counts merges several settings events that arrived since the last pass into one
      // reconfiguration. For example, a count going from 0 to 2 triggers it once.
      const bool reconfigure =
          Count(vomx::OMX_EventPortSettingsChanged) > settings_seen;
      settings_seen = Count(vomx::OMX_EventPortSettingsChanged);
      Header *input = nullptr;
      if (!free_inputs_.empty() && !eos_sent &&
          (send_eos || next < frames.size())) {
        input = free_inputs_.front();
        free_inputs_.pop_front();
      }
      lock.unlock();

      for (Header *header : filled) {
        pcm.insert(pcm.end(), header->pBuffer + header->nOffset,
                   header->pBuffer + header->nOffset + header->nFilledLen);
        if ((header->nFlags & OMX_BUFFERFLAG_EOS) != 0) eos_seen = true;
        // Samples are 16 bits wide, so a buffer must hold whole samples.
        EXPECT_EQ(header->nFilledLen % 2, 0u);
        // After the end of stream, buffers stay with the client instead of being offered again.
        if (!eos_seen) {
          EXPECT_EQ(component_.FillThisBuffer(&component_, header),
                    vomx::OMX_ErrorNone);
        }
      }
      // Runs after the batch has been resubmitted, so that all output buffers can come back for
      // the port disable, and before the next input is sent.
      if (reconfigure && !eos_seen) ReconfigureOutput(&pcm);
      if (input != nullptr) {
        input->nOffset = 0;
        if (next < frames.size()) {
          const Bytes &frame = frames[next];
          std::memcpy(input->pBuffer, frame.data(), frame.size());
          input->nFilledLen = static_cast<uint32_t>(frame.size());
          // first_flags marks only the first buffer, as needed for a codec config. Each buffer
          // here holds one complete frame, hence the end-of-frame flag. With 3 frames, 4 buffers
          // are sent: three with data and the empty EOS one below.
          input->nFlags =
              (next == 0 ? first_flags : 0) | OMX_BUFFERFLAG_ENDOFFRAME;
          ++next;
        } else {
          input->nFilledLen = 0;
          input->nFlags = OMX_BUFFERFLAG_EOS;
          eos_sent = true;
        }
        EXPECT_EQ(component_.EmptyThisBuffer(&component_, input),
                  vomx::OMX_ErrorNone);
      }
    }
    return pcm;
  }

  // Events of one kind received so far.
  size_t Received(vomx::OMX_EVENTTYPE event) {
    // Takes mutex_ itself, so it must not be called with the lock held; use Count there.
    std::lock_guard<std::mutex> lock(mutex_);
    return Count(event);
  }

  // The same with mutex_ held.
  size_t Count(vomx::OMX_EVENTTYPE event) {
    size_t n = 0;
    for (const Event &e : events_) n += e.event == event ? 1 : 0;
    return n;
  }

  // Copies samples in host byte order. The port delivers little-endian PCM, so on a little-endian
  // host the sample 0x0102 becomes 02 01 in both buffers and they can be compared directly.
  static std::vector<uint8_t> Bytes16(const std::vector<int16_t> &samples) {
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
  }

  // The whole message must match, including trailing spaces and the newline.
  bool Logged(uint32_t level, const std::string &message) {
    std::lock_guard<std::mutex> lock(log_mutex_);
    for (const LogLine &line : logs_) {
      if (line.level == level && line.message == message) return true;
    }
    return false;
  }

  vomx::OMX_COMPONENTTYPE component_ = {};
  // Tracks only what ToExecuting and ToLoaded reached. A test that pauses must return to Executing
  // before it ends, since ToLoaded starts from this value.
  vomx::OMX_STATETYPE state_ = vomx::OMX_StateLoaded;
  // All headers currently allocated, whoever holds them, and the basis for freeing them.
  std::vector<Header *> inputs_, outputs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Event> events_;
  // Headers currently held by the client. Comparing their number with inputs_ or outputs_ tells
  // whether the component has given everything back.
  std::deque<Header *> free_inputs_, filled_outputs_;
  std::mutex log_mutex_;
  std::vector<LogLine> logs_;
};

TEST_F(ComponentInFramework, ParametersReachTheComponent) {
  auto aac = Prepared<vomx::OMX_AUDIO_PARAM_AACPROFILETYPE>(0);
  ASSERT_EQ(
      component_.GetParameter(&component_, vomx::OMX_IndexParamAudioAac, &aac),
      vomx::OMX_ErrorNone);
  EXPECT_EQ(aac.nChannels, 2u);
  EXPECT_EQ(aac.nSampleRate, 48000u);
  EXPECT_EQ(aac.eAACProfile, vomx::OMX_AUDIO_AACObjectLC);
  EXPECT_EQ(aac.eAACStreamFormat, vomx::OMX_AUDIO_AACStreamFormatMP2ADTS);

  // Each rejected request works on a copy, so aac keeps the accepted values for the SetParameter
  // call further down.
  auto refused = aac;
  refused.eChannelMode = vomx::OMX_AUDIO_ChannelModeJointStereo;
  EXPECT_EQ(component_.SetParameter(&component_, vomx::OMX_IndexParamAudioAac,
                                    &refused),
            vomx::OMX_ErrorUnsupportedSetting);
  auto wrong_size = aac;
  wrong_size.nSize = 96;
  // Only requires some error, not a particular code.
  EXPECT_NE(component_.GetParameter(&component_, vomx::OMX_IndexParamAudioAac,
                                    &wrong_size),
            vomx::OMX_ErrorNone);
  aac.eAACStreamFormat = vomx::OMX_AUDIO_AACStreamFormatRAW;
  EXPECT_EQ(
      component_.SetParameter(&component_, vomx::OMX_IndexParamAudioAac, &aac),
      vomx::OMX_ErrorNone);
  // A fresh record ensures that the RAW format seen here comes from the component and not from the
  // struct that was just sent.
  auto read_back = Prepared<vomx::OMX_AUDIO_PARAM_AACPROFILETYPE>(0);
  ASSERT_EQ(component_.GetParameter(&component_, vomx::OMX_IndexParamAudioAac,
                                    &read_back),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(read_back.eAACStreamFormat, vomx::OMX_AUDIO_AACStreamFormatRAW);

  auto pcm = Prepared<vomx::OMX_AUDIO_PARAM_PCMMODETYPE>(1);
  ASSERT_EQ(
      component_.GetParameter(&component_, vomx::OMX_IndexParamAudioPcm, &pcm),
      vomx::OMX_ErrorNone);
  EXPECT_EQ(pcm.eEndian, vomx::OMX_EndianLittle);
  EXPECT_EQ(pcm.nBitPerSample, 16u);
  EXPECT_EQ(pcm.ePCMMode, vomx::OMX_AUDIO_PCMModeLinear);
  EXPECT_EQ(pcm.eChannelMapping[0], vomx::OMX_AUDIO_ChannelLF);
  EXPECT_EQ(pcm.eChannelMapping[1], vomx::OMX_AUDIO_ChannelRF);
}

// The same frames go through the library directly, and the results must be equal byte for byte, so
// a missing, repeated or reordered buffer fails the test as well.
TEST_F(ComponentInFramework, StereoStreamDecodesToTheLibrarysPcm) {
  const std::vector<Bytes> frames = SplitAdts(ReadStream("stereo_48000.aac"));
  ToExecuting();
  const std::vector<uint8_t> pcm = Decode(frames);
  EXPECT_EQ(pcm, Bytes16(ReferencePcm(frames)));
  EXPECT_EQ(Received(vomx::OMX_EventError), 0u);
}

// A mono stream changes the output format: the framework reports it, the
// client reconfigures the output port, and no PCM is lost or mixed up.
TEST_F(ComponentInFramework, MonoStreamGoesThroughAReconfiguration) {
  const std::vector<Bytes> frames = SplitAdts(ReadStream("mono_44100.aac"));
  ToExecuting();
  const std::vector<uint8_t> pcm = Decode(frames);
  EXPECT_EQ(pcm, Bytes16(ReferencePcm(frames)));
  EXPECT_GE(Received(vomx::OMX_EventPortSettingsChanged), 1u);
  // Port 1 must now describe the decoded stream, 44100 Hz mono on the centre channel, instead of
  // the format it had before.
  auto param = Prepared<vomx::OMX_AUDIO_PARAM_PCMMODETYPE>(1);
  ASSERT_EQ(component_.GetParameter(&component_, vomx::OMX_IndexParamAudioPcm,
                                    &param),
            vomx::OMX_ErrorNone);
  EXPECT_EQ(param.nChannels, 1u);
  EXPECT_EQ(param.nSamplingRate, 44100u);
  EXPECT_EQ(param.eChannelMapping[0], vomx::OMX_AUDIO_ChannelCF);
  // The input port's AAC settings must follow the stream too; they start out as 2 channels.
  auto aac = Prepared<vomx::OMX_AUDIO_PARAM_AACPROFILETYPE>(0);
  ASSERT_EQ(
      component_.GetParameter(&component_, vomx::OMX_IndexParamAudioAac, &aac),
      vomx::OMX_ErrorNone);
  EXPECT_EQ(aac.nChannels, 1u);
  EXPECT_EQ(aac.eChannelMode, vomx::OMX_AUDIO_ChannelModeMono);
}

TEST_F(ComponentInFramework, RawAccessUnitsAfterTheCodecConfig) {
  const std::vector<Bytes> adts = SplitAdts(ReadStream("stereo_48000.aac"));
  std::vector<Bytes> units = {AudioSpecificConfig(3, 2)};
  std::vector<Bytes> blocks;
  // Raw blocks have no ADTS header and so carry neither rate nor channel count, which is why the
  // config goes first. blocks is kept apart from units because the reference decode takes the rate
  // as an argument and must not be fed the config.
  for (const Bytes &frame : adts) blocks.push_back(RawBlockOf(frame));
  units.insert(units.end(), blocks.begin(), blocks.end());
  SetStreamFormat(vomx::OMX_AUDIO_AACStreamFormatRAW);
  ToExecuting();
  const std::vector<uint8_t> pcm = Decode(units, OMX_BUFFERFLAG_CODECCONFIG);
  EXPECT_EQ(pcm, Bytes16(ReferencePcm(blocks, 48000)));
}

// A seek: pause, flush both ports, resume and decode from the start; the
// flush of the input port starts the library afresh.
TEST_F(ComponentInFramework, FlushMidStreamStartsAfresh) {
  const std::vector<Bytes> frames = SplitAdts(ReadStream("stereo_48000.aac"));
  ToExecuting();
  // Sends no EOS, since a recorded EOS event would stay in events_ and end the second Decode
  // immediately. The PCM of these five frames is dropped.
  Decode(std::vector<Bytes>(frames.begin(), frames.begin() + 5), 0, false);
  Command(vomx::OMX_CommandStateSet, vomx::OMX_StatePause);
  WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StatePause);
  Command(vomx::OMX_CommandFlush, 0);
  WaitCommand(vomx::OMX_CommandFlush, 0);
  Command(vomx::OMX_CommandFlush, 1);
  WaitCommand(vomx::OMX_CommandFlush, 1);
  {
    // After both flushes the client must hold every buffer of both ports.
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(free_inputs_.size(), inputs_.size());
    EXPECT_EQ(filled_outputs_.size(), outputs_.size());
    // Discards PCM from before the seek, so the second Decode returns only samples of the
    // restarted stream.
    filled_outputs_.clear();
  }
  Command(vomx::OMX_CommandStateSet, vomx::OMX_StateExecuting);
  WaitCommand(vomx::OMX_CommandStateSet, vomx::OMX_StateExecuting);
  // The flush returned the output buffers, so they must be offered again before any PCM can be
  // delivered.
  for (Header *header : outputs_) {
    ASSERT_EQ(component_.FillThisBuffer(&component_, header),
              vomx::OMX_ErrorNone);
  }
  const std::vector<uint8_t> pcm = Decode(frames);
  EXPECT_EQ(pcm, Bytes16(ReferencePcm(frames)));
}

TEST_F(ComponentInFramework, CorruptFrameIsAStreamCorruptEvent) {
  std::vector<Bytes> frames = SplitAdts(ReadStream("stereo_48000.aac"));
  frames.resize(4);
  // The top two bits of the third ADTS byte hold the profile. The mask clears them and keeps the
  // rest, so 01 (LC) becomes 00 (Main), for example 0x4C becomes 0x0C.
  frames[3][2] = static_cast<uint8_t>(frames[3][2] & 0x3F);  // profile Main
  ToExecuting();
  // The first three frames are intact. Decode stops at the error event, so the result is not
  // compared.
  Decode(frames);
  // HasEvent needs this lock. Logged takes only log_mutex_, so calling it under mutex_ does not
  // deadlock.
  std::lock_guard<std::mutex> lock(mutex_);
  EXPECT_TRUE(HasEvent(vomx::OMX_EventError,
                       static_cast<uint32_t>(vomx::OMX_ErrorStreamCorrupt),
                       AACD_ERR_HEADER));
  // The failure is expected in two log lines, one for the decode call and one for the reported
  // event. Both show the same status, and 0x8000100b is OMX_ErrorStreamCorrupt.
  EXPECT_TRUE(Logged(VELA_LOG_ERROR,
                     "[ME ERR][AACD] aacd_Decode ret=0x1. status=0x10000\n"));
  EXPECT_TRUE(
      Logged(VELA_LOG_ERROR,
             "[ME ERR][AACD] ErrorEvent (ret=0x8000100b, status=0x10000) \n"));
}

}  // namespace
}  // namespace aacd_test
