#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# GStreamer's OpenMAX IL decoder element (gst-omx omxaacdec) on this
# project's OpenMAX IL core and AAC decoder component: ADTS streams through
# aacparse, an MP4 file through qtdemux and through decodebin, PCM compared
# with the library's own decoding, and flushing seeks that must not hang.
#
#   run_gst_tests.sh <gstomx.conf dir> <vela_refdecode> <vela_gst_seek|-> \
#                    <streams dir> <work dir>
#
# Exit status: 0 passed, 1 failed, 77 skipped (GStreamer or gst-omx is not
# installed).  The element is registered only if the core named in
# gstomx.conf exists when the registry is built, so a fresh registry file
# is used for every run.
set -u

config_dir=$1
refdecode=$2
seek_tool=$3
streams=$4
work=$5

# shellcheck source=tests/gst/gst_programs.sh
. "$(dirname "$0")/gst_programs.sh"
require_gst_launch
fresh_registry "$work"
export GST_OMX_CONFIG_DIR=$config_dir
# The core finds the component by its built-in registry entry.
unset VELA_OMX_REGISTRY
# gst-omx reports its own trouble (timeouts waiting for the component, for
# instance while flushing) as warnings and errors: any of them fails a run.
export GST_DEBUG="omx*:2"
export GST_DEBUG_NO_COLOR=1
clean_log() {
  ! grep -E ' (ERROR|WARN) +omx' "$1"
}
if ! gst gst-inspect-1.0 omx >/dev/null 2>&1; then
  echo "SKIP: gst-omx (gstreamer1.0-omx-generic) is not installed"
  exit 77
fi

expect_element omxaacdec 257 "$config_dir/gstomx.conf"

# The hooks of check (gst_programs.sh): the pipeline's output into a raw
# S16LE file, with gst-omx's log clean, and the library's PCM from
# vela_refdecode.  The gst PCM must be the library's exactly, or (when the
# container's edit list trims the encoder delay) an exact run of it.
decode_to() {
  local out=$1
  shift
  if ! gst timeout 120 gst-launch-1.0 -q "$@" ! "audio/x-raw,format=S16LE,layout=interleaved" \
    ! filesink location="$out" >"$out.log" 2>&1 || ! clean_log "$out.log"; then
    cat "$out.log"
    return 1
  fi
}
reference_pcm() {
  "$refdecode" "$1" "$2"
}

for stream in stereo_44100:4 mono_22050:2; do
  name=${stream%%:*}
  frame=${stream##*:}
  check "adts_$name" "$streams/$name.aac" "$frame" exact \
    filesrc location="$streams/$name.aac" ! aacparse ! omxaacdec
done
check mp4_qtdemux "$streams/stereo_48000.aac" 4 trimmed \
  filesrc location="$streams/stereo_48000.m4a" ! qtdemux ! omxaacdec
# decodebin must pick omxaacdec over the other AAC decoders (rank 257):
# only this decoder gives the library's PCM exactly.
check mp4_decodebin "$streams/stereo_48000.aac" 4 trimmed \
  filesrc location="$streams/stereo_48000.m4a" ! decodebin ! audioconvert

if [ "$seek_tool" = "-" ]; then
  echo "note: seek program not built (GStreamer development files missing)"
else
  for pipeline in \
    "filesrc location=$streams/stereo_44100.aac ! aacparse ! omxaacdec name=dec ! fakesink sync=false" \
    "filesrc location=$streams/stereo_48000.m4a ! qtdemux ! omxaacdec name=dec ! fakesink sync=false"; do
    if gst timeout 120 "$seek_tool" "$pipeline" >"$work/seek.log" 2>&1 &&
      clean_log "$work/seek.log"; then
      echo "ok: flushing seeks: $pipeline"
    else
      fail "flushing seeks: $pipeline"
      cat "$work/seek.log"
    fi
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures GStreamer check(s) failed"
  exit 1
fi
echo "all GStreamer checks passed"
