// SPDX-License-Identifier: BSD-2-Clause
/*
 * libaaclc - MPEG-2/MPEG-4 AAC Low Complexity decoder.
 *
 * The caller owns all memory: it asks aacd_GetMemorySize() for the sizes of
 * the instance and work memory, allocates both (8-byte aligned) and hands
 * them in on every call through an aacd_handle.  One aacd_Decode() call
 * consumes exactly one ADTS frame (or, in raw mode, one raw_data_block) and
 * produces 1024 samples for each of two planar PCM channels.
 *
 * The library allocates nothing, starts no threads and keeps no writable
 * static data; separate instances are independent.
 */
#ifndef AACLC_H
#define AACLC_H

#include <stdint.h>

#if defined(_WIN32)
#define AACD_EXPORT
#else
#define AACD_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes of the interface functions. */
#define AACD_OK 0
#define AACD_ERROR 1
#define AACD_WARNING 2
#define AACD_INVALID_HANDLE 3

/* Error factor values: the instance holds exactly one of them. */
#define AACD_ERR_ARGUMENT 0x10u
#define AACD_ERR_PARAMETER 0x20u
#define AACD_ERR_NOT_INITIALISED 0x40u
#define AACD_ERR_INPUT_EXHAUSTED 0x100u
#define AACD_ERR_SYNTAX 0x1000u
#define AACD_ERR_HEADER 0x10000u
#define AACD_ERR_RATE_CHANGED 0x20000u
#define AACD_ERR_LAYOUT_CHANGED 0x40000u
#define AACD_ERR_PROGRAM 0x80000u
#define AACD_WARN_STARTUP 0x100000u
#define AACD_WARN_CRC 0x200000u
#define AACD_WARN_DRC 0x1000000u

/* Memory needs and limits. */
#define AACD_INSTANCE_SIZE_NO_DRC 36460u
#define AACD_INSTANCE_SIZE_DRC 37536u
#define AACD_WORK_SIZE 28680u
#define AACD_MAX_INPUT_BYTES 1536u
#define AACD_PCM_BUFFER_SIZE 4096u
#define AACD_FRAME_LENGTH 1024u
#define AACD_MAX_DSE_BUFFERS 16u
#define AACD_MAX_EXT_ELEMENTS 16u

typedef struct aacd_handle {
  void *instance; /* instance memory, 8-byte aligned */
  void *work;     /* work memory, 8-byte aligned */
} aacd_handle;

typedef struct aacd_memory_info {
  uint32_t instance_size; /* 36460 (no DRC) or 37536 */
  uint32_t work_size;     /* 28680 */
  uint32_t input_size;    /* 1536: most bytes one frame can occupy */
  uint32_t pcm_size[2];   /* 4096 per output channel */
} aacd_memory_info;

typedef struct aacd_init_param {
  int16_t memory_mode; /* 1: instance size follows drc_enable */
  int16_t reserved0;
  int16_t reserved1;
  int16_t drc_enable;
  uint16_t drc_target_level;   /* quarter dB steps, clamped to 127 */
  uint16_t drc_prog_ref_level; /* quarter dB steps, clamped to 127 */
  uint32_t drc_cut;            /* 23-bit fraction of 1.0 */
  uint32_t drc_boost;          /* 23-bit fraction of 1.0 */
  uint16_t reserved2;
  int16_t ignore_stream_pce;
  uint16_t pcm_32bit; /* 0: signed 16-bit PCM, else signed 32-bit */
  uint16_t raw_input; /* 0: ADTS frames, else bare raw_data_blocks */
} aacd_init_param;

typedef struct aacd_ext_element_list {
  uint32_t num_elements; /* at most 16 */
  int16_t is_cpe[16];    /* nonzero: channel pair element */
  uint32_t tag_select[16];
} aacd_ext_element_list;

typedef struct aacd_decode_param {
  uint32_t sampling_rate; /* Hz, raw input only */
  int16_t use_ext_config; /* 1: use the element lists below */
  aacd_ext_element_list front;
  aacd_ext_element_list side;
  aacd_ext_element_list back;
  aacd_ext_element_list lfe;
} aacd_decode_param;

typedef struct aacd_input_stream {
  const uint8_t *data;   /* first byte of the frame */
  uint32_t bit_offset;   /* bits of the first byte already consumed (0..7) */
  uint32_t size;         /* bytes available */
  void **pcm;            /* the two planar PCM channel buffers */
  uint32_t pcm_capacity; /* bytes each PCM buffer holds */
  uint8_t dse_count;     /* data-stream buffers offered (at most 16 used) */
  uint8_t **dse_buf;     /* dse_count buffer pointers */
  uint16_t dse_capacity; /* bytes per data-stream buffer; 0 turns DSE off */
} aacd_input_stream;

typedef struct aacd_stream_info {
  uint32_t sampling_rate;
  uint32_t output_rate;
  uint16_t frame_length;
  uint16_t channels;
  uint16_t output_channels;
  uint16_t channel_configuration;
  uint16_t reserved0;
  uint16_t dual_mono;
  uint16_t dual_mono_tags;
  uint16_t crc_present;
  uint32_t reserved1;
  uint16_t pce_adopted;
  uint16_t matrix_mixdown_idx_present;
  uint16_t matrix_mixdown_idx;
  uint16_t pseudo_surround_enable;
  uint16_t dse_used;
  uint16_t dse_tag[16];
} aacd_stream_info;

/* Where the next frame starts.  The next call at next_data with the same
   bit_offset reads it: with ADTS input a frame that starts bit_offset bits
   into its first byte ends bit_offset bits into the byte at data +
   aac_frame_length, so bytes_used is aac_frame_length whatever the offset.
   Raw data blocks are framed by the caller (a container gives their sizes);
   their count includes a partly used first byte: at bit offsets 1 to 7 it
   is one more than the bytes from the block's first bit to its end. */
typedef struct aacd_pcm_output {
  const uint8_t *next_data; /* data + bytes_used */
  uint32_t bytes_used;
  void **pcm_end;     /* receives each PCM buffer advanced by the samples */
  uint32_t pcm_bytes; /* bytes written per PCM buffer */
  uint16_t dse_length[16];
} aacd_pcm_output;

AACD_EXPORT int32_t aacd_GetMemorySize(const aacd_init_param *param,
                                       aacd_memory_info *info);
AACD_EXPORT int32_t aacd_Init(const aacd_handle *handle,
                              const aacd_init_param *param);
AACD_EXPORT int32_t aacd_Decode(const aacd_handle *handle,
                                const aacd_decode_param *param,
                                const aacd_input_stream *input,
                                aacd_stream_info *info,
                                aacd_pcm_output *output);
AACD_EXPORT uint32_t aacd_GetErrorFactor(const aacd_handle *handle);
AACD_EXPORT int32_t aacd_GetVersion(void);

#ifdef __cplusplus
}
#endif

#endif /* AACLC_H */
