// SPDX-License-Identifier: BSD-2-Clause
// ADTS framing for aacdec: finds frames in a byte stream read through a
// fixed buffer, hands them out one at a time and resynchronises after a frame
// that the decoder could not use.
//
// An ADTS frame starts with the 12-bit syncword 0xFFF and carries its own
// length (aac_frame_length, header included).  While the stream is in sync
// the framer takes the frame at the current position whenever its header is
// well formed.  After garbage, or after the caller rejected a frame, it
// searches byte by byte for a plausible header: one whose frame length leads
// to another syncword or exactly to the end of the input, or one that repeats
// the fixed header (ID, profile, rate, channels, protection) and block count
// of the last frame used, which finds a good frame even when garbage follows
// it too.
// This keeps a false syncword in garbage or inside damaged frame data from
// being taken for a frame, so garbage before, between or after frames costs
// only the frames it damaged.
#ifndef AACDEC_ADTS_FRAMER_H
#define AACDEC_ADTS_FRAMER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "adts_header.h"

namespace aacdec {

// Reads up to `capacity` bytes into `buffer`; returns the number of bytes
// read, 0 at the end of the input, or a negative value on a read error.
using ByteSource = std::function<long(uint8_t* buffer, size_t capacity)>;

// Bytes at the end of the input that belong to no frame (metadata tags):
// the framer holds the last `bytes` bytes it read back until the input
// ends, then drops the last `trim(tail, size)` of them, `tail` being those
// held back (`bytes` of them, fewer only in a shorter input).
struct TailTrim {
  size_t bytes = 0;
  std::function<size_t(const uint8_t* tail, size_t size)> trim;
};

struct AdtsFrame {
  const uint8_t* data = nullptr;  // valid until the next call to the framer
  size_t size = 0;                // bytes at data
  uint64_t offset = 0;            // position of the frame in the input
  AdtsHeader header;
  // The input ended inside the frame: size is below header.frame_length.
  bool truncated = false;
};

class AdtsFramer {
 public:
  enum class Status { kFrame, kEnd, kReadError };

  // Bytes the framer buffers besides a held-back tail: two frames of the
  // largest length and the start of a third, so that a candidate and any
  // candidate inside it can be confirmed.
  static constexpr size_t kBufferBytes = 32768;

  explicit AdtsFramer(ByteSource source, TailTrim tail = {});

  // Finds the next frame.  The previous frame, unless rejected, counts as
  // used: the search goes on after it.
  Status Next(AdtsFrame* frame);

  // The last frame returned could not be decoded: its header may have been a
  // false one, so the search restarts at its second byte.
  void Reject();

  // Input bytes that belong to no frame handed out and not rejected:
  // garbage and the bytes of rejected frames.
  uint64_t bytes_skipped() const { return bytes_skipped_; }
  // Input bytes consumed so far.
  uint64_t bytes_read() const { return position_; }

 private:
  size_t Available() const { return visible_ - begin_; }
  // Makes at least `count` bytes available from the current position, fewer
  // only at the end of the input.  Returns false after a read error.
  bool Fill(size_t count);
  void EndInput();
  // Drops `count` bytes at the current position.
  void Advance(size_t count);
  void Skip(size_t count);
  bool HeaderAt(size_t offset, AdtsHeader* header) const;
  bool SyncAt(size_t offset) const;
  bool RepeatsLastHeader(const AdtsHeader& header) const;
  Status Deliver(const AdtsHeader& header, AdtsFrame* frame);
  Status Search(AdtsFrame* frame);

  ByteSource source_;
  TailTrim tail_;
  // Frames are found in place in one buffer: the bytes read are
  // buffer_[begin_, end_), of which those from visible_ on are the tail
  // held back.
  size_t capacity_;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t begin_ = 0;    // current position inside buffer_
  size_t visible_ = 0;  // end of the bytes framed
  size_t end_ = 0;      // end of the bytes read
  bool at_end_ = false;
  bool read_error_ = false;
  bool in_sync_ = true;
  size_t pending_ = 0;  // length of the frame handed out last, 0 if none
  AdtsHeader pending_header_;
  AdtsHeader last_header_;  // of the last frame used
  bool have_last_header_ = false;
  uint64_t position_ = 0;
  uint64_t bytes_skipped_ = 0;
};

}  // namespace aacdec

#endif  // AACDEC_ADTS_FRAMER_H
