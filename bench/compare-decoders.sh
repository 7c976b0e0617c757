#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Times aacdec against ffmpeg and faad on whole files: 10 minutes of stereo
# 44.1 kHz at 128 kb/s and of mono 44.1 kHz at 64 kb/s, made with ffmpeg's
# AAC encoder, each decoded to 16-bit PCM into /dev/null:
#
#   aacdec F -q --format raw -o /dev/null
#   ffmpeg -threads 1 -i F -f s16le -y /dev/null
#   faad -q -o /dev/null F
#
# The decoders run in turn, several rounds; the table gives the median wall
# time, the median CPU time (user + system), the peak resident memory
# (largest over the runs, from /usr/bin/time) and aacdec's time as a
# fraction of the others'.
#
#   bench/compare-decoders.sh [--runs N] [--dir DIR] [--aacdec PATH]
#
#   --runs N       rounds per file (default 7)
#   --dir DIR      where the 10-minute files are made and kept
#                  (default: build-bench/bench/long in the source tree)
#   --aacdec PATH  the aacdec to time (default: build-bench/tools/aacdec,
#                  else build/tools/aacdec)
#
# The machine should be otherwise idle: other jobs stretch every figure.
set -euo pipefail

name=compare-decoders
runs=7
help_lines=3,24
# shellcheck source=bench/bench-options.sh
source "$(dirname "$0")/bench-options.sh"
if [ ! -x /usr/bin/time ]; then
  echo "compare-decoders: /usr/bin/time is missing (Debian package time;" \
    "scripts/install-deps installs it)" >&2
  exit 2
fi
for tool in ffmpeg faad; do
  command -v "$tool" >/dev/null || {
    echo "compare-decoders: $tool is missing" >&2
    exit 2
  }
done

echo "Making the 10-minute files in $dir (once)..."
"$root/bench/make-bench-streams.sh" --long "$dir"

decoders=(aacdec ffmpeg faad)
command_for() { # command_for DECODER FILE
  case $1 in
    aacdec) echo "$aacdec" "$2" -q --format raw -o /dev/null ;;
    ffmpeg) echo ffmpeg -hide_banner -loglevel error -nostdin -threads 1 \
      -i "$2" -f s16le -y /dev/null ;;
    faad) echo faad -q -o /dev/null "$2" ;;
  esac
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One run: wall seconds, CPU seconds and peak KB appended to $tmp/<decoder>.
run_once() { # run_once DECODER FILE
  local start end cmd
  read -r -a cmd <<<"$(command_for "$1" "$2")"
  start=$EPOCHREALTIME
  if ! /usr/bin/time -v -o "$tmp/time.txt" "${cmd[@]}" >/dev/null 2>"$tmp/err.txt"; then
    echo "compare-decoders: $1 failed on $2:" >&2
    cat "$tmp/err.txt" >&2
    exit 1
  fi
  end=$EPOCHREALTIME
  awk -v start="$start" -v end="$end" -F': ' '
    /User time/ { cpu += $2 }
    /System time/ { cpu += $2 }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%.4f %.4f %d\n", end - start, cpu, rss }' "$tmp/time.txt" >>"$tmp/$1"
}

median() { # median COLUMN FILE
  cut -d' ' -f"$1" "$2" | sort -g | awk '{ v[NR] = $1 }
    END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
peak() { cut -d' ' -f3 "$1" | sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }

echo "aacdec: $aacdec"
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
for name in long_stereo_44100 long_mono_44100; do
  file=$dir/$name.aac
  rm -f "$tmp"/aacdec "$tmp"/ffmpeg "$tmp"/faad
  for ((r = 0; r < runs; r++)); do
    for d in "${decoders[@]}"; do run_once "$d" "$file"; done
  done
  echo
  echo "$name ($runs runs each, alternating)"
  printf '%-8s %10s %10s %10s %12s %12s\n' decoder "wall s" "cpu s" "peak KB" \
    "aacdec/wall" "aacdec/cpu"
  ours_wall=$(median 1 "$tmp/aacdec")
  ours_cpu=$(median 2 "$tmp/aacdec")
  for d in "${decoders[@]}"; do
    wall=$(median 1 "$tmp/$d")
    cpu=$(median 2 "$tmp/$d")
    printf '%-8s %10.3f %10.3f %10d %12.3f %12.3f\n' "$d" "$wall" "$cpu" \
      "$(peak "$tmp/$d")" "$(ratio "$ours_wall" "$wall")" \
      "$(ratio "$ours_cpu" "$cpu")"
  done
done
echo
echo "Targets: aacdec/wall <= 0.25 against ffmpeg and <= 0.12 against faad;" \
  "aacdec peak <= 4096 KB."
