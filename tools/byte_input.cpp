// SPDX-License-Identifier: BSD-2-Clause
#include "byte_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace aacdec {

// Presents a descriptor or a memory block as one stream with a logical position. For a descriptor,
// buffer_ holds unread bytes between begin_ and end_, and the byte at begin_ is the one at
// position_, so whatever consumes buffered bytes must advance both together. The descriptor's own
// offset is ahead of position_ by Buffered() bytes. A memory block bypasses the buffer and is
// indexed by position_ alone. Once at_end_ or error_ is set, FillBuffer reads no more; a
// successful lseek clears at_end_, while error_ stays.
std::string ByteInput::ReadError() const {
  return std::string("cannot read: ") + std::strerror(error_);
}

// A regular file starts at the descriptor's current offset, so position() is an offset in the file
// even if part of it was read before. Other descriptors count from 0.
ByteInput::ByteInput(int fd, int (*stop_signal)())
    : fd_(fd), stop_signal_(stop_signal) {
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t here = lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && here <= st.st_size) {
      seekable_ = true;
      size_ = static_cast<uint64_t>(st.st_size);
      position_ = static_cast<uint64_t>(here);
    }
  }
}

ByteInput::ByteInput(const uint8_t* data, size_t size, bool seekable)
    : memory_(data), seekable_(seekable), size_(size) {}

// One read() that may return less than `capacity`. It changes neither position_ nor the buffer's
// bounds; the callers do. A read given up because of a stop signal leaves EINTR in error_.
long ByteInput::ReadFd(uint8_t* out, size_t capacity) {
  for (;;) {
    const ssize_t got = read(fd_, out, capacity);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR || (stop_signal_ != nullptr && stop_signal_() != 0)) {
      error_ = errno;
      return -1;
    }
  }
}

// Makes the buffer hold at least `count` (at most kBufferBytes) bytes,
// keeping those buffered.
void ByteInput::GrowBuffer(size_t count) {
  // Rounds up to whole steps: 5000 bytes take 2 steps, 8192 bytes.
  const size_t steps = (count + kBufferStepBytes - 1) / kBufferStepBytes;
  capacity_ = std::min(kBufferBytes, steps * kBufferStepBytes);
  std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity_]);
  if (Buffered() > 0) {
    std::memcpy(grown.get(), buffer_.get() + begin_, Buffered());
  }
  buffer_ = std::move(grown);
  // Must come before begin_ is cleared, or the buffered length would be lost.
  end_ -= begin_;
  begin_ = 0;
}

// Returns false only when a read fails in this call. At the end of the input, or after an earlier
// error, it returns true with fewer bytes, so callers have to look at Buffered().
bool ByteInput::FillBuffer(size_t count) {
  count = std::min(count, kBufferBytes);
  if (count > capacity_) GrowBuffer(count);
  // Moves the unread bytes to the front when `count` would not fit behind begin_: with a capacity
  // of 4096 and begin_ at 4000, a request for 200 does. This also leaves room for the read below,
  // whose 0 then means the end of the input and not a full buffer.
  if (begin_ + count > capacity_) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, Buffered());
    end_ -= begin_;
    begin_ = 0;
  }
  while (Buffered() < count && !at_end_ && error_ == 0) {
    const long got = ReadFd(buffer_.get() + end_, capacity_ - end_);
    if (got < 0) return false;
    if (got == 0) at_end_ = true;
    end_ += static_cast<size_t>(got);
  }
  return true;
}

// The pointer given for a descriptor is into buffer_, so a later call that fills, moves or regrows
// it makes the pointer stale.
size_t ByteInput::Peek(size_t count, const uint8_t** bytes) {
  count = std::min(count, kBufferBytes);
  if (memory_ != nullptr) {
    *bytes = memory_ + position_;
    return static_cast<size_t>(std::min<uint64_t>(count, size_ - position_));
  }
  FillBuffer(count);
  *bytes = buffer_.get() + begin_;
  return std::min(count, Buffered());
}

// Repeats Peek, so `count` may exceed kBufferBytes.
size_t ByteInput::Read(uint8_t* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const uint8_t* bytes = nullptr;
    const size_t n = Peek(count - done, &bytes);
    if (n == 0) break;
    std::memcpy(out + done, bytes, n);
    done += n;
    position_ += n;
    if (memory_ == nullptr) begin_ += n;
  }
  return done;
}

long ByteInput::ReadSome(uint8_t* out, size_t capacity) {
  if (memory_ == nullptr && Buffered() > 0) {
    // What is buffered (the probe's bytes) first, without reading more
    // into a buffer grown for it.
    const size_t n = std::min(capacity, Buffered());
    std::memcpy(out, buffer_.get() + begin_, n);
    begin_ += n;
    position_ += n;
    return static_cast<long>(n);
  }
  if (memory_ == nullptr && capacity >= kBufferStepBytes) {
    // Reads of a block or more bypass the buffer.
    const long got = at_end_ ? 0 : ReadFd(out, capacity);
    if (got > 0) position_ += static_cast<uint64_t>(got);
    if (got == 0) at_end_ = true;
    return got;
  }
  const size_t got = Read(out, capacity);
  // Bytes read before a failure are returned first; the next call finds none and returns -1.
  return got == 0 && failed() ? -1 : static_cast<long>(got);
}

bool ByteInput::SeekTo(uint64_t offset) {
  if (memory_ != nullptr) {
    if (offset > size_ || (!seekable_ && offset < position_)) return false;
    position_ = offset;
    return true;
  }
  // A target within the buffered bytes, or just behind them, needs no system call and works for a
  // pipe too. At position 100 with 50 bytes buffered, offsets 100 to 150 are reached here.
  if (offset >= position_ && offset - position_ <= Buffered()) {
    begin_ += static_cast<size_t>(offset - position_);
    position_ = offset;
    return true;
  }
  if (seekable_) {
    if (offset > size_) return false;
    if (lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return false;
    }
    // The buffered bytes belong to the old position, and the end may no longer be reached, so both
    // are forgotten.
    begin_ = end_ = 0;
    at_end_ = false;
    position_ = offset;
    return true;
  }
  if (offset < position_) return false;
  // Drops whole buffers until the target falls inside one. On failure position_ stays at the end
  // of what was read.
  while (position_ < offset) {
    position_ += Buffered();
    begin_ = end_ = 0;
    // capacity_ is 0 before the first Peek, so at least one step is asked for.
    if (!FillBuffer(std::max(capacity_, kBufferStepBytes)) || Buffered() == 0) {
      return false;
    }
    const uint64_t step = std::min<uint64_t>(offset - position_, Buffered());
    begin_ += static_cast<size_t>(step);
    position_ += step;
  }
  return true;
}

}  // namespace aacdec
