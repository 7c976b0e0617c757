// SPDX-License-Identifier: BSD-2-Clause
// An OpenMAX IL client driving the real decoder component through the core
// exactly as an application does (OMX_Init, OMX_GetHandle by name,
// callbacks, Loaded -> Idle with buffers, Executing, streams to the end,
// flushes, Idle -> Loaded, OMX_FreeHandle, OMX_Deinit), with the output
// PCM compared bit for bit with the library's own decoding of the stream.
// It follows the call sequence of GStreamer's omxaacdec: role set in
// Loaded, output port disabled until the first port-settings event, one
// frame per input buffer.
#include <OMX_Audio.h>
#include <OMX_Component.h>
#include <OMX_Core.h>
#include <OMX_Index.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../../tools/adts_header.h"
#include "aaclc.h"
#include "khronos_client.h"
#include "test_files.h"

namespace {

using vela_test::ClientReturned;
using vela_test::KhronosClient;
using vela_test::KhronosRecord;

constexpr OMX_U32 kIn = 0;
constexpr OMX_U32 kOut = 1;
constexpr const char* kDecoder = "OMX.CORVANE.AUDIO.DECODER.AACLC";

using testfiles::ReadFile;

// ---- the stream and the library's PCM for it ----

struct AdtsFrame {
  // Position in Stream::bytes. The length includes the header, so the raw form of a frame runs
  // from offset + header to offset + length.
  size_t offset;
  size_t length;
  size_t header;  // 7, or 9 with CRC
};

// The frame list covers the whole file, but rate, channels, asc and mpeg2 come from the first
// frame alone.
struct Stream {
  std::vector<uint8_t> bytes;
  std::vector<AdtsFrame> frames;
  uint32_t rate = 0;
  uint32_t channels = 0;
  uint8_t asc[2] = {0, 0};  // AudioSpecificConfig of the raw form
  bool mpeg2 = false;
};

Stream LoadStream(const std::string& name) {
  Stream s;
  s.bytes = ReadFile(std::string(VELA_TEST_GST_STREAMS) + "/" + name);
  // Walks from header to header and stops at the first place where no header parses or the frame
  // would run past the end, so a frame cut off at the end of the file is dropped.
  size_t at = 0;
  aacdec::AdtsHeader h;
  while (
      aacdec::ParseAdtsHeader(s.bytes.data() + at, s.bytes.size() - at, &h) &&
      h.frame_length <= s.bytes.size() - at) {
    s.frames.push_back({at, h.frame_length, h.header_bytes()});
    if (s.frames.size() == 1) {
      const uint32_t profile = static_cast<uint32_t>(h.profile);
      const uint32_t sfi = static_cast<uint32_t>(h.sampling_frequency_index);
      const uint32_t config = static_cast<uint32_t>(h.channel_configuration);
      s.mpeg2 = h.id != 0;
      s.rate = aacdec::AdtsSamplingRate(h.sampling_frequency_index);
      s.channels = config;
      // Packs 5 bits of object type, 4 of rate index and 4 of channel configuration from the top
      // of 16 bits. Profile 1, index 4 and configuration 2 give 0x1000 | 0x200 | 0x10 = 0x1210,
      // stored as 0x12, 0x10.
      const uint32_t asc = ((profile + 1) << 11) | (sfi << 7) | (config << 3);
      s.asc[0] = static_cast<uint8_t>(asc >> 8);
      s.asc[1] = static_cast<uint8_t>(asc & 0xFF);
    }
    at += h.frame_length;
  }
  return s;
}

// The library's interleaved S16LE PCM, frame by frame as the component
// decodes (16-bit, no dynamic range control).
std::vector<uint8_t> LibraryPcm(const Stream& s) {
  // The fields not set here stay zero, among them drc_enable and pcm_32bit, which selects 16-bit
  // output without dynamic range control.
  aacd_init_param init{};
  init.memory_mode = 1;
  init.reserved0 = 1;
  init.drc_target_level = 108;
  init.drc_prog_ref_level = 108;
  init.drc_cut = 0x7FFFFF;
  init.drc_boost = 0x7FFFFF;
  aacd_memory_info info{};
  EXPECT_EQ(AACD_OK, aacd_GetMemorySize(&init, &info));
  // Rounds the byte size up to whole 64-bit words: 36460 bytes become 4558 words, or 36464 bytes.
  // The word type also gives the 8-byte alignment that aacd_Init insists on.
  std::vector<uint64_t> instance((info.instance_size + 7) / 8);
  std::vector<uint64_t> work((info.work_size + 7) / 8);
  // 2048 samples of 2 bytes match the 4096-byte capacity passed for each channel below.
  std::vector<int16_t> planes[2] = {std::vector<int16_t>(2048),
                                    std::vector<int16_t>(2048)};
  aacd_handle handle{instance.data(), work.data()};
  EXPECT_EQ(AACD_OK, aacd_Init(&handle, &init));
  aacd_decode_param param{};
  std::vector<uint8_t> pcm;
  for (const AdtsFrame& f : s.frames) {
    void* buffers[2] = {planes[0].data(), planes[1].data()};
    void* ends[2] = {nullptr, nullptr};
    aacd_input_stream input{};
    input.data = &s.bytes[f.offset];
    input.size = static_cast<uint32_t>(f.length);
    input.pcm = buffers;
    input.pcm_capacity = 4096;
    aacd_stream_info stream{};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    const int32_t r = aacd_Decode(&handle, &param, &input, &stream, &output);
    // The first two frames after initialisation return a start-up warning. Their PCM is kept all
    // the same, as the comparison covers every frame.
    EXPECT_TRUE(r == AACD_OK || r == AACD_WARNING) << r;
    for (uint32_t i = 0; i < stream.frame_length; ++i) {
      for (uint32_t c = 0; c < stream.output_channels; ++c) {
        // Going through uint16_t makes the shift work on a non-negative value: sample -2 becomes
        // 0xFFFE and is stored as FE, FF.
        const auto v = static_cast<uint16_t>(planes[c][i]);
        pcm.push_back(static_cast<uint8_t>(v & 0xFF));
        pcm.push_back(static_cast<uint8_t>(v >> 8));
      }
    }
  }
  return pcm;
}

// ---- the client ----

enum class Form { kAdts, kRawWithConfig };

// Output side of the client (GStreamer runs it on its own thread): answers
// port-settings events by (re)configuring the output port, collects PCM
// and gives the buffers back until a buffer flagged EOS.
class OutputPump {
 public:
  explicit OutputPump(KhronosClient* client) : client_(client) {}
  // Destroying a std::thread that is still joinable ends the program, so the destructor waits for
  // the thread.
  ~OutputPump() { Join(); }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  // Discards PCM that was returned before the callback numbered `seq`.
  void Restart(uint64_t seq) {
    // Clearing the vectors is not enough, because the pump may still take older buffers from the
    // queue afterwards. The stored number lets Run drop those too.
    std::lock_guard<std::mutex> lock(mutex_);
    restart_seq_ = seq;
    pcm_.clear();
    times_.clear();
  }
  std::vector<uint8_t> pcm() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pcm_;
  }
  std::vector<OMX_TICKS> times() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }
  // This accessor and the ones below take no lock, unlike pcm() and times(), so call them after
  // Join. The offset must likewise be set before Start.
  const std::vector<OMX_BUFFERHEADERTYPE*>& buffers() const { return out_; }
  // The nOffset the client leaves in the output buffers it hands back.
  void set_offset(OMX_U32 offset) { offset_ = offset; }
  int reconfigurations() const { return reconfigurations_; }
  bool failed() const { return failed_; }
  uint32_t channels() const { return channels_; }
  uint32_t rate() const { return rate_; }
  bool bad_lengths() const { return bad_lengths_; }

 private:
  void Fail() { failed_ = true; }

  // Runs on the pump thread for each settings event: empties and disables the port if it is
  // enabled, reads the new format, then enables the port with fresh buffers and hands them all to
  // the component.
  void Reconfigure() {
    ++reconfigurations_;
    auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(kOut);
    client_->c()->GetParameter(client_->handle(), OMX_IndexParamPortDefinition,
                               &def);
    // For the first event the port is already disabled by Configure and holds no buffers, so this
    // part is skipped.
    if (def.bEnabled) {
      if (client_->Command(OMX_CommandPortDisable, kOut) != OMX_ErrorNone) {
        return Fail();
      }
      // Run refills a buffer before it waits again, so the pump holds none at this point and one
      // return is due for each entry of out_.
      for (size_t i = 0; i < out_.size(); ++i) {
        ClientReturned r;
        if (!client_->TakeReturned(false, &r)) return Fail();
      }
      // A port disable completes only when the port's buffers are freed, so waiting for the
      // completion before this loop would never succeed.
      for (auto* o : out_) client_->Free(kOut, o);
      out_.clear();
      if (!client_->WaitCommand(OMX_CommandPortDisable, kOut)) return Fail();
    }
    auto pcm = KhronosRecord<OMX_AUDIO_PARAM_PCMMODETYPE>(kOut);
    if (client_->c()->GetParameter(client_->handle(), OMX_IndexParamAudioPcm,
                                   &pcm) != OMX_ErrorNone ||
        pcm.eEndian != OMX_EndianLittle || pcm.nBitPerSample != 16 ||
        pcm.eNumData != OMX_NumericalDataSigned) {
      return Fail();
    }
    channels_ = static_cast<uint32_t>(pcm.nChannels);
    rate_ = static_cast<uint32_t>(pcm.nSamplingRate);
    // The definition is read a second time because the buffer count and size used below have to
    // belong to the format just announced.
    client_->c()->GetParameter(client_->handle(), OMX_IndexParamPortDefinition,
                               &def);
    if (def.format.audio.eEncoding != OMX_AUDIO_CodingPCM) return Fail();
    if (client_->Command(OMX_CommandPortEnable, kOut) != OMX_ErrorNone) {
      return Fail();
    }
    // The enable command completes only once the port has its buffers, so the allocation sits
    // between the command and the wait.
    out_ = client_->Allocate(kOut, static_cast<OMX_U32>(def.nBufferCountActual),
                             static_cast<OMX_U32>(def.nBufferSize), this);
    if (!client_->WaitCommand(OMX_CommandPortEnable, kOut)) return Fail();
    for (auto* o : out_) client_->Fill(o, offset_);
  }

  // Loops until a buffer flagged EOS arrives or a step fails. Getting neither output nor a
  // settings event counts as a failure.
  void Run() {
    for (;;) {
      ClientReturned r;
      switch (client_->WaitOutputOrSettings(kOut, &r)) {
        case KhronosClient::Next::kNothing:
          return Fail();
        case KhronosClient::Next::kSettings:
          Reconfigure();
          if (failed_) return;
          continue;
        case KhronosClient::Next::kOutput:
          break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // The threshold starts at 0, so nothing is dropped before a Restart. Empty buffers add no
        // timestamp, which keeps times_ at one entry per buffer with PCM, even if EOS arrives in
        // an empty one.
        if (r.seq > restart_seq_ && r.filled > 0) {
          // A buffer has to hold whole 16-bit samples for each channel, so its length must be a
          // multiple of 4 for stereo and of 2 for mono. A bad length is only noted; the data is
          // still collected.
          if (channels_ == 0 || r.filled % (channels_ * 2) != 0) {
            bad_lengths_ = true;
          }
          pcm_.insert(pcm_.end(), r.data.begin(), r.data.end());
          times_.push_back(r.time);
        }
      }
      // The EOS buffer is kept and not refilled, and Shutdown frees it with the others.
      if (r.flags & OMX_BUFFERFLAG_EOS) return;
      client_->Fill(r.header, offset_);
    }
  }

  KhronosClient* client_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<uint8_t> pcm_;
  std::vector<OMX_TICKS> times_;
  uint64_t restart_seq_ = 0;
  std::vector<OMX_BUFFERHEADERTYPE*> out_;
  OMX_U32 offset_ = 0;
  int reconfigurations_ = 0;
  bool failed_ = false;
  bool bad_lengths_ = false;
  uint32_t channels_ = 0;
  uint32_t rate_ = 0;
};

// Fixture that plays the application: the test thread feeds the input port while the pump thread
// serves the output port. Tests call Configure first, then the Send methods, and Shutdown once EOS
// has been sent.
class Client : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(VELA_TEST_HAVE_COMPONENT)
    GTEST_SKIP() << "libvela_mc_aacd is not built";
#endif
    // Set ahead of OMX_Init so that the core finds the test registry whenever it comes to read it.
    setenv("VELA_OMX_REGISTRY", VELA_TEST_REGISTRY, 1);
    ASSERT_EQ(OMX_ErrorNone, OMX_Init());
    initialised_ = true;
    ASSERT_EQ(OMX_ErrorNone, client_.Open(kDecoder));
  }
  void TearDown() override {
    // The pump calls the component from its own thread, so it has to end before the handle is
    // closed.
    pump_.Join();
    // This also runs after a skipped SetUp and after the test that closes the handle itself, so
    // Close must succeed with nothing open.
    EXPECT_EQ(OMX_ErrorNone, client_.Close());
    // Googletest runs TearDown even when SetUp failed, so OMX_Deinit is called only to balance an
    // OMX_Init that succeeded.
    if (initialised_) {
      EXPECT_EQ(OMX_ErrorNone, OMX_Deinit());
    }
  }
  OMX_COMPONENTTYPE* c() { return client_.c(); }

  // Loaded: role, port definitions, AAC parameters, output port disabled;
  // then Idle with the input buffers and Executing.
  void Configure(const Stream& s, Form form, OMX_U32 inputs,
                 OMX_U32 rate_override = 0) {
    OMX_PARAM_COMPONENTROLETYPE role;
    std::memset(&role, 0, sizeof(role));
    role.nSize = sizeof(role);
    role.nVersion.s.nVersionMajor = 1;
    role.nVersion.s.nVersionMinor = 1;
    std::strcpy(reinterpret_cast<char*>(role.cRole), "audio_decoder.aac");
    ASSERT_EQ(
        OMX_ErrorNone,
        c()->SetParameter(c(), OMX_IndexParamStandardComponentRole, &role));
    OMX_STATETYPE state;
    ASSERT_EQ(OMX_ErrorNone, c()->GetState(c(), &state));
    ASSERT_EQ(OMX_StateLoaded, state);

    auto def = KhronosRecord<OMX_PARAM_PORTDEFINITIONTYPE>(kIn);
    ASSERT_EQ(OMX_ErrorNone,
              c()->GetParameter(c(), OMX_IndexParamPortDefinition, &def));
    // The same value that the library reports as its input size; the buffers allocated below rely
    // on it.
    EXPECT_EQ(1536u, def.nBufferSize);
    def.nBufferCountActual = inputs;
    def.format.audio.eEncoding = OMX_AUDIO_CodingAAC;
    ASSERT_EQ(OMX_ErrorNone,
              c()->SetParameter(c(), OMX_IndexParamPortDefinition, &def));

    auto aac = KhronosRecord<OMX_AUDIO_PARAM_AACPROFILETYPE>(kIn);
    ASSERT_EQ(OMX_ErrorNone,
              c()->GetParameter(c(), OMX_IndexParamAudioAac, &aac));
    EXPECT_EQ(96u, aac.nSize);
    aac.nChannels = s.channels;
    // An override deliberately gives the component a rate that differs from the stream's, so the
    // configuration sent later has to correct it.
    aac.nSampleRate = rate_override != 0 ? rate_override : s.rate;
    aac.nBitRate = 0;
    aac.eChannelMode = OMX_AUDIO_ChannelModeStereo;  // as gst-omx, even mono
    aac.eAACProfile = OMX_AUDIO_AACObjectLC;
    aac.eAACStreamFormat = form == Form::kRawWithConfig
                               ? OMX_AUDIO_AACStreamFormatRAW
                           : s.mpeg2 ? OMX_AUDIO_AACStreamFormatMP2ADTS
                                     : OMX_AUDIO_AACStreamFormatMP4ADTS;
    ASSERT_EQ(OMX_ErrorNone,
              c()->SetParameter(c(), OMX_IndexParamAudioAac, &aac));

    // With the output port disabled, the move to Idle needs buffers on the input port only.
    ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandPortDisable, kOut));
    ASSERT_TRUE(client_.WaitCommand(OMX_CommandPortDisable, kOut));
    ASSERT_EQ(OMX_ErrorNone,
              client_.Command(OMX_CommandStateSet, OMX_StateIdle));
    // The move to Idle completes only when the enabled port has its buffers, so they are allocated
    // after the command and before the wait.
    in_ = client_.Allocate(kIn, inputs, 1536, this);
    ASSERT_EQ(inputs, in_.size());
    free_in_ = in_;
    ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_EQ(OMX_ErrorNone,
              client_.Command(OMX_CommandStateSet, OMX_StateExecuting));
    ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
    pump_.Start();
  }

  // Takes a buffer the client already holds, or waits for the component to return one. This wait
  // paces the sender: with a single input buffer, each frame waits for the previous one to be
  // consumed. Null means that none came back.
  OMX_BUFFERHEADERTYPE* FreeInput() {
    if (free_in_.empty()) {
      ClientReturned r;
      if (!client_.TakeReturned(true, &r)) return nullptr;
      free_in_.push_back(r.header);
    }
    OMX_BUFFERHEADERTYPE* h = free_in_.back();
    free_in_.pop_back();
    return h;
  }

  void Send(const uint8_t* data, size_t size, OMX_U32 flags, OMX_TICKS time) {
    OMX_BUFFERHEADERTYPE* h = FreeInput();
    ASSERT_NE(nullptr, h) << "an input buffer never came back";
    ASSERT_LE(offset_ + size, h->nAllocLen);
    ASSERT_EQ(OMX_ErrorNone,
              client_.Empty(h, data, size, flags, time, offset_));
  }

  static OMX_TICKS TimeOf(const Stream& s, size_t frame) {
    // Microseconds computed from the start of the stream, so rounding does not add up. At 44100
    // Hz, frame 1 is at 23219 and frame 2 at 46439, not at twice 23219.
    return static_cast<OMX_TICKS>(frame * 1024 * 1000000 / s.rate);
  }

  // Sends frames [first, last) one per buffer, as the ADTS frame or as the
  // bare raw_data_block.
  void SendFrames(const Stream& s, Form form, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
      const AdtsFrame& f = s.frames[i];
      // The raw form leaves out the ADTS header, so the component learns the format from
      // SendConfig, which has to come first.
      const size_t skip = form == Form::kRawWithConfig ? f.header : 0;
      Send(&s.bytes[f.offset + skip], f.length - skip,
           OMX_BUFFERFLAG_SYNCFRAME | OMX_BUFFERFLAG_ENDOFFRAME, TimeOf(s, i));
    }
  }

  void SendConfig(const Stream& s) {
    Send(s.asc, sizeof(s.asc),
         OMX_BUFFERFLAG_CODECCONFIG | OMX_BUFFERFLAG_ENDOFFRAME, 0);
  }

  void SendEos() { Send(nullptr, 0, OMX_BUFFERFLAG_EOS, 0); }

  // Executing -> Idle -> Loaded with every buffer freed.
  void Shutdown() {
    // Waits until the pump has seen EOS or failed, so EOS must have been sent before. Afterwards
    // the pump's buffer list can be read without a lock.
    pump_.Join();
    ASSERT_EQ(OMX_ErrorNone,
              client_.Command(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateIdle));
    ASSERT_EQ(OMX_ErrorNone,
              client_.Command(OMX_CommandStateSet, OMX_StateLoaded));
    // The move to Loaded completes only when both ports have had their buffers freed, so the wait
    // comes after these loops.
    for (auto* h : in_) EXPECT_EQ(OMX_ErrorNone, client_.Free(kIn, h));
    for (auto* h : pump_.buffers())
      EXPECT_EQ(OMX_ErrorNone, client_.Free(kOut, h));
    EXPECT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateLoaded));
    EXPECT_EQ(0, client_.CountEvents(OMX_EventError));
    EXPECT_EQ(0, client_.foreign_callbacks());
  }

  // Must be declared before pump_, which keeps its address. Members are destroyed in reverse
  // order, so the pump joins its thread while the client still exists.
  KhronosClient client_;
  OutputPump pump_{&client_};
  std::vector<OMX_BUFFERHEADERTYPE*> in_;
  // The input buffers now in the client's hands; the rest of in_ is with the component or waiting
  // in the returned queue.
  std::vector<OMX_BUFFERHEADERTYPE*> free_in_;
  OMX_U32 offset_ = 0;  // where the data starts in every input buffer
  bool initialised_ = false;
};

struct StreamCase {
  const char* file;
  Form form;
  OMX_U32 inputs;
  OMX_U32 rate_override;  // AAC parameter rate the config must override
  // nOffset of the frames, the configuration and the output buffers the
  // client hands in (gst-omx always uses 0).
  OMX_U32 offset;
};

// Googletest uses this operator to print the parameter of a failing case. It finds it by argument
// type, so it must stay in the same namespace as StreamCase.
std::ostream& operator<<(std::ostream& out, const StreamCase& k) {
  return out << k.file << (k.form == Form::kAdts ? " ADTS" : " raw") << ", "
             << k.inputs << " input buffers at offset " << k.offset;
}

class ClientStreams : public Client,
                      public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ClientStreams, DecodesToEndOfStreamLikeTheLibrary) {
  const StreamCase& k = GetParam();
  const Stream s = LoadStream(k.file);
  // Also catches a stream that could not be loaded, which would otherwise leave nothing to
  // compare.
  ASSERT_GT(s.frames.size(), 10u) << k.file;
  // Both offsets are set before Configure, which starts the pump thread that reads its own copy
  // without a lock.
  offset_ = k.offset;
  pump_.set_offset(k.offset);
  Configure(s, k.form, k.inputs, k.rate_override);
  if (k.form == Form::kRawWithConfig) SendConfig(s);
  SendFrames(s, k.form, 0, s.frames.size());
  SendEos();
  pump_.Join();
  ASSERT_FALSE(pump_.failed());
  EXPECT_TRUE(client_.WaitEvent(OMX_EventBufferFlag, kOut, OMX_BUFFERFLAG_EOS));
  EXPECT_EQ(1, pump_.reconfigurations()) << "one announcement of the format";
  EXPECT_EQ(s.channels, pump_.channels());
  // In the override cases the component was told 48000, so a result of 22050 shows that the
  // configuration in the stream won.
  EXPECT_EQ(s.rate, pump_.rate());
  EXPECT_FALSE(pump_.bad_lengths());
  const std::vector<uint8_t> expected = LibraryPcm(s);
  ASSERT_EQ(expected.size(), pump_.pcm().size());
  // Compared through EXPECT_TRUE so that a mismatch does not print both PCM vectors in full.
  EXPECT_TRUE(expected == pump_.pcm()) << "PCM differs from the library's";
  const std::vector<OMX_TICKS> times = pump_.times();
  ASSERT_EQ(s.frames.size(), times.size()) << "one frame per output buffer";
  for (size_t i = 0; i < times.size(); ++i) {
    ASSERT_EQ(TimeOf(s, i), times[i]) << "frame " << i;
  }
  Shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ClientStreams,
    ::testing::Values(
        StreamCase{"stereo_44100.aac", Form::kAdts, 1, 0, 0},
        StreamCase{"mono_22050.aac", Form::kAdts, 4, 0, 0},
        StreamCase{"stereo_48000.aac", Form::kRawWithConfig, 1, 0, 0},
        StreamCase{"mono_22050.aac", Form::kRawWithConfig, 2, 48000, 0},
        StreamCase{"stereo_44100.aac", Form::kAdts, 2, 0, 32},
        StreamCase{"mono_22050.aac", Form::kRawWithConfig, 2, 48000, 16}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
      // Test names may hold only letters, digits and underscores, and must be unique, so the file
      // extension is cut and the override and offset are added:
      // mono_22050_raw_config_overrides_rate_at_offset_16.
      std::string name = info.param.file;
      name = name.substr(0, name.find('.'));
      name += info.param.form == Form::kAdts ? "_adts" : "_raw";
      if (info.param.rate_override != 0) name += "_config_overrides_rate";
      if (info.param.offset != 0) {
        name += "_at_offset_" + std::to_string(info.param.offset);
      }
      return name;
    });

TEST_F(Client, SeekFlushRestartsDecodingCleanly) {
  const Stream s = LoadStream("stereo_44100.aac");
  Configure(s, Form::kAdts, 2);
  // No EOS follows these frames, so the pump keeps running through the seek.
  SendFrames(s, Form::kAdts, 0, 20);
  // Pause -> Flush 0 -> Flush 1 -> Executing, then the stream from its start.
  const std::pair<OMX_COMMANDTYPE, OMX_U32> seek[] = {
      {OMX_CommandStateSet, OMX_StatePause},
      {OMX_CommandFlush, kIn},
      {OMX_CommandFlush, kOut},
      {OMX_CommandStateSet, OMX_StateExecuting}};
  uint64_t flushed_output = 0;
  for (const auto& step : seek) {
    ASSERT_EQ(OMX_ErrorNone, client_.Command(step.first, step.second));
    const uint64_t seq =
        client_.WaitSeq(OMX_EventCmdComplete, step.first, step.second);
    // Callback numbers start above 0, so 0 here means that the completion never came.
    ASSERT_NE(0u, seq);
    if (step.first == OMX_CommandFlush && step.second == kOut) {
      flushed_output = seq;
    }
  }
  EXPECT_FALSE(
      client_.HasEvent(OMX_EventCmdComplete, OMX_CommandFlush, OMX_ALL));
  // No input has been sent since the flush, so any output numbered before its completion belongs
  // to the old position and can be dropped without losing new PCM.
  pump_.Restart(flushed_output);
  // Every input buffer is back with the client after the flush.
  ClientReturned r;
  // The count is checked first so that TakeReturned does not wait for a buffer that is not coming.
  while (client_.ReturnedCount(true) > 0 && client_.TakeReturned(true, &r)) {
    free_in_.push_back(r.header);
  }
  EXPECT_EQ(in_.size(), free_in_.size());
  SendFrames(s, Form::kAdts, 0, s.frames.size());
  SendEos();
  pump_.Join();
  ASSERT_FALSE(pump_.failed());
  EXPECT_TRUE(LibraryPcm(s) == pump_.pcm())
      << "after the flush the decoder starts afresh";
  Shutdown();
}

// A client that changes its mind mid-stream gets every buffer back and the
// stack survives, whatever it does.
enum class Misuse { kStop, kDisableInput, kFreeHandle, kFlushAll };

class ClientMisuse : public Client,
                     public ::testing::WithParamInterface<Misuse> {};

TEST_P(ClientMisuse, EveryBufferComesBack) {
  const Stream s = LoadStream("stereo_44100.aac");
  Configure(s, Form::kAdts, 3);
  SendFrames(s, Form::kAdts, 0, 12);
  ClientReturned r;
  switch (GetParam()) {
    case Misuse::kStop: {
      // The output pump keeps re-filling; stop while buffers circulate.
      ASSERT_EQ(OMX_ErrorNone,
                client_.Command(OMX_CommandStateSet, OMX_StateIdle));
      const uint64_t idle = client_.WaitSeq(OMX_EventCmdComplete,
                                            OMX_CommandStateSet, OMX_StateIdle);
      ASSERT_NE(0u, idle);
      // Starts from the buffers the client already holds; the loop adds those waiting in the
      // returned queue, and together they must make up the full set.
      size_t back = free_in_.size();
      while (client_.ReturnedCount(true) > 0 &&
             client_.TakeReturned(true, &r)) {
        // Buffers have to be handed back before the move to Idle is reported as complete, not
        // after it.
        EXPECT_LT(r.seq, idle);
        ++back;
      }
      EXPECT_EQ(in_.size(), back);
      // The pump still waits for EOS: end it by returning to Executing.
      ASSERT_EQ(OMX_ErrorNone,
                client_.Command(OMX_CommandStateSet, OMX_StateExecuting));
      ASSERT_TRUE(client_.WaitCommand(OMX_CommandStateSet, OMX_StateExecuting));
      // The loop above took buffers off the queue without listing them as free, so the list is
      // rebuilt from the full set.
      free_in_ = in_;
      SendEos();
      Shutdown();
      break;
    }
    case Misuse::kDisableInput: {
      ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandPortDisable, kIn));
      // The loop below waits for each missing buffer and does not check the queue count first, as
      // the port has not finished disabling and returns may still be on their way.
      size_t back = free_in_.size();
      while (back < in_.size() && client_.TakeReturned(true, &r)) ++back;
      EXPECT_EQ(in_.size(), back);
      // Freeing comes before the wait because the disable command completes only when the port has
      // no buffers left.
      for (auto* h : in_) EXPECT_EQ(OMX_ErrorNone, client_.Free(kIn, h));
      EXPECT_TRUE(client_.WaitCommand(OMX_CommandPortDisable, kIn));
      ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandPortEnable, kIn));
      // The old headers were freed above, so both in_ and free_in_ must be replaced before
      // anything is sent.
      in_ = client_.Allocate(kIn, 3, 1536, this);
      ASSERT_TRUE(client_.WaitCommand(OMX_CommandPortEnable, kIn));
      free_in_ = in_;
      SendFrames(s, Form::kAdts, 12, 20);
      SendEos();
      Shutdown();
      break;
    }
    case Misuse::kFreeHandle:
      // No state change, no frees: the handle goes with buffers in flight
      // (the pump stops calling the component first).
      client_.Cancel();
      // No EOS was sent in this case, so the pump must be released by Cancel before Join can
      // return. Its failed state is expected and not checked.
      pump_.Join();
      EXPECT_EQ(OMX_ErrorNone, client_.Close());
      break;
    case Misuse::kFlushAll: {
      ASSERT_EQ(OMX_ErrorNone, client_.Command(OMX_CommandFlush, OMX_ALL));
      // A flush of OMX_ALL is reported as one completion for each port, so both are waited for.
      ASSERT_TRUE(client_.WaitCommand(OMX_CommandFlush, kIn));
      ASSERT_TRUE(client_.WaitCommand(OMX_CommandFlush, kOut));
      size_t back = free_in_.size();
      while (client_.ReturnedCount(true) > 0 &&
             client_.TakeReturned(true, &r)) {
        ++back;
      }
      EXPECT_EQ(in_.size(), back);
      free_in_ = in_;
      SendFrames(s, Form::kAdts, 0, 5);
      SendEos();
      Shutdown();
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Misuses, ClientMisuse,
                         ::testing::Values(Misuse::kStop, Misuse::kDisableInput,
                                           Misuse::kFreeHandle,
                                           Misuse::kFlushAll),
                         [](const ::testing::TestParamInfo<Misuse>& info) {
                           switch (info.param) {
                             case Misuse::kStop:
                               return "StopMidStream";
                             case Misuse::kDisableInput:
                               return "DisableInputMidStream";
                             case Misuse::kFreeHandle:
                               return "FreeHandleMidStream";
                             case Misuse::kFlushAll:
                               return "FlushAllMidStream";
                           }
                           // Needed because an enum can hold a value outside the listed ones, and
                           // control would then run off the end of the lambda.
                           return "unknown";
                         });

}  // namespace
