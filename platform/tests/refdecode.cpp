// SPDX-License-Identifier: BSD-2-Clause
// vela_refdecode: the library's PCM for an ADTS file, decoded frame by frame
// the way the component feeds it (16-bit PCM, no dynamic range control),
// written as raw interleaved S16LE.  Used as the reference of the
// GStreamer test.
//
//   vela_refdecode input.aac output.pcm
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "aaclc.h"

namespace {

// Length of the ADTS frame at p, or 0 when there is no valid header.
uint32_t AdtsFrameLength(const uint8_t* p, size_t left) {
  // The mask leaves out the MPEG version and protection bits, so 0xF1 and 0xF9 both pass, while
  // nonzero layer bits fail.
  if (left < 7 || p[0] != 0xFF || (p[1] & 0xF6) != 0xF0) return 0;
  // The 13-bit length spans three bytes: with low bits 0 in p[3], p[4] = 0x17 and p[5] = 0x5F it
  // is 184 + 2 = 186.
  const uint32_t length =
      ((p[3] & 0x03u) << 11) | (uint32_t{p[4]} << 3) | (uint32_t{p[5]} >> 5);
  // A frame cut off by the end of the file also gives 0.
  return length >= 7 && length <= left ? length : 0;
}

// `handle` points into `instance` and `work`, so these must not be resized after Open. Their
// uint64_t elements give 8-byte alignment.
struct Decoder {
  std::vector<uint64_t> instance;
  std::vector<uint64_t> work;
  std::vector<int16_t> pcm[2];
  aacd_handle handle{};
  aacd_decode_param decode{};
};

bool Open(Decoder* d) {
  aacd_init_param init{};
  init.memory_mode = 1;
  init.reserved0 = 1;
  init.drc_target_level = 108;
  init.drc_prog_ref_level = 108;
  init.drc_cut = 0x7FFFFF;
  init.drc_boost = 0x7FFFFF;
  aacd_memory_info info{};
  if (aacd_GetMemorySize(&init, &info) != AACD_OK) return false;
  // Rounds bytes up to whole words: 13 bytes need (13 + 7) / 8 = 2.
  d->instance.resize((info.instance_size + 7) / 8);
  d->work.resize((info.work_size + 7) / 8);
  // pcm_size is in bytes, two per sample.
  for (auto& channel : d->pcm) channel.resize(info.pcm_size[0] / 2);
  d->handle.instance = d->instance.data();
  d->handle.work = d->work.data();
  return aacd_Init(&d->handle, &init) == AACD_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s input.aac output.pcm\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  Decoder d;
  if (data.empty() || !Open(&d)) {
    std::fprintf(stderr, "%s: cannot read or decoder setup failed\n", argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  size_t at = 0;
  int frames = 0;
  while (at < data.size()) {
    const uint32_t length = AdtsFrameLength(&data[at], data.size() - at);
    // There is no search for the next header; decoding ends here and keeps what was written.
    if (length == 0) break;
    void* planes[2] = {d.pcm[0].data(), d.pcm[1].data()};
    void* ends[2] = {nullptr, nullptr};
    aacd_input_stream input{};
    input.data = &data[at];
    input.size = length;
    input.pcm = planes;
    input.pcm_capacity = static_cast<uint32_t>(d.pcm[0].size() * 2);
    aacd_stream_info info{};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    const int32_t r = aacd_Decode(&d.handle, &d.decode, &input, &info, &output);
    // A warning still delivers PCM, so the frame is written.
    if (r != AACD_OK && r != AACD_WARNING) {
      std::fprintf(stderr, "frame %d: decode failed (%d, 0x%x)\n", frames, r,
                   aacd_GetErrorFactor(&d.handle));
      break;
    }
    const uint32_t channels = info.output_channels;
    for (uint32_t i = 0; i < info.frame_length; ++i) {
      // Only two planes exist, so further channels are not read.
      for (uint32_t c = 0; c < channels && c < 2; ++c) {
        const int16_t s = d.pcm[c][i];
        // Low byte first on any host: -2 becomes FE FF.
        const uint8_t bytes[2] = {static_cast<uint8_t>(s & 0xFF),
                                  static_cast<uint8_t>((s >> 8) & 0xFF)};
        std::fwrite(bytes, 1, 2, out);
      }
    }
    ++frames;
    at += length;
  }
  std::fclose(out);
  // One decoded frame is enough for success, even if a later one stopped the loop.
  return frames > 0 ? 0 : 1;
}
