#pragma once

// Timing shared by the benchmarks: a meter that counts page faults beside
// the seconds (on fresh memory they are a large part of any bulk work), and
// one run in a fresh child process, where every page the work writes is new.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace benchmeter {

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

}  // namespace benchmeter
