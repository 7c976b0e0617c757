// SPDX-License-Identifier: BSD-2-Clause
// Benchmarks of libaaclc.
//
//   Decode/<stream>     one aacd_Decode call (one frame) per iteration,
//                       through the public interface; x_realtime is seconds
//                       of audio decoded per second.
//   Stages/<stream>     the same frames, driven through the decoder's own
//                       stage entry points (the parser, the steps of the
//                       reconstruction driver, the decode call's PCM
//                       conversion) in the order of the decode call, with the
//                       time of each stage as a counter in microseconds per
//                       frame (header and parse with Huffman decoding and
//                       inverse quantisation; M/S, noise substitution and
//                       intensity stereo; TNS; filterbank; PCM conversion),
//                       and the stream's profile (short windows, TNS, M/S,
//                       noise and intensity bands) so that its mixture of
//                       tools is visible.
//   ITransform/N, Filterbank/<sequence>, PcmConvert16
//                       the kernels alone, on fixed data, on the code path
//                       the decoder chose.
//   Portable/<stream>   Decode on the portable code path where the processor
//                       has a faster one (cpu_path.h), to show its gain.
//   Instances/<stream>  one instance per thread, 1, 2, 4 ... threads up to
//                       the machine's cores; x_realtime is the aggregate.
//
// The streams are made by bench/make-bench-streams.sh into the build
// directory; --stream_dir=DIR reads them from elsewhere.  Besides mean,
// median and deviation, repetitions (--benchmark_repetitions=N) report the
// minimum, the figure least disturbed by other work on the machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tools/adts_header.h"
#include "aacd_state.h"
#include "bitreader.h"
#include "bitstream/adts_header.h"
#include "cpu_path.h"
#include "decode_call.h"
#include "filterbank/imdct.h"
#include "filterbank/window_overlap.h"
#include "frame_parser.h"
#include "frame_reconstruct.h"
#include "spectral/ics_info.h"

namespace {

constexpr int kFrameSamples = 1024;

// ---------------------------------------------------------------------------
// Streams

struct Frame {
  size_t offset;
  uint32_t size;
};

struct Stream {
  std::string name;
  std::vector<uint8_t> bytes;
  std::vector<Frame> frames;
  uint32_t rate = 0;
  int channels = 0;
  double seconds_per_frame() const {
    return static_cast<double>(kFrameSamples) / static_cast<double>(rate);
  }
};

// Splits an ADTS stream at its frame lengths; false when it is not one.
bool SplitAdts(Stream *s) {
  const std::vector<uint8_t> &b = s->bytes;
  size_t at = 0;
  while (at + aacdec::kAdtsHeaderBytes <= b.size()) {
    aacdec::AdtsHeader h;
    if (!aacdec::ParseAdtsHeader(b.data() + at, b.size() - at, &h) ||
        h.frame_length > b.size() - at) {
      return false;
    }
    if (s->frames.empty()) {
      s->rate = aacdec::AdtsSamplingRate(h.sampling_frequency_index);
      s->channels = h.channel_configuration;
    }
    s->frames.push_back({at, static_cast<uint32_t>(h.frame_length)});
    at += h.frame_length;
  }
  return !s->frames.empty() && at == b.size();
}

bool LoadStream(const std::string &dir, const std::string &name, Stream *s) {
  std::ifstream in(dir + "/" + name + ".aac", std::ios::binary);
  if (!in) return false;
  s->name = name;
  s->bytes.assign(std::istreambuf_iterator<char>(in),
                  std::istreambuf_iterator<char>());
  return SplitAdts(s);
}

// ---------------------------------------------------------------------------
// One decoder instance with its memory

class Decoder {
 public:
  Decoder()
      : instance_(AACD_INSTANCE_SIZE_NO_DRC / sizeof(CacheLine) + 1),
        work_(AACD_WORK_SIZE / sizeof(CacheLine) + 1) {
    handle_ = {instance_.data(), work_.data()};
    aacd_init_param param{};
    param.memory_mode = 1;
    ok_ = aacd_Init(&handle_, &param) == AACD_OK;
  }

  bool ok() const { return ok_; }

  bool Decode(const uint8_t *data, uint32_t size) {
    aacd_decode_param param{};
    void *pcm[2] = {pcm_[0].data(), pcm_[1].data()};
    void *pcm_end[2] = {nullptr, nullptr};
    aacd_input_stream input{};
    input.data = data;
    input.size = size;
    input.pcm = pcm;
    input.pcm_capacity = sizeof(pcm_[0]);
    aacd_stream_info info;
    aacd_pcm_output output{};
    output.pcm_end = pcm_end;
    const int32_t result =
        aacd_Decode(&handle_, &param, &input, &info, &output);
    return result == AACD_OK || result == AACD_WARNING;
  }

  aacd_dec_state *state() {
    return &reinterpret_cast<aacd_instance *>(instance_.data())->state;
  }
  void set_cpu_path(uint32_t path) { state()->config.cpu_path = path; }
  float *work() { return reinterpret_cast<float *>(work_.data()); }
  int16_t *pcm(int channel) { return pcm_[channel & 1].data(); }

 private:
  // Whole cache lines, as aacdec allocates them: the figures must not
  // depend on where the heap places the blocks.
  struct alignas(64) CacheLine {
    uint8_t bytes[64];
  };
  std::vector<CacheLine> instance_;
  std::vector<CacheLine> work_;
  aacd_handle handle_{};
  alignas(64) std::array<std::array<int16_t, kFrameSamples>, 2> pcm_{};
  bool ok_ = false;
};

// ---------------------------------------------------------------------------
// The decode call's steps through the stage functions

using Clock = std::chrono::steady_clock;

struct StageTimes {
  double parse = 0;   // header, frame parser, Huffman, inverse quantisation
  double stereo = 0;  // M/S, noise substitution, intensity stereo
  double tns = 0;
  double filterbank = 0;  // with the DRC gains, when configured
  double pcm = 0;
};

struct Profile {
  long channel_frames = 0;
  long short_windows = 0;  // channel frames with eight short windows
  long tns = 0;            // channel frames with a TNS filter
  long ms = 0;             // channel pairs with M/S
  long noise_bands = 0;
  long intensity_bands = 0;
};

// Times the intervals between laps.
class Laps {
 public:
  Laps() : last_(Clock::now()) {}
  void Lap(double *total_us) {
    const Clock::time_point now = Clock::now();
    *total_us += std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
  }

 private:
  Clock::time_point last_;
};

int SlotIndex(int32_t value) { return value == 1 ? 1 : 0; }

const aacd_ics_info *Template(const aacd_dec_state *s, int slot) {
  return s->templates.ics_template[s->side.window_sequence[slot] & 3];
}

void CountProfile(const aacd_dec_state *s, Profile *p) {
  for (int i = 0; i < 2; ++i) {
    const aacd_channel_slot &slot = s->mc_info.slot[i];
    if (!slot.present) continue;
    const int c = SlotIndex(slot.info_slot);
    const aacd_ics_info *ics = Template(s, c);
    ++p->channel_frames;
    if (s->side.window_sequence[c] == AACD_EIGHT_SHORT_SEQUENCE)
      ++p->short_windows;
    bool tns = false;
    for (int w = 0; w < s->tns[i].num_windows && w < 8; ++w) {
      tns = tns || s->tns[i].window[w].n_filt > 0;
    }
    if (tns) ++p->tns;
    if (slot.is_cpe && slot.is_left && s->side.ms_mask_present[c] != 0) ++p->ms;
    const int bands = ics->num_swb[0] * ics->num_window_groups;
    for (int b = 0; b < bands && b < 128; ++b) {
      const uint8_t cb = s->sfb_cb[i][b];
      if (cb == AACD_NOISE_HCB || cb == AACD_SHARED_NOISE_HCB) {
        ++p->noise_bands;
      }
      if (cb == AACD_INTENSITY_HCB || cb == AACD_INTENSITY_HCB2) {
        ++p->intensity_bands;
      }
    }
  }
}

// What aacd_Decode does for a valid ADTS frame, stage by stage; PCM in the
// decoder's buffers.
bool DecodeByStages(Decoder *d, const uint8_t *data, uint32_t size,
                    StageTimes *t, Profile *profile) {
  aacd_dec_state *s = d->state();
  Laps laps;
  s->work = d->work();
  aacd_bitinput_ctx *reader = aacd_bitinput_create(s);
  s->bitinput = reader;
  aacd_bitinput_set_input_buffer(reader, data, size, 0);
  reader->adts = 1;
  if (aacd_bitinput_getNextBlock(reader, s) != 0) return false;
  aacd_decoder_setupParameters(s, s->mc_info.sampling_frequency_index);
  aacd_dse_list dse{};
  if (aacd_dec_parse(s, &dse) <= 0 || reader->end_of_input != 0) return false;
  laps.Lap(&t->parse);

  if (profile != nullptr) {
    // Counting the stream's features is the benchmark's own work: its time
    // goes to no stage.
    CountProfile(s, profile);
    double not_a_stage = 0.0;
    laps.Lap(&not_a_stage);
  }
  aacd::PrepareReconstruction(s);
  aacd::JointStereo(s);
  laps.Lap(&t->stereo);
  for (int i = 0; i < 2; ++i) {
    if (!s->mc_info.slot[i].present) continue;
    aacd::ChannelTns(s, i);
    laps.Lap(&t->tns);
    aacd::ChannelSynthesis(s, i);
    laps.Lap(&t->filterbank);
  }
  int k = 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (s->mc_info.slot[slot].present) {
      aacd::ConvertPcm16(*s, s->time_out[slot], d->pcm(k++), kFrameSamples);
    }
  }
  for (; k < 2; ++k) aacd::ConvertPcm16(*s, nullptr, d->pcm(k), kFrameSamples);
  laps.Lap(&t->pcm);
  aacd_bitinput_resetCounter(reader);
  s->frame_count++;
  return true;
}

// ---------------------------------------------------------------------------
// Benchmarks

std::vector<std::unique_ptr<Stream>> g_streams;

void SetRealtime(benchmark::State &state, const Stream &s) {
  const double frames = static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(
      frames * s.seconds_per_frame(), benchmark::Counter::kIsRate);
}

void BM_Decode(benchmark::State &state, const Stream *s, uint32_t cpu_path) {
  Decoder d;
  d.set_cpu_path(cpu_path);
  size_t i = 0;
  for (auto _ : state) {
    const Frame &f = s->frames[i];
    if (!d.Decode(s->bytes.data() + f.offset, f.size)) {
      state.SkipWithError("a frame failed to decode");
      break;
    }
    benchmark::DoNotOptimize(d.pcm(0)[0]);
    if (++i == s->frames.size()) i = 0;
  }
  SetRealtime(state, *s);
}

// Checks that the stage driver reproduces aacd_Decode's PCM exactly, so that
// its stage times describe the real decoder.
bool StagesMatchDecodeCall(const Stream &s) {
  Decoder by_call;
  Decoder by_stages;
  StageTimes t;
  for (const Frame &f : s.frames) {
    const uint8_t *data = s.bytes.data() + f.offset;
    if (!by_call.Decode(data, f.size)) return false;
    if (!DecodeByStages(&by_stages, data, f.size, &t, nullptr)) return false;
    for (int c = 0; c < 2; ++c) {
      if (std::memcmp(by_call.pcm(c), by_stages.pcm(c),
                      kFrameSamples * sizeof(int16_t)) != 0) {
        return false;
      }
    }
  }
  return true;
}

void BM_Stages(benchmark::State &state, const Stream *s) {
  if (!StagesMatchDecodeCall(*s)) {
    state.SkipWithError("stage driver differs from aacd_Decode");
    return;
  }
  Decoder d;
  StageTimes t;
  Profile profile;
  size_t i = 0;
  for (auto _ : state) {
    const Frame &f = s->frames[i];
    if (!DecodeByStages(&d, s->bytes.data() + f.offset, f.size, &t, &profile)) {
      state.SkipWithError("a frame failed to decode");
      break;
    }
    if (++i == s->frames.size()) i = 0;
  }
  SetRealtime(state, *s);
  const auto per_frame = [](double v) {
    return benchmark::Counter(v, benchmark::Counter::kAvgIterations);
  };
  state.counters["us_parse"] = per_frame(t.parse);
  state.counters["us_stereo"] = per_frame(t.stereo);
  state.counters["us_tns"] = per_frame(t.tns);
  state.counters["us_filterbank"] = per_frame(t.filterbank);
  state.counters["us_pcm"] = per_frame(t.pcm);
  const double channel_frames = static_cast<double>(
      profile.channel_frames > 0 ? profile.channel_frames : 1);
  state.counters["pct_short"] =
      100.0 * static_cast<double>(profile.short_windows) / channel_frames;
  state.counters["pct_tns"] =
      100.0 * static_cast<double>(profile.tns) / channel_frames;
  state.counters["pct_ms"] =
      100.0 * static_cast<double>(2 * profile.ms) / channel_frames;
  state.counters["pns_bands"] =
      static_cast<double>(profile.noise_bands) / channel_frames;
  state.counters["is_bands"] =
      static_cast<double>(profile.intensity_bands) / channel_frames;
}

void BM_Instances(benchmark::State &state, const Stream *s) {
  Decoder d;
  // Each thread starts at its own place in the stream.
  size_t i = static_cast<size_t>(state.thread_index()) * 37 % s->frames.size();
  for (auto _ : state) {
    const Frame &f = s->frames[i];
    if (!d.Decode(s->bytes.data() + f.offset, f.size)) {
      state.SkipWithError("a frame failed to decode");
      break;
    }
    benchmark::DoNotOptimize(d.pcm(0)[0]);
    if (++i == s->frames.size()) i = 0;
  }
  SetRealtime(state, *s);
}

std::vector<float> RandomSpectrum(uint32_t seed) {
  std::mt19937 generator(seed);
  std::uniform_real_distribution<float> value(-2000.0f, 2000.0f);
  std::vector<float> spectrum(kFrameSamples);
  for (float &x : spectrum) x = value(generator);
  return spectrum;
}

// The transform as the filterbank uses it: the coefficients are copied into
// the buffer, which is then transformed in place.
void BM_ITransform(benchmark::State &state) {
  const int n = static_cast<int>(state.range(0));
  Decoder d;
  aacd_dec_state *s = d.state();
  s->work = d.work();
  const std::vector<float> spectrum = RandomSpectrum(1);
  std::vector<float> buffer(static_cast<size_t>(n));
  for (auto _ : state) {
    std::memcpy(buffer.data(), spectrum.data(),
                static_cast<size_t>(n / 2) * sizeof(float));
    aacd_ITransform(s, buffer.data(), n);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Filterbank(benchmark::State &state) {
  const auto sequence = static_cast<uint8_t>(state.range(0));
  Decoder d;
  aacd_dec_state *s = d.state();
  s->work = d.work();
  const std::vector<float> spectrum = RandomSpectrum(2);
  std::vector<float> time_out(kFrameSamples);
  uint8_t shapes[2] = {1, 0};
  for (auto _ : state) {
    aacd_freq2time_adapt(s, sequence, shapes, spectrum.data(), s->overlap[0],
                         time_out.data());
    benchmark::DoNotOptimize(time_out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PcmConvert16(benchmark::State &state) {
  std::vector<float> samples = RandomSpectrum(3);
  for (float &x : samples) x *= 20.0f;  // some beyond full scale
  std::vector<int16_t> pcm(kFrameSamples);
  Decoder d;
  for (auto _ : state) {
    aacd::ConvertPcm16(*d.state(), samples.data(), pcm.data(), kFrameSamples);
    benchmark::DoNotOptimize(pcm.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

double Minimum(const std::vector<double> &values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void RegisterBenchmarks() {
  const uint32_t cpu_path = aacd_cpu_path();
  std::vector<benchmark::internal::Benchmark *> all;
  for (const auto &s : g_streams) {
    all.push_back(benchmark::RegisterBenchmark(("Decode/" + s->name).c_str(),
                                               BM_Decode, s.get(), cpu_path));
  }
  for (const auto &s : g_streams) {
    all.push_back(benchmark::RegisterBenchmark(("Stages/" + s->name).c_str(),
                                               BM_Stages, s.get()));
  }
  all.push_back(
      benchmark::RegisterBenchmark("ITransform", BM_ITransform)->Arg(2048));
  all.push_back(
      benchmark::RegisterBenchmark("ITransform", BM_ITransform)->Arg(256));
  all.push_back(benchmark::RegisterBenchmark("Filterbank", BM_Filterbank)
                    ->ArgName("sequence")
                    ->DenseRange(0, 3));
  all.push_back(benchmark::RegisterBenchmark("PcmConvert16", BM_PcmConvert16));
  if (cpu_path != AACD_CPU_PORTABLE) {
    for (const auto &s : g_streams) {
      if (s->name != "stereo_44100_long") continue;
      all.push_back(benchmark::RegisterBenchmark(
          ("Portable/" + s->name).c_str(), BM_Decode, s.get(),
          static_cast<uint32_t>(AACD_CPU_PORTABLE)));
    }
  }
  for (benchmark::internal::Benchmark *b : all) {
    b->ComputeStatistics("min", Minimum);
  }
  const int cores =
      static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (const auto &s : g_streams) {
    if (s->name != "stereo_44100_long") continue;
    benchmark::RegisterBenchmark(("Instances/" + s->name).c_str(), BM_Instances,
                                 s.get())
        ->ThreadRange(1, cores)
        ->UseRealTime();
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string dir = AACLC_BENCH_STREAM_DIR;
  const std::string option = "--stream_dir=";
  std::vector<char *> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], option.c_str(), option.size()) == 0) {
      dir = argv[i] + option.size();
    } else {
      args.push_back(argv[i]);
    }
  }
  for (const char *name :
       {"stereo_44100_long", "stereo_44100_transient", "mono_48000",
        "stereo_96000", "stereo_44100_lowrate"}) {
    auto s = std::make_unique<Stream>();
    if (!LoadStream(dir, name, s.get())) {
      std::fprintf(stderr, "bench_decoder: no ADTS stream %s/%s.aac\n",
                   dir.c_str(), name);
      continue;
    }
    g_streams.push_back(std::move(s));
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RegisterBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
