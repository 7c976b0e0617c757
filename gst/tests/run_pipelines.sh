#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# aaclcdec in gst-launch-1.0 pipelines, from the build tree through
# GST_PLUGIN_PATH: ADTS through aacparse, MP4 through qtdemux, decodebin and
# playbin with the element's rank raised (and, at its own rank, behind a
# decoder that also decodes SBR/PS), flushing seeks, and a valgrind run
# that must show no leak of the element's.  The PCM must be the library's
# own decoding of the same frames (aacdec's raw output).
#
#   run_pipelines.sh <plugin dir> <aacdec> <seek program|-> <valgrind|-> \
#                    <streams dir> <work dir>
#
# Exit status: 0 passed, 1 failed, 77 skipped (gst-launch-1.0 or the
# plugins of the pipelines are missing).
set -u

plugin_dir=$1
aacdec=$2
seek_tool=$3
valgrind=$4
streams=$5
work=$6

# shellcheck source=tests/gst/gst_programs.sh
. "$(dirname "$0")/../../tests/gst/gst_programs.sh"
require_gst_launch
fresh_registry "$work"
export GST_PLUGIN_PATH=$plugin_dir
unset GST_PLUGIN_FEATURE_RANK
for element in aacparse qtdemux decodebin playbin; do
  if ! gst gst-inspect-1.0 "$element" >/dev/null 2>&1; then
    echo "SKIP: GStreamer element $element is not installed"
    exit 77
  fi
done

# Just below secondary (128): see docs/gst.md.
expect_element aaclcdec 127 "$plugin_dir"

# Runs a pipeline (its last element must be a sink) and logs it verbosely:
# the log names every element, so it shows which decoder was picked.
run() {
  local log=$1
  shift
  gst timeout 120 gst-launch-1.0 -v "$@" >"$log" 2>&1
}

# The hooks of check (gst_programs.sh): the pipeline's S16LE output into a
# file, and the library's PCM from aacdec's raw output.
decode_to() {
  local out=$1
  shift
  if ! run "$out.log" "$@" ! "audio/x-raw,format=S16LE" ! filesink location="$out" ||
    ! grep -q GstAaclcDec "$out.log"; then
    echo "the pipeline failed or did not use aaclcdec:"
    tail -20 "$out.log"
    return 1
  fi
}
reference_pcm() {
  "$aacdec" -q -f raw -o "$2" "$1"
}

for stream in stereo_44100:4 mono_22050:2; do
  name=${stream%%:*}
  frame=${stream##*:}
  check "aacparse_$name" "$streams/$name.aac" "$frame" exact \
    filesrc location="$streams/$name.aac" ! aacparse ! aaclcdec
done
# Concatenated files: aacparse announces the second file's rate (or
# layout) with new caps, the element starts anew there, and each part is
# the library's decoding of its own file.
library_streams=$(dirname "$0")/../../tests/streams
for pair in music_stereo_44100+music_stereo_48000 music_stereo_44100+sine_mono_44100; do
  joined=$work/${pair/+/_then_}.aac
  cat "$library_streams/${pair%%+*}.aac" "$library_streams/${pair##*+}.aac" >"$joined"
  if "$aacdec" -q -f raw -o "$joined.first" "$library_streams/${pair%%+*}.aac" &&
    "$aacdec" -q -f raw -o "$joined.second" "$library_streams/${pair##*+}.aac"; then
    cat "$joined.first" "$joined.second" >"$joined.ref"
    check "concatenated_${pair/+/_then_}" "$joined.ref" 2 premade \
      filesrc location="$joined" ! aacparse ! aaclcdec
  else
    fail "$pair: reference decoding failed"
  fi
done
# A damaged frame (its header intact, its payload garbage) neither stops
# the pipeline nor shortens the output: the frame and the next differ from
# aacdec's, which conceals with silence (and exits 1: a frame was lost);
# the rest is the library's PCM.
damaged=$work/damaged_stereo_44100.aac
python3 - "$streams/stereo_44100.aac" "$damaged" <<'EOF'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
def frame_length(pos):
    return ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (data[pos + 5] >> 5)
pos = 0
for _ in range(20):
    pos += frame_length(pos)
for i in range(pos + 7, pos + frame_length(pos)):
    data[i] = (i * 37 + 11) & 0xFF
open(sys.argv[2], 'wb').write(data)
EOF
got=$work/damaged.pcm
if run "$got.log" filesrc location="$damaged" ! aacparse ! aaclcdec \
  ! "audio/x-raw,format=S16LE" ! filesink location="$got" &&
  { "$aacdec" -q --conceal -f raw -o "$got.ref" "$damaged"; [ $? -eq 1 ]; } &&
  python3 "$gst_tests_dir/same_pcm.py" "$got" "$got.ref" 4 except=20,2; then
  echo "ok: damaged frame concealed, the stream plays on"
else
  fail "damaged frame: pipeline stopped or output differs from the library's"
  tail -20 "$got.log"
fi
check qtdemux "$streams/stereo_48000.aac" 4 trimmed \
  filesrc location="$streams/stereo_48000.m4a" ! qtdemux ! aaclcdec

# Raised above every other AAC decoder (257: primary + 1; GStreamer 1.22
# takes a rank name or a number, not a sum), decodebin and playbin pick it.
export GST_PLUGIN_FEATURE_RANK=aaclcdec:257
check decodebin "$streams/stereo_44100.aac" 4 exact \
  filesrc location="$streams/stereo_44100.aac" ! decodebin
# playbin with native-audio (flags 0x22: audio, no conversion) hands the
# decoder's output to the sink unchanged.
got=$work/playbin.pcm
if run "$got.log" playbin uri="file://$streams/stereo_48000.m4a" flags=0x22 \
  audio-sink="capsfilter caps=audio/x-raw,format=S16LE ! filesink location=$got" &&
  grep -q GstAaclcDec "$got.log" &&
  reference_pcm "$streams/stereo_48000.aac" "$got.ref" &&
  python3 "$gst_tests_dir/same_pcm.py" "$got" "$got.ref" 4 trimmed; then
  echo "ok: playbin"
else
  fail "playbin: did not decode with aaclcdec to the library's PCM"
  tail -20 "$got.log"
fi
unset GST_PLUGIN_FEATURE_RANK

# At its own rank it stays behind a decoder that also decodes SBR/PS.
if gst gst-inspect-1.0 faad >/dev/null 2>&1; then
  if run "$work/default_rank.log" filesrc location="$streams/stereo_44100.aac" \
    ! decodebin ! fakesink && grep -q GstFaad "$work/default_rank.log" &&
    ! grep -q GstAaclcDec "$work/default_rank.log"; then
    echo "ok: decodebin prefers faad at the default rank"
  else
    fail "decodebin did not prefer faad to aaclcdec at the default rank"
  fi
fi

if [ "$seek_tool" = "-" ]; then
  echo "note: seek program not built"
else
  for pipeline in \
    "filesrc location=$streams/stereo_44100.aac ! aacparse ! aaclcdec name=dec ! fakesink sync=false" \
    "filesrc location=$streams/stereo_48000.m4a ! qtdemux ! aaclcdec name=dec ! fakesink sync=false"; do
    if gst timeout 120 "$seek_tool" "$pipeline" >"$work/seek.log" 2>&1; then
      echo "ok: flushing seeks: $pipeline"
    else
      fail "flushing seeks: $pipeline"
      cat "$work/seek.log"
    fi
  done
fi

# valgrind on a short pipeline: no block lost (definitely or indirectly)
# whose allocation passes through the plugin or the library.  GStreamer's
# and GLib's own blocks at exit are not the element's.
if [ "$valgrind" = "-" ] || [ -n "${GST_SANITIZER_RUNTIME:-}" ]; then
  echo "note: valgrind leak check left out"
else
  log=$work/valgrind.log
  if ! "$valgrind" --leak-check=full --show-leak-kinds=definite,indirect \
    --num-callers=50 --log-file="$log" \
    gst-launch-1.0 -q filesrc location="$streams/mono_22050.aac" ! aacparse \
    ! aaclcdec ! fakesink >"$work/valgrind.out" 2>&1; then
    fail "valgrind: the pipeline failed"
    cat "$work/valgrind.out"
  elif awk '/are (definitely|indirectly) lost/ { block = 1 }
            block && /aaclc/ { found = 1 }
            /^==[0-9]+== *$/ { block = 0 }
            END { exit !found }' "$log"; then
    fail "valgrind: the element leaks"
    cat "$log"
  else
    echo "ok: valgrind: no leak of the element's"
  fi
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures aaclcdec check(s) failed"
  exit 1
fi
echo "all aaclcdec pipeline checks passed"
