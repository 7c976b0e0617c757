// SPDX-License-Identifier: BSD-2-Clause
// Files that appear only when complete: written under a temporary name next
// to the target and renamed over it at the end, so that a failed or
// interrupted run leaves no partial file behind.  A target that exists and
// is not a regular file (a device such as /dev/null, a FIFO) is written in
// place instead.
#ifndef AACDEC_OUTPUT_FILE_H
#define AACDEC_OUTPUT_FILE_H

#include <cstddef>
#include <string>

namespace aacdec {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Removes the temporary file unless Commit() succeeded.
  ~OutputFile();

  // Creates the temporary file for `path`.  On failure returns false with
  // the reason in `error`.
  bool Open(const std::string& path, std::string* error);
  // Descriptor of the temporary file, -1 when not open.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Closes the descriptor and renames the temporary file to the target.
  bool Commit(std::string* error);
  // Closes and removes the temporary file.
  void Discard();

 private:
  std::string path_;
  std::string temp_path_;
  int fd_ = -1;
};

// Writes all `size` bytes to `fd`, retrying after interrupted or partial
// writes.  Returns false with errno set on failure.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace aacdec

#endif  // AACDEC_OUTPUT_FILE_H
