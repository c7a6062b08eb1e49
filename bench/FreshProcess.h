#pragma once
// Runs one measurement in a fresh process of the same program, started anew
// (not forked, so it inherits no heap of the parent), so that the first load
// of a session (every page new, no memory kept from earlier work) and its
// resident set can be printed beside the warm loops of the benchmark.
//
// The parent calls RunFresh(subject, args); the program's main hands
// "--fresh <subject> <args...>" to its own measuring code, which prints one
// line of numbers through PrintFresh.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"

extern char** environ;

namespace freshprocess {

// The resident set of this process in MiB.
inline double ResidentMiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20) : 0;
}

// The most this process has had resident so far, in MiB: the peak of a
// fresh process's work, short peaks between two samples included. Read as
// the address space's high-water mark, since getrusage's maximum carries
// over the parent's resident set through the spawn.
inline double PeakMiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kib = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf", &kib) == 1) break;
  std::fclose(f);
  return kib / 1024;
}

// The peak resident set of the largest program this process has run and
// waited for (the children's rusage that wait4 collects, grandchildren that
// a shell waited for included), in MiB; 0 without any. A child started by a
// spawn that shares the parent's memory starts from the parent's resident
// set of that moment, so this is at least that.
inline double ChildrenPeakMiB() {
  rusage u{};
  if (getrusage(RUSAGE_CHILDREN, &u) != 0) return 0;
  return static_cast<double>(u.ru_maxrss) / 1024;
}

// One fresh run: the seconds of the timed work and the resident set at its
// stages (start, with the model, after dropping it, after the idle pass)
// and its peak.
struct TResult {
  double Seconds = 0;
  double Faults = 0;
  double Start = 0, Loaded = 0, Dropped = 0, Idle = 0;
  double Peak = 0;
  bool Ok = false;
};

inline void PrintFresh(const TResult& r) {
  std::printf("%.6f %.0f %.2f %.2f %.2f %.2f %.2f\n", r.Seconds, r.Faults, r.Start, r.Loaded, r.Dropped, r.Idle,
              r.Peak > 0 ? r.Peak : PeakMiB());
}

// A benchmark's loader: reads File, answers its count and leaves in Owner
// the call that frees what it made.
using TFreshLoader = long (*)(const std::string& File, std::function<void()>& Owner);

// The measuring side of a fresh run: one timed load, the resident set
// around it, the freeing, then the program's Idle pass; prints the line
// RunFresh reads. 0 when the count is Expected.
inline int MeasureFreshLoad(TFreshLoader Load, const std::string& File, long Expected,
                            const std::function<void()>& Idle) {
  TResult r;
  r.Start = ResidentMiB();
  std::function<void()> owner;
  const long f0 = benchmeter::MinorFaults();
  const auto t0 = std::chrono::steady_clock::now();
  const long count = Load(File, owner);
  r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  r.Faults = static_cast<double>(benchmeter::MinorFaults() - f0);
  r.Loaded = ResidentMiB();
  // A loader that runs another program (an outside tool) has that
  // program's memory counted too.
  r.Peak = std::max(PeakMiB(), ChildrenPeakMiB());
  if (owner) owner();
  r.Dropped = ResidentMiB();
  Idle();
  r.Idle = ResidentMiB();
  PrintFresh(r);
  return count == Expected ? 0 : 1;
}

// The measuring side of a fresh run of work that meters itself: Run starts
// and stops the meter around the timed part and answers whether it made
// what it should; prints the line RunFresh reads. 0 when it did.
inline int MeasureFreshRun(const std::function<bool(benchmeter::TMeter&)>& run) {
  TResult r;
  r.Start = ResidentMiB();
  benchmeter::TMeter meter;
  const bool made = run(meter);
  r.Seconds = meter.Seconds;
  r.Faults = static_cast<double>(meter.Faults);
  r.Loaded = r.Dropped = r.Idle = ResidentMiB();
  r.Peak = PeakMiB();
  PrintFresh(r);
  return meter.Seconds >= 0 && made ? 0 : 1;
}

// Starts this program again with Args and gives back in Out what it wrote
// on its standard output, and in Usage (when given) the resources it used;
// false when it did not start or did not end with 0.
inline bool SpawnSelf(const std::vector<std::string>& args, std::string& out, rusage* usage = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  std::vector<std::string> words = {"/proc/self/exe"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  if (spawned != 0) return false;
  int status = 0;
  rusage ignored{};
  wait4(pid, &status, 0, usage != nullptr ? usage : &ignored);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts this program again with "--fresh Subject Args..."; as SpawnSelf.
inline bool SpawnFresh(const std::string& subject, const std::vector<std::string>& args, std::string& out) {
  std::vector<std::string> words = {"--fresh", subject};
  words.insert(words.end(), args.begin(), args.end());
  return SpawnSelf(words, out);
}

// Starts this program again with "--fresh Subject Args..." and reads the
// line that PrintFresh wrote.
inline TResult RunFresh(const std::string& subject, const std::vector<std::string>& args = {}) {
  TResult r;
  std::string out;
  const bool ended = SpawnFresh(subject, args, out);
  std::istringstream line(out);
  r.Ok =
      static_cast<bool>(line >> r.Seconds >> r.Faults >> r.Start >> r.Loaded >> r.Dropped >> r.Idle >> r.Peak) && ended;
  return r;
}

// The median of Runs fresh runs (each in its own process), by time, with its
// memory figures. The median, since a fresh process's first touches of
// huge pages can stall for seconds while the kernel compacts memory that
// other programs fragmented; the fastest run is kept in Best.
struct TFresh {
  TResult Median;
  double Best = 0;
};

// The median and fastest of runs already made; nothing (not Ok) for none.
inline TFresh MedianOf(std::vector<TResult> all) {
  if (all.empty()) return TFresh{};
  std::sort(all.begin(), all.end(), [](const TResult& a, const TResult& b) { return a.Seconds < b.Seconds; });
  return {all[all.size() / 2], all.front().Seconds};
}

inline TFresh MedianOfFresh(int runs, const std::string& subject, const std::vector<std::string>& args = {}) {
  std::vector<TResult> all;
  for (int i = 0; i < runs; ++i) {
    TResult r = RunFresh(subject, args);
    if (!r.Ok) return TFresh{};
    all.push_back(r);
  }
  return MedianOf(std::move(all));
}

// Prints the table of first loads beside warm medians, and the memory of the
// fresh processes.
struct TRow {
  std::string Name;
  TFresh FreshRuns;
  double WarmSeconds = 0;  // median of the warm loop; 0 when it did not run
};

inline void PrintTable(const char* title, const std::vector<TRow>& rows, int freshRuns) {
  std::printf("\n%s\n", title);
  std::printf("  %-22s %16s %16s %16s %10s\n", "", "first (fresh)", "fastest first", "warm (median)", "first/warm");
  for (const TRow& row : rows) {
    const TResult& fresh = row.FreshRuns.Median;
    std::printf("  %-22s", row.Name.c_str());
    if (fresh.Ok)
      std::printf(" %13.1f ms %13.1f ms", fresh.Seconds * 1e3, row.FreshRuns.Best * 1e3);
    else
      std::printf(" %16s %16s", "failed", "-");
    if (row.WarmSeconds > 0)
      std::printf(" %13.1f ms", row.WarmSeconds * 1e3);
    else
      std::printf(" %16s", "-");
    if (fresh.Ok && row.WarmSeconds > 0) std::printf(" %10.2f", fresh.Seconds / row.WarmSeconds);
    std::printf("\n");
  }
  std::printf("  (first: median of %d fresh processes)\n", freshRuns);
  // Each other row's time over the first row's, first loads and warm ones.
  const TRow& base = rows.front();
  for (size_t i = 1; i < rows.size(); ++i) {
    const TRow& row = rows[i];
    std::printf("  %s / %s:", row.Name.c_str(), base.Name.c_str());
    if (row.FreshRuns.Median.Ok && base.FreshRuns.Median.Ok)
      std::printf(" first %.2f", row.FreshRuns.Median.Seconds / base.FreshRuns.Median.Seconds);
    if (row.WarmSeconds > 0 && base.WarmSeconds > 0) std::printf(" warm %.2f", row.WarmSeconds / base.WarmSeconds);
    std::printf("\n");
  }
  std::printf("\n  resident set of a fresh process, MiB: %9s %9s %9s %11s %9s\n", "start", "loaded", "dropped",
              "after idle", "peak");
  for (const TRow& row : rows) {
    const TResult& fresh = row.FreshRuns.Median;
    if (fresh.Ok)
      std::printf("  %-37s %9.1f %9.1f %9.1f %11.1f %9.1f\n", row.Name.c_str(), fresh.Start, fresh.Loaded,
                  fresh.Dropped, fresh.Idle, fresh.Peak);
  }
  if (rows.size() > 1 && base.FreshRuns.Median.Ok && base.FreshRuns.Median.Peak > 0)
    for (size_t i = 1; i < rows.size(); ++i)
      if (rows[i].FreshRuns.Median.Ok)
        std::printf("  peak %s / %s: %.2f\n", rows[i].Name.c_str(), base.Name.c_str(),
                    rows[i].FreshRuns.Median.Peak / base.FreshRuns.Median.Peak);
}

}  // namespace freshprocess
