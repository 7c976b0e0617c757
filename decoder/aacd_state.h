// SPDX-License-Identifier: BSD-2-Clause
/*
 * Internal records of libaaclc: the decoder state that lives in the caller's
 * instance memory, the fixed places of the scratch areas in the work memory,
 * and the declarations of the library's internal (but exported) functions and
 * constant tables.  Every record is plain data so that an instance is nothing
 * but bytes in caller memory.
 */
#ifndef AACD_STATE_H
#define AACD_STATE_H

#include <cstddef>
#include <cstdint>

#include "aaclc.h"

#define AACD_API extern "C" AACD_EXPORT

/* ------------------------------------------------------------------------ */
/* Syntax constants (ISO/IEC 13818-7)                                       */

enum : int32_t {
  AACD_ID_SCE = 0,
  AACD_ID_CPE = 1,
  AACD_ID_CCE = 2,
  AACD_ID_LFE = 3,
  AACD_ID_DSE = 4,
  AACD_ID_PCE = 5,
  AACD_ID_FIL = 6,
  AACD_ID_END = 7,
};

enum : uint8_t {
  AACD_ONLY_LONG_SEQUENCE = 0,
  AACD_LONG_START_SEQUENCE = 1,
  AACD_EIGHT_SHORT_SEQUENCE = 2,
  AACD_LONG_STOP_SEQUENCE = 3,
};

enum : uint8_t {
  AACD_ZERO_HCB = 0,
  AACD_ESC_HCB = 11,
  AACD_RESERVED_HCB = 12,
  AACD_NOISE_HCB = 13,
  AACD_INTENSITY_HCB2 = 14,
  AACD_INTENSITY_HCB = 15,
  /* decoder-internal: a right-channel noise band that repeats the left
     channel's noise (M/S flag set on a noise band) */
  AACD_SHARED_NOISE_HCB = 113,
};

/* frame_error_flags bits */
enum : uint32_t {
  AACD_FERR_FILL_DATA = 0x1,
  AACD_FERR_MAX_SFB = 0x2,
  AACD_FERR_PULSE_START = 0x4,
  AACD_FERR_TNS_LENGTH = 0x8,
  AACD_FERR_PREDICTION = 0x10,
};

/* CRC checkpoint kinds */
enum : int32_t {
  AACD_CRC_SCE = 0,
  AACD_CRC_CPE = 1,
  AACD_CRC_CCE = 2,
  AACD_CRC_LFE = 3,
  AACD_CRC_DSE = 4,
  AACD_CRC_PCE = 5,
  AACD_CRC_FIL = 6,
  AACD_CRC_END = 7,
  AACD_CRC_HEADER = 8,
  AACD_CRC_SECOND_ICS = 10,
  AACD_CRC_CLOSE = 11,
};

/* ------------------------------------------------------------------------ */
/* Bit reader and CRC calculator                                            */

struct aacd_crc_region {
  const uint8_t *data; /* byte that holds the region's first bit */
  int32_t skip_bits;   /* bits of that byte before the region, 0..7 */
  int32_t bit_count;   /* bits of the region, set when it is closed */
  const uint8_t *end;  /* one past the caller's last input byte: bytes at and
                          beyond it are taken as 0x00, as the reader does */
};

struct aacd_crc_calculator {
  int32_t primary_left;
  int32_t secondary_left;
  int32_t secondary_count;
  int32_t primary_count;
  aacd_crc_region region[2];
  uint32_t value;
  int32_t mismatch;
};

/* The fifteen fields of adts_fixed_header + adts_variable_header, then
   crc_check, in bitstream order. */
struct aacd_adts_header {
  int32_t syncword;
  int32_t id;
  int32_t layer;
  int32_t protection_absent;
  int32_t profile;
  int32_t sampling_frequency_index;
  int32_t private_bit;
  int32_t channel_configuration;
  int32_t original_copy;
  int32_t home;
  int32_t copyright_identification_bit;
  int32_t copyright_identification_start;
  int32_t aac_frame_length;
  int32_t adts_buffer_fullness;
  int32_t number_of_raw_data_blocks_in_frame;
  int32_t crc_check;
};

struct aacd_bitinput_ctx {
  aacd_crc_calculator *crc;
  uint32_t bytes_loaded;
  int32_t align_count;
  uint32_t cache;
  const uint8_t *start;
  uint32_t size;
  const uint8_t *cur;
  int32_t avail;
  aacd_adts_header header;
  int32_t block_counter;
  int32_t reserved;
  int32_t adts;
  uint32_t end_of_input;
  /* 1 when the caller's bit offset made the first byte a partly consumed
     one: it is counted in bytes_loaded but is not part of the frame */
  uint32_t partial_first_byte;
};

/* ------------------------------------------------------------------------ */
/* Channel configuration                                                    */

struct aacd_element_list {
  int32_t num_elements;
  int32_t is_cpe[16];
  int32_t tag_select[16];
};

struct aacd_mixdown {
  int32_t present;
  int32_t element;
  int32_t pseudo_surround;
};

struct aacd_prog_config {
  int32_t object_type;
  int32_t sampling_frequency_index;
  aacd_element_list front;
  aacd_element_list side;
  aacd_element_list back;
  aacd_element_list lfe;
  aacd_element_list assoc_data;
  aacd_element_list valid_cc;
  aacd_mixdown mono_mixdown;
  aacd_mixdown stereo_mixdown;
  aacd_mixdown matrix_mixdown;
  uint8_t comment[256];
};

struct aacd_channel_slot {
  int32_t present;
  int32_t tag;
  int32_t is_cpe;
  int32_t common_window;
  int32_t is_left;
  int32_t partner;
  int32_t info_slot;
};

struct aacd_mc_info {
  int32_t channels;
  int32_t front_sce_count;
  int32_t front_channels;
  int32_t object_type;
  int32_t sampling_frequency_index;
  int32_t sampling_rate;
  aacd_channel_slot slot[2];
};

/* ------------------------------------------------------------------------ */
/* Spectral decoding                                                        */

struct aacd_samp_rate_info {
  int32_t sampling_rate;
  int32_t num_swb_long;
  const int16_t *swb_top_long;
  int32_t num_swb_short;
  const int16_t *swb_top_short;
};

struct aacd_ics_info {
  int32_t is_long;
  int32_t num_windows;
  int32_t num_lines;
  int32_t num_bands;
  int32_t window_lines[8];
  int32_t num_swb[8];
  int32_t sect_len_bits[8];
  const int16_t *swb_top[8];
  const int16_t *short_swb_width;
  int16_t band_top[200];
  int32_t num_window_groups;
  int16_t window_group_length[8];
};

struct aacd_huff_entry {
  int32_t value;
  int32_t length;
  int32_t code;
};

struct aacd_huff_class {
  int32_t first_index;
  int32_t length;
  int32_t last_code;
};

struct aacd_huff_table {
  int32_t size;
  int32_t dim;
  int32_t lav;
  int32_t mod;
  int32_t off;
  int32_t is_signed;
  const aacd_huff_entry *codes;
  /* The length classes of the same codebook (found by aacd_hufftab from the
     codes table), so that a decoder holding only the descriptor can walk
     them. */
  const aacd_huff_class *classes;
  int32_t num_classes;
  int32_t book; /* 1..11, or 12 for the scale factor book */
};

struct aacd_pulse_data {
  int32_t pulse_data_present;
  int32_t number_pulse;
  int32_t pulse_start_sfb;
  int32_t pulse_offset[4];
  int32_t pulse_amp[4];
};

/* ------------------------------------------------------------------------ */
/* TNS                                                                      */

struct aacd_tns_filter {
  int32_t start_band;
  int32_t stop_band;
  int32_t order;
  int32_t direction;
  int16_t coef[32];
};

struct aacd_tns_window {
  int32_t n_filt;
  int32_t coef_bits;
  aacd_tns_filter filter[3];
};

struct aacd_tns_info {
  int32_t num_windows;
  aacd_tns_window window[8];
};

/* ------------------------------------------------------------------------ */
/* Dynamic range control                                                    */

struct aacd_drc_info {
  int32_t excluded_chns_present;
  int32_t exclude_mask[2];
  int32_t drc_num_bands;
  int32_t drc_band_top[16];
  int32_t prog_ref_level_present;
  int32_t prog_ref_level;
  int32_t dyn_rng_sgn[16];
  int32_t dyn_rng_ctl[16];
};

struct aacd_drc_channel {
  int32_t drc_num_bands;
  int32_t drc_band_top[16];
  int32_t dyn_rng_sgn[16];
  int32_t dyn_rng_ctl[16];
};

struct aacd_drc_ctx {
  int32_t enabled;
  float cut;
  float boost;
  int32_t normalise;
  int32_t target_level;
  int32_t prog_ref_level;
  int32_t info_count;
  aacd_drc_info info[3];
  aacd_drc_channel channel[2];
};

/* ------------------------------------------------------------------------ */
/* Data stream element delivery (one call)                                  */

struct aacd_dse_buffer {
  uint8_t *buffer;
  uint16_t capacity;
  uint16_t length;
  uint16_t tag;
};

struct aacd_dse_list {
  uint16_t size;  /* buffers available */
  uint16_t count; /* buffers in use */
  aacd_dse_buffer entry[16];
};

/* ------------------------------------------------------------------------ */
/* Decoder state                                                            */

struct aacd_dec_state {
  float *work; /* the handle's work memory, stored at every decode call */
  uint32_t frame_count;
  int32_t selected_program;
  int32_t default_config_pending;
  int32_t pce_adopted;
  int32_t pce_channels;
  int32_t pce_front_sce_count;
  int32_t pce_front_channels;
  aacd_channel_slot pce_slot[2];
  int32_t ext_config_set;
  aacd_mc_info previous_mc_info;

  /* perceptual noise substitution generator */
  uint32_t noise_seed;
  uint32_t noise_band_seed[129];

  /* filterbank: the four window tables (long sine, long KBD, short sine,
     short KBD) and whether they are bound */
  const float *window_long[2];
  const float *window_short[2];
  int32_t filterbank_ready;

  /* buffer table */
  float *spectrum_ref[2];
  float *time_out[2]; /* inside the work memory, set at every frame */
  float *overlap_ref[2];

  /* side information per info slot */
  uint8_t window_sequence[2];
  uint8_t window_shape[2];
  uint8_t max_sfb[2];
  uint8_t ms_mask_present[2];
  uint8_t group_end[2][8];
  int32_t predictor_data_present[2];
  uint8_t ms_used[2][128];

  int32_t cpe_seen;

  float spectrum[2][1024];
  float overlap[2][2048];

  /* per output channel */
  uint8_t sfb_cb[2][128];
  int16_t scale_factor[2][128];

  int16_t drc_enabled;
  aacd_mc_info mc_info;
  aacd_prog_config program_config;
  int16_t ignore_stream_pce;
  aacd_crc_calculator crc;
  aacd_bitinput_ctx bitreader;

  /* band templates: long and short, and one reference per window sequence
     (long, long start, eight short, long stop) */
  aacd_ics_info ics_long;
  aacd_ics_info ics_short;
  int16_t short_band_width[16];
  const aacd_ics_info *ics_template[4];
  int32_t templates_sfi; /* index the templates were built for; -1: none */

  aacd_huff_table huff[12]; /* books 1..11, then the scale factor book */

  aacd_pulse_data pulse;
  aacd_tns_info tns[2];
  aacd_tns_info *tns_ref[2];

  /* window shape pair per output channel: [0] current, [1] previous */
  uint8_t shape_pair[2][2];

  aacd_bitinput_ctx *bitinput;
  uint32_t channel_configuration;
  uint32_t frame_length;
  uint16_t reserved;
  int16_t pcm_32bit;
  uint16_t raw_input;
  uint32_t frame_error_flags;

  /* null unless the instance was sized and initialised with DRC */
  aacd_drc_ctx *drc;

  /* the processor's code path for the arithmetic kernels, chosen at
     initialisation (cpu_path.h) */
  uint32_t cpu_path;

  /* Present only in instances sized with dynamic range control: must stay
     the last member. */
  aacd_drc_ctx drc_state;
};

/* Instance memory */
struct aacd_instance {
  uint32_t error_factor;
  uint8_t startup_frames;
  uint8_t initialised;
  aacd_dec_state state;
};

static_assert(offsetof(aacd_instance, state) +
                      offsetof(aacd_dec_state, drc_state) <=
                  AACD_INSTANCE_SIZE_NO_DRC,
              "state without DRC must fit the small instance");
static_assert(sizeof(aacd_instance) <= AACD_INSTANCE_SIZE_DRC,
              "state with DRC must fit the large instance");

/* ------------------------------------------------------------------------ */
/* Work memory map, in floats.  Parsing and reconstruction never overlap in
   time, so the parser's scratch shares the transform's area.               */

enum : uint32_t {
  AACD_WORK_FLOATS = AACD_WORK_SIZE / 4, /* 7170 */

  /* reconstruction */
  AACD_WORK_TRANSFORM = 0,        /* 2048 floats: long-block IMDCT buffer */
  AACD_WORK_FFT = 2048,           /* 1024 floats: 512 complex FFT values */
  AACD_WORK_TIME_OUT0 = 3074,     /* 1024 floats: time output, channel 0 */
  AACD_WORK_TNS = 4098,           /* TNS coefficient scratch (doubles) */
  AACD_WORK_TIME_OUT1 = 5122,     /* 1024 floats: time output, channel 1 */

  /* parsing */
  AACD_WORK_PCE = 0,              /* aacd_prog_config scratch */
  AACD_WORK_ICS = 288,            /* aacd_ics_info working copy */
  AACD_WORK_SECTIONS = 448,       /* up to 121 (codebook, end) byte pairs */
  AACD_WORK_QUANT = 512,          /* 1024 int32: quantised spectrum */
  AACD_WORK_DEINTERLEAVE = 1536,  /* 1024 int32: short-window reordering */
};

static_assert(sizeof(aacd_prog_config) <= 288 * 4, "PCE scratch");
static_assert(288 * 4 + sizeof(aacd_ics_info) <= 448 * 4, "ICS working copy");
static_assert(AACD_WORK_DEINTERLEAVE + 1024 <= AACD_WORK_TIME_OUT0,
              "parser scratch must not reach the time outputs");

inline aacd_prog_config *aacd_work_pce(aacd_dec_state *s) {
  return reinterpret_cast<aacd_prog_config *>(s->work + AACD_WORK_PCE);
}
inline aacd_ics_info *aacd_work_ics(aacd_dec_state *s) {
  return reinterpret_cast<aacd_ics_info *>(s->work + AACD_WORK_ICS);
}
inline uint8_t *aacd_work_sections(aacd_dec_state *s) {
  return reinterpret_cast<uint8_t *>(s->work + AACD_WORK_SECTIONS);
}
inline int32_t *aacd_work_quant(aacd_dec_state *s) {
  return reinterpret_cast<int32_t *>(s->work + AACD_WORK_QUANT);
}
inline int32_t *aacd_work_deinterleave(aacd_dec_state *s) {
  return reinterpret_cast<int32_t *>(s->work + AACD_WORK_DEINTERLEAVE);
}

/* ------------------------------------------------------------------------ */
/* Constant tables                                                          */

AACD_API const char aacd_const_idstrings[];
AACD_API const int32_t aacd_const_sampling_rate[16];
AACD_API const aacd_samp_rate_info aacd_const_samp_rate_info[16];
AACD_API const int32_t aacd_const_num_swb_long[12];  /* max_sfb limits */
AACD_API const int32_t aacd_const_num_swb_short[12];

AACD_API const aacd_huff_entry aacd_const_book1[81];
AACD_API const aacd_huff_entry aacd_const_book2[81];
AACD_API const aacd_huff_entry aacd_const_book3[81];
AACD_API const aacd_huff_entry aacd_const_book4[81];
AACD_API const aacd_huff_entry aacd_const_book5[81];
AACD_API const aacd_huff_entry aacd_const_book6[81];
AACD_API const aacd_huff_entry aacd_const_book7[64];
AACD_API const aacd_huff_entry aacd_const_book8[64];
AACD_API const aacd_huff_entry aacd_const_book9[169];
AACD_API const aacd_huff_entry aacd_const_book10[169];
AACD_API const aacd_huff_entry aacd_const_book11[289];
AACD_API const aacd_huff_entry aacd_const_bookscl[121];

AACD_API const float aacd_const_iq_exp_tbl[128]; /* x^(4/3) */
AACD_API const float aacd_const_exptable[128];   /* 2^(t/4) */

/* ------------------------------------------------------------------------ */
/* Decoder instance (helpers and initialisation)                            */

AACD_API int32_t aacd_ArgumentNullCheck(const void *value, uintptr_t mask);
AACD_API void aacd_ComMemSet(void *dst, int32_t value, int32_t count);
AACD_API void aacd_ComMemCpy(void *dst, const void *src, int32_t count);
AACD_API void aacd_fltclr(float *p, int32_t n);
AACD_API void aacd_intclr(int32_t *p, int32_t n);
AACD_API void aacd_shortclr(int16_t *p, int32_t n);
AACD_API void aacd_decoder_init(aacd_dec_state *state);
AACD_API void aacd_decoder_selectProgram(aacd_dec_state *state,
                                         int32_t program);
AACD_API void aacd_decoder_setDrc(int32_t target_level, int32_t prog_ref_level,
                                  aacd_dec_state *state, float cut,
                                  float boost);
/* The code path this processor runs (AACD_CPU_*, cpu_path.h) */
AACD_API uint32_t aacd_cpu_path(void);

/* Bit reader (the reads themselves are inline, bitstream/bitreader.h) */
AACD_API aacd_bitinput_ctx *aacd_bitinput_create(aacd_dec_state *state);
AACD_API void aacd_bitinput_set_input_buffer(aacd_bitinput_ctx *ctx,
                                             const uint8_t *data, uint32_t size,
                                             uint32_t bit_offset);
AACD_API uint32_t aacd_bitinput_getBits(aacd_bitinput_ctx *ctx, int32_t n);
AACD_API uint32_t aacd_bitinput_showBits(aacd_bitinput_ctx *ctx, int32_t n);
AACD_API int32_t aacd_byte_align(aacd_bitinput_ctx *ctx);
AACD_API int32_t aacd_bitinput_resetCounter(aacd_bitinput_ctx *ctx);
AACD_API int32_t aacd_bitinput_getNextBlock(aacd_bitinput_ctx *ctx,
                                            aacd_dec_state *state);

/* CRC */
AACD_API aacd_crc_calculator *
aacd_CRC_calculator_create(aacd_crc_calculator *calc);
AACD_API uint32_t aacd_CRC_reset(aacd_crc_calculator *calc);
AACD_API void aacd_CRC_feed_calculator(aacd_crc_calculator *calc, int32_t n);
AACD_API void aacd_CRC_enable(aacd_crc_calculator *calc, int32_t limit,
                              int32_t secondary);
AACD_API void aacd_CRC_mark_region(aacd_bitinput_ctx *ctx, int32_t region,
                                   int32_t nbits);
AACD_API void aacd_CRC_region_update(uint32_t *value,
                                     const aacd_crc_region *region, int32_t k);
AACD_API void aacd_CRC_zero_fill(uint32_t *value, int32_t k);
AACD_API void aacd_CRC_fillup(aacd_crc_calculator *calc);
AACD_API void aacd_CRC_checkpoint(aacd_bitinput_ctx *ctx, int32_t kind,
                                  int32_t nbits);
AACD_API void aacd_set_log_level(aacd_bitinput_ctx *ctx, int32_t kind,
                                 int32_t nbits);

/* Channel configuration */
AACD_API void aacd_reset_mc_info(aacd_mc_info *mc, int32_t full);
AACD_API int32_t aacd_chn_config(aacd_dec_state *state, int32_t element_id,
                                 int32_t tag, int32_t common_window,
                                 aacd_mc_info *mc, int32_t *cpe_seen);
AACD_API int32_t aacd_build_mc_info(aacd_mc_info *mc,
                                    const aacd_prog_config *config,
                                    aacd_dec_state *state);
AACD_API int32_t aacd_check_mc_info(aacd_mc_info *mc, aacd_dec_state *state);
AACD_API int32_t aacd_get_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state);
AACD_API void aacd_get_element_list(aacd_bitinput_ctx *reader,
                                    aacd_element_list *list, int32_t with_flag);
AACD_API int32_t aacd_set_prog_config(aacd_prog_config *program_config,
                                      aacd_dec_state *state);

/* ICS side information */
AACD_API void aacd_decoder_setupParameters(aacd_dec_state *state,
                                           int32_t sampling_frequency_index);
AACD_API void aacd_huffbookinit(aacd_dec_state *state,
                                int32_t sampling_rate_index);
AACD_API void aacd_get_ics_info(uint8_t *window_sequence, uint8_t *window_shape,
                                uint8_t *group_end, uint8_t *max_sfb,
                                int32_t *predictor_data_present,
                                aacd_dec_state *state, aacd_ics_info *ics);
AACD_API void aacd_getgroup(aacd_dec_state *state, const aacd_ics_info *tmpl,
                            uint8_t *group_end);

/* Huffman codebooks, individual channel streams, channel elements */
AACD_API void aacd_hufftab(aacd_huff_table *table, const aacd_huff_entry *codes,
                           int32_t dim, int32_t lav, int32_t is_signed);
AACD_API int32_t aacd_getics(aacd_ics_info *ics, int32_t common_window,
                             uint8_t *window_sequence, uint8_t *window_shape,
                             uint8_t *group_end, uint8_t *max_sfb,
                             int32_t *predictor_data_present, uint8_t *sfb_cb,
                             float *spectrum, int16_t *scale_factor,
                             aacd_dec_state *state, aacd_tns_info *tns_info);
/* The spectrum sign(q) |q|^(4/3) 2^((sf - 100)/4) of a channel's quantised
   values q (1024, window after window) with the layout of ics */
AACD_API void aacd_dequantise(const aacd_dec_state *state,
                              const aacd_ics_info *ics, const int32_t *q,
                              const int16_t *scale_factor, float *spectrum);
AACD_API int32_t aacd_huffdecode(
    int32_t element_id, aacd_mc_info *mc, uint8_t *window_sequence,
    uint8_t *window_shape, aacd_dec_state *state, uint8_t (*sfb_cb)[128],
    int16_t (*scale_factor)[128], uint8_t (*group_end)[8],
    uint8_t *ms_mask_present, uint8_t (*ms_used)[128], uint8_t *max_sfb,
    int32_t *predictor_data_present, aacd_tns_info *tns_info,
    float (*spectrum)[1024], int32_t *cpe_seen);

/* TNS */
AACD_API int32_t aacd_get_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info,
                              aacd_dec_state *state);
AACD_API void aacd_clr_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info);
AACD_API int32_t aacd_tns_max_bands(const aacd_dec_state *state,
                                    int32_t is_long);
AACD_API int32_t aacd_tns_max_order(const aacd_dec_state *state,
                                    int32_t is_long);
AACD_API void aacd_tns_decode_subblock(float *spectrum, uint8_t max_sfb,
                                       const int16_t *swb_top, int32_t is_long,
                                       aacd_dec_state *state,
                                       const aacd_tns_window *tns_window);

/* Stereo tools and noise substitution */
AACD_API void aacd_map_mask(const aacd_ics_info *ics, const uint8_t *group_end,
                            uint8_t *ms_used, const uint8_t *left_cb,
                            uint8_t *right_cb, uint8_t ms_mask_present);
AACD_API void aacd_synt(const aacd_ics_info *ics, const uint8_t *group_end,
                        const uint8_t *ms_used, float *right_spectrum,
                        float *left_spectrum);
AACD_API void aacd_intensity(const aacd_mc_info *mc_info,
                             const aacd_ics_info *ics, int32_t channel,
                             const uint8_t *group_end, const uint8_t *cb,
                             const int16_t *scale_factors,
                             float *const *spectra);
AACD_API void aacd_pns(const aacd_mc_info *mc_info, const aacd_ics_info *ics,
                       int32_t channel, aacd_dec_state *state,
                       const uint8_t *group_end, const uint8_t *cb,
                       const int16_t *scale_factors, float *const *spectra);
AACD_API void aacd_pns_noise_vector(float *values, int32_t count,
                                    uint32_t *seed);

/* Filterbank */
AACD_API void aacd_ITransform(aacd_dec_state *state, float *data, int32_t N);
AACD_API void aacd_InitBlock(aacd_dec_state *state);
AACD_API void aacd_freq2time_adapt(aacd_dec_state *state,
                                   uint8_t window_sequence, uint8_t *shape_pair,
                                   const float *spectrum, float *overlap,
                                   float *time_out);

/* Dynamic range control */
AACD_API aacd_drc_ctx *aacd_drc_init(aacd_drc_ctx *drc);
AACD_API void aacd_drc_set_params(aacd_drc_ctx *drc, int32_t target_level,
                                  int32_t prog_ref_level, float cut,
                                  float boost);
AACD_API void aacd_drc_reset(aacd_drc_ctx *drc);
AACD_API int32_t aacd_drc_parse(aacd_drc_ctx *drc, aacd_dec_state *state);
AACD_API int32_t aacd_drc_map_channels(aacd_drc_ctx *drc,
                                       const aacd_mc_info *mc);
AACD_API void aacd_drc_apply(aacd_drc_ctx *drc, float *spectrum,
                             int32_t channel);

/* Frame parser and reconstruction */
AACD_API int32_t aacd_dec_parse(aacd_dec_state *state, aacd_dse_list *dse_list);
AACD_API int32_t aacd_dec_decode(aacd_dec_state *state,
                                 float *const **time_output_ref,
                                 uint32_t *frame_length_ref);
AACD_API int32_t aacd_getNextSampFreqIndex(int32_t rate);

/* PCM conversion of one channel (+-32768 full scale); a null source writes
   count zero samples. */
AACD_API void aacd_pcm_convert16(const float *src, int16_t *dst,
                                 int32_t count);
AACD_API void aacd_pcm_convert32(const float *src, int32_t *dst,
                                 int32_t count);

#endif /* AACD_STATE_H */
