// SPDX-License-Identifier: BSD-2-Clause
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace aacdec {
namespace {

constexpr int kStdout = 1;
// As the kernel allows when resolving a path.
constexpr int kMaxSymlinks = 40;

std::string DirectoryPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TempPathFor(const std::string& path) {
  const std::string dir = DirectoryPart(path);
  return dir + "." + path.substr(dir.size()) + ".aacdec-XXXXXX";
}

std::string Reason(const char* what) { return FailureText(what, errno); }

// Permissions a newly created file gets: 0666 less the umask.  Reading the
// umask means setting it, so it is read once: files are created by several
// threads at once in a batch, and a second reader could otherwise see the
// 0 set by the first (and create world-writable files).
mode_t NewFileMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// The descriptor that /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N stands for, or -1.  Such a name is written through a
// duplicate of the descriptor: reopening it would lose an append mode, and
// resolving it would lead to the file behind the descriptor, which a rename
// must not replace.
int DescriptorNamedBy(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const size_t n = std::strlen(prefix);
    if (path.compare(0, n, prefix) != 0 || path.size() == n) continue;
    char* end = nullptr;
    const long fd = std::strtol(path.c_str() + n, &end, 10);
    if (*end == '\0' && fd >= 0 && fd <= INT_MAX) return static_cast<int>(fd);
  }
  return -1;
}

// Follows `path` through symbolic links to the name of the file itself
// (which need not exist yet: a dangling link names the file to create).
bool ResolveLinks(const std::string& path, std::string* target,
                  std::string* error) {
  std::string current = path;
  for (int i = 0; i < kMaxSymlinks; ++i) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(static_cast<size_t>(st.st_size) + PATH_MAX + 1);
    const ssize_t n = readlink(current.c_str(), link.data(), link.size() - 1);
    if (n < 0) {
      *error = Reason("cannot open");
      return false;
    }
    const std::string to(link.data(), static_cast<size_t>(n));
    current = to[0] == '/' ? to : DirectoryPart(current) + to;
  }
  errno = ELOOP;
  *error = Reason("cannot open");
  return false;
}

bool StatOf(const std::string& path, int stdio_fd, struct stat* st) {
  return path == "-" ? fstat(stdio_fd, st) == 0 : stat(path.c_str(), st) == 0;
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::string& path, std::string* error) {
  Discard();
  path_ = path;
  if (path == "-") {
    fd_ = kStdout;
    return true;
  }
  const int alias = DescriptorNamedBy(path);
  if (alias >= 0) {
    fd_ = fcntl(alias, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0) *error = Reason("cannot open");
    owned_ = fd_ >= 0;
    return fd_ >= 0;
  }
  std::string target;
  if (!ResolveLinks(path, &target, error)) return false;
  struct stat st;
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *error = Reason("cannot open");
      return false;
    }
    return CreateBeside(target, nullptr, error);
  }
  if (S_ISDIR(st.st_mode)) {
    *error = "is a directory";
    return false;
  }
  // A device or FIFO is written in place: a rename would replace the node.
  if (!S_ISREG(st.st_mode)) return OpenInPlace(target, 0, error);
  // A rename would leave the other names of a hard-linked file behind.
  std::string ignored;
  if (st.st_nlink == 1 && CreateBeside(target, &st, &ignored)) return true;
  return OpenInPlace(target, O_TRUNC, error);
}

// A temporary file beside `target`; with `existing`, carrying that file's
// mode, owner and group, or failing when they cannot be kept.
bool OutputFile::CreateBeside(const std::string& target,
                              const struct stat* existing, std::string* error) {
  const std::string pattern = TempPathFor(target);
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = Reason("cannot create");
    return false;
  }
  bool kept = true;
  if (existing == nullptr) {
    kept = fchmod(fd, NewFileMode()) == 0;
  } else {
    struct stat mine;
    kept = fstat(fd, &mine) == 0;
    if (kept &&
        (mine.st_uid != existing->st_uid || mine.st_gid != existing->st_gid)) {
      kept = fchown(fd, existing->st_uid, existing->st_gid) == 0;
    }
    kept = kept && fchmod(fd, existing->st_mode & 07777) == 0;
  }
  if (!kept) {
    *error = Reason("cannot create");
    close(fd);
    unlink(name.data());
    return false;
  }
  fd_ = fd;
  owned_ = true;
  target_ = target;
  temp_path_ = name.data();
  return true;
}

bool OutputFile::OpenInPlace(const std::string& target, int flags,
                             std::string* error) {
  fd_ = open(target.c_str(), O_WRONLY | O_CLOEXEC | flags);
  if (fd_ < 0) {
    *error = Reason("cannot open");
    return false;
  }
  owned_ = true;
  return true;
}

bool OutputFile::seekable() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int flags = fcntl(fd_, F_GETFL);
  return flags >= 0 && (flags & O_APPEND) == 0 && lseek(fd_, 0, SEEK_CUR) == 0;
}

bool OutputFile::Commit(std::string* error) {
  if (fd_ < 0) {
    *error = "not open";
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (owned_ && close(fd) != 0) {
    *error = Reason("cannot write");
    Discard();
    return false;
  }
  owned_ = false;
  if (temp_path_.empty()) return true;  // written in place
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) {
    *error = Reason("cannot create");
    Discard();
    return false;
  }
  temp_path_.clear();
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0 && owned_) close(fd_);
  fd_ = -1;
  owned_ = false;
  if (!temp_path_.empty()) {
    unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

bool OutputWouldOverwriteInput(const std::string& input,
                               const std::string& output) {
  struct stat in;
  struct stat out;
  return StatOf(input, 0, &in) && StatOf(output, kStdout, &out) &&
         S_ISREG(out.st_mode) && in.st_dev == out.st_dev &&
         in.st_ino == out.st_ino;
}

bool MakeDirectories(const std::string& dir, std::string* error) {
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string part = dir.substr(0, end);
    struct stat st;
    if (mkdir(part.c_str(), 0777) != 0 &&
        (errno != EEXIST || stat(part.c_str(), &st) != 0 ||
         !S_ISDIR(st.st_mode))) {
      if (errno == EEXIST) errno = ENOTDIR;
      *error = Reason("cannot create directory");
      return false;
    }
    if (end == std::string::npos) return true;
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

std::string FailureText(const char* what, int error_number) {
  return std::string(what) + ": " + std::strerror(error_number);
}

}  // namespace aacdec
