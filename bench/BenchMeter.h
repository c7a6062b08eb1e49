#pragma once

// Timing and reporting shared by the benchmarks: a meter that counts page
// faults beside the seconds (on fresh memory they are a large part of any
// bulk work), one run in a fresh child process, where every page the work
// writes is new, and the comparison every benchmark prints: competitors run
// interleaved (A B A B ...) for a number of rounds, so that a change in the
// machine's load falls on all of them alike, then medians and ratios.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchmeter {

// OpenMP reads its thread count when its library loads, before main: a
// count set in main comes too late and the peers would run on every core.
// A program that wants its OpenMP peers on a given number of threads calls
// this first thing; it starts itself again with the count set.
inline void RunOpenMPOnThreads(char** argv, const std::string& threads) {
  const char* now = std::getenv("OMP_NUM_THREADS");
  if (now != nullptr && threads == now) return;
  setenv("OMP_NUM_THREADS", threads.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::perror("cannot start the benchmark again with its thread count");
  std::exit(2);
}

inline long MinorFaults() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// The median of a set of times (0 for none): on a shared, loaded machine a
// mean follows the one repetition that another program stalled.
inline double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Times the work between Start and Stop and counts its page faults; Laps
// keeps each Start-Stop time.
struct TMeter {
  double Seconds = 0;
  long Faults = 0;
  std::vector<double> Laps;
  std::chrono::steady_clock::time_point T0;
  long F0 = 0;
  void Start() {
    F0 = MinorFaults();
    T0 = std::chrono::steady_clock::now();
  }
  void Stop() {
    const double lap = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
    Seconds += lap;
    Laps.push_back(lap);
    Faults += MinorFaults() - F0;
  }
};

// Runs Work(meter) once in a fresh child process; answers the seconds and
// page faults it metered, or a negative time when the child failed.
template <class Work>
std::pair<double, long> FreshRun(Work work) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, 0};
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return {-1, 0};
  }
  if (pid == 0) {
    close(fds[0]);
    TMeter meter;
    work(meter);
    double out[2] = {meter.Seconds, static_cast<double>(meter.Faults)};
    ssize_t written = write(fds[1], out, sizeof(out));
    _exit(written == sizeof(out) ? 0 : 1);
  }
  close(fds[1]);
  double in[2] = {-1, 0};
  ssize_t got = read(fds[0], in, sizeof(in));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got != sizeof(in) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, 0};
  return {in[0], static_cast<long>(in[1])};
}

// ---------------------------------------------------------------------------
// Comparisons

// The seconds of every round of one competitor; Failed once a run failed.
struct TSeries {
  std::string Name;
  std::string Label;  // what the name alone does not say (an engine's name)
  std::vector<double> Seconds;
  bool Failed = false;

  bool Ok() const { return !Failed && !Seconds.empty(); }
  double Median() const { return benchmeter::Median(Seconds); }
  double Fastest() const { return Seconds.empty() ? 0 : *std::min_element(Seconds.begin(), Seconds.end()); }
  double Slowest() const { return Seconds.empty() ? 0 : *std::max_element(Seconds.begin(), Seconds.end()); }
};

// One competitor: a run answers the seconds it metered (the work only, not
// its set-up), or a negative value when it failed.
struct TCompetitor {
  std::string Name;
  std::function<double()> Run;
};

// Runs every competitor once per round in the order given, Rounds rounds. A
// competitor that failed is not run again.
inline std::vector<TSeries> Interleave(int rounds, const std::vector<TCompetitor>& competitors) {
  std::vector<TSeries> series(competitors.size());
  for (size_t i = 0; i < competitors.size(); ++i) series[i].Name = competitors[i].Name;
  for (int round = 0; round < rounds; ++round)
    for (size_t i = 0; i < competitors.size(); ++i) {
      if (series[i].Failed) continue;
      const double seconds = competitors[i].Run();
      if (seconds < 0) {
        std::fprintf(stderr, "%s: the run failed\n", competitors[i].Name.c_str());
        series[i].Failed = true;
      } else {
        series[i].Seconds.push_back(seconds);
      }
    }
  return series;
}

// A competitor run in a fresh child process each time (see FreshRun).
template <class Work>
TCompetitor Fresh(std::string name, Work work) {
  return {std::move(name), [work] { return FreshRun(work).first; }};
}

// "--rounds N" taken out of the arguments, so that the rest can go on to
// Google Benchmark; Fallback when it is not given.
inline int TakeRounds(int& argc, char** argv, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--rounds") == 0) {
      const int rounds = std::max(1, std::atoi(argv[i + 1]));
      for (int k = i; k + 2 <= argc; ++k) argv[k] = argv[k + 2];
      argc -= 2;
      return rounds;
    }
  return fallback;
}

// An option a program takes besides "--rounds": its name and what follows
// it (nothing, a whole number of at least 0, or any one word).
struct TOption {
  enum TValue { None, Count, Word };
  const char* Name;
  TValue Value = None;
};

// A whole number from Min to a million, all of Text; -1 when it is not one.
inline long ParseCount(const char* text, long min) {
  if (!text || *text < '0' || *text > '9') return -1;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  return errno == 0 && *end == 0 && n >= min && n <= 1000000 ? n : -1;
}

// Checks the whole command line before the program does any work, so that
// a typing error does not cost a long run: "--rounds N" (N at least 1) is
// taken out and answered, Fallback when it is not given; the options of
// Known stay in place for the program to read. With GoogleBenchmark, Google
// Benchmark's own options are taken out and read here (call no
// benchmark::Initialize after). Anything else, or a bad value, ends the program with a message on
// stderr and exit code 2.
inline int TakeArguments(int& argc, char** argv, int fallback, const std::vector<TOption>& known = {},
                         bool googleBenchmark = false) {
  const char* program = argc > 0 ? argv[0] : "benchmark";
  auto refuse = [&](const std::string& why) {
    std::string usage = "[--rounds N]";
    for (const TOption& o : known)
      usage += std::string(" [") + o.Name +
               (o.Value == TOption::Count  ? " N"
                : o.Value == TOption::Word ? " WORD"
                                           : "") +
               "]";
    if (googleBenchmark) usage += " [--benchmark_...]";
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program, why.c_str(), program, usage.c_str());
    std::exit(2);
  };
  int rounds = fallback;
  int kept = 1;
  std::vector<char*> benchmarkArgs = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rounds") {
      if (i + 1 >= argc) refuse("--rounds wants a number");
      const long n = ParseCount(argv[i + 1], 1);
      if (n < 0) refuse(std::string("--rounds wants a whole number of at least 1, not \"") + argv[i + 1] + "\"");
      rounds = static_cast<int>(n);
      ++i;
      continue;
    }
    if (googleBenchmark && arg.rfind("--benchmark_", 0) == 0) {
      benchmarkArgs.push_back(argv[i]);
      continue;
    }
    auto o = std::find_if(known.begin(), known.end(), [&](const TOption& x) { return arg == x.Name; });
    if (o == known.end()) refuse("unknown argument \"" + arg + "\"");
    argv[kept++] = argv[i];
    if (o->Value == TOption::None) continue;
    if (i + 1 >= argc) refuse(arg + " wants a value");
    if (o->Value == TOption::Count && ParseCount(argv[i + 1], 0) < 0)
      refuse(arg + " wants a whole number, not \"" + argv[i + 1] + "\"");
    argv[kept++] = argv[++i];
  }
  argc = kept;
  argv[argc] = nullptr;
  if (googleBenchmark) {
    int count = static_cast<int>(benchmarkArgs.size());
    benchmarkArgs.push_back(nullptr);
    benchmark::Initialize(&count, benchmarkArgs.data());
    if (count > 1) refuse(std::string("Google Benchmark does not take \"") + benchmarkArgs[1] + "\"");
  }
  return rounds;
}

// The series whose name is Key or begins with Key followed by '/' (Google
// Benchmark's arguments).
inline std::vector<const TSeries*> Matching(const std::vector<TSeries>& series, const std::string& key) {
  std::vector<const TSeries*> found;
  for (const TSeries& s : series)
    if (s.Name == key ||
        (s.Name.size() > key.size() && s.Name.compare(0, key.size(), key) == 0 && s.Name[key.size()] == '/'))
      found.push_back(&s);
  return found;
}

inline const TSeries* Find(const std::vector<TSeries>& series, const std::string& key) {
  std::vector<const TSeries*> found = Matching(series, key);
  return found.size() == 1 ? found.front() : nullptr;
}

inline void PrintRatio(const TSeries& a, const TSeries& b) {
  if (!a.Ok() || !b.Ok() || b.Median() <= 0) return;
  std::printf("  %s / %s: %.2f\n", a.Name.c_str(), b.Name.c_str(), a.Median() / b.Median());
}

// One line per series (median, fastest, slowest, rounds), then the ratios
// of medians Pairs asks for: each pair (A, B) prints A / B. Where A and B
// name families of Google Benchmark (several arguments each), the members
// with equal arguments are paired. Without pairs, every series over the first.
inline void PrintComparison(const std::string& title, const std::vector<TSeries>& series,
                            const std::vector<std::pair<std::string, std::string>>& pairs = {}) {
  auto shown = [](const TSeries& s) { return s.Label.empty() ? s.Name : s.Name + " (" + s.Label + ")"; };
  int width = 20;
  for (const TSeries& s : series) width = std::max(width, static_cast<int>(shown(s).size()));
  std::printf("\n%s\n  %-*s %12s %12s %12s %7s\n", title.c_str(), width, "", "median", "fastest", "slowest", "rounds");
  for (const TSeries& s : series) {
    if (s.Ok())
      std::printf("  %-*s %9.2f ms %9.2f ms %9.2f ms %7zu\n", width, shown(s).c_str(), s.Median() * 1e3,
                  s.Fastest() * 1e3, s.Slowest() * 1e3, s.Seconds.size());
    else
      std::printf("  %-*s %12s\n", width, shown(s).c_str(), "failed");
  }
  if (series.size() < 2) return;
  std::printf("  ratios of medians (peer time / our time: below 1, ours is slower):\n");
  if (pairs.empty())
    for (size_t i = 1; i < series.size(); ++i) PrintRatio(series[i], series.front());
  for (const auto& [numerator, denominator] : pairs) {
    const TSeries* a = Find(series, numerator);
    const TSeries* b = Find(series, denominator);
    if (a && b) {
      PrintRatio(*a, *b);
      continue;
    }
    for (const TSeries* m : Matching(series, numerator)) {
      const std::string rest = m->Name.substr(numerator.size());
      for (const TSeries& n : series)
        if (n.Name == denominator + rest) PrintRatio(*m, n);
    }
  }
}

// Collects every repetition of Google Benchmark's runs as seconds per
// iteration (the manual time where a benchmark sets one), while the console
// shows the runs as usual, with its header once.
class TSeriesReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<TSeries> Series;

  bool ReportContext(const Context& context) override {
    if (Contexted) return true;
    Contexted = true;
    return ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.benchmark_name();
      auto s = std::find_if(Series.begin(), Series.end(), [&](const TSeries& x) { return x.Name == name; });
      if (s == Series.end()) s = Series.insert(Series.end(), TSeries{name, run.report_label, {}, false});
      if (run.error_occurred || run.iterations == 0)
        s->Failed = true;
      else
        s->Seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    }
  }

 private:
  bool Contexted = false;
};

// Runs the registered benchmarks (as filtered on the command line) Rounds
// times over, each round all of them in their order, and answers each one's
// series. Call between benchmark::Initialize and benchmark::Shutdown.
inline std::vector<TSeries> RunBenchmarkRounds(int rounds) {
  TSeriesReporter reporter;
  for (int round = 0; round < rounds; ++round) benchmark::RunSpecifiedBenchmarks(&reporter);
  return reporter.Series;
}

// Once TakeArguments has read the command line (with Google
// Benchmark's options): every registered benchmark run Rounds rounds over,
// then the comparison printed.
inline std::vector<TSeries> RunRoundsAndCompare(int rounds, const std::string& title,
                                                const std::vector<std::pair<std::string, std::string>>& pairs = {}) {
  std::vector<TSeries> series = RunBenchmarkRounds(rounds);
  PrintComparison(title, series, pairs);
  benchmark::Shutdown();
  return series;
}

// The usual main of a benchmark program: the command line checked
// (TakeArguments: "--rounds N", Fallback when not given, and Google
// Benchmark's own options), every registered benchmark run N rounds over,
// then the comparison printed.
inline std::vector<TSeries> RunRoundsAndCompare(int& argc, char** argv, int fallbackRounds, const std::string& title,
                                                const std::vector<std::pair<std::string, std::string>>& pairs = {}) {
  return RunRoundsAndCompare(TakeArguments(argc, argv, fallbackRounds, {}, /*googleBenchmark=*/true), title, pairs);
}

}  // namespace benchmeter
