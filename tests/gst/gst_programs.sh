# SPDX-License-Identifier: BSD-2-Clause
# Sourced by the GStreamer test scripts: how they start GStreamer's
# programs.

# gst COMMAND...: runs COMMAND.  In a sanitised build (GST_SANITIZER_RUNTIME
# names the sanitizer runtime) the uninstrumented GStreamer programs load
# the runtime first, and leak checks are left out: GStreamer's own
# allocations at exit are not this project's.
gst() {
  if [ -n "${GST_SANITIZER_RUNTIME:-}" ]; then
    LD_PRELOAD=$GST_SANITIZER_RUNTIME \
      ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"
  else
    "$@"
  fi
}

# Skips the test (exit status 77) when gst-launch-1.0 is missing.
require_gst_launch() {
  if ! command -v gst-launch-1.0 >/dev/null || ! command -v gst-inspect-1.0 >/dev/null; then
    echo "SKIP: gst-launch-1.0 is not installed"
    exit 77
  fi
}
