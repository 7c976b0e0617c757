// SPDX-License-Identifier: BSD-2-Clause
// pcm_digest: the exact decoder output of ADTS streams as digests, so that
// two builds (x86-64 and aarch64) can be compared stream by stream.
//
//   pcm_digest [--dump DIR] STREAM...
//     One line per stream: "<stream> <frames> <16-bit digest> <32-bit
//     digest>".  Each digest is FNV-1a (64 bits) over every frame's result,
//     error factor and, for a decoded frame, its byte count and both PCM
//     channels as little-endian words, once with 16-bit and once with 32-bit
//     output.  The 32-bit digest is the one of test_pcm_checksums.  With
//     --dump, both outputs of each stream are also written to
//     DIR/<stream file name>.s16 and .s32: per frame the result, the error
//     factor and the two channels of 1024 samples, all as little-endian
//     32-bit words (samples of failed frames as 0).
//
//   pcm_digest --compare A B
//     Compares two dumps of one stream and output width: frames whose
//     result differs, samples that differ, and the largest difference in
//     steps of that width.  Exit status 0 when the dumps are equal, 1 when
//     they differ, 2 on a usage or file error.
//
// The frames are split at their ADTS headers (the decoder has no syncword
// search); the decoder gets each frame in a buffer of exactly its length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aaclc.h"
#include "adts_split.h"
#include "fnv1a.h"

namespace {

constexpr size_t kFrame = AACD_FRAME_LENGTH;

bool ReadFile(const std::string &path, std::vector<uint8_t> *bytes) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

void PutWord(std::vector<uint8_t> *out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Sample i of a PCM buffer that holds 16-bit (sample_bytes 2) or 32-bit
// samples.
int32_t SampleAt(const std::vector<int32_t> &buffer, size_t i,
                 int sample_bytes) {
  if (sample_bytes == 4) return buffer[i];
  int16_t s;
  std::memcpy(&s, reinterpret_cast<const uint8_t *>(buffer.data()) + 2 * i,
              sizeof s);
  return s;
}

// Every frame of `stream` through one fresh instance; sample_bytes 2 or 4.
// Appends the dump records to `dump` when it is not null.
uint64_t DecodeDigest(const std::vector<uint8_t> &stream, int sample_bytes,
                      std::vector<uint8_t> *dump) {
  aacd_init_param init{};
  init.memory_mode = 1;
  init.pcm_32bit = sample_bytes == 4 ? 1 : 0;
  aacd_memory_info memory{};
  aacd_GetMemorySize(&init, &memory);
  std::vector<uint64_t> instance(memory.instance_size / 8 + 1);
  std::vector<uint64_t> work(memory.work_size / 8 + 1);
  const aacd_handle handle = {instance.data(), work.data()};
  testdigest::Fnv1a hash;
  if (aacd_Init(&handle, &init) != AACD_OK) {
    hash.AddLittleEndian(0xFFFFFFFFu, 4);
    return hash.value();
  }
  std::vector<int32_t> pcm[2] = {std::vector<int32_t>(kFrame),
                                 std::vector<int32_t>(kFrame)};
  void *buffers[2] = {pcm[0].data(), pcm[1].data()};
  const adts::Split split = adts::SplitStream(stream);
  for (const adts::Frame &f : split.frames) {
    const std::vector<uint8_t> unit(stream.begin() + f.offset,
                                    stream.begin() + f.offset + f.length);
    aacd_decode_param param{};
    aacd_input_stream input{};
    input.data = unit.data();
    input.size = static_cast<uint32_t>(unit.size());
    input.pcm = buffers;
    input.pcm_capacity = static_cast<uint32_t>(kFrame * 4);
    aacd_stream_info info{};
    void *ends[2] = {nullptr, nullptr};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    const int32_t result = aacd_Decode(&handle, &param, &input, &info, &output);
    const uint32_t error = aacd_GetErrorFactor(&handle);
    const bool decoded = result == AACD_OK || result == AACD_WARNING;
    hash.AddLittleEndian(static_cast<uint32_t>(result), 4);
    hash.AddLittleEndian(error, 4);
    if (decoded) hash.AddLittleEndian(output.bytes_used, 4);
    if (dump != nullptr) {
      PutWord(dump, static_cast<uint32_t>(result));
      PutWord(dump, error);
    }
    for (int ch = 0; ch < 2; ++ch) {
      for (size_t i = 0; i < kFrame; ++i) {
        const int32_t s = SampleAt(pcm[ch], i, sample_bytes);
        // The digest takes the sample at its width, the dump as a word.
        if (decoded)
          hash.AddLittleEndian(static_cast<uint32_t>(s), sample_bytes);
        if (dump != nullptr)
          PutWord(dump, static_cast<uint32_t>(decoded ? s : 0));
      }
    }
  }
  return hash.value();
}

std::string FileName(const std::string &path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

int Digest(const std::vector<std::string> &streams, const char *dump_dir) {
  int status = 0;
  for (const std::string &path : streams) {
    std::vector<uint8_t> stream;
    if (!ReadFile(path, &stream) || stream.empty()) {
      std::fprintf(stderr, "pcm_digest: cannot read %s\n", path.c_str());
      status = 2;
      continue;
    }
    std::vector<uint8_t> dump16;
    std::vector<uint8_t> dump32;
    const bool dumping = dump_dir != nullptr;
    const uint64_t d16 = DecodeDigest(stream, 2, dumping ? &dump16 : nullptr);
    const uint64_t d32 = DecodeDigest(stream, 4, dumping ? &dump32 : nullptr);
    std::printf("%s %zu 0x%016llx 0x%016llx\n", path.c_str(),
                adts::SplitStream(stream).frames.size(),
                static_cast<unsigned long long>(d16),
                static_cast<unsigned long long>(d32));
    if (!dumping) continue;
    const std::string out = std::string(dump_dir) + "/" + FileName(path);
    if (!WriteFile(out + ".s16", dump16) || !WriteFile(out + ".s32", dump32)) {
      std::fprintf(stderr, "pcm_digest: cannot write %s.*\n", out.c_str());
      status = 2;
    }
  }
  return status;
}

uint32_t WordAt(const std::vector<uint8_t> &bytes, size_t index) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    v |= static_cast<uint32_t>(bytes[4 * index + static_cast<size_t>(i)])
         << (8 * i);
  }
  return v;
}

int Compare(const std::string &a_path, const std::string &b_path) {
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
  if (!ReadFile(a_path, &a) || !ReadFile(b_path, &b)) {
    std::fprintf(stderr, "pcm_digest: cannot read the dumps\n");
    return 2;
  }
  constexpr size_t kRecordWords = 2 + 2 * kFrame;
  const size_t frames_a = a.size() / (4 * kRecordWords);
  const size_t frames_b = b.size() / (4 * kRecordWords);
  const size_t frames = frames_a < frames_b ? frames_a : frames_b;
  size_t results = 0;
  size_t samples = 0;
  int64_t largest = 0;
  for (size_t f = 0; f < frames; ++f) {
    const size_t base = f * kRecordWords;
    if (WordAt(a, base) != WordAt(b, base) ||
        WordAt(a, base + 1) != WordAt(b, base + 1)) {
      ++results;
    }
    for (size_t i = 2; i < kRecordWords; ++i) {
      const auto x = static_cast<int32_t>(WordAt(a, base + i));
      const auto y = static_cast<int32_t>(WordAt(b, base + i));
      if (x == y) continue;
      ++samples;
      const int64_t d = static_cast<int64_t>(x) - static_cast<int64_t>(y);
      const int64_t magnitude = d < 0 ? -d : d;
      if (magnitude > largest) largest = magnitude;
    }
  }
  std::printf(
      "frames %zu/%zu, results differing %zu, samples differing %zu of %zu, "
      "largest difference %lld\n",
      frames_a, frames_b, results, samples, frames * 2 * kFrame,
      static_cast<long long>(largest));
  return frames_a == frames_b && results == 0 && samples == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pcm_digest [--dump DIR] STREAM...\n"
               "       pcm_digest --compare DUMP_A DUMP_B\n");
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "--compare") {
    return args.size() == 3 ? Compare(args[1], args[2]) : Usage();
  }
  const char *dump_dir = nullptr;
  size_t first = 0;
  if (args[0] == "--dump") {
    if (args.size() < 3) return Usage();
    dump_dir = argv[2];
    first = 2;
  }
  return Digest(
      std::vector<std::string>(
          args.begin() + static_cast<std::ptrdiff_t>(first), args.end()),
      dump_dir);
}
