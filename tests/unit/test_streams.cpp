// SPDX-License-Identifier: BSD-2-Clause
// Conformance of the whole decoder on real encoded ADTS streams, through the
// public interface only:
// - Streams: every frame of every stream decodes, uses exactly its bytes,
//   and the PCM matches an independent decoder's output; the exact PCM is
//   pinned by a checksum.
// - StreamErrors: truncated, refused, rate- and layout-switching and damaged
//   input.
// - StreamLayouts, DecodeOptions, CrcProtection: dual mono, data streams,
//   raw input, 32-bit output, dynamic range control, ignored PCE and the
//   ADTS CRC, each against the plain decoding of the same audio.
//
// The streams and their reference PCM are made by tests/streams/
// make_streams.sh (ffmpeg's and voaacenc's encoders; ffmpeg's decoder, or
// faad where ffmpeg deviates from ISO/IEC 14496-3; tests/streams/README.md
// lists what each stream uses).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "aaclc.h"
#include "adts_split.h"
#include "fnv1a.h"
#include "test_files.h"

namespace {

constexpr size_t kFrame = AACD_FRAME_LENGTH;

std::string StreamPath(const std::string &file) {
  return std::string(AACLC_TEST_STREAMS) + "/" + file;
}

using testfiles::ReadFile;

// 16-bit PCM read from a FLAC reference, interleaved.
struct Pcm {
  int channels = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
  size_t frames() const {
    return channels ? samples.size() / static_cast<size_t>(channels) : 0;
  }
};

bool ReadReference(const std::string &path, Pcm *pcm) {
  SF_INFO info{};
  SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return false;
  pcm->channels = info.channels;
  pcm->rate = static_cast<uint32_t>(info.samplerate);
  pcm->samples.resize(static_cast<size_t>(info.frames) *
                      static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_short(file, pcm->samples.data(), info.frames);
  sf_close(file);
  return got == info.frames;
}

// What one decode call reported.
struct FrameResult {
  int32_t code = -1;
  uint32_t error = 0;
  aacd_stream_info info{};
  uint32_t bytes_used = 0;
  uint32_t pcm_bytes = 0;
  bool pointers_ok = false;    // next_data and pcm_end point where they must
  bool guards_ok = false;      // nothing written past either PCM buffer
  bool pcm_untouched = false;  // neither PCM buffer was written at all
  std::vector<std::string> data_streams;  // bytes of each filled DSE buffer
  bool succeeded() const { return code == AACD_OK || code == AACD_WARNING; }
};

// How a test drives the decoder; the defaults are the plain ADTS case.
struct Options {
  bool raw_input = false;  // strip the ADTS header, pass the rate instead
  bool pcm_32bit = false;
  uint32_t bit_offset = 0;  // frames start this many bits into the input
  bool ignore_stream_pce = false;
  bool drc = false;
  uint16_t drc_target_level = 0;
  uint16_t drc_prog_ref_level = 0;
  uint32_t drc_cut = 0;    // 0x7FFFFF: full cut
  uint32_t drc_boost = 0;  // 0x7FFFFF: full boost
};

// The bytes shifted k bits (0..7) into one more byte behind k leading one
// bits: read from bit offset k they are the original bytes.
std::vector<uint8_t> ShiftedByBits(const uint8_t *data, size_t size,
                                   uint32_t k) {
  if (k == 0) return std::vector<uint8_t>(data, data + size);
  std::vector<uint8_t> unit(size + 1);
  unit[0] = static_cast<uint8_t>(0xFF << (8 - k));
  for (size_t i = 0; i < size; ++i) {
    unit[i] = static_cast<uint8_t>(unit[i] | (data[i] >> k));
    unit[i + 1] = static_cast<uint8_t>(data[i] << (8 - k));
  }
  return unit;
}

// One decoder instance in memory sized exactly as the library asks, so that
// the sanitizer build catches any access outside it.  Each frame is copied
// into a buffer of exactly its size for the same reason, and two data-stream
// buffers of exactly kDataStreamBytes are offered with every call.  The PCM
// buffers hold exactly the capacity the call announces, followed by a
// guard area that must stay untouched.
class Decoder {
 public:
  static constexpr size_t kGuardBytes = 128;
  static constexpr uint8_t kPattern = 0x5A;
  static constexpr uint16_t kDataStreamBytes = 32;

  explicit Decoder(const Options &options = Options()) : options_(options) {
    param_.memory_mode = 1;
    param_.drc_enable = options.drc ? 1 : 0;
    param_.drc_target_level = options.drc_target_level;
    param_.drc_prog_ref_level = options.drc_prog_ref_level;
    param_.drc_cut = options.drc_cut;
    param_.drc_boost = options.drc_boost;
    param_.ignore_stream_pce = options.ignore_stream_pce ? 1 : 0;
    param_.pcm_32bit = options.pcm_32bit ? 1 : 0;
    param_.raw_input = options.raw_input ? 1 : 0;
    aacd_memory_info mem{};
    aacd_GetMemorySize(&param_, &mem);
    instance_.reset(new uint8_t[mem.instance_size]);
    work_.reset(new uint8_t[mem.work_size]);
    handle_.instance = instance_.get();
    handle_.work = work_.get();
    for (auto &buffer : pcm_) buffer.resize((PcmBytes() + kGuardBytes) / 4);
    Init();
  }

  int32_t Init() { return aacd_Init(&handle_, &param_); }

  // Decodes one ADTS frame (or a damaged or cut piece of one).
  FrameResult Decode(const uint8_t *data, size_t size) {
    aacdec::AdtsHeader h;
    aacdec::ParseAdtsHeader(data, size, &h);
    return DecodeUnit(Prepare(data, size),
                      aacdec::AdtsSamplingRate(h.sampling_frequency_index));
  }

  // Decodes the bytes as they are, from the options' bit offset on; rate is
  // the caller's sampling rate for raw input.
  FrameResult DecodeUnit(const std::vector<uint8_t> &unit, uint32_t rate) {
    for (auto &buffer : pcm_) {
      std::memset(buffer.data(), kPattern, buffer.size() * 4);
    }
    void *pcm[2] = {pcm_[0].data(), pcm_[1].data()};
    void *pcm_end[2] = {nullptr, nullptr};
    aacd_decode_param param{};
    param.sampling_rate = rate;
    aacd_input_stream input{};
    input.data = unit.data();
    input.bit_offset = options_.bit_offset;
    input.size = static_cast<uint32_t>(unit.size());
    input.pcm = pcm;
    input.pcm_capacity = static_cast<uint32_t>(PcmBytes());
    uint8_t *dse_buf[2] = {dse_[0].data(), dse_[1].data()};
    input.dse_count = 2;
    input.dse_buf = dse_buf;
    input.dse_capacity = kDataStreamBytes;
    aacd_pcm_output output{};
    output.pcm_end = pcm_end;

    FrameResult r;
    r.code = aacd_Decode(&handle_, &param, &input, &r.info, &output);
    r.error = aacd_GetErrorFactor(&handle_);
    r.guards_ok = GuardsIntact();
    r.pcm_untouched = Untouched();
    if (r.succeeded()) {
      r.bytes_used = output.bytes_used;
      r.pcm_bytes = output.pcm_bytes;
      const size_t sample = options_.pcm_32bit ? 4 : 2;
      r.pointers_ok = output.next_data == unit.data() + output.bytes_used &&
                      pcm_end[0] == Bytes(0) + kFrame * sample &&
                      pcm_end[1] == Bytes(1) + kFrame * sample;
      for (size_t i = 0; i < std::min<size_t>(r.info.dse_used, 2); ++i) {
        const size_t n =
            std::min<size_t>(output.dse_length[i], kDataStreamBytes);
        r.data_streams.emplace_back(dse_[i].begin(), dse_[i].begin() + n);
      }
    }
    return r;
  }

  const int16_t *pcm(int channel) const {
    return reinterpret_cast<const int16_t *>(pcm_[channel].data());
  }
  const int32_t *pcm32(int channel) const { return pcm_[channel].data(); }
  const Options &options() const { return options_; }

 private:
  size_t PcmBytes() const { return kFrame * (options_.pcm_32bit ? 4 : 2); }
  uint8_t *Bytes(int channel) {
    return reinterpret_cast<uint8_t *>(pcm_[channel].data());
  }

  // The bytes handed to the decoder: without the header in raw mode, and
  // shifted by the bit offset behind that many leading one bits.
  std::vector<uint8_t> Prepare(const uint8_t *data, size_t size) const {
    if (options_.raw_input) {
      aacdec::AdtsHeader h;
      const size_t header = aacdec::ParseAdtsHeader(data, size, &h)
                                ? h.header_bytes()
                                : aacdec::kAdtsHeaderBytes;
      const size_t skip = std::min(size, header);
      data += skip;
      size -= skip;
    }
    return ShiftedByBits(data, size, options_.bit_offset);
  }

  bool GuardsIntact() const {
    for (const auto &buffer : pcm_) {
      const uint8_t *b = reinterpret_cast<const uint8_t *>(buffer.data());
      if (std::any_of(b + PcmBytes(), b + buffer.size() * 4,
                      [](uint8_t x) { return x != kPattern; })) {
        return false;
      }
    }
    return true;
  }
  bool Untouched() const {
    for (const auto &buffer : pcm_) {
      const uint8_t *b = reinterpret_cast<const uint8_t *>(buffer.data());
      if (std::any_of(b, b + buffer.size() * 4,
                      [](uint8_t x) { return x != kPattern; })) {
        return false;
      }
    }
    return true;
  }

  Options options_;
  aacd_init_param param_{};
  std::unique_ptr<uint8_t[]> instance_;
  std::unique_ptr<uint8_t[]> work_;
  aacd_handle handle_{};
  std::vector<int32_t> pcm_[2];
  std::vector<uint8_t> dse_[2] = {std::vector<uint8_t>(kDataStreamBytes),
                                  std::vector<uint8_t>(kDataStreamBytes)};
};

// A whole stream decoded frame after frame on one instance.  Both output
// channels are kept, 1024 samples per frame (16 or 32 bits); a failed frame
// leaves zeros.
struct Decoded {
  std::vector<FrameResult> results;
  std::vector<int16_t> pcm[2];
  std::vector<int32_t> pcm32[2];
};

void AppendFrame(const Decoder &decoder, bool succeeded, Decoded *out) {
  for (int c = 0; c < 2; ++c) {
    if (decoder.options().pcm_32bit) {
      const int32_t *p = decoder.pcm32(c);
      if (succeeded) {
        out->pcm32[c].insert(out->pcm32[c].end(), p, p + kFrame);
      } else {
        out->pcm32[c].insert(out->pcm32[c].end(), kFrame, 0);
      }
    } else {
      const int16_t *p = decoder.pcm(c);
      if (succeeded) {
        out->pcm[c].insert(out->pcm[c].end(), p, p + kFrame);
      } else {
        out->pcm[c].insert(out->pcm[c].end(), kFrame, 0);
      }
    }
  }
}

Decoded DecodeFrames(Decoder &decoder, const std::vector<uint8_t> &stream,
                     const std::vector<adts::Frame> &frames) {
  Decoded out;
  for (const adts::Frame &f : frames) {
    FrameResult r = decoder.Decode(stream.data() + f.offset, f.length);
    AppendFrame(decoder, r.succeeded(), &out);
    out.results.push_back(r);
  }
  return out;
}

Decoded DecodeStream(const std::vector<uint8_t> &stream,
                     const Options &options = Options()) {
  Decoder decoder(options);
  return DecodeFrames(decoder, stream, adts::SplitStream(stream).frames);
}

// FNV-1a over the 16-bit little-endian samples of the first `channels`
// output channels, channel after channel.
uint64_t PcmChecksum(const Decoded &d, int channels) {
  testdigest::Fnv1a h;
  for (int c = 0; c < channels; ++c) {
    for (int16_t s : d.pcm[c]) h.AddLittleEndian(static_cast<uint16_t>(s), 2);
  }
  return h.value();
}

// ---------------------------------------------------------------------------
// Comparison with the reference PCM.

struct SampleDifference {
  double rms = 0.0;
  int max = 0;
  size_t max_at = 0;  // sample index (per channel) of the largest difference
  int max_channel = 0;
  std::string worst_frames;  // the frames with the largest differences
};

// Differences of decoded sample n + offset against reference sample n.
SampleDifference CompareSamples(const Decoded &d, const Pcm &ref,
                                size_t offset) {
  SampleDifference diff;
  double sum = 0.0;
  size_t count = 0;
  const size_t frames = ref.frames();
  std::vector<int> frame_max(frames / kFrame + 1, 0);
  for (int c = 0; c < ref.channels; ++c) {
    for (size_t n = 0; n < frames && n + offset < d.pcm[c].size(); ++n) {
      const int e = d.pcm[c][n + offset] -
                    ref.samples[n * static_cast<size_t>(ref.channels) +
                                static_cast<size_t>(c)];
      sum += static_cast<double>(e) * e;
      ++count;
      const int a = std::abs(e);
      frame_max[(n + offset) / kFrame] =
          std::max(frame_max[(n + offset) / kFrame], a);
      if (a > diff.max) {
        diff.max = a;
        diff.max_at = n + offset;
        diff.max_channel = c;
      }
    }
  }
  diff.rms = count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
  std::vector<size_t> order(frame_max.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return frame_max[a] > frame_max[b];
  });
  std::ostringstream worst;
  for (size_t i = 0; i < std::min<size_t>(5, order.size()); ++i) {
    worst << " frame " << order[i] << ": " << frame_max[order[i]];
  }
  diff.worst_frames = worst.str();
  return diff;
}

// Long-window scale factor band edges of the 44.1 and 48 kHz streams.
constexpr int kBands48k[] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,
                             40,  48,  56,  64,  72,  80,  88,  96,  108, 120,
                             132, 144, 160, 176, 196, 216, 240, 264, 292, 320,
                             352, 384, 416, 448, 480, 512, 544, 576, 608, 640,
                             672, 704, 736, 768, 800, 832, 864, 896, 928, 1024};

void Fft(std::vector<std::complex<double>> &x) {
  const size_t n = x.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * M_PI / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> t = w * x[i + k + len / 2];
        x[i + k + len / 2] = x[i + k] - t;
        x[i + k] += t;
        w *= step;
      }
    }
  }
}

using Spectrum = std::vector<std::complex<double>>;

// Spectrum of 2048 sine-windowed samples from `start`: 1024 lines spaced
// like the decoder's long-window spectral lines.
Spectrum Analyse(const std::vector<int16_t> &x, size_t start) {
  Spectrum spectrum(2 * kFrame);
  for (size_t i = 0; i < spectrum.size(); ++i) {
    const double w =
        std::sin(M_PI * (static_cast<double>(i) + 0.5) / (2.0 * kFrame));
    spectrum[i] = w * x[start + i];
  }
  Fft(spectrum);
  return spectrum;
}

constexpr size_t kBandCount = std::size(kBands48k) - 1;

// Energy of band b in dB; a floor of 1 LSB of white noise keeps near-silent
// bands meaningful.
double BandEnergyDb(const Spectrum &s, size_t b) {
  double e = 0.0;
  for (int k = kBands48k[b]; k < kBands48k[b + 1]; ++k) {
    e += std::norm(s[static_cast<size_t>(k)]);
  }
  return 10.0 * std::log10(e + kFrame * (kBands48k[b + 1] - kBands48k[b]));
}

// Inter-channel correlation of each band over a whole stream.
struct Correlation {
  std::vector<double> cross = std::vector<double>(kBandCount, 0.0);
  std::vector<double> left = std::vector<double>(kBandCount, 0.0);
  std::vector<double> right = std::vector<double>(kBandCount, 0.0);
  void Add(const Spectrum &l, const Spectrum &r) {
    for (size_t b = 0; b < kBandCount; ++b) {
      for (int k = kBands48k[b]; k < kBands48k[b + 1]; ++k) {
        const size_t i = static_cast<size_t>(k);
        cross[b] += (l[i] * std::conj(r[i])).real();
        left[b] += std::norm(l[i]);
        right[b] += std::norm(r[i]);
      }
    }
  }
  double Of(size_t b) const {
    return cross[b] / std::sqrt(left[b] * right[b] + 1.0);
  }
};

struct BandDifference {
  double mean_abs = 0.0;    // dB, over all frames, channels and bands
  double worst_bias = 0.0;  // dB, largest |mean over frames| of one band
  size_t worst_band = 0;
  int worst_channel = 0;
  double worst_correlation = 0.0;  // largest inter-channel difference
  size_t worst_correlation_band = 0;
};

// Band energy differences (decoded minus reference, in dB) per frame and
// band, over all frames but the first and last, which lack a neighbour.
// Noise differs frame by frame between decoders, so the mean absolute
// difference bounds the per-frame spread, and the mean per band catches a
// band whose noise level is off throughout.  For stereo the correlation
// between the channels per band tells shared noise from independent noise.
BandDifference CompareBandEnergies(const Decoded &d, const Pcm &ref,
                                   size_t offset) {
  const size_t channels = static_cast<size_t>(ref.channels);
  std::vector<int16_t> r[2];
  for (size_t c = 0; c < channels; ++c) {
    for (size_t n = 0; n < ref.frames(); ++n) {
      r[c].push_back(ref.samples[n * channels + c]);
    }
  }
  double sum = 0.0;
  size_t count = 0;
  std::vector<double> bias[2] = {std::vector<double>(kBandCount, 0.0),
                                 std::vector<double>(kBandCount, 0.0)};
  Correlation decoded_corr, reference_corr;
  size_t frames = 0;
  for (size_t start = kFrame / 2;
       start + 2 * kFrame <= r[0].size() &&
       start + offset + 2 * kFrame <= d.pcm[0].size();
       start += kFrame, ++frames) {
    Spectrum a[2], b[2];
    for (size_t c = 0; c < channels; ++c) {
      a[c] = Analyse(d.pcm[c], start + offset);
      b[c] = Analyse(r[c], start);
      for (size_t band = 0; band < kBandCount; ++band) {
        const double e = BandEnergyDb(a[c], band) - BandEnergyDb(b[c], band);
        sum += std::fabs(e);
        bias[c][band] += e;
        ++count;
      }
    }
    if (channels == 2) {
      decoded_corr.Add(a[0], a[1]);
      reference_corr.Add(b[0], b[1]);
    }
  }
  BandDifference diff;
  diff.mean_abs = count ? sum / static_cast<double>(count) : 1e9;
  for (size_t c = 0; c < channels && frames; ++c) {
    for (size_t band = 0; band < kBandCount; ++band) {
      const double e = std::fabs(bias[c][band] / static_cast<double>(frames));
      if (e > diff.worst_bias) {
        diff.worst_bias = e;
        diff.worst_band = band;
        diff.worst_channel = static_cast<int>(c);
      }
    }
  }
  for (size_t band = 0; channels == 2 && band < kBandCount; ++band) {
    const double e = std::fabs(decoded_corr.Of(band) - reference_corr.Of(band));
    if (e > diff.worst_correlation) {
      diff.worst_correlation = e;
      diff.worst_correlation_band = band;
    }
  }
  return diff;
}

// ---------------------------------------------------------------------------
// The streams.

enum class Reference {
  kFfmpeg,  // <name>.flac, aligned with the decoder's output
  kFaad,    // <name>.faad.flac, starts one frame late
};

enum class Compare {
  kSamples,     // sample by sample: RMS and largest difference in LSB
  kBandEnergy,  // noise substitution: band energies per frame, in dB
};

struct StreamCase {
  const char *name;  // <name>.aac in tests/streams
  uint32_t rate;
  int channels;
  Reference reference;  // kFf: ffmpeg, kFaad: faad
  Compare compare;
  uint64_t checksum;  // FNV-1a of the exact PCM
};

constexpr Reference kFf = Reference::kFfmpeg;
constexpr Reference kFaad = Reference::kFaad;
constexpr Compare kPcm = Compare::kSamples;
constexpr Compare kBands = Compare::kBandEnergy;

// clang-format off
const StreamCase kStreams[] = {
  // Rates and channel counts.
  {"sine_mono_44100",             44100, 1, kFf,   kPcm,   0xdd578c37ea99d3a8},
  {"music_stereo_44100",          44100, 2, kFf,   kPcm,   0xdda92d39f37ac629},
  {"music_stereo_48000",          48000, 2, kFf,   kPcm,   0xeafe14b4d08d3f24},
  {"music_stereo_96000",          96000, 2, kFf,   kPcm,   0x974d3da88bc29a81},
  {"music_mono_88200",            88200, 1, kFf,   kPcm,   0x7121e226a44c3490},
  {"music_stereo_64000",          64000, 2, kFf,   kPcm,   0x8e61c873ba004b81},
  {"music_mono_32000",            32000, 1, kFf,   kPcm,   0x971dc90d44805b2f},
  {"music_stereo_24000",          24000, 2, kFf,   kPcm,   0x5a3f3c34d5dbbd20},
  {"music_stereo_22050",          22050, 2, kFf,   kPcm,   0xc36e9c2ea2d96fb5},
  {"music_mono_16000",            16000, 1, kFf,   kPcm,   0x9d7980b326c7113a},
  {"music_mono_12000",            12000, 1, kFf,   kPcm,   0x90a80aef51cdc01c},
  {"music_stereo_11025",          11025, 2, kFf,   kPcm,   0xda401ed91334f787},
  {"speech_mono_8000",             8000, 1, kFf,   kPcm,   0xfc66ee8d4dea4537},
  {"speech_mono_48000",           48000, 1, kFf,   kPcm,   0x22a3a15576c2cda6},
  {"speech_stereo_48000",         48000, 2, kFf,   kPcm,   0x8916385755bc7f7f},
  {"loud_mono_44100",             44100, 1, kFf,   kPcm,   0xe8db32761ac44ded},
  {"rate_switch_tail_48000",      48000, 1, kFf,   kPcm,   0x86fd69c99d043803},
  {"silence_tone_mono_44100",     44100, 1, kFf,   kPcm,   0xf942e1f8071d11ce},
  {"highrate_stereo_48000",       48000, 2, kFf,   kPcm,   0xcd5d4eeed6147426},
  // Short windows without and with TNS.
  {"clicks_mono_44100",           44100, 1, kFf,   kPcm,   0x23d0dcd74c01be13},
  {"castanet_stereo_44100_notns", 44100, 2, kFf,   kPcm,   0x15589e8d50abe89a},
  {"castanet_stereo_44100_tns",   44100, 2, kFf,   kPcm,   0x1af6fbb40e127c60},
  {"speech_tns_mono_48000",       48000, 1, kFf,   kPcm,   0x65feba1c10056520},
  // Stereo tools.
  {"ms_stereo_44100",             44100, 2, kFf,   kPcm,   0xc571df5ac0b6c2b7},
  {"is_stereo_48000",             48000, 2, kFf,   kPcm,   0x799303da4310ca32},
  {"is_ms_all_stereo_44100",      44100, 2, kFaad, kPcm,   0xd25ed793a9042299},
  // Noise substitution.
  {"pns_mono_44100",              44100, 1, kFf,   kBands, 0xa119e1282d52227b},
  {"pns_stereo_48000",            48000, 2, kFf,   kBands, 0x9fca00cd87bb3f17},
  {"pns_shared_stereo_48000",     48000, 2, kFaad, kBands, 0x2ba6016d2c20658a},
  // Pulse data spliced into the long-window channels.
  {"pulse_mono_44100",            44100, 1, kFf,   kPcm,   0xb3bdf4c3d3d53252},
  {"pulse_stereo_48000",          48000, 2, kFf,   kPcm,   0x210b0ace641acb1d},
  // Program configuration element in the first frame.
  {"pce_stereo_48000",            48000, 2, kFf,   kPcm,   0x6c8f26ed43dd0c75},
  // gstreamer's voaacenc.
  {"vo_speech_mono_16000",        16000, 1, kFf,   kPcm,   0xeef6125e4611bf49},
  {"vo_castanet_stereo_44100",    44100, 2, kFf,   kPcm,   0xf4c9a6661baeab74},
};
// clang-format on

void PrintTo(const StreamCase &sc, std::ostream *os) { *os << sc.name; }

// Sample comparison: the references agree with each other to about 0.03
// LSB RMS; this decoder's transform, whose rotation factors come from
// single-precision recurrences, adds about 0.06 LSB.  The largest difference
// is one rounding step (ffmpeg also clips negatives to -32768, this decoder
// to -32767).
constexpr double kMaxRmsLsb = 0.15;
constexpr int kMaxDifferenceLsb = 1;
// Noise substitution: mean absolute band energy difference per frame,
// largest mean energy offset of one band, and largest difference of the
// inter-channel correlation of one band (shared noise correlates near 1,
// independent noise near 0).
constexpr double kMaxMeanBandDb = 0.5;
constexpr double kMaxBandBiasDb = 1.0;
constexpr double kMaxCorrelationDifference = 0.25;

class StreamTest : public ::testing::TestWithParam<StreamCase> {
 protected:
  void SetUp() override {
    stream_ = ReadFile(StreamPath(std::string(GetParam().name) + ".aac"));
    ASSERT_FALSE(stream_.empty()) << "missing stream " << GetParam().name;
  }
  std::vector<uint8_t> stream_;
};

TEST_P(StreamTest, DecodesEveryFrameWithItsOwnBytes) {
  const StreamCase &sc = GetParam();
  const adts::Split split = adts::SplitStream(stream_);
  ASSERT_EQ(split.trailing_bytes, 0u);
  ASSERT_GT(split.frames.size(), 2u);
  Decoder decoder;
  for (size_t i = 0; i < split.frames.size(); ++i) {
    const adts::Frame &f = split.frames[i];
    const uint8_t *data = stream_.data() + f.offset;
    aacdec::AdtsHeader h;
    ASSERT_TRUE(aacdec::ParseAdtsHeader(data, f.length, &h));
    const FrameResult r = decoder.Decode(data, f.length);
    SCOPED_TRACE("frame " + std::to_string(i));
    if (i < 2) {
      ASSERT_EQ(r.code, AACD_WARNING);
      ASSERT_EQ(r.error, AACD_WARN_STARTUP);
    } else {
      ASSERT_EQ(r.code, AACD_OK) << "error factor 0x" << std::hex << r.error;
      ASSERT_EQ(r.error, 0u);
    }
    EXPECT_EQ(r.bytes_used, f.length);
    EXPECT_EQ(r.pcm_bytes, kFrame * sizeof(int16_t));
    EXPECT_TRUE(r.pointers_ok);
    EXPECT_TRUE(r.guards_ok);
    EXPECT_EQ(r.info.sampling_rate, sc.rate);
    EXPECT_EQ(r.info.output_rate, sc.rate);
    EXPECT_EQ(r.info.frame_length, kFrame);
    EXPECT_EQ(r.info.channels, sc.channels);
    EXPECT_EQ(r.info.output_channels, sc.channels);
    EXPECT_EQ(r.info.channel_configuration,
              static_cast<uint16_t>(h.channel_configuration));
    EXPECT_EQ(r.info.crc_present, h.protection_absent ? 0 : 1);
    EXPECT_EQ(r.info.dual_mono, 0);
    // A PCE is adopted only where the stream carries one: channel
    // configuration 0 announces it in the first frame.
    EXPECT_EQ(r.info.pce_adopted,
              i == 0 && h.channel_configuration == 0 ? 1 : 0);
    if (sc.channels == 1) {
      const int16_t *silent = decoder.pcm(1);
      EXPECT_TRUE(std::all_of(silent, silent + kFrame,
                              [](int16_t s) { return s == 0; }));
    }
  }
}

TEST_P(StreamTest, MatchesReferencePcm) {
  const StreamCase &sc = GetParam();
  const bool faad = sc.reference == Reference::kFaad;
  Pcm ref;
  ASSERT_TRUE(ReadReference(
      StreamPath(std::string(sc.name) + (faad ? ".faad.flac" : ".flac")),
      &ref));
  // faad skips the first frame; it also writes mono as two equal channels.
  const size_t offset = faad ? kFrame : 0;
  ASSERT_TRUE(ref.channels == sc.channels || (faad && ref.channels == 2));
  ref.channels = std::min(ref.channels, sc.channels);
  const Decoded d = DecodeStream(stream_);
  for (const FrameResult &r : d.results) ASSERT_TRUE(r.succeeded());
  ASSERT_EQ(ref.frames() + offset, d.pcm[0].size());

  if (sc.compare == Compare::kBandEnergy) {
    const BandDifference diff = CompareBandEnergies(d, ref, offset);
    std::printf(
        "%s: band energy difference %.3f dB, worst band bias %.3f dB, "
        "worst correlation difference %.3f\n",
        sc.name, diff.mean_abs, diff.worst_bias, diff.worst_correlation);
    EXPECT_LE(diff.mean_abs, kMaxMeanBandDb);
    EXPECT_LE(diff.worst_bias, kMaxBandBiasDb)
        << "band " << diff.worst_band << " channel " << diff.worst_channel;
    EXPECT_LE(diff.worst_correlation, kMaxCorrelationDifference)
        << "band " << diff.worst_correlation_band;
    return;
  }
  const SampleDifference diff = CompareSamples(d, ref, offset);
  std::printf("%s: rms %.4f LSB, max %d LSB\n", sc.name, diff.rms, diff.max);
  EXPECT_LE(diff.rms, kMaxRmsLsb) << "worst:" << diff.worst_frames;
  EXPECT_LE(diff.max, kMaxDifferenceLsb)
      << "at frame " << diff.max_at / kFrame << " sample "
      << diff.max_at % kFrame << " channel " << diff.max_channel
      << "; worst:" << diff.worst_frames;
}

// The exact output, so that a change that moves a rounding anywhere in the
// decoder is noticed even when it stays within the reference tolerance.
TEST_P(StreamTest, PcmChecksumIsUnchanged) {
  const StreamCase &sc = GetParam();
  const Decoded d = DecodeStream(stream_);
  for (const FrameResult &r : d.results) ASSERT_TRUE(r.succeeded());
  const uint64_t sum = PcmChecksum(d, sc.channels);
  EXPECT_EQ(sum, sc.checksum) << sc.name << ": checksum 0x" << std::hex << sum;
}

// 32-bit output is the same signal at 65536 times the scale: each 16-bit
// sample is the 32-bit one rounded to 16 bits, except where 16 bits clip.
TEST_P(StreamTest, Pcm32AgreesWithPcm16) {
  Options options;
  options.pcm_32bit = true;
  const Decoded wide = DecodeStream(stream_, options);
  const Decoded narrow = DecodeStream(stream_);
  for (const FrameResult &r : wide.results) {
    ASSERT_TRUE(r.succeeded());
    ASSERT_EQ(r.pcm_bytes, kFrame * sizeof(int32_t));
    ASSERT_TRUE(r.pointers_ok);
    ASSERT_TRUE(r.guards_ok);
  }
  int mismatches = 0;
  for (int c = 0; c < 2; ++c) {
    for (size_t n = 0; n < narrow.pcm[c].size(); ++n) {
      const int64_t v32 = wide.pcm32[c][n];
      const int64_t v16 = narrow.pcm[c][n];
      const bool clipped = v32 >= 32767 * 65536 || v32 <= -32767 * 65536;
      const bool agree = clipped ? v16 == (v32 > 0 ? 32767 : -32767)
                                 : std::llabs(v32 - v16 * 65536) <= 32768;
      if (!agree && mismatches++ < 5) {
        ADD_FAILURE() << "channel " << c << " sample " << n << ": 32-bit "
                      << v32 << ", 16-bit " << v16;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTest, ::testing::ValuesIn(kStreams),
                         [](const auto &info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Input the decoder must refuse or survive.

std::vector<uint8_t> LoadStream(const char *name) {
  return ReadFile(StreamPath(std::string(name) + ".aac"));
}

// A frame cut short fails with 0x100 without touching the PCM buffers or
// the decoder's history: the frames before it are unaffected and the whole
// frame handed in afterwards decodes exactly as in an uncut stream.
TEST(StreamErrors, TruncatedLastFrameFailsAndKeepsHistory) {
  const std::vector<uint8_t> stream = LoadStream("music_stereo_44100");
  const std::vector<adts::Frame> frames = adts::SplitStream(stream).frames;
  ASSERT_GT(frames.size(), 3u);
  const Decoded full = DecodeStream(stream);
  const adts::Frame last = frames.back();
  const std::vector<adts::Frame> head(frames.begin(), frames.end() - 1);
  const size_t at = head.size() * kFrame;

  const size_t cut_sizes[] = {last.length - 1, last.length / 2,
                              aacdec::kAdtsHeaderBytes + 2};
  for (size_t size : cut_sizes) {
    SCOPED_TRACE("cut to " + std::to_string(size) + " of " +
                 std::to_string(last.length) + " bytes");
    Decoder decoder;
    const Decoded partial = DecodeFrames(decoder, stream, head);
    for (int c = 0; c < 2; ++c) {
      EXPECT_TRUE(std::equal(partial.pcm[c].begin(), partial.pcm[c].end(),
                             full.pcm[c].begin()));
    }
    const FrameResult cut = decoder.Decode(stream.data() + last.offset, size);
    EXPECT_EQ(cut.code, AACD_ERROR);
    EXPECT_EQ(cut.error, AACD_ERR_INPUT_EXHAUSTED);
    EXPECT_TRUE(cut.pcm_untouched);

    const FrameResult whole =
        decoder.Decode(stream.data() + last.offset, last.length);
    ASSERT_EQ(whole.code, AACD_OK);
    for (int c = 0; c < 2; ++c) {
      EXPECT_TRUE(std::equal(decoder.pcm(c), decoder.pcm(c) + kFrame,
                             full.pcm[c].begin() + static_cast<long>(at)));
    }
  }
}

// Profiles other than Low Complexity and the 7350 Hz rate index are refused
// in the header, more than two channels in the channel element parser; for
// every frame, with the PCM buffers left alone.
TEST(StreamErrors, RefusesOtherProfilesRatesAndLayouts) {
  const struct {
    const char *name;
    uint32_t error;
  } cases[] = {
      {"main_profile_44100", AACD_ERR_HEADER},
      {"ltp_profile_44100", AACD_ERR_HEADER},
      {"rate_7350", AACD_ERR_HEADER},
      {"surround_3ch_48000", AACD_ERR_SYNTAX},  // SCE + CPE
      {"surround_6ch_48000", AACD_ERR_SYNTAX},  // SCE + 2 CPE + LFE
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> stream = LoadStream(c.name);
    const std::vector<adts::Frame> frames = adts::SplitStream(stream).frames;
    ASSERT_FALSE(frames.empty());
    Decoder decoder;
    for (const adts::Frame &f : frames) {
      const FrameResult r = decoder.Decode(stream.data() + f.offset, f.length);
      EXPECT_EQ(r.code, AACD_ERROR);
      EXPECT_EQ(r.error, c.error);
      EXPECT_TRUE(r.pcm_untouched);
    }
  }
}

// Two single channel elements per frame (spliced from two mono streams,
// tags 0 and 1, their order swapped every other frame): each element keeps
// its output channel by its tag, and each channel is exactly the decoding
// of its mono stream alone.
TEST(StreamLayouts, DualMonoKeepsEachElementOnItsChannel) {
  const std::vector<uint8_t> stream = LoadStream("dual_mono_44100");
  const Decoded dual = DecodeStream(stream);
  const Decoded first = DecodeStream(LoadStream("sine_mono_44100"));
  const Decoded second = DecodeStream(LoadStream("clicks_mono_44100"));
  ASSERT_EQ(dual.results.size(), first.results.size());
  for (size_t i = 0; i < dual.results.size(); ++i) {
    const FrameResult &r = dual.results[i];
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_TRUE(r.succeeded()) << "error factor 0x" << std::hex << r.error;
    EXPECT_EQ(r.info.channels, 2);
    EXPECT_EQ(r.info.dual_mono, 1);
    EXPECT_EQ(r.info.dual_mono_tags, 0x10);  // channel 0: tag 0, 1: tag 1
  }
  EXPECT_EQ(dual.pcm[0], first.pcm[0]);
  EXPECT_EQ(dual.pcm[1], second.pcm[0]);
}

// A data stream element after the channel pair of every frame, with byte
// alignment at an arbitrary bit position: its bytes reach the caller and
// the PCM is exactly that of the stream without it.
TEST(StreamLayouts, DataStreamElementsReachTheCaller) {
  const Decoded with = DecodeStream(LoadStream("dse_stereo_44100"));
  const Decoded without = DecodeStream(LoadStream("music_stereo_44100"));
  ASSERT_EQ(with.results.size(), without.results.size());
  for (size_t i = 0; i < with.results.size(); ++i) {
    const FrameResult &r = with.results[i];
    SCOPED_TRACE("frame " + std::to_string(i));
    ASSERT_TRUE(r.succeeded()) << "error factor 0x" << std::hex << r.error;
    ASSERT_EQ(r.info.dse_used, 1);
    EXPECT_EQ(r.info.dse_tag[0], 5);
    ASSERT_EQ(r.data_streams.size(), 1u);
    EXPECT_EQ(r.data_streams[0], "frame " + std::to_string(i));
  }
  EXPECT_EQ(with.pcm[0], without.pcm[0]);
  EXPECT_EQ(with.pcm[1], without.pcm[1]);
}

// Once a frame has been completed the rate is fixed: every 48000 Hz frame
// after the 44100 Hz part fails until re-initialisation, after which the
// 48000 Hz part decodes as it does on its own.
TEST(StreamErrors, RateChangeFailsUntilReinitialised) {
  const std::vector<uint8_t> stream = LoadStream("rate_switch_44100_48000");
  const std::vector<uint8_t> tail = LoadStream("rate_switch_tail_48000");
  const std::vector<adts::Frame> frames = adts::SplitStream(stream).frames;
  std::vector<adts::Frame> part44, part48;
  for (const adts::Frame &f : frames) {
    (f.header.sampling_frequency_index == 4 ? part44 : part48).push_back(f);
  }
  ASSERT_FALSE(part44.empty());
  ASSERT_EQ(part48.size(), adts::SplitStream(tail).frames.size());
  ASSERT_EQ(part48.front().offset, part44.back().offset + part44.back().length);

  Decoder decoder;
  for (const FrameResult &r : DecodeFrames(decoder, stream, part44).results) {
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.info.sampling_rate, 44100u);
  }
  for (const adts::Frame &f : part48) {
    const FrameResult r = decoder.Decode(stream.data() + f.offset, f.length);
    EXPECT_EQ(r.code, AACD_ERROR);
    EXPECT_EQ(r.error, AACD_ERR_RATE_CHANGED);
    EXPECT_TRUE(r.pcm_untouched);
  }
  ASSERT_EQ(decoder.Init(), AACD_OK);
  const Decoded after = DecodeFrames(decoder, stream, part48);
  const Decoded alone = DecodeStream(tail);
  for (const FrameResult &r : after.results) {
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.info.sampling_rate, 48000u);
  }
  EXPECT_EQ(after.pcm[0], alone.pcm[0]);
}

// ---------------------------------------------------------------------------
// The same streams through the other ways of calling the decoder.

Decoded DecodeNamed(const char *name, const Options &options = Options()) {
  return DecodeStream(LoadStream(name), options);
}

const char *const kOptionStreams[] = {
    "sine_mono_44100",         "music_stereo_96000",
    "speech_mono_8000",        "castanet_stereo_44100_tns",
    "is_stereo_48000",         "pns_shared_stereo_48000",
    "pce_stereo_48000",        "dse_stereo_44100",
    "vo_castanet_stereo_44100"};

// Bare raw data blocks with the rate from the caller, also starting at
// every bit offset of the first byte, decode exactly like ADTS frames.
TEST(DecodeOptions, RawDataBlocksDecodeLikeAdts) {
  for (const char *name : kOptionStreams) {
    const Decoded adts = DecodeNamed(name);
    for (uint32_t bit_offset = 0; bit_offset < 8; ++bit_offset) {
      SCOPED_TRACE(std::string(name) + " bit offset " +
                   std::to_string(bit_offset));
      Options options;
      options.raw_input = true;
      options.bit_offset = bit_offset;
      const std::vector<uint8_t> stream = LoadStream(name);
      const auto frames = adts::SplitStream(stream).frames;
      const Decoded raw = DecodeStream(stream, options);
      for (size_t i = 0; i < raw.results.size(); ++i) {
        const FrameResult &r = raw.results[i];
        ASSERT_TRUE(r.succeeded())
            << "frame " << i << " error factor 0x" << std::hex << r.error;
        // The bytes the block touched: the partly used first byte counts.
        EXPECT_EQ(r.bytes_used, frames[i].length - aacdec::kAdtsHeaderBytes +
                                    (bit_offset ? 1 : 0));
        EXPECT_EQ(r.info.channel_configuration, 0);
        EXPECT_EQ(r.info.sampling_rate, adts.results[i].info.sampling_rate);
      }
      EXPECT_EQ(raw.pcm[0], adts.pcm[0]);
      EXPECT_EQ(raw.pcm[1], adts.pcm[1]);
    }
  }
}

// ADTS frames starting at every bit offset of the first byte decode like
// aligned ones: the frame-length check counts from the frame's first bit,
// and the byte count is the frame's length, so that a caller handing in a
// whole stream that starts at that offset walks it frame by frame by
// continuing at next_data with the same offset.
TEST(DecodeOptions, AdtsFramesAtEveryBitOffset) {
  for (const char *name : kOptionStreams) {
    const Decoded aligned = DecodeNamed(name);
    const std::vector<uint8_t> stream = LoadStream(name);
    const auto frames = adts::SplitStream(stream).frames;
    for (uint32_t bit_offset = 1; bit_offset < 8; ++bit_offset) {
      SCOPED_TRACE(std::string(name) + " bit offset " +
                   std::to_string(bit_offset));
      Options options;
      options.bit_offset = bit_offset;
      // Each frame on its own, shifted by the offset.
      const Decoded shifted = DecodeStream(stream, options);
      for (size_t i = 0; i < shifted.results.size(); ++i) {
        const FrameResult &r = shifted.results[i];
        ASSERT_TRUE(r.succeeded())
            << "frame " << i << " error factor 0x" << std::hex << r.error;
        EXPECT_EQ(r.bytes_used, frames[i].length);
      }
      EXPECT_EQ(shifted.pcm[0], aligned.pcm[0]);
      EXPECT_EQ(shifted.pcm[1], aligned.pcm[1]);
      // The whole stream shifted, all unread bytes at every call.
      const std::vector<uint8_t> whole =
          ShiftedByBits(stream.data(), stream.size(), bit_offset);
      Decoder decoder(options);
      Decoded walked;
      size_t pos = 0;
      for (size_t i = 0; i < frames.size(); ++i) {
        const FrameResult r = decoder.DecodeUnit(
            std::vector<uint8_t>(whole.begin() + static_cast<long>(pos),
                                 whole.end()),
            0);
        ASSERT_TRUE(r.succeeded()) << "chained frame " << i
                                   << " error factor 0x" << std::hex << r.error;
        ASSERT_EQ(r.bytes_used, frames[i].length);
        EXPECT_TRUE(r.pointers_ok);
        AppendFrame(decoder, true, &walked);
        pos += r.bytes_used;
      }
      EXPECT_EQ(walked.pcm[0], aligned.pcm[0]);
      EXPECT_EQ(walked.pcm[1], aligned.pcm[1]);
    }
  }
}

// A caller that hands in all the unread bytes at every call and advances
// by bytes_used walks the stream frame by frame, to the same PCM.
TEST(DecodeOptions, WholeBufferInputAdvancesByBytesUsed) {
  for (const char *name : kOptionStreams) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> stream = LoadStream(name);
    const auto frames = adts::SplitStream(stream).frames;
    const Decoded framed = DecodeStream(stream);
    Decoder decoder;
    Decoded walked;
    size_t pos = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      ASSERT_EQ(pos, frames[i].offset);
      const FrameResult r =
          decoder.Decode(stream.data() + pos, stream.size() - pos);
      ASSERT_TRUE(r.succeeded())
          << "frame " << i << " error factor 0x" << std::hex << r.error;
      ASSERT_EQ(r.bytes_used, frames[i].length);
      AppendFrame(decoder, true, &walked);
      pos += r.bytes_used;
    }
    EXPECT_EQ(walked.pcm[0], framed.pcm[0]);
    EXPECT_EQ(walked.pcm[1], framed.pcm[1]);
  }
}

// Samples that differ from the plain decoding scaled by the channel's gain
// by more than the two roundings allow (half an LSB of the scaled output
// and half an LSB of the plain one, times the gain); samples that clip in
// either are skipped.
int ScaledMismatches(const Decoded &scaled, const Decoded &plain,
                     const double gain[2]) {
  int mismatches = 0;
  for (int c = 0; c < 2; ++c) {
    const double bound = 0.5 + 0.5 * gain[c] + 1e-3;
    for (size_t n = 0; n < plain.pcm[c].size(); ++n) {
      const double expected = gain[c] * plain.pcm[c][n];
      if (std::abs(plain.pcm[c][n]) == 32767 || std::fabs(expected) >= 32767) {
        continue;
      }
      if (std::fabs(scaled.pcm[c][n] - expected) > bound) ++mismatches;
    }
  }
  return mismatches;
}

// Dynamic range control without dynamic range information in the stream:
// with the target level equal to the program level nothing changes; with a
// program 28 quarter-dB steps above the target every sample is scaled by
// 0.5^(28/24), within the rounding of both outputs.
TEST(DecodeOptions, DrcNormalisesTheProgramLevel) {
  const double factor = std::pow(0.5, 28.0 / 24.0);
  for (const char *name : kOptionStreams) {
    SCOPED_TRACE(name);
    const Decoded plain = DecodeNamed(name);
    Options same;
    same.drc = true;
    same.drc_target_level = 108;
    same.drc_prog_ref_level = 108;
    const Decoded unchanged = DecodeNamed(name, same);
    EXPECT_EQ(unchanged.pcm[0], plain.pcm[0]);
    EXPECT_EQ(unchanged.pcm[1], plain.pcm[1]);

    Options louder = same;
    louder.drc_prog_ref_level = 80;
    const Decoded scaled = DecodeNamed(name, louder);
    const double gain[2] = {factor, factor};
    EXPECT_EQ(ScaledMismatches(scaled, plain, gain), 0);
  }
}

// Dynamic range information in every frame (spliced by adts_tool.py) at
// full cut and boost: one record for both channels, cut 24 with a program
// level 28 steps above the target (gain 2^-1 * 2^(-28/24)), and two records
// that exclude each other's channel, cut 12 and boost 12 (gains 2^-0.5 and
// 2^0.5).  Without DRC the fill elements are skipped and nothing changes.
TEST(DecodeOptions, DrcInformationScalesEachChannel) {
  const struct {
    const char *stream;
    const char *plain;
    double gain[2];
  } cases[] = {
      {"drc_stereo_44100",
       "music_stereo_44100",
       {0.5 * std::pow(0.5, 28.0 / 24.0), 0.5 * std::pow(0.5, 28.0 / 24.0)}},
      {"drc_split_stereo_48000",
       "music_stereo_48000",
       {std::pow(2.0, -0.5), std::pow(2.0, 0.5)}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stream);
    const Decoded plain = DecodeNamed(c.plain);
    const Decoded skipped = DecodeNamed(c.stream);
    EXPECT_EQ(skipped.pcm[0], plain.pcm[0]);
    EXPECT_EQ(skipped.pcm[1], plain.pcm[1]);

    Options options;
    options.drc = true;
    options.drc_target_level = 108;
    options.drc_prog_ref_level = 108;
    options.drc_cut = 0x7FFFFF;
    options.drc_boost = 0x7FFFFF;
    const Decoded scaled = DecodeNamed(c.stream, options);
    for (const FrameResult &r : scaled.results) {
      ASSERT_TRUE(r.succeeded()) << "error factor 0x" << std::hex << r.error;
      EXPECT_NE(r.error, AACD_WARN_DRC);
    }
    EXPECT_EQ(ScaledMismatches(scaled, plain, c.gain), 0);
  }
}

// A program configuration element in the stream can be ignored: the frame
// decodes with the implicit layout, to the same PCM.
TEST(DecodeOptions, IgnoredStreamPceKeepsTheOutput) {
  Options options;
  options.ignore_stream_pce = true;
  const Decoded ignored = DecodeNamed("pce_stereo_48000", options);
  const Decoded adopted = DecodeNamed("pce_stereo_48000");
  ASSERT_FALSE(ignored.results.empty());
  for (const FrameResult &r : ignored.results) {
    ASSERT_TRUE(r.succeeded()) << "error factor 0x" << std::hex << r.error;
    EXPECT_EQ(r.info.pce_adopted, 0);
  }
  EXPECT_EQ(adopted.results[0].info.pce_adopted, 1);
  EXPECT_EQ(ignored.pcm[0], adopted.pcm[0]);
  EXPECT_EQ(ignored.pcm[1], adopted.pcm[1]);
}

// A channel layout that changes between frames (two streams at the same
// rate, one after the other) fails every frame of the new layout until
// re-initialisation, after which the second stream decodes as on its own.
TEST(StreamErrors, LayoutChangeFailsUntilReinitialised) {
  const struct {
    const char *first;
    const char *second;
  } cases[] = {{"sine_mono_44100", "music_stereo_44100"},
               {"music_stereo_44100", "clicks_mono_44100"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.first) + " then " + c.second);
    const std::vector<uint8_t> first = LoadStream(c.first);
    const std::vector<uint8_t> second = LoadStream(c.second);
    const auto second_frames = adts::SplitStream(second).frames;
    Decoder decoder;
    for (const FrameResult &r :
         DecodeFrames(decoder, first, adts::SplitStream(first).frames)
             .results) {
      ASSERT_TRUE(r.succeeded());
    }
    for (const adts::Frame &f : second_frames) {
      const FrameResult r = decoder.Decode(second.data() + f.offset, f.length);
      EXPECT_EQ(r.code, AACD_ERROR);
      EXPECT_EQ(r.error, AACD_ERR_LAYOUT_CHANGED);
      EXPECT_TRUE(r.pcm_untouched);
    }
    ASSERT_EQ(decoder.Init(), AACD_OK);
    const Decoded after = DecodeFrames(decoder, second, second_frames);
    const Decoded alone = DecodeStream(second);
    EXPECT_EQ(after.pcm[0], alone.pcm[0]);
    EXPECT_EQ(after.pcm[1], alone.pcm[1]);
  }
}

// ---------------------------------------------------------------------------
// ADTS CRC over real streams (crc_check computed by adts_tool.py).

const struct {
  const char *protected_stream;
  const char *plain_stream;
} kCrcStreams[] = {
    {"crc_speech_mono_8000", "speech_mono_8000"},
    {"crc_dse_stereo_44100", "dse_stereo_44100"},
    {"crc_castanet_stereo_44100", "castanet_stereo_44100_notns"},
    {"crc_pce_stereo_48000", "pce_stereo_48000"},
};

// Every frame's crc_check matches: no warning, and the same PCM as the
// stream without protection.
TEST(CrcProtection, ProtectedStreamsDecodeWithoutWarning) {
  for (const auto &c : kCrcStreams) {
    SCOPED_TRACE(c.protected_stream);
    const std::vector<uint8_t> stream = LoadStream(c.protected_stream);
    const auto frames = adts::SplitStream(stream).frames;
    const Decoded protected_pcm = DecodeStream(stream);
    const Decoded plain = DecodeNamed(c.plain_stream);
    ASSERT_EQ(protected_pcm.results.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const FrameResult &r = protected_pcm.results[i];
      SCOPED_TRACE("frame " + std::to_string(i));
      ASSERT_FALSE(frames[i].header.protection_absent);
      EXPECT_EQ(r.code, i < 2 ? AACD_WARNING : AACD_OK);
      EXPECT_EQ(r.error, i < 2 ? AACD_WARN_STARTUP : 0u);
      EXPECT_EQ(r.info.crc_present, 1);
      EXPECT_EQ(r.bytes_used, frames[i].length);
    }
    EXPECT_EQ(protected_pcm.pcm[0], plain.pcm[0]);
    EXPECT_EQ(protected_pcm.pcm[1], plain.pcm[1]);
  }
}

// A flipped bit that the decoder otherwise ignores: in crc_check, in the
// header's private bit, in a data stream payload (all covered by the CRC:
// warning 0x200000, frame decoded as before), or in the encoder's fill
// element that opens frame 0 (not covered: no warning).
TEST(CrcProtection, FlippedBitsWarnOnlyInsideProtectedRegions) {
  const std::vector<uint8_t> stream = LoadStream("crc_dse_stereo_44100");
  const auto frames = adts::SplitStream(stream).frames;
  const Decoded clean = DecodeStream(stream);
  ASSERT_GT(frames.size(), 3u);
  // Frame 0's raw data block opens with a fill element (id 6, count 15 and
  // an escape byte) whose payload bytes after the first are skipped data.
  const uint8_t *frame0 = stream.data() + frames[0].offset;
  ASSERT_EQ(frame0[9] >> 1, (6 << 4) | 15);
  const size_t fill_byte = 9 + 7;

  enum Where { kCrcCheck, kPrivateBit, kDataStream, kFillElement };
  const struct {
    Where where;
    bool warns;
  } cases[] = {{kCrcCheck, true},
               {kPrivateBit, true},
               {kDataStream, true},
               {kFillElement, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE("case " + std::to_string(c.where));
    Decoder decoder;
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      std::vector<uint8_t> unit(
          stream.begin() + frames[i].offset,
          stream.begin() + frames[i].offset + frames[i].length);
      const std::string payload = "frame " + std::to_string(i);
      const auto dse =
          std::search(unit.begin(), unit.end(), payload.begin(), payload.end());
      ASSERT_NE(dse, unit.end());
      bool flipped = true;
      switch (c.where) {
        case kCrcCheck:
          unit[8] ^= 0x10;
          break;
        case kPrivateBit:
          unit[2] ^= 0x02;
          break;
        case kDataStream:
          *dse ^= 0x01;
          break;
        case kFillElement:
          flipped = i == 0;
          if (flipped) unit[fill_byte] ^= 0x01;
          break;
      }
      const FrameResult r = decoder.Decode(unit.data(), unit.size());
      const bool warning = flipped && c.warns;
      ASSERT_EQ(r.code, warning || i < 2 ? AACD_WARNING : AACD_OK);
      EXPECT_EQ(r.error, warning ? AACD_WARN_CRC
                         : i < 2 ? AACD_WARN_STARTUP
                                 : 0u);
      EXPECT_TRUE(std::equal(decoder.pcm(0), decoder.pcm(0) + kFrame,
                             clean.pcm[0].begin() + i * kFrame));
      EXPECT_TRUE(std::equal(decoder.pcm(1), decoder.pcm(1) + kFrame,
                             clean.pcm[1].begin() + i * kFrame));
    }
  }
}

// Deterministic pseudo-random numbers for the corruption test.
struct Lcg {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  size_t Below(size_t n) { return n ? Next() % n : 0; }
};

enum class Damage { kFlipOneBit, kFlipBytes, kOverwriteRun, kCutShort };

std::vector<uint8_t> Corrupt(const uint8_t *data, size_t size, Damage damage,
                             Lcg &rng) {
  std::vector<uint8_t> unit(data, data + size);
  switch (damage) {
    case Damage::kFlipOneBit:
      unit[rng.Below(size)] ^= static_cast<uint8_t>(1u << rng.Below(8));
      break;
    case Damage::kFlipBytes:
      for (int i = 0; i < 8; ++i) {
        const size_t at = aacdec::kAdtsHeaderBytes +
                          rng.Below(size - aacdec::kAdtsHeaderBytes);
        unit[at] ^= static_cast<uint8_t>(1 + rng.Below(255));
      }
      break;
    case Damage::kOverwriteRun: {
      const size_t at =
          aacdec::kAdtsHeaderBytes + rng.Below(size - aacdec::kAdtsHeaderBytes);
      const size_t run = std::min(size - at, 1 + rng.Below(32));
      for (size_t i = 0; i < run; ++i) {
        unit[at + i] = static_cast<uint8_t>(rng.Next());
      }
      break;
    }
    case Damage::kCutShort:
      unit.resize(1 + rng.Below(size - 1));
      break;
  }
  return unit;
}

// Damaged frames either fail or decode, never crash, never write past the
// PCM buffers, never claim more bytes than they were given, and never leave
// the PCM buffers written on failure.  Re-initialisation then restores the
// exact output of a fresh instance.
TEST(StreamErrors, DamagedFramesFailOrDecodeSafely) {
  const char *names[] = {
      "music_stereo_44100",        "clicks_mono_44100",
      "castanet_stereo_44100_tns", "is_stereo_48000",
      "pns_stereo_48000",          "pns_shared_stereo_48000",
      "pce_stereo_48000",          "dual_mono_44100",
      "dse_stereo_44100",          "vo_castanet_stereo_44100",
      "crc_dse_stereo_44100",      "crc_castanet_stereo_44100",
      "drc_split_stereo_48000"};
  // Dynamic range control on, so that damaged fill elements reach its
  // parser too.
  Options options;
  options.drc = true;
  options.drc_target_level = 100;
  options.drc_prog_ref_level = 108;
  options.drc_cut = 0x7FFFFF;
  options.drc_boost = 0x400000;
  const Damage damages[] = {Damage::kFlipOneBit, Damage::kFlipBytes,
                            Damage::kOverwriteRun, Damage::kCutShort};
  Lcg rng{12345};
  for (const char *name : names) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> stream = LoadStream(name);
    const std::vector<adts::Frame> frames = adts::SplitStream(stream).frames;
    ASSERT_FALSE(frames.empty());
    Decoder decoder(options);
    int failed = 0, decoded = 0;
    for (int round = 0; round < 3; ++round) {
      for (Damage damage : damages) {
        for (size_t i = 0; i < frames.size(); ++i) {
          const adts::Frame &f = frames[i];
          const std::vector<uint8_t> unit =
              Corrupt(stream.data() + f.offset, f.length, damage, rng);
          const FrameResult r = decoder.Decode(unit.data(), unit.size());
          ASSERT_TRUE(r.code == AACD_OK || r.code == AACD_ERROR ||
                      r.code == AACD_WARNING)
              << "frame " << i << " result " << r.code;
          ASSERT_TRUE(r.guards_ok) << "frame " << i;
          if (r.succeeded()) {
            ++decoded;
            ASSERT_LE(r.bytes_used, unit.size()) << "frame " << i;
            ASSERT_TRUE(r.pointers_ok) << "frame " << i;
          } else {
            ++failed;
            ASSERT_TRUE(r.pcm_untouched) << "frame " << i;
          }
        }
      }
    }
    std::printf("%s: %d damaged frames failed, %d decoded\n", name, failed,
                decoded);
    ASSERT_EQ(decoder.Init(), AACD_OK);
    const Decoded clean = DecodeFrames(decoder, stream, frames);
    EXPECT_EQ(PcmChecksum(clean, 2),
              PcmChecksum(DecodeStream(stream, options), 2));
  }
}

}  // namespace
