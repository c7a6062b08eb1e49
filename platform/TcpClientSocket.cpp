#include "platform/TcpClientSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FormatText.h"
#include "platform/Registry.h"

int ScanServerPort() {
  try {
    TRegistry registry;
    if (registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Scanner") && registry.ValueExists("ScanServerPort")) {
      int32_t port = registry.ReadInteger("ScanServerPort");
      if (port > 0 && port < 65536) return port;
    }
  } catch (const Exception&) {
    // An unreadable store leaves the default.
  }
  return DefaultScanServerPort;
}

namespace {

const char* KindText(TErrorEvent Kind) {
  switch (Kind) {
    case TErrorEvent::eeGeneral:
      return "General error";
    case TErrorEvent::eeSend:
      return "Send error";
    case TErrorEvent::eeReceive:
      return "Receive error";
    case TErrorEvent::eeConnect:
      return "Connect error";
    case TErrorEvent::eeDisconnect:
      return "Disconnect error";
    case TErrorEvent::eeAccept:
      return "Accept error";
    case TErrorEvent::eeLookup:
      return "Lookup error";
  }
  return "Socket error";
}

}  // namespace

TTcpClientSocket::~TTcpClientSocket() {
  if (fd_ >= 0) ::close(fd_);
}

void TTcpClientSocket::Fail(TErrorEvent Kind, int Code) {
  int errorCode = Code;
  if (OnError) OnError(*this, Kind, errorCode);
  if (errorCode != 0)
    throw ESocketError(Format("%s %d on the connection to %s:%d (%s)",
                              {KindText(Kind), errorCode, Address, Port, std::strerror(errorCode)}));
}

void TTcpClientSocket::Drop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  bool was = connected_;
  connected_ = false;
  if (was && OnDisconnect) OnDisconnect(*this);
}

void TTcpClientSocket::Open() {
  if (fd_ >= 0) return;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(Port);
  if (Port <= 0 || Port > 65535 || ::getaddrinfo(Address.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    Fail(TErrorEvent::eeLookup, EHOSTUNREACH);
    return;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
  if (fd < 0) {
    int code = errno;
    ::freeaddrinfo(found);
    Fail(TErrorEvent::eeConnect, code);
    return;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  int result = ::connect(fd, found->ai_addr, found->ai_addrlen);
  int code = errno;
  ::freeaddrinfo(found);
  if (result != 0 && code != EINPROGRESS) {
    ::close(fd);
    Fail(TErrorEvent::eeConnect, code);
    return;
  }
  fd_ = fd;
  ++connection_;
  connectDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(ConnectTimeoutMs);
  if (result == 0) {
    connected_ = true;
    if (OnConnect) OnConnect(*this);
  }
}

void TTcpClientSocket::Close() { Drop(); }

void TTcpClientSocket::HandleReady(bool Readable, bool Writable) {
  if (fd_ < 0) return;
  if (!connected_) {
    if (!Writable && !Readable) return;
    int code = 0;
    socklen_t length = sizeof code;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &code, &length);
    if (code != 0) {
      ::close(fd_);
      fd_ = -1;
      Fail(TErrorEvent::eeConnect, code);
      return;
    }
    connected_ = true;
    if (OnConnect) OnConnect(*this);
    if (fd_ < 0 || !Readable) return;
  }
  if (!Readable) return;
  // A readable socket with nothing to read has been closed by the peer.
  uint8_t probe;
  ssize_t got = ::recv(fd_, &probe, 1, MSG_PEEK);
  if (got > 0) {
    if (OnRead) OnRead(*this);
    return;
  }
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got < 0) {
    int code = errno;
    Drop();
    Fail(TErrorEvent::eeReceive, code);
    return;
  }
  Drop();
}

bool TTcpClientSocket::CheckConnectTimeout() {
  if (fd_ < 0 || connected_ || ConnectTimeoutMs <= 0 || std::chrono::steady_clock::now() < connectDeadline_)
    return false;
  ::close(fd_);
  fd_ = -1;
  Fail(TErrorEvent::eeConnect, ETIMEDOUT);
  return true;
}

bool TTcpClientSocket::Poll(int TimeoutMs) {
  if (fd_ < 0) return false;
  if (CheckConnectTimeout()) return true;
  int wait = TimeoutMs;
  if (!connected_ && ConnectTimeoutMs > 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(connectDeadline_ - std::chrono::steady_clock::now());
    wait = static_cast<int>(std::clamp<int64_t>(left.count() + 1, 0, TimeoutMs < 0 ? INT32_MAX : TimeoutMs));
  }
  pollfd watch{fd_, static_cast<short>(POLLIN | (WantsWrite() ? POLLOUT : 0)), 0};
  int ready = ::poll(&watch, 1, wait);
  if (ready <= 0) return CheckConnectTimeout();
  HandleReady((watch.revents & (POLLIN | POLLHUP | POLLERR)) != 0, (watch.revents & (POLLOUT | POLLERR)) != 0);
  return true;
}

size_t TTcpClientSocket::ReadBytes(uint8_t* Target, size_t Count) {
  if (fd_ < 0 || !connected_ || Count == 0) return 0;
  ssize_t got = ::recv(fd_, Target, Count, 0);
  return got > 0 ? static_cast<size_t>(got) : 0;
}

int64_t TTcpClientSocket::WriteBytes(const uint8_t* Data, size_t Count) {
  if (fd_ < 0 || !connected_) return -1;
  ssize_t sent = ::send(fd_, Data, Count, MSG_NOSIGNAL);
  if (sent >= 0) return sent;
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  int code = errno;
  Fail(TErrorEvent::eeSend, code);
  return -1;
}

bool TTcpClientSocket::WaitWritable(int TimeoutMs) {
  if (fd_ < 0) return false;
  pollfd watch{fd_, POLLOUT, 0};
  return ::poll(&watch, 1, TimeoutMs) > 0 && (watch.revents & POLLOUT) != 0;
}
