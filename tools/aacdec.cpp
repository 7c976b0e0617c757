// SPDX-License-Identifier: BSD-2-Clause
// aacdec: decodes AAC-LC from ADTS, MP4/M4A/MOV or MPEG-TS input into WAV,
// FLAC, AIFF or raw PCM with libaaclc.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "aacdec_options.h"
#include "aaclc.h"
#include "adts_framer.h"
#include "batch.h"
#include "byte_input.h"
#include "frame_decoder.h"
#include "output_file.h"
#include "pcm_writer.h"
#include "progress.h"
#include "stop_signals.h"
#include "unit_source.h"

#ifndef AACDEC_VERSION
#define AACDEC_VERSION "unknown"
#endif

namespace aacdec {
namespace {

// The decoder hands over whole frames of this length, so the timeline, the silence blocks and the
// progress time are all counted in multiples of it.
constexpr size_t kSamplesPerFrame = AACD_FRAME_LENGTH;
// Frame failures reported one by one; later ones only count.
constexpr int kMaxFrameMessages = 5;

std::string DisplayName(const std::string& path) {
  return path == "-" ? "(standard input)" : path;
}

std::string OutputName(const std::string& path) {
  return path == "-" ? "(standard output)" : path;
}

// Messages on standard error, each on a line of its own: the progress
// display is cleared first.  In a batch (`line` given) nothing is printed:
// the first error, else the summary, becomes the file's one line.
class Reporter {
 public:
  // A batch forces `quiet_` on, which makes Warn drop its text; Error and Summary test `line_`
  // first and so still get through. Outside a batch Error dereferences `progress`, which must
  // outlive the reporter.
  Reporter(std::string input, bool quiet, Progress* progress, std::string* line)
      : input_(std::move(input)),
        quiet_(quiet || line != nullptr),
        progress_(progress),
        line_(line) {}

  void Error(const std::string& subject, const std::string& reason) const {
    if (line_ != nullptr) {
      // Only an empty line is filled, so the first error wins and a later error or Summary cannot
      // replace it.
      if (line_->empty()) {
        *line_ = subject == input_ ? reason : subject + ": " + reason;
      }
      return;
    }
    progress_->Clear();
    std::fprintf(stderr, "aacdec: %s: %s\n", subject.c_str(), reason.c_str());
  }
  void Error(const std::string& reason) const { Error(input_, reason); }
  void Warn(const std::string& reason) const {
    if (!quiet_) Error(reason);
  }
  void Summary(const std::string& line) const {
    if (line_ != nullptr) {
      if (line_->empty()) *line_ = line;
      return;
    }
    Warn(line);
  }
  bool quiet() const { return quiet_; }
  bool batch() const { return line_ != nullptr; }

 private:
  std::string input_;
  bool quiet_;
  Progress* progress_;
  std::string* line_;
};

// Data stream element payloads, one file per element_instance_tag.
class DataStreamSaver {
 public:
  explicit DataStreamSaver(std::string dir) : dir_(std::move(dir)) {}

  // Creates the file for a tag on its first non-empty payload and appends later payloads to it. An
  // empty directory name turns saving off, and an empty payload creates no file. On failure
  // `subject` names the directory or file concerned and `error` gives the reason.
  bool Save(int tag, const uint8_t* data, size_t size, std::string* subject,
            std::string* error) {
    if (dir_.empty() || size == 0) return true;
    // The mask keeps the tag in 0 to 15, so at most 16 files are open; 15 is the largest value of
    // the 4-bit element_instance_tag.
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
      *error = FailureText("cannot write", errno);
      return false;
    }
    return true;
  }

  // Commits the files in tag order and stops at the first failure, leaving `subject` on the file
  // that failed. Files committed before it stay committed.
  bool Commit(std::string* subject, std::string* error) {
    for (auto& entry : files_) {
      *subject = entry.second->path();
      if (!entry.second->Commit(error)) return false;
    }
    return true;
  }

 private:
  bool MakeDir(std::string* error) { return MakeDirectories(dir_, error); }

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

// `decoded` equal to 0 also marks the time before the output is open: failures then go to
// `failed_before_output` and `first_failure` instead of being reported at once. `messages` counts
// reports against kMaxFrameMessages.
struct Counts {
  uint64_t frames_found = 0;
  uint64_t decoded = 0;
  uint64_t failed = 0;
  uint64_t failed_before_output = 0;
  std::string first_failure;
  uint64_t first_failure_offset = 0;
  int messages = 0;
};

// Decodes one input to one output. Run opens the source, then passes each unit to DecodeUnit,
// which ends in HandleDecoded or HandleFailure; both add to the output through EmitFrame, and
// Finish closes the files and picks the exit status. The output is opened only at the first
// decoded frame, because its rate and channel count come from that frame. The bool methods return
// false when the run must stop, having already reported why.
class Decoding {
 public:
  // `batch_line`, in a batch: receives the file's one line of messages.
  Decoding(const Options& options, std::string* batch_line)
      : options_(options),
        reporter_(DisplayName(options.input), options.quiet, &progress_,
                  batch_line),
        dse_(options.dse_dir) {}

  int Run();

 private:
  bool OpenInput();
  bool OpenOutput(const aacd_stream_info& info);
  bool EmitFrame(const void* const planar[2]);
  bool EmitSilence(uint64_t frames);
  bool HandleDecoded(const AccessUnit& unit, const DecodedFrame& decoded);
  bool HandleFailure(const AccessUnit& unit, const std::string& reason);
  bool SaveDataStreams(const DecodedFrame& decoded);
  int Finish();
  std::string NothingFound() const;
  bool InitDecoder();
  bool DecodeUnit(const AccessUnit& unit, uint32_t* rate_in_force);
  void PrintInfo() const;
  void PrintSummary() const;

  // Held by reference, so the Options object must outlive the decoding.
  const Options& options_;
  Progress progress_;
  Reporter reporter_;
  DataStreamSaver dse_;
  FrameDecoder decoder_;
  int input_fd_ = -1;
  uint64_t input_size_ = 0;
  std::unique_ptr<ByteInput> byte_input_;
  // Declared after `byte_input_`, whose raw pointer it was opened with, so that it is destroyed
  // first.
  std::unique_ptr<UnitSource> source_;
  StreamSetup setup_;
  // Samples of the decoded timeline so far, and those kept in the output
  // (after the gapless trims).
  uint64_t timeline_ = 0;
  // Also counted with --info, where nothing is written, since PrintInfo derives the duration from
  // it.
  uint64_t samples_kept_ = 0;
  std::string input_ended_early_;  // why the container ended early
  std::unique_ptr<PcmWriter> writer_;
  OutputTarget target_;
  StreamSummary summary_;
  Counts counts_;
};

// Leaves `input_size_` at 0 for a pipe or another input that is not a regular file, and also when
// fstat fails; neither is an error.
bool Decoding::OpenInput() {
  if (options_.input == "-") {
    input_fd_ = 0;
  } else {
    input_fd_ = open(options_.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_fd_ < 0) {
      reporter_.Error(FailureText("cannot open", errno));
      return false;
    }
  }
  struct stat st;
  if (fstat(input_fd_, &st) == 0) {
    // Opening a directory read-only succeeds, so without this test the failure would only appear
    // at the first read, with a less clear reason.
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
  // Mono stays mono; any other channel count is written as two channels.
  target_.channels = info.channels == 1 ? 1 : 2;
  std::string error;
  writer_ = OpenPcmWriter(target_, &error);
  if (!writer_) {
    reporter_.Error(OutputName(target_.path), error);
    return false;
  }
  return true;
}

// Appends one frame to the timeline and writes the part of it that the
// gapless trims keep (all of it without trims).
bool Decoding::EmitFrame(const void* const planar[2]) {
  const GaplessTrim& trim = setup_.trim;
  const uint64_t begin = timeline_;
  const uint64_t end = begin + kSamplesPerFrame;
  // The timeline advances even when the frame is trimmed away entirely, because the trim positions
  // count from the first sample emitted, not the first one kept.
  timeline_ = end;
  // With frames of 1024 samples, a skip of 2112 and a length of 5000, samples 2112 to 7111 are
  // kept. The frame starting at 2048 gives 960 samples from offset 64, the three after it are
  // written whole, the one at 6144 gives 968, and the one at 7168 gives none: 960 + 3072 + 968 =
  // 5000.
  const uint64_t from = std::max(begin, trim.skip);
  uint64_t to = end;
  if (trim.has_length && trim.skip + trim.length < to) {
    to = trim.skip + trim.length;
  }
  // Reached by frames wholly inside the skipped start or beyond the kept length; `to - from` would
  // wrap around for these.
  if (from >= to) return true;
  samples_kept_ += to - from;
  if (options_.info) return true;
  std::string error;
  if (!writer_->Write(planar, static_cast<size_t>(from - begin),
                      static_cast<size_t>(to - from), &error)) {
    reporter_.Error(OutputName(target_.path), error);
    return false;
  }
  return true;
}

// Silent frames go through EmitFrame like decoded ones, so they advance the timeline and are
// trimmed in the same way.
bool Decoding::EmitSilence(uint64_t frames) {
  // Zeros of 32 bits fill a plane for either output width, as a 16-bit plane needs only half the
  // bytes. Both channels can share the block because it is only read.
  const std::vector<int32_t> silence(kSamplesPerFrame, 0);
  const void* const planar[2] = {silence.data(), silence.data()};
  for (uint64_t i = 0; i < frames; ++i) {
    if (!EmitFrame(planar)) return false;
  }
  return true;
}

// Adds up the payload bytes per tag for --info, and saves them if a directory was named. The count
// and each length are capped at the buffers' limits, so that neither the arrays nor the payload
// buffers are read past their end.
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

// Handles the first decoded frame specially: it reports the failures held back so far, opens the
// output and, with concealment, fills in the lost start. The output must be open before
// EmitSilence or EmitFrame, which use `writer_` unless --info is set.
bool Decoding::HandleDecoded(const AccessUnit& unit,
                             const DecodedFrame& decoded) {
  if (counts_.decoded == 0) {
    summary_.first_header = unit.header;
    if (counts_.failed_before_output > 0) {
      reporter_.Warn(std::to_string(counts_.failed_before_output) +
                     " frame(s) before byte " + std::to_string(unit.offset) +
                     " could not be decoded: " + counts_.first_failure);
      // The combined report of the early failures uses up one of the individual messages, so four
      // more can follow.
      counts_.messages = 1;
    }
    if (!options_.info && !OpenOutput(decoded.info)) return false;
  }
  ++counts_.decoded;
  summary_.info = decoded.info;
  if (decoded.info.pce_adopted) ++summary_.pce_frames;
  // A CRC mismatch is a warning: the frame still counts as decoded and is written, but Finish
  // returns kExitFramesLost because of it.
  if (decoded.result == AACD_WARNING && decoded.error_factor == AACD_WARN_CRC) {
    ++summary_.crc_mismatches;
    if (counts_.messages++ < kMaxFrameMessages) {
      reporter_.Warn(source_->Where(unit) +
                     ": CRC mismatch, the frame may be damaged");
    }
  }
  if (!SaveDataStreams(decoded)) return false;
  // Silence for the early failures can only be written now that the rate and channel count are
  // known. It goes ahead of this frame: after three failures, the first decoded frame starts at
  // sample 3 * kSamplesPerFrame.
  if (counts_.decoded == 1 && options_.conceal &&
      !EmitSilence(counts_.failed_before_output)) {
    return false;
  }
  const void* const planar[2] = {decoder_.pcm(0), decoder_.pcm(1)};
  return EmitFrame(planar);
}

// Records a unit that gave no audio. A lost frame does not stop the run; false comes back only if
// writing its silence fails. Without concealment a lost frame takes no room on the timeline, so
// later audio moves up.
bool Decoding::HandleFailure(const AccessUnit& unit,
                             const std::string& reason) {
  ++counts_.failed;
  if (counts_.decoded == 0) {
    // Before the first decoded frame the reason is only stored. HandleDecoded reports it later as
    // a warning, or Finish reports it as the error if nothing decodes.
    if (counts_.failed_before_output++ == 0) {
      counts_.first_failure = reason;
      counts_.first_failure_offset = unit.offset;
    }
    return true;
  }
  // With `messages` at 0 to 4 the reason is shown, at 5 the closing notice takes its place, and
  // above 5 nothing is printed.
  if (counts_.messages < kMaxFrameMessages) {
    reporter_.Warn(source_->Where(unit) + ": " + reason);
  } else if (counts_.messages == kMaxFrameMessages) {
    reporter_.Warn("further frame errors are not shown");
  }
  ++counts_.messages;
  if (options_.conceal) return EmitSilence(1);
  return true;
}

// Called from Finish once at least one frame has decoded. The header fields come from the first
// decoded frame and the stream info from the last one, so a stream that changes midway shows a mix
// of both.
void Decoding::PrintInfo() const {
  const aacd_stream_info& info = summary_.info;
  const AdtsHeader& header = summary_.first_header;
  std::printf("Input:              %s\n", DisplayName(options_.input).c_str());
  std::printf("Container:          %s\n", setup_.container.c_str());
  for (const std::string& line : setup_.info_lines) {
    std::printf("%s\n", line.c_str());
  }
  // Raw units are described without the ADTS header's MPEG version and profile.
  if (setup_.raw) {
    std::printf("Format:             raw data blocks, MPEG-4 AAC LC\n");
  } else {
    std::printf("Format:             ADTS, %s %s\n",
                header.id ? "MPEG-2" : "MPEG-4", ProfileName(header.profile));
  }
  std::printf("Sampling rate:      %u Hz\n", info.sampling_rate);
  if (info.channels == 1) {
    std::printf("Channels:           1 (mono)\n");
  } else if (info.dual_mono) {
    // The two element tags are packed four bits each, the first in the low half: 0x21 prints as
    // tags 1 and 2.
    std::printf("Channels:           2 (dual mono, tags %d and %d)\n",
                info.dual_mono_tags & 15, (info.dual_mono_tags >> 4) & 15);
  } else {
    std::printf("Channels:           2 (stereo)\n");
  }
  std::printf("Channel config:     %d\n", header.channel_configuration);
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
  // A null list leaves the line out, while an empty list prints "none".
  if (const std::vector<InputTag>* found = source_->tags()) {
    std::string tags;
    for (const InputTag& tag : *found) {
      tags += (tags.empty() ? "" : ", ") + DescribeTag(tag);
    }
    std::printf("Tags:               %s\n",
                tags.empty() ? "none" : tags.c_str());
  }
  std::printf("Frames:             %llu decoded, %llu failed\n",
              static_cast<unsigned long long>(counts_.decoded),
              static_cast<unsigned long long>(counts_.failed));
  // The duration covers the samples left after the trims, including silence put in for lost
  // frames. A rate of 0 gives 0 seconds instead of a division by zero.
  const double seconds = info.sampling_rate == 0
                             ? 0.0
                             : static_cast<double>(samples_kept_) /
                                   static_cast<double>(info.sampling_rate);
  std::printf("Duration:           %.3f s\n", seconds);
}

// Prints nothing after a run without losses. A batch goes on despite `quiet`, since the reporter
// is always quiet there and the summary is wanted as the file's line.
void Decoding::PrintSummary() const {
  if ((reporter_.quiet() && !reporter_.batch()) ||
      (counts_.failed == 0 && summary_.crc_mismatches == 0 &&
       source_->bytes_skipped() == 0 && input_ended_early_.empty())) {
    return;
  }
  std::string line = std::to_string(counts_.decoded) + " frames decoded, " +
                     std::to_string(counts_.failed) + " failed";
  if (summary_.crc_mismatches > 0) {
    line +=
        ", " + std::to_string(summary_.crc_mismatches) + " with CRC mismatch";
  }
  line += ", " + std::to_string(source_->bytes_skipped()) + " bytes skipped";
  const std::string losses = source_->LossSummary();
  if (!losses.empty()) line += ", " + losses;
  // With --info no output is written, so the remark about silence would be wrong there.
  if (options_.conceal && counts_.failed > 0 && !options_.info) {
    line += " (lost frames replaced by silence)";
  }
  if (!input_ended_early_.empty()) line += "; " + input_ended_early_;
  reporter_.Summary(line);
}

// With no decoded frame there is no output to finish, and the most telling cause is reported: the
// container's early end, then the lack of units, then the first failure. Otherwise the audio is
// finished first, then the data stream files, and the reports come last, so that they are not
// printed for a run that failed to write.
int Decoding::Finish() {
  if (counts_.decoded == 0) {
    if (!input_ended_early_.empty()) {
      reporter_.Error(input_ended_early_);
    } else if (counts_.frames_found == 0) {
      reporter_.Error(NothingFound());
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
  PrintSummary();
  // Skipped bytes alone make PrintSummary speak but do not change the exit status.
  return counts_.failed > 0 || summary_.crc_mismatches > 0 ||
                 !input_ended_early_.empty()
             ? kExitFramesLost
             : kExitOk;
}

// What the input lacks when no unit was found at all.
std::string Decoding::NothingFound() const {
  switch (setup_.kind) {
    case InputKind::kMpegTs:
    case InputKind::kM2ts:
      return "no ADTS frame in the transport stream's AAC stream";
    case InputKind::kMp4:
      return "the AAC track has no samples";
    case InputKind::kAdts:
      return "not an ADTS stream (no AAC frame header found)";
    default:
      return "not an ADTS, MP4 or MPEG-TS stream (no AAC frame header "
             "found)";
  }
}

// Needs the `setup_` filled in by OpenUnitSource: raw input carries no ADTS headers, so the
// decoder is told the sampling rate and, if there is one, the program config from there.
bool Decoding::InitDecoder() {
  DecoderSettings settings;
  settings.pcm_32bit = options_.bits == 32;
  settings.drc = options_.drc;
  settings.drc_target = options_.drc_target;
  settings.drc_cut = options_.drc_cut;
  settings.drc_boost = options_.drc_boost;
  // The payloads are also collected for --info, which prints their byte counts even when none are
  // saved.
  settings.collect_data_streams = options_.info || !options_.dse_dir.empty();
  settings.raw_input = setup_.raw;
  settings.raw_param.sampling_rate = setup_.sampling_rate;
  if (setup_.has_program_config) {
    const ProgramConfig& pce = setup_.program_config;
    settings.raw_param.use_ext_config = 1;
    settings.raw_param.front = pce.front;
    settings.raw_param.side = pce.side;
    settings.raw_param.back = pce.back;
    settings.raw_param.lfe = pce.lfe;
  }
  std::string error;
  if (!decoder_.Init(settings, &error)) {
    reporter_.Error(error);
    return false;
  }
  return true;
}

// Decodes one unit; false when the run must stop.
bool Decoding::DecodeUnit(const AccessUnit& unit, uint32_t* rate_in_force) {
  ++counts_.frames_found;
  if (unit.truncated) {
    source_->Reject();
    return HandleFailure(unit, "frame cut short by the end of the input (" +
                                   std::to_string(unit.size) + " of " +
                                   std::to_string(unit.header.frame_length) +
                                   " bytes)");
  }
  if (!unit.damage.empty()) {
    source_->Reject();
    return HandleFailure(unit, unit.damage);
  }
  const DecodedFrame decoded = decoder_.Decode(unit.data, unit.size);
  if (decoded.ok()) {
    *rate_in_force = decoded.info.sampling_rate;
    return HandleDecoded(unit, decoded);
  }
  source_->Reject();
  // `rate_in_force` is the rate of the last frame that decoded, or 0 if there was none yet; a
  // failed unit leaves it unchanged.
  return HandleFailure(
      unit, DescribeFailure(decoded.error_factor, unit.header, *rate_in_force));
}

// Sets up in a fixed order: the overwrite check comes before any output is opened, and the decoder
// is set up after the source, which fills `setup_`. A stop signal ends the run with 128 plus the
// signal number, for example 130 for SIGINT, and without Finish, so nothing is committed.
int Decoding::Run() {
  if (!OpenInput()) return kExitFatal;
  if (!options_.info &&
      OutputWouldOverwriteInput(options_.input, options_.output)) {
    reporter_.Error(OutputName(options_.output),
                    "would overwrite the input: name another output with -o");
    return kExitFatal;
  }
  byte_input_ = std::make_unique<ByteInput>(input_fd_, &StopSignal);
  std::string error;
  source_ =
      OpenUnitSource(byte_input_.get(), !options_.no_gapless, &setup_, &error);
  if (!source_) {
    reporter_.Error(StopSignal() ? "interrupted" : error);
    return StopSignal() ? 128 + StopSignal() : kExitFatal;
  }
  if (!setup_.note.empty()) reporter_.Warn(setup_.note);
  if (!InitDecoder()) return kExitFatal;
  // The progress display needs standard error to be a terminal, and it stays off in a batch
  // because the reporter is quiet there.
  progress_.Start(!reporter_.quiet() && isatty(2), input_size_);
  uint32_t rate_in_force = 0;
  AccessUnit unit;  // each source fills in every field of a unit
  for (;;) {
    if (StopSignal()) break;
    const UnitSource::Status status = source_->Next(&unit, &error);
    if (status == UnitSource::Status::kEnd) break;
    if (status == UnitSource::Status::kError) {
      // A stop signal can make the read itself fail, so it is tested first and the run is reported
      // as interrupted, not as an input error.
      if (StopSignal()) break;
      // If the bytes could be read but the container could not be followed further, what was
      // decoded so far is kept and Finish mentions the early end. A failed read is fatal.
      if (!byte_input_->failed()) {
        input_ended_early_ = error;
        break;
      }
      reporter_.Error(error);
      return kExitFatal;
    }
    if (!DecodeUnit(unit, &rate_in_force)) return kExitFatal;
    // Waits for the first decoded frame, whose rate turns frames into seconds: 2000 frames of 1024
    // samples at 48000 Hz are about 42.7 s.
    if (rate_in_force > 0 && progress_.enabled()) {
      progress_.Update(source_->bytes_read(),
                       static_cast<double>(counts_.decoded * kSamplesPerFrame) /
                           rate_in_force);
    }
  }
  // PrintInfo writes straight to standard output without going through the reporter, so the
  // display has to be cleared here.
  progress_.Clear();
  if (StopSignal()) {
    reporter_.Error("interrupted");
    return 128 + StopSignal();
  }
  return Finish();
}

void PrintVersion() {
  const int32_t version = aacd_GetVersion();
  // The version number holds the major part above two 4-bit fields: 0x123 prints as 1.2.3.
  std::printf("aacdec %s\nlibaaclc %d.%d.%d\n", AACDEC_VERSION,
              (version >> 8) & 0xFF, (version >> 4) & 0xF, version & 0xF);
}

// Several inputs go to RunBatch, which calls back with one set of options and one message line per
// file. The terminal checks below concern a single input only, and they run before the signal
// handlers are installed.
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
  if (options.inputs.size() > 1) {
    InstallStopSignals();
    return RunBatch(options, [](const Options& one, std::string* line) {
      return Decoding(one, line).Run();
    });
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
  Decoding decoding(options, nullptr);
  return decoding.Run();
}

}  // namespace
}  // namespace aacdec

int main(int argc, char** argv) { return aacdec::Main(argc, argv); }
