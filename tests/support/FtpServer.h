#pragma once
// A throwaway FTP server for tests: Debian's python3 with pyftpdlib serving a
// temporary folder on a free loopback port, with one user and password of
// its own and write access. It is stopped when the object goes, and with the
// test process if that dies first. When the server cannot be started,
// Available() is false and Reason() says why, so tests can skip. Given a
// fault, the server is tests/skins/tools/hostile_ftp.py with that --mode.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/FreePort.h"
#include "support/TestPaths.h"

namespace testsupport {

class TFtpTestServer {
 public:
  explicit TFtpTestServer(const std::string& fault = std::string()) {
    if (::access(kPython, X_OK) != 0) {
      reason_ = std::string(kPython) + " is not installed";
      return;
    }
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("wb_ftp_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "root");
    port_ = FreePort();
    const std::string log = (dir_ / "log").string();
    std::vector<std::string> args = {kPython, "-m",   "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_),
                                     "-d",    Root(), "-w",        "-u", user_,       "-P", password_};
    if (!fault.empty())
      args = {kPython,      SourcePath("tests/skins/tools/hostile_ftp.py"),
              "--port",     std::to_string(port_),
              "--root",     Root(),
              "--user",     user_,
              "--password", password_,
              "--mode",     fault};
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
      }
      ::execv(kPython, argv.data());
      ::_exit(127);
    }
    if (out >= 0) ::close(out);
    if (pid_ < 0) {
      reason_ = "fork failed";
      return;
    }
    // Ready once the port takes connections.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        reason_ = "pyftpdlib did not start (is python3-pyftpdlib installed? see " + log + ")";
        return;
      }
      if (PortAnswers(port_)) {
        available_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    reason_ = "pyftpdlib did not listen within 20 s (see " + log + ")";
  }
  ~TFtpTestServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TFtpTestServer(const TFtpTestServer&) = delete;
  TFtpTestServer& operator=(const TFtpTestServer&) = delete;

  bool Available() const { return available_; }
  const std::string& Reason() const { return reason_; }
  int Port() const { return port_; }
  // "127.0.0.1:port"
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& User() const { return user_; }
  const std::string& Password() const { return password_; }
  // The folder the user logs in to.
  std::string Root() const { return (dir_ / "root").string(); }

  // A port on loopback that nothing listens on (for the closed-port case).
  static int FreePort() { return FreeLoopbackPort(52121); }

 private:
  static constexpr const char* kPython = "/usr/bin/python3";

  static bool PortAnswers(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(s);
    return ok;
  }

  std::filesystem::path dir_;
  std::string user_ = "wborders";
  std::string password_ = "ftp-Secret-" + std::to_string(::getpid());
  std::string reason_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool available_ = false;
};

}  // namespace testsupport
