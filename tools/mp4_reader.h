// SPDX-License-Identifier: BSD-2-Clause
// Reads the AAC access units of the first AAC audio track of an ISO base
// media file (MP4, M4A, MOV; ISO/IEC 14496-12 and 14496-14), plain or
// fragmented, from a file or a pipe.
//
// The movie box is kept in memory (it holds the sample tables); samples are
// located through stsz/stz2, stsc and stco/co64 without copying the tables,
// and movie fragments (moof with tfhd, tfdt and trun, defaults from trex)
// are read one at a time.  Every size, count and offset taken from the file
// is checked against the box that holds it and against the file's size, and
// nothing is allocated in proportion to a count the file states.
#ifndef AACDEC_MP4_READER_H
#define AACDEC_MP4_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio_config.h"
#include "byte_input.h"

namespace aacdec {

// Leading samples to drop and how many to keep, in samples of the track.
struct GaplessTrim {
  enum class Source { kNone, kEditList, kItunSmpb };
  Source source = Source::kNone;
  uint64_t skip = 0;        // priming samples
  bool has_length = false;  // else everything after `skip` is kept
  uint64_t length = 0;      // samples kept
  uint64_t padding = 0;     // iTunSMPB's stated padding (information)
};

struct Mp4Track {
  std::string major_brand;  // of ftyp, "" without one
  uint32_t track_id = 0;
  uint32_t movie_timescale = 0;
  uint32_t media_timescale = 0;
  uint64_t media_duration = 0;  // mdhd, in media_timescale units
  uint32_t entry_rate = 0;      // the mp4a sample entry's rate, Hz
  int entry_channels = 0;
  std::vector<uint8_t> audio_specific_config;
  AudioConfig config;
  bool fragmented = false;     // the movie is extended by fragments (mvex)
  uint64_t table_samples = 0;  // samples the movie box's tables list
  // The edit list: usable when it is one edit of the media.
  bool has_edit_list = false;
  bool edit_list_usable = false;
  int64_t edit_media_time = 0;         // media_timescale units
  uint64_t edit_segment_duration = 0;  // movie_timescale units
  // The iTunSMPB tag.
  bool has_itunsmpb = false;
  uint32_t smpb_priming = 0;
  uint32_t smpb_padding = 0;
  uint64_t smpb_sample_count = 0;
};

struct Mp4Sample {
  const uint8_t* data = nullptr;  // valid until the next call
  size_t size = 0;
  uint64_t offset = 0;  // position in the file
  uint64_t index = 0;   // 0 for the first sample of the track
  // Why the sample cannot be handed to the decoder ("" when it can).
  std::string damage;
};

class Mp4Reader {
 public:
  enum class Status { kSample, kEnd, kError };

  // Samples above this size are damaged: no AAC frame of one or two
  // channels comes near it.
  static constexpr size_t kMaxSampleBytes = 16384;
  // A movie or movie fragment box above this size is refused.
  static constexpr uint64_t kMaxMovieBytes = 64u << 20;
  // Media data that precedes the movie box in a pipe is kept in memory up
  // to this size, since a pipe cannot go back to it.
  static constexpr uint64_t kMaxBufferedMediaBytes = 64u << 20;

  explicit Mp4Reader(ByteInput* input);
  ~Mp4Reader();
  Mp4Reader(const Mp4Reader&) = delete;
  Mp4Reader& operator=(const Mp4Reader&) = delete;

  // Reads up to the movie box and chooses the track.  Returns false with a
  // one-line reason.
  bool Open(std::string* error);
  const Mp4Track& track() const { return track_; }

  // The next access unit.  kError ends the stream with a reason in `error`
  // (the samples before it stay valid).
  Status Next(Mp4Sample* sample, std::string* error);

  // The trims that make the output gapless: from a usable edit list, else
  // from iTunSMPB, converted to samples at `output_rate`.
  GaplessTrim Trim(uint32_t output_rate) const;

  uint64_t bytes_read() const;

 private:
  struct State;
  bool ReadMovie(uint64_t offset, uint64_t size, std::string* error);
  bool BufferMediaData(uint64_t offset, uint64_t size, bool to_end,
                       std::string* error);
  bool LoadFragment(uint64_t offset, uint64_t size, std::string* error);
  void EnterFollowingMediaData();
  Status ReadSample(uint64_t offset, uint64_t size, Mp4Sample* sample,
                    std::string* error);

  ByteInput* input_;
  Mp4Track track_;
  std::unique_ptr<State> state_;
};

}  // namespace aacdec

#endif  // AACDEC_MP4_READER_H
