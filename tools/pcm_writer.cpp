// SPDX-License-Identifier: BSD-2-Clause
#include "pcm_writer.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "output_file.h"

namespace aacdec {
namespace {

constexpr int kStdout = 1;

// Whether standard output is a regular file positioned at its start, which
// libsndfile can seek in to complete the header.
bool StdoutIsSeekable() {
  struct stat st;
  return fstat(kStdout, &st) == 0 && S_ISREG(st.st_mode) &&
         lseek(kStdout, 0, SEEK_CUR) == 0;
}

int SndfileFormat(const OutputTarget& target) {
  int major = SF_FORMAT_RF64;
  if (target.format == OutputFormat::kFlac) major = SF_FORMAT_FLAC;
  if (target.format == OutputFormat::kAiff) major = SF_FORMAT_AIFF;
  int subtype = SF_FORMAT_PCM_16;
  if (target.bits == 32) {
    // FLAC holds at most 24 bits per sample; libsndfile drops the low byte.
    subtype = target.format == OutputFormat::kFlac ? SF_FORMAT_PCM_24
                                                   : SF_FORMAT_PCM_32;
  }
  return major | subtype;
}

// libsndfile output to a pipe: FLAC needs no header rewrite, so it can be
// streamed; the callbacks refuse every seek.
struct PipeSink {
  sf_count_t written = 0;
};

sf_count_t PipeLength(void*) { return -1; }
sf_count_t PipeSeek(sf_count_t, int, void*) { return -1; }
sf_count_t PipeRead(void*, sf_count_t, void*) { return 0; }
sf_count_t PipeWrite(const void* data, sf_count_t count, void* user) {
  if (count <= 0 || !WriteAll(kStdout, data, static_cast<size_t>(count))) {
    return 0;
  }
  static_cast<PipeSink*>(user)->written += count;
  return count;
}
sf_count_t PipeTell(void* user) {
  return static_cast<PipeSink*>(user)->written;
}

class SndfileWriter : public PcmWriter {
 public:
  ~SndfileWriter() override {
    if (file_ != nullptr) sf_close(file_);
  }

  bool Open(const OutputTarget& target, std::string* error) {
    target_ = target;
    SF_INFO info{};
    info.samplerate = target.sampling_rate;
    info.channels = target.channels;
    info.format = SndfileFormat(target);
    if (target.path != "-") {
      if (!output_.Open(target.path, error)) return false;
      file_ = sf_open_fd(output_.fd(), SFM_WRITE, &info, SF_FALSE);
    } else if (StdoutIsSeekable()) {
      file_ = sf_open_fd(kStdout, SFM_WRITE, &info, SF_FALSE);
    } else {
      SF_VIRTUAL_IO io{PipeLength, PipeSeek, PipeRead, PipeWrite, PipeTell};
      file_ = sf_open_virtual(&io, SFM_WRITE, &info, &pipe_);
    }
    if (file_ == nullptr) {
      *error = std::string("cannot write ") + FormatName(target.format) + ": " +
               sf_strerror(nullptr);
      return false;
    }
    if (target.format == OutputFormat::kWav) {
      // Plain WAV unless the data outgrows the 4 GB of RIFF sizes.
      sf_command(file_, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    }
    return true;
  }

  bool Write(const void* samples, size_t frames, std::string* error) override {
    const auto count = static_cast<sf_count_t>(frames);
    const sf_count_t written =
        target_.bits == 16
            ? sf_writef_short(file_, static_cast<const short*>(samples), count)
            : sf_writef_int(file_, static_cast<const int*>(samples), count);
    if (written != count) {
      *error = std::string("cannot write: ") + sf_strerror(file_);
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    SNDFILE* file = file_;
    file_ = nullptr;
    const int closed = sf_close(file);
    if (closed != 0) {
      *error = std::string("cannot write: ") + sf_error_number(closed);
      return false;
    }
    return target_.path == "-" || output_.Commit(error);
  }

 private:
  OutputTarget target_;
  OutputFile output_;
  PipeSink pipe_;
  SNDFILE* file_ = nullptr;
};

void PutLe(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out->push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// A WAV header for a stream of unknown length: RIFF and data sizes are
// 0xFFFFFFFF, which readers take as "up to the end of the stream".
std::vector<uint8_t> StreamingWavHeader(const OutputTarget& target) {
  const uint32_t block_align =
      static_cast<uint32_t>(target.channels * target.bits / 8);
  std::vector<uint8_t> header;
  const auto tag = [&header](const char* four) {
    header.insert(header.end(), four, four + 4);
  };
  tag("RIFF");
  PutLe(&header, 0xFFFFFFFFu, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(&header, 16, 4);
  PutLe(&header, 1, 2);  // integer PCM
  PutLe(&header, static_cast<uint32_t>(target.channels), 2);
  PutLe(&header, static_cast<uint32_t>(target.sampling_rate), 4);
  PutLe(&header, static_cast<uint32_t>(target.sampling_rate) * block_align, 4);
  PutLe(&header, block_align, 2);
  PutLe(&header, static_cast<uint32_t>(target.bits), 2);
  tag("data");
  PutLe(&header, 0xFFFFFFFFu, 4);
  return header;
}

// Raw little-endian PCM, optionally behind a streaming WAV header.  The
// samples are collected into writes of about 32 KB; whatever is collected is
// also written when the writer goes away without Finish (a fatal error or
// an interrupt), so the output holds every frame handed over, as before.
class StreamWriter : public PcmWriter {
 public:
  ~StreamWriter() override {
    if (!bytes_.empty()) (void)WriteAll(fd_, bytes_.data(), bytes_.size());
  }

  bool Open(const OutputTarget& target, bool wav_header, std::string* error) {
    target_ = target;
    fd_ = kStdout;
    if (target.path != "-") {
      if (!output_.Open(target.path, error)) return false;
      fd_ = output_.fd();
    }
    if (wav_header) {
      const std::vector<uint8_t> header = StreamingWavHeader(target);
      if (!WriteAll(fd_, header.data(), header.size())) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
      }
    }
    return true;
  }

  bool Write(const void* samples, size_t frames, std::string* error) override {
    const size_t count = frames * static_cast<size_t>(target_.channels);
    if (target_.bits == 16) {
      StoreLittleEndian(static_cast<const int16_t*>(samples), count);
    } else {
      StoreLittleEndian(static_cast<const int32_t*>(samples), count);
    }
    return bytes_.size() < kWriteBytes || Flush(error);
  }

  bool Finish(std::string* error) override {
    if (!Flush(error)) return false;
    return target_.path == "-" || output_.Commit(error);
  }

 private:
  static constexpr size_t kWriteBytes = 32768;

  bool Flush(std::string* error) {
    if (bytes_.empty()) return true;
    const bool written = WriteAll(fd_, bytes_.data(), bytes_.size());
    bytes_.clear();
    if (!written) *error = std::string("cannot write: ") + std::strerror(errno);
    return written;
  }

  // The samples as little-endian bytes after those collected in bytes_: a
  // plain copy on a little-endian machine, shifts on others.
  template <typename Sample>
  void StoreLittleEndian(const Sample* samples, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Appended in one copy, without first zero-filling the new bytes.
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
    bytes_.insert(bytes_.end(), bytes, bytes + count * sizeof(Sample));
#else
    const size_t start = bytes_.size();
    bytes_.resize(start + count * sizeof(Sample));
    uint8_t* out = bytes_.data() + start;
    for (size_t i = 0; i < count; ++i) {
      const auto value = static_cast<std::make_unsigned_t<Sample> >(samples[i]);
      for (size_t b = 0; b < sizeof(Sample); ++b) {
        out[i * sizeof(Sample) + b] = static_cast<uint8_t>(value >> (8 * b));
      }
    }
#endif
  }

  OutputTarget target_;
  OutputFile output_;
  int fd_ = -1;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<PcmWriter> OpenPcmWriter(const OutputTarget& target,
                                         std::string* error) {
  const bool to_pipe = target.path == "-" && !StdoutIsSeekable();
  if (target.format == OutputFormat::kRaw ||
      (to_pipe && target.format == OutputFormat::kWav)) {
    auto writer = std::make_unique<StreamWriter>();
    if (!writer->Open(target, target.format == OutputFormat::kWav, error)) {
      return nullptr;
    }
    return writer;
  }
  if (to_pipe && target.format == OutputFormat::kAiff) {
    *error = "AIFF cannot be streamed to a pipe: use wav, flac or raw";
    return nullptr;
  }
  auto writer = std::make_unique<SndfileWriter>();
  if (!writer->Open(target, error)) return nullptr;
  return writer;
}

}  // namespace aacdec
