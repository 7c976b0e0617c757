#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Regenerates the streams of the OpenMAX IL and GStreamer tests with ffmpeg's
# AAC-LC encoder (the files are committed; run this only to change them).
#   stereo_44100.aac   ADTS, 2 s, two tones and noise, 128 kbit/s
#   mono_22050.aac     ADTS, 1.5 s, a chirp, 48 kbit/s
#   stereo_48000.m4a   MP4 (with the encoder-delay edit list), 2 s, 96 kbit/s
#   stereo_48000.aac   the same access units as ADTS (the reference's input)
set -euo pipefail
cd "$(dirname "$0")/streams"
ff() { ffmpeg -v error -y -bitexact "$@"; }
ff -f lavfi -i "aevalsrc=0.35*sin(2*PI*440*t)+0.08*sin(2*PI*5200*t)+0.05*(random(0)-0.5)|0.3*sin(2*PI*660*t)+0.1*sin(2*PI*1500*t)*sin(2*PI*3*t):s=44100:d=2" \
  -c:a aac -b:a 128k -f adts stereo_44100.aac
ff -f lavfi -i "aevalsrc=0.5*sin(2*PI*(200+1500*t)*t):s=22050:d=1.5" \
  -c:a aac -b:a 48k -f adts mono_22050.aac
ff -f lavfi -i "aevalsrc=0.3*sin(2*PI*330*t)+0.05*(random(1)-0.5)|0.3*sin(2*PI*495*t)+0.1*sin(2*PI*7000*t):s=48000:d=2" \
  -c:a aac -b:a 96k -f mp4 stereo_48000.m4a
ff -i stereo_48000.m4a -c:a copy -f adts stereo_48000.aac
