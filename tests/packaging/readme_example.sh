#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# The README's library example is correct C: extracted, compiled as C11
# with every warning an error and with AddressSanitizer and
# UndefinedBehaviorSanitizer (which abort on an aligned_alloc size that is
# not a multiple of the alignment), run on a stream, and its PCM compared
# with aacdec's raw output of the same stream.
#
#   readme_example.sh <README.md> <C compiler> <include dir> <libaaclc>
#                     <stream> <aacdec or -> <work dir>
set -euo pipefail
readme=$1 cc=$2 include=$3 library=$4 stream=$5 aacdec=$6 work=$7

mkdir -p "$work"
sed -n '/<!-- example: decode.c -->/,/<!-- end example -->/p' "$readme" |
  sed '1,2d;$d' | sed '$d' >"$work/decode.c"
[ -s "$work/decode.c" ] || { echo "FAIL: no example in $readme"; exit 1; }

"$cc" -std=c11 -Wall -Wextra -Wpedantic -Werror -g \
  -fsanitize=address,undefined -fno-sanitize-recover=all \
  -I"$include" "$work/decode.c" -o "$work/decode" \
  "$library" -Wl,-rpath,"$(dirname "$library")" -lm
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  "$work/decode" "$stream" >"$work/example.pcm"
[ -s "$work/example.pcm" ] || { echo "FAIL: the example decoded nothing"; exit 1; }
if [ "$aacdec" != - ]; then
  "$aacdec" -q "$stream" -f raw -o "$work/aacdec.pcm"
  cmp "$work/example.pcm" "$work/aacdec.pcm"
fi
echo "readme example: $(stat -c %s "$work/example.pcm") bytes of PCM"
