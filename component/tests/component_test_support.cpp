// Shared pieces of the component's handler tests (see the header).
#include "component_test_support.h"

#include <fstream>
#include <iterator>

#include "bitwriter.h"

namespace aacd_test {

Bytes ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(file),
               std::istreambuf_iterator<char>());
}

Bytes ReadStream(const std::string &name) {
  return ReadFile(std::string(VELA_MC_AACD_TEST_DATA) + "/" + name);
}

std::vector<Bytes> SplitAdts(const Bytes &stream) {
  std::vector<Bytes> frames;
  size_t pos = 0;
  while (pos + 7 <= stream.size()) {
    const uint8_t *h = &stream[pos];
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) break;
    const size_t length = ((h[3] & 0x03u) << 11) | (h[4] << 3) | (h[5] >> 5);
    if (length < 7 || pos + length > stream.size()) break;
    frames.emplace_back(stream.begin() + static_cast<long>(pos),
                        stream.begin() + static_cast<long>(pos + length));
    pos += length;
  }
  EXPECT_EQ(pos, stream.size()) << "stream is not whole ADTS frames";
  return frames;
}

Bytes RawBlockOf(const Bytes &adts_frame) {
  const bool protection_absent = (adts_frame[1] & 1u) != 0;
  const size_t header = protection_absent ? 7 : 9;
  return Bytes(adts_frame.begin() + static_cast<long>(header),
               adts_frame.end());
}

Bytes AudioSpecificConfig(uint32_t sampling_frequency_index,
                          uint32_t channels) {
  BitWriter w;
  w.put(2, 5).put(sampling_frequency_index, 4).put(channels, 4);
  w.put(0, 3);  // GASpecificConfig: frame length 1024, no core coder, no ext.
  return w.data();
}

namespace {

// An individual_channel_stream with nothing coded (max_sfb 0).
void PutSilentIcs(BitWriter *w, bool with_ics_info) {
  w->put(100, 8);  // global_gain
  if (with_ics_info) {
    w->put(0, 1).put(0, 2).put(0, 1);  // reserved, ONLY_LONG, sine window
    w->put(0, 6).put(0, 1);            // max_sfb 0, no prediction
  }
  w->put(0, 1).put(0, 1).put(0, 1);  // no pulse, TNS or gain control data
}

}  // namespace

Bytes SilentAdtsFrame(Layout layout, uint32_t sampling_frequency_index) {
  BitWriter w;
  const uint32_t configuration = layout == Layout::kMono ? 1 : 2;
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(1, 1);  // MPEG-4, no CRC
  w.put(1, 2).put(sampling_frequency_index, 4).put(0, 1);
  w.put(configuration, 3).put(0, 4);
  const size_t length_pos = w.bit_count();
  w.put(0, 13).put(0x7FF, 11).put(0, 2);
  switch (layout) {
    case Layout::kMono:
      w.put(0, 3).put(0, 4);  // SCE, tag 0
      PutSilentIcs(&w, true);
      break;
    case Layout::kDualMono:
      w.put(0, 3).put(0, 4);
      PutSilentIcs(&w, true);
      w.put(0, 3).put(1, 4);  // second SCE, tag 1
      PutSilentIcs(&w, true);
      break;
    case Layout::kStereo:
      w.put(1, 3).put(0, 4).put(0, 1);  // CPE, tag 0, no common window
      PutSilentIcs(&w, true);
      PutSilentIcs(&w, true);
      break;
  }
  w.put(7, 3).align();  // END
  w.patch(length_pos, static_cast<uint32_t>(w.data().size()), 13);
  return w.data();
}

std::vector<int16_t> ReferencePcm(const std::vector<Bytes> &frames,
                                  uint32_t rate) {
  aacd_init_param init = {};
  init.memory_mode = 1;
  init.reserved0 = 1;
  init.raw_input = rate != 0 ? 1 : 0;
  aacd_memory_info sizes = {};
  EXPECT_EQ(aacd_GetMemorySize(&init, &sizes), AACD_OK);
  std::vector<uint64_t> instance(sizes.instance_size / 8 + 1);
  std::vector<uint64_t> work(sizes.work_size / 8 + 1);
  std::vector<int16_t> left(sizes.pcm_size[0] / 2), right(left.size());
  const aacd_handle handle = {instance.data(), work.data()};
  EXPECT_EQ(aacd_Init(&handle, &init), AACD_OK);

  aacd_decode_param param = {};
  param.sampling_rate = rate;
  void *pcm[2] = {left.data(), right.data()};
  void *ends[2] = {nullptr, nullptr};
  std::vector<int16_t> out;
  for (const Bytes &frame : frames) {
    aacd_input_stream input = {};
    input.data = frame.data();
    input.size = static_cast<uint32_t>(frame.size());
    input.pcm = pcm;
    input.pcm_capacity = sizes.pcm_size[0];
    aacd_stream_info info = {};
    aacd_pcm_output output = {};
    output.pcm_end = ends;
    const int32_t r = aacd_Decode(&handle, &param, &input, &info, &output);
    if (r != AACD_OK && r != AACD_WARNING) break;
    for (uint32_t n = 0; n < info.frame_length; ++n) {
      out.push_back(left[n]);
      if (info.output_channels == 2) out.push_back(right[n]);
    }
  }
  return out;
}

Buffer::Buffer(uint32_t capacity) : storage(capacity) {
  header.nSize = sizeof(header);
  header.pBuffer = storage.data();
  header.nAllocLen = capacity;
}

Buffer::Buffer(const Bytes &data, uint32_t flags)
    : storage(data.empty() ? Bytes(1) : data) {
  header.nSize = sizeof(header);
  header.pBuffer = storage.data();
  header.nAllocLen = static_cast<uint32_t>(storage.size());
  header.nFilledLen = static_cast<uint32_t>(data.size());
  header.nFlags = flags;
}

void ComponentTest::SetUp() {
  fake::Reset();
  hooks::Reset();
  ASSERT_EQ(OMX_ComponentInit(&component_), vomx::OMX_ErrorNone);
  ASSERT_NE(fw().ctx, nullptr);
  ctx_ = AacdContextOf(fw().ctx);
}

void ComponentTest::TearDown() {
  fake::DestroyInstance();
  EXPECT_TRUE(fw().live.empty()) << "buffers left after DeInit";
  fake::Reset();
  hooks::Reset();
}

void ComponentTest::SetUpStream(vomx::OMX_AUDIO_AACSTREAMFORMATTYPE format,
                                uint32_t rate) {
  vomx::OMX_AUDIO_PARAM_AACPROFILETYPE aac = ctx_->aac_param;
  aac.eAACStreamFormat = format;
  aac.nSampleRate = rate;
  ASSERT_EQ(VelaMeAacdSetParameter(base(), vomx::OMX_IndexParamAudioAac, &aac),
            vomx::OMX_ErrorNone);
  uint32_t result = 0;
  ASSERT_EQ(VelaMeAacdSetup(base(), VELA_SETUP_START, &result),
            vomx::OMX_ErrorNone);
  ASSERT_EQ(result, VELA_SETUP_PORTS_READY);
}

vomx::OMX_ERRORTYPE ComponentTest::Step(Buffer *in, Buffer *out,
                                        uint32_t *flags) {
  VelaMeAudioBuffers buffers = {&in->header, &out->header};
  *flags = 0;
  const vomx::OMX_ERRORTYPE r = VelaMeAacdProcess(base(), &buffers, flags);
  if (r != vomx::OMX_ErrorNone) return r;
  return VelaMeAacdPostProcess(base(), &buffers, flags);
}

vomx::OMX_ERRORTYPE ComponentTest::Play(const std::vector<Bytes> &frames,
                                        std::vector<int16_t> *pcm,
                                        uint32_t input_flags) {
  auto out = std::make_unique<Buffer>(AACD_OUTPUT_BUFFER_SIZE);
  auto collect = [&]() {
    const auto *samples =
        reinterpret_cast<const int16_t *>(out->storage.data());
    pcm->insert(pcm->end(), samples, samples + out->header.nFilledLen / 2);
    out = std::make_unique<Buffer>(AACD_OUTPUT_BUFFER_SIZE);
  };
  auto run = [&](Buffer *in) {
    for (int guard = 0; guard < 8; ++guard) {
      uint32_t flags = 0;
      const vomx::OMX_ERRORTYPE r = Step(in, out.get(), &flags);
      if (r != vomx::OMX_ErrorNone) return r;
      if ((flags & VELA_FLAG_RELEASE_OUTPUT) != 0) collect();
      if ((flags & VELA_FLAG_RELEASE_INPUT) != 0) return vomx::OMX_ErrorNone;
    }
    ADD_FAILURE() << "input buffer never released";
    return vomx::OMX_ErrorUndefined;
  };
  for (const Bytes &frame : frames) {
    Buffer in(frame, input_flags);
    const vomx::OMX_ERRORTYPE r = run(&in);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  for (int guard = 0; guard < 4 && base()->pending_pcm != 0; ++guard) {
    Buffer empty(Bytes(), 0);
    const vomx::OMX_ERRORTYPE r = run(&empty);
    if (r != vomx::OMX_ErrorNone) return r;
  }
  EXPECT_EQ(base()->pending_pcm, 0u) << "PCM left pending";
  return vomx::OMX_ErrorNone;
}

}  // namespace aacd_test
