// SPDX-License-Identifier: BSD-2-Clause
#include "batch.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "output_file.h"
#include "stop_signals.h"

namespace aacdec {
namespace {

// Turns one command's inputs into a list of jobs and decodes them on a pool of threads. RunBatch
// builds the full list, checks the output paths and makes the directory before a thread starts.
// Workers then claim jobs through a shared atomic index, and each writes only to the job it
// claimed, so the list needs no lock as long as it is not resized. BatchDisplay is shared by the
// workers and has its own mutex. The calling thread watches for a stop signal and reads the
// statuses only after joining the workers.
struct Job {
  Options options;
  // Starts as fatal, so that a job no worker ran cannot pass for a decoded one.
  int status = kExitFatal;
  std::string line;
};

// One line per finished file on standard error, and on a terminal a
// progress line under them.
class BatchDisplay {
 public:
  BatchDisplay(size_t total, bool quiet, bool progress)
      : total_(total), quiet_(quiet), progress_(progress) {}

  // Called by the workers at the same time; the lock is held across all the printing, so that
  // messages and the progress line do not mix.
  void Finished(const Job& job) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++done_;
    Clear();
    const Options& o = job.options;
    std::string line = job.line;
    if (!o.info && job.status < kExitFatal) {
      line = line.empty() ? "decoded to " + o.output
                          : line + " (written to " + o.output + ")";
    }
    // Quiet, only the files that could not be decoded are named.
    if (!line.empty() && (!quiet_ || job.status >= kExitFatal)) {
      std::fprintf(stderr, "aacdec: %s: %s\n", o.input.c_str(), line.c_str());
    }
    // Left out after the last file: of 3 files, the line appears after the first and second only.
    // It ends without a newline, so that the next Clear() can overwrite it.
    if (progress_ && done_ < total_) {
      std::fprintf(stderr, "\raacdec: %zu of %zu files done ", done_, total_);
      shown_ = true;
    }
  }

 private:
  // The caller holds mutex_.
  void Clear() {
    if (shown_) std::fprintf(stderr, "\r%60s\r", "");
    shown_ = false;
  }

  std::mutex mutex_;
  size_t total_;
  size_t done_ = 0;
  bool quiet_;
  bool progress_;
  bool shown_ = false;
};

// The number of threads: the requested count, or the online processors when that is not positive,
// but no more than there are files. 8 jobs for 3 files give 3 threads.
int Jobs(const Options& options, size_t files) {
  if (options.info) return 1;  // the reports stay in input order
  long jobs = options.jobs;
  if (jobs <= 0) jobs = sysconf(_SC_NPROCESSORS_ONLN);
  if (jobs <= 0) jobs = 1;
  return static_cast<int>(std::min<long>(jobs, static_cast<long>(files)));
}

// An empty `dir` counts as success and creates nothing.
bool MakeOutputDir(const std::string& dir, std::string* error) {
  if (dir.empty() || MakeDirectories(dir, error)) return true;
  *error = dir + ": " + *error;
  return false;
}

// Two inputs decoded to one output, or an output over an input: refused.
bool CheckOutputs(const std::vector<Job>& jobs, std::string* error) {
  // Maps a path to the input that is decoded to it, or to nullptr when the path is itself an
  // input.
  std::map<std::string, const std::string*> writers;
  // All inputs are entered before any output is looked up, so that the first file's output is also
  // caught when it names a later input.
  for (const Job& job : jobs) {
    writers.emplace(job.options.input, nullptr);
  }
  for (const Job& job : jobs) {
    const auto found = writers.find(job.options.output);
    if (found == writers.end()) {
      writers.emplace(job.options.output, &job.options.input);
      continue;
    }
    *error = found->second == nullptr
                 ? job.options.input + ": its output " + job.options.output +
                       " would overwrite an input"
                 : *found->second + " and " + job.options.input +
                       " would both be decoded to " + job.options.output;
    return false;
  }
  return true;
}

}  // namespace

int RunBatch(const Options& options, const DecodeOne& decode) {
  std::vector<Job> jobs;
  for (const std::string& input : options.inputs) {
    Job job;
    job.options = options;
    job.options.inputs.clear();
    job.options.input = input;
    if (!options.info) job.options.output = OutputPathFor(input, options);
    jobs.push_back(std::move(job));
  }
  std::string error;
  // The outputs are checked first, so that a refused batch leaves no new directory behind.
  if ((!options.info && !CheckOutputs(jobs, &error)) ||
      !MakeOutputDir(options.output_dir, &error)) {
    std::fprintf(stderr, "aacdec: %s\n", error.c_str());
    return kExitFatal;
  }
  BatchDisplay display(jobs.size(), options.quiet, !options.quiet && isatty(2));
  std::atomic<size_t> next{0};
  const int count = Jobs(options, jobs.size());
  std::mutex mutex;
  std::condition_variable finished;
  // Guarded by `mutex`. It starts at the full count rather than growing as threads start, or the
  // wait below could see 0 too early.
  int running = count;
  const auto worker = [&]() {
    for (;;) {
      // Hands out each index once; an index past the end only tells the worker to finish.
      const size_t i = next.fetch_add(1);
      if (i >= jobs.size() || StopSignal() != 0) break;
      Job& job = jobs[i];
      job.status = decode(job.options, &job.line);
      display.Finished(job);
    }
    const std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_one();
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < count; ++t) threads.emplace_back(worker);
  // A stop signal interrupts the blocking call of only the thread it
  // reaches; the others get it passed on, so that a decode waiting on a
  // slow input (a pipe, a FIFO) stops as well.
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      // Nothing notifies `finished` when a signal arrives, so the wait wakes every 50 ms to look.
      // Repeating the pthread_kill on each round also reaches a thread that entered its blocking
      // call just after the previous one.
      finished.wait_for(lock, std::chrono::milliseconds(50));
      if (StopSignal() == 0) continue;
      for (std::thread& thread : threads) {
        pthread_kill(thread.native_handle(), StopSignal());
      }
    }
  }
  for (std::thread& thread : threads) thread.join();
  if (StopSignal() != 0) {
    std::fprintf(stderr, "aacdec: interrupted\n");
    // The shell's convention for death by signal: SIGINT (2) gives 130.
    return 128 + StopSignal();
  }
  // The maximum is the worst status because the kExit constants rise with severity.
  int worst = 0;
  for (const Job& job : jobs) worst = std::max(worst, job.status);
  return worst;
}

}  // namespace aacdec
