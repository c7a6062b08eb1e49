#include "platform/LocalMessageChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

constexpr char kMagic[4] = {'W', 'B', 'L', 'M'};
constexpr size_t kRequestSize = 24;
constexpr char kCopyFrame = 'C';
constexpr char kResultFrame = 'R';

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutI64(uint8_t* p, int64_t value) {
  auto v = static_cast<uint64_t>(value);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
int64_t GetI64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return static_cast<int64_t>(v);
}

// Waits until Fd is ready for Events or the deadline has passed.
bool WaitReady(int fd, short events, TClock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left < 0) return false;
    pollfd p{fd, events, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left));
    if (rc > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (rc == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Moves Count bytes with Step (a recv or send) as Fd becomes ready.
template <class TStep>
bool Transfer(int fd, short events, size_t count, TClock::time_point deadline, TStep step) {
  size_t done = 0;
  while (done < count) {
    if (!WaitReady(fd, events, deadline)) return false;
    ssize_t n = step(done, count - done);
    if (n == 0 && events == POLLIN) return false;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* target, size_t count, TClock::time_point deadline) {
  auto* p = static_cast<uint8_t*>(target);
  return Transfer(fd, POLLIN, count, deadline, [&](size_t at, size_t left) { return ::recv(fd, p + at, left, 0); });
}

bool WriteAll(int fd, const void* source, size_t count, TClock::time_point deadline) {
  const auto* p = static_cast<const uint8_t*>(source);
  return Transfer(fd, POLLOUT, count, deadline,
                  [&](size_t at, size_t left) { return ::send(fd, p + at, left, MSG_NOSIGNAL); });
}

TClock::time_point After(int ms) { return TClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0); }

bool MakeAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof(address));
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.data(), path.size());
  return true;
}

int ConnectTo(const std::string& path) {
  sockaddr_un address;
  if (!MakeAddress(path, address)) return -1;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool PeerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::geteuid();
}

class TConnectionReply : public TLocalMessageServer::TReply {
 public:
  TConnectionReply(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {}
  int64_t SendCopyData(uint32_t tag, std::string_view data) override {
    if (broken_) return 0;
    if (data.size() > kMaxCopyDataSize) data = data.substr(0, kMaxCopyDataSize);
    uint8_t head[9];
    head[0] = static_cast<uint8_t>(kCopyFrame);
    PutU32(head + 1, tag);
    PutU32(head + 5, static_cast<uint32_t>(data.size()));
    uint8_t answer[8];
    auto deadline = After(timeoutMs_);
    if (!WriteAll(fd_, head, sizeof(head), deadline) || !WriteAll(fd_, data.data(), data.size(), deadline) ||
        !ReadAll(fd_, answer, sizeof(answer), deadline)) {
      broken_ = true;
      return 0;
    }
    return GetI64(answer);
  }
  bool Broken() const { return broken_; }

 private:
  int fd_;
  int timeoutMs_;
  bool broken_ = false;
};

}  // namespace

TLocalMessageServer::~TLocalMessageServer() { Close(); }

bool TLocalMessageServer::Listen(const std::string& path, THandler handler) {
  Close();
  sockaddr_un address;
  if (!MakeAddress(path, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // A socket file nobody listens on is left from a program that is gone.
    bool stale = errno == EADDRINUSE;
    int live = stale ? ConnectTo(path) : -1;
    if (live >= 0) ::close(live);
    struct stat info {};
    if (live >= 0 || !stale || ::lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) ||
        ::unlink(path.c_str()) != 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd);
      return false;
    }
  }
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
    ::close(fd);
    ::unlink(path.c_str());
    return false;
  }
  fd_ = fd;
  path_ = path;
  handler_ = std::move(handler);
  return true;
}

void TLocalMessageServer::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
  fd_ = -1;
  path_.clear();
}

void TLocalMessageServer::ServePending() {
  while (fd_ >= 0) {
    int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (connection < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (PeerIsThisUser(connection)) Serve(connection);
    ::close(connection);
  }
}

void TLocalMessageServer::Serve(int connection) {
  uint8_t request[kRequestSize];
  if (!ReadAll(connection, request, sizeof(request), After(TimeoutMs))) return;
  if (std::memcmp(request, kMagic, sizeof(kMagic)) != 0) return;
  TLocalMessage message{GetU32(request + 4), GetI64(request + 8), GetI64(request + 16)};
  TConnectionReply reply(connection, TimeoutMs);
  int64_t result = handler_ ? handler_(message, reply) : 0;
  if (reply.Broken()) return;
  uint8_t frame[9];
  frame[0] = static_cast<uint8_t>(kResultFrame);
  PutI64(frame + 1, result);
  WriteAll(connection, frame, sizeof(frame), After(TimeoutMs));
}

bool SendLocalMessage(const std::string& path, const TLocalMessage& message, int64_t& result,
                      const std::function<int64_t(const TCopyData& data)>& onCopyData, int timeoutMs) {
  int fd = ConnectTo(path);
  if (fd < 0) return false;
  uint8_t request[kRequestSize];
  std::memcpy(request, kMagic, sizeof(kMagic));
  PutU32(request + 4, message.Message);
  PutI64(request + 8, message.WParam);
  PutI64(request + 16, message.LParam);
  bool answered = false;
  if (WriteAll(fd, request, sizeof(request), After(timeoutMs))) {
    for (;;) {
      uint8_t kind = 0;
      if (!ReadAll(fd, &kind, 1, After(timeoutMs))) break;
      if (kind == kResultFrame) {
        uint8_t value[8];
        answered = ReadAll(fd, value, sizeof(value), After(timeoutMs));
        if (answered) result = GetI64(value);
        break;
      }
      uint8_t head[8];
      if (kind != kCopyFrame || !ReadAll(fd, head, sizeof(head), After(timeoutMs))) break;
      uint32_t size = GetU32(head + 4);
      if (size > kMaxCopyDataSize) break;
      TCopyData data{GetU32(head), std::string(size, '\0')};
      if (!ReadAll(fd, data.Data.data(), size, After(timeoutMs))) break;
      uint8_t answer[8];
      PutI64(answer, onCopyData ? onCopyData(data) : 0);
      if (!WriteAll(fd, answer, sizeof(answer), After(timeoutMs))) break;
    }
  }
  ::close(fd);
  return answered;
}

std::string LocalMessageFolder() {
  std::string base;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (runtime && *runtime && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
    base = std::string(runtime) + "/workbench";
  else
    base = "/tmp/workbench-" + std::to_string(::geteuid());
  if (::mkdir(base.c_str(), S_IRWXU) != 0 && errno != EEXIST) return {};
  // Someone else's folder, or one that others may write into, is not used.
  if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(base.c_str(), S_IRWXU) != 0) return {};
  return base + "/";
}
