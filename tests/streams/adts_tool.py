#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""Looks inside ADTS AAC-LC streams and splices new test streams from them.

  adts_tool.py describe STREAM...       tools used per stream (coverage)
  adts_tool.py dual-mono A B OUT        two mono streams -> two SCEs a frame
  adts_tool.py insert-dse IN OUT        a data stream element in every frame
  adts_tool.py insert-pulses IN OUT     pulse data in long-window channels
  adts_tool.py insert-drc IN OUT MODE   dynamic range information (single,
                                        split) in every frame
  adts_tool.py protect IN OUT           the same frames with an ADTS CRC

A plain bit-level walker of raw_data_block() (ISO/IEC 13818-7): it decodes
just enough (section data, scale factors, Huffman codewords) to find where
each syntax element starts and ends.  Spliced streams are exact: every
element's bits are copied unchanged, only the element_instance_tag of a
single channel element may be rewritten.  The codebooks and band tables are
read from decoder/tables/data.
"""
import collections
import os
import sys

TABLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "decoder", "tables", "data")

RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000,
         12000, 11025, 8000, 7350]
LONG_TABLE = ["96", "96", "64", "48", "48", "32", "24", "24", "16", "16",
              "16", "8"]
SHORT_TABLE = ["96", "96", "64", "48", "48", "48", "24", "24", "16", "16",
               "16", "8"]
SCE, CPE, CCE, LFE, DSE, PCE, FIL, END = range(8)
UNSIGNED_BOOKS = (3, 4, 7, 8, 9, 10, 11)


def load_tables():
    books = collections.defaultdict(dict)
    with open(os.path.join(TABLES, "huffman_codebooks.tsv")) as f:
        next(f)
        for line in f:
            book, _, length, code, _, values = line.rstrip("\n").split("\t")
            books[book][(int(length), int(code, 16))] = tuple(
                int(v) for v in values.split(","))
    bands = {}
    with open(os.path.join(TABLES, "scale_factor_bands.tsv")) as f:
        next(f)
        for line in f:
            table, window, _, offsets = line.rstrip("\n").split("\t")
            bands[(table, window)] = [int(v) for v in offsets.split(",")]
    return books, bands


BOOKS, BANDS = load_tables()


class Bits:
    def __init__(self, data, bit=0):
        self.data, self.pos = data, bit

    def get(self, n):
        v = 0
        for _ in range(n):
            if self.pos >> 3 >= len(self.data):
                raise EOFError("read past the end of the frame")
            v = (v << 1) | ((self.data[self.pos >> 3] >> (7 - (self.pos & 7)))
                            & 1)
            self.pos += 1
        return v

    def huffman(self, book):
        table, code = BOOKS[book], 0
        for length in range(1, 20):
            code = (code << 1) | self.get(1)
            if (length, code) in table:
                return table[(length, code)]
        raise ValueError("no codeword of book " + book)

    def align(self, start):
        self.pos += (-(self.pos - start)) % 8


class Walker:
    """Walks one raw_data_block, counting tools in `stats`."""

    def __init__(self, rate_index, stats):
        self.rate_index, self.stats = rate_index, stats
        self.pulse_flags = []  # (bit of pulse_data_present, ics_info) per ICS
        self.second_streams = []  # first bit of each pair's second stream

    def ics_info(self, r):
        r.get(1)
        sequence, shape = r.get(2), r.get(1)
        self.stats["window_sequence_%d" % sequence] += 1
        self.stats["window_shape_%d" % shape] += 1
        if sequence == 2:
            max_sfb, grouping = r.get(4), r.get(7)
            groups = [1]
            for i in range(6, -1, -1):
                if (grouping >> i) & 1:
                    groups[-1] += 1
                else:
                    groups.append(1)
            offsets = BANDS[(SHORT_TABLE[self.rate_index] + "kHz", "short")]
        else:
            max_sfb, groups = r.get(6), [1]
            if r.get(1):
                raise ValueError("prediction data")
            offsets = BANDS[(LONG_TABLE[self.rate_index] + "kHz", "long")]
        return {"sequence": sequence, "max_sfb": max_sfb, "groups": groups,
                "offsets": offsets}

    def sections(self, r, info):
        bits = 3 if info["sequence"] == 2 else 5
        escape = (1 << bits) - 1
        books = []
        for _ in info["groups"]:
            row, band = [], 0
            while band < info["max_sfb"]:
                book, length = r.get(4), 0
                if book == 12:
                    raise ValueError("reserved codebook 12")
                while True:
                    step = r.get(bits)
                    length += step
                    if step != escape:
                        break
                row += [(book, band + j) for j in range(length)]
                band += length
            books.append(row)
        return books

    def ics(self, r, info, ms_mask):
        r.get(8)
        if info is None:
            info = self.ics_info(r)
        books = self.sections(r, info)
        first_noise = True
        for row in books:
            for book, _ in row:
                if book == 0:
                    continue
                if book in (14, 15):
                    r.huffman("scl")
                    self.stats["intensity_bands_ms_mask_%d" % ms_mask] += 1
                elif book == 13:
                    if first_noise:
                        r.get(9)
                        first_noise = False
                    else:
                        r.huffman("scl")
                    self.stats["noise_bands"] += 1
                else:
                    r.huffman("scl")
        short = info["sequence"] == 2
        self.pulse_flags.append((r.pos, info))
        if r.get(1):
            pulses = r.get(2) + 1
            r.get(6)
            r.get(9 * pulses)
            self.stats["pulse_data"] += 1
        if r.get(1):
            self.stats["tns_data"] += 1
            for _ in range(8 if short else 1):
                filters = r.get(1 if short else 2)
                resolution = r.get(1) if filters else 0
                for _ in range(filters):
                    r.get(4 if short else 6)
                    order = r.get(3 if short else 5)
                    if order:
                        r.get(1)
                        compress = r.get(1)
                        r.get(order * (resolution + 3 - compress))
        if r.get(1):
            raise ValueError("gain control data")
        offsets = info["offsets"]
        for g, row in enumerate(books):
            for book, band in row:
                if book in (0, 13, 14, 15):
                    continue
                lines = info["groups"][g] * (offsets[band + 1] - offsets[band])
                for _ in range(lines // (4 if book < 5 else 2)):
                    values = r.huffman(str(book))
                    if book in UNSIGNED_BOOKS:
                        r.get(sum(1 for v in values if v))
                    if book == 11:
                        for v in values:
                            if v == 16:
                                n = 4
                                while r.get(1):
                                    n += 1
                                r.get(n)
                                self.stats["escape_values"] += 1
        return info, books

    def pce(self, r, start):
        r.get(2 + 4)
        front, side, back = r.get(4), r.get(4), r.get(4)
        lfe, assoc, cc = r.get(2), r.get(3), r.get(4)
        if r.get(1):
            r.get(4)
        if r.get(1):
            r.get(4)
        if r.get(1):
            r.get(3)
        r.get(5 * (front + side + back) + 4 * lfe + 4 * assoc + 5 * cc)
        r.align(start)
        r.get(8 * r.get(8))

    def element(self, r, start):
        """Reads one element; returns (id, tag, first bit, end bit)."""
        begin = r.pos
        eid = r.get(3)
        if eid == END:
            return eid, 0, begin, r.pos
        tag = r.get(4)
        self.stats[["SCE", "CPE", "CCE", "LFE", "DSE", "PCE", "FIL"][eid]] += 1
        if eid in (SCE, LFE):
            self.ics(r, None, 0)
        elif eid == CPE:
            if r.get(1):
                info = self.ics_info(r)
                ms = r.get(2)
                self.stats["ms_mask_present_%d" % ms] += 1
                if ms == 1:
                    r.get(info["max_sfb"] * len(info["groups"]))
                _, left = self.ics(r, info, ms)
                self.second_streams.append(r.pos)
                _, right = self.ics(r, info, ms)
                for lrow, rrow in zip(left, right):
                    for (lb, _), (rb, _) in zip(lrow, rrow):
                        if lb == 13 and rb == 13 and ms == 2:
                            self.stats["noise_bands_shared_ms_all"] += 1
            else:
                self.stats["independent_pairs"] += 1
                self.ics(r, None, 0)
                self.second_streams.append(r.pos)
                self.ics(r, None, 0)
        elif eid == DSE:
            align = r.get(1)
            count = r.get(8)
            if count == 255:
                count += r.get(8)
            if align:
                r.align(start)
            r.get(8 * count)
        elif eid == FIL:
            count = tag
            if count == 15:
                count += r.get(8) - 1
            r.get(8 * count)
        elif eid == PCE:
            self.pce(r, start)
        else:
            raise ValueError("coupling channel element")
        return eid, tag, begin, r.pos


def frames(data):
    pos = 0
    while pos + 7 <= len(data):
        length = ((data[pos + 3] & 3) << 11) | (data[pos + 4] << 3) | (
            data[pos + 5] >> 5)
        yield data[pos:pos + length]
        pos += length


def header_bytes(frame):
    return 7 if frame[1] & 1 else 9


def walk(frame, stats=None):
    """The elements of one ADTS frame, (id, tag, first bit, end bit), and
    the walker that read them."""
    stats = collections.Counter() if stats is None else stats
    start = 8 * header_bytes(frame)
    r = Bits(frame, start)
    walker = Walker((frame[2] >> 2) & 15, stats)
    found = []
    while True:
        e = walker.element(r, start)
        found.append(e)
        if e[0] == END:
            break
    if (r.pos + 7) // 8 != len(frame):
        raise ValueError("frame length mismatch")
    return found, walker


def elements(frame, stats=None):
    return walk(frame, stats)[0]


def describe(paths):
    for path in paths:
        data = open(path, "rb").read()
        stats, count = collections.Counter(), 0
        for frame in frames(data):
            count += 1
            stats["profile_%d" % (frame[2] >> 6)] += 1
            try:
                elements(frame, stats)
            except (ValueError, EOFError, KeyError, IndexError) as e:
                stats["not walked: %s" % e] += 1
        items = ", ".join("%s %d" % kv for kv in sorted(stats.items()))
        print("%s: %d frames; %s" % (os.path.basename(path), count, items))


class BitString:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        self.bits += [(value >> (n - 1 - i)) & 1 for i in range(n)]

    def copy(self, frame, begin, end):
        for p in range(begin, end):
            self.bits.append((frame[p >> 3] >> (7 - (p & 7))) & 1)

    def to_bytes(self):
        bits = self.bits + [0] * (-len(self.bits) % 8)
        return bytes(sum(b << (7 - i) for i, b in enumerate(bits[k:k + 8]))
                     for k in range(0, len(bits), 8))


def adts_frame(template, channel_configuration, payload):
    """An ADTS header like the template's, without CRC, for the payload."""
    h = bytearray(template[:7])
    h[1] |= 1  # protection_absent
    length = 7 + len(payload)
    h[2] = (h[2] & 0xFE) | (channel_configuration >> 2)
    h[3] = ((channel_configuration & 3) << 6) | (h[3] & 0x3C) | (length >> 11)
    h[4] = (length >> 3) & 0xFF
    h[5] = ((length & 7) << 5) | (h[5] & 0x1F)
    return bytes(h) + payload


def copy_elements(out, frame, retag=None):
    """Copies every element but END; an SCE may get a new tag."""
    for eid, tag, begin, end in elements(frame):
        if eid == END:
            continue
        if eid == SCE and retag is not None:
            out.put(SCE, 3)
            out.put(retag, 4)
            out.copy(frame, begin + 7, end)
        else:
            out.copy(frame, begin, end)


def dual_mono(path_a, path_b, out_path):
    """Frame i holds the SCE of stream A (tag 0) and of stream B (tag 1);
    every odd frame puts B's element first, which must not move it."""
    a = list(frames(open(path_a, "rb").read()))
    b = list(frames(open(path_b, "rb").read()))
    if len(a) != len(b) or a[0][2] != b[0][2]:
        raise SystemExit("dual-mono: streams differ in frames or rate")
    out = bytearray()
    for i, (fa, fb) in enumerate(zip(a, b)):
        bits = BitString()
        order = [(fa, 0), (fb, 1)] if i % 2 == 0 else [(fb, 1), (fa, 0)]
        for frame, tag in order:
            copy_elements(bits, frame, retag=tag)
        bits.put(END, 3)
        out += adts_frame(fa, 0, bits.to_bytes())
    open(out_path, "wb").write(out)


def insert_dse(path, out_path):
    """After the first element of frame i: a DSE with tag 5, the byte
    alignment flag set and the payload "frame <i>"; PCM must not change."""
    out = bytearray()
    for i, frame in enumerate(frames(open(path, "rb").read())):
        found = elements(frame)
        bits = BitString()
        for n, (eid, tag, begin, end) in enumerate(found):
            if eid == END:
                break
            bits.copy(frame, begin, end)
            if n == 0:
                payload = ("frame %d" % i).encode()
                bits.put(DSE, 3)
                bits.put(5, 4)
                bits.put(1, 1)
                bits.put(len(payload), 8)
                bits.put(0, -len(bits.bits) % 8)  # the raw block is aligned
                for byte in payload:
                    bits.put(byte, 8)
        bits.put(END, 3)
        channel_configuration = ((frame[2] & 1) << 2) | (frame[3] >> 6)
        out += adts_frame(frame, channel_configuration, bits.to_bytes())
    open(out_path, "wb").write(out)


def insert_pulses(path, out_path):
    """Pulse data in every long-window channel stream that has none: frame i
    gets 1 + i % 4 pulses from band 10 + i % 5 on, offsets and amplitudes
    from a fixed pattern (amplitudes 1 to 4, small enough not to clip)."""
    out = bytearray()
    for i, frame in enumerate(frames(open(path, "rb").read())):
        found, walker = walk(frame)
        start = 8 * header_bytes(frame)
        end = found[-1][3]  # after END
        bits, pos = BitString(), start
        for flag, info in walker.pulse_flags:
            bits.copy(frame, pos, flag)
            present = (frame[flag >> 3] >> (7 - (flag & 7))) & 1
            if info["sequence"] == 2 or present:
                pos = flag
                continue
            count = 1 + i % 4
            bits.put(1, 1)
            bits.put(count - 1, 2)
            bits.put(10 + i % 5, 6)
            for k in range(count):
                bits.put((7 * k + 3 * i) % 32, 5)
                bits.put(1 + (5 * k + i) % 4, 4)
            pos = flag + 1
        bits.copy(frame, pos, end)
        channel_configuration = ((frame[2] & 1) << 2) | (frame[3] >> 6)
        out += adts_frame(frame, channel_configuration, bits.to_bytes())
    open(out_path, "wb").write(out)


def drc_payload(bits, sign, control, exclude=None, prog_ref_level=None):
    """One extension_payload of type EXT_DYNAMIC_RANGE: dynamic_range_info()
    with one band, optionally excluding channels (7 mask bits) and carrying
    a program reference level; 3 or 4 bytes."""
    bits.put(11, 4)  # extension_type
    bits.put(0, 1)  # pce_tag_present
    bits.put(exclude is not None, 1)
    if exclude is not None:
        bits.put(exclude, 7)
        bits.put(0, 1)  # additional_excluded_chns
    bits.put(0, 1)  # drc_bands_present
    bits.put(prog_ref_level is not None, 1)
    if prog_ref_level is not None:
        bits.put(prog_ref_level, 7)
        bits.put(0, 1)
    bits.put(sign, 1)
    bits.put(control, 7)


def insert_drc(path, out_path, mode):
    """A fill element with dynamic range information before END of every
    frame.  single: one record, cut 24 (a factor 1/2 at full cut) and
    prog_ref_level 80.  split: two records in one fill element, cut 12 for
    the first channel (the second excluded) and boost 12 for the second
    (the first excluded)."""
    out = bytearray()
    for frame in frames(open(path, "rb").read()):
        found = elements(frame)
        bits = BitString()
        for eid, _, begin, end in found[:-1]:
            bits.copy(frame, begin, end)
        fill = BitString()
        if mode == "single":
            drc_payload(fill, 1, 24, prog_ref_level=80)
        elif mode == "split":
            drc_payload(fill, 1, 12, exclude=0b0100000)
            drc_payload(fill, 0, 12, exclude=0b1000000)
        else:
            raise SystemExit("insert-drc: mode single or split")
        bits.put(FIL, 3)
        bits.put(len(fill.bits) // 8, 4)
        bits.bits += fill.bits
        bits.put(END, 3)
        channel_configuration = ((frame[2] & 1) << 2) | (frame[3] >> 6)
        out += adts_frame(frame, channel_configuration, bits.to_bytes())
    open(out_path, "wb").write(out)


def crc16(bits):
    """ADTS CRC: x^16 + x^15 + x^2 + 1, preset 0xFFFF, MSB first."""
    value = 0xFFFF
    for b in bits:
        top = (value >> 15) & 1
        value = (value << 1) & 0xFFFF
        if top != b:
            value ^= 0x8005
    return value


def frame_bits(frame, begin, end):
    return [(frame[p >> 3] >> (7 - (p & 7))) & 1 for p in range(begin, end)]


def span(frame, begin, end, limit):
    """The first `limit` bits of [begin, end), completed with zeros."""
    bits = frame_bits(frame, begin, min(end, begin + limit))
    return bits + [0] * (limit - len(bits))


def protected_bits(frame):
    """The bits the crc_check of an ADTS frame covers: the header's 56 bits,
    192 bits of each single channel or LFE element and of each pair (from
    element_instance_tag on) plus 128 bits of a pair's second channel
    stream, all of a data stream or program configuration element; fill and
    END elements and every id_syn_ele are not covered."""
    found, walker = walk(frame)
    bits = frame_bits(frame, 0, 56)
    second = iter(walker.second_streams)
    for eid, _, begin, end in found:
        if eid in (SCE, LFE):
            bits += span(frame, begin + 3, end, 192)
        elif eid == CPE:
            bits += span(frame, begin + 3, end, 192)
            bits += span(frame, next(second), end, 128)
        elif eid in (DSE, PCE):
            bits += frame_bits(frame, begin + 3, end)
    return bits


def protect(path, out_path):
    """The same frames with protection_absent 0 and their crc_check."""
    out = bytearray()
    for frame in frames(open(path, "rb").read()):
        if header_bytes(frame) != 7:
            raise SystemExit("protect: the stream is protected already")
        payload = frame[7:]
        h = bytearray(frame[:7])
        h[1] &= 0xFE  # protection_absent 0
        length = 9 + len(payload)
        h[3] = (h[3] & 0xFC) | (length >> 11)
        h[4] = (length >> 3) & 0xFF
        h[5] = ((length & 7) << 5) | (h[5] & 0x1F)
        provisional = bytes(h) + b"\0\0" + payload
        crc = crc16(protected_bits(provisional))
        out += bytes(h) + bytes([crc >> 8, crc & 0xFF]) + payload
    open(out_path, "wb").write(out)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "describe":
        describe(sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "dual-mono":
        dual_mono(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "insert-dse":
        insert_dse(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "insert-pulses":
        insert_pulses(*sys.argv[2:])
    elif len(sys.argv) == 5 and sys.argv[1] == "insert-drc":
        insert_drc(*sys.argv[2:])
    elif len(sys.argv) == 4 and sys.argv[1] == "protect":
        protect(*sys.argv[2:])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
