// SPDX-License-Identifier: BSD-2-Clause
#include "stop_signals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace aacdec {
namespace {

// An atomic rather than a volatile sig_atomic_t: in a batch several
// threads read it.  A lock-free atomic may be written by a signal handler.
std::atomic<int> g_stop_signal{0};
static_assert(std::atomic<int>::is_always_lock_free,
              "the stop flag is written by a signal handler");

void OnStopSignal(int signal_number) {
  g_stop_signal.store(signal_number, std::memory_order_relaxed);
}

}  // namespace

// Without SA_RESTART a blocked read returns at once.
void InstallStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction inherited {};
    if (sigaction(signal_number, nullptr, &inherited) == 0 &&
        inherited.sa_handler == SIG_IGN) {
      continue;
    }
    sigaction(signal_number, &action, nullptr);
  }
}

int StopSignal() { return g_stop_signal.load(std::memory_order_relaxed); }

}  // namespace aacdec
