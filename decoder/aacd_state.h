// SPDX-License-Identifier: BSD-2-Clause
/*
 * Internal records of libaaclc: the decoder state that lives in the caller's
 * instance memory and the fixed places of the scratch areas in the work
 * memory.  Every record is plain data so that an instance is nothing but
 * bytes in caller memory.  Each stage declares its functions in its own
 * header beside its source.
 */
#ifndef AACD_STATE_H
#define AACD_STATE_H

#include <cstddef>
#include <cstdint>

#include "aaclc.h"

// AACD_API marks the names the library publishes beside the interface: the
// stage functions and aacd_const_ tables integrators may call or read.
// Every other function and table is hidden (C++ linkage, hidden
// visibility); tests/unit/test_exports.cpp pins the whole list.
#define AACD_API extern "C" AACD_EXPORT

// AACD_INLINE forces a small helper into its caller: the hot loops rely on
// it, and the compiler's growth limits would otherwise decide per file.
#define AACD_INLINE inline __attribute__((always_inline))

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

/* What went wrong in a parsing step, or nothing: the one result of the
   library's internal functions. */
enum aacd_result : int32_t {
  AACD_RESULT_OK = 0,
  AACD_RESULT_SYNTAX,         /* malformed or unsupported syntax, no channel */
  AACD_RESULT_PROGRAM,        /* PCE rejected, or channels other than the
                                 adopted program configuration demands */
  AACD_RESULT_LAYOUT_CHANGED, /* channel layout differs from the last
                                 accepted frame's */
};

/* The integer results by which the exported frame checks (aacd_dec_parse,
   aacd_check_mc_info) report an aacd_result, and the way back. */
enum : int32_t {
  AACD_FRAME_ACCEPTED = 1,
  AACD_FRAME_PROGRAM_MISMATCH = 0,
  AACD_FRAME_SYNTAX_ERROR = -1,
  AACD_FRAME_LAYOUT_CHANGED = -2,
};

inline int32_t aacd_frame_code(aacd_result result) {
  switch (result) {
    case AACD_RESULT_OK:
      return AACD_FRAME_ACCEPTED;
    case AACD_RESULT_PROGRAM:
      return AACD_FRAME_PROGRAM_MISMATCH;
    case AACD_RESULT_LAYOUT_CHANGED:
      return AACD_FRAME_LAYOUT_CHANGED;
    case AACD_RESULT_SYNTAX:
      break;
  }
  return AACD_FRAME_SYNTAX_ERROR;
}

inline aacd_result aacd_frame_result(int32_t code) {
  switch (code) {
    case AACD_FRAME_ACCEPTED:
      return AACD_RESULT_OK;
    case AACD_FRAME_PROGRAM_MISMATCH:
      return AACD_RESULT_PROGRAM;
    case AACD_FRAME_LAYOUT_CHANGED:
      return AACD_RESULT_LAYOUT_CHANGED;
    default:
      return AACD_RESULT_SYNTAX;
  }
}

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

/* The decoder state falls into three groups, in this order:
   - configuration, written by aacd_Init and only read while decoding: the
     init settings, the code path, and the fixed references into the state
     (buffer table, codebook descriptors, filterbank windows);
   - history, carried from frame to frame: the program and channel layout in
     force, the band templates of the sampling rate, the noise generator, the
     overlap buffers and window shapes;
   - the current call: the bit reader and CRC, the frame's error bits, side
     information, spectra and TNS records, from parsing to reconstruction.
   Only the dynamic range control state, which small instances do not hold,
   breaks the order: it stays the last member. */

/* Settings of aacd_Init */
struct aacd_dec_config {
  int16_t drc_enabled;
  int16_t ignore_stream_pce;
  uint16_t reserved;
  int16_t pcm_32bit;
  uint16_t raw_input;
  /* the processor's code path for the arithmetic kernels (cpu_path.h) */
  uint32_t cpu_path;
};

/* The four window tables (long sine, long KBD, short sine, short KBD) and
   whether they are bound */
struct aacd_filterbank_windows {
  const float *window_long[2];
  const float *window_short[2];
  int32_t filterbank_ready;
};

/* Band templates of a sampling rate: long and short, and one reference per
   window sequence (long, long start, eight short, long stop) */
struct aacd_band_templates {
  aacd_ics_info ics_long;
  aacd_ics_info ics_short;
  int16_t short_band_width[16];
  /* the long-window band of lines 4k .. 4k + 3 at k (the last band for
     lines above the bands), for the line decoders that scale as they
     decode */
  uint8_t long_quad_band[256];
  const aacd_ics_info *ics_template[4];
  int32_t templates_sfi; /* index the templates were built for; -1: none */
};

/* Perceptual noise substitution generator */
struct aacd_noise_state {
  uint32_t noise_seed;
  uint32_t noise_band_seed[129];
};

/* Side information of the current frame per info slot */
struct aacd_side_info {
  uint8_t window_sequence[2];
  uint8_t window_shape[2];
  uint8_t max_sfb[2];
  uint8_t ms_mask_present[2];
  uint8_t group_end[2][8];
  int32_t predictor_data_present[2];
  uint8_t ms_used[2][128];
};

struct aacd_dec_state {
  /* ---- configuration ---------------------------------------------------- */
  aacd_dec_config config;
  /* buffer table: the reconstruction reaches the spectra, overlap buffers
     and TNS records through these references */
  float *spectrum_ref[2];
  float *overlap_ref[2];
  aacd_tns_info *tns_ref[2];
  aacd_huff_table huff[12]; /* books 1..11, then the scale factor book */
  aacd_filterbank_windows filterbank;
  /* null unless the instance was sized and initialised with DRC */
  aacd_drc_ctx *drc;

  /* ---- history ---------------------------------------------------------- */
  uint32_t frame_count;
  int32_t selected_program;
  int32_t default_config_pending;
  int32_t pce_channels;
  int32_t pce_front_sce_count;
  int32_t pce_front_channels;
  aacd_channel_slot pce_slot[2];
  aacd_prog_config program_config;
  /* layout of the last accepted frame */
  aacd_mc_info previous_mc_info;
  /* the stream's rate and the slots' remembered elements; the channels
     present are the current frame's */
  aacd_mc_info mc_info;
  aacd_band_templates templates;
  aacd_noise_state noise;
  float overlap[2][2048];
  /* window shape pair per output channel: [0] current, [1] previous */
  uint8_t shape_pair[2][2];

  /* ---- the current call ------------------------------------------------- */
  float *work; /* the handle's work memory, stored at every decode call */
  float *time_out[2]; /* inside the work memory, set at every frame */
  aacd_crc_calculator crc;
  aacd_bitinput_ctx bitreader;
  aacd_bitinput_ctx *bitinput;
  uint32_t frame_error_flags;
  int32_t pce_adopted;
  int32_t ext_config_set;
  int32_t cpe_seen;
  aacd_side_info side;
  float spectrum[2][1024];
  /* per output channel */
  uint8_t sfb_cb[2][128];
  int16_t scale_factor[2][128];
  aacd_pulse_data pulse;
  aacd_tns_info tns[2];
  uint32_t channel_configuration; /* of the last ADTS header; 0 raw */
  uint32_t frame_length;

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
  AACD_WORK_TRANSFORM = 0,    /* 2048 floats: long-block IMDCT buffer */
  AACD_WORK_FFT = 2048,       /* 1024 floats: 512 complex FFT values */
  AACD_WORK_TIME_OUT0 = 3074, /* 1024 floats: time output, channel 0 */
  AACD_WORK_TNS = 4098,       /* TNS coefficient scratch (doubles) */
  AACD_WORK_TIME_OUT1 = 5122, /* 1024 floats: time output, channel 1 */

  /* parsing */
  AACD_WORK_PCE = 0,        /* aacd_prog_config scratch */
  AACD_WORK_ICS = 288,      /* aacd_ics_info working copy */
  AACD_WORK_SECTIONS = 448, /* up to 121 (codebook, end) byte pairs */
  AACD_WORK_QUANT = 512,    /* 1024 int32: quantised spectrum of a long window
                               with pulses, or 1024 floats: a short-window
                               section's scaled lines in transmitted order */
};

static_assert(sizeof(aacd_prog_config) <= 288 * 4, "PCE scratch");
static_assert(288 * 4 + sizeof(aacd_ics_info) <= 448 * 4, "ICS working copy");
static_assert(AACD_WORK_QUANT + 1024 <= AACD_WORK_FFT,
              "parser scratch must not reach the transform's");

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

#endif /* AACD_STATE_H */
