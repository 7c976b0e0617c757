// SPDX-License-Identifier: BSD-2-Clause
// The decode call: validates the caller's records, reads the transport
// header (or takes the raw-mode rate), runs the frame parser and the
// reconstruction, converts the time samples into the caller's two planar PCM
// buffers and reports stream information, bytes used and data stream
// elements.
#include "decode_call.h"

#include <cmath>

#include "bitreader.h"
#include "bitstream/adts_header.h"
#include "channel/program_config.h"
#include "cpu_path.h"
#include "decoder_instance.h"
#include "frame_parser.h"
#include "frame_reconstruct.h"
#include "spectral/ics_info.h"
#include "tables/band_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if AACD_HAVE_X86_V3
#include <immintrin.h>
#endif
#if defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace {

constexpr uint32_t kStartupFrames = 2;
constexpr uint32_t kPcm16MinCapacity = AACD_FRAME_LENGTH * 2;
constexpr uint32_t kPcm32MinCapacity = AACD_FRAME_LENGTH * 4;
constexpr uint32_t kMaxRawRate = 0x7FFFFFFF;

// Lower rate bounds of sampling_frequency_index 0 to 10 (ISO/IEC 14496-3
// sampling frequency mapping); anything below the last one is index 11.
constexpr int32_t kRateIndexFloor[11] = {
    92017, 75132, 55426, 46009, 37566, 27713, 23004, 18783, 13856, 11502, 9391};

int32_t fail(aacd_instance *instance, uint32_t factor) {
  instance->error_factor = factor;
  return AACD_ERROR;
}

bool is_pcm32(const aacd_dec_state &state) {
  return state.config.pcm_32bit != 0;
}

// Both conversions round half away from zero in single precision
// (s - 0.5 below zero, s + 0.5 otherwise) and saturate.  They are written
// as selects and masks so that the loops vectorise.  NaN, which no valid
// frame produces, passes the clamps as a bound and is then masked to
// silence.
inline float round_half_away(float s) { return s + std::copysign(0.5f, s); }

inline int32_t keep_unless_nan(float s) {
  return -static_cast<int32_t>(!std::isnan(s));
}

// 16-bit sample: saturated to +-32767 (-32768 is never produced).
inline int16_t pcm16_sample(float s) {
  float v = round_half_away(s);
  v = v > -32767.0f ? v : -32767.0f;
  v = v < 32767.0f ? v : 32767.0f;
  return static_cast<int16_t>(static_cast<int32_t>(v) & keep_unless_nan(s));
}

// 32-bit sample: the 16-bit scale times 65536, converted towards zero with
// saturation; +2^31 becomes INT32_MAX.  The value handed to the conversion
// is kept below 2^31 so that it is always in range.
inline int32_t pcm32_sample(float s) {
  constexpr float kLimit = 2147483648.0f;
  constexpr float kBelowLimit = 2147483520.0f;  // largest float below 2^31
  float v = round_half_away(s * 65536.0f);
  v = v > -kLimit ? v : -kLimit;
  const bool saturated = v >= kLimit;
  v = v < kBelowLimit ? v : kBelowLimit;
  const int32_t converted = saturated ? INT32_MAX : static_cast<int32_t>(v);
  return converted & keep_unless_nan(s);
}

#if defined(__SSE2__)
// The same conversions four lanes at a time (SSE2 is part of every x86-64
// processor); the scalar ones above do the remaining samples.  They give the
// scalar values for every float (checked over all 2^32 of them):
// - 16 bits: NaN becomes 0 first, then the value is clamped to +-32767
//   before rounding, which truncates to the same result as clamping after
//   it; maxps(v, lo) and minps(v, hi) are exactly the selects above once no
//   NaN is left, and the saturating pack never saturates.
// - 32 bits: NaN becomes 0, rounding and the lower bound as above; values
//   of 2^31 and more convert to 0x80000000, and the compare mask flips that
//   to INT32_MAX.
int32_t convert16_lanes(const float *src, int16_t *dst, int32_t count) {
  const __m128 lower = _mm_set1_ps(-32767.0f);
  const __m128 upper = _mm_set1_ps(32767.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128 v[2] = {_mm_loadu_ps(src + i), _mm_loadu_ps(src + i + 4)};
    for (__m128 &x : v) {
      x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
      x = _mm_min_ps(_mm_max_ps(x, lower), upper);
      x = _mm_add_ps(x, _mm_or_ps(_mm_and_ps(x, sign), half));
    }
    _mm_storeu_si128(
        reinterpret_cast<__m128i *>(dst + i),
        _mm_packs_epi32(_mm_cvttps_epi32(v[0]), _mm_cvttps_epi32(v[1])));
  }
  return i;
}

int32_t convert32_lanes(const float *src, int32_t *dst, int32_t count) {
  const __m128 scale = _mm_set1_ps(65536.0f);
  const __m128 lower = _mm_set1_ps(-2147483648.0f);
  const __m128 limit = _mm_set1_ps(2147483648.0f);
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128 sign = _mm_set1_ps(-0.0f);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    __m128 x = _mm_mul_ps(_mm_loadu_ps(src + i), scale);
    x = _mm_and_ps(x, _mm_cmpord_ps(x, x));
    x = _mm_add_ps(x, _mm_or_ps(_mm_and_ps(x, sign), half));
    x = _mm_max_ps(x, lower);
    const __m128i saturated = _mm_castps_si128(_mm_cmpge_ps(x, limit));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i),
                     _mm_xor_si128(_mm_cvttps_epi32(x), saturated));
  }
  return i;
}
#elif defined(__aarch64__)
// The same conversions with Advanced SIMD, sixteen lanes at a time.  They
// follow the SSE2 ones but leave NaN alone: the addition keeps it, and
// FCVTZS converts NaN to 0, as it saturates out-of-range values (+-2^31 and
// beyond) to INT32_MIN and INT32_MAX, the 32-bit bounds, by itself.
// - 16 bits: the upper bound is the saturating narrowing's (SQXTN): every
//   value from 32767 on, rounded and converted, becomes 32767 there, as it
//   does through the clamp.  The lower bound, -32767 rather than the
//   narrowing's -32768, is applied to the narrowed halfwords: every value
//   below -32767, rounded and converted, is -32767 or less, as it is -32767
//   after clamping first.
// - 32 bits: the scaling by 2^16 is FCVTZS's own (fixed point with 16
//   fraction bits, converted exactly), and the rounding adds +-2^-17 to the
//   unscaled sample: both exact scalings by powers of two (a float times
//   65536 neither overflows to a finite result nor loses bits), so the sum
//   is the one of s * 65536 +- 0.5 divided by 65536, an overflow of the
//   scaled sum becomes INT32_MAX or INT32_MIN as infinity does.
inline float32x4_t add_rounding(float32x4_t x, uint32x4_t sign,
                                uint32x4_t half) {
  const uint32x4_t bits = vreinterpretq_u32_f32(x);
  return vaddq_f32(
      x, vreinterpretq_f32_u32(vorrq_u32(vandq_u32(bits, sign), half)));
}

int32_t convert16_lanes(const float *src, int16_t *dst, int32_t count) {
  const int16x8_t lower = vdupq_n_s16(-32767);
  const uint32x4_t half = vreinterpretq_u32_f32(vdupq_n_f32(0.5f));
  const uint32x4_t sign = vdupq_n_u32(0x80000000u);
  const auto eight = [&](float32x4_t x0, float32x4_t x1) {
    const int32x4_t low = vcvtq_s32_f32(add_rounding(x0, sign, half));
    const int32x4_t high = vcvtq_s32_f32(add_rounding(x1, sign, half));
    return vmaxq_s16(vcombine_s16(vqmovn_s32(low), vqmovn_s32(high)), lower);
  };
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // The sixteen samples in one load and one store.
    const float32x4x4_t x = vld1q_f32_x4(src + i);
    const int16x8x2_t pcm = {
        {eight(x.val[0], x.val[1]), eight(x.val[2], x.val[3])}};
    vst1q_s16_x2(dst + i, pcm);
  }
  return i;
}

int32_t convert32_lanes(const float *src, int32_t *dst, int32_t count) {
  const uint32x4_t half = vreinterpretq_u32_f32(vdupq_n_f32(0x1p-17f));
  const uint32x4_t sign = vdupq_n_u32(0x80000000u);
  int32_t i = 0;
  for (; i + 16 <= count; i += 16) {
    // The sixteen samples in one load and one store.
    const float32x4x4_t x = vld1q_f32_x4(src + i);
    int32x4x4_t pcm;
    for (int k = 0; k < 4; ++k) {
      pcm.val[k] = vcvtq_n_s32_f32(add_rounding(x.val[k], sign, half), 16);
    }
    vst1q_s32_x4(dst + i, pcm);
  }
  return i;
}
#else
int32_t convert16_lanes(const float *, int16_t *, int32_t) { return 0; }
int32_t convert32_lanes(const float *, int32_t *, int32_t) { return 0; }
#endif

#if AACD_HAVE_X86_V3
AACD_BEGIN_X86_V3
// The lane conversions with AVX2, eight lanes at a time: the same values
// as the four-lane ones (checked over all 2^32 floats).  The 16-bit one
// keeps NaN through the clamps (maxps and minps return their second
// operand when one is NaN) and through the rounding, whose +-0.5 is picked
// by the sign bit alone (blendv); NaN converts to 0x80000000 and packs to
// -32768, which no clamped value gives, so that halfword is masked to 0.
// The 32-bit one picks its +-0.5 the same way.
// The pack works within 128-bit halves, so its 64-bit quarters are put back
// in order.
int32_t convert16_lanes_avx2(const float *src, int16_t *dst, int32_t count) {
  const __m256 lower = _mm256_set1_ps(-32767.0f);
  const __m256 upper = _mm256_set1_ps(32767.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 negative_half = _mm256_set1_ps(-0.5f);
  const __m256i nan_code = _mm256_set1_epi16(INT16_MIN);
  const auto sixteen = [&](int32_t at) {
    __m256 v[2] = {_mm256_loadu_ps(src + at), _mm256_loadu_ps(src + at + 8)};
    for (__m256 &x : v) {
      x = _mm256_min_ps(upper, _mm256_max_ps(lower, x));
      x = _mm256_add_ps(x, _mm256_blendv_ps(half, negative_half, x));
    }
    const __m256i packed = _mm256_packs_epi32(_mm256_cvttps_epi32(v[0]),
                                              _mm256_cvttps_epi32(v[1]));
    const __m256i clean =
        _mm256_andnot_si256(_mm256_cmpeq_epi16(packed, nan_code), packed);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + at),
                        _mm256_permute4x64_epi64(clean, 0xD8));
  };
  // Two runs of sixteen per turn of the loop: less loop arithmetic.
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    sixteen(i);
    sixteen(i + 16);
  }
  for (; i + 16 <= count; i += 16) sixteen(i);
  return i;
}

int32_t convert32_lanes_avx2(const float *src, int32_t *dst, int32_t count) {
  const __m256 scale = _mm256_set1_ps(65536.0f);
  const __m256 lower = _mm256_set1_ps(-2147483648.0f);
  const __m256 limit = _mm256_set1_ps(2147483648.0f);
  const __m256 half = _mm256_set1_ps(0.5f);
  const __m256 negative_half = _mm256_set1_ps(-0.5f);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256 x = _mm256_mul_ps(_mm256_loadu_ps(src + i), scale);
    x = _mm256_and_ps(x, _mm256_cmp_ps(x, x, _CMP_ORD_Q));
    x = _mm256_add_ps(x, _mm256_blendv_ps(half, negative_half, x));
    x = _mm256_max_ps(x, lower);
    const __m256i saturated =
        _mm256_castps_si256(_mm256_cmp_ps(x, limit, _CMP_GE_OQ));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i),
                        _mm256_xor_si256(_mm256_cvttps_epi32(x), saturated));
  }
  return i;
}
AACD_END_X86_V3
#endif

// One channel's PCM on the state's code path: the AVX2 lanes first where
// the processor has them, then aacd_pcm_convert16/32 for the rest (and for
// a missing source, silence).
void convert16(const aacd_dec_state &state, const float *src, int16_t *dst,
               int32_t count) {
  int32_t done = 0;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(&state) && src != nullptr && dst != nullptr) {
    done = convert16_lanes_avx2(src, dst, count);
  }
#endif
  (void)state;
  aacd_pcm_convert16(src != nullptr ? src + done : nullptr,
                     dst != nullptr ? dst + done : nullptr, count - done);
}

void convert32(const aacd_dec_state &state, const float *src, int32_t *dst,
               int32_t count) {
  int32_t done = 0;
#if AACD_HAVE_X86_V3
  if (aacd_use_x86_v3(&state) && src != nullptr && dst != nullptr) {
    done = convert32_lanes_avx2(src, dst, count);
  }
#endif
  (void)state;
  aacd_pcm_convert32(src != nullptr ? src + done : nullptr,
                     dst != nullptr ? dst + done : nullptr, count - done);
}

// Every pointer the call will follow must be present and aligned.
bool input_pointers_valid(const aacd_input_stream &in,
                          const aacd_pcm_output &out,
                          const aacd_dec_state &state) {
  if (in.data == nullptr || in.pcm == nullptr) return false;
  if (in.dse_buf == nullptr && in.dse_count != 0) return false;
  const uintptr_t pcm_mask = is_pcm32(state) ? 3 : 1;
  for (int ch = 0; ch < 2; ++ch) {
    if (aacd_ArgumentNullCheck(in.pcm[ch], pcm_mask) != 0) return false;
  }
  if (in.dse_capacity != 0 && in.dse_count != 0) {
    const uint32_t offered = in.dse_count < AACD_MAX_DSE_BUFFERS
                                 ? in.dse_count
                                 : AACD_MAX_DSE_BUFFERS;
    for (uint32_t i = 0; i < offered; ++i) {
      if (in.dse_buf[i] == nullptr) return false;
    }
  }
  return out.pcm_end != nullptr;
}

bool ext_config_counts_valid(const aacd_decode_param &param) {
  if (param.use_ext_config == 0) return true;
  const aacd_ext_element_list *lists[4] = {&param.front, &param.side,
                                           &param.back, &param.lfe};
  for (const aacd_ext_element_list *list : lists) {
    if (list->num_elements > AACD_MAX_EXT_ELEMENTS) return false;
  }
  return true;
}

// Raw input carries no header: the caller's rate selects the nearest
// standard rate, whose table value is then in force.
bool take_raw_rate(aacd_dec_state *state, uint32_t caller_rate) {
  const uint32_t rate = caller_rate < kMaxRawRate ? caller_rate : kMaxRawRate;
  const int32_t index = aacd_getNextSampFreqIndex(static_cast<int32_t>(rate));
  if (index < 0) return false;
  state->mc_info.sampling_frequency_index = index;
  state->mc_info.sampling_rate = aacd_const_sampling_rate[index];
  return true;
}

void build_dse_list(const aacd_input_stream &in, aacd_pcm_output *out,
                    aacd_dse_list *list) {
  uint16_t size = 0;
  if (in.dse_capacity != 0) {
    size = in.dse_count < AACD_MAX_DSE_BUFFERS
               ? in.dse_count
               : static_cast<uint16_t>(AACD_MAX_DSE_BUFFERS);
  }
  list->size = size;
  list->count = 0;
  for (uint16_t i = 0; i < size; ++i) {
    list->entry[i] = aacd_dse_buffer{in.dse_buf[i], in.dse_capacity, 0, 0};
    out->dse_length[i] = 0;
  }
}

void copy_element_list(const aacd_ext_element_list &from, aacd_element_list *to,
                       bool with_cpe_flags) {
  to->num_elements = static_cast<int32_t>(from.num_elements);
  for (uint32_t i = 0; i < from.num_elements; ++i) {
    if (with_cpe_flags) to->is_cpe[i] = from.is_cpe[i];
    to->tag_select[i] = static_cast<int32_t>(from.tag_select[i]);
  }
}

// The caller's element lists replace those of the stored program
// configuration; every other field keeps its value.
void adopt_external_config(const aacd_decode_param &param,
                           aacd_dec_state *state) {
  aacd_prog_config &pc = state->program_config;
  pc.object_type = 1;
  pc.sampling_frequency_index = state->mc_info.sampling_frequency_index;
  copy_element_list(param.front, &pc.front, true);
  copy_element_list(param.side, &pc.side, true);
  copy_element_list(param.back, &pc.back, true);
  copy_element_list(param.lfe, &pc.lfe, false);
  aacd_set_prog_config(&pc, state);
}

// Buffers the frame parser took into use, never more than were offered.
uint16_t dse_in_use(const aacd_dse_list &list) {
  return list.count < list.size ? list.count : list.size;
}

uint32_t parse_failure_factor(aacd_result result) {
  switch (result) {
    case AACD_RESULT_PROGRAM:
      return AACD_ERR_PROGRAM;
    case AACD_RESULT_LAYOUT_CHANGED:
      return AACD_ERR_LAYOUT_CHANGED;
    default:
      return AACD_ERR_SYNTAX;
  }
}

// Present slots feed the PCM buffers in order; a mono element in slot 1
// still lands in the first buffer.
void choose_sources(const aacd_dec_state &state, float *const *time_output,
                    const float *source[2]) {
  source[0] = nullptr;
  source[1] = nullptr;
  int k = 0;
  for (int slot = 0; slot < 2; ++slot) {
    if (state.mc_info.slot[slot].present) source[k++] = time_output[slot];
  }
}

void write_pcm(const aacd_dec_state &state, const aacd_input_stream &in,
               const float *const source[2], uint32_t frame_length,
               aacd_pcm_output *out) {
  const int32_t n = static_cast<int32_t>(frame_length);
  const uint32_t sample_bytes = is_pcm32(state) ? 4 : 2;
  for (int ch = 0; ch < 2; ++ch) {
    if (is_pcm32(state)) {
      convert32(state, source[ch], static_cast<int32_t *>(in.pcm[ch]), n);
    } else {
      convert16(state, source[ch], static_cast<int16_t *>(in.pcm[ch]), n);
    }
    out->pcm_end[ch] = static_cast<uint8_t *>(in.pcm[ch]) +
                       static_cast<size_t>(frame_length) * sample_bytes;
  }
  out->pcm_bytes = frame_length * sample_bytes;
}

void fill_stream_info(const aacd_dec_state &state, const aacd_dse_list &dse,
                      aacd_stream_info *info) {
  const aacd_mc_info &mc = state.mc_info;
  const aacd_bitinput_ctx &reader = state.bitreader;
  const aacd_mixdown &matrix = state.program_config.matrix_mixdown;
  const bool dual_mono = mc.channels == 2 && mc.front_sce_count == 2;

  info->sampling_rate = static_cast<uint32_t>(mc.sampling_rate);
  info->output_rate = static_cast<uint32_t>(mc.sampling_rate);
  info->frame_length = static_cast<uint16_t>(state.frame_length);
  info->channels = static_cast<uint16_t>(mc.channels);
  info->output_channels = static_cast<uint16_t>(mc.channels);
  info->channel_configuration =
      static_cast<uint16_t>(state.channel_configuration);
  info->reserved0 = 0;
  info->dual_mono = dual_mono ? 1 : 0;
  info->dual_mono_tags =
      dual_mono ? static_cast<uint16_t>((mc.slot[0].tag & 0xF) |
                                        ((mc.slot[1].tag & 0xF) << 4))
                : 0;
  info->crc_present =
      (reader.adts == 1 && reader.header.protection_absent == 0) ? 1 : 0;
  info->reserved1 = 0;
  info->pce_adopted = static_cast<uint16_t>(state.pce_adopted);
  info->matrix_mixdown_idx_present = static_cast<uint16_t>(matrix.present);
  info->matrix_mixdown_idx = static_cast<uint16_t>(matrix.element);
  info->pseudo_surround_enable = static_cast<uint16_t>(matrix.pseudo_surround);
  info->dse_used = dse_in_use(dse);
  for (uint16_t i = 0; i < info->dse_used; ++i)
    info->dse_tag[i] = dse.entry[i].tag;
}

// Warnings in order of precedence; each one counts down the start-up frames.
int32_t finish_status(aacd_instance *instance, bool crc_warning,
                      int32_t drc_result) {
  uint32_t factor = 0;
  if (crc_warning) {
    factor = AACD_WARN_CRC;
  } else if (drc_result < 0) {
    factor = AACD_WARN_DRC;
  } else if (instance->startup_frames != 0) {
    factor = AACD_WARN_STARTUP;
  }
  instance->state.frame_count++;
  if (factor == 0) return AACD_OK;
  instance->error_factor = factor;
  if (instance->startup_frames != 0) instance->startup_frames--;
  return AACD_WARNING;
}

}  // namespace

void aacd::ConvertPcm16(const aacd_dec_state &state, const float *src,
                        int16_t *dst, int32_t count) {
  convert16(state, src, dst, count);
}

void aacd_pcm_convert16(const float *src, int16_t *dst, int32_t count) {
  if (dst == nullptr) return;
  if (src == nullptr) {
    aacd_shortclr(dst, count);
    return;
  }
  for (int32_t i = convert16_lanes(src, dst, count); i < count; ++i) {
    dst[i] = pcm16_sample(src[i]);
  }
}

void aacd_pcm_convert32(const float *src, int32_t *dst, int32_t count) {
  if (dst == nullptr) return;
  if (src == nullptr) {
    aacd_intclr(dst, count);
    return;
  }
  for (int32_t i = convert32_lanes(src, dst, count); i < count; ++i) {
    dst[i] = pcm32_sample(src[i]);
  }
}

AACD_API int32_t aacd_getNextSampFreqIndex(int32_t rate) {
  if (rate <= 0) return -1;
  int32_t index = 0;
  while (index < 11 && rate < kRateIndexFloor[index]) ++index;
  return index;
}

AACD_API int32_t aacd_Decode(const aacd_handle *handle,
                             const aacd_decode_param *param,
                             const aacd_input_stream *input,
                             aacd_stream_info *info, aacd_pcm_output *output) {
  // Validation.
  if (handle == nullptr || aacd_ArgumentNullCheck(handle->instance, 7) != 0)
    return AACD_INVALID_HANDLE;
  auto *instance = static_cast<aacd_instance *>(handle->instance);
  aacd_dec_state *state = &instance->state;
  instance->error_factor = 0;
  if (aacd_ArgumentNullCheck(handle->work, 7) != 0 || param == nullptr ||
      input == nullptr || info == nullptr || output == nullptr)
    return fail(instance, AACD_ERR_ARGUMENT);
  state->work = static_cast<float *>(handle->work);
  if (!input_pointers_valid(*input, *output, *state))
    return fail(instance, AACD_ERR_ARGUMENT);
  if (instance->initialised != 1)
    return fail(instance, AACD_ERR_NOT_INITIALISED);
  if (input->size == 0 || !ext_config_counts_valid(*param))
    return fail(instance, AACD_ERR_PARAMETER);
  const uint32_t min_capacity =
      is_pcm32(*state) ? kPcm32MinCapacity : kPcm16MinCapacity;
  if (input->pcm_capacity < min_capacity)
    return fail(instance, AACD_ERR_PARAMETER);

  // Header.
  aacd_bitinput_ctx *reader = aacd_bitinput_create(state);
  state->bitinput = reader;
  aacd_bitinput_set_input_buffer(reader, input->data, input->size,
                                 input->bit_offset);
  aacd_mc_info &mc = state->mc_info;
  const int32_t previous_rate = mc.sampling_rate;
  const int32_t previous_index = mc.sampling_frequency_index;
  if (state->config.raw_input != 0) {
    if (!take_raw_rate(state, param->sampling_rate))
      return fail(instance, AACD_ERR_PARAMETER);
  } else {
    reader->adts = 1;
  }
  const int32_t header_result = aacd_bitinput_getNextBlock(reader, state);
  // From the first completed frame on the rate is fixed until the next
  // initialisation; the rate in force (and its index) stays.
  if (instance->startup_frames != kStartupFrames &&
      mc.sampling_rate != previous_rate) {
    mc.sampling_rate = previous_rate;
    mc.sampling_frequency_index = previous_index;
    return fail(instance, AACD_ERR_RATE_CHANGED);
  }
  if (header_result != 0) return fail(instance, AACD_ERR_HEADER);

  // Frame.
  aacd_dse_list dse_list;
  build_dse_list(*input, output, &dse_list);
  state->ext_config_set = 0;
  if (param->use_ext_config == 1) adopt_external_config(*param, state);
  aacd_decoder_setupParameters(state, mc.sampling_frequency_index);
  // A failed frame keeps what its program configuration elements decided
  // (the selected program, an adopted configuration); the frame parser puts
  // the output channels back to the last accepted layout at the next frame.
  const aacd_result parse_result =
      aacd_frame_result(aacd_dec_parse(state, &dse_list));
  state->channel_configuration =
      reader->adts == 1
          ? static_cast<uint32_t>(reader->header.channel_configuration)
          : 0;
  if (parse_result != AACD_RESULT_OK) {
    uint32_t factor = parse_failure_factor(parse_result);
    if (reader->end_of_input != 0) {
      reader->end_of_input = 0;
      factor = AACD_ERR_INPUT_EXHAUSTED;
    }
    return fail(instance, factor);
  }
  const bool crc_warning = state->crc.mismatch != 0;
  state->crc.mismatch = 0;
  if (reader->end_of_input != 0) {
    reader->end_of_input = 0;
    return fail(instance, AACD_ERR_INPUT_EXHAUSTED);
  }

  float *const *time_output = state->time_out;
  state->frame_length = AACD_FRAME_LENGTH;
  const int32_t drc_result =
      aacd_dec_decode(state, &time_output, &state->frame_length);
  // The PCM buffers were checked for one frame of 1024 samples.
  if (state->frame_length > AACD_FRAME_LENGTH)
    state->frame_length = AACD_FRAME_LENGTH;
  if (time_output == nullptr) time_output = state->time_out;

  const float *source[2];
  choose_sources(*state, time_output, source);
  write_pcm(*state, *input, source, state->frame_length, output);
  fill_stream_info(*state, dse_list, info);

  // A successful frame ends on a byte boundary counted from its first bit.
  // ADTS frames follow each other at the same bit offset: the partly used
  // first byte is not counted, so next_data is the byte in which the next
  // frame starts.  A raw block's count keeps it (its caller frames the
  // blocks by size).  The count never exceeds the input size; the bound
  // keeps next_data inside it anyway.
  uint32_t used = static_cast<uint32_t>(aacd_bitinput_resetCounter(reader));
  if (reader->adts == 1) used -= reader->partial_first_byte;
  if (used > input->size) used = input->size;
  output->next_data = input->data + used;
  output->bytes_used = used;
  for (uint16_t i = 0; i < dse_in_use(dse_list); ++i)
    output->dse_length[i] = dse_list.entry[i].length;

  return finish_status(instance, crc_warning, drc_result);
}
