// SPDX-License-Identifier: BSD-2-Clause
// The input of aacdec as the container readers see it: a byte stream with a
// position, read through a buffer, that can look ahead without consuming
// (for recognising the format by content) and move forward.  A regular file
// or a memory block can also move backwards and knows its size; a pipe
// cannot, and its size is unknown.
#ifndef AACDEC_BYTE_INPUT_H
#define AACDEC_BYTE_INPUT_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace aacdec {

class ByteInput {
 public:
  // Bytes Peek() can show at once.  The buffer is made at the first Peek
  // and grows in steps of kBufferStepBytes to the most Peek was asked to
  // show: an ADTS input, read by ReadSome in large blocks around it, keeps
  // the block its probe needed.
  static constexpr size_t kBufferBytes = 65536;
  static constexpr size_t kBufferStepBytes = 4096;

  // Reads from `fd` (not owned).  A read interrupted by a signal is retried
  // unless `stop_signal` (if given) returns nonzero.
  ByteInput(int fd, int (*stop_signal)());
  // Reads `size` bytes at `data` (not copied; must outlive the input); as a
  // pipe would unless `seekable`.
  ByteInput(const uint8_t* data, size_t size, bool seekable = true);
  ByteInput(const ByteInput&) = delete;
  ByteInput& operator=(const ByteInput&) = delete;

  bool seekable() const { return seekable_; }
  // Size of the input in bytes; only meaningful when seekable().
  uint64_t size() const { return seekable_ ? size_ : 0; }
  uint64_t position() const { return position_; }
  // A read failed; errno of the failure.
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }
  // "cannot read: " and the failure's reason, for messages.
  std::string ReadError() const;

  // Makes up to `count` (at most kBufferBytes) bytes from the current
  // position visible without consuming them; returns how many are, fewer
  // only at the end of the input or after a read error.
  size_t Peek(size_t count, const uint8_t** bytes);
  // Reads up to `count` bytes; returns how many were read.
  size_t Read(uint8_t* out, size_t count);
  // Moves to `offset`.  Forward moves of a pipe read and drop the bytes;
  // moving backwards in a pipe fails.  Returns false when the position
  // cannot be reached (a pipe going back, the end of the input, an error).
  bool SeekTo(uint64_t offset);
  // A ByteSource-style read for the ADTS framer: the bytes read, 0 at the
  // end, -1 after an error.  Buffered bytes are handed out first; reads of
  // kBufferStepBytes or more then go straight into `out`.
  long ReadSome(uint8_t* out, size_t capacity);

 private:
  size_t Buffered() const { return end_ - begin_; }
  bool FillBuffer(size_t count);
  void GrowBuffer(size_t count);
  long ReadFd(uint8_t* out, size_t capacity);

  int fd_ = -1;
  int (*stop_signal_)() = nullptr;
  const uint8_t* memory_ = nullptr;
  bool seekable_ = false;
  uint64_t size_ = 0;
  uint64_t position_ = 0;
  int error_ = 0;
  bool at_end_ = false;
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;  // of buffer_
  size_t begin_ = 0;
  size_t end_ = 0;
};

}  // namespace aacdec

#endif  // AACDEC_BYTE_INPUT_H
