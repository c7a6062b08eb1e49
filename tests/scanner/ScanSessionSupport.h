#pragma once
// What the tests that run a scan session against a scan server share: the
// session's socket turned until a condition holds, a file read whole, the
// scripts the simulator's log shows it received, and the holes a planner
// pass keeps in a cloud of points.

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "geometry/PlaneCutSectionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/scan/ScanSessionUnit.h"

namespace sessiontest {

inline std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the session's socket until Done or the time is up; false on time-out.
// The wait is long because a whole simulated scan under the sanitizers takes
// minutes on a loaded machine; a hang still fails within the test's limit.
inline bool Pump(TScanSession& session, const std::function<bool()>& done, int seconds = 600) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!session.Socket().Active()) return done();
    session.Poll(20);
  }
  return true;
}

// The scripts the simulator's log shows it received, in order.
inline std::vector<std::string> ReceivedScripts(const std::string& log) {
  std::vector<std::string> scripts;
  const std::regex head("received type 5 script of (\\d+) bytes:\n");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), head); it != std::sregex_iterator(); ++it) {
    const size_t at = static_cast<size_t>(it->position() + it->length());
    scripts.push_back(log.substr(at, std::stoul((*it)[1])));
  }
  return scripts;
}

// The session may end before the simulator has logged the last script it
// was sent: waits (at most 30 s) until its log at Path shows Count scripts.
inline void WaitForScripts(const std::string& Path, size_t Count) {
  for (int i = 0; i < 300 && ReceivedScripts(ReadFile(Path)).size() < Count; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace sessiontest
