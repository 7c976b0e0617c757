// SPDX-License-Identifier: BSD-2-Clause
// Component registry: compiled-in table or the file named by
// VELA_OMX_REGISTRY.
#include "registry.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vela_core {
namespace {

constexpr const char* kRegistryVariable = "VELA_OMX_REGISTRY";

// The decoder component shipped with this core, by the file name its
// runtime package ships (its SONAME, VELA_MC_AACD_LIBRARY from the build),
// not by the development link.
const RegistryEntry& BuiltInDecoder() {
  static const RegistryEntry entry{"OMX.CORVANE.AUDIO.DECODER.AACLC",
                                   VELA_MC_AACD_LIBRARY,
                                   {"audio_decoder.aac"}};
  return entry;
}

std::string DirectoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Path of the core library itself.
std::string CorePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CorePath), &info) == 0 ||
      info.dli_fname == nullptr) {
    return std::string();
  }
  return info.dli_fname;
}

// The directories the dynamic loader searches for the core's own
// dependencies (LD_LIBRARY_PATH, the core's run path, the system
// directories).  They are tried explicitly: a dlopen() interposed by a
// sanitizer runtime would not search the core's run path.
std::vector<std::string> CoreSearchPath(const std::string& core) {
  std::vector<std::string> dirs;
  void* self = dlopen(core.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (self == nullptr) return dirs;
  Dl_serinfo size{};
  if (dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size > 0) {
    std::vector<uint64_t> storage((size.dls_size + 7) / 8);
    auto* info = reinterpret_cast<Dl_serinfo*>(storage.data());
    *info = size;
    if (dlinfo(self, RTLD_DI_SERINFOSIZE, info) == 0 &&
        dlinfo(self, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) {
        const char* dir = info->dls_serpath[i].dls_name;
        if (dir != nullptr && dir[0] != '\0') dirs.push_back(dir);
      }
    }
  }
  dlclose(self);
  return dirs;
}

}  // namespace

std::vector<RegistryEntry> ParseRegistry(const std::string& text,
                                         const std::string& base_dir,
                                         std::vector<std::string>* errors) {
  std::vector<RegistryEntry> entries;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first[0] == '#') continue;
    RegistryEntry entry;
    entry.name = first;
    if (!(fields >> entry.library)) {
      if (errors != nullptr) {
        errors->push_back("line " + std::to_string(number) +
                          ": component without a library");
      }
      continue;
    }
    if (entry.library.find('/') != std::string::npos &&
        entry.library[0] != '/') {
      entry.library = base_dir + "/" + entry.library;
    }
    std::string role;
    while (fields >> role) entry.roles.push_back(role);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<RegistryEntry> LoadRegistry(std::vector<std::string>* errors) {
  const char* file = std::getenv(kRegistryVariable);
  if (file == nullptr || file[0] == '\0') return {BuiltInDecoder()};
  std::ifstream in(file);
  if (!in) {
    if (errors != nullptr) {
      errors->push_back(std::string("cannot read registry file ") + file);
    }
    return {};
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseRegistry(text.str(), DirectoryOf(file), errors);
}

std::vector<std::string> LibraryCandidates(const std::string& library) {
  if (library.find('/') != std::string::npos) return {library};
  std::vector<std::string> candidates;
  const std::string core = CorePath();
  if (!core.empty()) {
    candidates.push_back(DirectoryOf(core) + "/" + library);
    for (const std::string& dir : CoreSearchPath(core)) {
      candidates.push_back(dir + "/" + library);
    }
  }
  candidates.push_back(library);
  return candidates;
}

}  // namespace vela_core
