#pragma once
// Scan-server peers for tests: our own simulator on a free port, ended with
// the test, and a bare loopback server whose bytes a test writes itself
// (messages the simulator never sends, at the moment the test chooses).

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/TestPaths.h"

namespace testsupport {

// A peer program that prints the port it listens on as its first line, ended
// with the test; Port is 0 when it did not start.
class TPortPrintingPeer {
 public:
  explicit TPortPrintingPeer(std::vector<std::string> args) {
    // Everything the child needs is made before the fork.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char ch;
    while (::read(out[0], &ch, 1) == 1 && ch != '\n') line.push_back(ch);
    ::close(out[0]);
    Port = line.empty() ? 0 : std::atoi(line.c_str());
  }
  ~TPortPrintingPeer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  TPortPrintingPeer(const TPortPrintingPeer&) = delete;
  TPortPrintingPeer& operator=(const TPortPrintingPeer&) = delete;

  int Port = 0;

 private:
  pid_t pid_ = -1;
};

// scanserver-sim on port 0 with Options.
class TScanServerSimulator : public TPortPrintingPeer {
 public:
  TScanServerSimulator(const std::string& mesh, const std::vector<std::string>& options)
      : TPortPrintingPeer(Arguments(mesh, options)) {}

 private:
  static std::vector<std::string> Arguments(const std::string& mesh, const std::vector<std::string>& options) {
    std::vector<std::string> args = {ToolPath("scanserver-sim"), "--port", "0", "--mesh", mesh};
    args.insert(args.end(), options.begin(), options.end());
    return args;
  }
};

// The hostile scan server of tests/scanner/scanserver (Debian's python3),
// one fault a connection in the order of Faults ("random,close,...").
class THostileScanServer : public TPortPrintingPeer {
 public:
  THostileScanServer(const std::string& faults, const std::string& log)
      : TPortPrintingPeer({"/usr/bin/python3", SourcePath("tests/scanner/scanserver/hostile_scanserver.py"), "--faults",
                           faults, "--log", log}) {}
};

// A socket listening on a free port of 127.0.0.1 with Backlog, and its
// address; the socket is -1 when it could not listen.
inline int ListenOnLoopback(int backlog, sockaddr_in& address) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  address = sockaddr_in{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, backlog) != 0) {
    ::close(listener);
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  return listener;
}

// A listener on 127.0.0.1 whose queue of connections is full, so that it
// drops the first packet of a new one: a connect to Port waits (for minutes
// without a time limit of its own).
class TUnansweredListener {
 public:
  TUnansweredListener() {
    sockaddr_in address;
    listener_ = ListenOnLoopback(0, address);
    if (listener_ < 0) return;
    for (int i = 0; i < 3; ++i) {
      queued_.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
      ::connect(queued_.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    ::usleep(100000);
    Port = ntohs(address.sin_port);
  }
  ~TUnansweredListener() {
    for (int fd : queued_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  TUnansweredListener(const TUnansweredListener&) = delete;
  TUnansweredListener& operator=(const TUnansweredListener&) = delete;

  int Port = 0;

 private:
  int listener_ = -1;
  std::vector<int> queued_;
};

// A listening socket on 127.0.0.1 and the one connection it accepts.
class TBareScanServer {
 public:
  TBareScanServer() {
    sockaddr_in address;
    listener_ = ListenOnLoopback(1, address);
    if (listener_ >= 0) Port = ntohs(address.sin_port);
  }
  ~TBareScanServer() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  TBareScanServer(const TBareScanServer&) = delete;
  TBareScanServer& operator=(const TBareScanServer&) = delete;

  // A later connection takes the place of the one before.
  bool Accept(int timeoutMs) {
    pollfd watch{listener_, POLLIN, 0};
    if (::poll(&watch, 1, timeoutMs) <= 0) return false;
    CloseClient();
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return client_ >= 0;
  }
  // Closes the connection cleanly, as a server that ends it does (what the
  // client sent is read first: unread bytes would make it a reset).
  void CloseClient() {
    if (client_ >= 0) {
      Received();
      ::close(client_);
    }
    client_ = -1;
    received_.clear();
  }
  void Write(const std::vector<uint8_t>& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n > 0) {
        sent += static_cast<size_t>(n);
      } else {
        pollfd watch{client_, POLLOUT, 0};
        if (::poll(&watch, 1, 1000) <= 0) return;
      }
    }
  }
  // What the client sent so far.
  std::vector<uint8_t> Received() {
    uint8_t buffer[65536];
    for (;;) {
      ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      received_.insert(received_.end(), buffer, buffer + n);
    }
    return received_;
  }
  // Whether the client closed its end.
  bool ClientClosed() {
    Received();
    uint8_t probe;
    return ::recv(client_, &probe, 1, MSG_PEEK) == 0;
  }

  int Port = 0;

 private:
  int listener_ = -1;
  int client_ = -1;
  std::vector<uint8_t> received_;
};

// Little-endian message bytes.
class TMessageBytes {
 public:
  TMessageBytes& U8(uint8_t v) {
    Bytes.push_back(v);
    return *this;
  }
  TMessageBytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v)).U8(static_cast<uint8_t>(v >> 8)); }
  TMessageBytes& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
  TMessageBytes& F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return U32(bits);
  }
  TMessageBytes& Zeros(size_t n) {
    Bytes.insert(Bytes.end(), n, 0);
    return *this;
  }
  TMessageBytes& Text(const std::string& text) {
    Bytes.insert(Bytes.end(), text.begin(), text.end());
    return *this;
  }
  std::vector<uint8_t> Bytes;
};

}  // namespace testsupport
