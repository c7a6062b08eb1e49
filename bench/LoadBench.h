#pragma once
// A load benchmark of one file read by several subjects (our reader and its
// peers): each subject's first load in fresh processes, run first while this
// process has loaded nothing yet, then its warm loop, both in one table.
//
//   int main(int argc, char** argv) {
//     if (loadbench::IsFreshRun(argc, argv)) return loadbench::FreshRun(argv, kSubjects);
//     ... write the file ...
//     return loadbench::Run(argc, argv, kSubjects, file, facets, 3, 5, "title");
//   }

#include <benchmark/benchmark.h>

#include <chrono>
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
// follows each unload, as the program has one between two loads.
inline void Warm(benchmark::State& state, const TSubject& subject, const std::string& file, long expected,
                 std::map<std::string, double>* warm) {
  std::vector<double> laps;
  for (auto _ : state) {
    std::function<void()> owner;
    const auto t0 = std::chrono::steady_clock::now();
    const long count = subject.Load(file, owner);
    laps.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.PauseTiming();
    if (owner) owner();
    ApplicationIdle();
    state.ResumeTiming();
    if (count != expected) {
      state.SkipWithError(("wrong count " + std::to_string(count)).c_str());
      break;
    }
  }
  (*warm)[subject.Name] = benchmeter::Median(laps);
  state.counters["facets"] = static_cast<double>(expected);
}

// The first subject is the base of the ratios.
inline int Run(int& argc, char** argv, const std::vector<TSubject>& subjects, const std::string& file, long expected,
               int freshRuns, int warmIterations, const std::string& title) {
  std::map<std::string, freshprocess::TFresh> fresh;
  for (const TSubject& s : subjects)
    fresh[s.Name] = freshprocess::MedianOfFresh(freshRuns, s.Name, {file, std::to_string(expected)});
  std::map<std::string, double> warm;
  for (const TSubject& s : subjects)
    benchmark::RegisterBenchmark(s.Name, Warm, s, file, expected, &warm)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(warmIterations);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::vector<freshprocess::TRow> rows;
  for (const TSubject& s : subjects) rows.push_back({s.Name, fresh[s.Name], warm.count(s.Name) ? warm[s.Name] : 0});
  freshprocess::PrintTable(title.c_str(), rows, freshRuns);
  return 0;
}

}  // namespace loadbench
