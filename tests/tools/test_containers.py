#!/usr/bin/env python3
# SPDX-License-Identifier: BSD-2-Clause
"""aacdec on the containers AAC comes in: MP4/M4A made by ffmpeg and by
GStreamer (voaacenc ! mp4mux), fragmented MP4, the movie box before and
after the media data, 8 to 96 kHz, mono and stereo, a PCE configuration,
an iTunSMPB-tagged file (mp4_writer.py), MPEG-TS with and without a lost
packet, batch mode, and damaged or hostile files.  The PCM is compared
sample by sample (within 1 LSB) with ffmpeg's decode of the same file over
the length both have; the length follows the edit list or iTunSMPB.

    test_containers.py AACDEC [unittest options]

The streams are made at test time and are about a second long.  ffmpeg's
encoder runs with intensity stereo and noise substitution off: its decoder
departs from ISO/IEC 14496-3 on those tools (see tests/streams/README.md).
"""
import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mp4_writer  # noqa: E402

AACDEC = None
FF = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"]
MUSIC = ("0.3*sin(2*PI*220*t)+0.2*sin(2*PI*330*t)+0.08*sin(2*PI*1320*t)"
         "+0.003*(random(0)-0.5)")
MUSIC_R = "0.3*sin(2*PI*277*t)+0.15*sin(2*PI*440*t)+0.003*(random(1)-0.5)"


def run(args, piped=None, cwd=None):
    """Runs aacdec; `piped`: bytes written to its standard input through a
    pipe (which, unlike a file, cannot seek)."""
    if piped is not None:
        return subprocess.run([AACDEC] + args, input=piped, cwd=cwd,
                              capture_output=True)
    with open(os.devnull, "rb") as f:
        return subprocess.run([AACDEC] + args, stdin=f, cwd=cwd,
                              capture_output=True)


def pcm(path):
    with open(path, "rb") as f:
        return array.array("h", f.read())


def ffmpeg_pcm(path, out):
    subprocess.run(FF + ["-i", path, "-f", "s16le", out], check=True)
    return pcm(out)


def source(rate, channels, samples):
    expr = MUSIC if channels == 1 else MUSIC + "|" + MUSIC_R
    return ["-f", "lavfi", "-i",
            "aevalsrc='%s':s=%d:d=%.6f" % (expr, rate, samples / rate)]


def encode(path, rate, channels, samples, *extra):
    subprocess.run(FF + source(rate, channels, samples) + [
        "-c:a", "aac", "-aac_is", "0", "-aac_pns", "0", "-b:a",
        "%dk" % (48 * channels)] + list(extra) + [path], check=True)


class Containers(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="aacdec-containers-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def path(self, name):
        return os.path.join(self.dir, name)

    def decode(self, name, *options):
        out = self.path(name + ".raw")
        r = run([self.path(name), "-f", "raw", "-o", out] + list(options))
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return pcm(out)

    def assert_close(self, ours, theirs, channels):
        """Within 1 LSB over the samples both have."""
        n = min(len(ours), len(theirs))
        self.assertGreater(n, 0)
        worst = max(abs(a - b) for a, b in zip(ours[:n], theirs[:n]))
        self.assertLessEqual(worst, 1, "largest difference %d LSB" % worst)

    def test_ffmpeg_files_match_ffmpeg_decode(self):
        # (name, rate, channels, samples, ffmpeg options, expected length
        # or None for all decoded frames)
        def edit_length(samples, rate):
            # ffmpeg's edit list states the duration in milliseconds.
            ms = (samples * 1000 + rate // 2) // rate
            return (ms * rate + 500) // 1000
        cases = [
            ("stereo_44100.m4a", 44100, 2, 132423, [], 132432),
            ("mono_8000.m4a", 8000, 1, 9000, [], edit_length(9000, 8000)),
            ("stereo_22050.m4a", 22050, 2, 20000, [],
             edit_length(20000, 22050)),
            ("mono_48000.mov", 48000, 1, 30000, [], edit_length(30000, 48000)),
            ("stereo_96000.m4a", 96000, 2, 70000, [],
             edit_length(70000, 96000)),
            ("faststart.m4a", 32000, 2, 30000, ["-movflags", "+faststart"],
             edit_length(30000, 32000)),
            ("fragmented.mp4", 44100, 2, 40000,
             ["-movflags", "+frag_keyframe+empty_moov"], None),
            ("stream.ts", 48000, 2, 40000, ["-f", "mpegts"], None),
        ]
        for name, rate, channels, samples, extra, length in cases:
            with self.subTest(name):
                encode(self.path(name), rate, channels, samples, *extra)
                ours = self.decode(name)
                theirs = ffmpeg_pcm(self.path(name), self.path(name + ".ff"))
                frames = -(-(samples + 1024) // 1024)
                if length is None:
                    self.assertIn(len(ours) // channels,
                                  (frames * 1024, (frames + 1) * 1024))
                else:
                    self.assertEqual(len(ours) // channels, length)
                self.assert_close(ours, theirs, channels)

    def test_gstreamer_file(self):
        out = self.path("gst.m4a")
        subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc",
                        "num-buffers=20", "samplesperbuffer=1024", "!",
                        "audio/x-raw,rate=44100,channels=2", "!", "voaacenc",
                        "!", "mp4mux", "!", "filesink", "location=" + out],
                       check=True)
        ours = self.decode("gst.m4a")
        self.assertEqual(len(ours) // 2, 20 * 1024)
        self.assert_close(ours, ffmpeg_pcm(out, out + ".ff"), 2)

    def raw_blocks(self, name, rate, channels, samples):
        adts = self.path(name + ".aac")
        encode(adts, rate, channels, samples, "-f", "adts")
        with open(adts, "rb") as f:
            return mp4_writer.adts_frames(f.read())

    def test_written_files(self):
        """PCE, iTunSMPB, moov after mdat, fragments, HE-AAC signalling:
        the same raw_data_blocks as the ADTS stream, trimmed as stated."""
        samples = 30000
        frames, index, _ = self.raw_blocks("w", 44100, 2, samples)
        # A stream whose sample entry states twice its rate: implicit SBR.
        frames_22, index_22, _ = self.raw_blocks("w22", 22050, 2, 8000)
        adts = self.decode("w.aac")
        total = len(frames) * 1024
        padding = total - 1024 - samples
        lc = mp4_writer.asc(2, index, 2)

        def make(**fields):
            mp4 = mp4_writer.Mp4(frames, lc, 44100, 2)
            for key, value in fields.items():
                setattr(mp4, key, value)
            return mp4
        # (name, file, first sample kept, samples kept, message expected)
        cases = [
            ("plain", make(), 0, total, None),
            ("pce", make(config=mp4_writer.asc(2, index, 0, [(1, 0)])), 0,
             total, None),
            ("itunsmpb", make(smpb=(1024, padding, samples)), 1024, samples,
             None),
            ("edit list over itunsmpb",
             make(smpb=(2048, padding, samples), edit=(1024, 680),
                  movie_timescale=1000), 1024, 29988, None),
            ("moov last", make(moov_first=False, chunk=3), 0, total, None),
            ("fragments", make(fragments=5), 0, total, None),
            ("he-aac", make(config=mp4_writer.asc(2, index, 2, sbr_index=3)),
             0, total, b"SBR extension is not decoded"),
        ]
        for name, mp4, first, kept, message in cases:
            with self.subTest(name):
                path = self.path(name.replace(" ", "_") + ".m4a")
                mp4.write(path)
                out = path + ".raw"
                r = run([path, "-f", "raw", "-o", out])
                self.assertEqual(r.returncode, 0, r.stderr)
                if message:
                    self.assertIn(message, r.stderr)
                else:
                    self.assertEqual(r.stderr, b"")
                ours = pcm(out)
                self.assertEqual(len(ours), 2 * kept)
                self.assertEqual(ours, adts[2 * first:2 * (first + kept)])
                if name in ("pce", "itunsmpb"):
                    theirs = ffmpeg_pcm(path, path + ".ff")
                    self.assert_close(ours, theirs, 2)
        with self.subTest("implicit sbr"):
            path = self.path("implicit_sbr.m4a")
            mp4 = mp4_writer.Mp4(frames_22, mp4_writer.asc(2, index_22, 2),
                                 22050, 2)
            mp4.entry_rate = 44100
            mp4.write(path)
            r = run([path, "-f", "raw", "-o", path + ".raw"])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn(b"(implicit SBR)", r.stderr)
            self.assertEqual(pcm(path + ".raw"), self.decode("w22.aac"))
        with self.subTest("--no-gapless"):
            path = self.path("itunsmpb.m4a")
            r = run([path, "-f", "raw", "-o", path + ".all", "--no-gapless"])
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertEqual(pcm(path + ".all"), adts)
        with self.subTest("pipe"):
            # The media data before a movie box at the end is buffered.
            for name in ("fragments", "plain", "moov_last"):
                path = self.path(name + ".m4a")
                with open(path, "rb") as f:
                    r = run(["-", "-f", "raw", "-o", path + ".pipe"],
                            piped=f.read())
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(pcm(path + ".pipe"), adts)

    def test_info(self):
        frames, index, _ = self.raw_blocks("i", 48000, 1, 20000)
        mp4 = mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 1), 48000, 1)
        mp4.smpb = (1024, len(frames) * 1024 - 21024, 20000)
        mp4.write(self.path("info.m4a"))
        r = run(["--info", "-q", self.path("info.m4a")])
        self.assertEqual(r.returncode, 0, r.stderr)
        for line in [b"Container:          MP4 (brand M4A)",
                     b"Track:              ID 1, mp4a, 1 channel(s), "
                     b"timescale 48000",
                     b"Audio config:       object type 2 (AAC LC), 48000 Hz "
                     b"(index 3), channel configuration 1",
                     b"Gapless:            iTunSMPB: 1024 priming and %d "
                     b"padding samples trimmed, 20000 samples kept" %
                     (len(frames) * 1024 - 21024),
                     b"Duration:           0.417 s"]:
            self.assertIn(line + b"\n", r.stdout)

    def test_lost_transport_packet(self):
        encode(self.path("lossy.ts"), 44100, 2, 60000, "-f", "mpegts")
        with open(self.path("lossy.ts"), "rb") as f:
            data = f.read()
        packets = [data[i:i + 188] for i in range(0, len(data), 188)]
        audio = [i for i, p in enumerate(packets)
                 if ((p[1] & 0x1F) << 8 | p[2]) == 0x100]
        del packets[audio[len(audio) // 2]]
        with open(self.path("lost.ts"), "wb") as f:
            f.write(b"".join(packets))
        whole = self.decode("lossy.ts")
        r = run([self.path("lost.ts"), "-f", "raw", "-o",
                 self.path("lost.raw")])
        self.assertEqual(r.returncode, 1, r.stderr)
        self.assertIn(b"transport packet loss", r.stderr)
        lost = pcm(self.path("lost.raw"))
        # The frames the packet touched are gone (a frame whose header was
        # lost with it is not even found); around them the output is the
        # undamaged stream's, but for the frame after the gap, which overlaps
        # with the wrong predecessor.
        frame = 2048
        self.assertGreaterEqual(len(lost), len(whole) - 3 * frame)
        self.assertLess(len(lost), len(whole))
        same_start = next(i for i in range(len(lost)) if lost[i] != whole[i])
        same_end = next(i for i in range(1, len(lost))
                        if lost[-i] != whole[-i]) - 1
        self.assertGreaterEqual(same_start + same_end, len(lost) - frame)

    def test_damaged_sample_keeps_the_timeline_with_conceal(self):
        frames, index, _ = self.raw_blocks("d", 44100, 2, 20000)
        frames[8] = bytes([0xFF] * len(frames[8]))
        mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 2), 44100, 2).write(
            self.path("damaged.m4a"))
        for conceal, kept in ((True, len(frames)), (False, len(frames) - 1)):
            with self.subTest(conceal=conceal):
                out = self.path("damaged.raw")
                r = run([self.path("damaged.m4a"), "-f", "raw", "-o", out] +
                        (["--conceal"] if conceal else []))
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(b"sample 8 at byte", r.stderr)
                self.assertIn(b"1 failed", r.stderr)
                self.assertEqual(len(pcm(out)), kept * 2048)

    def test_recognised_by_content_or_refused(self):
        encode(self.path("adts.m4a"), 44100, 1, 10000, "-f", "adts")
        encode(self.path("mp4.aac"), 44100, 1, 10000, "-f", "mp4")
        subprocess.run(FF + source(44100, 1, 10000) + [
            "-c:a", "libmp3lame", self.path("song.mp3")], check=True)
        subprocess.run(FF + source(44100, 1, 10000) + [
            "-c:a", "aac", "-f", "latm", self.path("song.latm")], check=True)
        subprocess.run(FF + source(44100, 1, 10000) + [
            "-c:a", "aac", "-f", "mpegts", "-mpegts_flags", "latm",
            self.path("latm.ts")], check=True)
        subprocess.run(FF + source(44100, 1, 10000) + [
            "-c:a", "libvorbis", self.path("song.ogg")], check=True)
        with open(self.path("song.adif"), "wb") as f:
            f.write(b"ADIF" + bytes(200))
        frames, index, _ = self.raw_blocks("r", 44100, 2, 5000)
        main = mp4_writer.Mp4(frames, mp4_writer.asc(1, index, 2), 44100, 2)
        main.write(self.path("main.m4a"))
        six = mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 6), 44100, 2)
        six.write(self.path("six.m4a"))
        cases = [
            ("adts.m4a", 0, b""),
            ("mp4.aac", 0, b""),
            ("song.mp3", 2, b"an MP3"),
            ("song.latm", 2, b"a LATM/LOAS stream"),
            ("latm.ts", 2, b"LATM/LOAS (stream type 0x11)"),
            ("song.ogg", 2, b"an Ogg stream"),
            ("song.adif", 2, b"an ADIF stream"),
            ("main.m4a", 2, b"audio object type 1 (AAC Main"),
            ("six.m4a", 2, b"channel configuration 6 has 6 channels"),
        ]
        for name, status, message in cases:
            with self.subTest(name):
                r = run([self.path(name), "-o", self.path("out.wav")])
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                if status == 2:
                    self.assertEqual(r.stderr.count(b"\n"), 1, r.stderr)
                    self.assertFalse(os.path.exists(self.path("out.wav")))
                else:
                    os.remove(self.path("out.wav"))

    def test_hostile_files(self):
        """Sizes, counts and offsets beyond the file end the input with a
        message; nothing crashes or reads outside the file."""
        frames, index, _ = self.raw_blocks("h", 44100, 2, 10000)
        good = mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 2), 44100,
                              2).write()
        huge_count = mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 2),
                                    44100, 2)
        huge_count.stsz_count = 0xFFFFFFFF
        far_chunks = mp4_writer.Mp4(frames, mp4_writer.asc(2, index, 2),
                                    44100, 2)
        far_chunks.chunk_offset_shift = 1 << 30
        moov = good.index(b"moov") - 4
        cases = [
            ("count beyond its table", huge_count.write(), 0),
            ("chunks beyond the file", far_chunks.write(), 2),
            ("cut inside the media data", good[:len(good) - 2000], 1),
            ("cut inside the movie box", good[:moov + 200], 2),
            ("box larger than the file",
             good[:moov] + b"\x7f\xff\xff\xff" + good[moov + 4:], 2),
            ("no movie box", good[:moov], 2),
        ]
        for name, data, status in cases:
            with self.subTest(name):
                path = self.path("hostile.m4a")
                with open(path, "wb") as f:
                    f.write(data)
                r = run([path, "-o", self.path("hostile.wav")])
                self.assertEqual(r.returncode, status, r.stderr)
                if status == 2:
                    self.assertFalse(os.path.exists(self.path("hostile.wav")))
                else:
                    os.remove(self.path("hostile.wav"))

    def test_batch(self):
        batch = self.path("batch")
        os.makedirs(batch)
        for i, (rate, channels) in enumerate(((44100, 2), (48000, 1),
                                               (32000, 2))):
            encode(os.path.join(batch, "s%d.m4a" % i), rate, channels, 8000)
        encode(os.path.join(batch, "t.ts"), 44100, 2, 8000, "-f", "mpegts")
        with open(os.path.join(batch, "bad.aac"), "wb") as f:
            f.write(b"\x5a" * 3000)
        inputs = ["s0.m4a", "s1.m4a", "s2.m4a", "t.ts", "bad.aac"]
        r = run(inputs + ["-j", "3", "-d", "out", "-f", "flac"], cwd=batch)
        self.assertEqual(r.returncode, 2, r.stderr)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), len(inputs), lines)
        for name in inputs[:-1]:
            self.assertIn("aacdec: %s: decoded to out/%s.flac" % (
                name, name.rsplit(".", 1)[0]), lines)
        self.assertIn("aacdec: bad.aac: not an ADTS, MP4 or MPEG-TS stream "
                      "(no AAC frame header found)", lines)
        self.assertEqual(sorted(os.listdir(os.path.join(batch, "out"))),
                         ["s0.flac", "s1.flac", "s2.flac", "t.flac"])
        # Beside the inputs, and refused before anything is written when two
        # inputs would share an output.
        r = run(["s0.m4a", "s1.m4a", "-q"], cwd=batch)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, b"")
        self.assertTrue(os.path.exists(os.path.join(batch, "s1.wav")))
        shutil.copy(os.path.join(batch, "t.ts"), os.path.join(batch, "s0.ts"))
        r = run(["s0.m4a", "s0.ts", "-d", "again"], cwd=batch)
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"would both be decoded to again/s0.wav", r.stderr)
        self.assertFalse(os.path.exists(os.path.join(batch, "again")))

    def test_batch_interrupted_leaves_no_partial_output(self):
        """SIGINT while one file is half decoded (its input, a FIFO, waits
        for more): every decode stops and no partial or temporary file
        stays."""
        batch = self.path("stop")
        os.makedirs(batch)
        # Long enough that half of it passes the bytes held back for tags
        # at the end of an input.
        encode(os.path.join(batch, "whole.aac"), 44100, 2, 441000, "-f",
               "adts")
        os.mkfifo(os.path.join(batch, "slow.aac"))
        with open(os.path.join(batch, "whole.aac"), "rb") as f:
            stream = f.read()
        proc = subprocess.Popen([AACDEC, "slow.aac", "whole.aac", "-j", "2",
                                 "-d", "out"], cwd=batch,
                                stderr=subprocess.PIPE)
        with open(os.path.join(batch, "slow.aac"), "wb") as fifo:
            fifo.write(stream[:len(stream) // 2])
            fifo.flush()
            deadline = time.time() + 60
            out = os.path.join(batch, "out")
            # Until the half-decoded file's temporary output exists.
            started = False
            while not started and time.time() < deadline:
                time.sleep(0.02)
                started = os.path.isdir(out) and any(
                    n.startswith(".slow") for n in os.listdir(out))
            proc.send_signal(signal.SIGINT)
            self.assertTrue(started, "no output was begun")
            # The FIFO stays open: the decode blocked on it must stop too.
            try:
                _, err = proc.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.communicate()
                self.fail("a decode blocked on its input did not stop")
        self.assertEqual(proc.returncode, 128 + signal.SIGINT, err)
        self.assertIn(b"interrupted", err)
        self.assertEqual([n for n in os.listdir(out) if n != "whole.wav"], [])


if __name__ == "__main__":
    AACDEC = os.path.abspath(sys.argv.pop(1))
    unittest.main()
