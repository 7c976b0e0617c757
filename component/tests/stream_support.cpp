// SPDX-License-Identifier: BSD-2-Clause
// Test streams for the component's tests (see the header).
#include "stream_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "aaclc.h"
#include "bitwriter.h"

namespace aacd_test {

// A file that cannot be opened fails the test but does not stop it; the caller then gets an empty
// vector.
Bytes ReadFile(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file.good()) << "cannot open " << path;
  return Bytes(std::istreambuf_iterator<char>(file),
               std::istreambuf_iterator<char>());
}

Bytes ReadStream(const std::string &name) {
  return ReadFile(std::string(VELA_MC_AACD_TEST_DATA) + "/" + name);
}

// Steps from header to header by the length each one states. A bad sync word, a bad length or a
// cut-off frame ends the walk, and the leftover bytes are reported as a test failure while the
// frames found so far are returned.
std::vector<Bytes> SplitAdts(const Bytes &stream) {
  std::vector<Bytes> frames;
  size_t pos = 0;
  while (pos + 7 <= stream.size()) {
    const uint8_t *h = &stream[pos];
    if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) break;
    // The 13-bit length includes the header and spans three bytes: 2 bits, 8 bits, 3 bits. With 0,
    // 0x10 and 0x40 it is 128 + 2 = 130.
    const size_t length = ((h[3] & 0x03u) << 11) | (h[4] << 3) | (h[5] >> 5);
    // Lengths below the 7-byte header are refused; a length of 0 would leave pos where it is and
    // loop forever.
    if (length < 7 || pos + length > stream.size()) break;
    frames.emplace_back(stream.begin() + static_cast<long>(pos),
                        stream.begin() + static_cast<long>(pos + length));
    pos += length;
  }
  EXPECT_EQ(pos, stream.size()) << "stream is not whole ADTS frames";
  return frames;
}

Bytes RawBlockOf(const Bytes &adts_frame) {
  // A set bit means no CRC and a 7-byte header; a clear bit adds the 2 CRC bytes. The frame must
  // be at least that long.
  const bool protection_absent = (adts_frame[1] & 1u) != 0;
  const size_t header = protection_absent ? 7 : 9;
  return Bytes(adts_frame.begin() + static_cast<long>(header),
               adts_frame.end());
}

// Writes 5 + 4 + 4 + 3 = 16 bits, two bytes. Index 3 with 2 channels gives 0x11 0x90. Index 15
// would call for an explicit rate field, which is not written here.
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

// Stereo and dual mono share channel configuration 2 in the header; they differ only in the
// elements that follow, one CPE or two SCEs.
Bytes SilentAdtsFrame(Layout layout, uint32_t sampling_frequency_index) {
  BitWriter w;
  const uint32_t configuration = layout == Layout::kMono ? 1 : 2;
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(1, 1);  // MPEG-4, no CRC
  w.put(1, 2).put(sampling_frequency_index, 4).put(0, 1);
  w.put(configuration, 3).put(0, 4);
  // The frame length is unknown until the payload is written, so 13 zero bits hold its place and
  // are patched at the end.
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
  // Alignment comes before the length is taken, so that the patched value counts whole bytes,
  // header included.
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
  // Vectors of uint64_t give the library 8-byte aligned memory. The division rounds down, so one
  // word is added: 20 bytes get 3 words, or 24 bytes.
  std::vector<uint64_t> instance(sizes.instance_size / 8 + 1);
  std::vector<uint64_t> work(sizes.work_size / 8 + 1);
  // pcm_size is in bytes, hence half as many 16-bit samples.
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
    // A warning still delivers PCM. Any other code ends the loop without failing the test, so the
    // result may cover fewer frames than were passed in.
    if (r != AACD_OK && r != AACD_WARNING) break;
    // Both channel buffers are reused for the next frame, so samples are copied out here. Mono
    // adds one value per sample time, stereo two: 1024 samples become 1024 or 2048 values.
    for (uint32_t n = 0; n < info.frame_length; ++n) {
      out.push_back(left[n]);
      if (info.output_channels == 2) out.push_back(right[n]);
    }
  }
  return out;
}

}  // namespace aacd_test
