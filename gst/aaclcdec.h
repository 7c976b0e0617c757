// SPDX-License-Identifier: BSD-2-Clause
// aaclcdec: a GstAudioDecoder on libaaclc.  ADTS frames or raw access units
// (with an AudioSpecificConfig as codec_data) in, interleaved 16-bit or
// 32-bit PCM out; mono, stereo or dual mono.
#ifndef GST_AACLC_AACLCDEC_H
#define GST_AACLC_AACLCDEC_H

#include <gst/audio/gstaudiodecoder.h>

G_BEGIN_DECLS

#define GST_TYPE_AACLC_DEC (gst_aaclc_dec_get_type())
G_DECLARE_FINAL_TYPE(GstAaclcDec, gst_aaclc_dec, GST, AACLC_DEC,
                     GstAudioDecoder)

G_END_DECLS

#endif  // GST_AACLC_AACLCDEC_H
