// Fuzz target of the scan session above the framing: a headless scan whose
// server is the input. The session connects over loopback to the target
// itself, which sends the input's bytes (after its first byte, which
// chooses the scan's switches: extended scan data, the quality display, the
// removal of low-quality points, the dental user selection) once the start
// script went out, and then closes the connection. Every message goes through the
// session's dispatch and handlers. The session must end the scan in a
// state of its own (finished, stopped or failed with its message), never
// crash, read out of bounds or go past its point limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/scan/ScanSessionUnit.h"

namespace {

constexpr int32_t kMaxPoints = 20000;

int Listener(int& port) {
  static int listener = -1;
  static int listenerPort = 0;
  if (listener < 0) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0)
      std::abort();
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listenerPort = ntohs(address.sin_port);
  }
  port = listenerPort;
  return listener;
}

void WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TFuzzScratch scratch("fuzz_scan_session");
  static bool once = [] {
    QuietMessages();
    ::setenv("WB_PROGRAM_DIR", (scratch.Folder() + "/").c_str(), 1);
    return true;
  }();
  (void)once;
  if (size == 0) return 0;
  int port = 0;
  const int listener = Listener(port);

  TSysModel output;
  TScanSession session;
  session.SetOutputModel(&output);
  session.OnLogError = [](const std::string&) {};
  session.OnHandlerException = [](std::exception_ptr) {};
  TScanControls& c = session.Controls;
  c.Edit_IPaddress = "127.0.0.1";
  c.Port = port;
  c.MaxScanPoints = kMaxPoints;
  c.ConnectTimeoutSeconds = 2;
  c.WatchdogSeconds = 0;
  c.ChBoxExtendedScanData = (data[0] & 1) != 0;
  c.ChBoxVisualHQPts = (data[0] & 2) != 0;
  c.ChBoxRemovePtsWithLowQual = (data[0] & 4) != 0;
  c.ChBoxUserSelection = (data[0] & 8) != 0;
  c.ApplicationType = (data[0] & 8) != 0 ? 4 : 1;
  session.Start();
  pollfd waiting{listener, POLLIN, 0};
  if (::poll(&waiting, 1, 2000) != 1) std::abort();
  const int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  for (int i = 0; i < 200 && session.GetScanState() != 4 && session.Socket().Active(); ++i) session.Poll(10);
  WriteAll(peer, data + 1, size - 1);
  ::shutdown(peer, SHUT_WR);
  for (int i = 0; i < 2000 && session.Socket().Active(); ++i) {
    session.Poll(5);
    uint8_t drain[4096];
    while (::recv(peer, drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
  }
  if (session.GetPointCloud() && session.GetPointCloud()->Vertices.Count > kMaxPoints) std::abort();
  // A session going with an open connection would wait for its standby.
  session.Socket().Close();
  ::close(peer);
  return 0;
}
