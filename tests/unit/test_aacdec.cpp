// SPDX-License-Identifier: BSD-2-Clause
// aacdec end to end: every output format read back with libsndfile and
// compared with the library's own PCM for the same stream, standard input
// and output, damaged streams, data stream elements, --info, exit codes and
// messages, and that failures leave no file behind.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../../tools/adts_framer.h"
#include "aaclc.h"
#include "adts_split.h"
#include "bitwriter.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The sample directories come from macros that hold string literals. The speech and stereo streams
// are decoded and compared throughout, while the surround stream serves just the case where a
// six-channel layout has to be refused.
const std::string kSpeech = std::string(AACDEC_SAMPLES) + "/speech.aac";
const std::string kStereo = std::string(AACDEC_SAMPLES) + "/stereo.aac";
const std::string kSurround = std::string(AACDEC_TEST_DATA) + "/surround51.aac";

using testfiles::ReadFile;

// Opening for output truncates, so writing to a name again replaces its contents. The write goes
// through symbolic and hard links to the file behind them.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, because ReadFile then returns no bytes. RunScript
// relies on this when a script leaves no stdout.bin or stderr.txt.
std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------
// Reference: the library's PCM for a stream, framed with the same framer.

struct Pcm {
  // Zero channels means that nothing has been decoded or read yet. LibraryPcm also uses it to tell
  // whether a first good frame has been seen.
  int rate = 0;
  int channels = 0;
  std::vector<int32_t> samples;  // interleaved, 16-bit values or 32-bit
  // Samples per channel: 2048 interleaved stereo samples are 1024 frames. The test for zero
  // channels keeps a default Pcm from dividing by zero.
  size_t frames() const {
    return channels == 0 ? 0 : samples.size() / static_cast<size_t>(channels);
  }
};

// Decodes `stream` with libaaclc; failed frames are dropped, or replaced by
// 1024 zero samples with `conceal`.
Pcm LibraryPcm(const Bytes& stream, int bits, bool conceal = false) {
  aacd_init_param init{};
  init.memory_mode = 1;
  init.pcm_32bit = bits == 32 ? 1 : 0;
  aacd_memory_info memory{};
  aacd_GetMemorySize(&init, &memory);
  // Vectors of 64-bit words give the decoder memory aligned to eight bytes. Dividing by 8 and
  // adding 1 never falls short of the size asked for: 100 bytes become 13 words, or 104 bytes.
  std::vector<uint64_t> instance(memory.instance_size / 8 + 1);
  std::vector<uint64_t> work(memory.work_size / 8 + 1);
  aacd_handle handle{instance.data(), work.data()};
  EXPECT_EQ(aacd_Init(&handle, &init), AACD_OK);
  // One block per channel, each with room for 1024 samples of 32 bits. In 16-bit mode the
  // decoder's output takes the first half of each block, and the copy loop below reads it back as
  // int16_t.
  std::vector<int32_t> left(1024), right(1024);
  size_t pos = 0;
  // The framer pulls its input through this callback, which copies as much as fits and advances
  // pos. Once pos has reached the end of the stream, n is 0 and the callback returns 0. Both
  // stream and pos are captured by reference, so they must outlive the framer.
  aacdec::AdtsFramer framer([&](uint8_t* buffer, size_t capacity) {
    const size_t n = std::min(capacity, stream.size() - pos);
    std::copy_n(stream.begin() + static_cast<long>(pos), n, buffer);
    pos += n;
    return static_cast<long>(n);
  });
  Pcm pcm;
  // Failed frames before the first good one can't be turned into silence at once, since the
  // channel count that sets the number of zeros is still unknown. They are counted here and filled
  // in when that frame arrives.
  size_t concealed = 0;
  aacdec::AdtsFrame frame;
  while (framer.Next(&frame) == aacdec::AdtsFramer::Status::kFrame) {
    void* buffers[2] = {left.data(), right.data()};
    void* ends[2] = {};
    aacd_input_stream input{};
    input.data = frame.data;
    input.size = static_cast<uint32_t>(frame.size);
    input.pcm = buffers;
    // 4096 is the byte size of one channel block: 1024 samples of four bytes.
    input.pcm_capacity = 4096;
    aacd_decode_param param{};
    aacd_stream_info info{};
    aacd_pcm_output output{};
    output.pcm_end = ends;
    // A truncated frame counts as failed without being handed to the decoder. A frame that decodes
    // with AACD_WARNING, on the other hand, keeps its PCM, as the test below lets that result
    // through.
    const int32_t result =
        frame.truncated ? AACD_ERROR
                        : aacd_Decode(&handle, &param, &input, &info, &output);
    if (result != AACD_OK && result != AACD_WARNING) {
      // The framer hears of each failed frame before the next call of Next, whether or not silence
      // is put in the frame's place.
      framer.Reject();
      if (pcm.channels == 0) {
        ++concealed;
      } else if (conceal) {
        pcm.samples.insert(pcm.samples.end(), 1024u * pcm.channels, 0);
      }
      continue;
    }
    // The first good frame fixes the rate and the channel count for the whole result. Three
    // failures ahead of a stereo stream give 3 * 1024 * 2 = 6144 zeros with conceal. If no frame
    // ever decodes, the result stays empty even with conceal.
    if (pcm.channels == 0) {
      pcm.rate = static_cast<int>(info.sampling_rate);
      pcm.channels = info.channels;
      if (conceal) pcm.samples.assign(concealed * 1024 * pcm.channels, 0);
    }
    // The decoder writes each channel to its own block, and this loop interleaves them. There are
    // just two block pointers, so the stream has to be mono or stereo.
    for (size_t i = 0; i < 1024; ++i) {
      for (int c = 0; c < pcm.channels; ++c) {
        const void* b = buffers[c];
        pcm.samples.push_back(bits == 32 ? static_cast<const int32_t*>(b)[i]
                                         : static_cast<const int16_t*>(b)[i]);
      }
    }
  }
  return pcm;
}

// Reads a file back with libsndfile, with samples at the scale of `bits`.
Pcm SndfilePcm(const std::string& path, int bits, int* format = nullptr) {
  // libsndfile wants the format field to be zero when it opens a file with a header for reading,
  // which the empty braces provide.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  Pcm pcm;
  if (file == nullptr) {
    // The failure is recorded without leaving the test. The caller gets an empty Pcm, whose zero
    // channels then also fail the comparison in ExpectSamePcm.
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return pcm;
  }
  pcm.rate = info.samplerate;
  pcm.channels = info.channels;
  if (format != nullptr) *format = info.format;
  // sf_readf_int counts in frames, not in samples, so the block holds 4096 times the channel
  // count, and the loop below multiplies the returned count in the same way.
  std::vector<int> block(4096u * static_cast<unsigned>(info.channels));
  for (;;) {
    const sf_count_t got = sf_readf_int(file, block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got * info.channels; ++i) {
      const int v = block[static_cast<size_t>(i)];
      // libsndfile scales integer reads to the full 32-bit range: a 16-bit sample of 1 arrives as
      // 65536, and the shift by 16 brings it back to 1. A 24-bit sample arrives with its low byte
      // zero, which is the form To24Bit gives to the expected values.
      pcm.samples.push_back(bits == 32 ? v : v >> 16);
    }
  }
  sf_close(file);
  return pcm;
}

// Raw PCM has no header, so the caller supplies the rate and channel count, and comparing them
// afterwards proves nothing about the file. The samples are read as little-endian, and a partial
// sample at the end is ignored.
Pcm RawPcm(const std::string& path, int bits, int rate, int channels) {
  const Bytes bytes = ReadFile(path);
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  const size_t width = static_cast<size_t>(bits / 8);
  for (size_t i = 0; i + width <= bytes.size(); i += width) {
    uint32_t v = 0;
    for (size_t b = 0; b < width; ++b) v |= uint32_t{bytes[i + b]} << (8 * b);
    // The cast to int16_t restores the sign: bytes FF FF assemble to 65535 and become -1. A 32-bit
    // sample fills the word and needs no such extension.
    pcm.samples.push_back(bits == 16 ? static_cast<int16_t>(v)
                                     : static_cast<int32_t>(v));
  }
  return pcm;
}

// Samples as a 24-bit container keeps them: the low byte dropped.
Pcm To24Bit(Pcm pcm) {
  // The low byte is cut off, not rounded: 0x12345678 becomes 0x12345600 and -1 becomes -256. The
  // argument is a copy, so the caller's reference samples stay intact for the next format.
  for (int32_t& s : pcm.samples) s = static_cast<int32_t>(s & ~0xFF);
  return pcm;
}

// A failing ASSERT returns from this helper alone, and the calling test goes on. The sizes must be
// checked before std::mismatch runs, because it reads as many expected samples as there are actual
// ones.
void ExpectSamePcm(const Pcm& actual, const Pcm& expected) {
  EXPECT_EQ(actual.rate, expected.rate);
  ASSERT_EQ(actual.channels, expected.channels);
  ASSERT_EQ(actual.samples.size(), expected.samples.size());
  const auto mismatch = std::mismatch(
      actual.samples.begin(), actual.samples.end(), expected.samples.begin());
  // The index printed on failure counts interleaved samples: in stereo, 2049 is the right channel
  // of frame 1024.
  EXPECT_TRUE(mismatch.first == actual.samples.end())
      << "first difference at sample "
      << (mismatch.first - actual.samples.begin());
}

// ---------------------------------------------------------------------------
// Hand-made ADTS streams: silent single channel elements, data stream
// elements and program configuration elements.

struct Element {
  // AdtsFrame picks the writer by this kind. The payload matters to a kDse element alone, and the
  // tag is ignored for kPce, because PutPce writes a fixed tag of 0.
  enum Kind { kSce, kDse, kPce } kind;
  int tag;
  Bytes data;  // DSE payload
};

// With max_sfb 0 the channel has no bands, so no section data, scale factors or spectral values
// have to follow, and it decodes to silence whatever the gain. The element takes 3 + 4 + 8 + 11 +
// 3 = 29 bits.
void PutSilentSce(BitWriter* w, int tag) {
  w->put(0, 3).put(static_cast<uint32_t>(tag), 4);
  w->put(100, 8);                                        // global_gain
  w->put(0, 1).put(0, 2).put(0, 1).put(0, 6).put(0, 1);  // ics_info, max_sfb 0
  w->put(0, 1).put(0, 1).put(0, 1);  // no pulse, TNS or gain control data
}

// The zero after the tag is the byte alignment flag, so the payload follows the count directly, at
// any bit position.
void PutDse(BitWriter* w, int tag, const Bytes& data) {
  w->put(4, 3).put(static_cast<uint32_t>(tag), 4).put(0, 1);
  // A count byte of 255 announces a second byte to be added to it, so a payload of exactly 255
  // bytes already needs both: 255 is written as 255, 0 and 300 as 255, 45. The two bytes reach
  // 510, which is the longest payload this can write.
  if (data.size() >= 255) {
    w->put(255, 8).put(static_cast<uint32_t>(data.size() - 255), 8);
  } else {
    w->put(static_cast<uint32_t>(data.size()), 8);
  }
  w->bytes(data);
}

// One front single channel element with tag 0, matrix mixdown index 2 with
// pseudo surround.
void PutPce(BitWriter* w) {
  w->put(5, 3).put(0, 4).put(1, 2).put(3, 4);  // tag 0, LC, 48 kHz
  // The element counts: one front element, then no side, back, LFE, associated data or coupling
  // elements. They must agree with the lists that follow, which is why a single front entry is
  // written below.
  w->put(1, 4).put(0, 4).put(0, 4).put(0, 2).put(0, 3).put(0, 4);
  // Mono and stereo mixdown are flagged absent and so have no value. The matrix mixdown is flagged
  // present and is followed by its index and the surround flag, which the --info test looks for.
  w->put(0, 1).put(0, 1).put(1, 1).put(2, 2).put(1, 1);
  w->put(0, 1).put(0, 4);  // front element: single, tag 0
  // The padding is counted from the start of the frame's writer. The ADTS header takes 7 bytes, or
  // 9 with a CRC, so a byte boundary there is also one within the raw data block.
  w->align();
  w->put(0, 8);  // no comment
}

// An MPEG-4 ADTS frame at 48 kHz; with `bad_crc` it carries a crc_check
// that cannot match.
Bytes AdtsFrame(const std::vector<Element>& elements, bool bad_crc = false) {
  BitWriter w;
  // The last bit is protection_absent, so 0 announces a CRC. It must agree with the 16 bits
  // appended after the header, or a reader would take those bits for the first element.
  w.put(0xFFF, 12).put(0, 1).put(0, 2).put(bad_crc ? 0 : 1, 1);
  // The channel configuration is 1 whatever the elements are. The dual mono stream is therefore
  // two single channel elements in frames whose header announces one channel.
  w.put(1, 2).put(3, 4).put(0, 1).put(1, 3).put(0, 4);  // LC, 48 kHz
  // The frame length is known only once the elements are written, so its position, bit 30, is kept
  // and 13 zero bits hold the place.
  const size_t length_bit = w.bit_count();
  w.put(0, 13).put(0x7FF, 11).put(0, 2);
  if (bad_crc) w.put(0xDEAD, 16);
  for (const Element& e : elements) {
    if (e.kind == Element::kSce) PutSilentSce(&w, e.tag);
    if (e.kind == Element::kDse) PutDse(&w, e.tag, e.data);
    if (e.kind == Element::kPce) PutPce(&w);
  }
  // The end element and the padding have to be in place before the length is patched in, as the
  // length covers the header, any CRC and the padding. One silent element gives 56 + 29 + 3 = 88
  // bits, so the field receives 11, or 13 with a CRC.
  w.put(7, 3).align();
  w.patch(length_bit, static_cast<uint32_t>(w.data().size()), 13);
  return w.data();
}

Bytes Repeat(const Bytes& frame, int count) {
  Bytes all;
  for (int i = 0; i < count; ++i)
    all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

// The stream's frames as the framer sees them.
std::vector<Bytes> SplitFrames(const Bytes& stream) {
  std::vector<Bytes> frames;
  // The loop binds to a member of a temporary Split, which keeps the whole temporary alive until
  // the loop ends. Trailing bytes are dropped, so joining the frames gives back the stream only if
  // it consists of whole frames.
  for (const adts::Frame& f : adts::SplitStream(stream).frames) {
    const auto begin = stream.begin() + static_cast<long>(f.offset);
    frames.emplace_back(begin, begin + static_cast<long>(f.length));
  }
  return frames;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// ---------------------------------------------------------------------------

struct ToolResult {
  // The -1 remains when bash can't be started or waited for. As no test expects that code, such a
  // run can't pass for a result of the tool.
  int exit_code = -1;
  std::string err;
  std::string out;
};

class AacdecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array. If it fails, the assertion ends SetUp and the test body is skipped.
    char pattern[] = "/tmp/aacdec-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  // Symbolic links are removed themselves, not what they point at. Directories must be writable
  // again by now, or their contents can't be deleted.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs `aacdec ARGS` through bash (with pipefail) in the test directory,
  // standard input from `input`.  ARGS may go on with a pipeline or its own
  // redirection of standard output.
  ToolResult Run(const std::string& args,
                 const std::string& input = "/dev/null") const {
    // The braces make the outer redirections cover the whole of args, including a pipeline. A
    // redirection within args is nearer to its command and wins, which is how a case can send
    // standard output to a file of its own.
    return RunScript("{ \"$AACDEC\" " + args + "; } < '" + input +
                     "' > stdout.bin 2> stderr.txt");
  }

  // Runs a bash script in the test directory with $AACDEC naming the tool;
  // what it leaves in stdout.bin and stderr.txt is returned.
  ToolResult RunScript(const std::string& script) const {
    // AACDEC is a plain shell variable here, so a script that starts another shell has to export
    // it first. The script runs after a successful cd, so relative names in it lie in the test
    // directory.
    const std::string command =
        "cd '" + dir_ + "' && AACDEC='" AACDEC_PATH "' && " + script;
    ToolResult r;
    const pid_t pid = fork();
    if (pid == 0) {
      // With pipefail a pipeline reports the failure of any of its parts. Without it, a failing
      // aacdec in front of a cat would look like a success.
      execl("/bin/bash", "bash", "-o", "pipefail", "-c", command.c_str(),
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves out the exit handlers and the buffered output
      // that the child has inherited from the test program, which would otherwise run or appear
      // twice.
      _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadText(Path("stderr.txt"));
    r.out = ReadText(Path("stdout.bin"));
    // The capture files are removed once read, so that Files() lists just what the tool and the
    // test itself have put there.
    fs::remove(Path("stderr.txt"));
    fs::remove(Path("stdout.bin"));
    return r;
  }

  // Names of the files in the test directory.
  std::vector<std::string> Files() const {
    // Hidden entries are listed too, so a leftover temporary output is noticed. Subdirectories
    // appear by name without their contents. Directory order is unspecified, and the sort makes
    // the result comparable with a fixed list.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
};

// WAV comes from libsndfile's RF64 writer, which falls back to a
// WAVE_FORMAT_EXTENSIBLE file when the data fits in 4 GB.
struct FormatCase {
  const char* name;
  const char* options;  // -b 32 is added for 32-bit cases
  // Where the options name no format, the extension has to select it. The names out.x and out.bin
  // go with an explicit format option, so there the option must decide.
  const char* output;
  int bits;
  int sndfile_format;  // 0: raw PCM
  // Set where the 32-bit output is stored in 24 bits, so the expected samples go through To24Bit
  // before the comparison.
  bool keeps_24_bits;
};

constexpr FormatCase kFormatCases[] = {
    {"wav 16", "", "out.wav", 16, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, false},
    {"wav 32", "--format=wav", "out.wav", 32,
     SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, false},
    {"flac 16", "", "out.flac", 16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},
    {"flac 32 as 24", "", "out.flac", 32, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
     true},
    {"aiff 16", "--format aiff", "out.x", 16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16,
     false},
    {"aiff 32", "", "out.aiff", 32, SF_FORMAT_AIFF | SF_FORMAT_PCM_32, false},
    {"raw 16", "", "out.raw", 16, 0, false},
    {"raw 32", "-f raw", "out.bin", 32, 0, false},
};

TEST_F(AacdecTest, EveryFormatHoldsTheLibraryPcm) {
  for (const std::string& stream : {kSpeech, kStereo}) {
    const Bytes bytes = ReadFile(stream);
    for (int bits : {16, 32}) {
      const Pcm expected = LibraryPcm(bytes, bits);
      // Without this check, an empty reference and an empty output file would compare as equal.
      ASSERT_GT(expected.frames(), 0u) << "the library decodes nothing";
      for (const FormatCase& c : kFormatCases) {
        if (c.bits != bits) continue;
        SCOPED_TRACE(stream + ": " + c.name);
        const std::string options =
            std::string(c.options) + (bits == 32 ? " -b 32" : "");
        const ToolResult r =
            Run("'" + stream + "' -o " + c.output + " " + options);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        int format = 0;
        const Pcm actual =
            c.sndfile_format == 0
                ? RawPcm(Path(c.output), bits, expected.rate, expected.channels)
                : SndfilePcm(Path(c.output), bits, &format);
        if (c.sndfile_format != 0) {
          // The masks keep the container and the sample type and drop the byte order bits, which
          // the table doesn't state.
          EXPECT_EQ(format & (SF_FORMAT_TYPEMASK | SF_FORMAT_SUBMASK),
                    c.sndfile_format);
        }
        ExpectSamePcm(actual, c.keeps_24_bits ? To24Bit(expected) : expected);
        // Several rows and both streams share output names. Removing the file keeps a run that
        // writes nothing from being judged by the output of an earlier one.
        fs::remove(Path(c.output));
      }
    }
  }
}

// A FLAC stream must satisfy libFLAC's own decoder, not only libsndfile.
void ExpectValidFlac(const std::string& path) {
  // On a machine without the flac program this check is left out and the test still passes.
  if (std::system("command -v flac > /dev/null") != 0) return;
  const std::string command = "flac -t -s '" + path + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "flac -t rejects " << path;
}

TEST_F(AacdecTest, StandardInputAndOutput) {
  const Bytes bytes = ReadFile(kStereo);
  const Pcm expected = LibraryPcm(bytes, 16);
  struct Case {
    const char* name;
    const char* args;  // output lands in out.*
    const char* output;
  };
  const Case cases[] = {
      {"file to pipe, wav", "in.aac -o - | cat > out.wav", "out.wav"},
      {"pipe to pipe, flac", "- -o - -f flac | cat > out.flac", "out.flac"},
      {"pipe to pipe, raw", "- -o - -f raw | cat > out.raw", "out.raw"},
      {"stdin to file", "- -o out.wav", "out.wav"},
      {"seekable standard output", "- -o - -f aiff > out.aiff", "out.aiff"},
      // Appending: the header cannot be completed by seeking back.
      {"appending standard output, wav", "- -o - >> out.wav", "out.wav"},
      {"appending standard output, flac", "- -o - -f flac >> out.flac",
       "out.flac"},
      {"/dev/stdout to a file", "- -o /dev/stdout -f aiff > out.aiff",
       "out.aiff"},
  };
  WriteFile(Path("in.aac"), bytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stream is on standard input in each case. The first case reads it by name instead, and
    // the others select standard input with a dash.
    const ToolResult r = Run(c.args, Path("in.aac"));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string out = Path(c.output);
    const Pcm actual = std::string(c.output) == "out.raw"
                           ? RawPcm(out, 16, expected.rate, expected.channels)
                           : SndfilePcm(out, 16);
    ExpectSamePcm(actual, expected);
    if (out.find(".flac") != std::string::npos) ExpectValidFlac(out);
    fs::remove(out);
  }
  struct stat st;
  // lstat looks at the link itself, so this shows that the case writing to /dev/stdout didn't
  // replace the system's link with a regular file.
  EXPECT_TRUE(lstat("/dev/stdout", &st) == 0 && S_ISLNK(st.st_mode));
  // A pipe can't be sought, so AIFF has to be refused here although it worked on the redirected
  // file above. The exit code 2 gets past cat because of pipefail.
  const ToolResult aiff =
      Run("- -o - -f aiff | cat > /dev/null", Path("in.aac"));
  EXPECT_EQ(aiff.exit_code, 2);
  EXPECT_NE(aiff.err.find("AIFF cannot be streamed"), std::string::npos)
      << aiff.err;
}

// A target that is a FIFO or a device is written in place: renaming a
// temporary file over it would replace the node (as root, even /dev/null).
TEST_F(AacdecTest, FifoOutputIsWrittenInPlace) {
  const Bytes bytes = ReadFile(kStereo);
  const Pcm expected = LibraryPcm(bytes, 16);
  WriteFile(Path("in.aac"), bytes);
  ASSERT_EQ(mkfifo(Path("out.fifo").c_str(), 0600), 0);
  // Opening a FIFO for writing waits for a reader, so aacdec runs in the background while cat
  // drains it. The final wait returns the exit code of aacdec instead of cat's, and the timeout
  // ends cat if the FIFO is never opened for writing.
  const ToolResult r = Run(
      "in.aac -f raw -o out.fifo & timeout 60 cat out.fifo > out.raw; wait $!");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  struct stat st;
  ASSERT_EQ(stat(Path("out.fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ExpectSamePcm(RawPcm(Path("out.raw"), 16, expected.rate, expected.channels),
                expected);
}

// Whatever name the output is given, the input is never written over.
TEST_F(AacdecTest, OutputNeverOverwritesTheInput) {
  const Bytes bytes = ReadFile(kSpeech);
  WriteFile(Path("in.aac"), bytes);
  fs::create_symlink("in.aac", Path("link.aac"));
  fs::create_hard_link(Path("in.aac"), Path("hard.aac"));
  // The same file is reached by another spelling, an absolute path, a symbolic link on either
  // side, a hard link and the shell's own redirections. The redirection to in.aac appends, because
  // a truncating one would empty the input before the tool starts.
  const std::string cases[] = {
      "in.aac -o ./in.aac",   "in.aac -o '" + Path("in.aac") + "'",
      "in.aac -o link.aac",   "link.aac -o in.aac",
      "in.aac -o hard.aac",   "in.aac -o - >> in.aac",
      "- -o in.aac < in.aac",
  };
  // Taken after the links have been created, so the comparison in the loop catches both a removed
  // name and a leftover file.
  const std::vector<std::string> before = Files();
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("would overwrite the input"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFile(Path("in.aac")), bytes);
    EXPECT_EQ(Files(), before);
  }
}

// Replacing an output writes what the user pointed at: through a symbolic
// link, into every name of a hard-linked file, with the mode (and, as root,
// the owner and group) it had.
TEST_F(AacdecTest, ReplacedOutputKeepsWhatItWas) {
  const Bytes bytes = ReadFile(kSpeech);
  const Pcm expected = LibraryPcm(bytes, 16);
  WriteFile(Path("in.aac"), bytes);
  // stat follows links, so this describes the file behind a name. To see whether link.wav is still
  // a link, the test has to call lstat instead.
  const auto stat_of = [this](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat(Path(name).c_str(), &st), 0) << name;
    return st;
  };

  // Ten bytes of 1 are no audio file, so reading the expected PCM from a name afterwards proves
  // that its contents were replaced.
  WriteFile(Path("real.wav"), Bytes(10, 1));
  fs::create_symlink("real.wav", Path("link.wav"));
  // The target doesn't exist when the tool runs, although its directory does by then. The output
  // has to be created where the link points.
  fs::create_symlink("sub/new.wav", Path("dangling.wav"));
  fs::create_directory(Path("sub"));
  WriteFile(Path("linked.wav"), Bytes(10, 1));
  fs::create_hard_link(Path("linked.wav"), Path("other.wav"));
  WriteFile(Path("mode.wav"), Bytes(10, 1));
  ASSERT_EQ(chmod(Path("mode.wav").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Path("mode.wav").c_str(), 4321, 4322), 0);
  }

  struct Case {
    const char* output;  // given to -o
    // Often a different name from the one given to -o: writing to linked.wav is judged by reading
    // other.wav, which fails if the tool puts a new file under the first name alone.
    const char* result;  // where the PCM must be
  };
  const Case cases[] = {
      {"link.wav", "real.wav"},
      {"dangling.wav", "sub/new.wav"},
      {"linked.wav", "other.wav"},
      {"mode.wav", "mode.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const ToolResult r = Run(std::string("in.aac -o ") + c.output);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ExpectSamePcm(SndfilePcm(Path(c.result), 16), expected);
  }
  struct stat st;
  ASSERT_EQ(lstat(Path("link.wav").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Equal inode numbers show that the two names still share one file after the write.
  EXPECT_EQ(stat_of("linked.wav").st_ino, stat_of("other.wav").st_ino);
  const struct stat mode = stat_of("mode.wav");
  // The mask removes the file type bits, leaving the permissions to compare with 0640.
  EXPECT_EQ(mode.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(mode.st_uid, 4321u);
    EXPECT_EQ(mode.st_gid, 4322u);
  }

  // A writable file in a read-only directory is rewritten in place (root
  // may create files anywhere, so there the case says nothing).
  if (!root) {
    fs::create_directory(Path("ro"));
    WriteFile(Path("ro/out.wav"), Bytes(10, 1));
    // Without write permission on the directory no temporary file can be created or renamed in it,
    // but the existing file can still be opened for writing.
    ASSERT_EQ(chmod(Path("ro").c_str(), 0555), 0);
    const ToolResult r = Run("in.aac -o ro/out.wav");
    // Restored before anything is checked, so that TearDown can delete the directory whatever the
    // outcome.
    chmod(Path("ro").c_str(), 0755);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    ExpectSamePcm(SndfilePcm(Path("ro/out.wav"), 16), expected);
  }
}

// Stop signals end the run and remove the partial output, unless they were
// ignored when aacdec started (nohup).  The input comes through a FIFO fed
// in two halves, and the signal is sent once the output has been opened.
TEST_F(AacdecTest, IgnoredSignalsStayIgnored) {
  const Bytes bytes = ReadFile(kStereo);
  const size_t frames = LibraryPcm(bytes, 16).frames();
  WriteFile(Path("in.aac"), bytes);
  ASSERT_EQ(mkfifo(Path("in.fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    // A signal ignored by the shell stays ignored in the programs it starts, which is how the
    // first case hands the state to aacdec. The colon does nothing and leaves the default handling
    // in place.
    const char* setup;
    const char* signal;
    int exit_code;
  };
  const Case cases[] = {
      {"SIGHUP ignored", "trap '' HUP", "HUP", 0},
      {"SIGTERM", ":", "TERM", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Descriptor 3 holds the FIFO open, so the end of the first cat isn't the end of the input.
    // The loop waits up to 1000 * 0.01 = 10 s for the temporary output, and exit code 99 tells
    // that it never appeared. The signal then arrives between the two halves, and closing
    // descriptor 3 lets a surviving aacdec finish.
    const ToolResult r = RunScript(
        std::string(c.setup) +
        "; \"$AACDEC\" - -o out.wav < in.fifo 2> stderr.txt & pid=$!"
        "; exec 3> in.fifo; cat in.aac >&3"
        "; for i in $(seq 1000); do ls .out.wav.aacdec-* > /dev/null 2>&1 "
        "&& break; sleep 0.01; done"
        "; ls .out.wav.aacdec-* > /dev/null 2>&1 || { kill $pid; exit 99; }"
        "; kill -" +
        c.signal + " $pid; cat in.aac >&3; exec 3>&-; wait $pid");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 0) {
      EXPECT_EQ(r.err, "");
      // The stream went into the FIFO twice, so a run that outlived the signal holds twice its
      // frames.
      EXPECT_EQ(SndfilePcm(Path("out.wav"), 16).frames(), 2 * frames);
      fs::remove(Path("out.wav"));
    } else {
      EXPECT_NE(r.err.find("interrupted"), std::string::npos) << r.err;
      // Just the two files made by the test may remain: neither out.wav nor the hidden temporary
      // file.
      EXPECT_EQ(Files(), (std::vector<std::string>{"in.aac", "in.fifo"}));
    }
  }
}

// Bytes with a Main profile ADTS frame in them over and over: what cover
// art or a tag item can look like to a frame search.
Bytes FalseFrames(size_t size) {
  Bytes frame = SplitFrames(ReadFile(kSpeech))[1];
  // The profile is the top two bits of the third header byte. The syncword and the frame length
  // stay intact, so a search that entered a tag would find a chain of plausible frames.
  frame[2] &= 0x3F;  // profile 0, AAC Main
  Bytes bytes;
  while (bytes.size() < size)
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  // Cuts the last copy to give exactly the size asked for, so the false frames may end in the
  // middle of one.
  bytes.resize(size);
  return bytes;
}

// APEv2 stores its numbers with the low byte first: 2000 is written as D0 07 00 00.
void PutLe32(Bytes* out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// An ID3v2.4 tag with one APIC frame of `art_size` bytes.
Bytes Id3v2Tag(size_t art_size) {
  // ID3v2 sizes use seven bits per byte with the top bit clear. For art of 50000 bytes the frame
  // holds 50014 bytes, written as 00 03 06 5E.
  const auto syncsafe = [](Bytes* out, size_t n) {
    for (int shift = 21; shift >= 0; shift -= 7) {
      out->push_back(static_cast<uint8_t>((n >> shift) & 0x7F));
    }
  };
  // The explicit length of 12 is needed because the text begins with a zero byte, which would
  // otherwise end it at once. Picture type 3 and an empty description bring the head to 14 bytes.
  const std::string head = std::string("\0image/jpeg\0", 12) + '\3' + '\0';
  Bytes body = {'A', 'P', 'I', 'C'};
  syncsafe(&body, head.size() + art_size);
  body.insert(body.end(), {0, 0});
  body.insert(body.end(), head.begin(), head.end());
  const Bytes art = FalseFrames(art_size);
  body.insert(body.end(), art.begin(), art.end());
  Bytes tag = {'I', 'D', '3', 4, 0, 0};
  // The size leaves out the ten bytes of the tag header, just as the frame size above leaves out
  // those of the frame header. With 50000 bytes of art the whole tag is 50034 bytes long.
  syncsafe(&tag, body.size());
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

// An APEv2 tag with header and footer and one item.
Bytes Apev2Tag(const Bytes& value) {
  Bytes item;
  PutLe32(&item, static_cast<uint32_t>(value.size()));
  PutLe32(&item, 0);
  for (char c : std::string("Cover Art (Front)"))
    item.push_back(static_cast<uint8_t>(c));
  item.push_back(0);
  item.insert(item.end(), value.begin(), value.end());
  const auto header = [&item](uint32_t flags) {
    Bytes h = {'A', 'P', 'E', 'T', 'A', 'G', 'E', 'X'};
    PutLe32(&h, 2000);
    // This size covers the items and the footer but not the header. With a value of 3000 bytes the
    // item has 3026, the field says 3058 and the whole tag is 3090 bytes long.
    PutLe32(&h, static_cast<uint32_t>(item.size() + 32));
    PutLe32(&h, 1);
    PutLe32(&h, flags);
    h.insert(h.end(), 8, 0);
    return h;
  };
  // The highest flag bit says that the tag has a header, and 0x20000000 marks the block as being
  // that header. The footer therefore carries the first bit alone.
  return Join({header(0xA0000000u), item, header(0x80000000u)});
}

Bytes Id3v1Tag() {
  Bytes tag = {'T', 'A', 'G'};
  // An ID3v1 tag is always 128 bytes long. The 0xFF filling contains the twelve set bits of a
  // syncword at each byte but the last.
  tag.resize(128, 0xFF);
  return tag;
}

// Tags before and after the audio are skipped by their sizes, so that the
// frame headers their contents may hold are never taken for frames.
TEST_F(AacdecTest, TagsAroundTheAudioAreSkipped) {
  const Bytes audio = ReadFile(kSpeech);
  const Pcm expected = LibraryPcm(audio, 16);
  const Bytes id3v2 = Id3v2Tag(50000);
  const Bytes ape = Apev2Tag(FalseFrames(3000));
  WriteFile(Path("tagged.aac"), Join({id3v2, audio, ape, Id3v1Tag()}));
  // With --conceal, a false frame taken from a tag would add 1024 samples of silence per channel,
  // so this case shows errors that dropping failed frames could hide.
  const std::string cases[] = {
      "tagged.aac -o out.wav",
      "tagged.aac -o out.wav --conceal",
      "- -o out.wav < tagged.aac",
  };
  for (const std::string& args : cases) {
    SCOPED_TRACE(args);
    const ToolResult r = Run(args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    ExpectSamePcm(SndfilePcm(Path("out.wav"), 16), expected);
  }
  const ToolResult info = Run("--info tagged.aac");
  EXPECT_NE(info.out.find("Tags:               ID3v2.4 (" +
                          std::to_string(id3v2.size()) + " bytes), APEv2 (" +
                          std::to_string(ape.size()) + " bytes), ID3v1\n"),
            std::string::npos)
      << info.out;
  EXPECT_NE(
      Run("--info '" + kSpeech + "'").out.find("Tags:               none\n"),
      std::string::npos);

  // Frame positions are reported as positions in the file.
  std::vector<Bytes> frames = SplitFrames(audio);
  // Frame 4 becomes AAC Main and must be reported at the size of the tag plus the lengths of
  // frames 0 to 3, so the skipped tag counts towards the position.
  frames[4][2] &= 0x3F;
  const size_t offset =
      id3v2.size() + Join({frames.begin(), frames.begin() + 4}).size();
  WriteFile(Path("damaged.aac"), Join({id3v2, Join(frames)}));
  const ToolResult damaged = Run("damaged.aac -o out.wav");
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_NE(damaged.err.find("frame at byte " + std::to_string(offset) + ":"),
            std::string::npos)
      << damaged.err;
}

// On a terminal (script(1) provides one) the progress line fits its width
// and is cleared before a warning, so that the two never share a line.  The
// input pauses long enough for the line to be drawn before a damaged frame.
TEST_F(AacdecTest, ProgressLineGivesWayToWarnings) {
  if (std::system("command -v script > /dev/null") != 0) {
    GTEST_SKIP() << "script(1) is not installed";
  }
  std::vector<Bytes> frames = SplitFrames(ReadFile(kStereo));
  ASSERT_GT(frames.size(), 70u);
  frames[60][2] &= 0x3F;  // AAC Main: a warning
  // The split at frame 50 leaves ten good frames after the pause before the damaged one, so the
  // warning comes while a progress line is on the screen.
  WriteFile(Path("a.aac"), Join({frames.begin(), frames.begin() + 50}));
  WriteFile(Path("b.aac"), Join({frames.begin() + 50, frames.end()}));
  // script starts another shell, hence the export. Its -e option passes on the exit code of the
  // command. The tool writes to the pseudo-terminal, so its messages turn up in stdout.bin, while
  // stderr.txt holds what script itself has to say.
  const ToolResult r = RunScript(
      "export AACDEC; script -qec 'stty cols 40; { cat a.aac; sleep 0.6; "
      "cat b.aac; } | \"$AACDEC\" - -o out.wav' /dev/null > stdout.bin "
      "2> stderr.txt");
  if (r.err.find("script: ") != std::string::npos) {
    GTEST_SKIP() << "no pseudo-terminal: " << r.err;
  }
  EXPECT_EQ(r.exit_code, 1) << r.err;  // a frame was lost
  int progress_lines = 0;
  int warnings = 0;
  std::string line;
  // The extra newline closes a last line that has none, so it is examined as well.
  for (char c : r.out + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    // The terminal turns each newline into a carriage return and a newline. The one before the
    // newline belongs to that ending and mustn't count as a redraw.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // What remains visible is the text after the last carriage return.
    size_t start = 0;
    for (size_t end; (end = line.find('\r', start)) != std::string::npos;
         start = end + 1) {
      // Text up to a carriage return has been drawn and then written over. Pieces made of spaces
      // alone are the clearing of the line and don't count as progress.
      const std::string drawn = line.substr(start, end - start);
      if (drawn.find_first_not_of(' ') == std::string::npos) continue;
      ++progress_lines;
      EXPECT_LT(drawn.size(), 40u) << drawn;
    }
    const std::string visible = line.substr(start);
    if (visible.find("frame at byte") != std::string::npos) ++warnings;
    // rfind with position 0 tests for a prefix. The rest of a progress line in front of a message
    // would push that prefix away from the start.
    EXPECT_TRUE(visible.empty() ||
                visible.rfind("aacdec: (standard input): ", 0) == 0)
        << "progress and message share a line: " << line;
    line.clear();
  }
  EXPECT_GT(progress_lines, 0) << r.out;
  EXPECT_EQ(warnings, 1) << r.out;
}

TEST_F(AacdecTest, DamagedStreamCostsOnlyTheDamagedFrames) {
  std::vector<Bytes> frames = SplitFrames(ReadFile(kSpeech));
  ASSERT_GT(frames.size(), 20u);
  // Without a CRC, byte 7 is the first after the header, and its top three bits are the id of the
  // first element. It becomes 2, a coupling channel element, while the header stays intact.
  frames[10][7] = static_cast<uint8_t>((frames[10][7] & 0x1F) | (2u << 5));
  // The header still announces the old length, so the frame appears to reach nine bytes into the
  // next one.
  frames[15].resize(frames[15].size() - 9);  // wrong length, then resync
  const Bytes garbage = {0x12, 0xFF, 0xF1, 0x00, 0x47, 0x11, 0x00, 0x13};
  const Bytes damaged = Join({garbage,
                              Join({frames.begin(), frames.begin() + 12}),
                              garbage,
                              Join({frames.begin() + 12, frames.end()}),
                              {0x55, 0x66}});
  WriteFile(Path("damaged.aac"), damaged);
  // The two damaged frames are the whole loss. The garbage lies between frames or at the ends and
  // may not count as a failed frame.
  const size_t decodable = frames.size() - 2;
  for (bool conceal : {false, true}) {
    SCOPED_TRACE(conceal ? "with --conceal" : "without --conceal");
    const ToolResult r = Run(std::string("damaged.aac -o out.wav") +
                             (conceal ? " --conceal" : ""));
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(
        r.err.find(std::to_string(decodable) + " frames decoded, 2 failed"),
        std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("frame at byte"), std::string::npos) << r.err;
    const Pcm actual = SndfilePcm(Path("out.wav"), 16);
    const Pcm expected = LibraryPcm(damaged, 16, conceal);
    // The count is checked against the frames of the undamaged stream first. The reference below
    // uses the same framer as the tool, so a fault of the framer could show in both and go
    // unnoticed there.
    EXPECT_EQ(actual.frames(), (conceal ? frames.size() : decodable) * 1024);
    ExpectSamePcm(actual, expected);
  }
  const ToolResult quiet = Run("damaged.aac -o out.wav -q");
  EXPECT_EQ(quiet.exit_code, 1);
  EXPECT_EQ(quiet.err, "");
}

TEST_F(AacdecTest, FailuresExplainThemselvesAndLeaveNoFile) {
  Bytes main_profile = ReadFile(kSpeech);
  {
    // Profile 0 (Main) in every header.
    size_t pos = 0;
    // SplitFrames returns copies made before the loop starts, so changing the stream doesn't
    // disturb the walk. Adding up the lengths gives correct positions because the frames follow
    // each other from the first byte.
    for (const Bytes& frame : SplitFrames(main_profile)) {
      main_profile[pos + 2] &= 0x3F;
      pos += frame.size();
    }
  }
  WriteFile(Path("main.aac"), main_profile);
  // The byte 0x5A has no run of set bits long enough for a syncword, so the search finds no frame
  // at all.
  WriteFile(Path("noise.aac"), Bytes(3000, 0x5A));
  const Bytes dse_frame =
      AdtsFrame({{Element::kSce, 0, {}}, {Element::kDse, 1, {1, 2, 3}}});
  // Three frames without data come first, so PCM is already being written when the first data
  // element makes the tool create the directory. That fails because dse.aac is a file, and the
  // output begun by then must disappear.
  WriteFile(Path("dse.aac"),
            Join({Repeat(AdtsFrame({{Element::kSce, 0, {}}}), 3), dse_frame}));
  WriteFile(Path("empty.aac"), Bytes());
  struct Case {
    const char* name;
    std::string args;
    int exit_code;
    const char* message;
  };
  // x.aac, a.aac and b.aac don't exist, so the cases that name them also show that the options are
  // judged before an input is opened.
  const Case cases[] = {
      {"no input", "", 2, "aacdec: no input file given"},
      {"unknown option", "--frobnicate x.aac", 2,
       "unknown option '--frobnicate'"},
      {"bad bit depth", "--bits 24 x.aac", 2, "--bits takes 16 or 32"},
      {"unknown short option", "-x x.aac", 2, "unknown option '-x'"},
      {"value for a flag", "--info=yes x.aac", 2, "--info takes no value"},
      {"missing value", "x.aac -o", 2, "-o needs a value"},
      {"bad job count", "-j 0 a.aac b.aac", 2, "--jobs takes a number"},
      {"bad format", "-f ogg x.aac", 2, "unknown format 'ogg'"},
      {"bad DRC level", "--drc-target 40 x.aac", 2, "--drc-target takes"},
      {"bad DRC factor", "--drc-cut 1.5 x.aac", 2, "--drc-cut takes a factor"},
      {"two inputs, one output", "a.aac b.aac -o x.wav", 2,
       "-o names one output, but 2 inputs are given"},
      {"stdin without output", "-", 2, "needs -o"},
      {"output over input", "main.aac -o main.aac", 2, "would overwrite"},
      {"missing input", "missing.aac", 2,
       "aacdec: missing.aac: cannot open: No such file or directory"},
      {"directory as input", ".", 2, "aacdec: .: is a directory"},
      {"empty input", "empty.aac", 2, "aacdec: empty.aac: empty input"},
      {"not ADTS", "noise.aac", 2,
       "aacdec: noise.aac: not an ADTS, MP4 or MPEG-TS stream"},
      {"Main profile", "main.aac", 2,
       "aacdec: main.aac: unsupported profile AAC Main (only AAC LC is "
       "decoded)"},
      {"5.1", "'" + kSurround + "' -o surround.wav", 2,
       "unsupported channel layout: channel configuration 6 has 6 channels"},
      {"unwritable output", "'" + kSpeech + "' -o missing/dir/out.wav", 2,
       "aacdec: missing/dir/out.wav: cannot create: No such file or "
       "directory"},
      {"failure after output began", "dse.aac -o out.wav --dse dse.aac/x", 2,
       "aacdec: dse.aac/x: cannot create directory: Not a directory"},
  };
  const std::vector<std::string> before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // One line of message is allowed, or two if the hint about --help comes with it. Anything
    // longer means that an error was reported twice or that other output got in between.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'),
              r.err.find("Try 'aacdec --help'") == std::string::npos ? 1 : 2)
        << r.err;
    EXPECT_EQ(Files(), before) << "a file was left behind";
  }
}

TEST_F(AacdecTest, HelpVersionAndDefaultOutputName) {
  const ToolResult help = Run("--help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: aacdec INPUT [-o OUTPUT]"),
            std::string::npos);
  const ToolResult version = Run("--version");
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_NE(version.out.find("libaaclc 3.0.0"), std::string::npos);

  fs::copy_file(kSpeech, Path("talk.adts"));
  EXPECT_EQ(Run("talk.adts").exit_code, 0);
  EXPECT_EQ(Run("talk.adts -f flac -q").exit_code, 0);
  // The default name replaces the extension of the input by that of the format, and the first run
  // has no -f, so WAV is the default.
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"talk.adts", "talk.flac", "talk.wav"}));
}

TEST_F(AacdecTest, InfoDescribesTheStream) {
  const Bytes pce_frame =
      AdtsFrame({{Element::kPce, 0, {}}, {Element::kSce, 0, {}}});
  const Bytes sce_frame = AdtsFrame({{Element::kSce, 0, {}}});
  // Ten frames of 1024 samples at 48000 Hz last 0.2133 s, which is the 0.213 s expected below. The
  // program configuration is in the first frame alone, so it is counted once while its mixdown
  // holds for the stream.
  WriteFile(Path("pce.aac"), Join({pce_frame, Repeat(sce_frame, 9)}));
  const Bytes dual =
      AdtsFrame({{Element::kSce, 2, {}}, {Element::kSce, 5, {}}});
  WriteFile(Path("dual.aac"), Repeat(dual, 4));
  WriteFile(Path("crc.aac"),
            Repeat(AdtsFrame({{Element::kSce, 0, {}}}, true), 3));
  struct Case {
    std::string input;
    std::vector<std::string> lines;
    int exit_code = 0;
  };
  const Case cases[] = {
      {kStereo,
       {"Format:             ADTS, MPEG-4 AAC LC",
        "Sampling rate:      44100 Hz", "Channels:           2 (stereo)",
        "Channel config:     2", "CRC:                absent",
        "Program config:     none", "Matrix mixdown:     none",
        "Frames:             " +
            std::to_string(SplitFrames(ReadFile(kStereo)).size()) +
            " decoded, 0 failed"}},
      {"pce.aac",
       {"Sampling rate:      48000 Hz", "Channels:           1 (mono)",
        "Program config:     in 1 frame(s)",
        "Matrix mixdown:     index 2, pseudo surround on",
        "Frames:             10 decoded, 0 failed",
        "Duration:           0.213 s"}},
      {"dual.aac", {"Channels:           2 (dual mono, tags 2 and 5)"}},
      {"crc.aac",
       {"CRC:                present, 3 mismatch(es)",
        "Frames:             3 decoded, 0 failed"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ToolResult r = Run("--info -q '" + c.input + "'");
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_EQ(r.err, "");
    for (const std::string& line : c.lines) {
      // The newline is part of the search, so a value can't match just the beginning of a longer
      // one.
      EXPECT_NE(r.out.find(line + "\n"), std::string::npos)
          << "missing \"" << line << "\" in\n"
          << r.out;
    }
  }
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"crc.aac", "dual.aac", "pce.aac"}));
}

TEST_F(AacdecTest, DataStreamsAreSavedPerTag) {
  std::vector<Bytes> frames;
  std::map<int, Bytes> expected;
  for (int i = 0; i < 6; ++i) {
    const Bytes a(static_cast<size_t>(3 + i), static_cast<uint8_t>('a' + i));
    // More than 254 bytes, so PutDse has to use its second count byte, while the payloads for tag
    // 3 stay with one.
    const Bytes b(static_cast<size_t>(300 + i), static_cast<uint8_t>(i));
    std::vector<Element> elements = {{Element::kSce, 0, {}},
                                     {Element::kDse, 3, a}};
    expected[3].insert(expected[3].end(), a.begin(), a.end());
    // Even frames carry tag 3 twice with tag 12 in between. The saved file must join both parts in
    // stream order, which gives 48 bytes for tag 3 and 906 for tag 12.
    if (i % 2 == 0) {
      elements.push_back({Element::kDse, 12, b});
      elements.push_back({Element::kDse, 3, a});
      expected[12].insert(expected[12].end(), b.begin(), b.end());
      expected[3].insert(expected[3].end(), a.begin(), a.end());
    }
    frames.push_back(AdtsFrame(elements));
  }
  WriteFile(Path("dse.aac"), Join(frames));
  // Missing parents are created, as mkdir -p does.
  const ToolResult r = Run("dse.aac -o out.wav --dse saved/streams");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(Path("saved/streams/dse-3.bin")), expected[3]);
  EXPECT_EQ(ReadFile(Path("saved/streams/dse-12.bin")), expected[12]);
  std::vector<std::string> saved;
  for (const auto& entry : fs::directory_iterator(Path("saved/streams"))) {
    saved.push_back(entry.path().filename().string());
  }
  std::sort(saved.begin(), saved.end());
  // The names sort as text, so dse-12.bin comes before dse-3.bin.
  EXPECT_EQ(saved, (std::vector<std::string>{"dse-12.bin", "dse-3.bin"}));
  const Pcm pcm = SndfilePcm(Path("out.wav"), 16);
  EXPECT_EQ(pcm.frames(), 6u * 1024);
  // The audio elements are silent, so any other sample would mean that the data elements had
  // disturbed the reading of the frame.
  EXPECT_TRUE(std::all_of(pcm.samples.begin(), pcm.samples.end(),
                          [](int32_t s) { return s == 0; }));
}

TEST_F(AacdecTest, DynamicRangeControlLeavesAStreamWithoutItAlone) {
  // Without dynamic range information in the stream and with the target at
  // the default programme level, the output is unchanged.
  const Pcm expected = LibraryPcm(ReadFile(kSpeech), 16);
  // The factors are given once as a separate argument and once after an equals sign, so both ways
  // of writing a value are covered.
  const ToolResult r = Run("'" + kSpeech +
                           "' -o out.wav --drc --drc-target 27 --drc-cut 0.5 "
                           "--drc-boost=0.25");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectSamePcm(SndfilePcm(Path("out.wav"), 16), expected);
}

}  // namespace
