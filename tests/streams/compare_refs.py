#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Compares ffmpeg's and faad's decoding of ADTS streams (16-bit PCM).

  compare_refs.py STREAM.aac...

faad is run as a black box (faad -b 1 -f 2) and skips the first frame, so
its output is matched against ffmpeg's from sample 1024 on; faad writes mono
as two equal channels, of which the first is used.  Rates of 24 kHz and
below are skipped: faad decodes them as implicit SBR at twice the rate.
Prints the RMS and largest difference in LSB per stream.
"""
import math
import os
import subprocess
import sys
import tempfile


def pcm16(path):
    data = open(path, "rb").read()
    return memoryview(data).cast("h")


def adts_info(path):
    d = open(path, "rb").read(7)
    rates = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000,
             12000, 11025, 8000, 7350]
    rate = rates[(d[2] >> 2) & 15]
    channels = ((d[2] & 1) << 2) | (d[3] >> 6)
    return rate, channels


def decode_ffmpeg(stream, out):
    subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "quiet", "-nostdin",
                    "-y", "-i", stream, "-c:a", "pcm_s16le", "-f", "s16le",
                    out], check=True)
    probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0",
                            "-show_entries", "stream=channels", "-of",
                            "csv=p=0", stream], check=True,
                           capture_output=True, text=True)
    return int(probe.stdout.strip())


def main():
    with tempfile.TemporaryDirectory() as tmp:
        for stream in sys.argv[1:]:
            rate, _ = adts_info(stream)
            name = os.path.basename(stream)
            if rate <= 24000:
                print(f"{name}: skipped ({rate} Hz, faad assumes SBR)")
                continue
            ff_out = os.path.join(tmp, "ff.s16")
            fa_out = os.path.join(tmp, "faad.s16")
            try:
                channels = decode_ffmpeg(stream, ff_out)
                subprocess.run(["faad", "-q", "-b", "1", "-f", "2", "-o",
                                fa_out, stream], check=True,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            except (subprocess.CalledProcessError, ValueError):
                print(f"{name}: not decoded by both")
                continue
            ff, fa = pcm16(ff_out), pcm16(fa_out)
            fa_step = 2  # faad writes two channels even for mono
            worst, total, count = 0, 0, 0
            frames = min(len(ff) // channels - 1024, len(fa) // fa_step)
            for c in range(channels):
                for n in range(frames):
                    d = ff[(n + 1024) * channels + c] - fa[n * fa_step + c]
                    worst = max(worst, abs(d))
                    total += d * d
                    count += 1
            rms = math.sqrt(total / count) if count else 0.0
            print(f"{name}: rms {rms:.4f} LSB, max {worst} LSB, "
                  f"{count} samples")


if __name__ == "__main__":
    main()
