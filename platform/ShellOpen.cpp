/*
 * Hands a target to a replaceable opener function or, when none is set, to xdg-open as a child
 * process. One mutex guards the shared opener, which ShellOpen copies out before using it.
 */
#include "platform/ShellOpen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::mutex& OpenerLock() {
  static std::mutex lock;
  return lock;
}

TShellOpener& CurrentOpener() {
  static TShellOpener opener;
  return opener;
}

// xdg-open returns once the viewer is started; a detached waiter reaps it so
// the caller never blocks and no zombie is left.
bool SpawnXdgOpen(const std::string& target) {
  std::string program = "xdg-open";
  std::string argument = target;
  std::vector<char*> argv{program.data(), argument.data(), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) return false;
  std::thread([child] {
    int status = 0;
    // A signal may interrupt the wait; only EINTR is worth another try.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool ShellOpen(const std::string& target) {
  if (target.empty()) return false;
  TShellOpener opener;
  {
    // The copy lets the opener run after the lock is released, so one that calls SetShellOpener
    // does not deadlock.
    std::lock_guard<std::mutex> guard(OpenerLock());
    opener = CurrentOpener();
  }
  return opener ? opener(target) : SpawnXdgOpen(target);
}

TShellOpener SetShellOpener(TShellOpener opener) {
  std::lock_guard<std::mutex> guard(OpenerLock());
  TShellOpener previous = std::move(CurrentOpener());
  CurrentOpener() = std::move(opener);
  return previous;
}
