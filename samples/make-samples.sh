#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Recreates the sample streams with ffmpeg's AAC encoder (ADTS, AAC LC).
#   speech.aac  mono 48 kHz, the ALSA "Front Center" speech clip padded with
#               1.5 s of silence, 64 kbit/s
#   stereo.aac  stereo 44.1 kHz, 3 s: a 440 Hz tone on the left, pink noise
#               on the right, 128 kbit/s
set -euo pipefail
cd "$(dirname "$0")"
ffmpeg -hide_banner -loglevel error -y \
  -i /usr/share/sounds/alsa/Front_Center.wav -af apad=pad_dur=1.5 \
  -c:a aac -b:a 64k -f adts speech.aac
ffmpeg -hide_banner -loglevel error -y \
  -f lavfi -i "sine=frequency=440:duration=3:sample_rate=44100" \
  -f lavfi -i "anoisesrc=d=3:c=pink:r=44100:a=0.1" \
  -filter_complex "[0][1]amerge=inputs=2,volume=0.5" \
  -c:a aac -b:a 128k -f adts stereo.aac
