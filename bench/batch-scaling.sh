#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Times aacdec's batch mode on 1, 2, 4, ... parallel jobs up to the
# machine's processors: each round decodes 4 x N copies of a 2-minute stereo
# 44.1 kHz 128 kb/s file (the start of the 10-minute file of
# compare-decoders.sh) with `aacdec -j N -q --format raw -d OUT`, into a
# directory in memory (/dev/shm where it exists).  The table gives the
# median wall time of the rounds, the files per second and that rate as a
# fraction of N times the one-job rate: on N idle physical cores it should
# come near 1.
#
#   bench/batch-scaling.sh [--runs N] [--dir DIR] [--aacdec PATH]
#
#   --runs N       rounds per job count (default 3)
#   --dir DIR      where the 10-minute file is made and kept
#                  (default: build-bench/bench/long in the source tree)
#   --aacdec PATH  the aacdec to time (default: build-bench/tools/aacdec,
#                  else build/tools/aacdec)
#
# The machine should be otherwise idle: other jobs take cores from the
# larger job counts first.
set -euo pipefail

name=batch-scaling
runs=3
help_lines=3,21
# shellcheck source=bench/bench-options.sh
source "$(dirname "$0")/bench-options.sh"

"$root/bench/make-bench-streams.sh" --long "$dir"
base=/tmp
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
tmp=$(mktemp -d "$base/aacdec-scaling.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# The first 2 minutes: whole ADTS frames (44.1 kHz: 5168 frames).
python3 - "$dir/long_stereo_44100.aac" "$tmp/piece.aac" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
pos = 0
for _ in range(5168):
    if pos + 7 > len(data) or data[pos] != 0xFF:
        break
    pos += ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (data[pos + 5] >> 5)
open(sys.argv[2], 'wb').write(data[:pos])
EOF

cores=$(nproc)
counts=()
for ((n = 1; n < cores; n *= 2)); do counts+=("$n"); done
counts+=("$cores")

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

echo "aacdec: $aacdec"
echo "machine: $cores processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
printf '%-6s %7s %10s %12s %14s\n' jobs files "wall s" "files/s" "of N x one"
one_rate=
for n in "${counts[@]}"; do
  files=$((4 * n))
  rm -rf "$tmp/in" "$tmp/out"
  mkdir -p "$tmp/in" "$tmp/out"
  for ((i = 0; i < files; i++)); do ln "$tmp/piece.aac" "$tmp/in/f$i.aac"; done
  walls=()
  for ((r = 0; r < runs; r++)); do
    start=$(date +%s.%N)
    "$aacdec" "$tmp"/in/*.aac -j "$n" -q --format raw -d "$tmp/out"
    end=$(date +%s.%N)
    walls+=("$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')")
    rm -f "$tmp"/out/*
  done
  wall=$(printf '%s\n' "${walls[@]}" | median)
  rate=$(awk -v f="$files" -v w="$wall" 'BEGIN {print f / w}')
  [ -z "$one_rate" ] && one_rate=$rate
  printf '%-6d %7d %10.3f %12.2f %14.3f\n' "$n" "$files" "$wall" "$rate" \
    "$(awk -v r="$rate" -v n="$n" -v o="$one_rate" 'BEGIN {print r / (n * o)}')"
done
