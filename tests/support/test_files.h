// SPDX-License-Identifier: BSD-2-Clause
// Reading the committed test streams and corpora: a whole file, and the
// files of a directory.
#ifndef AACLC_TESTS_TEST_FILES_H
#define AACLC_TESTS_TEST_FILES_H

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testfiles {

// The file's bytes; none when it cannot be read.
inline std::vector<uint8_t> ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The paths of a directory's files (none when it does not exist) whose
// names end in suffix, sorted; hidden entries are left out.
inline std::vector<std::string> ListFiles(const std::string &dir,
                                          const std::string &suffix = "") {
  std::vector<std::string> files;
  DIR *d = opendir(dir.c_str());
  if (d == nullptr) return files;
  while (const dirent *e = readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.') continue;
    if (name.size() < suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    files.push_back(dir + "/" + name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace testfiles

#endif  // AACLC_TESTS_TEST_FILES_H
