// SPDX-License-Identifier: BSD-2-Clause
#include "adts_framer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace aacdec {
namespace {

// Bytes that identify the start of a following frame: the syncword and
// layer 0.
constexpr size_t kSyncBytes = 2;

// Search asks Fill for a frame plus kSyncBytes, and Fill cuts requests to kBufferBytes. This size
// keeps such a request from being cut.
static_assert(AdtsFramer::kBufferBytes >=
                  2 * kAdtsMaxFrameBytes + kAdtsHeaderBytes,
              "the buffer must hold a frame and its successor's header");

}  // namespace

// Members are initialised in the order the class declares them, so `tail_` must come before
// `capacity_`, and `capacity_` before `buffer_`.
AdtsFramer::AdtsFramer(ByteSource source, TailTrim tail)
    : source_(std::move(source)),
      tail_(std::move(tail)),
      capacity_(kBufferBytes + tail_.bytes),
      buffer_(new uint8_t[capacity_]) {}

// True means only that no read failed: at the end of the input fewer than `count` bytes may be
// there, so callers check Available(). Moving the data invalidates pointers into the buffer,
// including the last frame's.
bool AdtsFramer::Fill(size_t count) {
  if (count > kBufferBytes) count = kBufferBytes;
  if (Available() < count && begin_ + count + tail_.bytes > capacity_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    visible_ -= begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  while (Available() < count && !at_end_ && !read_error_) {
    // There is always room here: at most `tail_.bytes` are held back, and the move above leaves
    // space for `count` bytes plus the tail. A request for 0 bytes could be mistaken for the end
    // of the input.
    const long got = source_(buffer_.get() + end_, capacity_ - end_);
    if (got < 0) {
      read_error_ = true;
    } else if (got == 0) {
      EndInput();
    } else {
      end_ += static_cast<size_t>(got);
      // The newest `tail_.bytes` stay hidden, as they may turn out to be the tail: with 128 of
      // them and `end_` at 1000, `visible_` becomes 872.
      if (end_ - visible_ > tail_.bytes) visible_ = end_ - tail_.bytes;
    }
  }
  return !read_error_;
}

// The held-back tail, less what does not belong to the stream, joins the
// bytes framed.
void AdtsFramer::EndInput() {
  at_end_ = true;
  if (tail_.trim) {
    const size_t trimmed =
        tail_.trim(buffer_.get() + visible_, end_ - visible_);
    end_ -= std::min(trimmed, end_ - visible_);
  }
  visible_ = end_;
}

void AdtsFramer::Advance(size_t count) {
  begin_ += count;
  position_ += count;
}

void AdtsFramer::Skip(size_t count) {
  Advance(count);
  bytes_skipped_ += count;
}

bool AdtsFramer::HeaderAt(size_t offset, AdtsHeader* header) const {
  if (offset > Available()) return false;
  return ParseAdtsHeader(buffer_.get() + begin_ + offset, Available() - offset,
                         header);
}

bool AdtsFramer::SyncAt(size_t offset) const {
  return offset + kSyncBytes <= Available() &&
         IsAdtsSync(buffer_.get() + begin_ + offset);
}

bool AdtsFramer::RepeatsLastHeader(const AdtsHeader& header) const {
  const AdtsHeader& last = last_header_;
  return have_last_header_ && header.id == last.id &&
         header.protection_absent == last.protection_absent &&
         header.profile == last.profile &&
         header.sampling_frequency_index == last.sampling_frequency_index &&
         header.channel_configuration == last.channel_configuration &&
         header.raw_data_blocks == last.raw_data_blocks;
}

// The frame is not consumed yet; `pending_` lets Next pass over it or Reject search inside it. Its
// data points into the buffer and lasts until the next call of Next.
AdtsFramer::Status AdtsFramer::Deliver(const AdtsHeader& header,
                                       AdtsFrame* frame) {
  frame->header = header;
  frame->data = buffer_.get() + begin_;
  frame->offset = position_;
  frame->truncated = Available() < header.frame_length;
  frame->size = frame->truncated ? Available() : header.frame_length;
  pending_ = frame->size;
  pending_header_ = header;
  return Status::kFrame;
}

// Payload bytes can look like a header, so one is accepted only if the input ends exactly after
// its frame, a sync follows, or a complete frame repeats the last accepted header.
AdtsFramer::Status AdtsFramer::Search(AdtsFrame* frame) {
  for (;;) {
    if (!Fill(kAdtsHeaderBytes)) return Status::kReadError;
    if (Available() < kAdtsHeaderBytes) {
      Skip(Available());
      return Status::kEnd;
    }
    AdtsHeader header;
    if (HeaderAt(0, &header)) {
      if (!Fill(header.frame_length + kSyncBytes)) return Status::kReadError;
      const bool ends_input = at_end_ && Available() == header.frame_length;
      const bool complete = Available() >= header.frame_length;
      if (ends_input || SyncAt(header.frame_length) ||
          (complete && RepeatsLastHeader(header))) {
        in_sync_ = true;
        return Deliver(header, frame);
      }
    }
    Skip(1);
  }
}

// Asking for another frame accepts the previous one. While in sync, a header is taken without
// checking what follows, so a last frame cut short is still delivered.
AdtsFramer::Status AdtsFramer::Next(AdtsFrame* frame) {
  if (pending_ > 0) {
    Advance(pending_);
    pending_ = 0;
    last_header_ = pending_header_;
    have_last_header_ = true;
  }
  if (in_sync_) {
    if (!Fill(kAdtsHeaderBytes)) return Status::kReadError;
    if (Available() == 0) return Status::kEnd;
    AdtsHeader header;
    if (HeaderAt(0, &header)) {
      if (!Fill(header.frame_length)) return Status::kReadError;
      return Deliver(header, frame);
    }
    in_sync_ = false;
  }
  return Search(frame);
}

void AdtsFramer::Reject() {
  if (pending_ == 0) return;
  pending_ = 0;
  in_sync_ = false;
  // Moving on by one byte instead of the whole frame lets Search find a real frame that starts
  // inside the rejected one.
  Skip(1);
}

}  // namespace aacdec
