// SPDX-License-Identifier: BSD-2-Clause
// aaclcdec in a GstHarness: caps negotiation for ADTS and raw access units,
// concealment of damaged frames, CRC warnings, changes of rate and layout,
// flushes.  Its PCM is compared with libaaclc's own decoding of the same
// frames.
#include <glib/gstdio.h>
#include <gst/audio/audio.h>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "aaclc.h"
#include "adts_split.h"
#include "bitwriter.h"
#include "test_files.h"

namespace {

using Frames = std::vector<std::vector<uint8_t>>;
using Pcm = std::vector<int32_t>;  // interleaved samples, 16 or 32 bits

aacdec::AdtsHeader HeaderOf(const std::vector<uint8_t>& frame) {
  aacdec::AdtsHeader h;
  aacdec::ReadAdtsFields(frame.data(), frame.size(), &h);
  return h;
}

int RateOf(const std::vector<uint8_t>& frame) {
  return static_cast<int>(
      aacdec::AdtsSamplingRate(HeaderOf(frame).sampling_frequency_index));
}

Frames ReadFrames(const std::string& path) {
  const std::vector<uint8_t> stream = testfiles::ReadFile(path);
  Frames frames;
  for (const adts::Frame& f : adts::SplitStream(stream).frames) {
    frames.emplace_back(
        stream.begin() + static_cast<long>(f.offset),
        stream.begin() + static_cast<long>(f.offset + f.length));
  }
  return frames;
}

std::string Stream(const char* name) {
  return std::string(AACLC_TEST_STREAMS) + "/" + name;
}
std::string GstStream(const char* name) {
  return std::string(AACLC_GST_TEST_STREAMS) + "/" + name;
}

// libaaclc on the same frames, as a caller without concealment uses it:
// failed frames give no output.
struct Reference {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8 + 1);
  aacd_handle handle{instance.data(), work.data()};
  bool pcm_32bit;

  explicit Reference(bool wide = false) : pcm_32bit(wide) {
    aacd_init_param param{};
    param.memory_mode = 1;
    param.pcm_32bit = wide ? 1 : 0;
    aacd_Init(&handle, &param);
  }
  explicit Reference(const aacd_init_param& param) : pcm_32bit(false) {
    aacd_Init(&handle, &param);
  }

  // The interleaved PCM of one frame; none when it fails.
  Pcm Decode(const std::vector<uint8_t>& frame) {
    int32_t pcm[2][AACD_FRAME_LENGTH];
    void* buffers[2] = {pcm[0], pcm[1]};
    void* ends[2] = {};
    aacd_decode_param param{};
    aacd_input_stream input{};
    input.data = frame.data();
    input.size = static_cast<uint32_t>(frame.size());
    input.pcm = buffers;
    input.pcm_capacity = sizeof pcm[0];
    aacd_stream_info info{};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    const int32_t r = aacd_Decode(&handle, &param, &input, &info, &output);
    if (r != AACD_OK && r != AACD_WARNING) return {};
    Pcm out;
    for (uint32_t n = 0; n < AACD_FRAME_LENGTH; ++n) {
      for (uint32_t c = 0; c < info.channels; ++c) {
        out.push_back(pcm_32bit ? pcm[c][n]
                                : reinterpret_cast<int16_t*>(pcm[c])[n]);
      }
    }
    return out;
  }
};

std::vector<Pcm> ReferenceDecode(const Frames& frames, bool wide = false) {
  Reference reference(wide);
  std::vector<Pcm> out;
  for (const auto& frame : frames) out.push_back(reference.Decode(frame));
  return out;
}

std::string AdtsCaps(const std::vector<uint8_t>& frame) {
  const aacdec::AdtsHeader h = HeaderOf(frame);
  std::string caps =
      "audio/mpeg, mpegversion=(int)4, stream-format=(string)adts, "
      "framed=(boolean)true, profile=(string)lc, rate=(int)" +
      std::to_string(RateOf(frame));
  // channel_configuration 0 (dual mono here): the frames tell.
  if (h.channel_configuration == 0) return caps;
  return caps + ", channels=(int)" + std::to_string(h.channel_configuration);
}

// The AudioSpecificConfig of the stream an ADTS header describes.
std::vector<uint8_t> ConfigOfHeader(const std::vector<uint8_t>& frame) {
  const aacdec::AdtsHeader h = HeaderOf(frame);
  const int bits = ((h.profile + 1) << 11) | (h.sampling_frequency_index << 7) |
                   (h.channel_configuration << 3);
  return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

struct PceElement {
  bool is_cpe;
  uint32_t tag;
};

// An AudioSpecificConfig with channelConfiguration 0 and a program
// configuration element: these front elements and `back` back elements.
std::vector<uint8_t> ConfigWithPce(uint32_t rate_index,
                                   const std::vector<PceElement>& front,
                                   uint32_t back = 0) {
  BitWriter w;
  w.put(2, 5).put(rate_index, 4).put(0, 4).put(0, 3);  // AAC-LC, GA config
  w.put(0, 4).put(1, 2).put(rate_index, 4);            // tag, object type, rate
  w.put(static_cast<uint32_t>(front.size()), 4).put(0, 4).put(back, 4);
  w.put(0, 2).put(0, 3).put(0, 4).put(0, 3);  // lfe, data, cc, mixdowns
  for (const PceElement& e : front) w.put(e.is_cpe, 1).put(e.tag, 4);
  for (uint32_t i = 0; i < back; ++i) w.put(0, 1).put(i, 4);
  w.align().put(0, 8);  // no comment
  return w.data();
}

std::vector<uint8_t> FirstBytes(std::vector<uint8_t> bytes, size_t count) {
  bytes.resize(count);
  return bytes;
}

GstCaps* RawCaps(const std::vector<uint8_t>& config, int rate, int channels) {
  GstBuffer* data = gst_buffer_new_memdup(config.data(), config.size());
  GstCaps* caps = gst_caps_new_simple(
      "audio/mpeg", "mpegversion", G_TYPE_INT, 4, "stream-format",
      G_TYPE_STRING, "raw", "framed", G_TYPE_BOOLEAN, TRUE, "rate", G_TYPE_INT,
      rate, "channels", G_TYPE_INT, channels, "codec_data", GST_TYPE_BUFFER,
      data, nullptr);
  gst_buffer_unref(data);
  return caps;
}

// An element in a harness, with what came out of it.
class Decoder {
 public:
  explicit Decoder(const char* sink_caps = nullptr)
      : h_(gst_harness_new("aaclcdec")) {
    if (sink_caps != nullptr) gst_harness_set_sink_caps_str(h_, sink_caps);
  }
  ~Decoder() { gst_harness_teardown(h_); }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  GstElement* element() { return h_->element; }
  void SetCaps(const std::string& caps) {
    gst_harness_set_src_caps_str(h_, caps.c_str());
  }
  void SetCaps(GstCaps* caps) { gst_harness_set_src_caps(h_, caps); }

  // Pushes one frame stamped as frame `index` of a stream at `rate`.
  GstFlowReturn Push(const std::vector<uint8_t>& frame, uint64_t index,
                     int rate) {
    GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
    GST_BUFFER_PTS(buffer) = FrameTime(index, rate);
    GST_BUFFER_DURATION(buffer) =
        FrameTime(index + 1, rate) - FrameTime(index, rate);
    const GstFlowReturn ret = gst_harness_push(h_, buffer);
    Collect();
    return ret;
  }

  void Flush() {
    gst_harness_push_event(h_, gst_event_new_flush_start());
    gst_harness_push_event(h_, gst_event_new_flush_stop(TRUE));
    GstSegment segment;
    gst_segment_init(&segment, GST_FORMAT_TIME);
    gst_harness_push_event(h_, gst_event_new_segment(&segment));
  }

  static GstClockTime FrameTime(uint64_t index, int rate) {
    return gst_util_uint64_scale(index * AACD_FRAME_LENGTH, GST_SECOND,
                                 static_cast<guint64>(rate));
  }

  // Output buffers: PCM, time stamp, and the caps in force.
  struct Output {
    Pcm pcm;
    GstClockTime pts;
    GstAudioInfo info;
  };
  std::vector<Output> outputs;

  guint64 Counter(const char* name) {
    guint64 value = 0;
    g_object_get(h_->element, name, &value, nullptr);
    return value;
  }

 private:
  void Collect() {
    while (GstBuffer* buffer = gst_harness_try_pull(h_)) {
      Output out;
      out.pts = GST_BUFFER_PTS(buffer);
      GstCaps* caps = gst_pad_get_current_caps(h_->sinkpad);
      gst_audio_info_from_caps(&out.info, caps);
      gst_caps_unref(caps);
      GstMapInfo map;
      gst_buffer_map(buffer, &map, GST_MAP_READ);
      if (GST_AUDIO_INFO_WIDTH(&out.info) == 32) {
        const auto* s = reinterpret_cast<const int32_t*>(map.data);
        out.pcm.assign(s, s + map.size / 4);
      } else {
        const auto* s = reinterpret_cast<const int16_t*>(map.data);
        out.pcm.assign(s, s + map.size / 2);
      }
      gst_buffer_unmap(buffer, &map);
      gst_buffer_unref(buffer);
      outputs.push_back(out);
    }
  }

  GstHarness* h_;
};

// Pushes all frames as one ADTS stream with caps from its first header.
void DecodeAdts(Decoder* dec, const Frames& frames) {
  dec->SetCaps(AdtsCaps(frames[0]));
  const int rate = RateOf(frames[0]);
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(dec->Push(frames[i], i, rate), GST_FLOW_OK) << "frame " << i;
  }
}

struct NegotiationCase {
  const char* stream;
  bool in_gst_streams;
  const char* sink_caps;  // downstream's caps, or null for any
  int width;
  int channels;
  guint64 channel_mask;  // mono has no mask bit
  bool unpositioned;     // dual mono
};

class Negotiation : public testing::TestWithParam<NegotiationCase> {};

// ADTS through the element gives the library's PCM, frame for frame, in the
// format downstream prefers and with the stream's channel positions.
TEST_P(Negotiation, AdtsOutputIsTheLibrarysPcm) {
  const NegotiationCase& c = GetParam();
  const Frames frames =
      ReadFrames(c.in_gst_streams ? GstStream(c.stream) : Stream(c.stream));
  ASSERT_FALSE(frames.empty());
  const std::vector<Pcm> expected = ReferenceDecode(frames, c.width == 32);
  Decoder dec(c.sink_caps);
  DecodeAdts(&dec, frames);
  ASSERT_EQ(dec.outputs.size(), frames.size());
  const Decoder::Output& first = dec.outputs[0];
  EXPECT_EQ(GST_AUDIO_INFO_WIDTH(&first.info), c.width);
  EXPECT_EQ(GST_AUDIO_INFO_CHANNELS(&first.info), c.channels);
  guint64 mask = 0;
  gst_audio_channel_positions_to_mask(first.info.position, c.channels, FALSE,
                                      &mask);
  EXPECT_EQ(mask, c.channel_mask);
  EXPECT_EQ(GST_AUDIO_INFO_IS_UNPOSITIONED(&first.info), c.unpositioned);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << "frame " << i;
  }
}

const NegotiationCase kNegotiationCases[] = {
    {"stereo_44100.aac", true, nullptr, 16, 2, 0x3, false},
    {"mono_22050.aac", true, nullptr, 16, 1, 0, false},
    {"dual_mono_44100.aac", false, nullptr, 16, 2, 0, true},
    {"stereo_44100.aac", true, "audio/x-raw, format=(string){S32LE, S16LE}", 32,
     2, 0x3, false},
    {"mono_22050.aac", true, "audio/x-raw, format=(string)S16LE", 16, 1, 0,
     false},
};
// A test name from stream names: letters and digits, the rest as '_'.
std::string TestName(std::string text) {
  for (char& ch : text) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Caps, Negotiation, testing::ValuesIn(kNegotiationCases),
    [](const testing::TestParamInfo<NegotiationCase>& info) {
      return TestName(std::string(info.param.stream) + "_s" +
                      std::to_string(info.param.width) +
                      (info.param.sink_caps ? "_downstream" : ""));
    });

TEST(RawCaps, AccessUnitsWithCodecDataDecodeLikeTheirAdtsFrames) {
  for (const char* name : {"stereo_44100.aac", "mono_22050.aac"}) {
    const Frames frames = ReadFrames(GstStream(name));
    ASSERT_FALSE(frames.empty());
    const std::vector<Pcm> expected = ReferenceDecode(frames);
    const aacdec::AdtsHeader h = HeaderOf(frames[0]);
    const int rate = RateOf(frames[0]);
    Decoder dec;
    dec.SetCaps(RawCaps(ConfigOfHeader(frames[0]), rate,
                        static_cast<int>(h.channel_configuration)));
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::vector<uint8_t> unit(
          frames[i].begin() + aacdec::kAdtsHeaderBytes, frames[i].end());
      ASSERT_EQ(dec.Push(unit, i, rate), GST_FLOW_OK);
    }
    ASSERT_EQ(dec.outputs.size(), frames.size()) << name;
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << name << " frame " << i;
      EXPECT_EQ(dec.outputs[i].pts, Decoder::FrameTime(i, rate));
    }
  }
}

// Dual mono in an MP4 file: the configuration's program configuration
// names the two single channel elements.
TEST(RawCaps, ProgramConfigurationInCodecData) {
  const Frames frames = ReadFrames(Stream("dual_mono_44100.aac"));
  ASSERT_FALSE(frames.empty());
  const std::vector<Pcm> expected = ReferenceDecode(frames);
  Decoder dec;
  dec.SetCaps(RawCaps(ConfigWithPce(4, {{false, 0}, {false, 1}}), 44100, 2));
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::vector<uint8_t> unit(
        frames[i].begin() + aacdec::kAdtsHeaderBytes, frames[i].end());
    ASSERT_EQ(dec.Push(unit, i, 44100), GST_FLOW_OK);
  }
  ASSERT_EQ(dec.outputs.size(), frames.size());
  EXPECT_TRUE(GST_AUDIO_INFO_IS_UNPOSITIONED(&dec.outputs[0].info));
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << "frame " << i;
  }
}

struct RefusalCase {
  const char* what;
  std::string caps;
  std::vector<uint8_t> config;  // codec_data, when not empty
};

// What the library cannot decode is refused at accept-caps, where decodebin
// asks before it links a decoder, and at set-caps.
TEST(RefusedCaps, FailNegotiation) {
  const std::string adts =
      "audio/mpeg, mpegversion=(int)4, stream-format=(string)adts, "
      "rate=(int)44100, ";
  const std::vector<RefusalCase> cases = {
      {"HE-AAC profile", adts + "channels=(int)2, profile=(string)he-aac", {}},
      {"HE-AAC v2 profile",
       adts + "channels=(int)2, profile=(string)he-aac-v2",
       {}},
      {"Main profile", adts + "channels=(int)2, profile=(string)main", {}},
      {"LTP profile", adts + "channels=(int)2, profile=(string)ltp", {}},
      {"5.1", adts + "channels=(int)6, profile=(string)lc", {}},
      {"unframed", adts + "channels=(int)2, framed=(boolean)false", {}},
      {"AOT 5 (SBR)", "", {0x2B, 0x92, 0x08, 0x00}},
      {"AOT 1 (Main)", "", {0x0A, 0x10}},
      {"AOT 4 (LTP)", "", {0x22, 0x10}},
      {"6 channels", "", {0x12, 0x30}},
      {"960-sample frames", "", {0x12, 0x14}},
      {"SBR behind an LC core", "", {0x12, 0x10, 0x56, 0xE5, 0x80}},
      // extensionFlag 1: extensionFlag3 comes before the sync extension.
      {"SBR behind extensionFlag3", "", {0x12, 0x11, 0x2B, 0x72, 0xC0}},
      {"extensionFlag without extensionFlag3", "", {0x12, 0x11}},
      {"truncated", "", {0x12}},
      {"PCE of three channels", "", ConfigWithPce(4, {{true, 0}, {false, 1}})},
      {"PCE with a back element", "", ConfigWithPce(4, {{false, 0}}, 1)},
      {"PCE without channels", "", ConfigWithPce(4, {})},
      {"PCE cut short", "", FirstBytes(ConfigWithPce(4, {{true, 0}}), 4)},
  };
  for (const RefusalCase& c : cases) {
    GstCaps* caps = c.config.empty() ? gst_caps_from_string(c.caps.c_str())
                                     : RawCaps(c.config, 44100, 2);
    ASSERT_NE(caps, nullptr) << c.what;
    Decoder dec;
    GstPad* sink = gst_element_get_static_pad(dec.element(), "sink");
    EXPECT_FALSE(gst_pad_query_accept_caps(sink, caps)) << c.what;
    gst_object_unref(sink);
    gst_caps_unref(caps);
  }
  // The same configurations, well formed as AAC-LC, are taken.
  for (const std::vector<uint8_t>& config :
       {std::vector<uint8_t>{0x12, 0x10},
        std::vector<uint8_t>{0x12, 0x10, 0x56, 0xE5, 0x00},
        std::vector<uint8_t>{0x12, 0x11, 0x2B, 0x72, 0x80}}) {
    GstCaps* caps = RawCaps(config, 44100, 2);
    Decoder dec;
    GstPad* sink = gst_element_get_static_pad(dec.element(), "sink");
    EXPECT_TRUE(gst_pad_query_accept_caps(sink, caps));
    gst_object_unref(sink);
    gst_caps_unref(caps);
  }
}

TEST(RefusedCaps, SetCapsFailsAndBuffersAreNotNegotiated) {
  Decoder dec;
  dec.SetCaps(RawCaps({0x2B, 0x92, 0x08, 0x00}, 44100, 2));
  EXPECT_EQ(dec.Push({0x21, 0x00}, 0, 44100), GST_FLOW_NOT_NEGOTIATED);
  EXPECT_TRUE(dec.outputs.empty());
}

// The element's properties are the library's initialisation parameters.
struct PropertyCase {
  const char* name;
  const char* stream;
  std::vector<std::pair<const char*, const char*>> properties;
  aacd_init_param param;
  bool changes_output;  // differs from the decoding without the properties
};

aacd_init_param PlainParam() {
  aacd_init_param param{};
  param.memory_mode = 1;
  return param;
}

aacd_init_param DrcParam(uint32_t cut, uint32_t boost, uint16_t level) {
  aacd_init_param param = PlainParam();
  param.drc_enable = 1;
  param.drc_target_level = level;
  param.drc_prog_ref_level = level;
  param.drc_cut = cut;
  param.drc_boost = boost;
  return param;
}

aacd_init_param IgnorePceParam() {
  aacd_init_param param = PlainParam();
  param.ignore_stream_pce = 1;
  return param;
}

class Properties : public testing::TestWithParam<PropertyCase> {};

TEST_P(Properties, AreTheLibrarysInitParameters) {
  const PropertyCase& c = GetParam();
  const Frames frames = ReadFrames(Stream(c.stream));
  ASSERT_FALSE(frames.empty());
  Reference reference(c.param);
  const std::vector<Pcm> plain = ReferenceDecode(frames);
  Decoder dec;
  for (const auto& property : c.properties) {
    gst_util_set_object_arg(G_OBJECT(dec.element()), property.first,
                            property.second);
  }
  DecodeAdts(&dec, frames);
  ASSERT_EQ(dec.outputs.size(), frames.size());
  bool changed = false;
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pcm, reference.Decode(frames[i])) << i;
    changed = changed || dec.outputs[i].pcm != plain[i];
  }
  EXPECT_EQ(changed, c.changes_output);
}

const PropertyCase kPropertyCases[] = {
    {"drc",
     "drc_stereo_44100.aac",
     {{"drc", "true"}},
     DrcParam(0x7FFFFF, 0x7FFFFF, 108),
     true},
    {"drc_half_cut_level_80",
     "drc_split_stereo_48000.aac",
     {{"drc", "true"}, {"drc-cut", "0.5"}, {"drc-target-level", "80"}},
     DrcParam(4194303, 0x7FFFFF, 80),
     true},
    {"drc_settings_without_drc",
     "drc_stereo_44100.aac",
     {{"drc-cut", "0.25"}, {"drc-boost", "0"}},
     PlainParam(),
     false},
    {"ignore_stream_pce",
     "pce_stereo_48000.aac",
     {{"ignore-stream-pce", "true"}},
     IgnorePceParam(),
     false},
};
INSTANTIATE_TEST_SUITE_P(Settings, Properties,
                         testing::ValuesIn(kPropertyCases),
                         [](const testing::TestParamInfo<PropertyCase>& info) {
                           return std::string(info.param.name);
                         });

// --- damage ---

struct DamageCase {
  const char* what;
  void (*damage)(std::vector<uint8_t>* frame);
};

void Truncate(std::vector<uint8_t>* frame) { frame->resize(frame->size() / 2); }
// The first element becomes a coupling channel element, which is refused.
void CouplingElement(std::vector<uint8_t>* frame) {
  (*frame)[aacdec::kAdtsHeaderBytes] = static_cast<uint8_t>(
      ((*frame)[aacdec::kAdtsHeaderBytes] & 0x1F) | (2 << 5));
}
void Garbage(std::vector<uint8_t>* frame) {
  for (size_t i = aacdec::kAdtsHeaderBytes; i < frame->size(); ++i) {
    (*frame)[i] = static_cast<uint8_t>(i * 37 + 11);
  }
}

class Damage : public testing::TestWithParam<DamageCase> {};

// A damaged frame keeps its place in the timeline with concealment; from
// the second frame after it the output is the library's own, exactly.
TEST_P(Damage, IsConcealedAndTheStreamPlaysOn) {
  Frames frames = ReadFrames(GstStream("stereo_44100.aac"));
  ASSERT_GT(frames.size(), 20u);
  const size_t damaged = 10;
  GetParam().damage(&frames[damaged]);
  const std::vector<Pcm> expected = ReferenceDecode(frames);
  ASSERT_TRUE(expected[damaged].empty()) << "the damage must fail the frame";
  Decoder dec;
  DecodeAdts(&dec, frames);
  ASSERT_EQ(dec.outputs.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pts, Decoder::FrameTime(i, 44100)) << i;
    EXPECT_EQ(dec.outputs[i].pcm.size(), 2 * AACD_FRAME_LENGTH) << i;
    if (i < damaged || i > damaged + 1) {
      EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << "frame " << i;
    }
  }
  EXPECT_EQ(dec.Counter("concealed-frames"), 1u);
  // The concealment starts where the last good frame ended and fades out.
  const Pcm& last = dec.outputs[damaged - 1].pcm;
  const Pcm& concealed = dec.outputs[damaged].pcm;
  for (size_t c = 0; c < 2; ++c) {
    EXPECT_NEAR(concealed[c], last[last.size() - 2 + c], 1);
  }
  EXPECT_TRUE(std::all_of(concealed.begin() + concealed.size() / 4,
                          concealed.end(), [](int32_t s) { return s == 0; }));
  // The frame after it fades in from silence.
  EXPECT_EQ(dec.outputs[damaged + 1].pcm[0], 0);
}

const DamageCase kDamageCases[] = {
    {"truncated", Truncate},
    {"coupling element", CouplingElement},
    {"garbage payload", Garbage},
};
INSTANTIATE_TEST_SUITE_P(Frames, Damage, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                           return TestName(info.param.what);
                         });

TEST(Damage, ConsecutiveFramesAndMaxErrors) {
  Frames frames = ReadFrames(GstStream("stereo_44100.aac"));
  for (size_t i = 5; i < 8; ++i) Truncate(&frames[i]);
  {
    Decoder dec;
    DecodeAdts(&dec, frames);
    ASSERT_EQ(dec.outputs.size(), frames.size());
    EXPECT_EQ(dec.Counter("concealed-frames"), 3u);
    for (size_t i = 6; i < 8; ++i) {
      EXPECT_TRUE(std::all_of(dec.outputs[i].pcm.begin(),
                              dec.outputs[i].pcm.end(),
                              [](int32_t s) { return s == 0; }))
          << "frame " << i << ": a second damaged frame in a row is silence";
    }
  }
  // max-errors 2: the third damaged frame in a row is fatal, while damaged
  // frames with good ones between them never are.
  Truncate(&frames[1]);
  Truncate(&frames[3]);
  Decoder dec;
  g_object_set(dec.element(), "max-errors", 2, nullptr);
  dec.SetCaps(AdtsCaps(frames[0]));
  size_t i = 0;
  GstFlowReturn ret = GST_FLOW_OK;
  for (; i < 8 && ret == GST_FLOW_OK; ++i) ret = dec.Push(frames[i], i, 44100);
  EXPECT_EQ(ret, GST_FLOW_ERROR);
  EXPECT_EQ(i, 8u);
}

// A frame whose ADTS CRC does not match is played and counted.
TEST(Damage, CrcMismatchIsCountedNotConcealed) {
  Frames frames = ReadFrames(Stream("crc_speech_mono_8000.aac"));
  ASSERT_GT(frames.size(), 6u);
  for (size_t i : {3u, 5u}) frames[i][7] ^= 0x5A;  // crc_check
  const std::vector<Pcm> expected = ReferenceDecode(frames);
  Decoder dec;
  DecodeAdts(&dec, frames);
  ASSERT_EQ(dec.outputs.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << "frame " << i;
  }
  EXPECT_EQ(dec.Counter("crc-errors"), 2u);
  EXPECT_EQ(dec.Counter("concealed-frames"), 0u);
}

// --- stream changes and flushes ---

struct ChangeCase {
  const char* first;
  const char* second;
  int second_rate;
  int second_channels;
};

class StreamChange : public testing::TestWithParam<ChangeCase> {};

// Two ADTS streams back to back with no new caps in between: the element
// starts the library anew at the second stream's first frame and
// renegotiates; the second stream decodes as if it were alone.
TEST_P(StreamChange, ConcatenatedStreamsPlayOn) {
  const ChangeCase& c = GetParam();
  const Frames first = ReadFrames(Stream(c.first));
  const Frames second = ReadFrames(Stream(c.second));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::vector<Pcm> expected = ReferenceDecode(second);
  Decoder dec;
  DecodeAdts(&dec, first);
  for (size_t i = 0; i < second.size(); ++i) {
    ASSERT_EQ(dec.Push(second[i], first.size() + i, c.second_rate),
              GST_FLOW_OK);
  }
  ASSERT_EQ(dec.outputs.size(), first.size() + second.size());
  for (size_t i = 0; i < second.size(); ++i) {
    const Decoder::Output& out = dec.outputs[first.size() + i];
    EXPECT_EQ(out.pcm, expected[i]) << "frame " << i;
    EXPECT_EQ(GST_AUDIO_INFO_RATE(&out.info), c.second_rate);
    EXPECT_EQ(GST_AUDIO_INFO_CHANNELS(&out.info), c.second_channels);
  }
  EXPECT_EQ(dec.Counter("concealed-frames"), 0u);
}

const ChangeCase kChangeCases[] = {
    {"music_stereo_44100.aac", "music_stereo_48000.aac", 48000, 2},
    {"music_stereo_44100.aac", "sine_mono_44100.aac", 44100, 1},
    {"sine_mono_44100.aac", "dual_mono_44100.aac", 44100, 2},
};
INSTANTIATE_TEST_SUITE_P(RateAndLayout, StreamChange,
                         testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                           return TestName(std::string(info.param.first) +
                                           "_then_" + info.param.second);
                         });

// After a flush (a seek) the element decodes as a fresh decoder would from
// the frame it resumes at.
TEST(Flush, StartsTheLibraryAnew) {
  const Frames frames = ReadFrames(GstStream("stereo_44100.aac"));
  const size_t resume = 40;
  ASSERT_GT(frames.size(), resume + 10);
  const std::vector<Pcm> expected = ReferenceDecode(
      Frames(frames.begin() + static_cast<long>(resume), frames.end()));
  Decoder dec;
  dec.SetCaps(AdtsCaps(frames[0]));
  for (size_t i = 0; i < 12; ++i) dec.Push(frames[i], i, 44100);
  dec.Flush();
  dec.outputs.clear();
  for (size_t i = resume; i < frames.size(); ++i) {
    ASSERT_EQ(dec.Push(frames[i], i, 44100), GST_FLOW_OK);
  }
  ASSERT_EQ(dec.outputs.size(), frames.size() - resume);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(dec.outputs[i].pcm, expected[i]) << "frame " << resume + i;
    EXPECT_EQ(dec.outputs[i].pts, Decoder::FrameTime(resume + i, 44100));
  }
}

// --- a pipeline with a flushing seek ---

struct Played {
  std::vector<GstClockTime> pts;  // of each buffer, in order
  Pcm pcm;                        // all buffers, interleaved S16
  GMutex lock;
};

void OnHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
  auto* played = static_cast<Played*>(data);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_READ);
  const auto* s = reinterpret_cast<const int16_t*>(map.data);
  g_mutex_lock(&played->lock);
  played->pts.push_back(GST_BUFFER_PTS(buffer));
  played->pcm.insert(played->pcm.end(), s, s + map.size / 2);
  g_mutex_unlock(&played->lock);
  gst_buffer_unmap(buffer, &map);
}

// Whether `got` equals the library's decoding of `frames` from frame
// `start` on, fresh, starting at sample `offset` of that frame.
bool FreshDecodeFrom(const Frames& frames, size_t start, size_t offset,
                     const Pcm& got, size_t channels) {
  Reference reference;
  Pcm expected;
  for (size_t i = start; i < frames.size(); ++i) {
    const Pcm pcm = reference.Decode(frames[i]);
    expected.insert(expected.end(), pcm.begin(), pcm.end());
  }
  if (expected.size() < offset * channels) return false;
  expected.erase(expected.begin(),
                 expected.begin() + static_cast<long>(offset * channels));
  return !got.empty() && got == expected;
}

// filesrc ! aacparse ! aaclcdec, seeked (flushing) to 1 s while paused:
// what plays from there is the library's own decoding of the frames from
// the one the element resumed at, started afresh.
TEST(Pipeline, FlushingSeekResumesWithTheLibrarysPcm) {
  if (!gst_element_factory_find("aacparse")) GTEST_SKIP() << "no aacparse";
  const std::string path = GstStream("stereo_44100.aac");
  const std::string description =
      "filesrc location=" + path +
      " ! aacparse ! aaclcdec ! audio/x-raw,format=S16LE "
      "! fakesink name=sink signal-handoffs=true sync=false";
  GstElement* pipeline = gst_parse_launch(description.c_str(), nullptr);
  ASSERT_NE(pipeline, nullptr);
  Played played;
  g_mutex_init(&played.lock);
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
  g_signal_connect(sink, "handoff", G_CALLBACK(OnHandoff), &played);
  gst_object_unref(sink);
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  ASSERT_EQ(gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND),
            GST_STATE_CHANGE_SUCCESS);
  ASSERT_TRUE(gst_element_seek_simple(
      pipeline, GST_FORMAT_TIME,
      static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
      GST_SECOND));
  gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* end = gst_bus_timed_pop_filtered(
      bus, 20 * GST_SECOND,
      static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(GST_MESSAGE_TYPE(end), GST_MESSAGE_EOS);
  gst_message_unref(end);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  g_mutex_clear(&played.lock);

  ASSERT_FALSE(played.pts.empty());
  // The first buffer starts near 1 s; the seek may have landed a frame or
  // two before it, and the base class clips to the segment.
  const size_t sample = static_cast<size_t>(
      gst_util_uint64_scale_round(played.pts[0], 44100, GST_SECOND));
  EXPECT_NEAR(static_cast<double>(sample), 44100.0, 3.0 * AACD_FRAME_LENGTH);
  const Frames frames = ReadFrames(path);
  bool matched = false;
  for (size_t back = 0; back < 4 && !matched; ++back) {
    const size_t frame = sample / AACD_FRAME_LENGTH;
    if (frame < back) break;
    matched = FreshDecodeFrom(frames, frame - back,
                              sample - (frame - back) * AACD_FRAME_LENGTH,
                              played.pcm, 2);
  }
  EXPECT_TRUE(matched) << "output from sample " << sample
                       << " is not a fresh decoding of the frames there";
}

// GStreamer with a plugin registry of this process's own, so that test
// processes running side by side never write one file at once, and with
// the element loaded from the build tree.
class GstEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::string(g_get_tmp_dir()) + "/aaclcdec-test-" +
                std::to_string(getpid()) + ".bin";
    g_setenv("GST_REGISTRY", registry_.c_str(), TRUE);
    gst_init(nullptr, nullptr);
    GError* error = nullptr;
    GstPlugin* plugin = gst_plugin_load_file(AACLC_GST_PLUGIN_FILE, &error);
    ASSERT_NE(plugin, nullptr) << (error ? error->message : "");
    gst_object_unref(plugin);
  }
  void TearDown() override { g_unlink(registry_.c_str()); }

 private:
  std::string registry_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new GstEnvironment);
  return RUN_ALL_TESTS();
}
