/*
 * Gives the library's functions and tables a default definition that does no decoding: the numeric
 * tables are zeroed, the void functions have empty bodies and the others return zero or a null
 * pointer. The bodies read no argument and write no memory, so they share no state and need no
 * call order, and an output parameter keeps what the caller put there. As the full signatures keep
 * their parameter names, the unused-parameter warning is switched off, ahead of the include and
 * for the rest of the translation unit.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Weak placeholders for functions and tables not yet written, so that the
// library links while its stages are filled in.  A real definition in any
// other file overrides these.  This file goes away once every stage exists.
#include "aacd_state.h"

// C linkage leaves parameter types out of the symbol, so a definition elsewhere replaces one of
// these by name alone and a differing parameter list goes unnoticed at link time. It also gives
// the const tables external linkage, which a const at namespace scope otherwise lacks. Default
// visibility keeps the symbols exported when the build hides symbols by default.
#define WEAK extern "C" __attribute__((weak, visibility("default")))

WEAK const char aacd_const_idstrings[] = "";
// Because a weak definition may be replaced at link time, the compiler cannot fold these zeros
// into the code that reads them.
WEAK const int32_t aacd_const_sampling_rate[16] = {};
WEAK const aacd_samp_rate_info aacd_const_samp_rate_info[16] = {};
WEAK const int32_t aacd_const_num_swb_long[12] = {};
WEAK const int32_t aacd_const_num_swb_short[12] = {};
// The spectral codebook sizes are powers of the number of values a symbol element can take: 81 is
// 3^4 or 9^2, 64 is 8^2, 169 is 13^2 and 289 is 17^2. A replacing table has to keep the declared
// element count.
WEAK const aacd_huff_entry aacd_const_book1[81] = {};
WEAK const aacd_huff_entry aacd_const_book2[81] = {};
WEAK const aacd_huff_entry aacd_const_book3[81] = {};
WEAK const aacd_huff_entry aacd_const_book4[81] = {};
WEAK const aacd_huff_entry aacd_const_book5[81] = {};
WEAK const aacd_huff_entry aacd_const_book6[81] = {};
WEAK const aacd_huff_entry aacd_const_book7[64] = {};
WEAK const aacd_huff_entry aacd_const_book8[64] = {};
WEAK const aacd_huff_entry aacd_const_book9[169] = {};
WEAK const aacd_huff_entry aacd_const_book10[169] = {};
WEAK const aacd_huff_entry aacd_const_book11[289] = {};
WEAK const aacd_huff_entry aacd_const_bookscl[121] = {};
WEAK const float aacd_const_iq_exp_tbl[128] = {};
// Zero is not a value of 2^(t/4), whose smallest entry for t = 0 .. 127 is 1, so a line scaled by
// an entry of this array comes out as 0.
WEAK const float aacd_const_exptable[128] = {};
// Null and non-null pointers give the same 0, since neither argument is looked at.
WEAK int32_t aacd_ArgumentNullCheck(const void *value, uintptr_t mask) { return {}; }
// The destination is not written, so the caller reads back whatever the buffer held before; the
// copy and clear functions below behave the same way.
WEAK void aacd_ComMemSet(void *dst, int32_t value, int32_t count) {}
WEAK void aacd_ComMemCpy(void *dst, const void *src, int32_t count) {}
WEAK void aacd_fltclr(float *p, int32_t n) {}
WEAK void aacd_intclr(int32_t *p, int32_t n) {}
WEAK void aacd_shortclr(int16_t *p, int32_t n) {}
WEAK void aacd_decoder_init(aacd_dec_state *state) {}
WEAK void aacd_decoder_selectProgram(aacd_dec_state *state, int32_t program) {}
WEAK void aacd_decoder_setDrc(int32_t target_level, int32_t prog_ref_level, aacd_dec_state *state, float cut, float boost) {}
// The null context can be passed on to the bit input bodies below because they do not dereference
// it. A replacement for one of them that does needs a replaced create function as well.
WEAK aacd_bitinput_ctx *aacd_bitinput_create(aacd_dec_state *state) { return {}; }
WEAK void aacd_bitinput_set_input_buffer(aacd_bitinput_ctx *ctx, const uint8_t *data, uint32_t size, uint32_t bit_offset) {}
// Gives 0 for any n and moves no read position, so repeated calls cannot make progress through the
// input.
WEAK uint32_t aacd_bitinput_getBits(aacd_bitinput_ctx *ctx, int32_t n) { return {}; }
WEAK uint32_t aacd_bitinput_showBits(aacd_bitinput_ctx *ctx, int32_t n) { return {}; }
WEAK int32_t aacd_byte_align(aacd_bitinput_ctx *ctx) { return {}; }
WEAK int32_t aacd_bitinput_resetCounter(aacd_bitinput_ctx *ctx) { return {}; }
WEAK int32_t aacd_bitinput_getNextBlock(aacd_bitinput_ctx *ctx, aacd_dec_state *state) { return {}; }
WEAK aacd_crc_calculator * aacd_CRC_calculator_create(aacd_crc_calculator *calc) { return {}; }
WEAK uint32_t aacd_CRC_reset(aacd_crc_calculator *calc) { return {}; }
WEAK void aacd_CRC_feed_calculator(aacd_crc_calculator *calc, int32_t n) {}
WEAK void aacd_CRC_enable(aacd_crc_calculator *calc, int32_t limit, int32_t secondary) {}
WEAK void aacd_CRC_mark_region(aacd_bitinput_ctx *ctx, int32_t region, int32_t nbits) {}
WEAK void aacd_CRC_region_update(uint32_t *value, const aacd_crc_region *region, int32_t k) {}
WEAK void aacd_CRC_zero_fill(uint32_t *value, int32_t k) {}
WEAK void aacd_CRC_fillup(aacd_crc_calculator *calc) {}
WEAK void aacd_CRC_checkpoint(aacd_bitinput_ctx *ctx, int32_t kind, int32_t nbits) {}
WEAK void aacd_set_log_level(aacd_bitinput_ctx *ctx, int32_t kind, int32_t nbits) {}
WEAK void aacd_reset_mc_info(aacd_mc_info *mc, int32_t full) {}
WEAK int32_t aacd_chn_config(aacd_dec_state *state, int32_t element_id, int32_t tag, int32_t common_window, aacd_mc_info *mc, int32_t *cpe_seen) { return {}; }
WEAK int32_t aacd_build_mc_info(aacd_mc_info *mc, const aacd_prog_config *config, aacd_dec_state *state) { return {}; }
WEAK int32_t aacd_check_mc_info(aacd_mc_info *mc, aacd_dec_state *state) { return {}; }
WEAK int32_t aacd_get_prog_config(aacd_prog_config *program_config, aacd_dec_state *state) { return {}; }
WEAK void aacd_get_element_list(aacd_bitinput_ctx *reader, aacd_element_list *list, int32_t with_flag) {}
WEAK int32_t aacd_set_prog_config(aacd_prog_config *program_config, aacd_dec_state *state) { return {}; }
WEAK void aacd_decoder_setupParameters(aacd_dec_state *state, int32_t sampling_frequency_index) {}
WEAK void aacd_huffbookinit(aacd_dec_state *state, int32_t sampling_rate_index) {}
WEAK void aacd_get_ics_info(uint8_t *window_sequence, uint8_t *window_shape, uint8_t *group_end, uint8_t *max_sfb, int32_t *predictor_data_present, aacd_dec_state *state, aacd_ics_info *ics) {}
// The group list is left as the caller had it. If that is all zeros, Groups() in band_walk.h stops
// at the first entry, because it does not advance, and the band walks visit no window.
WEAK void aacd_getgroup(aacd_dec_state *state, const aacd_ics_info *tmpl, uint8_t *group_end) {}
WEAK void aacd_hufftab(aacd_huff_table *table, const aacd_huff_entry *codes, int32_t dim, int32_t lav, int32_t is_signed) {}
WEAK int32_t aacd_getics(aacd_ics_info *ics, int32_t common_window, uint8_t *window_sequence, uint8_t *window_shape, uint8_t *group_end, uint8_t *max_sfb, int32_t *predictor_data_present, uint8_t *sfb_cb, float *spectrum, int16_t *scale_factor, aacd_dec_state *state, aacd_tns_info *tns_info) { return {}; }
// The array parameters point to whole rows of 128, 8 or 1024 entries, the bounds band_walk.h uses
// for bands, windows and lines. One row of sfb_cb, scale_factor, group_end or spectrum decays to
// the plain pointer that aacd_getics takes.
WEAK int32_t aacd_huffdecode( int32_t element_id, aacd_mc_info *mc, uint8_t *window_sequence, uint8_t *window_shape, aacd_dec_state *state, uint8_t (*sfb_cb)[128], int16_t (*scale_factor)[128], uint8_t (*group_end)[8], uint8_t *ms_mask_present, uint8_t (*ms_used)[128], uint8_t *max_sfb, int32_t *predictor_data_present, aacd_tns_info *tns_info, float (*spectrum)[1024], int32_t *cpe_seen) { return {}; }
WEAK int32_t aacd_get_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info, aacd_dec_state *state) { return {}; }
WEAK void aacd_clr_tns(const aacd_ics_info *ics, aacd_tns_info *tns_info) {}
WEAK int32_t aacd_tns_max_bands(const aacd_dec_state *state, int32_t is_long) { return {}; }
WEAK int32_t aacd_tns_max_order(const aacd_dec_state *state, int32_t is_long) { return {}; }
WEAK void aacd_tns_decode_subblock(float *spectrum, uint8_t max_sfb, const int16_t *swb_top, int32_t is_long, aacd_dec_state *state, const aacd_tns_window *tns_window) {}
WEAK void aacd_map_mask(const aacd_ics_info *ics, const uint8_t *group_end, uint8_t *ms_used, uint8_t *right_cb, uint8_t ms_mask_present) {}
WEAK void aacd_synt(const aacd_ics_info *ics, const uint8_t *group_end, const uint8_t *ms_used, float *right_spectrum, float *left_spectrum) {}
WEAK void aacd_intensity(const aacd_mc_info *mc_info, const aacd_ics_info *ics, int32_t channel, const uint8_t *group_end, const uint8_t *cb, const int16_t *scale_factors, float *const *spectra) {}
WEAK void aacd_pns(const aacd_mc_info *mc_info, const aacd_ics_info *ics, int32_t channel, aacd_dec_state *state, const uint8_t *group_end, const uint8_t *cb, const int16_t *scale_factors, float *const *spectra) {}
WEAK void aacd_pns_noise_vector(float *values, int32_t count, uint32_t *seed) {}
WEAK void aacd_ITransform(aacd_dec_state *state, float *data, int32_t N) {}
WEAK void aacd_InitBlock(aacd_dec_state *state) {}
WEAK void aacd_freq2time_adapt(aacd_dec_state *state, uint8_t window_sequence, uint8_t *shape_pair, const float *spectrum, float *overlap, float *time_out) {}
// A null result is handled by the DRC functions in drc_apply.cpp and drc_parse.cpp: mapping
// returns 1, applying returns at once and parsing reads the record without storing it.
WEAK aacd_drc_ctx *aacd_drc_init(aacd_drc_ctx *drc) { return {}; }
WEAK void aacd_drc_set_params(aacd_drc_ctx *drc, int32_t target_level, int32_t prog_ref_level, float cut, float boost) {}
WEAK void aacd_drc_reset(aacd_drc_ctx *drc) {}
// Consumes no bits and reports 0 bytes, whereas the parser in drc_parse.cpp reports at least 2:
// the first byte and one band's gain byte.
WEAK int32_t aacd_drc_parse(aacd_drc_ctx *drc, aacd_dec_state *state) { return {}; }
// In drc_apply.cpp 0 is the result for contradictory records, but here it comes back for any input
// and drc->enabled is not changed.
WEAK int32_t aacd_drc_map_channels(aacd_drc_ctx *drc, const aacd_mc_info *mc) { return {}; }
WEAK void aacd_drc_apply(aacd_drc_ctx *drc, float *spectrum, int32_t channel) {}
WEAK int32_t aacd_dec_parse(aacd_dec_state *state, aacd_dse_list *dse_list) { return {}; }
// Neither the output pointer nor the frame length is set, so a caller has to initialise both
// before the call if it reads them afterwards.
WEAK int32_t aacd_dec_decode(aacd_dec_state *state, float *const **time_output_ref, uint32_t *frame_length_ref) { return {}; }
WEAK int32_t aacd_getNextSampFreqIndex(int32_t rate) { return {}; }
