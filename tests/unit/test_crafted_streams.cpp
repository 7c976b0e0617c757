// SPDX-License-Identifier: BSD-2-Clause
// Hand-made ADTS streams through the public decode call, judged on what
// they decode to:
// - program configuration elements whose frame fails: the program they
//   select and the configuration they adopt stay (ISO/IEC 14496-3);
// - M/S flags on bands that one channel codes as noise;
// - dynamic range control settings beyond their range, which act as the
//   largest ones;
// - a TNS filter reaching below the first band, against ffmpeg's decoding
//   of the same stream (tests/streams/crafted, see the README there).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "aaclc.h"
#include "bitwriter.h"
#include "syntax_writer.h"
#include "test_files.h"

namespace {

using Bytes = std::vector<uint8_t>;
using syntax::IcsInfo;
using syntax::Pce;

constexpr int kSfi = 3;  // 48 kHz: long bands 0..3 are 4 lines wide
constexpr uint32_t LONG = AACD_ONLY_LONG_SEQUENCE;

// An MPEG-4 ADTS frame (LC, 48 kHz, no CRC) around the raw data block that
// `body` writes; END and the byte alignment follow it.
template <typename Body>
Bytes AdtsFrame(uint32_t channel_configuration, Body &&body) {
  BitWriter w;
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(1, 1);
  w.put(1, 2).put(kSfi, 4).put(0, 1).put(channel_configuration, 3).put(0, 4);
  const size_t length_bit = w.bit_count();
  w.put(0, 13).put(0x7FF, 11).put(0, 2);
  body(w);
  w.put(AACD_ID_END, 3).align();
  w.patch(length_bit, static_cast<uint32_t>(w.data().size()), 13);
  return w.data();
}

// What one call reported.
struct Result {
  int32_t code = -1;
  uint32_t error = 0;
  aacd_stream_info info{};
  std::vector<int16_t> pcm[2];
  std::vector<int32_t> pcm32[2];  // with 32-bit PCM instead of pcm
  bool ok() const { return code == AACD_OK || code == AACD_WARNING; }
  bool silent(int channel) const {
    return std::all_of(pcm[channel].begin(), pcm[channel].end(),
                       [](int16_t s) { return s == 0; });
  }
};

aacd_init_param DefaultParam() {
  aacd_init_param param{};
  param.memory_mode = 1;
  return param;
}

// One instance in memory of exactly the sizes the library asks for.
class Decoder {
 public:
  explicit Decoder(const aacd_init_param &param = DefaultParam())
      : param_(param) {
    aacd_memory_info mem{};
    EXPECT_EQ(aacd_GetMemorySize(&param_, &mem), AACD_OK);
    instance_.reset(new uint64_t[mem.instance_size / 8 + 1]);
    work_.reset(new uint64_t[mem.work_size / 8 + 1]);
    handle_ = {instance_.get(), work_.get()};
    EXPECT_EQ(aacd_Init(&handle_, &param_), AACD_OK);
  }

  Result Decode(const Bytes &frame) {
    Result r;
    std::vector<int32_t> buffer[2];
    for (auto &b : buffer) b.assign(AACD_FRAME_LENGTH, 0);
    void *pcm[2] = {buffer[0].data(), buffer[1].data()};
    void *pcm_end[2] = {};
    aacd_decode_param param{};
    aacd_input_stream input{};
    input.data = frame.data();
    input.size = static_cast<uint32_t>(frame.size());
    input.pcm = pcm;
    input.pcm_capacity = AACD_FRAME_LENGTH * sizeof(int32_t);
    aacd_pcm_output output{};
    output.pcm_end = pcm_end;
    r.code = aacd_Decode(&handle_, &param, &input, &r.info, &output);
    r.error = aacd_GetErrorFactor(&handle_);
    for (int c = 0; c < 2; ++c) {
      if (param_.pcm_32bit != 0) {
        r.pcm32[c] = buffer[c];
      } else {
        const auto *samples = reinterpret_cast<const int16_t *>(pcm[c]);
        r.pcm[c].assign(samples, samples + AACD_FRAME_LENGTH);
      }
    }
    return r;
  }

 private:
  aacd_init_param param_;
  std::unique_ptr<uint64_t[]> instance_, work_;
  aacd_handle handle_{};
};

// ---------------------------------------------------------------------------
// Program configuration elements in failed frames

// A single channel element: silent (max_sfb 0), or with one loud line in
// band 1 so that its channel is easy to tell apart.
void PutSce(BitWriter &w, uint32_t tag, bool loud) {
  w.put(AACD_ID_SCE, 3).put(tag, 4);
  if (loud) {
    syntax::put_simple_ics(w, kSfi, {LONG, 0, 2}, false, 140,
                           {0, 0, 0, 0, 100});
  } else {
    syntax::put_simple_ics(w, kSfi, {LONG, 0, 0}, false, 100);
  }
}

// A first PCE that is rejected still selects its program, so the PCEs of
// another program in the following frames are ignored and those frames
// decode with their own layout.
TEST(CraftedStreams, RejectedFirstPceKeepsItsProgramSelected) {
  Pce main_profile;  // program 3, object type Main: rejected
  main_profile.tag = 3;
  main_profile.object_type = 0;
  main_profile.front = {{0, 0}};
  Pce other_program;  // program 5: a pair, which the stream does not carry
  other_program.tag = 5;
  other_program.front = {{1, 0}};

  Decoder decoder;
  const Result first = decoder.Decode(AdtsFrame(0, [&](BitWriter &w) {
    syntax::put_pce(w, main_profile);
    PutSce(w, 0, true);
  }));
  EXPECT_EQ(first.code, AACD_ERROR);
  EXPECT_EQ(first.error, AACD_ERR_PROGRAM);
  for (int i = 0; i < 3; ++i) {
    const Result r = decoder.Decode(AdtsFrame(0, [&](BitWriter &w) {
      syntax::put_pce(w, other_program);
      PutSce(w, 0, true);
    }));
    ASSERT_TRUE(r.ok()) << "frame " << i + 1 << ": error 0x" << std::hex
                        << r.error;
    EXPECT_EQ(r.info.channels, 1);
    EXPECT_EQ(r.info.pce_adopted, 0);
  }
}

// A PCE adopted in a frame that then fails stays adopted: the later frames
// follow its channel order and report its matrix mixdown.
TEST(CraftedStreams, PceAdoptedInAFailedFrameStaysAdopted) {
  Pce dual_mono;  // output channel 0 is the SCE with tag 1
  dual_mono.front = {{0, 1}, {0, 0}};
  dual_mono.matrix = 2;
  dual_mono.pseudo_surround = 1;

  Decoder decoder;
  const Result first = decoder.Decode(AdtsFrame(0, [&](BitWriter &w) {
    syntax::put_pce(w, dual_mono);
    PutSce(w, 0, false);
    PutSce(w, 1, true);
    w.put(AACD_ID_CCE, 3);  // coupling channel elements are refused
  }));
  EXPECT_EQ(first.code, AACD_ERROR);
  EXPECT_EQ(first.error, AACD_ERR_SYNTAX);
  for (int i = 0; i < 3; ++i) {
    const Result r = decoder.Decode(AdtsFrame(0, [](BitWriter &w) {
      PutSce(w, 0, false);
      PutSce(w, 1, true);
    }));
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    ASSERT_TRUE(r.ok()) << "error 0x" << std::hex << r.error;
    EXPECT_EQ(r.info.channels, 2);
    EXPECT_EQ(r.info.dual_mono, 1);
    EXPECT_EQ(r.info.dual_mono_tags, 0x01);
    EXPECT_FALSE(r.silent(0));
    EXPECT_TRUE(r.silent(1));
    EXPECT_EQ(r.info.matrix_mixdown_idx_present, 1);
    EXPECT_EQ(r.info.matrix_mixdown_idx, 2);
    EXPECT_EQ(r.info.pseudo_surround_enable, 1);
  }
}

// ---------------------------------------------------------------------------
// M/S next to noise substitution

// A common-window pair with max_sfb 1: the left channel codes band 0 as
// noise, the right channel codes lines there.  With the band's M/S flag set
// the decoding must be that of the unflagged band: M/S is not applied where
// either channel's band is a noise band.
Bytes NoiseAndLinesPair(bool ms_flag) {
  return AdtsFrame(2, [ms_flag](BitWriter &w) {
    w.put(AACD_ID_CPE, 3).put(0, 4).bit(1);  // common_window
    syntax::put_ics_info(w, {LONG, 0, 1});
    w.put(1, 2).bit(ms_flag ? 1 : 0);  // ms_mask_present 1, ms_used[0]
    w.put(140, 8);                     // left: global_gain
    syntax::put_sections(w, true, {{AACD_NOISE_HCB, 1}});
    w.put(256 + 8, 9);       // first noise energy, 9 bits offset by 256
    w.bit(0).bit(0).bit(0);  // no pulse, TNS or gain control data
    w.put(140, 8);           // right: global_gain
    syntax::put_sections(w, true, {{AACD_ESC_HCB, 1}});
    syntax::put_scale_factor(w, 0);
    w.bit(0).bit(0).bit(0);
    syntax::put_lines(w, AACD_ESC_HCB, {40, -20, 30, 10});
  });
}

TEST(CraftedStreams, MidSideSkipsBandsTheLeftChannelCodesAsNoise) {
  Decoder flagged, plain;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Result with = flagged.Decode(NoiseAndLinesPair(true));
    const Result without = plain.Decode(NoiseAndLinesPair(false));
    ASSERT_TRUE(with.ok() && without.ok());
    ASSERT_FALSE(without.silent(1));
    EXPECT_EQ(with.pcm[0], without.pcm[0]);
    EXPECT_EQ(with.pcm[1], without.pcm[1]);
  }
}

// ---------------------------------------------------------------------------
// Dynamic range control settings beyond their range

struct DrcSettings {
  uint16_t target, prog_ref;
  uint32_t cut, boost;
};

aacd_init_param DrcParam(const DrcSettings &d) {
  aacd_init_param param = DefaultParam();
  param.drc_enable = 1;
  param.drc_target_level = d.target;
  param.drc_prog_ref_level = d.prog_ref;
  param.drc_cut = d.cut;
  param.drc_boost = d.boost;
  param.pcm_32bit = 1;  // fine enough to show one step of a gain
  return param;
}

// A loud mono frame with one dynamic_range_info: a single band over the
// whole spectrum, no program reference level, the given sign and control.
Bytes DrcFrame(uint32_t dyn_rng_sgn, uint32_t dyn_rng_ctl) {
  return AdtsFrame(1, [&](BitWriter &w) {
    PutSce(w, 0, true);
    w.put(AACD_ID_FIL, 3).put(2, 4);  // two payload bytes
    w.put(11, 4);                     // EXT_DYNAMIC_RANGE
    w.bit(0).bit(0).bit(0).bit(0);    // no tag, exclusions, bands, level
    w.bit(dyn_rng_sgn).put(dyn_rng_ctl, 7);
  });
}

// Each case decodes one frame with settings out of range and with the
// in-range settings that give the same gain, computed exactly: a level
// difference of 24 quarter-decibel steps is a factor of 2, and a control of
// 24 with the factor 1.0 as well.  Settings that are not clamped, or a
// factor that is not exactly 1.0 at 0x7FFFFF, change the PCM.
TEST(CraftedStreams, DrcSettingsBeyondTheirRangeActAsTheLargest) {
  struct Case {
    const char *name;
    uint32_t dyn_rng_sgn, dyn_rng_ctl;
    DrcSettings beyond, same;
  };
  const Case cases[] = {
      {"target level above 127", 1, 0, {300, 103, 0, 0}, {127, 103, 0, 0}},
      {"program level above 127", 1, 0, {103, 500, 0, 0}, {103, 127, 0, 0}},
      {"cut above 0x7FFFFF",
       1,
       24,
       {100, 100, 0xFFFFFFFFu, 0},
       {124, 100, 0, 0}},
      {"boost above 0x7FFFFF",
       0,
       24,
       {100, 100, 0, 0x800000u},
       {100, 124, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes frame = DrcFrame(c.dyn_rng_sgn, c.dyn_rng_ctl);
    aacd_init_param off = DrcParam(c.same);
    off.drc_enable = 0;
    const Result beyond = Decoder(DrcParam(c.beyond)).Decode(frame);
    const Result same = Decoder(DrcParam(c.same)).Decode(frame);
    const Result plain = Decoder(off).Decode(frame);
    ASSERT_TRUE(beyond.ok()) << "error 0x" << std::hex << beyond.error;
    ASSERT_TRUE(same.ok()) << "error 0x" << std::hex << same.error;
    EXPECT_EQ(beyond.pcm32[0], same.pcm32[0]);
    EXPECT_NE(same.pcm32[0], plain.pcm32[0]) << "the gain is not applied";
  }
}

// ---------------------------------------------------------------------------
// TNS filters reaching below the first band

std::string CraftedPath(const std::string &file) {
  return std::string(AACLC_TEST_STREAMS) + "/crafted/" + file;
}

// tns_data() of one long window: one filter of length 63 from the top of
// the 49 bands (so reaching 14 bands below band 0), order 4, upward,
// coef_res 1, coefficients 5, -3, 2, -1.
void PutTnsBelowBandZero(BitWriter &w) {
  w.put(1, 2).bit(1);
  w.put(63, 6).put(4, 5).bit(0).bit(0);
  for (int c : {5, -3, 2, -1}) w.put(static_cast<uint32_t>(c) & 15u, 4);
}

// Eight mono frames of pseudo-random lines in 40 bands with that filter.
Bytes TnsBelowBandZeroStream() {
  const int16_t *tops = aacd_const_samp_rate_info[kSfi].swb_top_long;
  uint32_t seed = 1;
  Bytes stream;
  for (int frame = 0; frame < 8; ++frame) {
    std::vector<int> lines(static_cast<size_t>(tops[39]));
    for (int &v : lines) {
      seed = seed * 1664525u + 1013904223u;
      v = static_cast<int>((seed >> 24) % 31) - 15;
    }
    const Bytes f = AdtsFrame(1, [&](BitWriter &w) {
      w.put(AACD_ID_SCE, 3).put(0, 4);
      syntax::put_simple_ics(w, kSfi, {LONG, 0, 40}, false, 128, lines,
                             PutTnsBelowBandZero);
    });
    stream.insert(stream.end(), f.begin(), f.end());
  }
  return stream;
}

// The stream above is committed with ffmpeg's decoding of it.
// AACLC_WRITE_CRAFTED=1 writes the stream anew instead of checking it.
TEST(CraftedStreams, TnsFilterBelowTheFirstBandMatchesFfmpeg) {
  const std::string name = "tns_below_band0_mono_48000";
  const Bytes stream = TnsBelowBandZeroStream();
  if (std::getenv("AACLC_WRITE_CRAFTED") != nullptr) {
    std::FILE *f = std::fopen(CraftedPath(name + ".aac").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(stream.data(), 1, stream.size(), f);
    std::fclose(f);
    GTEST_SKIP() << "written; now make its reference with ffmpeg";
  }
  ASSERT_EQ(testfiles::ReadFile(CraftedPath(name + ".aac")), stream)
      << "the committed stream is not the one this test makes";

  SF_INFO sf{};
  SNDFILE *file = sf_open(CraftedPath(name + ".flac").c_str(), SFM_READ, &sf);
  ASSERT_NE(file, nullptr);
  std::vector<int16_t> reference(static_cast<size_t>(sf.frames));
  ASSERT_EQ(sf.channels, 1);
  ASSERT_EQ(sf_readf_short(file, reference.data(), sf.frames), sf.frames);
  sf_close(file);

  Decoder decoder;
  std::vector<int16_t> decoded;
  int peak = 0;
  for (size_t pos = 0; pos < stream.size();) {
    const size_t length = (size_t{stream[pos + 3] & 3u} << 11) |
                          (size_t{stream[pos + 4]} << 3) |
                          (size_t{stream[pos + 5]} >> 5);
    const Result r =
        decoder.Decode(Bytes(stream.begin() + static_cast<long>(pos),
                             stream.begin() + static_cast<long>(pos + length)));
    ASSERT_TRUE(r.ok()) << "error 0x" << std::hex << r.error;
    decoded.insert(decoded.end(), r.pcm[0].begin(), r.pcm[0].end());
    pos += length;
  }
  ASSERT_EQ(decoded.size(), reference.size());
  int worst = 0;
  for (size_t n = 0; n < decoded.size(); ++n) {
    worst = std::max(worst, std::abs(decoded[n] - reference[n]));
    peak = std::max(peak, std::abs(int{reference[n]}));
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(peak, 1000);  // a signal, not a few LSB of rounding
}

// ---------------------------------------------------------------------------
// Scale factors far beyond any encoder's

// A mono frame whose scale factors rise by 60 from band to band from a
// global gain of 255: from band 7 on (scale factor 675) the gain 2^(575/4)
// overflows single precision.  One line of band 0 is loud, every other line
// is 0.
Bytes InfiniteGainFrame() {
  return AdtsFrame(1, [](BitWriter &w) {
    w.put(AACD_ID_SCE, 3).put(0, 4);
    w.put(255, 8);  // global_gain
    syntax::put_ics_info(w, {LONG, 0, 12});
    syntax::put_sections(w, true, {{AACD_ESC_HCB, 12}});
    syntax::put_scale_factor(w, 0);
    for (int b = 1; b < 12; ++b) syntax::put_scale_factor(w, 60);
    w.bit(0).bit(0).bit(0);  // no pulse, TNS or gain control data
    std::vector<int> lines(
        static_cast<size_t>(aacd_const_samp_rate_info[kSfi].swb_top_long[11]),
        0);
    lines[1] = 9;
    syntax::put_lines(w, AACD_ESC_HCB, lines);
  });
}

// A silent line of a band with an infinite gain is 0 times infinity: the
// spectrum, and through the transform the whole frame, is not a number,
// which the PCM conversion makes silence, the same on every code path,
// instead of the loud line's clipped full scale; so is the next frame,
// whose overlap carries it.
TEST(CraftedStreams, InfiniteBandGainsDecodeToSilence) {
  Decoder decoder;
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Result r = decoder.Decode(InfiniteGainFrame());
    ASSERT_TRUE(r.ok()) << "error 0x" << std::hex << r.error;
    EXPECT_TRUE(r.silent(0));
  }
}

}  // namespace
