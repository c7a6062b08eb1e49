/*
 * Tests the client socket against a real listener on the loopback interface, all on one thread.
 * Open only starts a connection; the socket then moves on through Poll, which calls the connect,
 * read, disconnect and error handlers. So each test opens, polls until the state it waits for, and
 * then checks what the handlers recorded. The last test covers the port setting read from the
 * registry.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/TcpClientSocket.h"
#include "support/TempDir.h"

namespace {

// A listening socket on the loopback interface with a free port.
struct TListener {
  // The port is left at zero when binding, so the system picks a free one, and getsockname is
  // needed to learn which.
  TListener() {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, 4);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~TListener() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  int port = 0;
};

// Gives up after 200 polls without reporting it, so callers check the condition again afterwards.
void PollUntil(TTcpClientSocket& Socket, const std::function<bool()>& Done) {
  for (int i = 0; i < 200 && !Done(); ++i) Socket.Poll(20);
}

}  // namespace

TEST(TcpClientSocket, ConnectReadWriteAndPeerClose) {
  TListener listener;
  TTcpClientSocket socket;
  socket.Address = "127.0.0.1";
  socket.Port = listener.port;
  std::vector<std::string> events;
  std::string received;
  socket.OnConnect = [&](TTcpClientSocket&) { events.push_back("connect"); };
  socket.OnRead = [&](TTcpClientSocket& s) {
    uint8_t buffer[64];
    size_t n = s.ReadBytes(buffer, sizeof buffer);
    received.append(reinterpret_cast<char*>(buffer), n);
  };
  socket.OnDisconnect = [&](TTcpClientSocket&) { events.push_back("disconnect"); };
  socket.Open();
  uint64_t first = socket.ConnectionNumber();
  // The system completes the handshake for a listening socket, so this returns although the client
  // has not been polled yet.
  int peer = ::accept(listener.fd, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  PollUntil(socket, [&] { return socket.Connected(); });
  ASSERT_TRUE(socket.Connected());
  const uint8_t hello[] = {'h', 'i'};
  EXPECT_EQ(socket.WriteBytes(hello, 2), 2);
  char back[2];
  // Waits for both bytes, since a stream may hand them over one at a time.
  EXPECT_EQ(::recv(peer, back, 2, MSG_WAITALL), 2);
  ::send(peer, "abc", 3, 0);
  PollUntil(socket, [&] { return received.size() == 3; });
  EXPECT_EQ(received, "abc");
  ::close(peer);
  PollUntil(socket, [&] { return !socket.Active(); });
  EXPECT_EQ(events, std::vector<std::string>({"connect", "disconnect"}));
  // After the peer has closed, writing reports -1 and reading gives no bytes; neither throws.
  EXPECT_EQ(socket.WriteBytes(hello, 2), -1);
  EXPECT_EQ(socket.ReadBytes(reinterpret_cast<uint8_t*>(back), 2), 0u);

  // Every connection gets a new number, so that readers restart their framing.
  socket.Open();
  EXPECT_NE(socket.ConnectionNumber(), first);
  socket.Close();
}

TEST(TcpClientSocket, ErrorKindsAndTheCodeLeftToRaise) {
  int closedPort;
  {
    // The listener closes at the end of this scope, which leaves a port that nobody listens on and
    // a connection that is refused.
    TListener gone;
    closedPort = gone.port;
  }
  TTcpClientSocket socket;
  socket.Address = "127.0.0.1";
  socket.Port = closedPort;
  std::vector<TErrorEvent> kinds;
  socket.OnError = [&](TTcpClientSocket&, TErrorEvent kind, int& code) {
    kinds.push_back(kind);
    // A code set to zero counts as handled, and nothing is raised.
    code = 0;
  };
  socket.Open();
  PollUntil(socket, [&] { return !socket.Active(); });
  EXPECT_FALSE(socket.Connected());
  // Above 65535, the highest port there is. Open reports this as a lookup error at once, without a
  // poll.
  socket.Port = 70000;
  socket.Open();
  EXPECT_EQ(kinds, std::vector<TErrorEvent>({TErrorEvent::eeConnect, TErrorEvent::eeLookup}));

  socket.OnError = nullptr;
  socket.Port = closedPort;
  // With no handler to clear the code the error is raised. Both calls stand inside the check, as
  // either may be the one that throws.
  EXPECT_THROW(
      {
        socket.Open();
        PollUntil(socket, [&] { return !socket.Active(); });
      },
      ESocketError);
}

TEST(TcpClientSocket, ScanServerPortSetting) {
  TTempDir dir;
  const char* old = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the pointer from getenv may not outlive the setenv below.
  const std::string saved = old ? old : "";
  ::setenv("XDG_CONFIG_HOME", dir.File("user").c_str(), 1);
  EXPECT_EQ(ScanServerPort(), 3781);
  // A stored 4100 is used as it is; 0 and 70000 are no usable ports and give the default 3781.
  for (const auto& [stored, port] : {std::pair{4100, 4100}, std::pair{0, 3781}, std::pair{70000, 3781}}) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Quorin\\Scanner", true));
    registry.WriteInteger("ScanServerPort", stored);
    EXPECT_EQ(ScanServerPort(), port) << stored;
  }
  if (old)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}
