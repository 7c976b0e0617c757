// SPDX-License-Identifier: BSD-2-Clause
// libvela_utility: logging, memory and string helpers of the framework.
//
// VelaLogFormat writes "function:line message" to standard error.  The
// environment variable VELA_LOG_LEVEL ("trace", "warning", "error", "none",
// or a level number; default "warning") chooses which levels pass: a
// message passes when its level number is at most the threshold (0x01000000
// error < 0x03000000 warning < 0x0F000000 trace).  VelaLogSetSink diverts
// every message, unfiltered, to a callback (tests capture logs this way).
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "vela_framework.h"

#define VELA_UTILITY_EXPORT __attribute__((visibility("default")))

namespace {

constexpr uint32_t kLevelNone = 0;

struct LogState {
  std::once_flag threshold_once;
  uint32_t threshold = VELA_LOG_WARNING;
  std::recursive_mutex sink_mutex;
  VelaLogSink sink = nullptr;
  void* user = nullptr;
};

LogState& Log() {
  static LogState state;
  return state;
}

uint32_t ParseThreshold(const char* text) {
  if (text == nullptr || text[0] == '\0') return VELA_LOG_WARNING;
  const std::string value(text);
  if (value == "trace") return VELA_LOG_TRACE;
  if (value == "warning") return VELA_LOG_WARNING;
  if (value == "error") return VELA_LOG_ERROR;
  if (value == "none") return kLevelNone;
  char* end = nullptr;
  const unsigned long number = std::strtoul(text, &end, 0);
  if (end != nullptr && *end == '\0' && number <= 0xFFFFFFFFul) {
    return static_cast<uint32_t>(number);
  }
  return VELA_LOG_WARNING;
}

uint32_t Threshold() {
  LogState& log = Log();
  std::call_once(log.threshold_once, [&log] {
    log.threshold = ParseThreshold(std::getenv("VELA_LOG_LEVEL"));
  });
  return log.threshold;
}

}  // namespace

extern "C" {

VELA_UTILITY_EXPORT void VelaLogFormat(vomx::OMX_U32 level,
                                       const char* function, int line,
                                       const char* format, ...) {
  LogState& log = Log();
  const char* where = function != nullptr ? function : "?";
  char message[1024];
  message[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(log.sink_mutex);
    if (log.sink != nullptr) {
      log.sink(log.user, level, where, line, message);
      return;
    }
  }
  const uint32_t threshold = Threshold();
  if (threshold == kLevelNone || level > threshold) return;
  const size_t length = std::strlen(message);
  const bool ends_line = length > 0 && message[length - 1] == '\n';
  std::fprintf(stderr, "%s:%d %s%s", where, line, message,
               ends_line ? "" : "\n");
}

VELA_UTILITY_EXPORT void VelaLogSetSink(VelaLogSink sink, void* user) {
  LogState& log = Log();
  std::lock_guard<std::recursive_mutex> lock(log.sink_mutex);
  log.sink = sink;
  log.user = user;
}

VELA_UTILITY_EXPORT void* VelaMemcpy(void* destination, const void* source,
                                     size_t bytes) {
  if (destination == nullptr || source == nullptr || bytes == 0) {
    return destination;
  }
  return std::memmove(destination, source, bytes);
}

VELA_UTILITY_EXPORT void* VelaMemset(void* destination, int value,
                                     size_t bytes) {
  if (destination == nullptr || bytes == 0) return destination;
  return std::memset(destination, value, bytes);
}

VELA_UTILITY_EXPORT size_t VelaStrlen(const char* string) {
  return string != nullptr ? std::strlen(string) : 0;
}

}  // extern "C"
