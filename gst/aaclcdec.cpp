// SPDX-License-Identifier: BSD-2-Clause
// aaclcdec: one libaaclc instance behind GstAudioDecoder.  The base class
// keeps the timeline (one input frame, 1024 output samples); this element
// initialises the library from the caps, feeds it one frame per buffer,
// conceals frames it cannot decode and follows changes of sampling rate and
// channel layout by initialising the library again.
#include "aaclcdec.h"

#include <gst/audio/audio.h>

#include <cstring>

#include "aaclc.h"
#include "concealment.h"
#include "stream_config.h"

// Runs one decoder instance inside a GstAudioDecoder subclass. Caps become a stream configuration
// and a library initialisation; each input buffer is then decoded into planar PCM, which is
// interleaved into one output buffer. A frame that fails takes the concealment path, which
// normally leaves through the same output step, so input and output frames stay in step. The
// planar buffers double as the memory of the last good frame, and two flags carry that state from
// frame to frame. Memory must be allocated at start before caps arrive, and frames are refused
// until an initialisation has succeeded.
GST_DEBUG_CATEGORY_STATIC(aaclcdec_debug);
#define GST_CAT_DEFAULT aaclcdec_debug

namespace {

constexpr guint kDefaultDrcTargetLevel = 108;  // quarter dB: -27 dBFS
constexpr guint kMaxDrcLevel = 127;
constexpr double kDrcFractionScale = 8388607.0;  // the library's 23 bits

// GObject reserves id 0, so real properties start at 1. The last two are read-only counters and
// have no case in the setter.
enum {
  PROP_0,
  PROP_DRC,
  PROP_DRC_TARGET_LEVEL,
  PROP_DRC_CUT,
  PROP_DRC_BOOST,
  PROP_IGNORE_STREAM_PCE,
  PROP_CRC_ERRORS,
  PROP_CONCEALED_FRAMES,
};

// The library's memory, allocated at start: instance and work memory
// (8-byte aligned by g_malloc) and the two planar PCM buffers it writes.
struct LibraryMemory {
  // Adding 7 before dividing rounds up to whole 8-byte words: 12 bytes would give 2 words, 16
  // bytes. The element type also gives the array its alignment.
  guint64 instance[(AACD_INSTANCE_SIZE_DRC + 7) / 8];
  guint64 work[(AACD_WORK_SIZE + 7) / 8];
  // Declared as 32-bit, but the library fills the same bytes with 16-bit samples when pcm_32bit is
  // off; Interleave and WriteFrame choose the view.
  gint32 pcm[2][AACD_PCM_BUFFER_SIZE / sizeof(gint32)];
};

// The output format in force: what the library produced last.
struct OutputFormat {
  guint rate = 0;  // 0: none set yet
  guint channels = 0;
  // Part of the format because the channel positions differ from stereo even when rate and channel
  // count are equal.
  bool dual_mono = false;
  bool pcm_32bit = false;
};

}  // namespace

// GObject allocates this struct and runs no C++ constructors, so the member initialisers of
// config, output and handle do not apply by themselves; gst_aaclc_dec_init assigns them. The
// parent must stay the first member.
struct _GstAaclcDec {
  GstAudioDecoder parent;

  // Properties (object lock), read at each initialisation of the library.
  gboolean drc;
  guint drc_target_level;
  gdouble drc_cut;
  gdouble drc_boost;
  gboolean ignore_stream_pce;
  guint64 crc_errors;
  guint64 concealed_frames;

  // Streaming thread only.
  LibraryMemory* memory;
  // Points into memory, so it is usable only between a successful InitLibrary and stop.
  aacd_handle handle;
  bool initialised;
  bool raw;  // raw access units; else ADTS frames
  aaclc_gst::StreamConfig config;
  // The sample width the library was last initialised with. output.pcm_32bit is the width
  // announced downstream; the two can differ after a flush until the next decoded frame
  // renegotiates.
  bool pcm_32bit;
  OutputFormat output;
  bool have_last_frame;  // the PCM buffers hold the last good frame
  bool fade_in_next;     // the frame before was concealed
  guint errors_in_a_row;
};

// Declares the static init and class_init functions and defines gst_aaclc_dec_parent_class, which
// the sink query and finalize use. It must therefore precede them, and the two functions are
// defined outside the anonymous namespace to match.
G_DEFINE_TYPE(GstAaclcDec, gst_aaclc_dec, GST_TYPE_AUDIO_DECODER)

namespace {

#define AACLC_NATIVE_FORMATS "{ " GST_AUDIO_NE(S16) ", " GST_AUDIO_NE(S32) " }"

// Main, SSR, LTP and HE-AAC streams, and more than two channels, fail here,
// so that decodebin chooses another decoder for them.  Caps are accepted
// when they intersect these: streams whose caps name no profile are taken
// for AAC-LC until their configuration says otherwise.
GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/mpeg, mpegversion = (int) { 2, 4 }, "
                    "stream-format = (string) { adts, raw }, "
                    "framed = (boolean) true, profile = (string) lc, "
                    "rate = (int) [ 8000, 96000 ], channels = (int) [ 1, 2 ]"));

GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format = (string) " AACLC_NATIVE_FORMATS
                    ", layout = (string) interleaved, "
                    "rate = (int) [ 8000, 96000 ], channels = (int) [ 1, 2 ]"));

// --- stream configuration from the caps ---

// Reads the stream's configuration from sink caps: raw access units carry
// an AudioSpecificConfig (or at least rate and channels); ADTS frames bring
// their own headers.  Returns false, with the reason logged, for streams
// the library does not decode.
bool ConfigFromCaps(GstAaclcDec* self, GstCaps* caps, bool* raw,
                    aaclc_gst::StreamConfig* config) {
  *config = aaclc_gst::StreamConfig{};
  // Reading only the first structure is enough: set_format gets fixed caps, and the sink query
  // checks for fixed caps before it calls here.
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  const gchar* format = gst_structure_get_string(s, "stream-format");
  // Caps that name no stream-format count as raw only if codec_data is present; with neither, the
  // stream is taken for ADTS.
  const GValue* codec_data = gst_structure_get_value(s, "codec_data");
  *raw = (format != nullptr && std::strcmp(format, "raw") == 0) ||
         (format == nullptr && codec_data != nullptr);
  // gst_structure_get_int leaves its target alone when the field is missing, so zero stands for
  // unknown below.
  gint rate = 0;
  gint channels = 0;
  gst_structure_get_int(s, "rate", &rate);
  gst_structure_get_int(s, "channels", &channels);
  // For ADTS the rate and channels are mere hints and may stay 0, and any codec_data is ignored.
  // Raw units have no header to supply them later, so both must be positive here.
  if (!*raw || codec_data == nullptr) {
    config->sampling_rate = rate > 0 ? static_cast<uint32_t>(rate) : 0;
    config->channels = channels > 0 ? static_cast<uint32_t>(channels) : 0;
    if (*raw && (rate <= 0 || channels <= 0)) {
      GST_WARNING_OBJECT(self, "raw AAC without codec_data, rate or channels");
      return false;
    }
    return true;
  }
  // Borrowed from the caps: only the mapping has to be released, not the buffer.
  GstBuffer* buffer = gst_value_get_buffer(codec_data);
  GstMapInfo map;
  if (buffer == nullptr || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    GST_WARNING_OBJECT(self, "unreadable codec_data");
    return false;
  }
  const aaclc_gst::ConfigStatus status =
      aaclc_gst::ReadStreamConfig(map.data, map.size, config);
  // Unmapped before the status is looked at, so that refused streams release the mapping too.
  gst_buffer_unmap(buffer, &map);
  if (status != aaclc_gst::ConfigStatus::kOk) {
    GST_WARNING_OBJECT(self, "refusing the stream: %s",
                       aaclc_gst::DescribeConfigStatus(status));
    return false;
  }
  return true;
}

// Lets set_format recognise repeated caps. A false mismatch costs a needless initialisation and
// the decoding history, while a false match would keep decoding with the wrong setup.
bool SameConfig(const aaclc_gst::StreamConfig& a,
                const aaclc_gst::StreamConfig& b) {
  return a.sampling_rate == b.sampling_rate && a.channels == b.channels &&
         a.has_program_config == b.has_program_config &&
         std::memcmp(&a.front, &b.front, sizeof a.front) == 0;
}

// --- the library instance ---

// 32-bit output when the first format downstream lists is S32.
bool DownstreamPrefers32Bit(GstAaclcDec* self) {
  GstPad* src = GST_AUDIO_DECODER_SRC_PAD(self);
  // Intersected here, in downstream's order: a filter in the query would
  // impose ours.
  GstCaps* ours = gst_pad_get_pad_template_caps(src);
  // Without a peer, or with one that takes anything, this is ANY. The intersection is then our own
  // template, which lists S16 first, so the answer is 16-bit.
  GstCaps* any = gst_pad_peer_query_caps(src, nullptr);
  GstCaps* peer = gst_caps_intersect_full(any, ours, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(any);
  gst_caps_unref(ours);
  bool prefers = false;
  // Empty caps have no first structure to read; the answer then stays 16-bit.
  if (!gst_caps_is_empty(peer) && !gst_caps_is_any(peer)) {
    const GValue* format =
        gst_structure_get_value(gst_caps_get_structure(peer, 0), "format");
    // The field is a list while several formats remain and a plain string when only one does. On a
    // little-endian machine { S32LE, S16LE } gives true and { S16LE, S32LE } gives false.
    if (format != nullptr && GST_VALUE_HOLDS_LIST(format)) {
      format = gst_value_list_get_value(format, 0);
    }
    prefers = format != nullptr && G_VALUE_HOLDS_STRING(format) &&
              std::strcmp(g_value_get_string(format), GST_AUDIO_NE(S32)) == 0;
  }
  gst_caps_unref(peer);
  return prefers;
}

// Takes all settings under one lock, so that a property change from another thread cannot be half
// seen. A new value has no effect until the next InitLibrary.
aacd_init_param InitParamFromProperties(GstAaclcDec* self) {
  aacd_init_param param{};
  param.memory_mode = 1;
  GST_OBJECT_LOCK(self);
  param.drc_enable = self->drc ? 1 : 0;
  param.drc_target_level = static_cast<uint16_t>(self->drc_target_level);
  param.drc_prog_ref_level = param.drc_target_level;
  // Scales 0.0 to 1.0 onto 0 to 8388607 (2^23 - 1), dropping the fraction: 0.5 gives 4194303.5,
  // stored as 4194303. The property ranges keep the product inside the field.
  param.drc_cut = static_cast<uint32_t>(self->drc_cut * kDrcFractionScale);
  param.drc_boost = static_cast<uint32_t>(self->drc_boost * kDrcFractionScale);
  param.ignore_stream_pce = self->ignore_stream_pce ? 1 : 0;
  GST_OBJECT_UNLOCK(self);
  return param;
}

// (Re)initialises the library: at new caps, a stream change, a flush.  All
// decoding history goes, the output format choice is made again.
bool InitLibrary(GstAaclcDec* self) {
  // The caller must have set raw already, and start must have allocated the memory. The width is
  // chosen first because it goes into the parameters below.
  self->pcm_32bit = DownstreamPrefers32Bit(self);
  aacd_init_param param = InitParamFromProperties(self);
  param.pcm_32bit = self->pcm_32bit ? 1 : 0;
  param.raw_input = self->raw ? 1 : 0;
  // Set at every initialisation, since each start allocates a new block.
  self->handle.instance = self->memory->instance;
  self->handle.work = self->memory->work;
  // The PCM buffers may hold samples of another width or layout. Clearing the flag keeps
  // concealment from reading them as the new format.
  self->have_last_frame = false;
  self->fade_in_next = false;
  self->errors_in_a_row = 0;
  // After a failure handle_frame answers not-negotiated and flush does nothing. The same caps sent
  // again will retry, because set_format takes its shortcut only when this is true.
  self->initialised = aacd_Init(&self->handle, &param) == AACD_OK;
  if (!self->initialised) {
    GST_ERROR_OBJECT(self, "the library refused to initialise (0x%x)",
                     aacd_GetErrorFactor(&self->handle));
  }
  return self->initialised;
}

// The defaults describe a failure, which is how an empty buffer reaches Conceal without a call to
// the library.
struct Decoded {
  int32_t result = AACD_ERROR;
  uint32_t error_factor = 0;
  aacd_stream_info info{};
};

// Decodes one frame into memory->pcm and leaves flags, counters and output format to the caller,
// so handle_frame can run it again on the same bytes after a stream change.
Decoded DecodeFrame(GstAaclcDec* self, const guint8* data, gsize size) {
  aacd_decode_param param{};
  // Raw units carry no header, so the rate, and the channel layout if the configuration has one,
  // go along with every call. For ADTS the parameters stay zero.
  if (self->raw) {
    param.sampling_rate = self->config.sampling_rate;
    if (self->config.has_program_config) {
      param.use_ext_config = 1;
      param.front = self->config.front;
    }
  }
  void* pcm[2] = {self->memory->pcm[0], self->memory->pcm[1]};
  void* pcm_end[2] = {nullptr, nullptr};
  aacd_input_stream input{};
  input.data = data;
  input.size = static_cast<uint32_t>(size);
  input.pcm = pcm;
  input.pcm_capacity = AACD_PCM_BUFFER_SIZE;
  aacd_pcm_output output{};
  output.pcm_end = pcm_end;
  Decoded decoded;
  decoded.result =
      aacd_Decode(&self->handle, &param, &input, &decoded.info, &output);
  // Copied out at once, so that the result keeps its own error factor whatever is done with the
  // handle afterwards.
  decoded.error_factor = aacd_GetErrorFactor(&self->handle);
  // Only logged: each buffer counts as one frame, and decoding the remainder would put out more
  // frames than came in.
  if (decoded.result != AACD_ERROR && output.bytes_used < size) {
    GST_DEBUG_OBJECT(self, "%" G_GSIZE_FORMAT " bytes after the frame ignored",
                     size - output.bytes_used);
  }
  return decoded;
}

// Picks out the two errors that a new initialisation can cure. handle_frame retries once; if the
// second attempt fails as well, the frame is concealed.
bool IsStreamChange(const Decoded& decoded) {
  return decoded.result == AACD_ERROR &&
         (decoded.error_factor == AACD_ERR_RATE_CHANGED ||
          decoded.error_factor == AACD_ERR_LAYOUT_CHANGED);
}

// A warning is not a failure: its PCM is played, and NoteWarning records the reason.
bool Failed(const Decoded& decoded) {
  return decoded.result != AACD_OK && decoded.result != AACD_WARNING;
}

// --- output ---

size_t SampleBytes(const OutputFormat& format) {
  return format.pcm_32bit ? sizeof(gint32) : sizeof(gint16);
}

bool SetOutputFormat(GstAaclcDec* self, const OutputFormat& format) {
  static const GstAudioChannelPosition kMono[] = {
      GST_AUDIO_CHANNEL_POSITION_MONO};
  static const GstAudioChannelPosition kStereo[] = {
      GST_AUDIO_CHANNEL_POSITION_FRONT_LEFT,
      GST_AUDIO_CHANNEL_POSITION_FRONT_RIGHT};
  // Dual mono: two independent programmes, neither is left or right.
  static const GstAudioChannelPosition kDualMono[] = {
      GST_AUDIO_CHANNEL_POSITION_NONE, GST_AUDIO_CHANNEL_POSITION_NONE};
  // Every count other than 1 gets a table of two positions, and as many positions are read as
  // there are channels, so callers must pass 1 or 2.
  const GstAudioChannelPosition* positions = format.channels == 1 ? kMono
                                             : format.dual_mono   ? kDualMono
                                                                  : kStereo;
  GstAudioInfo info;
  gst_audio_info_init(&info);
  gst_audio_info_set_format(
      &info, format.pcm_32bit ? GST_AUDIO_FORMAT_S32 : GST_AUDIO_FORMAT_S16,
      static_cast<gint>(format.rate), static_cast<gint>(format.channels),
      positions);
  GST_INFO_OBJECT(self, "output: %u Hz, %u channel(s)%s, %d-bit", format.rate,
                  format.channels, format.dual_mono ? " (dual mono)" : "",
                  format.pcm_32bit ? 32 : 16);
  if (!gst_audio_decoder_set_output_format(GST_AUDIO_DECODER(self), &info)) {
    return false;
  }
  // Stored only once the base class has accepted it, because FinishFrame sizes and fills buffers
  // by this format. After a refusal the next good frame sees a difference and tries again.
  self->output = format;
  return true;
}

// Spares a negotiation per frame. The sample width is compared too, so a new choice made in
// InitLibrary reaches downstream with the next decoded frame.
bool SameFormat(const OutputFormat& a, const OutputFormat& b) {
  return a.rate == b.rate && a.channels == b.channels &&
         a.dual_mono == b.dual_mono && a.pcm_32bit == b.pcm_32bit;
}

// The format of a decoded frame.  In raw mode the rate is the stream's own:
// the library reports the rate of the band tables it decodes with.
OutputFormat FormatOfFrame(GstAaclcDec* self, const aacd_stream_info& info) {
  OutputFormat format;
  format.rate = self->raw && self->config.sampling_rate != 0
                    ? self->config.sampling_rate
                    : info.sampling_rate;
  format.channels = info.channels;
  format.dual_mono = info.dual_mono != 0;
  format.pcm_32bit = self->pcm_32bit;
  return format;
}

// Sample must be the type the library wrote, and out needs room for AACD_FRAME_LENGTH samples per
// channel. For stereo, sample 3 of each channel lands in out[6] and out[7].
template <typename Sample>
void Interleave(const LibraryMemory& memory, size_t channels, Sample* out) {
  const auto* left = reinterpret_cast<const Sample*>(memory.pcm[0]);
  const auto* right = reinterpret_cast<const Sample*>(memory.pcm[1]);
  if (channels == 1) {
    std::memcpy(out, left, AACD_FRAME_LENGTH * sizeof(Sample));
    return;
  }
  for (size_t n = 0; n < AACD_FRAME_LENGTH; ++n) {
    out[2 * n] = left[n];
    out[2 * n + 1] = right[n];
  }
}

// Writes the frame's PCM (decoded, or concealment) into an output buffer.
template <typename Sample>
void WriteFrame(GstAaclcDec* self, bool decoded, Sample* out) {
  const size_t channels = self->output.channels;
  if (decoded) {
    Interleave(*self->memory, channels, out);
    // The first good frame after a concealed one is faded in, to soften the step back to real
    // sound.
    if (self->fade_in_next) aaclc_gst::FadeIn(out, channels);
    return;
  }
  const Sample* last[2] = {
      reinterpret_cast<const Sample*>(self->memory->pcm[0]),
      reinterpret_cast<const Sample*>(self->memory->pcm[1])};
  // The PCM buffers are offered only if the previous frame was good. A second failure in a row, or
  // one straight after an initialisation, passes nullptr instead.
  aaclc_gst::ConcealFrame(self->have_last_frame ? last : nullptr, channels,
                          out);
}

GstFlowReturn FinishFrame(GstAaclcDec* self, bool decoded) {
  GstAudioDecoder* dec = GST_AUDIO_DECODER(self);
  // With 1024 samples a frame, 16-bit stereo takes 4096 bytes and 32-bit stereo 8192.
  const gsize bytes =
      AACD_FRAME_LENGTH * self->output.channels * SampleBytes(self->output);
  GstBuffer* buffer = gst_audio_decoder_allocate_output_buffer(dec, bytes);
  if (buffer == nullptr) return GST_FLOW_ERROR;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
    gst_buffer_unref(buffer);
    return GST_FLOW_ERROR;
  }
  if (self->output.pcm_32bit) {
    WriteFrame(self, decoded, reinterpret_cast<gint32*>(map.data));
  } else {
    WriteFrame(self, decoded, reinterpret_cast<gint16*>(map.data));
  }
  gst_buffer_unmap(buffer, &map);
  // Updated only after WriteFrame, which reads the values left by the frame before. For good, bad,
  // bad, good, have_last_frame becomes true, false, false, true and fade_in_next is its opposite.
  self->have_last_frame = decoded;
  self->fade_in_next = !decoded;
  if (decoded) self->errors_in_a_row = 0;
  // Takes ownership of the buffer, so it must not be touched after this. The 1 marks one input
  // frame as finished.
  return gst_audio_decoder_finish_frame(dec, buffer, 1);
}

// An undecodable frame: counted against max-errors, and replaced by a
// concealed frame of the same length so that the timeline stays whole.
// max-errors counts consecutive errors, and the base class starts counting
// again at every output buffer, concealment included; so each error weighs
// as many as there have been in a row.
GstFlowReturn Conceal(GstAaclcDec* self, const Decoded& decoded) {
  GstFlowReturn ret = GST_FLOW_OK;
  ++self->errors_in_a_row;
  // Three failures in a row weigh 1, 2 and 3, so the third alone brings the restarted count to 3.
  // While no format is known no buffer goes out and nothing restarts the count, so each weighs 1.
  const gint weight =
      self->output.rate == 0 ? 1 : static_cast<gint>(self->errors_in_a_row);
  GST_AUDIO_DECODER_ERROR(
      self, weight, STREAM, DECODE, (nullptr),
      ("frame not decodable (error factor 0x%x)", decoded.error_factor), ret);
  // max-errors is exceeded: the error goes upstream, and the frame is neither counted as concealed
  // nor finished.
  if (ret != GST_FLOW_OK) return ret;
  GST_OBJECT_LOCK(self);
  self->concealed_frames++;
  GST_OBJECT_UNLOCK(self);
  // Finishing with a null buffer drops the input frame, so the base class does not keep waiting
  // for its output.
  if (self->output.rate == 0) {
    // Nothing decoded and no format known: nothing to conceal with.
    return gst_audio_decoder_finish_frame(GST_AUDIO_DECODER(self), nullptr, 1);
  }
  return FinishFrame(self, false);
}

void NoteWarning(GstAaclcDec* self, const Decoded& decoded) {
  if (decoded.result != AACD_WARNING) return;
  if (decoded.error_factor == AACD_WARN_CRC) {
    GST_WARNING_OBJECT(self, "ADTS CRC mismatch; the frame is played");
    GST_OBJECT_LOCK(self);
    self->crc_errors++;
    GST_OBJECT_UNLOCK(self);
  } else if (decoded.error_factor == AACD_WARN_DRC) {
    GST_DEBUG_OBJECT(self, "dynamic range control not applicable here");
  }
}

// --- GstAudioDecoder ---

gboolean gst_aaclc_dec_start(GstAudioDecoder* dec) {
  GstAaclcDec* self = GST_AACLC_DEC(dec);
  // Lives until stop. g_malloc0 aborts when memory runs out, so no null check is needed.
  self->memory = static_cast<LibraryMemory*>(g_malloc0(sizeof(LibraryMemory)));
  self->initialised = false;
  self->output = OutputFormat{};
  GST_OBJECT_LOCK(self);
  self->crc_errors = 0;
  self->concealed_frames = 0;
  GST_OBJECT_UNLOCK(self);
  return TRUE;
}

gboolean gst_aaclc_dec_stop(GstAudioDecoder* dec) {
  GstAaclcDec* self = GST_AACLC_DEC(dec);
  // Also clears the pointer, so that finalize does not free the block a second time.
  g_clear_pointer(&self->memory, g_free);
  self->initialised = false;
  return TRUE;
}

gboolean gst_aaclc_dec_set_format(GstAudioDecoder* dec, GstCaps* caps) {
  GstAaclcDec* self = GST_AACLC_DEC(dec);
  GST_DEBUG_OBJECT(self, "caps %" GST_PTR_FORMAT, caps);
  bool raw = false;
  aaclc_gst::StreamConfig config;
  if (!ConfigFromCaps(self, caps, &raw, &config)) return FALSE;
  // Repeated caps with an equal configuration keep the decoding history; initialising again would
  // break the sound in mid-stream.
  if (self->initialised && raw == self->raw &&
      SameConfig(config, self->config)) {
    return TRUE;
  }
  self->raw = raw;
  self->config = config;
  if (!InitLibrary(self)) return FALSE;
  // The caps' rate and channels until the first frame tells better, so
  // that even a damaged first frame can be concealed.
  if (config.sampling_rate == 0 || config.channels == 0) return TRUE;
  // A first guess that handle_frame corrects: if two-channel caps turn out to be dual mono, the
  // first decoded frame sets the format again.
  OutputFormat format;
  format.rate = config.sampling_rate;
  format.channels = config.channels;
  format.pcm_32bit = self->pcm_32bit;
  return SetOutputFormat(self, format);
}

GstFlowReturn gst_aaclc_dec_handle_frame(GstAudioDecoder* dec,
                                         GstBuffer* buffer) {
  GstAaclcDec* self = GST_AACLC_DEC(dec);
  if (buffer == nullptr) return GST_FLOW_OK;  // nothing is held back
  if (!self->initialised) return GST_FLOW_NOT_NEGOTIATED;
  GstMapInfo map;
  if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_FLOW_ERROR;
  Decoded decoded =
      map.size > 0 ? DecodeFrame(self, map.data, map.size) : Decoded{};
  if (IsStreamChange(decoded)) {
    // Concatenated streams: the library keeps its rate and layout until it
    // is initialised again.
    GST_INFO_OBJECT(self, "%s changes: starting anew",
                    decoded.error_factor == AACD_ERR_RATE_CHANGED
                        ? "sampling rate"
                        : "channel layout");
    // Must come before the unmap, because it reads the same bytes again. If the initialisation
    // fails, decoded keeps the first error and the frame is concealed.
    if (InitLibrary(self)) decoded = DecodeFrame(self, map.data, map.size);
  }
  gst_buffer_unmap(buffer, &map);
  if (Failed(decoded)) return Conceal(self, decoded);
  NoteWarning(self, decoded);
  const OutputFormat format = FormatOfFrame(self, decoded.info);
  // Has to precede FinishFrame, which takes buffer size, channel count and sample type from
  // self->output.
  if (!SameFormat(format, self->output) && !SetOutputFormat(self, format)) {
    return GST_FLOW_NOT_NEGOTIATED;
  }
  return FinishFrame(self, true);
}

void gst_aaclc_dec_flush(GstAudioDecoder* dec, gboolean hard) {
  GstAaclcDec* self = GST_AACLC_DEC(dec);
  GST_DEBUG_OBJECT(self, "%s flush", hard ? "hard" : "soft");
  // Samples after a seek must not build on those before it. The result can be ignored: on failure
  // initialised is false and the next frame reports it.
  if (self->initialised) InitLibrary(self);
}

// Refuses at accept-caps what set_format would refuse, so that decodebin
// moves on to another decoder instead of failing later.
gboolean gst_aaclc_dec_sink_query(GstAudioDecoder* dec, GstQuery* query) {
  // The base class answers first, and its yes can only be turned into a no below, never the
  // reverse.
  gboolean handled = GST_AUDIO_DECODER_CLASS(gst_aaclc_dec_parent_class)
                         ->sink_query(dec, query);
  if (GST_QUERY_TYPE(query) != GST_QUERY_ACCEPT_CAPS) return handled;
  gboolean accepted = FALSE;
  gst_query_parse_accept_caps_result(query, &accepted);
  GstCaps* caps = nullptr;
  gst_query_parse_accept_caps(query, &caps);
  if (accepted && caps != nullptr && gst_caps_is_fixed(caps)) {
    bool raw = false;
    // Scratch variables: a query may arrive in mid-stream and must not disturb the configuration
    // in use.
    aaclc_gst::StreamConfig config;
    gst_query_set_accept_caps_result(
        query, ConfigFromCaps(GST_AACLC_DEC(dec), caps, &raw, &config));
  }
  return handled;
}

// --- GObject ---

void gst_aaclc_dec_set_property(GObject* object, guint id, const GValue* value,
                                GParamSpec* pspec) {
  GstAaclcDec* self = GST_AACLC_DEC(object);
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_DRC:
      self->drc = g_value_get_boolean(value);
      break;
    case PROP_DRC_TARGET_LEVEL:
      self->drc_target_level = g_value_get_uint(value);
      break;
    case PROP_DRC_CUT:
      self->drc_cut = g_value_get_double(value);
      break;
    case PROP_DRC_BOOST:
      self->drc_boost = g_value_get_double(value);
      break;
    case PROP_IGNORE_STREAM_PCE:
      self->ignore_stream_pce = g_value_get_boolean(value);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void gst_aaclc_dec_get_property(GObject* object, guint id, GValue* value,
                                GParamSpec* pspec) {
  GstAaclcDec* self = GST_AACLC_DEC(object);
  // The streaming thread increments the counters under the same lock; without it a 64-bit value
  // could be read half updated on a 32-bit machine.
  GST_OBJECT_LOCK(self);
  switch (id) {
    case PROP_DRC:
      g_value_set_boolean(value, self->drc);
      break;
    case PROP_DRC_TARGET_LEVEL:
      g_value_set_uint(value, self->drc_target_level);
      break;
    case PROP_DRC_CUT:
      g_value_set_double(value, self->drc_cut);
      break;
    case PROP_DRC_BOOST:
      g_value_set_double(value, self->drc_boost);
      break;
    case PROP_IGNORE_STREAM_PCE:
      g_value_set_boolean(value, self->ignore_stream_pce);
      break;
    case PROP_CRC_ERRORS:
      g_value_set_uint64(value, self->crc_errors);
      break;
    case PROP_CONCEALED_FRAMES:
      g_value_set_uint64(value, self->concealed_frames);
      break;
    default:
      G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
      break;
  }
  GST_OBJECT_UNLOCK(self);
}

void gst_aaclc_dec_finalize(GObject* object) {
  // Covers an element destroyed with its memory still allocated. The parent's finalize comes last
  // because it tears down the object itself.
  g_clear_pointer(&GST_AACLC_DEC(object)->memory, g_free);
  G_OBJECT_CLASS(gst_aaclc_dec_parent_class)->finalize(object);
}

// The strings are not copied, so names and descriptions must outlive the class, as literals do.
// Settings may be changed while playing, but wait for the next initialisation.
constexpr GParamFlags kSettingFlags = static_cast<GParamFlags>(
    G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
constexpr GParamFlags kCounterFlags =
    static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

// Without a construct flag GObject does not apply these defaults to new objects, so they must
// agree with the values gst_aaclc_dec_init assigns.
void InstallProperties(GObjectClass* object_class) {
  g_object_class_install_property(
      object_class, PROP_DRC,
      g_param_spec_boolean("drc", "Dynamic range control",
                           "Apply the dynamic range control information "
                           "carried in the stream",
                           FALSE, kSettingFlags));
  g_object_class_install_property(
      object_class, PROP_DRC_TARGET_LEVEL,
      g_param_spec_uint("drc-target-level", "DRC target level",
                        "Target reference level in quarter-dB steps below "
                        "full scale (108: -27 dB)",
                        0, kMaxDrcLevel, kDefaultDrcTargetLevel,
                        kSettingFlags));
  g_object_class_install_property(
      object_class, PROP_DRC_CUT,
      g_param_spec_double("drc-cut", "DRC cut",
                          "How much of the stream's compression of loud "
                          "passages to apply",
                          0.0, 1.0, 1.0, kSettingFlags));
  g_object_class_install_property(
      object_class, PROP_DRC_BOOST,
      g_param_spec_double("drc-boost", "DRC boost",
                          "How much of the stream's boost of quiet passages "
                          "to apply",
                          0.0, 1.0, 1.0, kSettingFlags));
  g_object_class_install_property(
      object_class, PROP_IGNORE_STREAM_PCE,
      g_param_spec_boolean("ignore-stream-pce", "Ignore stream PCE",
                           "Never adopt program configuration elements found "
                           "in the stream",
                           FALSE, kSettingFlags));
  g_object_class_install_property(
      object_class, PROP_CRC_ERRORS,
      g_param_spec_uint64("crc-errors", "CRC errors",
                          "Frames played despite an ADTS CRC mismatch", 0,
                          G_MAXUINT64, 0, kCounterFlags));
  g_object_class_install_property(
      object_class, PROP_CONCEALED_FRAMES,
      g_param_spec_uint64("concealed-frames", "Concealed frames",
                          "Undecodable frames replaced by concealment", 0,
                          G_MAXUINT64, 0, kCounterFlags));
}

}  // namespace

static void gst_aaclc_dec_class_init(GstAaclcDecClass* klass) {
  GST_DEBUG_CATEGORY_INIT(aaclcdec_debug, "aaclcdec", 0, "AAC-LC decoder");
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  // The accessors must be in place before InstallProperties, since GObject checks for them when a
  // property is installed.
  object_class->set_property = gst_aaclc_dec_set_property;
  object_class->get_property = gst_aaclc_dec_get_property;
  object_class->finalize = gst_aaclc_dec_finalize;
  InstallProperties(object_class);

  GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
  // The base class looks up both templates by name to create the pads of each instance, so they
  // have to be registered here.
  gst_element_class_add_static_pad_template(element_class, &sink_template);
  gst_element_class_add_static_pad_template(element_class, &src_template);
  gst_element_class_set_static_metadata(
      element_class, "AAC-LC audio decoder", "Codec/Decoder/Audio",
      "Decodes MPEG-2/MPEG-4 AAC Low Complexity audio with libaaclc "
      "(no SBR/PS: HE-AAC streams play at their AAC-LC core only)",
      "The aaclc developers");

  GstAudioDecoderClass* decoder_class = GST_AUDIO_DECODER_CLASS(klass);
  decoder_class->start = gst_aaclc_dec_start;
  decoder_class->stop = gst_aaclc_dec_stop;
  decoder_class->set_format = gst_aaclc_dec_set_format;
  decoder_class->handle_frame = gst_aaclc_dec_handle_frame;
  decoder_class->flush = gst_aaclc_dec_flush;
  decoder_class->sink_query = gst_aaclc_dec_sink_query;
}

static void gst_aaclc_dec_init(GstAaclcDec* self) {
  self->drc = FALSE;
  self->drc_target_level = kDefaultDrcTargetLevel;
  self->drc_cut = 1.0;
  self->drc_boost = 1.0;
  self->ignore_stream_pce = FALSE;
  self->memory = nullptr;
  self->handle = aacd_handle{};
  self->initialised = false;
  self->raw = false;
  self->config = aaclc_gst::StreamConfig{};
  self->output = OutputFormat{};
  GstAudioDecoder* dec = GST_AUDIO_DECODER(self);
  // Makes the base class refuse data that arrives before caps, so handle_frame does not run ahead
  // of set_format.
  gst_audio_decoder_set_needs_format(dec, TRUE);
  // Accept-caps by intersection with the template (see sink_template).
  gst_audio_decoder_set_use_default_pad_acceptcaps(dec, TRUE);
  GstPad* sink = GST_AUDIO_DECODER_SINK_PAD(dec);
  // Accept-caps compares with the template and asks for overlap only. A subset test would turn
  // away caps without a profile field, because the template demands lc.
  GST_PAD_SET_ACCEPT_TEMPLATE(sink);
  GST_PAD_SET_ACCEPT_INTERSECT(sink);
}
