// SPDX-License-Identifier: BSD-2-Clause
#include "pcm_writer.h"

#include <FLAC/stream_encoder.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output_file.h"
#include "pcm_interleave.h"

namespace aacdec {
namespace {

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

// Interleaves the samples straight into a block that is handed to
// WriteBlock about every 32 KB: a few large writes instead of one per
// frame.  A writer that goes away without Finish (a fatal error or an
// interrupt) writes out what it collected, so that the output holds every
// frame handed over.
class BlockWriter : public PcmWriter {
 public:
  bool Write(const void* const planar[2], size_t first, size_t frames,
             std::string* error) final {
    // Written out before the block would overflow, so that it keeps the
    // size it was made with (frames of any length arrive after trims).
    const size_t bytes = frames * frame_bytes_;
    if (used_ + bytes > kWriteBytes && !Flush(error)) return false;
    if (used_ + bytes > capacity_) Grow(used_ + bytes);
    interleave_(planar, first, frames, block_.get() + used_);
    used_ += bytes;
    return used_ < kWriteBytes || Flush(error);
  }

 protected:
  static constexpr size_t kWriteBytes = 32768;

  void OpenBlocks(const OutputTarget& target) {
    interleave_ = PickInterleave(target.channels, target.bits);
    frame_bytes_ = static_cast<size_t>(target.channels * target.bits / 8);
  }
  // Writes `frames` interleaved sample frames, the `bytes` at `data` (which
  // it may change).
  virtual bool WriteBlock(uint8_t* data, size_t bytes, size_t frames,
                          std::string* error) = 0;
  bool Flush(std::string* error) {
    if (used_ == 0) return true;
    const size_t bytes = used_;
    used_ = 0;
    return WriteBlock(block_.get(), bytes, bytes / frame_bytes_, error);
  }

 private:
  // Makes the block hold at least `size` bytes, keeping those collected.
  void Grow(size_t size) {
    capacity_ = std::max(kWriteBytes, size);
    std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity_]);
    if (used_ > 0) std::memcpy(grown.get(), block_.get(), used_);
    block_ = std::move(grown);
  }

  InterleaveFn interleave_ = nullptr;
  size_t frame_bytes_ = 0;
  // As new[] gives it, aligned for the samples.
  std::unique_ptr<uint8_t[]> block_;
  size_t capacity_ = 0;  // of block_
  size_t used_ = 0;      // bytes collected in block_
};

// WAV, FLAC and AIFF to a seekable file through libsndfile, which completes
// the header at the end.
class SndfileWriter : public BlockWriter {
 public:
  explicit SndfileWriter(std::unique_ptr<OutputFile> output)
      : output_(std::move(output)) {}
  ~SndfileWriter() override {
    if (file_ == nullptr) return;
    std::string ignored;
    (void)Flush(&ignored);
    sf_close(file_);
  }

  bool Open(const OutputTarget& target, std::string* error) {
    target_ = target;
    OpenBlocks(target);
    SF_INFO info{};
    info.samplerate = target.sampling_rate;
    info.channels = target.channels;
    info.format = SndfileFormat(target);
    file_ = sf_open_fd(output_->fd(), SFM_WRITE, &info, SF_FALSE);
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

  bool WriteBlock(uint8_t* data, size_t, size_t frames,
                  std::string* error) override {
    const auto length = static_cast<sf_count_t>(frames);
    const sf_count_t written =
        target_.bits == 16
            ? sf_writef_short(file_, reinterpret_cast<const short*>(data),
                              length)
            : sf_writef_int(file_, reinterpret_cast<const int*>(data), length);
    if (written != length) {
      *error = std::string("cannot write: ") + sf_strerror(file_);
      return false;
    }
    return true;
  }

  bool Finish(std::string* error) override {
    if (!Flush(error)) return false;
    SNDFILE* file = file_;
    file_ = nullptr;
    const int closed = sf_close(file);
    if (closed != 0) {
      *error = std::string("cannot write: ") + sf_error_number(closed);
      return false;
    }
    return output_->Commit(error);
  }

 private:
  OutputTarget target_;
  std::unique_ptr<OutputFile> output_;
  SNDFILE* file_ = nullptr;
};

// FLAC to an output that cannot be sought in (a pipe, an appending standard
// output), through libFLAC's stream encoder without seek callbacks: the
// STREAMINFO block written first stays as it is (total samples and MD5
// unknown, which a FLAC stream allows), where libsndfile would append a
// second copy once its seek back failed and break the stream.
class FlacStreamWriter : public PcmWriter {
 public:
  explicit FlacStreamWriter(std::unique_ptr<OutputFile> output)
      : output_(std::move(output)) {}
  ~FlacStreamWriter() override {
    if (encoder_ != nullptr) FLAC__stream_encoder_delete(encoder_);
  }

  bool Open(const OutputTarget& target, std::string* error) {
    target_ = target;
    encoder_ = FLAC__stream_encoder_new();
    const auto channels = static_cast<unsigned>(target.channels);
    const bool set =
        encoder_ != nullptr &&
        FLAC__stream_encoder_set_channels(encoder_, channels) &&
        FLAC__stream_encoder_set_bits_per_sample(encoder_,
                                                 StoredBits(target)) &&
        FLAC__stream_encoder_set_sample_rate(
            encoder_, static_cast<unsigned>(target.sampling_rate)) &&
        FLAC__stream_encoder_set_compression_level(encoder_, 5);
    if (!set || FLAC__stream_encoder_init_stream(encoder_, OnWrite, nullptr,
                                                 nullptr, nullptr, this) !=
                    FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      *error = "cannot write flac: the encoder refused the stream's format";
      return false;
    }
    return true;
  }

  bool Write(const void* const planar[2], size_t first, size_t frames,
             std::string* error) override {
    widened_.resize(frames * static_cast<size_t>(target_.channels));
    for (int channel = 0; channel < target_.channels; ++channel) {
      // 32-bit samples keep their top 24 bits, as libsndfile stores them.
      if (target_.bits == 16) {
        Widen(static_cast<const int16_t*>(planar[channel]) + first, frames,
              channel, 0);
      } else {
        Widen(static_cast<const int32_t*>(planar[channel]) + first, frames,
              channel, 8);
      }
    }
    if (!FLAC__stream_encoder_process_interleaved(
            encoder_, widened_.data(), static_cast<unsigned>(frames))) {
      return Failed(error);
    }
    return true;
  }

  bool Finish(std::string* error) override {
    if (!FLAC__stream_encoder_finish(encoder_)) return Failed(error);
    return output_->Commit(error);
  }

 private:
  // One channel's samples into their places among the interleaved ones.
  template <typename Sample>
  void Widen(const Sample* samples, size_t frames, int channel, int shift) {
    const auto channels = static_cast<size_t>(target_.channels);
    FLAC__int32* out = widened_.data() + channel;
    for (size_t i = 0; i < frames; ++i) out[i * channels] = samples[i] >> shift;
  }

  static unsigned StoredBits(const OutputTarget& target) {
    return target.bits == 16 ? 16 : 24;
  }

  static FLAC__StreamEncoderWriteStatus OnWrite(const FLAC__StreamEncoder*,
                                                const FLAC__byte buffer[],
                                                size_t bytes, uint32_t,
                                                uint32_t, void* user) {
    auto* self = static_cast<FlacStreamWriter*>(user);
    if (WriteAll(self->output_->fd(), buffer, bytes)) {
      return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }
    self->write_errno_ = errno;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }

  bool Failed(std::string* error) const {
    *error = write_errno_ != 0
                 ? FailureText("cannot write", write_errno_)
                 : std::string("cannot write flac: ") +
                       FLAC__stream_encoder_get_resolved_state_string(encoder_);
    return false;
  }

  OutputTarget target_;
  std::unique_ptr<OutputFile> output_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  std::vector<FLAC__int32> widened_;
  int write_errno_ = 0;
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

// Raw little-endian PCM, optionally behind a streaming WAV header.
class StreamWriter : public BlockWriter {
 public:
  explicit StreamWriter(std::unique_ptr<OutputFile> output)
      : output_(std::move(output)), fd_(output_->fd()) {}
  ~StreamWriter() override {
    std::string ignored;
    (void)Flush(&ignored);
  }

  // Raw PCM, behind a streaming WAV header for OutputFormat::kWav.
  bool Open(const OutputTarget& target, std::string* error) {
    target_ = target;
    OpenBlocks(target);
    if (target.format == OutputFormat::kWav) {
      const std::vector<uint8_t> header = StreamingWavHeader(target);
      if (!WriteAll(fd_, header.data(), header.size())) {
        *error = FailureText("cannot write", errno);
        return false;
      }
    }
    return true;
  }

  bool Finish(std::string* error) override {
    return Flush(error) && output_->Commit(error);
  }

 private:
  bool WriteBlock(uint8_t* data, size_t bytes, size_t,
                  std::string* error) override {
    if (target_.bits == 16) {
      ToLittleEndian<uint16_t>(data, bytes / 2);
    } else {
      ToLittleEndian<uint32_t>(data, bytes / 4);
    }
    const bool written = WriteAll(fd_, data, bytes);
    if (!written) *error = FailureText("cannot write", errno);
    return written;
  }

  // The `count` samples at `bytes` in little-endian order: as they are on a
  // little-endian machine, byte-swapped on others.
  template <typename Unsigned>
  static void ToLittleEndian(uint8_t* bytes, size_t count) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    (void)bytes;
    (void)count;
#else
    for (size_t i = 0; i < count; ++i) {
      uint8_t* sample = bytes + i * sizeof(Unsigned);
      Unsigned value;
      std::memcpy(&value, sample, sizeof value);
      for (size_t b = 0; b < sizeof value; ++b) {
        sample[b] = static_cast<uint8_t>(value >> (8 * b));
      }
    }
#endif
  }

  OutputTarget target_;
  std::unique_ptr<OutputFile> output_;
  int fd_;
};

template <typename Writer>
std::unique_ptr<PcmWriter> OpenWriter(std::unique_ptr<OutputFile> output,
                                      const OutputTarget& target,
                                      std::string* error) {
  auto writer = std::make_unique<Writer>(std::move(output));
  if (!writer->Open(target, error)) return nullptr;
  return writer;
}

}  // namespace

// An output that cannot be sought in gets the formats that stream: raw PCM,
// WAV with sizes unknown, FLAC through libFLAC; AIFF needs its sizes up
// front and is refused.
std::unique_ptr<PcmWriter> OpenPcmWriter(const OutputTarget& target,
                                         std::string* error) {
  auto output = std::make_unique<OutputFile>();
  if (!output->Open(target.path, error)) return nullptr;
  const bool stream = !output->seekable();
  if (target.format == OutputFormat::kRaw ||
      (stream && target.format == OutputFormat::kWav)) {
    return OpenWriter<StreamWriter>(std::move(output), target, error);
  }
  if (stream && target.format == OutputFormat::kAiff) {
    *error = "AIFF cannot be streamed to a pipe: use wav, flac or raw";
    return nullptr;
  }
  if (stream) {
    return OpenWriter<FlacStreamWriter>(std::move(output), target, error);
  }
  return OpenWriter<SndfileWriter>(std::move(output), target, error);
}

}  // namespace aacdec
