#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
# Compares the PCM of a GStreamer pipeline with the library's.
#
#   same_pcm.py GOT REF FRAME_BYTES exact|trimmed|except=FIRST,COUNT
#
# exact: the two files are equal and not empty.  except=FIRST,COUNT: equal
# in length, and equal but for the COUNT AAC frames (of 1024 samples) from
# frame FIRST on.  trimmed (a container's edit list cut the encoder delay):
# GOT is an exact run of REF that starts within its first two frames and
# misses at most three frames.  FRAME_BYTES is the size of one sample frame
# (all channels).  Exit status 0 when they match.
import sys

got = open(sys.argv[1], 'rb').read()
ref = open(sys.argv[2], 'rb').read()
frame = int(sys.argv[3])
mode = sys.argv[4]
if mode == 'exact':
    sys.exit(0 if got == ref and len(got) > 0 else 1)
if mode.startswith('except='):
    first, count = (int(v) * 1024 * frame for v in mode[7:].split(','))
    same = len(got) == len(ref) > 0 and got[:first] == ref[:first] and \
        got[first + count:] == ref[first + count:]
    sys.exit(0 if same else 1)
samples = 1024 * frame
if len(got) == 0 or len(got) % frame or len(got) < len(ref) - 3 * samples:
    sys.exit(1)
for offset in range(0, 2 * samples + 1, frame):
    if ref[offset:offset + len(got)] == got:
        print("  trimmed: starts at sample %d, %d of %d samples" %
              (offset // frame, len(got) // frame, len(ref) // frame))
        sys.exit(0)
sys.exit(1)
