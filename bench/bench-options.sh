# SPDX-License-Identifier: BSD-2-Clause
# The options the whole-file benchmarks share, sourced by them after they
# set `name` (for messages), `runs` (the default rounds) and `help_lines`
# (the range of their header comment that --help prints):
#
#   --runs N       rounds
#   --dir DIR      where the 10-minute files are made and kept
#                  (default: build-bench/bench/long in the source tree)
#   --aacdec PATH  the aacdec to time (default: build-bench/tools/aacdec,
#                  else build/tools/aacdec)
#
# Sets root, runs, dir and aacdec, or exits with status 2.
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$root/build-bench/bench/long
aacdec=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --aacdec) aacdec=$2; shift 2 ;;
    -h|--help) sed -n "${help_lines}p" "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "$name: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$aacdec" ]; then
  for candidate in "$root/build-bench/tools/aacdec" "$root/build/tools/aacdec"; do
    if [ -x "$candidate" ]; then aacdec=$candidate; break; fi
  done
fi
if [ -z "$aacdec" ] || [ ! -x "$aacdec" ]; then
  echo "$name: no aacdec; build it or give --aacdec PATH" >&2
  exit 2
fi
