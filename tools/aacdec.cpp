// SPDX-License-Identifier: BSD-2-Clause
// aacdec: decodes an AAC-LC stream in ADTS frames into WAV, FLAC, AIFF or
// raw PCM with libaaclc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aacdec_options.h"
#include "aaclc.h"
#include "adts_framer.h"
#include "frame_decoder.h"
#include "output_file.h"
#include "pcm_writer.h"
#include "stop_signals.h"

#ifndef AACDEC_VERSION
#define AACDEC_VERSION "unknown"
#endif

namespace aacdec {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFramesLost = 1;
constexpr int kExitFatal = 2;
constexpr size_t kSamplesPerFrame = AACD_FRAME_LENGTH;
// Frame failures reported one by one; later ones only count.
constexpr int kMaxFrameMessages = 5;

std::string DisplayName(const std::string& path) {
  return path == "-" ? "(standard input)" : path;
}

std::string OutputName(const std::string& path) {
  return path == "-" ? "(standard output)" : path;
}

class Reporter {
 public:
  Reporter(std::string input, bool quiet)
      : input_(std::move(input)), quiet_(quiet) {}

  void Error(const std::string& subject, const std::string& reason) const {
    std::fprintf(stderr, "aacdec: %s: %s\n", subject.c_str(), reason.c_str());
  }
  void Error(const std::string& reason) const { Error(input_, reason); }
  void Warn(const std::string& reason) const {
    if (!quiet_) Error(reason);
  }
  bool quiet() const { return quiet_; }

 private:
  std::string input_;
  bool quiet_;
};

// A progress line on a terminal: position, decoded time and realtime
// factor, refreshed a few times a second.
class Progress {
 public:
  Progress(bool enabled, uint64_t total_bytes)
      : enabled_(enabled),
        total_bytes_(total_bytes),
        start_(Clock::now()),
        last_(start_) {}

  void Update(uint64_t bytes_read, double seconds_decoded) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    if (now - last_ < std::chrono::milliseconds(250)) return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double speed = elapsed > 0.0 ? seconds_decoded / elapsed : 0.0;
    if (total_bytes_ > 0) {
      const double percent = 100.0 * static_cast<double>(bytes_read) /
                             static_cast<double>(total_bytes_);
      std::fprintf(stderr, "\raacdec: %5.1f%%  %9.1f s  %7.1fx realtime ",
                   percent, seconds_decoded, speed);
    } else {
      std::fprintf(stderr, "\raacdec: %9.1f s  %7.1fx realtime ",
                   seconds_decoded, speed);
    }
    shown_ = true;
  }

  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    shown_ = false;
  }

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  uint64_t total_bytes_;
  Clock::time_point start_;
  Clock::time_point last_;
  bool shown_ = false;
};

// Data stream element payloads, one file per element_instance_tag.
class DataStreamSaver {
 public:
  explicit DataStreamSaver(std::string dir) : dir_(std::move(dir)) {}

  bool Save(int tag, const uint8_t* data, size_t size, std::string* subject,
            std::string* error) {
    if (dir_.empty() || size == 0) return true;
    std::unique_ptr<OutputFile>& file = files_[tag & 15];
    if (!file) {
      file = std::make_unique<OutputFile>();
      if (!MakeDir(error)) {
        *subject = dir_;
        return false;
      }
      *subject = dir_ + "/dse-" + std::to_string(tag & 15) + ".bin";
      if (!file->Open(*subject, error)) return false;
    }
    if (!WriteAll(file->fd(), data, size)) {
      *subject = file->path();
      *error = std::string("cannot write: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool Commit(std::string* subject, std::string* error) {
    for (auto& entry : files_) {
      *subject = entry.second->path();
      if (!entry.second->Commit(error)) return false;
    }
    return true;
  }

 private:
  // Creates the directory and its missing parents, as mkdir -p does.
  bool MakeDir(std::string* error) {
    for (size_t end = dir_.find('/', 1);; end = dir_.find('/', end + 1)) {
      const std::string part = dir_.substr(0, end);
      struct stat st;
      if (mkdir(part.c_str(), 0777) != 0 &&
          (errno != EEXIST || stat(part.c_str(), &st) != 0 ||
           !S_ISDIR(st.st_mode))) {
        if (errno == EEXIST) errno = ENOTDIR;
        *error =
            std::string("cannot create directory: ") + std::strerror(errno);
        return false;
      }
      if (end == std::string::npos) return true;
    }
  }

  std::string dir_;
  std::map<int, std::unique_ptr<OutputFile>> files_;
};

// What --info prints, gathered over the decoded frames.
struct StreamSummary {
  AdtsHeader first_header;
  aacd_stream_info info{};  // of the last decoded frame
  uint64_t pce_frames = 0;
  uint64_t crc_mismatches = 0;
  std::map<int, uint64_t> data_stream_bytes;
};

struct Counts {
  uint64_t frames_found = 0;
  uint64_t decoded = 0;
  uint64_t failed = 0;
  uint64_t failed_before_output = 0;
  std::string first_failure;
  uint64_t first_failure_offset = 0;
  int messages = 0;
};

class Decoding {
 public:
  explicit Decoding(const Options& options)
      : options_(options),
        reporter_(DisplayName(options.input), options.quiet),
        dse_(options.dse_dir) {}

  int Run();

 private:
  bool OpenInput();
  bool OpenOutput(const aacd_stream_info& info);
  bool WriteFrame(const void* const planar[2]);
  bool WriteSilence(uint64_t frames);
  bool HandleDecoded(const AdtsFrame& frame, const DecodedFrame& decoded);
  bool HandleFailure(const AdtsFrame& frame, const std::string& reason);
  bool SaveDataStreams(const DecodedFrame& decoded);
  int Finish(AdtsFramer* framer);
  void PrintInfo() const;
  void PrintSummary(const AdtsFramer& framer) const;

  const Options& options_;
  Reporter reporter_;
  DataStreamSaver dse_;
  FrameDecoder decoder_;
  int input_fd_ = -1;
  uint64_t input_size_ = 0;
  std::unique_ptr<PcmWriter> writer_;
  OutputTarget target_;
  std::vector<int32_t> interleaved_;
  StreamSummary summary_;
  Counts counts_;
};

bool Decoding::OpenInput() {
  if (options_.input == "-") {
    input_fd_ = 0;
  } else {
    input_fd_ = open(options_.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_fd_ < 0) {
      reporter_.Error(std::string("cannot open: ") + std::strerror(errno));
      return false;
    }
  }
  struct stat st;
  if (fstat(input_fd_, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      reporter_.Error("is a directory");
      return false;
    }
    if (S_ISREG(st.st_mode)) input_size_ = static_cast<uint64_t>(st.st_size);
  }
  return true;
}

bool Decoding::OpenOutput(const aacd_stream_info& info) {
  target_.path = options_.output;
  target_.format = options_.format;
  target_.bits = options_.bits;
  target_.sampling_rate = static_cast<int>(info.sampling_rate);
  target_.channels = info.channels == 1 ? 1 : 2;
  interleaved_.assign(kSamplesPerFrame * 2, 0);
  std::string error;
  writer_ = OpenPcmWriter(target_, &error);
  if (!writer_) {
    reporter_.Error(OutputName(target_.path), error);
    return false;
  }
  return true;
}

template <typename Sample>
void Interleave(const void* const planar[2], int channels, Sample* out) {
  const auto* left = static_cast<const Sample*>(planar[0]);
  const auto* right = static_cast<const Sample*>(planar[1]);
  if (channels == 1) {
    for (size_t i = 0; i < kSamplesPerFrame; ++i) out[i] = left[i];
    return;
  }
  for (size_t i = 0; i < kSamplesPerFrame; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

bool Decoding::WriteFrame(const void* const planar[2]) {
  void* out = interleaved_.data();
  if (target_.bits == 16) {
    Interleave(planar, target_.channels, static_cast<int16_t*>(out));
  } else {
    Interleave(planar, target_.channels, static_cast<int32_t*>(out));
  }
  std::string error;
  if (!writer_->Write(out, kSamplesPerFrame, &error)) {
    reporter_.Error(OutputName(target_.path), error);
    return false;
  }
  return true;
}

bool Decoding::WriteSilence(uint64_t frames) {
  const std::vector<int32_t> silence(kSamplesPerFrame, 0);
  const void* const planar[2] = {silence.data(), silence.data()};
  for (uint64_t i = 0; i < frames; ++i) {
    if (!WriteFrame(planar)) return false;
  }
  return true;
}

bool Decoding::SaveDataStreams(const DecodedFrame& decoded) {
  const int used = decoded.info.dse_used < AACD_MAX_DSE_BUFFERS
                       ? decoded.info.dse_used
                       : static_cast<int>(AACD_MAX_DSE_BUFFERS);
  for (int i = 0; i < used; ++i) {
    const int tag = decoded.info.dse_tag[i] & 15;
    size_t length = decoded.output.dse_length[i];
    if (length > FrameDecoder::kDataStreamCapacity) {
      length = FrameDecoder::kDataStreamCapacity;
    }
    summary_.data_stream_bytes[tag] += length;
    std::string subject;
    std::string error;
    if (!dse_.Save(tag, decoder_.data_stream(i), length, &subject, &error)) {
      reporter_.Error(subject, error);
      return false;
    }
  }
  return true;
}

bool Decoding::HandleDecoded(const AdtsFrame& frame,
                             const DecodedFrame& decoded) {
  if (counts_.decoded == 0) {
    summary_.first_header = frame.header;
    if (counts_.failed_before_output > 0) {
      reporter_.Warn(std::to_string(counts_.failed_before_output) +
                     " frame(s) before byte " + std::to_string(frame.offset) +
                     " could not be decoded: " + counts_.first_failure);
      counts_.messages = 1;
    }
    if (!options_.info && !OpenOutput(decoded.info)) return false;
  }
  ++counts_.decoded;
  summary_.info = decoded.info;
  if (decoded.info.pce_adopted) ++summary_.pce_frames;
  if (decoded.result == AACD_WARNING && decoded.error_factor == AACD_WARN_CRC) {
    ++summary_.crc_mismatches;
    if (counts_.messages++ < kMaxFrameMessages) {
      reporter_.Warn("frame at byte " + std::to_string(frame.offset) +
                     ": CRC mismatch, the frame may be damaged");
    }
  }
  if (!SaveDataStreams(decoded)) return false;
  if (options_.info) return true;
  if (counts_.decoded == 1 && options_.conceal &&
      !WriteSilence(counts_.failed_before_output)) {
    return false;
  }
  const void* const planar[2] = {decoder_.pcm(0), decoder_.pcm(1)};
  return WriteFrame(planar);
}

bool Decoding::HandleFailure(const AdtsFrame& frame,
                             const std::string& reason) {
  ++counts_.failed;
  if (counts_.decoded == 0) {
    if (counts_.failed_before_output++ == 0) {
      counts_.first_failure = reason;
      counts_.first_failure_offset = frame.offset;
    }
    return true;
  }
  if (counts_.messages < kMaxFrameMessages) {
    reporter_.Warn("frame at byte " + std::to_string(frame.offset) + ": " +
                   reason);
  } else if (counts_.messages == kMaxFrameMessages) {
    reporter_.Warn("further frame errors are not shown");
  }
  ++counts_.messages;
  if (options_.conceal && !options_.info) return WriteSilence(1);
  return true;
}

void Decoding::PrintInfo() const {
  const aacd_stream_info& info = summary_.info;
  const AdtsHeader& header = summary_.first_header;
  std::printf("Input:              %s\n", DisplayName(options_.input).c_str());
  std::printf("Format:             ADTS, %s %s\n",
              header.id ? "MPEG-2" : "MPEG-4", ProfileName(header.profile));
  std::printf("Sampling rate:      %u Hz\n", info.sampling_rate);
  if (info.channels == 1) {
    std::printf("Channels:           1 (mono)\n");
  } else if (info.dual_mono) {
    std::printf("Channels:           2 (dual mono, tags %d and %d)\n",
                info.dual_mono_tags & 15, (info.dual_mono_tags >> 4) & 15);
  } else {
    std::printf("Channels:           2 (stereo)\n");
  }
  std::printf("Channel config:     %u\n", info.channel_configuration);
  std::printf("CRC:                %s",
              info.crc_present ? "present" : "absent");
  if (summary_.crc_mismatches > 0) {
    std::printf(", %llu mismatch(es)",
                static_cast<unsigned long long>(summary_.crc_mismatches));
  }
  std::printf("\n");
  if (summary_.pce_frames > 0) {
    std::printf("Program config:     in %llu frame(s)\n",
                static_cast<unsigned long long>(summary_.pce_frames));
  } else {
    std::printf("Program config:     none\n");
  }
  if (info.matrix_mixdown_idx_present) {
    std::printf("Matrix mixdown:     index %u, pseudo surround %s\n",
                info.matrix_mixdown_idx,
                info.pseudo_surround_enable ? "on" : "off");
  } else {
    std::printf("Matrix mixdown:     none\n");
  }
  for (const auto& entry : summary_.data_stream_bytes) {
    std::printf("Data stream:        tag %d, %llu bytes\n", entry.first,
                static_cast<unsigned long long>(entry.second));
  }
  std::printf("Frames:             %llu decoded, %llu failed\n",
              static_cast<unsigned long long>(counts_.decoded),
              static_cast<unsigned long long>(counts_.failed));
  const double seconds =
      info.sampling_rate == 0
          ? 0.0
          : static_cast<double>(counts_.decoded * kSamplesPerFrame) /
                static_cast<double>(info.sampling_rate);
  std::printf("Duration:           %.3f s\n", seconds);
}

void Decoding::PrintSummary(const AdtsFramer& framer) const {
  if (reporter_.quiet() ||
      (counts_.failed == 0 && summary_.crc_mismatches == 0 &&
       framer.bytes_skipped() == 0)) {
    return;
  }
  std::string line = std::to_string(counts_.decoded) + " frames decoded, " +
                     std::to_string(counts_.failed) + " failed";
  if (summary_.crc_mismatches > 0) {
    line +=
        ", " + std::to_string(summary_.crc_mismatches) + " with CRC mismatch";
  }
  line += ", " + std::to_string(framer.bytes_skipped()) + " bytes skipped";
  if (options_.conceal && counts_.failed > 0 && !options_.info) {
    line += " (lost frames replaced by silence)";
  }
  reporter_.Warn(line);
}

int Decoding::Finish(AdtsFramer* framer) {
  if (counts_.decoded == 0) {
    if (counts_.frames_found == 0) {
      reporter_.Error(framer->bytes_read() == 0
                          ? "empty input"
                          : "not an ADTS stream (no AAC frame header found)");
    } else {
      reporter_.Error(counts_.first_failure);
    }
    return kExitFatal;
  }
  if (writer_) {
    std::string error;
    if (!writer_->Finish(&error)) {
      reporter_.Error(OutputName(target_.path), error);
      return kExitFatal;
    }
  }
  std::string subject;
  std::string error;
  if (!dse_.Commit(&subject, &error)) {
    reporter_.Error(subject, error);
    return kExitFatal;
  }
  if (options_.info) PrintInfo();
  PrintSummary(*framer);
  return counts_.failed > 0 || summary_.crc_mismatches > 0 ? kExitFramesLost
                                                           : kExitOk;
}

int Decoding::Run() {
  if (!OpenInput()) return kExitFatal;
  if (!options_.info &&
      OutputWouldOverwriteInput(options_.input, options_.output)) {
    reporter_.Error(OutputName(options_.output),
                    "would overwrite the input: name another output with -o");
    return kExitFatal;
  }
  DecoderSettings settings;
  settings.pcm_32bit = options_.bits == 32;
  settings.drc = options_.drc;
  settings.drc_target = options_.drc_target;
  settings.drc_cut = options_.drc_cut;
  settings.drc_boost = options_.drc_boost;
  settings.collect_data_streams = options_.info || !options_.dse_dir.empty();
  std::string error;
  if (!decoder_.Init(settings, &error)) {
    reporter_.Error(error);
    return kExitFatal;
  }
  const int fd = input_fd_;
  int read_errno = 0;
  AdtsFramer framer([fd, &read_errno](uint8_t* buffer, size_t capacity) {
    for (;;) {
      const ssize_t got = read(fd, buffer, capacity);
      if (got >= 0) return static_cast<long>(got);
      if (errno != EINTR || StopSignal()) {
        read_errno = errno;
        return -1L;
      }
    }
  });
  Progress progress(!options_.quiet && isatty(2), input_size_);
  uint32_t rate_in_force = 0;
  for (;;) {
    if (StopSignal()) break;
    AdtsFrame frame;
    const AdtsFramer::Status status = framer.Next(&frame);
    if (status == AdtsFramer::Status::kEnd) break;
    if (status == AdtsFramer::Status::kReadError) {
      if (StopSignal()) break;
      progress.Clear();
      reporter_.Error(std::string("cannot read: ") + std::strerror(read_errno));
      return kExitFatal;
    }
    ++counts_.frames_found;
    bool ok = true;
    if (frame.truncated) {
      framer.Reject();
      ok = HandleFailure(frame, "frame cut short by the end of the input (" +
                                    std::to_string(frame.size) + " of " +
                                    std::to_string(frame.header.frame_length) +
                                    " bytes)");
    } else {
      const DecodedFrame decoded = decoder_.Decode(frame.data, frame.size);
      if (decoded.ok()) {
        rate_in_force = decoded.info.sampling_rate;
        ok = HandleDecoded(frame, decoded);
      } else {
        framer.Reject();
        ok = HandleFailure(frame, DescribeFailure(decoded.error_factor,
                                                  frame.header, rate_in_force));
      }
    }
    if (!ok) {
      progress.Clear();
      return kExitFatal;
    }
    if (rate_in_force > 0) {
      progress.Update(framer.bytes_read(),
                      static_cast<double>(counts_.decoded * kSamplesPerFrame) /
                          rate_in_force);
    }
  }
  progress.Clear();
  if (StopSignal()) {
    reporter_.Error("interrupted");
    return 128 + StopSignal();
  }
  return Finish(&framer);
}

void PrintVersion() {
  const int32_t version = aacd_GetVersion();
  std::printf("aacdec %s\nlibaaclc %d.%d.%d\n", AACDEC_VERSION,
              (version >> 8) & 0xFF, (version >> 4) & 0xF, version & 0xF);
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string error;
  if (!ParseOptions(args, &options, &error)) {
    std::fprintf(stderr, "aacdec: %s\nTry 'aacdec --help'.\n", error.c_str());
    return kExitFatal;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  if (options.version) {
    PrintVersion();
    return kExitOk;
  }
  if (options.output == "-" && isatty(1)) {
    std::fprintf(stderr,
                 "aacdec: refusing to write audio to a terminal: redirect "
                 "standard output or name a file with -o\n");
    return kExitFatal;
  }
  if (options.input == "-" && isatty(0)) {
    std::fprintf(stderr,
                 "aacdec: standard input is a terminal: pipe a stream in or "
                 "name a file\n");
    return kExitFatal;
  }
  InstallStopSignals();
  Decoding decoding(options);
  return decoding.Run();
}

}  // namespace
}  // namespace aacdec

int main(int argc, char** argv) { return aacdec::Main(argc, argv); }
