// SPDX-License-Identifier: BSD-2-Clause
// Output files of aacdec that never harm what the user pointed at.
//
// A new file appears only when complete: it is written under a temporary
// name beside the target and renamed at the end, so that a failed or
// interrupted run leaves nothing behind.  An existing regular file is
// replaced the same way, with its mode, owner and group; where that cannot
// be done (no temporary file can be made beside it, it has further hard
// links, its owner or group cannot be kept) it is rewritten in place.  A
// symbolic link is followed and its target written.  Anything that is not a
// regular file (standard output as "-", /dev/stdout, a FIFO, a device) is
// written in place as a stream.
#ifndef AACDEC_OUTPUT_FILE_H
#define AACDEC_OUTPUT_FILE_H

#include <sys/stat.h>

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

  // Opens `path` for writing, "-" being standard output.  On failure
  // returns false with the reason in `error`.
  bool Open(const std::string& path, std::string* error);
  // Descriptor to write to, -1 when not open.
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Whether the output can be sought back in to complete a header: a
  // regular file, positioned at its start and not opened for appending.
  bool seekable() const;
  // Closes the descriptor and, for a temporary file, renames it into place.
  bool Commit(std::string* error);
  // Closes and removes the temporary file; a file written in place stays.
  void Discard();

 private:
  bool CreateBeside(const std::string& target, const struct stat* existing,
                    std::string* error);
  bool OpenInPlace(const std::string& target, int flags, std::string* error);

  std::string path_;
  std::string target_;     // the file a temporary file is renamed to
  std::string temp_path_;  // empty when written in place
  int fd_ = -1;
  bool owned_ = false;  // false for standard output
};

// Whether writing `output` would overwrite `input`: both name the same
// existing regular file (same device and inode, symbolic links followed),
// "-" standing for standard input or standard output.
bool OutputWouldOverwriteInput(const std::string& input,
                               const std::string& output);

// Creates the directory `dir` and its missing parents, as mkdir -p does.
// On failure returns false with "cannot create directory: ..." in `error`.
bool MakeDirectories(const std::string& dir, std::string* error);

// Writes all `size` bytes to `fd`, retrying after interrupted or partial
// writes.  Returns false with errno set on failure.
bool WriteAll(int fd, const void* data, size_t size);

// A failed file operation's message: `what` and the reason for
// `error_number` (an errno value), as "cannot write: No space left on
// device".
std::string FailureText(const char* what, int error_number);

}  // namespace aacdec

#endif  // AACDEC_OUTPUT_FILE_H
