#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Makes the ADTS streams the benchmarks decode, with ffmpeg's AAC encoder
# from synthetic sources.
#
#   bench/make-bench-streams.sh OUTDIR          the benchmark streams (10 s)
#   bench/make-bench-streams.sh --long OUTDIR   the 10-minute comparison
#                                               files (stereo and mono)
#
# The benchmark streams are made afresh at every call; the 10-minute files
# are kept once made (delete them to regenerate).
#
# The material is "music": a melody of enveloped notes over a chord bed
# that changes every four seconds, a little noise, and for some streams
# percussion (a kick and hi-hats), which makes the encoder switch to short
# windows on the attacks.
#
#   stereo_44100_long       128 kb/s, tonal, no percussion: long windows
#   stereo_44100_transient  128 kb/s, castanet-like bursts over the music:
#                           many short windows, TNS
#   mono_48000               64 kb/s, music with percussion
#   stereo_96000            256 kb/s, music with percussion
#   stereo_44100_lowrate     48 kb/s, wide-band noisy music, the right
#                           channel a quieter copy of the left: noise
#                           substitution and intensity stereo
#   long_stereo_44100       10 minutes, 128 kb/s, music with percussion
#   long_mono_44100         10 minutes,  64 kb/s, music with percussion
set -euo pipefail

long=0
if [ "${1:-}" = "--long" ]; then
  long=1
  shift
fi
out=${1:?usage: make-bench-streams.sh [--long] OUTDIR}
mkdir -p "$out"

FF=(ffmpeg -hide_banner -loglevel error -nostdin -y)

# Pitch factors: the chord root moves every 4 s, the melody every 0.5 s; the
# envelopes reach zero at every change, so no change clicks.
ROOT='pow(2,mod(floor(t/4)*5,12)/12)'
NOTE='pow(2,mod(floor(2*t)*7,12)/12)'
BED_ENV='sin(PI*mod(t/4,1))'
NOTE_ENV='pow(sin(PI*mod(2*t,1)),2)'
music() { # music CHANNEL(0|1)
  local detune phase
  if [ "$1" = 0 ]; then detune=1; phase=0; else detune=1.003; phase=1; fi
  echo "0.12*$BED_ENV*(sin(2*PI*110*$detune*$ROOT*t)+0.6*sin(2*PI*165*$ROOT*t+$phase)+0.4*sin(2*PI*277*$ROOT*t))"\
"+0.18*$NOTE_ENV*(sin(2*PI*440*$detune*$NOTE*t+$phase)+0.3*sin(2*PI*880*$NOTE*t)+0.12*sin(2*PI*1320*$NOTE*t)+0.05*sin(2*PI*3520*$NOTE*t))"\
"+0.006*(random($1)-0.5)"
}
# A kick every 0.5 s and a hi-hat every 0.25 s.
percussion() { # percussion CHANNEL
  echo "0.35*exp(-18*mod(t,0.5))*sin(2*PI*55*t)+0.10*exp(-70*mod(t+0.125,0.25))*(random($(($1 + 2)))-0.5)"
}
# Castanet-like decaying noise bursts every 0.07 s.
castanets() { # castanets CHANNEL
  echo "0.6*exp(-120*mod(t+0.03*$1,0.07))*(random($(($1 + 4)))*2-1)"
}
# Noisy wide-band material, the right channel a quieter copy of the left:
# intensity stereo and noise substitution at a low rate.
wideband() {
  echo "$(music 0)+0.3*(random(6)-0.5)"
}

aeval() { # aeval RATE SECONDS EXPR_L [EXPR_R]
  if [ $# -eq 4 ]; then
    echo "aevalsrc='$3|$4':s=$1:d=$2"
  else
    echo "aevalsrc='$3':s=$1:d=$2"
  fi
}

encode() { # encode OUT GRAPH ffmpeg-options...
  local file=$out/$1.aac graph=$2
  shift 2
  "${FF[@]}" -f lavfi -i "$graph" -c:a aac "$@" -f adts "$file.tmp"
  mv "$file.tmp" "$file"
}

# A 10-minute stream: 30 s of material, repeated (aevalsrc is slow).
encode_long() { # encode_long OUT CHANNELS BITRATE
  local file=$out/$1.aac
  [ -s "$file" ] && return 0
  local piece=$out/.piece_$2.wav
  if [ "$2" = 2 ]; then
    "${FF[@]}" -f lavfi -i "$(aeval 44100 30 "$(music 0)+$(percussion 0)" \
      "$(music 1)+$(percussion 1)")" "$piece"
  else
    "${FF[@]}" -f lavfi -i "$(aeval 44100 30 "$(music 0)+$(percussion 0)")" \
      "$piece"
  fi
  "${FF[@]}" -stream_loop 19 -i "$piece" -c:a aac -b:a "$3" -f adts "$file.tmp"
  rm -f "$piece"
  mv "$file.tmp" "$file"
}

if [ $long = 1 ]; then
  encode_long long_stereo_44100 2 128k
  encode_long long_mono_44100 1 64k
  exit 0
fi

encode stereo_44100_long "$(aeval 44100 10 "$(music 0)" "$(music 1)")" \
  -b:a 128k
encode stereo_44100_transient "$(aeval 44100 10 \
  "0.5*($(music 0))+$(castanets 0)" "0.5*($(music 1))+$(castanets 1)")" \
  -b:a 128k
encode mono_48000 "$(aeval 48000 10 "$(music 0)+$(percussion 0)")" -b:a 64k
encode stereo_96000 "$(aeval 96000 10 "$(music 0)+$(percussion 0)" \
  "$(music 1)+$(percussion 1)")" -b:a 256k
encode stereo_44100_lowrate "$(aeval 44100 10 "$(wideband)" \
  "0.4*($(wideband))")" -b:a 48k
