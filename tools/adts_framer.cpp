// SPDX-License-Identifier: BSD-2-Clause
#include "adts_framer.h"

#include <array>
#include <cstring>
#include <utility>

namespace aacdec {
namespace {

constexpr std::array<uint32_t, 16> kSamplingRates = {
    96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
    16000, 12000, 11025, 8000,  7350,  0,     0,     0};

// Bytes that identify the start of a following frame: the syncword and
// layer 0.
constexpr size_t kSyncBytes = 2;

bool IsSync(const uint8_t* bytes) {
  return bytes[0] == 0xFF && (bytes[1] & 0xF6) == 0xF0;
}

static_assert(AdtsFramer::kBufferBytes >=
                  2 * kAdtsMaxFrameBytes + kAdtsHeaderBytes,
              "the buffer must hold a frame and its successor's header");

}  // namespace

bool ParseAdtsHeader(const uint8_t* bytes, size_t size, AdtsHeader* header) {
  if (bytes == nullptr || header == nullptr || size < kAdtsHeaderBytes ||
      !IsSync(bytes)) {
    return false;
  }
  AdtsHeader h;
  h.id = (bytes[1] >> 3) & 1;
  h.layer = (bytes[1] >> 1) & 3;
  h.protection_absent = (bytes[1] & 1) != 0;
  h.profile = bytes[2] >> 6;
  h.sampling_frequency_index = (bytes[2] >> 2) & 0xF;
  h.channel_configuration = ((bytes[2] & 1) << 2) | (bytes[3] >> 6);
  h.frame_length = (static_cast<size_t>(bytes[3] & 3) << 11) |
                   (static_cast<size_t>(bytes[4]) << 3) |
                   static_cast<size_t>(bytes[5] >> 5);
  h.buffer_fullness = ((bytes[5] & 0x1F) << 6) | (bytes[6] >> 2);
  h.raw_data_blocks = bytes[6] & 3;
  const size_t header_bytes = kAdtsHeaderBytes + (h.protection_absent ? 0 : 2);
  if (AdtsSamplingRate(h.sampling_frequency_index) == 0 ||
      h.frame_length < header_bytes) {
    return false;
  }
  *header = h;
  return true;
}

uint32_t AdtsSamplingRate(int sampling_frequency_index) {
  if (sampling_frequency_index < 0 ||
      sampling_frequency_index >= static_cast<int>(kSamplingRates.size())) {
    return 0;
  }
  return kSamplingRates[static_cast<size_t>(sampling_frequency_index)];
}

AdtsFramer::AdtsFramer(ByteSource source)
    : source_(std::move(source)), buffer_(new uint8_t[kBufferBytes]) {}

bool AdtsFramer::Fill(size_t count) {
  if (count > kBufferBytes) count = kBufferBytes;
  if (begin_ + count > kBufferBytes) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, Available());
    end_ -= begin_;
    begin_ = 0;
  }
  while (Available() < count && !at_end_ && !read_error_) {
    const long got = source_(buffer_.get() + end_, kBufferBytes - end_);
    if (got < 0) {
      read_error_ = true;
    } else if (got == 0) {
      at_end_ = true;
    } else {
      end_ += static_cast<size_t>(got);
    }
  }
  return !read_error_;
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
         IsSync(buffer_.get() + begin_ + offset);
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
  Skip(1);
}

}  // namespace aacdec
