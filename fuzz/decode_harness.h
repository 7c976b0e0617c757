// SPDX-License-Identifier: BSD-2-Clause
// Drives libaaclc the way a careful caller does and checks every promise of
// the interface on every call: the result codes and error factors, that a
// failed call writes neither PCM nor stream information nor byte count, the
// byte counts and pointers of a successful call, PCM ranges, data-stream
// lengths within the offered buffers.  A broken promise aborts.
//
// Every block the library sees (instance and work memory, input bytes, PCM
// and data-stream buffers, the pointer arrays and the call's records) comes
// from a Memory with exactly the size the library was told, so that the
// fuzz targets (exact heap blocks under AddressSanitizer) and the guard-page
// harness (blocks flush against inaccessible pages) both catch any access
// outside them.
//
// The input formats of fuzz_adts_decode and fuzz_raw_decode are defined
// here too, so that the guard-page test replays the corpora exactly as the
// fuzzers ran them.
#ifndef AACLC_FUZZ_DECODE_HARNESS_H
#define AACLC_FUZZ_DECODE_HARNESS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../tools/adts_header.h"
#include "aacd_state.h"
#include "aaclc.h"
#include "cpu_path.h"
#include "fuzz_input.h"

namespace aacfuzz {

// Identifiers of the blocks one session uses.
enum BlockId : int {
  kBlockInstance,
  kBlockWork,
  kBlockHandle,
  kBlockParam,
  kBlockInputRecord,
  kBlockInfo,
  kBlockOutput,
  kBlockInput,
  kBlockPcmList,
  kBlockPcmEnd,
  kBlockPcm0,
  kBlockPcm1,
  kBlockDseList,
  kBlockDse0,  // kBlockDse0 + i for data-stream buffer i
  kBlockCount = kBlockDse0 + 16,
};

class Memory {
 public:
  virtual ~Memory() = default;
  // A block of exactly `size` bytes (size > 0) whose address is a multiple
  // of `align`; it replaces the previous block with the same id.
  virtual uint8_t *Get(int id, size_t size, size_t align) = 0;
};

// Exact-size heap blocks: AddressSanitizer reports any byte outside.
class HeapMemory : public Memory {
 public:
  uint8_t *Get(int id, size_t size, size_t /*align: new[] gives 16*/) override {
    blocks_[id].reset(new uint8_t[size]);
    return blocks_[id].get();
  }

 private:
  std::unique_ptr<uint8_t[]> blocks_[kBlockCount];
};

// Everything a session is configured with.
struct Setup {
  aacd_init_param init{};
  int16_t use_ext_config = 0;
  aacd_ext_element_list front{}, side{}, back{}, lfe{};
  uint8_t dse_count = 0;      // as handed to the library (may exceed 16)
  uint16_t dse_capacity = 0;  // 0: no data-stream output
  uint32_t pcm_extra = 0;     // PCM buffer bytes beyond one frame
  // The portable kernels even where the processor has a faster path (they
  // are what Arm targets run).
  bool portable_kernels = false;
};

// What one decode call reported.
struct Outcome {
  int32_t result = -1;
  uint32_t error = 0;
  aacd_stream_info info{};
  uint32_t bytes_used = 0;
  uint32_t pcm_bytes = 0;
  const void *pcm[2] = {nullptr, nullptr};  // valid until the next call
  bool ok() const { return result == AACD_OK || result == AACD_WARNING; }
};

constexpr uint8_t kPattern = 0xA5;  // fill of blocks the library must not write

inline bool Untouched(const uint8_t *p, size_t n) {
  uint8_t pattern[256];
  std::memset(pattern, kPattern, sizeof pattern);
  for (size_t done = 0; done < n; done += sizeof pattern) {
    const size_t chunk = std::min(sizeof pattern, n - done);
    if (std::memcmp(p + done, pattern, chunk) != 0) return false;
  }
  return true;
}

inline bool IsErrorFactor(uint32_t f) {
  switch (f) {
    case AACD_ERR_ARGUMENT:
    case AACD_ERR_PARAMETER:
    case AACD_ERR_INPUT_EXHAUSTED:
    case AACD_ERR_SYNTAX:
    case AACD_ERR_HEADER:
    case AACD_ERR_RATE_CHANGED:
    case AACD_ERR_LAYOUT_CHANGED:
    case AACD_ERR_PROGRAM:
      return true;
    default:
      return false;
  }
}

inline bool IsWarningFactor(uint32_t f) {
  return f == AACD_WARN_STARTUP || f == AACD_WARN_CRC || f == AACD_WARN_DRC;
}

// One of the rates of sampling_frequency_index 0..11 (the decoder refuses
// 7350 Hz, index 12).
inline bool IsStandardRate(uint32_t rate) {
  const auto &rates = aacdec::kSamplingRates;
  return rate != 0 && std::find(rates.begin(), rates.begin() + 12, rate) !=
                          rates.begin() + 12;
}

// aac_frame_length of an ADTS header at p, 0 without a syncword.
inline size_t AdtsFrameLength(const uint8_t *p, size_t n) {
  aacdec::AdtsHeader h;
  return aacdec::ReadAdtsFields(p, n, &h) ? h.frame_length : 0;
}

class Session {
 public:
  Session(Memory *memory, const Setup &setup)
      : memory_(memory), setup_(setup) {}

  // Sizes and allocates the instance (once) and initialises it.
  void Init() {
    if (handle_ == nullptr) Allocate();
    AACFUZZ_CHECK(aacd_Init(handle_, &setup_.init) == AACD_OK);
    AACFUZZ_CHECK(aacd_GetErrorFactor(handle_) == 0);
    if (setup_.portable_kernels) {
      static_cast<aacd_instance *>(handle_->instance)->state.config.cpu_path =
          AACD_CPU_PORTABLE;
    }
  }

  // Initialises again with 16- and 32-bit PCM swapped.
  void InitSwappingPcm() {
    setup_.init.pcm_32bit = setup_.init.pcm_32bit != 0 ? 0 : 1;
    Init();
  }

  Outcome Decode(const uint8_t *frame, size_t size, uint32_t bit_offset,
                 uint32_t rate) {
    Outcome out;
    const bool pcm32 = setup_.init.pcm_32bit != 0;
    const size_t sample_bytes = pcm32 ? 4 : 2;
    const uint32_t capacity =
        static_cast<uint32_t>(1024 * sample_bytes) + setup_.pcm_extra;

    // An empty unit still gets a (one-byte) block: the size is refused.
    uint8_t *data = memory_->Get(kBlockInput, size != 0 ? size : 1, 1);
    if (size != 0) std::memcpy(data, frame, size);
    current_input_ = data;
    void **pcm_list = Array<void *>(kBlockPcmList, 2);
    void **pcm_end = Array<void *>(kBlockPcmEnd, 2);
    uint8_t *pcm[2];
    for (int ch = 0; ch < 2; ++ch) {
      pcm[ch] = memory_->Get(kBlockPcm0 + ch, capacity, 4);
      std::memset(pcm[ch], kPattern, capacity);
      pcm_list[ch] = pcm[ch];
    }
    uint8_t **dse_list = PrepareDse();

    auto *param = Record<aacd_decode_param>(kBlockParam);
    param->sampling_rate = rate;
    param->use_ext_config = setup_.use_ext_config;
    param->front = setup_.front;
    param->side = setup_.side;
    param->back = setup_.back;
    param->lfe = setup_.lfe;
    auto *input = Record<aacd_input_stream>(kBlockInputRecord);
    input->data = data;
    input->bit_offset = bit_offset;
    input->size = static_cast<uint32_t>(size);
    input->pcm = pcm_list;
    input->pcm_capacity = capacity;
    input->dse_count = setup_.dse_count;
    input->dse_buf = dse_list;
    input->dse_capacity = setup_.dse_capacity;
    auto *info = Record<aacd_stream_info>(kBlockInfo);
    std::memset(info, kPattern, sizeof *info);
    auto *output = Record<aacd_pcm_output>(kBlockOutput);
    std::memset(output, kPattern, sizeof *output);
    output->pcm_end = pcm_end;
    pcm_end[0] = pcm_end[1] = nullptr;

    out.result = aacd_Decode(handle_, param, input, info, output);
    out.error = aacd_GetErrorFactor(handle_);

    AACFUZZ_CHECK(out.result == AACD_OK || out.result == AACD_ERROR ||
                  out.result == AACD_WARNING);
    AACFUZZ_CHECK(size == 0 || std::memcmp(data, frame, size) == 0);
    if (size == 0) AACFUZZ_CHECK(out.error == AACD_ERR_PARAMETER);
    if (out.result == AACD_OK) AACFUZZ_CHECK(out.error == 0);
    if (out.result == AACD_WARNING) AACFUZZ_CHECK(IsWarningFactor(out.error));
    if (out.result == AACD_ERROR) {
      AACFUZZ_CHECK(IsErrorFactor(out.error));
      // All pointers are valid and aligned, so only the stream (or the
      // caller's values) can fail the call.
      AACFUZZ_CHECK(out.error != AACD_ERR_ARGUMENT);
      CheckFailedCallWroteNothing(pcm, capacity, *info, *output);
      return out;
    }
    CheckSuccess(frame, size, bit_offset, pcm, capacity, sample_bytes, *info,
                 *output);
    out.info = *info;
    out.bytes_used = output->bytes_used;
    out.pcm_bytes = output->pcm_bytes;
    out.pcm[0] = pcm[0];
    out.pcm[1] = pcm[1];
    return out;
  }

  const Setup &setup() const { return setup_; }

  // The instance memory, for snapshots (restored at the same address only:
  // the decoder state refers to itself).
  uint8_t *instance() const {
    return static_cast<uint8_t *>(handle_->instance);
  }
  size_t instance_size() const { return instance_size_; }
  size_t pcm_bytes() const { return setup_.init.pcm_32bit != 0 ? 4096 : 2048; }

 private:
  void Allocate() {
    aacd_memory_info sizes{};
    AACFUZZ_CHECK(aacd_GetMemorySize(&setup_.init, &sizes) == AACD_OK);
    AACFUZZ_CHECK(sizes.work_size == AACD_WORK_SIZE);
    instance_size_ = sizes.instance_size;
    handle_ = Record<aacd_handle>(kBlockHandle);
    handle_->instance = memory_->Get(kBlockInstance, sizes.instance_size, 8);
    handle_->work = memory_->Get(kBlockWork, sizes.work_size, 8);
  }

  template <typename T>
  T *Record(int id) {
    auto *p = reinterpret_cast<T *>(memory_->Get(id, sizeof(T), alignof(T)));
    std::memset(static_cast<void *>(p), 0, sizeof(T));
    return p;
  }

  template <typename T>
  T *Array(int id, size_t n) {
    return reinterpret_cast<T *>(memory_->Get(id, n * sizeof(T), alignof(T)));
  }

  // The data-stream buffers the library may use: min(count, 16) of them,
  // each exactly dse_capacity bytes.  Pointers beyond those are null, as
  // are all of them when the capacity is 0: the library must not follow
  // any of them.
  uint8_t **PrepareDse() {
    dse_offered_ = 0;
    if (setup_.dse_count == 0) return nullptr;
    uint8_t **list = Array<uint8_t *>(kBlockDseList, setup_.dse_count);
    for (size_t i = 0; i < setup_.dse_count; ++i) list[i] = nullptr;
    if (setup_.dse_capacity == 0) return list;
    dse_offered_ = std::min<size_t>(setup_.dse_count, 16);
    for (size_t i = 0; i < dse_offered_; ++i) {
      dse_[i] = memory_->Get(kBlockDse0 + static_cast<int>(i),
                             setup_.dse_capacity, 1);
      std::memset(dse_[i], kPattern, setup_.dse_capacity);
      list[i] = dse_[i];
    }
    return list;
  }

  void CheckFailedCallWroteNothing(uint8_t *const pcm[2], uint32_t capacity,
                                   const aacd_stream_info &info,
                                   const aacd_pcm_output &output) const {
    AACFUZZ_CHECK(Untouched(pcm[0], capacity));
    AACFUZZ_CHECK(Untouched(pcm[1], capacity));
    AACFUZZ_CHECK(
        Untouched(reinterpret_cast<const uint8_t *>(&info), sizeof info));
    // Only the data-stream lengths may have been reset.
    const auto *raw = reinterpret_cast<const uint8_t *>(&output);
    AACFUZZ_CHECK(Untouched(raw, offsetof(aacd_pcm_output, pcm_end)));
    AACFUZZ_CHECK(Untouched(raw + offsetof(aacd_pcm_output, pcm_bytes),
                            sizeof output.pcm_bytes));
    AACFUZZ_CHECK(output.pcm_end[0] == nullptr && output.pcm_end[1] == nullptr);
    for (size_t i = 0; i < 16; ++i) {
      const uint16_t len = output.dse_length[i];
      if (i < dse_offered_) {
        AACFUZZ_CHECK(len == 0 || len == 0xA5A5);
      } else {
        AACFUZZ_CHECK(len == 0xA5A5);
      }
    }
  }

  void CheckSuccess(const uint8_t *frame, size_t size, uint32_t bit_offset,
                    uint8_t *const pcm[2], uint32_t capacity,
                    size_t sample_bytes, const aacd_stream_info &info,
                    const aacd_pcm_output &output) const {
    const uint32_t pcm_bytes = static_cast<uint32_t>(1024 * sample_bytes);
    AACFUZZ_CHECK(output.bytes_used >= 1 && output.bytes_used <= size);
    AACFUZZ_CHECK(output.next_data == current_input_ + output.bytes_used);
    if (setup_.init.raw_input == 0 && (bit_offset == 0 || bit_offset > 7)) {
      AACFUZZ_CHECK(output.bytes_used == AdtsFrameLength(frame, size));
    }
    AACFUZZ_CHECK(output.pcm_bytes == pcm_bytes);
    for (int ch = 0; ch < 2; ++ch) {
      AACFUZZ_CHECK(output.pcm_end[ch] == pcm[ch] + pcm_bytes);
      AACFUZZ_CHECK(Untouched(pcm[ch] + pcm_bytes, capacity - pcm_bytes));
    }
    AACFUZZ_CHECK(info.frame_length == 1024);
    AACFUZZ_CHECK(info.channels == 1 || info.channels == 2);
    AACFUZZ_CHECK(info.output_channels == info.channels);
    AACFUZZ_CHECK(IsStandardRate(info.sampling_rate));
    AACFUZZ_CHECK(info.output_rate == info.sampling_rate);
    AACFUZZ_CHECK(info.dual_mono == 0 || info.channels == 2);
    if (info.channels == 1) {
      for (uint32_t i = 0; i < pcm_bytes; ++i) AACFUZZ_CHECK(pcm[1][i] == 0);
    }
    if (sample_bytes == 2) {
      for (int ch = 0; ch < 2; ++ch) {
        const auto *s = reinterpret_cast<const int16_t *>(pcm[ch]);
        for (size_t i = 0; i < 1024; ++i) AACFUZZ_CHECK(s[i] != INT16_MIN);
      }
    }
    AACFUZZ_CHECK(info.dse_used <= dse_offered_);
    for (size_t i = 0; i < dse_offered_; ++i) {
      const uint16_t len = output.dse_length[i];
      AACFUZZ_CHECK(len <= setup_.dse_capacity);
      AACFUZZ_CHECK(i < info.dse_used || len == 0);
      if (i < info.dse_used) AACFUZZ_CHECK(info.dse_tag[i] < 16);
      AACFUZZ_CHECK(Untouched(dse_[i] + len, setup_.dse_capacity - len));
    }
    for (size_t i = dse_offered_; i < 16; ++i) {
      AACFUZZ_CHECK(output.dse_length[i] == 0xA5A5);
    }
  }

  Memory *memory_;
  Setup setup_;
  aacd_handle *handle_ = nullptr;
  size_t instance_size_ = 0;
  size_t dse_offered_ = 0;
  uint8_t *dse_[16] = {};
  const uint8_t *current_input_ = nullptr;  // input block of the call
};

// What a failed call may leave changed: the decisions of the frame's
// program configuration elements, which hold whatever follows in the frame
// (the selected program, an adopted configuration with the layout derived
// from it, and before the first completed frame the output channels that
// layout gives the elements).
struct ProgramDecisions {
  int32_t selected_program;
  int32_t default_config_pending;
  aacd_prog_config program_config;
  aacd_channel_slot pce_slot[2];
  int32_t pce_channels;
  int32_t pce_front_sce_count;
  int32_t pce_front_channels;
  aacd_channel_slot slot[2];
  int32_t object_type;
};

inline ProgramDecisions DecisionsOf(const uint8_t *instance) {
  const aacd_dec_state &s =
      reinterpret_cast<const aacd_instance *>(instance)->state;
  return {s.selected_program,   s.default_config_pending,
          s.program_config,     {s.pce_slot[0], s.pce_slot[1]},
          s.pce_channels,       s.pce_front_sce_count,
          s.pce_front_channels, {s.mc_info.slot[0], s.mc_info.slot[1]},
          s.mc_info.object_type};
}

inline void PutDecisions(const ProgramDecisions &d, uint8_t *instance) {
  aacd_dec_state &s = reinterpret_cast<aacd_instance *>(instance)->state;
  s.selected_program = d.selected_program;
  s.default_config_pending = d.default_config_pending;
  s.program_config = d.program_config;
  s.pce_slot[0] = d.pce_slot[0];
  s.pce_slot[1] = d.pce_slot[1];
  s.pce_channels = d.pce_channels;
  s.pce_front_sce_count = d.pce_front_sce_count;
  s.pce_front_channels = d.pce_front_channels;
  s.mc_info.slot[0] = d.slot[0];
  s.mc_info.slot[1] = d.slot[1];
  s.mc_info.object_type = d.object_type;
}

// A failed call must otherwise leave the instance as good as it was: the
// call after one or more failed calls decodes exactly as it would have
// without them (same result, error factor, byte count, stream information
// and PCM), given the program decisions the failed calls made.  The oracle
// keeps a snapshot of the instance from before the first failed call of a
// run of failures, and replays every following call on that snapshot too,
// with the decisions of the run so far, until a call succeeds.
class RecoveryOracle {
 public:
  explicit RecoveryOracle(Session *session) : session_(session) {}

  Outcome Decode(const uint8_t *frame, size_t size, uint32_t bit_offset,
                 uint32_t rate) {
    const size_t n = session_->instance_size();
    uint8_t *instance = session_->instance();
    if (!in_failure_run_) before_.assign(instance, instance + n);
    const ProgramDecisions decisions = DecisionsOf(instance);
    const Outcome out = session_->Decode(frame, size, bit_offset, rate);
    if (in_failure_run_) {
      const Result real = Capture(out);
      after_.assign(instance, instance + n);
      std::memcpy(instance, before_.data(), n);
      PutDecisions(decisions, instance);
      const Result clean =
          Capture(session_->Decode(frame, size, bit_offset, rate));
      AACFUZZ_CHECK(real.result == clean.result);
      AACFUZZ_CHECK(real.error == clean.error);
      AACFUZZ_CHECK(real.bytes_used == clean.bytes_used);
      AACFUZZ_CHECK(real.info == clean.info);
      AACFUZZ_CHECK(real.pcm == clean.pcm);
      std::memcpy(instance, after_.data(), n);
    }
    in_failure_run_ = !out.ok();
    return out;
  }

  // After a re-initialisation nothing earlier counts.
  void Reset() { in_failure_run_ = false; }

 private:
  struct Result {
    int32_t result;
    uint32_t error;
    uint32_t bytes_used;
    std::vector<uint8_t> info;
    std::vector<uint8_t> pcm;
  };

  Result Capture(const Outcome &out) const {
    Result r{out.result, out.error, out.bytes_used, {}, {}};
    if (!out.ok()) return r;
    const auto *info = reinterpret_cast<const uint8_t *>(&out.info);
    r.info.assign(info, info + sizeof out.info);
    for (const void *pcm : out.pcm) {
      const auto *bytes = static_cast<const uint8_t *>(pcm);
      r.pcm.insert(r.pcm.end(), bytes, bytes + session_->pcm_bytes());
    }
    return r;
  }

  Session *session_;
  bool in_failure_run_ = false;
  std::vector<uint8_t> before_, after_;
};

// ---- Input formats of fuzz_adts_decode and fuzz_raw_decode ----------------
//
// Both start with nine configuration bytes:
//   c0  bit 0 drc_enable, 1 pcm_32bit, 2 ignore_stream_pce, 3 memory_mode 0
//       (largest instance; else 1), 4 offer data-stream buffers, 5 use an
//       external channel configuration, 6 hand the library all remaining
//       bytes instead of one frame, 7 swap 16/32-bit PCM at re-initialisation
//   c1  drc_target_level   c2 drc_prog_ref_level (both clamped by the library)
//   c3  drc_cut   c4 drc_boost (the byte repeated to 24 bits; 0xFF: all ones)
//   c5  bits 0-4 dse_count (above 16 counts as 16), bits 5-7 the capacity
//   c6  re-initialise every c6 calls (0: never)
//   c7  external lists: bits 0-1 front count (0, 1, 2, 17), bits 2-3 is_cpe
//       of front entries 0 and 1, bit 4 one LFE, bit 5 one side element,
//       bits 6-7 the tags (i, 15 - i, 16 + i, 0xFFFFFFF0 + i)
//   c8  bits 0-3 bit_offset (ADTS), bit 4 use_ext_config 2 (counts checked
//       only), bit 5 PCM buffers 6 bytes larger than needed, bit 6 the
//       portable kernels (those of Arm targets) on any processor
//
// fuzz_adts_decode: the rest is an ADTS stream.  Each call gets the frame
// that the header at the current position declares (or up to 2048 bytes of
// what is there when there is no syncword), shifted by bit_offset bits when
// that is 1 to 7; the next call starts after the declared frame, or at the
// next 0xFF byte when there was none.
//
// fuzz_raw_decode: four more bytes give the sampling rate (big-endian), then
// units of [length (2 bytes), control byte, (new rate, 4 bytes), data]:
//   control bits 0-2 start the data that many bits into its first byte
//   (bit_offset), bit 3 adds 8 to bit_offset (counts as 0), bit 4 a new
//   rate follows, bit 5 re-initialise first, bit 6 hand over all remaining
//   bytes, bit 7 swap 16/32-bit PCM when re-initialising.

constexpr size_t kConfigBytes = 9;
constexpr int kMaxCalls = 64;
constexpr size_t kMaxGarbageBytes = 2048;

struct Options {
  Setup setup;
  uint32_t reinit_period = 0;
  bool slack = false;
  bool swap_pcm = false;
  uint32_t bit_offset = 0;
};

inline uint32_t Fraction(uint8_t b) {
  if (b == 0xFF) return 0xFFFFFFFFu;
  return (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(b) << 8) | b;
}

inline void FillList(aacd_ext_element_list *list, uint32_t count,
                     uint32_t tag_mode) {
  list->num_elements = count;
  for (uint32_t i = 0; i < 16; ++i) {
    static constexpr uint32_t kBase[4] = {0, 15, 16, 0xFFFFFFF0u};
    list->tag_select[i] = tag_mode == 1 ? kBase[1] - i : kBase[tag_mode] + i;
    list->is_cpe[i] = 0;
  }
}

inline Options ReadOptions(ByteReader *in) {
  static constexpr uint16_t kDseCapacity[8] = {1, 2, 7, 16, 64, 255, 300, 1024};
  static constexpr uint32_t kFrontCount[4] = {0, 1, 2, 17};
  uint8_t c[kConfigBytes];
  in->Read(c, sizeof c);

  Options o;
  aacd_init_param &init = o.setup.init;
  init.drc_enable = static_cast<int16_t>(c[0] & 1);
  init.pcm_32bit = static_cast<uint16_t>((c[0] >> 1) & 1);
  init.ignore_stream_pce = static_cast<int16_t>((c[0] >> 2) & 1);
  init.memory_mode = (c[0] & 8) != 0 ? 0 : 1;
  init.drc_target_level = c[1];
  init.drc_prog_ref_level = c[2];
  init.drc_cut = Fraction(c[3]);
  init.drc_boost = Fraction(c[4]);

  o.setup.dse_count = static_cast<uint8_t>(c[5] & 0x1F);
  o.setup.dse_capacity = (c[0] & 0x10) != 0 ? kDseCapacity[c[5] >> 5] : 0;
  o.reinit_period = c[6];

  const uint32_t tag_mode = c[7] >> 6;
  FillList(&o.setup.front, kFrontCount[c[7] & 3], tag_mode);
  o.setup.front.is_cpe[0] = static_cast<int16_t>((c[7] >> 2) & 1);
  o.setup.front.is_cpe[1] = static_cast<int16_t>((c[7] >> 3) & 1);
  FillList(&o.setup.lfe, (c[7] >> 4) & 1, tag_mode);
  FillList(&o.setup.side, (c[7] >> 5) & 1, tag_mode);
  FillList(&o.setup.back, 0, tag_mode);
  if ((c[0] & 0x20) != 0) o.setup.use_ext_config = (c[8] & 0x10) != 0 ? 2 : 1;

  o.slack = (c[0] & 0x40) != 0;
  o.swap_pcm = (c[0] & 0x80) != 0;
  o.bit_offset = c[8] & 0x0F;
  o.setup.pcm_extra = (c[8] & 0x20) != 0 ? 6 : 0;
  o.setup.portable_kernels = (c[8] & 0x40) != 0;
  return o;
}

inline void Reinitialise(Session *session, RecoveryOracle *oracle,
                         bool swap_pcm) {
  if (swap_pcm) {
    session->InitSwappingPcm();
  } else {
    session->Init();
  }
  oracle->Reset();
}

// First position after p[0] holding 0xFF (a syncword may start there).
inline size_t NextCandidate(const uint8_t *p, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    if (p[i] == 0xFF) return i;
  }
  return n;
}

// The bytes at p shifted right by k bits (1..7) into one more byte: read
// from bit offset k they are the original bytes.
inline std::vector<uint8_t> ShiftRight(const uint8_t *p, size_t n, int k) {
  std::vector<uint8_t> out(n + 1, 0);
  for (size_t i = 0; i < n; ++i) {
    out[i] = static_cast<uint8_t>(out[i] | (p[i] >> k));
    out[i + 1] = static_cast<uint8_t>(p[i] << (8 - k));
  }
  return out;
}

inline void RunAdtsInput(const uint8_t *data, size_t size, Memory *memory) {
  ByteReader in(data, size);
  const Options opt = ReadOptions(&in);
  Session session(memory, opt.setup);
  session.Init();
  RecoveryOracle oracle(&session);
  std::vector<uint8_t> shifted;
  for (int call = 0; in.Left() > 0 && call < kMaxCalls; ++call) {
    if (opt.reinit_period != 0 && call != 0 &&
        call % static_cast<int>(opt.reinit_period) == 0) {
      Reinitialise(&session, &oracle, opt.swap_pcm);
    }
    const uint8_t *p = in.Here();
    const size_t left = in.Left();
    const size_t frame = std::min(AdtsFrameLength(p, left), left);
    const size_t len = frame != 0 ? frame : std::min(left, kMaxGarbageBytes);
    const size_t n = opt.slack ? left : len;
    Outcome out;
    if (opt.bit_offset >= 1 && opt.bit_offset <= 7) {
      // The frame starts that many bits into its first byte.
      shifted = ShiftRight(p, n, static_cast<int>(opt.bit_offset));
      out = oracle.Decode(shifted.data(), shifted.size(), opt.bit_offset, 0);
      // The next frame starts in the byte at frame, at the same offset.
      if (out.ok()) AACFUZZ_CHECK(out.bytes_used == frame);
    } else {
      out = oracle.Decode(p, n, opt.bit_offset, 0);
    }
    if (out.ok()) {
      in.Skip(frame);
    } else {
      in.Skip(frame != 0 ? frame : NextCandidate(p, left));
    }
  }
}

inline void RunRawInput(const uint8_t *data, size_t size, Memory *memory) {
  ByteReader in(data, size);
  Options opt = ReadOptions(&in);
  opt.setup.init.raw_input = 1;
  uint32_t rate = in.U32();
  Session session(memory, opt.setup);
  session.Init();
  RecoveryOracle oracle(&session);
  std::vector<uint8_t> shifted;
  for (int call = 0; in.Left() > 0 && call < kMaxCalls; ++call) {
    const size_t length = in.U16();
    const uint8_t control = in.Byte();
    if ((control & 0x10) != 0) rate = in.U32();
    const bool periodic = opt.reinit_period != 0 && call != 0 &&
                          call % static_cast<int>(opt.reinit_period) == 0;
    if ((control & 0x20) != 0 || periodic) {
      Reinitialise(&session, &oracle, opt.swap_pcm || (control & 0x80) != 0);
    }
    const size_t unit = std::min(length, in.Left());
    const bool all = opt.slack || (control & 0x40) != 0;
    const uint8_t *p = in.Here();
    size_t n = all ? in.Left() : unit;
    const int k = control & 7;
    if (k != 0) {
      shifted = ShiftRight(p, n, k);
      p = shifted.data();
      n = shifted.size();
    }
    const uint32_t bit_offset = static_cast<uint32_t>(k) + (control & 8);
    oracle.Decode(p, n, bit_offset, rate);
    in.Skip(unit);
  }
}

}  // namespace aacfuzz

#endif  // AACLC_FUZZ_DECODE_HARNESS_H
