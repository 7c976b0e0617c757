#!/usr/bin/env bash
# SPDX-License-Identifier: BSD-2-Clause
# Regenerates the ADTS test streams of this directory and their reference PCM.
#
#   tests/streams/make_streams.sh            streams and references
#   tests/streams/make_streams.sh --refs     references only (streams kept)
#
# Encoders: ffmpeg's native AAC encoder (Debian 12, ffmpeg 5.1) and, when
# installed, gstreamer's voaacenc.  Sources are synthetic (lavfi) or the
# speech recordings of alsa-utils (/usr/share/sounds/alsa).  A different
# encoder version produces different streams: after regenerating, update the
# PCM checksums in tests/unit/test_streams.cpp.
#
# ffmpeg's encoder defaults: intensity stereo, PNS and TNS on.  Streams meant
# to exercise one tool switch the others off explicitly; -aac_ms 0 alone does
# not stop M/S while intensity stereo is on, so M/S-free streams also say
# -aac_is 0.
#
# References (16-bit, lossless FLAC):
#   <name>.flac       ffmpeg's decoder: ffmpeg -i x.aac -c:a flac -sample_fmt s16
#   <name>.faad.flac  faad (faad -b 1 -f 2) instead, where ffmpeg's decoder
#                     departs from ISO/IEC 14496-3: it inverts intensity
#                     bands under ms_mask_present 2 and draws independent
#                     noise for noise bands shared by M/S.  faad drops the
#                     first frame, so this reference starts 1024 samples
#                     late.  faad is not usable at 24 kHz and below (it
#                     assumes implicit SBR and doubles the rate).
set -euo pipefail
cd "$(dirname "$0")"

refs_only=0
[ "${1:-}" = "--refs" ] && refs_only=1

FF=(ffmpeg -hide_banner -loglevel error -nostdin -y)
ALSA=/usr/share/sounds/alsa

# Synthetic sources (aevalsrc expressions; %R% is replaced by the rate).
# Two-tone chord per channel with a little noise: ordinary tonal music.
MUSIC_L='0.30*sin(2*PI*220*t)+0.20*sin(2*PI*330*t)+0.08*sin(2*PI*1320*t)+0.03*sin(2*PI*7040*t)+0.003*(random(0)-0.5)'
MUSIC_R='0.30*sin(2*PI*277*t)+0.15*sin(2*PI*440*t)+0.06*sin(2*PI*2217*t)+0.02*sin(2*PI*9000*t)+0.003*(random(1)-0.5)'
# Nearly identical channels: the encoder codes them as mid/side.
MS_L='0.4*sin(2*PI*523*t)+0.2*sin(2*PI*1046*t+1)+0.05*(random(0)-0.5)'
MS_R='0.38*sin(2*PI*523*t)+0.2*sin(2*PI*1046*t+1.1)+0.05*(random(0)-0.5)'
# Wide-band content with correlated high bands: intensity stereo material.
WIDE_L='0.25*sin(2*PI*300*t)+0.2*(random(0)-0.5)+0.1*sin(2*PI*6000*t)+0.08*sin(2*PI*11000*t)'
WIDE_R='0.20*sin(2*PI*450*t)+0.14*(random(0)-0.5)+0.07*sin(2*PI*6000*t)+0.05*sin(2*PI*11000*t)'
# Clicks: 3 ms tone bursts every 200 ms over a quiet bed (short windows).
CLICKS='if(lt(mod(t,0.2),0.003),0.9*sin(2*PI*2500*t),0)+0.02*sin(2*PI*300*t)'
# Castanet-like decaying noise bursts every 230 ms (short windows, TNS).
CASTANET='0.8*exp(-80*mod(t,0.23))*(random(0)*2-1)'
CASTANET_R='0.6*exp(-70*mod(t+0.1,0.23))*(random(1)*2-1)'
# Full-scale square-ish wave that clips on decoding.
LOUD='1.2*sin(2*PI*100*t)/(abs(sin(2*PI*100*t))+0.05)'

aeval() { # aeval EXPR_L [EXPR_R] RATE SECONDS
  if [ $# -eq 4 ]; then
    echo "aevalsrc='$1|$2':s=$3:d=$4"
  else
    echo "aevalsrc='$1':s=$2:d=$3"
  fi
}

ff_lavfi() { # ff_lavfi OUT GRAPH ffmpeg-encoder-options...
  local out=$1 graph=$2
  shift 2
  "${FF[@]}" -f lavfi -i "$graph" -c:a aac "$@" -f adts "$out"
}

ff_file() { # ff_file OUT INPUT ffmpeg-options...
  local out=$1 in=$2
  shift 2
  "${FF[@]}" -i "$in" -c:a aac "$@" -f adts "$out"
}

vo_enc() { # vo_enc OUT WAV BITRATE
  gst-launch-1.0 -q filesrc location="$2" ! wavparse ! audioconvert ! \
    voaacenc bitrate="$3" ! audio/mpeg,stream-format=adts ! \
    filesink location="$1" >/dev/null
}

make_streams() {
  local tmp
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  local plain=(-aac_pns 0 -aac_is 0)

  # Rates and channel counts, tonal material, no PNS or intensity.
  ff_lavfi sine_mono_44100.aac "sine=frequency=440:sample_rate=44100:duration=1" \
    -b:a 64k "${plain[@]}"
  ff_lavfi music_stereo_44100.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 44100 0.8)" \
    -b:a 128k "${plain[@]}"
  ff_lavfi music_stereo_48000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 48000 0.8)" \
    -b:a 96k "${plain[@]}"
  ff_lavfi music_stereo_96000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 96000 0.5)" \
    -b:a 128k "${plain[@]}"
  ff_lavfi music_mono_88200.aac "$(aeval "$MUSIC_L" 88200 0.6)" \
    -b:a 64k "${plain[@]}"
  ff_lavfi music_stereo_64000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 64000 0.5)" \
    -b:a 96k "${plain[@]}"
  ff_lavfi music_mono_32000.aac "$(aeval "$MUSIC_L" 32000 1)" \
    -b:a 32k "${plain[@]}"
  ff_lavfi music_stereo_24000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 24000 1)" \
    -b:a 48k "${plain[@]}"
  ff_lavfi music_stereo_22050.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 22050 1)" \
    -b:a 48k "${plain[@]}"
  ff_lavfi music_mono_16000.aac "$(aeval "$MUSIC_L" 16000 1)" \
    -b:a 24k "${plain[@]}"
  ff_lavfi music_mono_12000.aac "$(aeval "$MUSIC_L" 12000 1)" \
    -b:a 16k "${plain[@]}"
  ff_lavfi music_stereo_11025.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 11025 1)" \
    -b:a 24k "${plain[@]}"
  ff_file speech_mono_8000.aac "$ALSA/Front_Center.wav" -ar 8000 \
    -b:a 16k "${plain[@]}"
  ff_file speech_mono_48000.aac "$ALSA/Rear_Center.wav" -t 1 \
    -b:a 64k "${plain[@]}"
  "${FF[@]}" -i "$ALSA/Front_Left.wav" -i "$ALSA/Front_Right.wav" \
    -filter_complex "[0:a][1:a]amerge=inputs=2,atrim=0:0.8[a]" -map "[a]" \
    -c:a aac -b:a 96k "${plain[@]}" -f adts speech_stereo_48000.aac
  ff_lavfi loud_mono_44100.aac "$(aeval "$LOUD" 44100 0.5)" \
    -b:a 96k "${plain[@]}"

  # Silence, then a tone: frames without any coded band.
  ff_lavfi silence_tone_mono_44100.aac \
    "$(aeval "if(lt(t,0.4),0,0.5*sin(2*PI*440*t))" 44100 0.8)" \
    -b:a 64k "${plain[@]}"
  # Loud white noise at 512 kb/s: frames of up to 1400 bytes, many escapes.
  "${FF[@]}" -f lavfi \
    -i "anoisesrc=color=white:sample_rate=48000:duration=0.25:amplitude=0.5:seed=9" \
    -f lavfi \
    -i "anoisesrc=color=white:sample_rate=48000:duration=0.25:amplitude=0.5:seed=10" \
    -filter_complex "[0:a][1:a]amerge=inputs=2[a]" -map "[a]" \
    -c:a aac -b:a 512k "${plain[@]}" -f adts highrate_stereo_48000.aac

  # Transients: short windows without TNS, then the same with TNS.
  ff_lavfi clicks_mono_44100.aac "$(aeval "$CLICKS" 44100 1)" \
    -b:a 64k "${plain[@]}" -aac_tns 0
  ff_lavfi castanet_stereo_44100_notns.aac \
    "$(aeval "$CASTANET" "$CASTANET_R" 44100 0.7)" -b:a 96k "${plain[@]}" -aac_tns 0
  ff_lavfi castanet_stereo_44100_tns.aac \
    "$(aeval "$CASTANET" "$CASTANET_R" 44100 0.7)" -b:a 96k "${plain[@]}" -aac_tns 1
  ff_file speech_tns_mono_48000.aac "$ALSA/Front_Center.wav" -t 1 \
    -b:a 32k "${plain[@]}" -aac_tns 1

  # Stereo tools.
  ff_lavfi ms_stereo_44100.aac "$(aeval "$MS_L" "$MS_R" 44100 0.7)" \
    -b:a 96k -aac_pns 0 -aac_is 0 -aac_ms 1
  ff_lavfi is_stereo_48000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 48000 1)" \
    -b:a 32k -aac_pns 0 -aac_is 1
  # Intensity stereo under ms_mask_present 2 (judged against faad).
  ff_lavfi is_ms_all_stereo_44100.aac "$(aeval "$WIDE_L" "$WIDE_R" 44100 1)" \
    -b:a 40k -aac_pns 0 -aac_is 1 -aac_ms 1

  # Perceptual noise substitution (compared by band energy only).
  ff_lavfi pns_mono_44100.aac \
    "anoisesrc=color=pink:sample_rate=44100:duration=1:amplitude=0.3:seed=7" \
    -b:a 24k -aac_pns 1 -aac_is 0
  local noise2=(-f lavfi
    -i "anoisesrc=color=pink:sample_rate=48000:duration=1:amplitude=0.3:seed=3"
    -f lavfi
    -i "anoisesrc=color=pink:sample_rate=48000:duration=1:amplitude=0.2:seed=4")
  "${FF[@]}" "${noise2[@]}" \
    -filter_complex "[0:a][1:a]amerge=inputs=2[a]" -map "[a]" \
    -c:a aac -b:a 40k -aac_pns 1 -aac_is 0 -f adts pns_stereo_48000.aac
  # Noise in both channels of M/S bands: one shared noise vector (judged
  # against faad: ffmpeg's decoder draws independent noise there).
  "${FF[@]}" "${noise2[@]}" -filter_complex \
    "[0:a][1:a]amerge=inputs=2,pan=stereo|c0=0.8*c0+0.2*c1|c1=0.7*c0+0.3*c1[a]" \
    -map "[a]" -c:a aac -b:a 40k -aac_pns 1 -aac_is 0 -aac_ms 1 \
    -f adts pns_shared_stereo_48000.aac

  # A program configuration element in the first frame.
  ff_lavfi pce_stereo_48000.aac "$(aeval "$MUSIC_L" "$MUSIC_R" 48000 0.4)" \
    -b:a 64k "${plain[@]}" -aac_pce 1

  # gstreamer's voaacenc: another encoder's choices of windows and books.
  if gst-inspect-1.0 voaacenc >/dev/null 2>&1; then
    "${FF[@]}" -i "$ALSA/Front_Right.wav" -ar 16000 "$tmp/speech16.wav"
    vo_enc vo_speech_mono_16000.aac "$tmp/speech16.wav" 24000
    "${FF[@]}" -f lavfi -i "$(aeval "$CASTANET" "$CASTANET_R" 44100 0.7)" \
      -c:a pcm_s16le "$tmp/cast.wav"
    vo_enc vo_castanet_stereo_44100.aac "$tmp/cast.wav" 96000
  fi

  # Spliced from the streams above (adts_tool.py): two single channel
  # elements per frame (dual mono, element order swapped every other
  # frame), a data stream element after the pair of every frame.
  python3 adts_tool.py dual-mono sine_mono_44100.aac clicks_mono_44100.aac \
    dual_mono_44100.aac
  python3 adts_tool.py insert-dse music_stereo_44100.aac dse_stereo_44100.aac
  # Pulse data (which neither encoder writes) in the long-window channels;
  # ffmpeg and faad decode these alike.
  python3 adts_tool.py insert-pulses sine_mono_44100.aac pulse_mono_44100.aac
  python3 adts_tool.py insert-pulses music_stereo_48000.aac \
    pulse_stereo_48000.aac
  # Dynamic range information (which neither encoder writes) in a fill
  # element of every frame: one record for both channels with a program
  # reference level, and two records for one channel each.
  python3 adts_tool.py insert-drc music_stereo_44100.aac drc_stereo_44100.aac \
    single
  python3 adts_tool.py insert-drc music_stereo_48000.aac \
    drc_split_stereo_48000.aac split
  # The ADTS CRC (which neither encoder writes) over single channels with
  # short windows, pairs with and without common window, a PCE and DSEs.
  python3 adts_tool.py protect speech_mono_8000.aac crc_speech_mono_8000.aac
  python3 adts_tool.py protect dse_stereo_44100.aac crc_dse_stereo_44100.aac
  python3 adts_tool.py protect castanet_stereo_44100_notns.aac \
    crc_castanet_stereo_44100.aac
  python3 adts_tool.py protect pce_stereo_48000.aac crc_pce_stereo_48000.aac

  # Refusals: Main and LTP profiles, the 7350 Hz rate index, more than two
  # channels (SCE + CPE, 5.1).
  ff_lavfi surround_3ch_48000.aac \
    "$(aeval "$MUSIC_L" 48000 0.2),aformat=channel_layouts=3.0" \
    -b:a 96k "${plain[@]}"
  ff_lavfi surround_6ch_48000.aac \
    "$(aeval "$MUSIC_L" 48000 0.2),aformat=channel_layouts=5.1" \
    -b:a 192k "${plain[@]}"
  ff_lavfi main_profile_44100.aac "sine=frequency=440:sample_rate=44100:duration=0.2" \
    -b:a 48k "${plain[@]}" -profile:a aac_main
  ff_lavfi ltp_profile_44100.aac "sine=frequency=440:sample_rate=44100:duration=0.2" \
    -b:a 48k "${plain[@]}" -profile:a aac_ltp -strict -2
  ff_lavfi rate_7350.aac "sine=frequency=440:sample_rate=7350:duration=0.3" \
    -b:a 12k "${plain[@]}"

  # A stream whose sampling rate changes from 44100 to 48000 Hz.
  ff_lavfi "$tmp/a.aac" "sine=frequency=440:sample_rate=44100:duration=0.5" \
    -b:a 32k "${plain[@]}"
  ff_lavfi "$tmp/b.aac" "sine=frequency=660:sample_rate=48000:duration=0.5" \
    -b:a 32k "${plain[@]}"
  cat "$tmp/a.aac" "$tmp/b.aac" >rate_switch_44100_48000.aac
  cp "$tmp/b.aac" rate_switch_tail_48000.aac
}

# Streams that the decoder must refuse, or whose output the tests derive
# from other streams, have no reference of their own.
no_reference() {
  case $1 in
    main_profile_* | ltp_profile_* | rate_7350* | surround_* | \
      rate_switch_44100_48000* | dual_mono_* | dse_* | crc_* | drc_*)
      return 0
      ;;
  esac
  return 1
}

# Streams where ffmpeg's decoder departs from ISO/IEC 14496-3 (intensity
# stereo under ms_mask_present 2, noise shared by M/S bands) are judged
# against faad only.
faad_reference() {
  case $1 in
    is_ms_all_stereo_* | pns_shared_stereo_*) return 0 ;;
  esac
  return 1
}

make_references() {
  local f name tmp
  tmp=$(mktemp -d)
  for f in *.aac; do
    name=${f%.aac}
    no_reference "$name" && continue
    if faad_reference "$name"; then
      faad -q -b 1 -f 2 -o "$tmp/$name.raw" "$f"
      "${FF[@]}" -f s16le -ar "${name##*_}" -ac 2 -i "$tmp/$name.raw" \
        -c:a flac -compression_level 12 "$name.faad.flac"
    else
      "${FF[@]}" -i "$f" -c:a flac -sample_fmt s16 -compression_level 12 \
        "$name.flac"
    fi
  done
  rm -rf "$tmp"
}

if [ $refs_only -eq 0 ]; then
  rm -f ./*.aac ./*.flac
  make_streams
fi
rm -f ./*.flac
make_references
ls -l ./*.aac ./*.flac | awk '{s += $5} END {print s " bytes in total"}'
