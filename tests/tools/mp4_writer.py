# SPDX-License-Identifier: BSD-2-Clause
"""Writes small ISO base media files (MP4/M4A) around AAC raw_data_blocks,
for the container tests of aacdec: an AudioSpecificConfig of the test's
choosing (a PCE, SBR signalling, other object types), an edit list, an
iTunSMPB tag, the movie box before or after the media data, and fragments.
Box layout follows ISO/IEC 14496-12 and 14496-14.

    from mp4_writer import Mp4, adts_frames, asc
"""
import struct

RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000,
         12000, 11025, 8000, 7350]


def box(kind, *parts):
    payload = b"".join(parts)
    return struct.pack(">I4s", 8 + len(payload), kind.encode()) + payload


def full_box(kind, version, flags, *parts):
    return box(kind, struct.pack(">I", (version << 24) | flags), *parts)


def adts_frames(data):
    """The raw_data_blocks of an ADTS stream, and its rate index and
    channel configuration."""
    frames, pos, index, channels = [], 0, 0, 0
    while pos + 7 <= len(data):
        length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (
            data[pos + 5] >> 5)
        header = 7 if data[pos + 1] & 1 else 9
        index = (data[pos + 2] >> 2) & 0xF
        channels = ((data[pos + 2] & 1) << 2) | (data[pos + 3] >> 6)
        frames.append(data[pos + header:pos + length])
        pos += length
    return frames, index, channels


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, count):
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]
        return self

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)
        return self

    def bytes(self):
        self.align()
        return bytes(int("".join(map(str, self.bits[i:i + 8])), 2)
                     for i in range(0, len(self.bits), 8))


def asc(object_type, index, channels, pce_front=None, sbr_index=None,
        sync_sbr_index=None):
    """An AudioSpecificConfig.  pce_front: a list of (is_cpe, tag) that a
    program_config_element lists as front elements (channels must be 0);
    sbr_index: an HE-AAC configuration (object type 5) with this extension
    rate index; sync_sbr_index: SBR signalled after the core's
    configuration (syncExtensionType 0x2B7)."""
    b = Bits()
    if sbr_index is not None:
        b.put(5, 5).put(index, 4).put(channels, 4).put(sbr_index, 4)
        b.put(object_type, 5)
    else:
        b.put(object_type, 5).put(index, 4).put(channels, 4)
    b.put(0, 1).put(0, 1).put(0, 1)  # frame length 1024, no core coder
    if pce_front is not None:
        b.put(0, 4).put(1, 2).put(index, 4)  # tag 0, LC, rate
        b.put(len(pce_front), 4).put(0, 4).put(0, 4).put(0, 2).put(0, 3)
        b.put(0, 4).put(0, 1).put(0, 1).put(0, 1)
        for is_cpe, tag in pce_front:
            b.put(is_cpe, 1).put(tag, 4)
        b.align().put(0, 8)  # no comment
    if sync_sbr_index is not None:
        b.put(0x2B7, 11).put(5, 5).put(1, 1).put(sync_sbr_index, 4)
    return b.bytes()


def descriptor(tag, body):
    return bytes([tag, 0x80, 0x80, 0x80, len(body)]) + body


def esds(config, object_type_indication=0x40):
    decoder = bytes([object_type_indication, 0x15, 0, 0x18, 0]) + struct.pack(
        ">II", 128000, 128000) + descriptor(5, config)
    es = struct.pack(">HB", 1, 0) + descriptor(4, decoder) + descriptor(
        6, b"\x02")
    return full_box("esds", 0, 0, descriptor(3, es))


class Mp4:
    """An audio-only MP4.  Fields may be changed before write()."""

    def __init__(self, frames, config, rate, channels):
        self.frames = list(frames)
        self.config = config
        self.rate = rate              # media timescale and entry rate
        self.entry_rate = rate
        self.channels = channels
        self.object_type_indication = 0x40
        self.entry_type = "mp4a"
        self.edit = None              # (media_time, segment_duration)
        self.movie_timescale = 1000
        self.smpb = None              # (priming, padding, count)
        self.moov_first = True
        self.fragments = 0            # samples per fragment, 0: none
        self.chunk = 8                # samples per chunk
        self.stsz_count = None        # overrides the sample count
        self.chunk_offset_shift = 0   # added to every chunk offset

    def _stbl(self, offsets):
        frames = [] if self.fragments else self.frames
        entry = box(self.entry_type, b"\0" * 6, struct.pack(">H", 1),
                    b"\0" * 8, struct.pack(">HHHHI", self.channels, 16, 0, 0,
                                           self.entry_rate << 16),
                    esds(self.config, self.object_type_indication))
        stsd = full_box("stsd", 0, 0, struct.pack(">I", 1), entry)
        stts = full_box("stts", 0, 0, struct.pack(">III", 1, len(frames),
                                                  1024))
        count = len(frames) if self.stsz_count is None else self.stsz_count
        stsz = full_box("stsz", 0, 0, struct.pack(">II", 0, count),
                        b"".join(struct.pack(">I", len(f)) for f in frames))
        entries = [(1, self.chunk)]
        if frames and len(frames) % self.chunk:
            entries.append((len(offsets), len(frames) % self.chunk))
        if len(offsets) == 1:
            entries = [(1, len(frames))]
        stsc = full_box("stsc", 0, 0, struct.pack(">I", len(entries)),
                        b"".join(struct.pack(">III", first, count, 1)
                                 for first, count in entries))
        stco = full_box("stco", 0, 0, struct.pack(">I", len(offsets)),
                        b"".join(struct.pack(">I", o + self.chunk_offset_shift)
                                 for o in offsets))
        return box("stbl", stsd, stts, stsc, stsz, stco)

    def _moov(self, offsets):
        duration = len(self.frames) * 1024
        mvhd = full_box("mvhd", 0, 0, struct.pack(
            ">IIII", 0, 0, self.movie_timescale,
            duration * self.movie_timescale // self.rate), b"\0" * 80)
        tkhd = full_box("tkhd", 0, 7, struct.pack(">IIII", 0, 0, 1, 0),
                        b"\0" * 64)
        mdhd = full_box("mdhd", 0, 0, struct.pack(">IIIIHH", 0, 0, self.rate,
                                                  duration, 0x55C4, 0))
        hdlr = full_box("hdlr", 0, 0, struct.pack(">I4s", 0, b"soun"),
                        b"\0" * 12, b"SoundHandler\0")
        minf = box("minf", full_box("smhd", 0, 0, b"\0" * 4),
                   self._stbl(offsets))
        trak_parts = [tkhd]
        if self.edit is not None:
            media_time, segment = self.edit
            elst = full_box("elst", 0, 0, struct.pack(">IIiI", 1, segment,
                                                      media_time, 0x10000))
            trak_parts.append(box("edts", elst))
        trak_parts.append(box("mdia", mdhd, hdlr, minf))
        parts = [mvhd, box("trak", *trak_parts)]
        if self.fragments:
            trex = full_box("trex", 0, 0, struct.pack(">IIIII", 1, 1, 1024, 0,
                                                      0))
            parts.append(box("mvex", trex))
        if self.smpb is not None:
            priming, padding, count = self.smpb
            text = " 00000000 %08X %08X %016X 00000000 00000000" % (
                priming, padding, count)
            item = box("----", full_box("mean", 0, 0, b"com.apple.iTunes"),
                       full_box("name", 0, 0, b"iTunSMPB"),
                       box("data", struct.pack(">II", 1, 0), text.encode()))
            meta = full_box("meta", 0, 0, full_box(
                "hdlr", 0, 0, struct.pack(">I4s", 0, b"mdir"), b"\0" * 13),
                box("ilst", item))
            parts.append(box("udta", meta))
        return box("moov", *parts)

    def _fragments(self, start):
        out = b""
        for first in range(0, len(self.frames), self.fragments):
            run = self.frames[first:first + self.fragments]
            # tfhd: default-base-is-moof; trun: data offset and sizes.
            tfhd = full_box("tfhd", 0, 0x20000, struct.pack(">I", 1))
            tfdt = full_box("tfdt", 1, 0, struct.pack(">Q", first * 1024))

            def trun(data_offset):
                return full_box("trun", 0, 0x201, struct.pack(
                    ">Ii", len(run), data_offset), b"".join(
                        struct.pack(">I", len(f)) for f in run))
            probe = box("moof", full_box("mfhd", 0, 0, struct.pack(">I", 1)),
                        box("traf", tfhd, tfdt, trun(0)))
            moof = box("moof", full_box("mfhd", 0, 0, struct.pack(">I", 1)),
                       box("traf", tfhd, tfdt, trun(len(probe) + 8)))
            out += moof + box("mdat", b"".join(run))
        return out

    def write(self, path=None):
        ftyp = box("ftyp", b"M4A ", struct.pack(">I", 0), b"M4A mp42isom")
        data = b"".join(self.frames)
        if self.fragments:
            moov = self._moov([])
            out = ftyp + moov + self._fragments(len(ftyp) + len(moov))
        else:
            def offsets(base):
                result, pos = [], base
                for i in range(0, len(self.frames), self.chunk):
                    result.append(pos)
                    pos += sum(len(f) for f in self.frames[i:i + self.chunk])
                return result
            if self.moov_first:
                size = len(self._moov(offsets(0)))
                moov = self._moov(offsets(len(ftyp) + size + 8))
                out = ftyp + moov + box("mdat", data)
            else:
                moov = self._moov(offsets(len(ftyp) + 8))
                out = ftyp + box("mdat", data) + moov
        if path is not None:
            with open(path, "wb") as f:
                f.write(out)
        return out
