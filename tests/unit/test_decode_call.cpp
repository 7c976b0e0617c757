// SPDX-License-Identifier: BSD-2-Clause
// The decode call on its own: validation and its error factors, the header
// and rate checks, the status and start-up count, PCM conversion, stream
// information, byte counts and data-stream delivery.
//
// The frame parser and the reconstruction are replaced by the fakes below:
// the library's exported aacd_dec_parse / aacd_dec_decode resolve to these
// definitions of the test program (symbol interposition), so each test
// decides what the frame "contained".
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bitreader.h"
#include "bitwriter.h"
#include "decode_call.h"
#include "frame_parser.h"
#include "frame_reconstruct.h"

namespace {

// A data stream element for the fake parser to deliver; the parser cuts its bytes to the capacity
// of the buffer offered.
struct FakeDse {
  uint16_t tag;
  std::vector<uint8_t> bytes;
};

// What the fake frame parser and reconstruction do, and what they saw.
struct FakeFrame {
  // 1 stands for a completed frame. ParseFailuresMapToErrorFactors lists how 0, -2 and other
  // negative values are reported.
  int32_t parse_result = 1;
  int32_t bits = 16;  // raw data block bits read (then byte-aligned)
  bool present[2] = {true, false};
  int32_t channels = 1;
  // Together with two channels, a count of 2 makes the call report dual mono; a channel pair uses
  // 0.
  int32_t front_sce_count = 1;
  int32_t tags[2] = {0, 1};
  bool crc_mismatch = false;
  int32_t drc_result = 1;
  int32_t pce_adopted = 0;
  std::vector<FakeDse> dse;
  std::vector<float> samples[2] = {std::vector<float>(1024, 0.0f),
                                   std::vector<float>(1024, 0.0f)};

  int parse_calls = 0;
  int decode_calls = 0;
  // Copied on entry, before the fake adds elements, so it shows the list exactly as the decode
  // call prepared it.
  aacd_dse_list seen_list{};
  int32_t seen_ext_config_set = -1;
};

// The fakes have the fixed signatures of the library functions and take no test argument, so they
// share this global. DecodeCallTest::Reset replaces it, which keeps one case from leaking into the
// next.
FakeFrame g_frame;

}  // namespace

// Stands outside the unnamed namespace because it needs external linkage to take the place of the
// library's function. It consumes the requested bits, fills in the layout that later steps read,
// and hands over data stream elements.
AACD_API int32_t aacd_dec_parse(aacd_dec_state *state, aacd_dse_list *list) {
  FakeFrame &f = g_frame;
  ++f.parse_calls;
  f.seen_list = *list;
  f.seen_ext_config_set = state->ext_config_set;
  aacd_bitinput_ctx *r = state->bitinput;
  // Reads at most 16 bits at a time. A count beyond the input is allowed and makes the reader run
  // out, which is how the exhausted-input cases are produced.
  for (int32_t left = f.bits; left > 0; left -= 16)
    aacd_get_bits(r, left < 16 ? left : 16);
  aacd_byte_align(r);
  aacd_mc_info &mc = state->mc_info;
  mc.channels = f.channels;
  mc.front_sce_count = f.front_sce_count;
  for (int k = 0; k < 2; ++k) {
    mc.slot[k].present = f.present[k] ? 1 : 0;
    mc.slot[k].tag = f.tags[k];
  }
  state->pce_adopted = f.pce_adopted;
  // Only ever sets the flag. A test that finds it at 0 after the call therefore knows that the
  // decode call cleared it.
  if (f.crc_mismatch) state->crc.mismatch = 1;
  for (const FakeDse &d : f.dse) {
    // Elements beyond the offered buffers are dropped, so a list of size 0 delivers nothing.
    if (list->count >= list->size) break;
    aacd_dse_buffer &e = list->entry[list->count++];
    e.tag = d.tag;
    for (uint8_t b : d.bytes) {
      if (e.length < e.capacity) e.buffer[e.length++] = b;
    }
  }
  return f.parse_result;
}

// Places the prepared samples in the work memory and publishes them through state->time_out. Both
// sample vectors must hold 1024 values, since that many are copied from each.
AACD_API int32_t aacd_dec_decode(aacd_dec_state *state,
                                 float *const **time_output_ref,
                                 uint32_t *frame_length_ref) {
  FakeFrame &f = g_frame;
  ++f.decode_calls;
  state->time_out[0] = state->work + AACD_WORK_TIME_OUT0;
  state->time_out[1] = state->work + AACD_WORK_TIME_OUT1;
  for (int k = 0; k < 2; ++k)
    std::memcpy(state->time_out[k], f.samples[k].data(), 1024 * sizeof(float));
  if (time_output_ref != nullptr) *time_output_ref = state->time_out;
  if (frame_length_ref != nullptr) *frame_length_ref = 1024;
  return f.drc_result;
}

namespace {

constexpr int32_t kPcmSentinel = 0x5A5A5A5A;
constexpr uint32_t kBytesSentinel = 0xDEADu;
// Extra words behind one full frame, so that a write past the end is seen as a changed sentinel
// instead of damaging other memory.
constexpr size_t kPcmGuard = 16;

// An ADTS header of 44100 Hz (or the given index), channel_configuration 2.
std::vector<uint8_t> AdtsHeader(bool with_crc, uint32_t sfi = 4) {
  BitWriter w;
  // The header field has the opposite sense of the argument: 0 means that a CRC follows. The
  // result is 7 bytes long, or 9 with the CRC.
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(with_crc ? 0 : 1, 1);
  w.put(1, 2).put(sfi, 4).put(0, 1).put(2, 3).put(0, 4);
  // The length field says 100 bytes, while BytesUsedAndNextData expects 10 for the same kind of
  // header, so the reported byte count follows the bits read and not this field.
  w.put(100, 13).put(0x7FF, 11).put(0, 2);
  if (with_crc) w.put(0x1234, 16);
  return w.data();
}

// The members are public so that table-driven cases can alter the call.
class DecodeCallTest : public ::testing::Test {
 public:
  void SetUp() override { Reset(true, false); }

  // Puts memory, records and the fake frame back to a valid call that would succeed. Cases run in
  // a loop need it each time, because the start-up count and the fixed sampling rate live in the
  // instance and carry over between calls.
  void Reset(bool raw, bool pcm32) {
    g_frame = FakeFrame();
    // Elements of uint64_t give the memory the 8-byte alignment that the handle checks require,
    // and the extra element covers a size that is not a multiple of 8.
    instance_.assign(AACD_INSTANCE_SIZE_DRC / 8 + 1, 0);
    work_.assign(AACD_WORK_SIZE / 8 + 1, 0);
    handle_ = aacd_handle{instance_.data(), work_.data()};
    init_ = aacd_init_param{};
    init_.memory_mode = 1;
    init_.raw_input = raw ? 1 : 0;
    init_.pcm_32bit = pcm32 ? 1 : 0;
    ASSERT_EQ(aacd_Init(&handle_, &init_), AACD_OK);

    param_ = aacd_decode_param{};
    param_.sampling_rate = 44100;
    data_ = raw ? std::vector<uint8_t>(64, 0) : AdtsHeader(false);
    data_.resize(64, 0);
    for (int k = 0; k < 2; ++k) {
      pcm_store_[k].assign(1024 + kPcmGuard, kPcmSentinel);
      pcm_[k] = pcm_store_[k].data();
      pcm_end_[k] = nullptr;
    }
    // More buffers than the 16 that the call accepts, so that tests can offer 20 and look at the
    // limit.
    for (int i = 0; i < 20; ++i) {
      dse_store_[i].assign(8, 0);
      dse_ptrs_[i] = dse_store_[i].data();
    }
    input_ = aacd_input_stream{};
    // Points into data_, so tests that change the input must write into the existing bytes;
    // resizing the vector could leave this pointer dangling.
    input_.data = data_.data();
    input_.size = static_cast<uint32_t>(data_.size());
    input_.pcm = pcm_;
    // Exactly one frame of 1024 samples, the smallest capacity accepted: the validation cases show
    // that one byte less is refused.
    input_.pcm_capacity = pcm32 ? 4096 : 2048;
    input_.dse_buf = dse_ptrs_;
    // Fills both records with a pattern, so that a field the call never stores stays recognisable.
    // It has to come before the output fields set below, which it would overwrite.
    std::memset(&info_, 0xEE, sizeof info_);
    std::memset(&output_, 0xEE, sizeof output_);
    output_.bytes_used = kBytesSentinel;
    output_.pcm_end = pcm_end_;
  }

  int32_t Decode() {
    return aacd_Decode(&handle_, &param_, &input_, &info_, &output_);
  }
  // Views the instance memory as the library's own structure, which lets tests check and alter
  // state that the public interface does not show.
  aacd_instance *inst() {
    return reinterpret_cast<aacd_instance *>(instance_.data());
  }
  aacd_dec_state &state() { return inst()->state; }
  uint32_t factor() { return inst()->error_factor; }
  // Compares whole stores including the guard words, so it also detects a write behind the frame.
  bool PcmUntouched() {
    for (const auto &store : pcm_store_) {
      for (int32_t v : store) {
        if (v != kPcmSentinel) return false;
      }
    }
    return true;
  }
  const int16_t *pcm16(int k) {
    return reinterpret_cast<const int16_t *>(pcm_store_[k].data());
  }

  std::vector<uint64_t> instance_, work_;
  aacd_handle handle_{};
  aacd_init_param init_{};
  aacd_decode_param param_{};
  std::vector<uint8_t> data_;
  std::vector<int32_t> pcm_store_[2];
  // The call gets this list, not the stores, so a case can replace an entry by a null or
  // misaligned pointer while the buffer itself stays available for checking.
  void *pcm_[2] = {};
  void *pcm_end_[2] = {};
  std::vector<uint8_t> dse_store_[20];
  uint8_t *dse_ptrs_[20] = {};
  aacd_input_stream input_{};
  aacd_stream_info info_{};
  aacd_pcm_output output_{};
};

// With no usable instance there is nowhere to keep an error factor, so the result code is the only
// report. The snapshot comparison confirms that not even the factor was written.
TEST_F(DecodeCallTest, InvalidHandleStoresNothing) {
  const std::vector<uint64_t> before = instance_;
  EXPECT_EQ(aacd_Decode(nullptr, &param_, &input_, &info_, &output_),
            AACD_INVALID_HANDLE);
  aacd_handle bad = handle_;
  bad.instance = nullptr;
  EXPECT_EQ(aacd_Decode(&bad, &param_, &input_, &info_, &output_),
            AACD_INVALID_HANDLE);
  // Not null but 4 bytes off the 8-byte alignment, which must be refused like a missing instance.
  bad.instance = reinterpret_cast<uint8_t *>(instance_.data()) + 4;
  EXPECT_EQ(aacd_Decode(&bad, &param_, &input_, &info_, &output_),
            AACD_INVALID_HANDLE);
  EXPECT_EQ(instance_, before);
  EXPECT_TRUE(PcmUntouched());
}

struct ValidationCase {
  const char *name;
  bool pcm32;
  // Applied after Reset, so each case describes just its difference from a valid call.
  std::function<void(DecodeCallTest *)> change;
  int32_t result;
  uint32_t factor;
};

class DecodeValidationTest : public DecodeCallTest {
 protected:
  // The sample width goes through Reset because it is fixed at initialisation and also decides the
  // buffer capacity; changing it afterwards would not have the same effect.
  void Run(const ValidationCase &c) {
    SCOPED_TRACE(c.name);
    Reset(true, c.pcm32);
    c.change(this);
    const int32_t result = Decode();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(factor(), c.factor);
    // A refused call must stop before the parser and leave PCM, byte count and start-up count as
    // they were, so that the caller can correct the arguments and call again.
    if (c.result == AACD_ERROR) {
      EXPECT_EQ(g_frame.parse_calls, 0);
      EXPECT_TRUE(PcmUntouched());
      EXPECT_EQ(output_.bytes_used, kBytesSentinel);
      EXPECT_EQ(inst()->startup_frames, 2);
    }
  }
};

// The factors also pin the order of the checks: pointers and alignment first, then initialisation,
// then value ranges. Cases with two faults at once show which check is reached first.
TEST_F(DecodeValidationTest, StepsAndTheirErrorFactors) {
  using T = DecodeCallTest;
  auto odd = [](void *p) { return static_cast<uint8_t *>(p) + 1; };
  const ValidationCase cases[] = {
      {"valid call", false, [](T *) {}, AACD_WARNING, AACD_WARN_STARTUP},
      {"null work", false, [](T *t) { t->handle_.work = nullptr; }, AACD_ERROR,
       AACD_ERR_ARGUMENT},
      {"work 4-byte aligned", false,
       [](T *t) {
         t->handle_.work = reinterpret_cast<uint8_t *>(t->work_.data()) + 4;
       },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"null data", false, [](T *t) { t->input_.data = nullptr; }, AACD_ERROR,
       AACD_ERR_ARGUMENT},
      {"null PCM list", false, [](T *t) { t->input_.pcm = nullptr; },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"null PCM buffer 0", false, [](T *t) { t->pcm_[0] = nullptr; },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"null PCM buffer 1", false, [](T *t) { t->pcm_[1] = nullptr; },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"odd 16-bit PCM buffer", false,
       [odd](T *t) { t->pcm_[1] = odd(t->pcm_[1]); }, AACD_ERROR,
       AACD_ERR_ARGUMENT},
      {"2-byte aligned 32-bit PCM buffer", true,
       [](T *t) { t->pcm_[0] = static_cast<uint8_t *>(t->pcm_[0]) + 2; },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"DSE count without buffer list", false,
       [](T *t) {
         t->input_.dse_buf = nullptr;
         // The capacity is still 0 here, so a count without a list is refused even though delivery
         // would be off.
         t->input_.dse_count = 5;
       },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"null DSE buffer with capacity", false,
       [](T *t) {
         t->input_.dse_count = 3;
         t->input_.dse_capacity = 8;
         t->dse_ptrs_[2] = nullptr;
       },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"null DSE buffer without capacity", false,
       [](T *t) {
         t->input_.dse_count = 3;
         // The same null entry as in the case before is accepted once the capacity is 0, since
         // nothing will be stored through it.
         t->dse_ptrs_[2] = nullptr;
       },
       AACD_WARNING, AACD_WARN_STARTUP},
      {"only the first 16 DSE buffers are checked", false,
       [](T *t) {
         t->input_.dse_count = 20;
         t->input_.dse_capacity = 8;
         // Entries 16 to 19 lie beyond the limit and are not used, so their null pointers must not
         // fail the call.
         for (int i = 16; i < 20; ++i) t->dse_ptrs_[i] = nullptr;
       },
       AACD_WARNING, AACD_WARN_STARTUP},
      {"null pcm_end", false, [](T *t) { t->output_.pcm_end = nullptr; },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"not initialised", false, [](T *t) { t->inst()->initialised = 0; },
       AACD_ERROR, AACD_ERR_NOT_INITIALISED},
      {"argument check comes before the initialisation check", false,
       [](T *t) {
         t->inst()->initialised = 0;
         t->output_.pcm_end = nullptr;
       },
       AACD_ERROR, AACD_ERR_ARGUMENT},
      {"initialisation check comes before the size check", false,
       [](T *t) {
         t->inst()->initialised = 0;
         t->input_.size = 0;
       },
       AACD_ERROR, AACD_ERR_NOT_INITIALISED},
      {"zero input size", false, [](T *t) { t->input_.size = 0; }, AACD_ERROR,
       AACD_ERR_PARAMETER},
      {"17 side elements", false,
       [](T *t) {
         t->param_.use_ext_config = 1;
         t->param_.side.num_elements = 17;
       },
       AACD_ERROR, AACD_ERR_PARAMETER},
      {"any nonzero use_ext_config checks the counts", false,
       [](T *t) {
         // A value other than 1 is enough to have the element counts checked, although
         // ExternalProgramConfiguration shows that only 1 builds a configuration.
         t->param_.use_ext_config = -1;
         t->param_.lfe.num_elements = 17;
       },
       AACD_ERROR, AACD_ERR_PARAMETER},
      {"counts unchecked without use_ext_config", false,
       [](T *t) { t->param_.front.num_elements = 17; }, AACD_WARNING,
       AACD_WARN_STARTUP},
      {"16-bit PCM capacity 2047", false,
       [](T *t) { t->input_.pcm_capacity = 2047; }, AACD_ERROR,
       AACD_ERR_PARAMETER},
      {"32-bit PCM capacity 4095", true,
       [](T *t) { t->input_.pcm_capacity = 4095; }, AACD_ERROR,
       AACD_ERR_PARAMETER},
      {"32-bit PCM capacity 4096", true, [](T *) {}, AACD_WARNING,
       AACD_WARN_STARTUP},
      {"raw sampling rate 0", false, [](T *t) { t->param_.sampling_rate = 0; },
       AACD_ERROR, AACD_ERR_PARAMETER},
  };
  for (const ValidationCase &c : cases) Run(c);

  // Each of the four call records missing.
  for (int missing = 0; missing < 4; ++missing) {
    Reset(true, false);
    const aacd_decode_param *param = missing == 0 ? nullptr : &param_;
    const aacd_input_stream *in = missing == 1 ? nullptr : &input_;
    aacd_stream_info *info = missing == 2 ? nullptr : &info_;
    aacd_pcm_output *out = missing == 3 ? nullptr : &output_;
    EXPECT_EQ(aacd_Decode(&handle_, param, in, info, out), AACD_ERROR);
    // The handle itself is valid, so the reason can still be recorded even if every other argument
    // check depends on a missing record.
    EXPECT_EQ(factor(), AACD_ERR_ARGUMENT) << "record " << missing;
    EXPECT_EQ(g_frame.parse_calls, 0);
  }
}

// A CRC mismatch outranks a dynamic range warning, which outranks the start-up warning. The
// start-up count goes down with every completed frame, even when another warning hides it.
TEST_F(DecodeCallTest, StatusCountsDownStartupFramesAndRanksWarnings) {
  struct Frame {
    bool crc;
    int32_t drc;
    int32_t result;
    uint32_t factor;
    int startup_after;
  };
  // In the first sequence the CRC warning of frame 2 takes the last start-up frame, so frame 3 is
  // already AACD_OK. In the second, the DRC warning uses up the first one and only frame 2 reports
  // start-up.
  const std::vector<std::vector<Frame>> sequences = {
      {{false, 1, AACD_WARNING, AACD_WARN_STARTUP, 1},
       {true, 1, AACD_WARNING, AACD_WARN_CRC, 0},
       {false, 1, AACD_OK, 0, 0},
       {false, -1, AACD_WARNING, AACD_WARN_DRC, 0},
       {true, -1, AACD_WARNING, AACD_WARN_CRC, 0},
       {false, 1, AACD_OK, 0, 0}},
      {{false, -1, AACD_WARNING, AACD_WARN_DRC, 1},
       {false, 1, AACD_WARNING, AACD_WARN_STARTUP, 0},
       {false, 1, AACD_OK, 0, 0}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    Reset(true, false);
    uint32_t frames = 0;
    for (const Frame &f : sequences[s]) {
      SCOPED_TRACE(testing::Message()
                   << "sequence " << s << " frame " << frames);
      // Set anew for each frame because g_frame keeps its values between the calls of one
      // sequence.
      g_frame.crc_mismatch = f.crc;
      g_frame.drc_result = f.drc;
      EXPECT_EQ(Decode(), f.result);
      EXPECT_EQ(factor(), f.factor);
      EXPECT_EQ(inst()->startup_frames, f.startup_after);
      EXPECT_EQ(state().crc.mismatch, 0);  // taken and cleared
      EXPECT_EQ(state().frame_count, ++frames);
    }
  }
}

// Running out of input outranks whatever the parser returned, even success. A failed frame is not
// reconstructed, does not advance the start-up or frame count, and leaves PCM and stream
// information unwritten.
TEST_F(DecodeCallTest, ParseFailuresMapToErrorFactors) {
  struct Case {
    int32_t parse_result;
    bool run_out;
    uint32_t factor;
  };
  const Case cases[] = {
      {0, false, AACD_ERR_PROGRAM},
      {-2, false, AACD_ERR_LAYOUT_CHANGED},
      {-1, false, AACD_ERR_SYNTAX},
      {-9, false, AACD_ERR_SYNTAX},
      {0, true, AACD_ERR_INPUT_EXHAUSTED},
      {-2, true, AACD_ERR_INPUT_EXHAUSTED},
      {-1, true, AACD_ERR_INPUT_EXHAUSTED},
      {1, true, AACD_ERR_INPUT_EXHAUSTED},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "parse " << c.parse_result << " run out " << c.run_out);
    Reset(true, false);
    g_frame.parse_result = c.parse_result;
    g_frame.crc_mismatch = true;
    // One byte more than the input holds: 64 * 8 + 8 = 520 bits requested out of 512.
    if (c.run_out) g_frame.bits = static_cast<int32_t>(input_.size * 8 + 8);
    EXPECT_EQ(Decode(), AACD_ERROR);
    EXPECT_EQ(factor(), c.factor);
    // The marker has to be cleared again, or the next call would start out as exhausted.
    EXPECT_EQ(state().bitreader.end_of_input, 0u);
    EXPECT_EQ(g_frame.decode_calls, 0);
    EXPECT_EQ(inst()->startup_frames, 2);
    EXPECT_EQ(state().frame_count, 0u);
    EXPECT_TRUE(PcmUntouched());
    EXPECT_EQ(output_.bytes_used, kBytesSentinel);
    EXPECT_EQ(info_.sampling_rate, 0xEEEEEEEEu);
  }
}

// ---------------------------------------------------------------------------
// PCM conversion

TEST_F(DecodeCallTest, PlanarOutputFromThePresentSlots) {
  struct Case {
    const char *name;
    bool present0, present1;
    // A single channel goes to buffer 0 whichever slot it came from, and the other buffer is
    // filled with silence.
    int source0, source1;  // time output feeding each buffer, -1 silence
  };
  const Case cases[] = {
      {"mono in slot 0", true, false, 0, -1},
      {"mono in slot 1", false, true, 1, -1},
      {"two channels", true, true, 0, 1},
      {"no channel", false, false, -1, -1},
  };
  for (bool pcm32 : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (pcm32 ? " 32" : " 16"));
      Reset(true, pcm32);
      g_frame.present[0] = c.present0;
      g_frame.present[1] = c.present1;
      for (int i = 0; i < 1024; ++i) {
        // A ramp from -512 to 511 covers both signs, and the constant 100.25 tells the two widths
        // apart: it becomes 100 in 16 bits and 100.25 * 65536 = 6569984 in 32 bits.
        g_frame.samples[0][i] = static_cast<float>(i) - 512.0f;
        g_frame.samples[1][i] = 100.25f;
      }
      ASSERT_EQ(Decode(), AACD_WARNING);
      const uint32_t sample_bytes = pcm32 ? 4 : 2;
      EXPECT_EQ(output_.pcm_bytes, 1024 * sample_bytes);
      const int sources[2] = {c.source0, c.source1};
      for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(pcm_end_[k],
                  static_cast<uint8_t *>(pcm_[k]) + 1024 * sample_bytes);
        std::vector<float> src(1024, 0.0f);
        if (sources[k] >= 0) src = g_frame.samples[sources[k]];
        for (int i = 0; i < 1024; ++i) {
          const float s = src[i];
          if (pcm32) {
            // The cast cuts towards zero, so adding half a step with the sign of the sample rounds
            // to nearest: 100.25 becomes 100.75 and then 100, -3 becomes -3.5 and then -3.
            const int32_t expect = static_cast<int32_t>(
                s < 0 ? s * 65536.0f - 0.5f : s * 65536.0f + 0.5f);
            ASSERT_EQ(pcm_store_[k][i], expect) << "buffer " << k << " " << i;
          } else {
            const int16_t expect =
                static_cast<int16_t>(s < 0 ? s - 0.5f : s + 0.5f);
            ASSERT_EQ(pcm16(k)[i], expect) << "buffer " << k << " " << i;
          }
        }
        // Nothing written past one frame.
        const size_t written_words = pcm32 ? 1024 : 512;
        // The store has 1040 words. A 16-bit frame fills 512 of them, so 528 must be unchanged; a
        // 32-bit frame leaves the 16 guard words.
        for (size_t i = written_words; i < pcm_store_[k].size(); ++i)
          ASSERT_EQ(pcm_store_[k][i], kPcmSentinel);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Rates

TEST(SamplingRateIndex, BoundariesOfTheRateMapping) {
  // Each limit is tested from both sides, for example 9390 gives index 11 and 9391 gives 10. Zero
  // and negative rates have no index and give -1, while everything from 92017 upwards gives 0.
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {INT32_MIN, -1}, {-1, -1},    {0, -1},    {1, 11},        {9390, 11},
      {9391, 10},      {11501, 10}, {11502, 9}, {13855, 9},     {13856, 8},
      {18782, 8},      {18783, 7},  {23003, 7}, {23004, 6},     {27712, 6},
      {27713, 5},      {37565, 5},  {37566, 4}, {44100, 4},     {46008, 4},
      {46009, 3},      {55425, 3},  {55426, 2}, {75131, 2},     {75132, 1},
      {92016, 1},      {92017, 0},  {96000, 0}, {INT32_MAX, 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(aacd_getNextSampFreqIndex(c.first), c.second) << c.first;
}

TEST_F(DecodeCallTest, RawModeRateMapsToTheTableRate) {
  struct Case {
    // Unsigned, and the last two cases would be negative as int32_t. The mapping function returns
    // -1 for negative rates, so index 0 here requires the call to handle such values before they
    // reach it.
    uint32_t rate;
    int32_t index;
    int32_t reported;
  };
  const Case cases[] = {
      {44000, 4, 44100},       {44100, 4, 44100},       {100000, 0, 96000},
      {8000, 11, 8000},        {1, 11, 8000},           {22050, 7, 22050},
      {0x80000000u, 0, 96000}, {0xFFFFFFFFu, 0, 96000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    Reset(true, false);
    param_.sampling_rate = c.rate;
    ASSERT_EQ(Decode(), AACD_WARNING);
    EXPECT_EQ(state().mc_info.sampling_frequency_index, c.index);
    EXPECT_EQ(info_.sampling_rate, static_cast<uint32_t>(c.reported));
    EXPECT_EQ(info_.output_rate, static_cast<uint32_t>(c.reported));
  }
  // Rate 0 fails and leaves the stored rate and index alone.
  Reset(true, false);
  param_.sampling_rate = 0;
  EXPECT_EQ(Decode(), AACD_ERROR);
  EXPECT_EQ(factor(), AACD_ERR_PARAMETER);
  // 48000 and index 3 are the values in place after initialisation; the refused rate must not
  // replace them.
  EXPECT_EQ(state().mc_info.sampling_rate, 48000);
  EXPECT_EQ(state().mc_info.sampling_frequency_index, 3);
}

// The first call stores 44100 but fails in the parser, so 48000 is still accepted next. That frame
// completes and fixes the rate; from then on other rates are refused, while 48000 continues to
// work.
TEST_F(DecodeCallTest, RateIsFixedFromTheFirstCompletedFrame) {
  struct Call {
    uint32_t rate;
    int32_t parse_result;
    uint32_t factor;
    int32_t rate_after;
  };
  const Call calls[] = {
      {44100, -1, AACD_ERR_SYNTAX, 44100},       // not completed
      {48000, 1, AACD_WARN_STARTUP, 48000},      // change still accepted
      {44100, 1, AACD_ERR_RATE_CHANGED, 48000},  // now refused
      {44100, 1, AACD_ERR_RATE_CHANGED, 48000},  // and keeps being refused
      {48000, 1, AACD_WARN_STARTUP, 48000},
      {32000, -1, AACD_ERR_RATE_CHANGED, 48000},  // before the parser runs
  };
  int parse_calls = 0;
  for (const Call &c : calls) {
    SCOPED_TRACE(c.rate);
    g_frame.parse_result = c.parse_result;
    param_.sampling_rate = c.rate;
    Decode();
    EXPECT_EQ(factor(), c.factor);
    EXPECT_EQ(state().mc_info.sampling_rate, c.rate_after);
    // A refused rate ends the call before the parser, so the expected count stays where it is.
    if (c.factor != AACD_ERR_RATE_CHANGED) ++parse_calls;
    EXPECT_EQ(g_frame.parse_calls, parse_calls);
  }
  EXPECT_EQ(state().mc_info.sampling_frequency_index, 3);
  // Initialisation lifts the restriction.
  ASSERT_EQ(aacd_Init(&handle_, &init_), AACD_OK);
  param_.sampling_rate = 44100;
  g_frame.parse_result = 1;
  EXPECT_EQ(Decode(), AACD_WARNING);
  EXPECT_EQ(state().mc_info.sampling_rate, 44100);
}

TEST_F(DecodeCallTest, AdtsHeaderRateAndHeaderErrors) {
  Reset(false, false);
  ASSERT_EQ(Decode(), AACD_WARNING);
  EXPECT_EQ(info_.sampling_rate, 44100u);
  // A 48000 Hz header after the first completed frame.
  std::vector<uint8_t> header48 = AdtsHeader(false, 3);
  // Written over the old header in place, because input_ still points at these bytes. The rate
  // argument remains 44100, so the refusal that follows can only come from the header.
  std::copy(header48.begin(), header48.end(), data_.begin());
  EXPECT_EQ(Decode(), AACD_ERROR);
  EXPECT_EQ(factor(), AACD_ERR_RATE_CHANGED);
  EXPECT_EQ(state().mc_info.sampling_rate, 44100);
  EXPECT_EQ(state().mc_info.sampling_frequency_index, 4);
  // No header at the first bit.
  data_[0] = 0x00;
  EXPECT_EQ(Decode(), AACD_ERROR);
  EXPECT_EQ(factor(), AACD_ERR_HEADER);
  // Just the first of the three calls got as far as the parser.
  EXPECT_EQ(g_frame.parse_calls, 1);
}

// ---------------------------------------------------------------------------
// Results of a completed frame

TEST_F(DecodeCallTest, BytesUsedAndNextData) {
  struct Case {
    const char *name;
    bool raw, crc;
    uint32_t bit_offset;
    int32_t bits;
    // Whole bytes consumed. A raw block of 20 bits is aligned to 24, giving 3; with the 56 header
    // bits it is 80 bits, giving 10, and the 16 CRC bits raise that to 12. At bit offset 5 the end
    // is at bit 85, so 10 full bytes are used and 5 bits belong to the next one.
    uint32_t used;
  };
  const Case cases[] = {
      {"raw, 20 bits", true, false, 0, 20, 3},
      {"raw, 64 bits", true, false, 0, 64, 8},
      {"raw, offset 3, 13 bits and alignment", true, false, 3, 13, 3},
      {"raw, offset 9 is ignored", true, false, 9, 20, 3},
      {"ADTS header and 20 bits", false, false, 0, 20, 10},
      {"ADTS header with CRC and 20 bits", false, true, 0, 20, 12},
      // The next frame starts 5 bits into the byte at data + 10.
      {"ADTS at offset 5, header and 20 bits", false, false, 5, 20, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.raw, false);
    if (!c.raw) {
      BitWriter w;
      // Zero bits in front move the header to the tested offset; for offset 0 none are written.
      w.put(0, static_cast<int>(c.bit_offset)).bytes(AdtsHeader(c.crc));
      std::copy(w.data().begin(), w.data().end(), data_.begin());
    }
    input_.bit_offset = c.bit_offset;
    g_frame.bits = c.bits;
    ASSERT_EQ(Decode(), AACD_WARNING);
    EXPECT_EQ(output_.bytes_used, c.used);
    EXPECT_EQ(output_.next_data, data_.data() + c.used);
  }
}

TEST_F(DecodeCallTest, StreamInformation) {
  struct Case {
    const char *name;
    bool raw, crc;
    int32_t channels, front_sce_count;
    bool present1;
    int32_t tags[2];
    // Dual mono requires two channels from two single elements, so the pair reports 0. The tag
    // byte has the first tag in its low half and the second in its high half: tags 3 and 12 give
    // 0xC3, tags 15 and 0 give 0x0F. Raw input has no header, hence channel configuration 0.
    uint16_t channel_configuration, crc_present, dual_mono, dual_mono_tags;
  };
  const Case cases[] = {
      {"raw mono", true, false, 1, 1, false, {5, 1}, 0, 0, 0, 0},
      {"ADTS stereo pair", false, false, 2, 0, true, {2, 2}, 2, 0, 0, 0},
      {"ADTS dual mono with CRC",
       false,
       true,
       2,
       2,
       true,
       {3, 12},
       2,
       1,
       1,
       0xC3},
      {"raw dual mono", true, false, 2, 2, true, {15, 0}, 0, 0, 1, 0x0F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.raw, false);
    if (!c.raw) {
      const std::vector<uint8_t> h = AdtsHeader(c.crc);
      std::copy(h.begin(), h.end(), data_.begin());
    }
    g_frame.channels = c.channels;
    g_frame.front_sce_count = c.front_sce_count;
    g_frame.present[1] = c.present1;
    g_frame.tags[0] = c.tags[0];
    g_frame.tags[1] = c.tags[1];
    g_frame.pce_adopted = 1;
    // Stored directly in the state because the fake parser reads no program configuration element;
    // the call has to copy these values to the stream information.
    state().program_config.matrix_mixdown = aacd_mixdown{1, 2, 1};
    ASSERT_EQ(Decode(), AACD_WARNING);
    EXPECT_EQ(info_.sampling_rate, 44100u);
    EXPECT_EQ(info_.frame_length, 1024);
    EXPECT_EQ(info_.channels, c.channels);
    EXPECT_EQ(info_.output_channels, c.channels);
    EXPECT_EQ(info_.channel_configuration, c.channel_configuration);
    EXPECT_EQ(state().channel_configuration, c.channel_configuration);
    EXPECT_EQ(info_.crc_present, c.crc_present);
    EXPECT_EQ(info_.dual_mono, c.dual_mono);
    EXPECT_EQ(info_.dual_mono_tags, c.dual_mono_tags);
    // Reset filled the record with 0xEE, so a zero proves that the call writes the reserved fields
    // too.
    EXPECT_EQ(info_.reserved0, 0);
    EXPECT_EQ(info_.reserved1, 0u);
    EXPECT_EQ(info_.pce_adopted, 1);
    EXPECT_EQ(info_.matrix_mixdown_idx_present, 1);
    EXPECT_EQ(info_.matrix_mixdown_idx, 2);
    EXPECT_EQ(info_.pseudo_surround_enable, 1);
    EXPECT_EQ(info_.dse_used, 0);
  }
}

TEST_F(DecodeCallTest, DataStreamBuffers) {
  struct Case {
    const char *name;
    uint8_t dse_count;
    uint16_t capacity;
    uint16_t list_size;
  };
  const Case cases[] = {
      {"three buffers", 3, 8, 3},
      {"at most 16 buffers", 20, 8, 16},
      {"capacity 0 turns delivery off", 5, 0, 0},
      {"no buffers", 0, 8, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Reset(true, false);
    input_.dse_count = c.dse_count;
    input_.dse_capacity = c.capacity;
    for (uint16_t &len : output_.dse_length) len = 0xEEEE;
    g_frame.dse = {{3, std::vector<uint8_t>(10, 0x33)},
                   {4, std::vector<uint8_t>{0x41, 0x42}}};
    ASSERT_EQ(Decode(), AACD_WARNING);
    // Entries are expected in the caller's order with count and lengths at 0, which the parser
    // relies on when it appends.
    const aacd_dse_list &seen = g_frame.seen_list;
    EXPECT_EQ(seen.size, c.list_size);
    EXPECT_EQ(seen.count, 0);
    for (uint16_t i = 0; i < seen.size; ++i) {
      EXPECT_EQ(seen.entry[i].buffer, dse_ptrs_[i]);
      EXPECT_EQ(seen.entry[i].capacity, c.capacity);
      EXPECT_EQ(seen.entry[i].length, 0);
    }
    // The fake offers two elements, so the number delivered is the smaller of two and the list
    // size.
    const uint16_t used = c.list_size < 2 ? c.list_size : 2;
    EXPECT_EQ(info_.dse_used, used);
    const uint16_t tags[2] = {3, 4};
    const uint16_t lengths[2] = {8, 2};  // the first element overflows
    for (uint16_t i = 0; i < 16; ++i) {
      if (i < used) {
        EXPECT_EQ(info_.dse_tag[i], tags[i]);
        EXPECT_EQ(output_.dse_length[i], lengths[i]);
      } else if (i < c.list_size) {
        EXPECT_EQ(output_.dse_length[i], 0);  // offered, unused
      } else {
        EXPECT_EQ(output_.dse_length[i], 0xEEEE);  // not offered
      }
    }
    if (used == 2) {
      EXPECT_EQ(dse_store_[1][1], 0x42);
      EXPECT_EQ(dse_store_[0][7], 0x33);
    }
  }

  // A frame that fails after the header has already reset the lengths.
  Reset(true, false);
  input_.dse_count = 2;
  input_.dse_capacity = 8;
  for (uint16_t &len : output_.dse_length) len = 0xEEEE;
  g_frame.parse_result = -1;
  EXPECT_EQ(Decode(), AACD_ERROR);
  EXPECT_EQ(output_.dse_length[0], 0);
  EXPECT_EQ(output_.dse_length[1], 0);
  EXPECT_EQ(output_.dse_length[2], 0xEEEE);
}

TEST_F(DecodeCallTest, ExternalProgramConfiguration) {
  // Both values pass the range check of the counts, but 2 must leave the program configuration
  // unbuilt.
  for (int16_t use : {1, 2}) {
    SCOPED_TRACE(use);
    Reset(true, false);
    // Taken after Reset, which rewrites the instance memory. The 9 and the 'x' planted below are
    // markers: they survive only if the call copies the documented fields and does not clear or
    // replace the whole configuration.
    aacd_prog_config &pc = state().program_config;
    pc.lfe.is_cpe[0] = 9;
    pc.comment[0] = 'x';
    param_.use_ext_config = use;
    param_.front.num_elements = 2;
    param_.front.is_cpe[0] = 1;
    param_.front.tag_select[0] = 5;
    param_.front.tag_select[1] = 0;
    param_.back.num_elements = 1;
    param_.back.tag_select[0] = 2;
    param_.lfe.num_elements = 1;
    param_.lfe.is_cpe[0] = 1;
    param_.lfe.tag_select[0] = 7;
    // The result is ignored here, since the test is about what the parser saw and what the state
    // contains afterwards.
    Decode();
    if (use == 1) {
      EXPECT_EQ(g_frame.seen_ext_config_set, 1);
      EXPECT_EQ(pc.object_type, 1);
      // Derived from the 44100 Hz of the call, as the external element lists carry no rate of
      // their own.
      EXPECT_EQ(pc.sampling_frequency_index, 4);
      EXPECT_EQ(pc.front.num_elements, 2);
      EXPECT_EQ(pc.front.is_cpe[0], 1);
      EXPECT_EQ(pc.front.is_cpe[1], 0);
      EXPECT_EQ(pc.front.tag_select[0], 5);
      EXPECT_EQ(pc.side.num_elements, 0);
      EXPECT_EQ(pc.back.num_elements, 1);
      EXPECT_EQ(pc.back.tag_select[0], 2);
      EXPECT_EQ(pc.lfe.num_elements, 1);
      EXPECT_EQ(pc.lfe.tag_select[0], 7);
    } else {
      // Only exactly 1 builds the configuration.
      EXPECT_EQ(g_frame.seen_ext_config_set, 0);
      EXPECT_EQ(pc.front.num_elements, 0);
    }
    EXPECT_EQ(pc.lfe.is_cpe[0], 9);  // the LFE list carries no pair flags
    EXPECT_EQ(pc.comment[0], 'x');
  }
}

}  // namespace
