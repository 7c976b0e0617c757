// SPDX-License-Identifier: BSD-2-Clause
// Frame reconstruction driver: which channels are reconstructed, the order
// of the spectral tools across the two channels, TNS per short window,
// dynamic range control, and the window-shape history.  Each test parses a
// hand-made raw data block at 48 kHz with the decoder's frame parser, which
// leaves the channel map and the side information of the frame, then gives
// the channels the spectra, band codebooks and TNS filters of the case, and
// checks the spectra the filterbank was given and the time outputs.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "aacd_state.h"
#include "bitreader.h"
#include "bitwriter.h"
#include "filterbank/window_overlap.h"
#include "frame_parser.h"
#include "frame_reconstruct.h"
#include "spectral/ics_info.h"
#include "syntax_writer.h"
#include "tools/drc.h"
#include "tools/pns.h"
#include "tools/tns_filter.h"

namespace {

constexpr int kSfi48k = 3;

using syntax::IcsInfo;

constexpr uint32_t LONG = AACD_ONLY_LONG_SEQUENCE;
constexpr uint32_t SHORT = AACD_EIGHT_SHORT_SEQUENCE;

// ics_info() of a frame without any tool: every band transmitted, eight
// short windows in one group.
IcsInfo Plain(uint32_t sequence, uint32_t shape) {
  return {sequence, shape, sequence == SHORT ? 14u : 49u, 0x7F};
}

// A decoder instance after aacd_Init, with the band templates of 48 kHz.
struct Decoder {
  std::vector<uint64_t> instance =
      std::vector<uint64_t>(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
  std::vector<uint64_t> work = std::vector<uint64_t>(AACD_WORK_SIZE / 8, 0);
  std::vector<uint8_t> input;
  aacd_dec_state *state = nullptr;

  explicit Decoder(const aacd_init_param &settings = aacd_init_param{}) {
    aacd_init_param param = settings;
    param.memory_mode = 1;
    aacd_handle handle{instance.data(), work.data()};
    EXPECT_EQ(aacd_Init(&handle, &param), AACD_OK);
    state = &reinterpret_cast<aacd_instance *>(instance.data())->state;
    state->work = reinterpret_cast<float *>(work.data());
    state->mc_info.sampling_frequency_index = kSfi48k;
    aacd_decoder_setupParameters(state, kSfi48k);
  }

  // The frame parser over a raw data block: `body` writes its elements, END
  // follows.
  template <typename Body>
  void Parse(Body &&body) {
    BitWriter w;
    body(w);
    w.put(AACD_ID_END, 3).align();
    input = w.data();
    input.resize(input.size() + 8, 0);
    state->bitinput = aacd_bitinput_create(state);
    aacd_bitinput_set_input_buffer(state->bitinput, input.data(),
                                   static_cast<uint32_t>(input.size()), 0);
    EXPECT_EQ(aacd_dec_parse(state, nullptr), 1);
  }

  // A single channel element with all-zero lines.
  void ParseMono(const IcsInfo &info) {
    Parse([&](BitWriter &w) {
      w.put(AACD_ID_SCE, 3).put(0, 4);
      syntax::put_simple_ics(w, kSfi48k, info, false, 100);
    });
  }

  // A channel pair element with all-zero lines; with a common window the
  // left ics_info() is the pair's and ms_mask_present is 0 or 2.
  void ParsePair(const IcsInfo &left, const IcsInfo &right, bool common,
                 uint32_t ms_mask_present = 0) {
    Parse([&](BitWriter &w) {
      w.put(AACD_ID_CPE, 3).put(0, 4).bit(common ? 1 : 0);
      if (common) {
        syntax::put_ics_info(w, left);
        w.put(ms_mask_present, 2);
      }
      syntax::put_simple_ics(w, kSfi48k, left, common, 100);
      syntax::put_simple_ics(w, kSfi48k, right, common, 100);
    });
  }

  // Channel i: every band coded with a spectral codebook.
  void PlainChannel(int i, const std::vector<float> &spectrum) {
    std::memset(state->sfb_cb[i], 1, 128);
    std::memset(state->scale_factor[i], 0, sizeof(state->scale_factor[i]));
    std::memcpy(state->spectrum[i], spectrum.data(), 1024 * sizeof(float));
  }

  std::vector<float> TimeOut(int i) const {
    const float *t = state->time_out[i];
    return std::vector<float>(t, t + 1024);
  }
  std::vector<float> Spectrum(int i) const {
    return std::vector<float>(state->spectrum[i], state->spectrum[i] + 1024);
  }
};

std::vector<float> Random(uint32_t seed, float range = 100.0f) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(-range, range);
  std::vector<float> v(1024);
  for (float &x : v) x = dist(gen);
  return v;
}

// The filterbank of one channel on its own, for the expected time output.
struct ReferenceFilterbank {
  Decoder dec;
  std::vector<float> Run(uint8_t sequence, uint8_t shape,
                         const std::vector<float> &spectrum) {
    std::vector<float> out(1024);
    dec.state->shape_pair[0][0] = shape;
    aacd_freq2time_adapt(dec.state, sequence, dec.state->shape_pair[0],
                         spectrum.data(), dec.state->overlap[0], out.data());
    return out;
  }
};

bool BitEqual(const std::vector<float> &a, const std::vector<float> &b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------

TEST(Reconstruct, MonoFrameLeavesTheAbsentChannelUntouched) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  dec.ParseMono(Plain(LONG, 1));
  const std::vector<float> spectrum = Random(1);
  dec.PlainChannel(0, spectrum);
  // Whatever channel 1 holds must survive.
  for (int k = 0; k < 1024; ++k) s->spectrum[1][k] = 5.0f;
  s->shape_pair[1][0] = 1;
  s->shape_pair[1][1] = 1;
  float *time1 = s->work + AACD_WORK_TIME_OUT1;
  for (int k = 0; k < 1024; ++k) time1[k] = 9.0f;

  float *const *outputs = nullptr;
  uint32_t frame_length = 0;
  EXPECT_EQ(aacd_dec_decode(s, &outputs, &frame_length), 1);
  EXPECT_EQ(frame_length, 1024u);
  ASSERT_EQ(outputs, s->time_out);
  EXPECT_EQ(outputs[0], s->work + AACD_WORK_TIME_OUT0);
  EXPECT_EQ(outputs[1], s->work + AACD_WORK_TIME_OUT1);

  ReferenceFilterbank ref;
  EXPECT_TRUE(
      BitEqual(dec.TimeOut(0), ref.Run(AACD_ONLY_LONG_SEQUENCE, 1, spectrum)));
  for (int k = 0; k < 1024; ++k) {
    ASSERT_EQ(s->spectrum[1][k], 5.0f) << k;
    ASSERT_EQ(time1[k], 9.0f) << k;
  }
  for (int k = 0; k < 2048; ++k) ASSERT_EQ(s->overlap[1][k], 0.0f) << k;
  EXPECT_EQ(s->shape_pair[1][0], 1);
  EXPECT_EQ(s->shape_pair[1][1], 1);
}

TEST(Reconstruct, TimeOutputsFollowTheWorkMemory) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  dec.ParseMono(Plain(LONG, 0));
  dec.PlainChannel(0, Random(2));
  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);
  std::vector<uint64_t> moved(AACD_WORK_SIZE / 8, 0);
  s->work = reinterpret_cast<float *>(moved.data());
  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);
  EXPECT_EQ(s->time_out[0], s->work + AACD_WORK_TIME_OUT0);
  EXPECT_EQ(s->time_out[1], s->work + AACD_WORK_TIME_OUT1);
}

// A common-window pair with ms_mask_present 2 (every band flagged) and, at
// 48 kHz where the first bands are 4 lines wide:
//   band 0: left noise, right spectral -> no M/S (either channel's noise
//           band takes the band out), left noise, right as decoded;
//   band 2: both noise; the right one becomes shared noise, gain 2;
//   band 3: left noise, right INTENSITY_HCB -> copy of the left noise;
//   bands 1 and 4..48: M/S.
TEST(Reconstruct, MidSideThenNoiseThenIntensityAcrossChannels) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  dec.ParsePair(Plain(LONG, 0), Plain(LONG, 0), true, 2);
  const std::vector<float> l = Random(3), r = Random(4);
  dec.PlainChannel(0, l);
  dec.PlainChannel(1, r);
  s->sfb_cb[0][0] = AACD_NOISE_HCB;
  s->sfb_cb[0][2] = AACD_NOISE_HCB;
  s->sfb_cb[0][3] = AACD_NOISE_HCB;
  s->sfb_cb[1][2] = AACD_NOISE_HCB;
  s->scale_factor[1][2] = 4;
  s->sfb_cb[1][3] = AACD_INTENSITY_HCB;

  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);

  std::vector<float> want_l(1024), want_r(1024);
  for (int k = 0; k < 1024; ++k) {
    want_l[k] = r[k] + l[k];
    want_r[k] = l[k] - r[k];
  }
  uint32_t seed = 0;
  float noise[3][4];
  for (auto &band : noise) aacd_pns_noise_vector(band, 4, &seed);
  for (int k = 0; k < 4; ++k) {
    want_l[k] = noise[0][k];
    want_r[k] = r[k];
    want_l[8 + k] = noise[1][k];
    want_r[8 + k] = noise[1][k] * 2.0f;
    want_l[12 + k] = noise[2][k];
    want_r[12 + k] = noise[2][k];
  }
  EXPECT_TRUE(BitEqual(dec.Spectrum(0), want_l));
  EXPECT_TRUE(BitEqual(dec.Spectrum(1), want_r));
  EXPECT_EQ(s->sfb_cb[1][2], AACD_SHARED_NOISE_HCB);
  EXPECT_EQ(s->noise.noise_seed, seed);

  ReferenceFilterbank ref0, ref1;
  EXPECT_TRUE(
      BitEqual(dec.TimeOut(0), ref0.Run(AACD_ONLY_LONG_SEQUENCE, 0, want_l)));
  EXPECT_TRUE(
      BitEqual(dec.TimeOut(1), ref1.Run(AACD_ONLY_LONG_SEQUENCE, 0, want_r)));
}

TEST(Reconstruct, IntensityCopiesTheLeftSpectrumBeforeItsTns) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  dec.ParsePair(Plain(LONG, 0), Plain(LONG, 0), true);
  const std::vector<float> l = Random(5), r = Random(6);
  dec.PlainChannel(0, l);
  dec.PlainChannel(1, r);
  s->sfb_cb[1][5] = AACD_INTENSITY_HCB2;  // lines 20..23, factor -1
  aacd_tns_window &w = s->tns[0].window[0];
  w.n_filt = 1;
  w.coef_bits = 4;
  w.filter[0] = {0, 10, 2, 0, {6, -3}};

  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);

  std::vector<float> want_l = l;
  aacd_tns_decode_subblock(want_l.data(), 49, s->templates.ics_long.swb_top[0],
                           1, s, &w);
  ASSERT_FALSE(BitEqual(want_l, l)) << "the filter must change the spectrum";
  std::vector<float> want_r = r;
  for (int k = 20; k < 24; ++k) want_r[k] = -l[k];
  EXPECT_TRUE(BitEqual(dec.Spectrum(0), want_l));
  EXPECT_TRUE(BitEqual(dec.Spectrum(1), want_r));
}

TEST(Reconstruct, SeparateWindowsPairGetsNoMidSide) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  // M/S on every band in an earlier frame must not matter.
  dec.ParsePair(Plain(LONG, 0), Plain(LONG, 0), true, 2);
  dec.ParsePair(Plain(LONG, 0), Plain(SHORT, 1), false);
  const std::vector<float> l = Random(7), r = Random(8);
  dec.PlainChannel(0, l);
  dec.PlainChannel(1, r);

  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);
  EXPECT_TRUE(BitEqual(dec.Spectrum(0), l));
  EXPECT_TRUE(BitEqual(dec.Spectrum(1), r));
  ReferenceFilterbank ref0, ref1;
  EXPECT_TRUE(
      BitEqual(dec.TimeOut(0), ref0.Run(AACD_ONLY_LONG_SEQUENCE, 0, l)));
  EXPECT_TRUE(
      BitEqual(dec.TimeOut(1), ref1.Run(AACD_EIGHT_SHORT_SEQUENCE, 1, r)));
  EXPECT_EQ(s->shape_pair[0][1], 0);
  EXPECT_EQ(s->shape_pair[1][1], 1);
}

TEST(Reconstruct, ShortWindowTnsRunsPerWindowRecord) {
  Decoder dec;
  aacd_dec_state *s = dec.state;
  dec.ParseMono(Plain(SHORT, 0));
  const std::vector<float> x = Random(9);
  dec.PlainChannel(0, x);
  const aacd_tns_filter up = {0, 14, 3, 0, {3, -2, 1}};
  const aacd_tns_filter down = {4, 12, 2, 1, {-7, 5}};
  s->tns[0].window[0].n_filt = 1;
  s->tns[0].window[0].coef_bits = 4;
  s->tns[0].window[0].filter[0] = up;
  s->tns[0].window[5].n_filt = 1;
  s->tns[0].window[5].coef_bits = 3;
  s->tns[0].window[5].filter[0] = down;

  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);

  std::vector<float> want = x;
  const int16_t *top = s->templates.ics_short.swb_top[0];
  aacd_tns_decode_subblock(want.data(), 14, top, 0, s, &s->tns[0].window[0]);
  aacd_tns_decode_subblock(want.data() + 5 * 128, 14, top, 0, s,
                           &s->tns[0].window[5]);
  const std::vector<float> result = dec.Spectrum(0);
  for (int w = 0; w < 8; ++w) {
    const std::vector<float> got(result.begin() + 128 * w,
                                 result.begin() + 128 * w + 128);
    const std::vector<float> exp(want.begin() + 128 * w,
                                 want.begin() + 128 * w + 128);
    const std::vector<float> in(x.begin() + 128 * w, x.begin() + 128 * w + 128);
    EXPECT_TRUE(BitEqual(got, exp)) << "window " << w;
    EXPECT_EQ(BitEqual(got, in), w != 0 && w != 5) << "window " << w;
  }
}

TEST(Reconstruct, ShapeHistoryCarriesToTheNextFrame) {
  Decoder dec;
  ReferenceFilterbank ref;
  aacd_dec_state *s = dec.state;
  struct Step {
    uint8_t sequence;
    uint8_t shape;
  };
  const Step steps[] = {{AACD_ONLY_LONG_SEQUENCE, 1},
                        {AACD_ONLY_LONG_SEQUENCE, 0},
                        {AACD_LONG_START_SEQUENCE, 1},
                        {AACD_EIGHT_SHORT_SEQUENCE, 0}};
  uint32_t seed = 20;
  for (const Step &step : steps) {
    const std::vector<float> x = Random(seed++);
    dec.ParseMono(Plain(step.sequence, step.shape));
    dec.PlainChannel(0, x);
    EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);
    EXPECT_TRUE(BitEqual(dec.TimeOut(0), ref.Run(step.sequence, step.shape, x)))
        << "shape " << int{step.shape};
    EXPECT_EQ(s->shape_pair[0][0], step.shape);
    EXPECT_EQ(s->shape_pair[0][1], step.shape);
  }
}

// ---------------------------------------------------------------------------
// Dynamic range control

aacd_init_param DrcSettings(bool drc, uint32_t boost = 0) {
  aacd_init_param param{};
  param.drc_enable = drc ? 1 : 0;
  param.drc_target_level = 100;  // no level normalisation: a factor of 1
  param.drc_prog_ref_level = 100;
  param.drc_boost = boost;
  return param;
}

// A fill element with one dynamic_range_info(): no tag, no exclusions, no
// program reference level; bands of (top, dyn_rng_sgn, dyn_rng_ctl), the
// top of a single band not transmitted.
void PutDrc(BitWriter &w, const std::vector<std::array<uint32_t, 3>> &bands) {
  const bool several = bands.size() > 1;
  const uint32_t bytes =
      1 + static_cast<uint32_t>(several ? 2 * bands.size() + 1 : bands.size());
  w.put(AACD_ID_FIL, 3).put(bytes, 4);
  w.put(11, 4).bit(0).bit(0).bit(several ? 1 : 0);  // EXT_DYNAMIC_RANGE
  if (several) {
    w.put(static_cast<uint32_t>(bands.size() - 1), 4).put(0, 4);
    for (const auto &b : bands) w.put(b[0], 8);
  }
  w.bit(0);  // prog_ref_level_present
  for (const auto &b : bands) w.bit(b[1]).put(b[2], 7);
}

TEST(Reconstruct, UnmappableDrcIsReportedAndTheFrameStillDecoded) {
  for (bool drc : {false, true}) {
    Decoder dec(DrcSettings(drc));
    aacd_dec_state *s = dec.state;
    ASSERT_EQ(s->drc != nullptr, drc);
    // Two records for the same channel (skipped without DRC).
    dec.Parse([](BitWriter &w) {
      w.put(AACD_ID_SCE, 3).put(0, 4);
      syntax::put_simple_ics(w, kSfi48k, Plain(LONG, 0), false, 100);
      PutDrc(w, {{0, 0, 0}});
      PutDrc(w, {{0, 0, 0}});
    });
    const std::vector<float> x = Random(30);
    dec.PlainChannel(0, x);
    EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), drc ? -1 : 1);
    ReferenceFilterbank ref;
    EXPECT_TRUE(
        BitEqual(dec.TimeOut(0), ref.Run(AACD_ONLY_LONG_SEQUENCE, 0, x)));
  }
}

TEST(Reconstruct, DrcGainsFollowTns) {
  Decoder dec(DrcSettings(true, 0x7FFFFF));  // boost factor 1.0
  aacd_dec_state *s = dec.state;
  // TNS across the first 64 lines, and a DRC gain of 2 on lines 0..31
  // only; the two orders give different spectra.
  dec.Parse([](BitWriter &w) {
    w.put(AACD_ID_SCE, 3).put(0, 4);
    syntax::put_simple_ics(w, kSfi48k, Plain(LONG, 0), false, 100);
    PutDrc(w, {{7, 0, 24}, {255, 0, 0}});
  });
  const std::vector<float> x = Random(31);
  dec.PlainChannel(0, x);
  aacd_tns_window &w = s->tns[0].window[0];
  w.n_filt = 1;
  w.coef_bits = 4;
  w.filter[0] = {0, 16, 2, 0, {5, -4}};
  aacd_drc_ctx *drc = s->drc;

  EXPECT_EQ(aacd_dec_decode(s, nullptr, nullptr), 1);

  std::vector<float> want = x;
  aacd_tns_decode_subblock(want.data(), 49, s->templates.ics_long.swb_top[0], 1,
                           s, &w);
  const std::vector<float> filtered = want;
  aacd_drc_apply(drc, want.data(), 0);
  EXPECT_TRUE(BitEqual(dec.Spectrum(0), want));
  // The parsed gain is in force: twice the filtered lines 0..31 only.
  for (int k = 0; k < 64; ++k) {
    EXPECT_EQ(dec.Spectrum(0)[k], k < 32 ? 2.0f * filtered[k] : filtered[k])
        << k;
  }
}

// ---------------------------------------------------------------------------
// Side information the parser would never leave must still keep every tool
// inside the state and the work memory.

TEST(Reconstruct, HostileSideInformationStaysInBounds) {
  constexpr uint8_t kCanary = 0xA5;
  constexpr size_t kGuard = 256;
  std::mt19937 gen(2024);
  auto pick = [&gen](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(gen);
  };
  for (int round = 0; round < 200; ++round) {
    Decoder dec;
    aacd_dec_state *s = dec.state;
    // A work memory with a guard zone behind it.
    std::vector<uint8_t> work(AACD_WORK_SIZE + kGuard + 8, kCanary);
    float *base = reinterpret_cast<float *>(
        (reinterpret_cast<uintptr_t>(work.data()) + 7) & ~uintptr_t{7});
    s->work = base;
    const uint8_t *guard =
        reinterpret_cast<const uint8_t *>(base) + AACD_WORK_SIZE;
    std::memset(base, 0, AACD_WORK_SIZE);

    s->mc_info.channels = pick(0, 2);
    for (aacd_channel_slot &slot : s->mc_info.slot) {
      slot = {pick(0, 1), pick(0, 15), pick(0, 1), pick(0, 1),
              pick(0, 1), pick(-2, 3), pick(-2, 3)};
    }
    for (int c = 0; c < 2; ++c) {
      s->side.window_sequence[c] = static_cast<uint8_t>(pick(0, 255));
      s->side.window_shape[c] = static_cast<uint8_t>(pick(0, 255));
      s->side.max_sfb[c] = static_cast<uint8_t>(pick(0, 255));
      s->side.ms_mask_present[c] = static_cast<uint8_t>(pick(0, 3));
      for (uint8_t &g : s->side.group_end[c])
        g = static_cast<uint8_t>(pick(0, 9));
      for (uint8_t &m : s->side.ms_used[c])
        m = static_cast<uint8_t>(pick(0, 1));
    }
    for (int i = 0; i < 2; ++i) {
      for (uint8_t &cb : s->sfb_cb[i]) {
        const int kinds[] = {0, 1, 11, 13, 14, 15, AACD_SHARED_NOISE_HCB};
        cb = static_cast<uint8_t>(kinds[pick(0, 6)]);
      }
      for (int16_t &sf : s->scale_factor[i]) {
        sf = static_cast<int16_t>(pick(-200, 200));
      }
      for (float &x : s->spectrum[i]) x = static_cast<float>(pick(-9999, 9999));
      s->shape_pair[i][1] = static_cast<uint8_t>(pick(0, 255));
      aacd_tns_info &tns = s->tns[i];
      tns.num_windows = pick(-2, 10);
      for (aacd_tns_window &w : tns.window) {
        w.n_filt = pick(-1, 5);
        w.coef_bits = pick(0, 6);
        for (aacd_tns_filter &f : w.filter) {
          f.start_band = pick(-5, 60);
          f.stop_band = pick(-5, 60);
          f.order = pick(-3, 40);
          f.direction = pick(0, 1);
          for (int16_t &c : f.coef) c = static_cast<int16_t>(pick(-8, 7));
        }
      }
    }
    const int32_t result = aacd_dec_decode(s, nullptr, nullptr);
    EXPECT_EQ(result, 1) << "round " << round;
    for (size_t k = 0; k < kGuard; ++k) {
      ASSERT_EQ(guard[k], kCanary) << "round " << round << " byte " << k;
    }
    // The overlap buffers' second halves are clear after every frame.
    for (int i = 0; i < 2; ++i) {
      if (!s->mc_info.slot[i].present) continue;
      for (int k = 1024; k < 2048; ++k) {
        ASSERT_EQ(s->overlap[i][k], 0.0f) << "round " << round;
      }
    }
  }
}

}  // namespace
