// SPDX-License-Identifier: BSD-2-Clause
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace aacdec {
namespace {

std::string TempPathFor(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir =
      slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + "." + name + ".aacdec-XXXXXX";
}

// Permissions a newly created file gets: 0666 less the umask.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *error = "is a directory";
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or FIFO (/dev/null, a named pipe) is written in place:
    // renaming a temporary file over it would replace the node itself.
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      *error = std::string("cannot open: ") + std::strerror(errno);
      return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
  }
  std::string pattern = TempPathFor(path);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::string("cannot create: ") + std::strerror(errno);
    return false;
  }
  fchmod(fd, NewFileMode());
  fd_ = fd;
  path_ = path;
  temp_path_ = name.data();
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (fd_ < 0) {
    *error = "not open";
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    *error = std::string("cannot write: ") + std::strerror(errno);
    unlink(temp_path_.c_str());
    temp_path_.clear();
    return false;
  }
  if (temp_path_.empty()) return true;  // written in place
  if (rename(temp_path_.c_str(), path_.c_str()) != 0) {
    *error = std::string("cannot create: ") + std::strerror(errno);
    unlink(temp_path_.c_str());
    temp_path_.clear();
    return false;
  }
  temp_path_.clear();
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace aacdec
