// SPDX-License-Identifier: BSD-2-Clause
// The OpenMAX IL core: the standard core functions for desktop clients
// (Khronos LP64 layout), loading native components through the registry.
#include <OMX_Core.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "bridge.h"
#include "registry.h"

// Exports the C entry points through which a client counts initialisations, looks up components
// and opens handles. One mutex-guarded state holds the initialisation count and the registry,
// which the first OMX_Init loads and the matching last OMX_Deinit clears; lookups outside that
// span give OMX_ErrorNotReady. OMX_GetHandle finds the library under the lock, then opens it and
// passes it to CreateBridge with the lock released. OMX_FreeHandle goes straight to DestroyBridge
// and does not consult the count.
#define VELA_CORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// `mutex` guards both other fields; hold it for as long as a pointer into `registry` is in use.
struct CoreState {
  std::mutex mutex;
  unsigned init_count = 0;
  std::vector<vela_core::RegistryEntry> registry;
};

// The function-local static is built on the first call, thread-safely, so an entry point may run
// before this file's other static initialisation.
CoreState& Core() {
  static CoreState state;
  return state;
}

// Diagnostics go to standard error when VELA_OMX_CORE_DEBUG is set; a
// client learns about failures from the return codes.
void Report(const std::string& message) {
  const char* debug = std::getenv("VELA_OMX_CORE_DEBUG");
  if (debug != nullptr && debug[0] != '\0' && debug[0] != '0') {
    std::fprintf(stderr, "[vela omx core] %s\n", message.c_str());
  }
}

// Matches the exact name, and the first entry wins among duplicates. The result points into the
// vector, so clearing or reloading the registry invalidates it.
const vela_core::RegistryEntry* Find(
    const std::vector<vela_core::RegistryEntry>& registry, const char* name) {
  for (const auto& entry : registry) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void* OpenLibrary(const std::string& library) {
  for (const std::string& candidate : vela_core::LibraryCandidates(library)) {
    // RTLD_NOW makes unresolved symbols fail here, where the next candidate can still be tried,
    // instead of at a later call. RTLD_LOCAL keeps one component's symbols from satisfying
    // another's.
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    // Reading dlerror() also clears it, so it is called once and its result kept.
    const char* error = dlerror();
    Report("dlopen " + candidate + ": " + (error ? error : "failed"));
  }
  return nullptr;
}

// `capacity` includes the terminator: with 128, a name of 127 characters fits and one of 128 is
// refused. Nothing is truncated, and `out` is untouched on failure.
bool CopyName(const std::string& name, OMX_U8* out, size_t capacity) {
  if (name.size() + 1 > capacity) return false;
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}

}  // namespace

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_Init(void) {
  CoreState& core = Core();
  std::lock_guard<std::mutex> lock(core.mutex);
  // Only the step from 0 to 1 loads the registry. Load errors are reported but do not fail the
  // call.
  if (core.init_count++ == 0) {
    std::vector<std::string> errors;
    core.registry = vela_core::LoadRegistry(&errors);
    for (const auto& e : errors) Report("registry: " + e);
  }
  return OMX_ErrorNone;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_Deinit(void) {
  CoreState& core = Core();
  std::lock_guard<std::mutex> lock(core.mutex);
  // Without this check an unmatched call would wrap the unsigned count.
  if (core.init_count == 0) return OMX_ErrorNotReady;
  if (--core.init_count == 0) core.registry.clear();
  return OMX_ErrorNone;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_ComponentNameEnum(OMX_STRING name,
                                                     OMX_U32 length,
                                                     OMX_U32 index) {
  CoreState& core = Core();
  std::lock_guard<std::mutex> lock(core.mutex);
  if (core.init_count == 0) return OMX_ErrorNotReady;
  if (name == nullptr) return OMX_ErrorBadParameter;
  // With three entries, indices 0 to 2 give names and 3 gives OMX_ErrorNoMore, which ends the
  // client's enumeration loop.
  if (index >= core.registry.size()) return OMX_ErrorNoMore;
  if (!CopyName(core.registry[index].name, reinterpret_cast<OMX_U8*>(name),
                length)) {
    return OMX_ErrorBadParameter;
  }
  return OMX_ErrorNone;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_GetHandle(OMX_HANDLETYPE* handle,
                                             OMX_STRING name, OMX_PTR app_data,
                                             OMX_CALLBACKTYPE* callbacks) {
  if (handle == nullptr || name == nullptr || callbacks == nullptr) {
    return OMX_ErrorBadParameter;
  }
  *handle = nullptr;
  std::string library;
  {
    CoreState& core = Core();
    std::lock_guard<std::mutex> lock(core.mutex);
    if (core.init_count == 0) return OMX_ErrorNotReady;
    const vela_core::RegistryEntry* entry = Find(core.registry, name);
    if (entry == nullptr) {
      Report(std::string("no component named ") + name);
      return OMX_ErrorComponentNotFound;
    }
    // Copied because `entry` may dangle once the lock is released and another thread calls
    // OMX_Deinit.
    library = entry->library;
  }
  // Loading runs the library's constructors, so the non-recursive mutex must not be held here: a
  // call back into the core would deadlock.
  void* opened = OpenLibrary(library);
  if (opened == nullptr) return OMX_ErrorComponentNotFound;
  // The bridge owns `opened` from this call on, even on failure, so there is no dlclose here.
  const OMX_ERRORTYPE result =
      vela_core::CreateBridge(opened, app_data, callbacks, handle);
  if (result != OMX_ErrorNone) {
    Report(std::string("component ") + name + " failed to initialise");
  }
  return result;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_FreeHandle(OMX_HANDLETYPE handle) {
  return vela_core::DestroyBridge(handle);
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_SetupTunnel(OMX_HANDLETYPE, OMX_U32,
                                               OMX_HANDLETYPE, OMX_U32) {
  return OMX_ErrorNotImplemented;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_GetContentPipe(OMX_HANDLETYPE*, OMX_STRING) {
  return OMX_ErrorNotImplemented;
}

// With null `names`, the incoming `*count` is ignored and the number of matches is returned.
// Otherwise `*count` is the capacity going in and the number written coming out: three matches
// with `*count` 2 give two names and success. On an error `*count` keeps its old value, though
// earlier names may already be written.
VELA_CORE_EXPORT OMX_ERRORTYPE OMX_GetComponentsOfRole(OMX_STRING role,
                                                       OMX_U32* count,
                                                       OMX_U8** names) {
  if (role == nullptr || count == nullptr) return OMX_ErrorBadParameter;
  CoreState& core = Core();
  std::lock_guard<std::mutex> lock(core.mutex);
  if (core.init_count == 0) return OMX_ErrorNotReady;
  OMX_U32 found = 0;
  for (const auto& entry : core.registry) {
    bool has_role = false;
    for (const auto& r : entry.roles) has_role = has_role || r == role;
    if (!has_role) continue;
    if (names != nullptr) {
      // Must come before `names[found]` is read, as the array has only `*count` slots.
      if (found >= *count) break;
      if (names[found] == nullptr ||
          !CopyName(entry.name, names[found], OMX_MAX_STRINGNAME_SIZE)) {
        return OMX_ErrorBadParameter;
      }
    }
    ++found;
  }
  *count = found;
  return OMX_ErrorNone;
}

VELA_CORE_EXPORT OMX_ERRORTYPE OMX_GetRolesOfComponent(OMX_STRING name,
                                                       OMX_U32* count,
                                                       OMX_U8** roles) {
  if (name == nullptr || count == nullptr) return OMX_ErrorBadParameter;
  CoreState& core = Core();
  std::lock_guard<std::mutex> lock(core.mutex);
  if (core.init_count == 0) return OMX_ErrorNotReady;
  const vela_core::RegistryEntry* entry = Find(core.registry, name);
  if (entry == nullptr) return OMX_ErrorComponentNotFound;
  OMX_U32 copied = 0;
  // Follows the same two-call pattern as OMX_GetComponentsOfRole: a null array asks for the total,
  // otherwise at most `*count` roles are copied.
  if (roles != nullptr) {
    for (const auto& r : entry->roles) {
      if (copied >= *count) break;
      if (roles[copied] == nullptr ||
          !CopyName(r, roles[copied], OMX_MAX_STRINGNAME_SIZE)) {
        return OMX_ErrorBadParameter;
      }
      ++copied;
    }
    *count = copied;
  } else {
    *count = static_cast<OMX_U32>(entry->roles.size());
  }
  return OMX_ErrorNone;
}
