// SPDX-License-Identifier: BSD-2-Clause
// The GStreamer plugin "aaclc": the aaclcdec element.
//
// Ranked just below secondary: below every decoder that also decodes SBR/PS
// (avdec_aac is primary, faad secondary; at faad's own rank this element
// would win by its name).  ADTS does not signal HE-AAC, so ranked above
// such a decoder this one would play HE-AAC streams at half their
// bandwidth.  Systems that carry only AAC-LC raise it with
// GST_PLUGIN_FEATURE_RANK=aaclcdec:257 (primary + 1).
#include <gst/gst.h>

#include "aaclcdec.h"

namespace {

gboolean PluginInit(GstPlugin* plugin) {
  return gst_element_register(plugin, "aaclcdec", GST_RANK_SECONDARY - 1,
                              GST_TYPE_AACLC_DEC);
}

}  // namespace

GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, aaclc,
                  "AAC-LC audio decoder on libaaclc", PluginInit,
                  AACLC_GST_VERSION, "BSD", "aaclc GStreamer plugin",
                  AACLC_GST_ORIGIN)
