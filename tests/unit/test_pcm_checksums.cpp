// SPDX-License-Identifier: BSD-2-Clause
// The exact output of every committed stream, as a checksum: 32-bit PCM
// (the 16-bit scale times 65536, so that a change of a fraction of a 16-bit
// step shows), with each frame's result, error factor and byte count.  Any
// change to the arithmetic, however small, or to which frames decode, moves
// a checksum; a speed change must leave them all as they are.
//
// Every stream is decoded on each code path of the processor (cpu_path.h):
// the portable one and, where the processor has it, the x86-64 build for
// AVX2 and FMA; both must give the same checksum.
//
// After a deliberate change of the output, the failure messages give the new
// values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "aacd_state.h"
#include "adts_split.h"
#include "cpu_path.h"
#include "fnv1a.h"
#include "test_files.h"

namespace {

constexpr uint32_t kFrame = AACD_FRAME_LENGTH;

using testfiles::ReadFile;

// Every frame of the stream through one instance with 32-bit output on the
// given code path; the samples enter the checksum as little-endian words,
// channel 0 then 1.
uint64_t StreamChecksum(const std::vector<uint8_t> &stream, uint32_t cpu_path,
                        size_t *frames) {
  aacd_init_param init{};
  init.memory_mode = 1;
  init.pcm_32bit = 1;
  std::vector<uint64_t> instance(AACD_INSTANCE_SIZE_NO_DRC / 8 + 1);
  std::vector<uint64_t> work(AACD_WORK_SIZE / 8 + 1);
  const aacd_handle handle = {instance.data(), work.data()};
  EXPECT_EQ(aacd_Init(&handle, &init), AACD_OK);
  reinterpret_cast<aacd_instance *>(instance.data())->state.config.cpu_path =
      cpu_path;

  std::vector<int32_t> pcm[2] = {std::vector<int32_t>(kFrame),
                                 std::vector<int32_t>(kFrame)};
  void *buffers[2] = {pcm[0].data(), pcm[1].data()};
  testdigest::Fnv1a hash;
  const adts::Split split = adts::SplitStream(stream);
  for (const adts::Frame &f : split.frames) {
    aacd_decode_param param{};
    aacd_input_stream input{};
    input.data = stream.data() + f.offset;
    input.size = static_cast<uint32_t>(f.length);
    input.pcm = buffers;
    input.pcm_capacity = kFrame * sizeof(int32_t);
    aacd_stream_info info{};
    void *ends[2] = {nullptr, nullptr};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    const int32_t result = aacd_Decode(&handle, &param, &input, &info, &output);
    hash.Add(static_cast<uint32_t>(result));
    hash.Add(aacd_GetErrorFactor(&handle));
    if (result != AACD_OK && result != AACD_WARNING) continue;
    hash.Add(output.bytes_used);
    for (const std::vector<int32_t> &channel : pcm) {
      for (int32_t s : channel) hash.Add(static_cast<uint32_t>(s));
    }
  }
  *frames = split.frames.size();
  return hash.value();
}

struct ChecksumCase {
  const char *file;  // in tests/streams, or samples/ for "samples/..."
  uint64_t checksum;
};

std::string StreamPath(const std::string &file) {
  const std::string streams = AACLC_TEST_STREAMS;
  const std::string samples = "samples/";
  if (file.compare(0, samples.size(), samples) == 0) {
    return streams + "/../../" + file;
  }
  return streams + "/" + file;
}

// clang-format off
const ChecksumCase kCases[] = {
  {"samples/speech.aac", 0x5bbf0890f8c261f9},
  {"samples/stereo.aac", 0xcbfa729c1c00c1f7},
  {"castanet_stereo_44100_notns.aac", 0x2f165dab4a0cbfba},
  {"castanet_stereo_44100_tns.aac", 0xdf718c7c08724207},
  {"clicks_mono_44100.aac", 0xe386cfb9610d1b3e},
  {"dse_stereo_44100.aac", 0x73187198e20d2453},
  {"dual_mono_44100.aac", 0x2626ae5e8535c85c},
  {"highrate_stereo_48000.aac", 0x82ca481ba60f632f},
  {"is_ms_all_stereo_44100.aac", 0x75bfd7dd6f19b781},
  {"is_stereo_48000.aac", 0xba4c12f690552bd0},
  {"loud_mono_44100.aac", 0x48b563564e2e2c6e},
  {"ltp_profile_44100.aac", 0x8f3f763386d560b5},
  {"main_profile_44100.aac", 0x8f3f763386d560b5},
  {"ms_stereo_44100.aac", 0xa8e616ee5605d9ae},
  {"music_mono_12000.aac", 0xf89398c81971fe96},
  {"music_mono_16000.aac", 0x79822d24409ccedb},
  {"music_mono_32000.aac", 0x02365e57860b2fb1},
  {"music_mono_88200.aac", 0xdbb42baee82fc2e3},
  {"music_stereo_11025.aac", 0xfcd4811a2f2e54ef},
  {"music_stereo_22050.aac", 0x09f4460b1ddbad76},
  {"music_stereo_24000.aac", 0x51afd399037d9f2c},
  {"music_stereo_44100.aac", 0x7513abcf825faafc},
  {"music_stereo_48000.aac", 0x42fe6dee536c5b01},
  {"music_stereo_64000.aac", 0xa334a1a70ea89ca5},
  {"music_stereo_96000.aac", 0x13e4a456741e320e},
  {"pce_stereo_48000.aac", 0x265a7e012297cb50},
  {"pns_mono_44100.aac", 0xb5985a3eab1975d5},
  {"pns_shared_stereo_48000.aac", 0x2ec8cfcc089b0888},
  {"pns_stereo_48000.aac", 0x4f92a1e0f4eb8cb7},
  {"pulse_mono_44100.aac", 0xbbd947c760f88550},
  {"pulse_stereo_48000.aac", 0x0348ebb787a3d62c},
  {"rate_7350.aac", 0x7c1785035b6a7fc5},
  {"rate_switch_44100_48000.aac", 0xd078747b4ffd7780},
  {"rate_switch_tail_48000.aac", 0x5ef7112fd90d6edb},
  {"silence_tone_mono_44100.aac", 0xba596bbedab898e2},
  {"sine_mono_44100.aac", 0x23422d0047c6c789},
  {"speech_mono_48000.aac", 0x3d40f92942aa26df},
  {"speech_mono_8000.aac", 0xdf3613d0502eeba8},
  {"speech_stereo_48000.aac", 0x67b5fc1eda4b118c},
  {"speech_tns_mono_48000.aac", 0x7ad0a46214d71979},
  {"surround_3ch_48000.aac", 0x2c5be2343c71ebf4},
  {"surround_6ch_48000.aac", 0x2c5be2343c71ebf4},
  {"vo_castanet_stereo_44100.aac", 0xe7aff20969c58004},
  {"vo_speech_mono_16000.aac", 0xaec8a0584b86ddac},
};
// clang-format on

class PcmChecksum : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(PcmChecksum, IsUnchangedOnEveryCodePath) {
  const ChecksumCase &c = GetParam();
  const std::vector<uint8_t> stream = ReadFile(StreamPath(c.file));
  ASSERT_FALSE(stream.empty()) << "missing stream " << c.file;
  std::vector<uint32_t> paths = {AACD_CPU_PORTABLE};
  if (aacd_cpu_path() != AACD_CPU_PORTABLE) paths.push_back(aacd_cpu_path());
  for (uint32_t path : paths) {
    size_t frames = 0;
    const uint64_t sum = StreamChecksum(stream, path, &frames);
    ASSERT_GT(frames, 0u) << c.file << " holds no ADTS frame";
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llx",
                  static_cast<unsigned long long>(sum));
    EXPECT_EQ(sum, c.checksum) << c.file << ": checksum " << text
                               << " on code path 0x" << std::hex << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, PcmChecksum, ::testing::ValuesIn(kCases),
                         [](const auto &info) {
                           std::string name = info.param.file;
                           for (char &ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch)))
                               ch = '_';
                           }
                           return name;
                         });

}  // namespace
