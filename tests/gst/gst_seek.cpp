// SPDX-License-Identifier: BSD-2-Clause
// vela_gst_seek: runs a GStreamer pipeline with an element named "dec" and
// performs flushing seeks while it is decoding, then expects the end of the
// stream.  The decoder's source pad is blocked after a few buffers, so the
// first seek always lands mid-stream with buffers inside the component;
// once that seek has completed a second one goes back towards the start.
// Exits 0 when both seeks completed, decoding resumed after each and EOS
// came; 1 on an error, a refused seek, or no progress for 20 s (a hang).
//
//   vela_gst_seek 'filesrc location=x.aac ! aacparse ! omxaacdec name=dec !
//                  fakesink'
#include <gst/gst.h>

#include <atomic>
#include <cstdio>

namespace {

constexpr GstClockTime kPatience = 20 * GST_SECOND;
constexpr int kBuffersBeforeSeek = 6;
constexpr gint64 kFirstTarget = 1 * GST_SECOND;
constexpr gint64 kSecondTarget = GST_SECOND / 5;

// Shared by the main thread and the decoder's streaming thread.
struct Run {
  GstElement* pipeline = nullptr;
  gulong block_probe = 0;       // main thread only
  std::atomic<int> buffers{0};  // decoded buffers before the seek
  std::atomic<int> seeks{0};    // seeks completed
  std::atomic<bool> seek_pending{false};
  std::atomic<bool> flushed{false};  // by a seek, with no buffer since
  std::atomic<GstClockTime> first_pts_after_seek{GST_CLOCK_TIME_NONE};
};

GstPadProbeReturn BlockMidStream(GstPad*, GstPadProbeInfo*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (++run->buffers < kBuffersBeforeSeek) return GST_PAD_PROBE_PASS;
  // Keep the decoder's output blocked and ask the main thread to seek.
  gst_element_post_message(
      run->pipeline,
      gst_message_new_application(GST_OBJECT(run->pipeline),
                                  gst_structure_new_empty("vela-seek-now")));
  return GST_PAD_PROBE_OK;
}

// The flush of a seek passes the decoder's output before any buffer of the
// new position, however fast the decoder runs ahead of the main thread.
GstPadProbeReturn NoteFlush(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* run = static_cast<Run*>(data);
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_STOP) {
    run->first_pts_after_seek = GST_CLOCK_TIME_NONE;
    run->flushed = true;
  }
  return GST_PAD_PROBE_OK;
}

GstPadProbeReturn CountBuffers(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* run = static_cast<Run*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (buffer != nullptr && run->flushed.exchange(false)) {
    run->first_pts_after_seek = GST_BUFFER_PTS(buffer);
  }
  return GST_PAD_PROBE_OK;
}

bool Seek(Run* run, gint64 target) {
  run->seek_pending = true;
  const gboolean ok = gst_element_seek_simple(
      run->pipeline, GST_FORMAT_TIME,
      static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
      target);
  std::printf("seek to %.2f s: %s\n", static_cast<double>(target) / GST_SECOND,
              ok ? "sent" : "refused");
  return ok != FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s '<pipeline with an element named dec>'\n",
                 argv[0]);
    return 2;
  }
  GError* error = nullptr;
  Run run;
  run.pipeline = gst_parse_launch(argv[1], &error);
  if (run.pipeline == nullptr) {
    std::fprintf(stderr, "pipeline: %s\n", error ? error->message : "?");
    return 1;
  }
  GstElement* dec = gst_bin_get_by_name(GST_BIN(run.pipeline), "dec");
  if (dec == nullptr) {
    std::fprintf(stderr, "no element named dec\n");
    return 1;
  }
  GstPad* src = gst_element_get_static_pad(dec, "src");
  run.block_probe =
      gst_pad_add_probe(src,
                        static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK |
                                                     GST_PAD_PROBE_TYPE_BUFFER),
                        BlockMidStream, &run, nullptr);
  gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_BUFFER, CountBuffers, &run,
                    nullptr);
  gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_EVENT_FLUSH, NoteFlush, &run,
                    nullptr);

  GstBus* bus = gst_element_get_bus(run.pipeline);
  gst_element_set_state(run.pipeline, GST_STATE_PLAYING);
  int result = 1;
  for (;;) {
    GstMessage* message = gst_bus_timed_pop_filtered(
        bus, kPatience,
        static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS |
                                    GST_MESSAGE_APPLICATION |
                                    GST_MESSAGE_ASYNC_DONE));
    if (message == nullptr) {
      std::fprintf(stderr, "no progress for %d s: the pipeline hangs\n",
                   static_cast<int>(kPatience / GST_SECOND));
      break;
    }
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    bool stop = false;
    if (type == GST_MESSAGE_ERROR) {
      GError* e = nullptr;
      gst_message_parse_error(message, &e, nullptr);
      std::fprintf(stderr, "error: %s\n", e ? e->message : "?");
      g_clear_error(&e);
      stop = true;
    } else if (type == GST_MESSAGE_APPLICATION && run.block_probe != 0) {
      if (!Seek(&run, kFirstTarget)) {
        stop = true;
      } else {
        gst_pad_remove_probe(src, run.block_probe);
        run.block_probe = 0;
      }
    } else if (type == GST_MESSAGE_ASYNC_DONE && run.seek_pending) {
      run.seek_pending = false;
      ++run.seeks;
      std::printf("seek %d completed\n", run.seeks.load());
      if (run.seeks == 1 && !Seek(&run, kSecondTarget)) stop = true;
    } else if (type == GST_MESSAGE_EOS && run.seek_pending) {
      // The stream ended before the seek took effect (a fast decoder can
      // reach the end between two seeks): the seek plays it again.
      std::printf("end of stream before seek %d completed\n",
                  run.seeks.load() + 1);
    } else if (type == GST_MESSAGE_EOS) {
      std::printf(
          "end of stream after %d seeks, first time after the last "
          "seek %.3f s\n",
          run.seeks.load(),
          GST_CLOCK_TIME_IS_VALID(run.first_pts_after_seek.load())
              ? static_cast<double>(run.first_pts_after_seek.load()) /
                    GST_SECOND
              : -1.0);
      const GstClockTime first = run.first_pts_after_seek;
      const bool resumed = GST_CLOCK_TIME_IS_VALID(first) &&
                           first < static_cast<GstClockTime>(kFirstTarget);
      result = run.seeks == 2 && resumed ? 0 : 1;
      stop = true;
    }
    gst_message_unref(message);
    if (stop) break;
  }
  gst_element_set_state(run.pipeline, GST_STATE_NULL);
  gst_object_unref(bus);
  gst_object_unref(src);
  gst_object_unref(dec);
  gst_object_unref(run.pipeline);
  return result;
}
