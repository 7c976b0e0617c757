// SPDX-License-Identifier: BSD-2-Clause
// Component registry of the OpenMAX IL core: which shared library provides
// which component name, and the roles of each component.
//
// The registry is a compiled-in table unless the environment variable
// VELA_OMX_REGISTRY names a registry file, which then replaces the table.
// A registry file holds one component per line:
//
//   # comment
//   OMX.CORVANE.AUDIO.DECODER.AACLC  libvela_mc_aacd.so.3  audio_decoder.aac
//
// that is the component name, the library and any number of roles, separated
// by blanks.  A library given as a bare file name is looked for first in the
// directory of the core library itself, then along the dynamic loader's
// search path; a relative path with a slash is taken relative to the
// directory of the registry file.
#ifndef VELA_PLATFORM_CORE_REGISTRY_H
#define VELA_PLATFORM_CORE_REGISTRY_H

#include <string>
#include <vector>

namespace vela_core {

struct RegistryEntry {
  std::string name;
  std::string library;
  std::vector<std::string> roles;
};

// Parses registry text; lines that are blank or start with '#' are skipped,
// lines with fewer than two fields are reported in `errors` and ignored.
std::vector<RegistryEntry> ParseRegistry(const std::string& text,
                                         const std::string& base_dir,
                                         std::vector<std::string>* errors);

// The registry in effect: the file named by VELA_OMX_REGISTRY, or the
// compiled-in table.
std::vector<RegistryEntry> LoadRegistry(std::vector<std::string>* errors);

// The candidate paths dlopen() should try, in order, for a registry entry's
// library.
std::vector<std::string> LibraryCandidates(const std::string& library);

}  // namespace vela_core

#endif  // VELA_PLATFORM_CORE_REGISTRY_H
