// SPDX-License-Identifier: BSD-2-Clause
// Decoder instance: memory sizing, initialisation, version and error factor,
// the argument and memory helpers every stage uses, and the set-up of a
// freshly zeroed decoder state.
#include "decoder_instance.h"

#include <cstring>

#include "aacd_state.h"
#include "cpu_path.h"
#include "spectral/huffman_tables.h"
#include "tables/band_tables.h"
#include "tables/huffman_codebooks.h"
#include "tools/drc.h"

// ---------------------------------------------------------------------------
// Public record layouts.  Callers build these records themselves, so a
// change of size or field position is an interface break.

#if UINTPTR_MAX == UINT64_MAX
static_assert(sizeof(aacd_handle) == 16, "aacd_handle");
// The offsets in this guarded block hold only where pointers are eight bytes wide, so 32-bit
// builds skip them. When one of these asserts fires, the record has changed for callers that are
// already built, so restore the layout rather than adjust the number.
static_assert(offsetof(aacd_handle, instance) == 0, "aacd_handle");
static_assert(offsetof(aacd_handle, work) == 8, "aacd_handle");

static_assert(sizeof(aacd_memory_info) == 20, "aacd_memory_info");
static_assert(offsetof(aacd_memory_info, instance_size) == 0, "memory_info");
static_assert(offsetof(aacd_memory_info, work_size) == 4, "memory_info");
static_assert(offsetof(aacd_memory_info, input_size) == 8, "memory_info");
// Two 4-byte sizes start here, one for each PCM buffer: 12 + 2 * 4 gives the record size of 20.
static_assert(offsetof(aacd_memory_info, pcm_size) == 12, "memory_info");

static_assert(sizeof(aacd_init_param) == 28, "aacd_init_param");
static_assert(offsetof(aacd_init_param, memory_mode) == 0, "init_param");
static_assert(offsetof(aacd_init_param, reserved0) == 2, "init_param");
static_assert(offsetof(aacd_init_param, reserved1) == 4, "init_param");
static_assert(offsetof(aacd_init_param, drc_enable) == 6, "init_param");
static_assert(offsetof(aacd_init_param, drc_target_level) == 8, "init_param");
static_assert(offsetof(aacd_init_param, drc_prog_ref_level) == 10,
              "init_param");
static_assert(offsetof(aacd_init_param, drc_cut) == 12, "init_param");
static_assert(offsetof(aacd_init_param, drc_boost) == 16, "init_param");
static_assert(offsetof(aacd_init_param, reserved2) == 20, "init_param");
static_assert(offsetof(aacd_init_param, ignore_stream_pce) == 22, "init_param");
static_assert(offsetof(aacd_init_param, pcm_32bit) == 24, "init_param");
static_assert(offsetof(aacd_init_param, raw_input) == 26, "init_param");

static_assert(sizeof(aacd_ext_element_list) == 100, "aacd_ext_element_list");
static_assert(offsetof(aacd_ext_element_list, num_elements) == 0, "list");
static_assert(offsetof(aacd_ext_element_list, is_cpe) == 4, "list");
static_assert(offsetof(aacd_ext_element_list, tag_select) == 36, "list");

static_assert(sizeof(aacd_decode_param) == 408, "aacd_decode_param");
static_assert(offsetof(aacd_decode_param, sampling_rate) == 0, "param");
static_assert(offsetof(aacd_decode_param, use_ext_config) == 4, "param");
// Four element lists of 100 bytes each follow the 8-byte head: 8, 108, 208 and 308, ending at 8 +
// 4 * 100 = 408. A change to the list record therefore moves every later list here.
static_assert(offsetof(aacd_decode_param, front) == 8, "param");
static_assert(offsetof(aacd_decode_param, side) == 108, "param");
static_assert(offsetof(aacd_decode_param, back) == 208, "param");
static_assert(offsetof(aacd_decode_param, lfe) == 308, "param");

static_assert(sizeof(aacd_input_stream) == 48, "aacd_input_stream");
static_assert(offsetof(aacd_input_stream, data) == 0, "input");
static_assert(offsetof(aacd_input_stream, bit_offset) == 8, "input");
static_assert(offsetof(aacd_input_stream, size) == 12, "input");
static_assert(offsetof(aacd_input_stream, pcm) == 16, "input");
static_assert(offsetof(aacd_input_stream, pcm_capacity) == 24, "input");
static_assert(offsetof(aacd_input_stream, dse_count) == 28, "input");
static_assert(offsetof(aacd_input_stream, dse_buf) == 32, "input");
static_assert(offsetof(aacd_input_stream, dse_capacity) == 40, "input");

static_assert(sizeof(aacd_stream_info) == 72, "aacd_stream_info");
static_assert(offsetof(aacd_stream_info, sampling_rate) == 0, "info");
static_assert(offsetof(aacd_stream_info, output_rate) == 4, "info");
static_assert(offsetof(aacd_stream_info, frame_length) == 8, "info");
static_assert(offsetof(aacd_stream_info, channels) == 10, "info");
static_assert(offsetof(aacd_stream_info, output_channels) == 12, "info");
static_assert(offsetof(aacd_stream_info, channel_configuration) == 14, "info");
static_assert(offsetof(aacd_stream_info, reserved0) == 16, "info");
static_assert(offsetof(aacd_stream_info, dual_mono) == 18, "info");
static_assert(offsetof(aacd_stream_info, dual_mono_tags) == 20, "info");
static_assert(offsetof(aacd_stream_info, crc_present) == 22, "info");
static_assert(offsetof(aacd_stream_info, reserved1) == 24, "info");
static_assert(offsetof(aacd_stream_info, pce_adopted) == 28, "info");
static_assert(offsetof(aacd_stream_info, matrix_mixdown_idx_present) == 30,
              "info");
static_assert(offsetof(aacd_stream_info, matrix_mixdown_idx) == 32, "info");
static_assert(offsetof(aacd_stream_info, pseudo_surround_enable) == 34, "info");
static_assert(offsetof(aacd_stream_info, dse_used) == 36, "info");
static_assert(offsetof(aacd_stream_info, dse_tag) == 38, "info");

static_assert(sizeof(aacd_pcm_output) == 64, "aacd_pcm_output");
static_assert(offsetof(aacd_pcm_output, next_data) == 0, "output");
static_assert(offsetof(aacd_pcm_output, bytes_used) == 8, "output");
static_assert(offsetof(aacd_pcm_output, pcm_end) == 16, "output");
static_assert(offsetof(aacd_pcm_output, pcm_bytes) == 24, "output");
static_assert(offsetof(aacd_pcm_output, dse_length) == 28, "output");
#endif

// These offsets are checked on every platform, as they lie outside the pointer-width guard.
static_assert(offsetof(aacd_instance, error_factor) == 0, "instance header");
static_assert(offsetof(aacd_instance, startup_frames) == 4, "instance header");
static_assert(offsetof(aacd_instance, initialised) == 5, "instance header");

// ---------------------------------------------------------------------------

AACD_API const char aacd_const_idstrings[] =
    "libaaclc 3.0.0: MPEG-2/MPEG-4 AAC Low Complexity decoder "
    "(ADTS and raw_data_block input, mono/stereo/dual mono, "
    "16/32-bit planar PCM)";

namespace {

constexpr int32_t kVersion = 0x300;
constexpr uint16_t kMaxDrcLevel = 127;
// Equals 8388607, the divisor in drc_factor, so the largest accepted value maps to exactly 1.0.
// The two numbers must change together.
constexpr uint32_t kMaxDrcFactor = 0x7FFFFF;

// The instance size a configuration needs: the DRC state is the last member
// and is left out only when the caller asks for the exact size without DRC.
uint32_t instance_size_for(const aacd_init_param &param) {
  // Both conditions are needed: with any other memory_mode the full size is reported even when DRC
  // is off. aacd_Init clears this many bytes, so a result larger than the caller's allocation
  // would make it write past the end.
  if (param.memory_mode == 1 && param.drc_enable == 0)
    return AACD_INSTANCE_SIZE_NO_DRC;
  return AACD_INSTANCE_SIZE_DRC;
}

// Handle and instance pointer usable (non-null, 8-byte aligned instance).
bool handle_usable(const aacd_handle *handle) {
  return handle != nullptr && aacd_ArgumentNullCheck(handle->instance, 7) == 0;
}

// Maps an integer factor to the range 0.0 to 1.0. Larger inputs are clamped first, so 0x7FFFFF and
// 0xFFFFFFFF both give 1.0, while 0x400000 gives about 0.5.
float drc_factor(uint32_t value) {
  const uint32_t clamped = value < kMaxDrcFactor ? value : kMaxDrcFactor;
  return static_cast<float>(clamped) / 8388607.0f;
}

// Limits a level to 0..127, so 200 becomes 127. The result is never negative, hence the -1 levels
// that aacd_decoder_init sets cannot come from a caller's parameters.
int32_t drc_level(uint16_t value) {
  return value < kMaxDrcLevel ? value : kMaxDrcLevel;
}

// Describes one codebook for aacd_hufftab. In the AAC standard a signed book has (2 * lav + 1)^dim
// entries and an unsigned one (lav + 1)^dim: book 1 has 3^4 = 81, book 7 has 8^2 = 64, and the
// scale factor book has 121. A wrong shape would therefore not match its code table.
struct CodebookShape {
  const aacd_huff_entry *codes;
  int32_t dim;
  int32_t lav;
  int32_t is_signed;
};

// Books 1 to 11, then the scale factor book.  A namespace-scope constant,
// so the table stays read-only instead of being copied from writable data.
constexpr CodebookShape kCodebooks[12] = {
    {aacd_const_book1, 4, 1, 1},   {aacd_const_book2, 4, 1, 1},
    {aacd_const_book3, 4, 2, 0},   {aacd_const_book4, 4, 2, 0},
    {aacd_const_book5, 2, 4, 1},   {aacd_const_book6, 2, 4, 1},
    {aacd_const_book7, 2, 7, 0},   {aacd_const_book8, 2, 7, 0},
    {aacd_const_book9, 2, 12, 0},  {aacd_const_book10, 2, 12, 0},
    {aacd_const_book11, 2, 16, 0}, {aacd_const_bookscl, 1, 60, 1},
};

// Tables are stored from index 0, so book n is at huff[n - 1] and the scale factor book at
// huff[11]. They live in the state, so clearing the state means building them again.
void build_codebooks(aacd_dec_state *state) {
  for (int i = 0; i < 12; ++i) {
    const CodebookShape &book = kCodebooks[i];
    aacd_hufftab(&state->huff[i], book.codes, book.dim, book.lav,
                 book.is_signed);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Helpers

AACD_API int32_t aacd_ArgumentNullCheck(const void *value, uintptr_t mask) {
  // Returns 1 for an unusable pointer and 0 for a usable one. The mask is the alignment minus one:
  // 7 demands that the low three address bits are zero, so an address ending in 4 is refused, and
  // a mask of 0 tests for null only.
  const uintptr_t address = reinterpret_cast<uintptr_t>(value);
  return (address == 0 || (address & mask) != 0) ? 1 : 0;
}

// The count is in bytes. A null target or a count of zero or less leaves memory unchanged and
// reports nothing.
AACD_API void aacd_ComMemSet(void *dst, int32_t value, int32_t count) {
  if (dst == nullptr || count <= 0) return;
  std::memset(dst, value, static_cast<size_t>(count));
}

// The two areas must not overlap, since the work is done by memcpy.
AACD_API void aacd_ComMemCpy(void *dst, const void *src, int32_t count) {
  if (dst == nullptr || src == nullptr || count <= 0) return;
  std::memcpy(dst, src, static_cast<size_t>(count));
}

// The element count is limited so that the byte count stays representable.
AACD_API void aacd_fltclr(float *p, int32_t n) {
  // The limit is 536870911 elements, or 2147483644 bytes; one more would overflow the signed
  // product. Beyond the limit nothing is cleared, not even a part.
  if (n <= 0 || n > INT32_MAX / 4) return;
  aacd_ComMemSet(p, 0, n * 4);
}

AACD_API void aacd_intclr(int32_t *p, int32_t n) {
  if (n <= 0 || n > INT32_MAX / 4) return;
  aacd_ComMemSet(p, 0, n * 4);
}

AACD_API void aacd_shortclr(int16_t *p, int32_t n) {
  // With two bytes per element the limit is 1073741823 elements, which is 2147483646 bytes.
  if (n <= 0 || n > INT32_MAX / 2) return;
  aacd_ComMemSet(p, 0, n * 2);
}

// ---------------------------------------------------------------------------
// Decoder state

AACD_API void aacd_decoder_init(aacd_dec_state *state) {
  // Expects a zeroed state whose config.drc_enabled is already set, because that flag decides
  // below whether the DRC member may be used. Only selected fields are written here; the others
  // keep the zeros of the earlier clear.
  if (state == nullptr) return;
  state->selected_program = -1;
  state->default_config_pending = 1;

  state->mc_info.object_type = 0;
  // The index and the rate taken from the table must describe the same entry, so change them
  // together. Index 3 is 48000 Hz in the AAC standard.
  state->mc_info.sampling_frequency_index = 3;
  state->mc_info.sampling_rate = aacd_const_sampling_rate[3];

  for (int ch = 0; ch < 2; ++ch) {
    // These references, like bitinput below, point into the state itself. A bytewise copy of the
    // state to another address would still refer to the old one, so an instance must stay where it
    // was initialised.
    state->spectrum_ref[ch] = state->spectrum[ch];
    state->overlap_ref[ch] = state->overlap[ch];
    state->tns_ref[ch] = &state->tns[ch];
    aacd_fltclr(state->overlap[ch], 2048);
    state->shape_pair[ch][1] = 0;  // previous window: sine
  }
  state->bitinput = &state->bitreader;
  state->templates.templates_sfi = -1;
  state->config.cpu_path = aacd_cpu_path();

  // The DRC member exists only in instances sized for it; without DRC it
  // lies beyond the caller's memory and must not be touched.
  state->drc = nullptr;
  if (state->config.drc_enabled) {
    // From here on a non-null drc pointer is the sign that the member exists; aacd_decoder_setDrc
    // relies on it.
    state->drc = &state->drc_state;
    aacd_drc_init(state->drc);
    aacd_drc_set_params(state->drc, -1, -1, 0.0f, 0.0f);
  }

  build_codebooks(state);
}

AACD_API void aacd_decoder_selectProgram(aacd_dec_state *state,
                                         int32_t program) {
  if (state == nullptr) return;
  state->selected_program = program;
}

// Does nothing when the state was set up without DRC, so callers need not test for it. Levels and
// factors are passed on as given; aacd_Init does the clamping before it calls.
AACD_API void aacd_decoder_setDrc(int32_t target_level, int32_t prog_ref_level,
                                  aacd_dec_state *state, float cut,
                                  float boost) {
  if (state == nullptr || state->drc == nullptr) return;
  aacd_drc_set_params(state->drc, target_level, prog_ref_level, cut, boost);
}

// ---------------------------------------------------------------------------
// Interface

AACD_API int32_t aacd_GetMemorySize(const aacd_init_param *param,
                                    aacd_memory_info *info) {
  // Nothing is written to info on failure. The instance size depends on memory_mode and
  // drc_enable, so aacd_Init should get the same values that were used here.
  if (param == nullptr || info == nullptr) return AACD_INVALID_HANDLE;
  info->instance_size = instance_size_for(*param);
  info->work_size = AACD_WORK_SIZE;
  info->input_size = AACD_MAX_INPUT_BYTES;
  info->pcm_size[0] = AACD_PCM_BUFFER_SIZE;
  info->pcm_size[1] = AACD_PCM_BUFFER_SIZE;
  return AACD_OK;
}

AACD_API int32_t aacd_Init(const aacd_handle *handle,
                           const aacd_init_param *param) {
  if (!handle_usable(handle)) return AACD_INVALID_HANDLE;
  auto *instance = static_cast<aacd_instance *>(handle->instance);
  // Without parameters the instance size is unknown, so nothing is cleared and only the error
  // factor is written. An instance set up earlier keeps its other contents.
  if (param == nullptr) {
    instance->error_factor = AACD_ERR_ARGUMENT;
    return AACD_ERROR;
  }

  // The clear must come before the first field is set, as it wipes the whole instance, including
  // the header and any earlier decoding state.
  aacd_ComMemSet(instance, 0, static_cast<int32_t>(instance_size_for(*param)));
  if (aacd_ArgumentNullCheck(handle->work, 7) != 0) {
    instance->error_factor = AACD_ERR_ARGUMENT;
    return AACD_ERROR;
  }
  aacd_ComMemSet(handle->work, 0, static_cast<int32_t>(AACD_WORK_SIZE));

  aacd_dec_state *state = &instance->state;
  instance->startup_frames = 2;
  state->frame_count = 0;
  // Has to precede aacd_decoder_init, which reads this flag to decide whether to set up DRC. Any
  // nonzero parameter is stored as 1.
  state->config.drc_enabled = param->drc_enable != 0 ? 1 : 0;
  state->config.ignore_stream_pce = param->ignore_stream_pce != 0 ? 1 : 0;

  aacd_decoder_init(state);
  // Must follow aacd_decoder_init, which sets the object type to 0.
  state->mc_info.object_type = 1;
  aacd_decoder_selectProgram(state, -1);

  if (param->drc_enable != 0) {
    // Replaces the neutral settings from aacd_decoder_init (levels -1, factors 0.0) with the
    // caller's clamped values.
    aacd_decoder_setDrc(drc_level(param->drc_target_level),
                        drc_level(param->drc_prog_ref_level), state,
                        drc_factor(param->drc_cut),
                        drc_factor(param->drc_boost));
  }

  state->config.reserved = param->reserved2;
  state->config.pcm_32bit = static_cast<int16_t>(param->pcm_32bit);
  state->config.raw_input = param->raw_input;
  // Set last, so an initialisation that stops after the clear leaves the flag at 0.
  instance->initialised = 1;
  return AACD_OK;
}

AACD_API int32_t aacd_GetVersion(void) { return kVersion; }

AACD_API uint32_t aacd_GetErrorFactor(const aacd_handle *handle) {
  // An unusable handle offers no instance to read, so the interface's return code comes back in
  // place of an error factor.
  if (!handle_usable(handle)) return AACD_INVALID_HANDLE;
  auto *instance = static_cast<aacd_instance *>(handle->instance);
  // Exactly 1 counts as initialised; any other value stores the not-initialised error. The call
  // can thus write to the instance although the handle is const, since const covers the handle's
  // own fields and not the memory they point to.
  if (instance->initialised != 1) {
    instance->error_factor = AACD_ERR_NOT_INITIALISED;
  }
  return instance->error_factor;
}
