#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Builds the seed corpora of the fuzz targets from the test streams.

    fuzz/make_corpus.py [tests/streams] [fuzz/corpus]

Every stream gives a few short seeds per target (a handful of frames each,
so that the corpora stay small) in the input formats the targets read
(fuzz/decode_harness.h, fuzz/fuzz_adts_framer.cpp):

  fuzz_adts_decode  configuration bytes + frames: plain, with DRC and 32-bit
                    PCM, with an external channel configuration, and with a
                    data stream element added in front of every frame's
                    elements;
  fuzz_raw_decode   configuration bytes + the stream's rate + its raw data
                    blocks as units, aligned and at bit offsets;
  fuzz_adts_framer  control bytes + stream bytes, clean, with garbage and
                    false syncwords between frames, and cut inside a frame;
  fuzz_component    port settings + operations: ADTS frames, raw and MP4
                    units after a codec configuration, flushes, pause,
                    output reconfiguration, end of stream.

The output is deterministic: the same streams give the same files.
"""
import os
import random
import struct
import sys

RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000,
         12000, 11025, 8000, 7350, 0, 0, 0]


def split_frames(data):
    frames, pos = [], 0
    while pos + 7 <= len(data):
        if data[pos] != 0xFF or (data[pos + 1] & 0xF0) != 0xF0:
            break
        length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (
            data[pos + 5] >> 5)
        if length < 7 or pos + length > len(data):
            break
        frames.append(data[pos:pos + length])
        pos += length
    return frames


def header_bytes(frame):
    return 7 if frame[1] & 1 else 9


def rate_of(frame):
    return RATES[(frame[2] >> 2) & 0xF]


def channel_configuration(frame):
    return ((frame[2] & 1) << 2) | (frame[3] >> 6)


def with_length(frame, length):
    out = bytearray(frame)
    out[3] = (out[3] & 0xFC) | ((length >> 11) & 3)
    out[4] = (length >> 3) & 0xFF
    out[5] = ((length & 7) << 5) | (out[5] & 0x1F)
    return bytes(out)


def with_dse(frame, tag, payload):
    """The frame with a data stream element (no byte alignment) in front of
    its first element: 16 bits plus the payload, so the rest of the block
    keeps its bit positions.  A protected frame's CRC no longer matches,
    which the decoder reports as a warning."""
    count = len(payload)
    element = bytes([0x80 | (tag << 1), min(count, 255)])
    if count >= 255:
        element += bytes([count - 255])
    element += payload
    h = header_bytes(frame)
    out = frame[:h] + element + frame[h:]
    return with_length(out, len(out))


def config(c0=0x10, target=0, ref=0, cut=0, boost=0, dse=0x64, reinit=0,
           ext=0, misc=0):
    return bytes([c0, target, ref, cut, boost, dse, reinit, ext, misc])


def ext_lists_for(frame):
    """c7 for an external configuration matching the stream's usual layout:
    one channel pair (tag 0) for stereo, one single element for mono."""
    if channel_configuration(frame) == 2:
        return 0x01 | 0x04
    return 0x01


def adts_seeds(name, frames):
    seeds = {}
    head, middle = frames[:4], frames[len(frames) // 2:len(frames) // 2 + 3]
    seeds['plain'] = config() + b''.join(head)
    # DRC with levels and factors on either side of their clamps, 32-bit
    # PCM, the large instance, and a re-initialisation every second frame.
    # The portable kernels.
    seeds['drc32'] = config(c0=0x1B, target=100, ref=200, cut=0x40,
                            boost=0xFF, dse=0, reinit=2,
                            misc=0x40) + b''.join(middle)
    seeds['ext'] = config(c0=0x34, ext=ext_lists_for(frames[0]),
                          dse=0x23) + b''.join(head[:3])
    rng = random.Random(name)
    dse_frames = []
    for i, frame in enumerate(head[:3]):
        size = [3, 40, 300][i]
        payload = bytes(rng.randrange(256) for _ in range(size))
        dse_frames.append(with_dse(frame, (i * 5) & 15, payload))
    seeds['dse'] = config(c0=0x11, dse=0x84) + b''.join(dse_frames)
    return seeds


def raw_units(frames, shift):
    out = b''
    for i, frame in enumerate(frames):
        block = frame[header_bytes(frame):]
        k = (shift + i) % 8 if shift else 0
        out += struct.pack('>HB', len(block), k) + block
    return out


def raw_seeds(frames):
    rate = rate_of(frames[0])
    seeds = {}
    seeds['plain'] = config() + struct.pack('>I', rate) + raw_units(
        frames[:4], 0)
    # A caller rate near, not at, the standard one; bit offsets; 32-bit PCM;
    # the portable kernels.
    seeds['offsets'] = config(c0=0x13, target=60, ref=80, cut=0x7F,
                              misc=0x40) + \
        struct.pack('>I', rate + 301) + raw_units(frames[2:5], 3)
    return seeds


def framer_seeds(name, frames):
    rng = random.Random('framer-' + name)
    seeds = {}
    stream = b''.join(frames[:6])
    seeds['clean'] = bytes([0x11, 0, 0, 0]) + stream
    # Garbage between frames, a false syncword inside it, a rejected frame
    # and a final frame cut short; reads of changing sizes.
    dirty = b''
    for i, frame in enumerate(frames[:6]):
        dirty += frame
        if i % 2 == 0:
            dirty += bytes([0xFF, 0xF1]) + bytes(
                rng.randrange(256) for _ in range(rng.randrange(3, 40)))
    last = frames[min(6, len(frames) - 1)]
    dirty += last[:len(last) // 2]
    seeds['dirty'] = bytes([0x5A, 0x00, 0x04, 0]) + dirty
    return seeds


def component_op_buffer(data, flags=0, offset=0, time=0):
    return bytes([0]) + struct.pack('>HBBH', len(data), flags, offset,
                                    time & 0xFFFF) + data


def audio_specific_config(frame):
    index = (frame[2] >> 2) & 0xF
    channels = channel_configuration(frame)
    bits = (2 << 11) | (index << 7) | (channels << 3)
    return struct.pack('>H', bits)


def component_seeds(frames):
    index = (frames[0][2] >> 2) & 0xF
    stereo = 1 if channel_configuration(frames[0]) != 1 else 0
    rate = index | (stereo << 4) | (stereo << 5)
    seeds = {}
    ops = b''.join(component_op_buffer(f, time=i * 23)
                   for i, f in enumerate(frames[:5]))
    ops += component_op_buffer(b'', flags=1)  # end of stream
    seeds['adts'] = bytes([0, rate, 7, 0x05, 0]) + ops
    # Raw access units after a codec configuration, output port enabled only
    # when the format is announced, a flush of the input port on the way.
    blocks = [f[header_bytes(f):] for f in frames[:6]]
    ops = component_op_buffer(audio_specific_config(frames[0]), flags=2)
    ops += b''.join(component_op_buffer(b) for b in blocks[:3])
    ops += bytes([4]) + b''.join(component_op_buffer(b) for b in blocks[3:])
    seeds['raw'] = bytes([2, rate, 7, 0x0A, 3]) + ops
    # MP4 file format units with pause, an output reconfiguration and
    # parameters set while running; buffers filled to capacity.
    ops = component_op_buffer(audio_specific_config(frames[0]), flags=2)
    ops += component_op_buffer(blocks[0]) + bytes([7])
    ops += component_op_buffer(blocks[1]) + bytes([9])
    ops += bytes([8, 3, 0x44]) + component_op_buffer(blocks[2], flags=1)
    seeds['mp4ff'] = bytes([3, rate, 0x0F, 0x0F, 2]) + ops
    return seeds


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), 'wb') as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    streams = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, '..', 'tests', 'streams')
    corpus = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, 'corpus')
    for file in sorted(os.listdir(streams)):
        if not file.endswith('.aac'):
            continue
        with open(os.path.join(streams, file), 'rb') as f:
            frames = split_frames(f.read())
        if len(frames) < 6:
            continue
        stem = file[:-4]
        for kind, data in adts_seeds(stem, frames).items():
            write(os.path.join(corpus, 'fuzz_adts_decode'),
                  '%s-%s' % (stem, kind), data)
        for kind, data in raw_seeds(frames).items():
            write(os.path.join(corpus, 'fuzz_raw_decode'),
                  '%s-%s' % (stem, kind), data)
        for kind, data in framer_seeds(stem, frames).items():
            write(os.path.join(corpus, 'fuzz_adts_framer'),
                  '%s-%s' % (stem, kind), data)
        if rate_of(frames[0]) in RATES[:12]:
            for kind, data in component_seeds(frames).items():
                write(os.path.join(corpus, 'fuzz_component'),
                      '%s-%s' % (stem, kind), data)


if __name__ == '__main__':
    main()
