#pragma once
// A load benchmark of one file read by several subjects (our reader and its
// peers): each subject's first load in fresh processes beside its warm
// loops, both in one table. The subjects run interleaved for a number of
// rounds ("--rounds N"), each round one fresh process of every subject (the
// first one moving on by one each round, so that none always follows the
// same peer) and then every subject's warm loop, so that a change in the
// machine's load falls on all of them alike.
//
//   int main(int argc, char** argv) {
//     if (loadbench::IsFreshRun(argc, argv)) return loadbench::FreshRun(argv, kSubjects);
//     const int rounds = benchmeter::TakeArguments(argc, argv, 3, {}, true);
//     ... write the file ...
//     return loadbench::Run(rounds, kSubjects, file, facets, 5, "title");
//   }

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "platform/ApplicationIdle.h"

namespace loadbench {

// Load answers the count it read (-1 on failure) and leaves in its owner
// the call that frees what it made.
struct TSubject {
  const char* Name;
  freshprocess::TFreshLoader Load;
};

// "--fresh Subject File Count": the child side of a fresh run.
inline bool IsFreshRun(int argc, char** argv) { return argc == 5 && std::string(argv[1]) == "--fresh"; }

inline int FreshRun(char** argv, const std::vector<TSubject>& subjects) {
  for (const TSubject& s : subjects)
    if (argv[2] == std::string(s.Name))
      return freshprocess::MeasureFreshLoad(s.Load, argv[3], std::stol(argv[4]), [] { ApplicationIdle(); });
  return 2;
}

// Warm loops: Load is timed, not the freeing of what it made. An idle pass
// follows each unload, as the program has one between two loads. Every lap
// of every round goes to Laps.
inline void Warm(benchmark::State& state, const TSubject& subject, const std::string& file, long expected,
                 std::vector<double>* laps) {
  for (auto _ : state) {
    std::function<void()> owner;
    const auto t0 = std::chrono::steady_clock::now();
    const long count = subject.Load(file, owner);
    laps->push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    if (owner) owner();
    ApplicationIdle();
    state.ResumeTiming();
    if (count != expected) {
      state.SkipWithError(("wrong count " + std::to_string(count)).c_str());
      break;
    }
  }
  state.counters["facets"] = static_cast<double>(expected);
}

// The console table of the warm loops, its header once for all rounds and
// in colour on a terminal only.
class TRoundsReporter : public benchmark::ConsoleReporter {
 public:
  TRoundsReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  bool ReportContext(const Context& context) override {
    if (shown_) return true;
    shown_ = true;
    return ConsoleReporter::ReportContext(context);
  }

 private:
  bool shown_ = false;
};

// The machine's load over the last minute, for the figures' context.
inline double LoadAverage() {
  double load[1] = {0};
  return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The first subject is the base of the ratios. Rounds fresh processes of
// each subject, and as many warm loops of WarmIterations laps. The command
// line is read before (benchmeter::TakeArguments, with Google Benchmark's
// options).
inline int Run(int rounds, const std::vector<TSubject>& subjects, const std::string& file, long expected,
               int warmIterations, const std::string& title) {
  std::map<std::string, std::vector<double>> laps;
  for (const TSubject& s : subjects)
    benchmark::RegisterBenchmark(s.Name, Warm, s, file, expected, &laps[s.Name])
        ->Unit(benchmark::kMillisecond)
        ->Iterations(warmIterations);
  const double loadBefore = LoadAverage();
  std::map<std::string, std::vector<freshprocess::TResult>> fresh;
  std::map<std::string, bool> failed;
  const size_t n = subjects.size();
  TRoundsReporter reporter;
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < n; ++k) {
      const TSubject& s = subjects[(static_cast<size_t>(round) + k) % n];
      if (failed[s.Name]) continue;
      const freshprocess::TResult r = freshprocess::RunFresh(s.Name, {file, std::to_string(expected)});
      if (r.Ok)
        fresh[s.Name].push_back(r);
      else
        failed[s.Name] = true;
    }
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  std::vector<freshprocess::TRow> rows;
  for (const TSubject& s : subjects) {
    freshprocess::TFresh f;
    if (!failed[s.Name]) f = freshprocess::MedianOf(fresh[s.Name]);
    rows.push_back({s.Name, f, benchmeter::Median(laps[s.Name])});
  }
  freshprocess::PrintTable(title.c_str(), rows, rounds);
  std::printf("  warm: median of %d laps per subject; load average %.1f before, %.1f after\n", rounds * warmIterations,
              loadBefore, LoadAverage());
  return 0;
}

}  // namespace loadbench
