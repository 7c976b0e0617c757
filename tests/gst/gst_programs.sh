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

# fresh_registry DIR: a work directory DIR with a registry of its own,
# rebuilt from scratch at the first GStreamer program.
fresh_registry() {
  mkdir -p "$1"
  export GST_REGISTRY=$1/registry.bin
  rm -f "$GST_REGISTRY"
}

# fail MESSAGE: counts a failed check; the script ends with the count.
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_element ELEMENT RANK WHERE: ELEMENT must be registered (from WHERE,
# for the message), or the test ends here; its rank must be the number RANK.
# Uses $work for gst-inspect-1.0's output.
expect_element() {
  if ! gst gst-inspect-1.0 "$1" >"$work/inspect.txt" 2>&1; then
    fail "$1 is not registered from $3"
    cat "$work/inspect.txt"
    exit 1
  fi
  grep -q "Rank.*($2)" "$work/inspect.txt" || fail "$1 does not have rank $2"
}

# check NAME REFERENCE_INPUT FRAME_BYTES exact|trimmed|premade PIPELINE...:
# the pipeline's S16LE output against the library's own decoding of
# REFERENCE_INPUT (premade: REFERENCE_INPUT is that PCM already, compared
# exactly), through same_pcm.py.  The sourcing script provides
# decode_to OUT PIPELINE... (writes the PCM to OUT; when the run failed or
# was not the one meant it shows why and fails) and reference_pcm INPUT OUT.
# Uses $work.
gst_tests_dir=$(dirname "${BASH_SOURCE[0]}")
check() {
  local name=$1 ref_input=$2 frame=$3 mode=$4
  shift 4
  local got=$work/$name.pcm ref=$work/$name.ref.pcm
  rm -f "$got"
  if ! decode_to "$got" "$@"; then
    fail "$name: pipeline failed"
    return
  fi
  if [ "$mode" = premade ]; then
    ref=$ref_input
    mode=exact
  elif ! reference_pcm "$ref_input" "$ref"; then
    fail "$name: reference decoding failed"
    return
  fi
  if python3 "$gst_tests_dir/same_pcm.py" "$got" "$ref" "$frame" "$mode"; then
    echo "ok: $name"
  else
    fail "$name: PCM differs from the library's ($(stat -c %s "$got") vs $(stat -c %s "$ref") bytes)"
  fi
}
