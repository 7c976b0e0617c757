// SPDX-License-Identifier: BSD-2-Clause
// Metadata tags around an audio stream: ID3v2 at the start (common on
// downloaded .aac files and radio recordings), APEv2 and ID3v1 at the end.
// Their bytes are not audio and may well look like frame headers (cover art
// is arbitrary data), so a reader finds them by their own headers and skips
// them by their size fields rather than searching through them.
#ifndef AACDEC_INPUT_TAGS_H
#define AACDEC_INPUT_TAGS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adts_framer.h"

namespace aacdec {

struct InputTag {
  enum Kind { kId3v2, kApev2, kId3v1 } kind;
  int version;    // ID3v2 major version (2, 3, 4); APEv2 1000 or 2000; 1
  uint64_t size;  // bytes, headers and footers included
};

// "ID3v2.4 (1234 bytes)", "APEv2 (100 bytes)", "ID3v1".
std::string DescribeTag(const InputTag& tag);

// Bytes needed to recognise an ID3v2 tag.
constexpr size_t kId3v2HeaderBytes = 10;

// The size of the ID3v2 tag that starts at `data` (header, body and any
// footer), 0 when none does or fewer than kId3v2HeaderBytes are given.
uint64_t Id3v2TagSize(const uint8_t* data, size_t size, InputTag* tag);

// The number of bytes at the end of `data` (the last bytes of an input) that
// APEv2 and ID3v1 tags take, appending the tags found to `tags` in file
// order.  An APEv2 tag is found only when it lies wholly within `data`.
size_t TrailingTagBytes(const uint8_t* data, size_t size,
                        std::vector<InputTag>* tags);

// A byte source without the leading tags: skips ID3v2 tags at the start
// and hands out the rest as it is read, straight into the reader's buffer.
// Tags at the end are found by the reader in the last kTailBytes it held
// back until the end of the input, through TrimTail (the ADTS framer does
// this with a TailTrim), so that they are never taken for audio.
class UntaggedSource {
 public:
  // APEv2 tags longer than this, less 128 bytes for an ID3v1 tag after
  // them, are not recognised at the end (their bytes pass through as
  // garbage).  Held-back bytes delay a live stream on a pipe, so this stays
  // small: APEv2 tags on AAC files are rare and short.
  static constexpr size_t kTailBytes = 16384;

  explicit UntaggedSource(ByteSource source) : source_(std::move(source)) {}

  // As ByteSource: bytes read, 0 at the end, negative on a read error.
  long Read(uint8_t* buffer, size_t capacity);

  // The number of bytes at the end of `tail`, the last bytes of the input
  // (kTailBytes of them, fewer only in a shorter input), that tags take;
  // the tags join tags().
  size_t TrimTail(const uint8_t* tail, size_t size) {
    return TrailingTagBytes(tail, size, &tags_);
  }
  // TrimTail for the ADTS framer.
  TailTrim tail_trim() {
    return {kTailBytes, [this](const uint8_t* tail, size_t size) {
              return TrimTail(tail, size);
            }};
  }

  // Input bytes before the first byte handed out (the leading tags).
  uint64_t leading_bytes() const { return leading_bytes_; }
  // Tags found so far, in file order.
  const std::vector<InputTag>& tags() const { return tags_; }

 private:
  // Reads until `count` bytes are held or the input ends.  False after a
  // read error.
  bool Fill(size_t count);
  bool SkipLeadingTags();
  size_t Held() const { return end_ - begin_; }

  ByteSource source_;
  // Read while looking for leading tags, not yet handed out:
  // held_[begin_, end_).  A small block, made at the first read.
  std::unique_ptr<uint8_t[]> held_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool started_ = false;
  bool at_end_ = false;
  uint64_t leading_bytes_ = 0;
  std::vector<InputTag> tags_;
};

}  // namespace aacdec

#endif  // AACDEC_INPUT_TAGS_H
