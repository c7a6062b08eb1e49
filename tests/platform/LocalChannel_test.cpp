#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/LocalMessageChannel.h"
#include "platform/ShellOpen.h"
#include "support/TempDir.h"

namespace {

// Serves on a thread of its own until the test ends, as a window's event
// loop would.
class TServing {
 public:
  explicit TServing(TLocalMessageServer& server)
      : server_(server), thread_([this] {
          while (!stop_) {
            server_.ServePending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
        }) {}
  // The flag must be set before the join, or the loop would never end. The server is only
  // referenced, so it has to be declared before this object and outlive it.
  ~TServing() {
    stop_ = true;
    thread_.join();
  }

 private:
  TLocalMessageServer& server_;
  std::atomic<bool> stop_{false};
  // Declared last because members are initialised in order: the thread reads server_ and stop_ as
  // soon as it starts.
  std::thread thread_;
};

TEST(LocalMessageChannel, RequestsAreAnsweredWithCopyDataBeforeTheResult) {
  TTempDir dir;
  TLocalMessageServer server;
  // Message 3 sends a record tagged with LParam and answers 1 only if the asker took it. Other
  // messages mix all three fields into the answer, so a swapped field would show.
  ASSERT_TRUE(server.Listen(dir.File("tb.sock"), [](const TLocalMessage& m, TLocalMessageServer::TReply& reply) {
    if (m.Message == 3) return reply.SendCopyData(static_cast<uint32_t>(m.LParam), "hint") > 0 ? int64_t{1} : 0;
    return m.WParam * 1000 + m.LParam + m.Message;
  }));
  TServing serving(server);
  int64_t result = 0;
  // Gives -2 * 1000 + 5 + 7 = -1988, which also shows that negative values survive the trip.
  ASSERT_TRUE(SendLocalMessage(server.Path(), {7, -2, 5}, result));
  EXPECT_EQ(result, -2000 + 5 + 7);
  TCopyData seen;
  // The callback runs before SendLocalMessage returns, and its 1 is what SendCopyData hands to the
  // handler.
  ASSERT_TRUE(SendLocalMessage(server.Path(), {3, 0, 9}, result, [&](const TCopyData& d) {
    seen = d;
    return int64_t{1};
  }));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(seen.Tag, 9u);
  EXPECT_EQ(seen.Data, "hint");
  // An asker that does not take the record gets 0.
  ASSERT_TRUE(SendLocalMessage(server.Path(), {3, 0, 9}, result));
  EXPECT_EQ(result, 0);
}

TEST(LocalMessageChannel, BrokenPeersDoNotStopTheServer) {
  TTempDir dir;
  TLocalMessageServer server;
  // Keeps the wait for the silent peers below short.
  server.TimeoutMs = 100;
  ASSERT_TRUE(server.Listen(dir.File("tb.sock"), [](const TLocalMessage& m, TLocalMessageServer::TReply&) {
    return static_cast<int64_t>(m.Message);
  }));
  // A second listener on the same live path is refused.
  TLocalMessageServer other;
  EXPECT_FALSE(other.Listen(server.Path(), {}));
  TServing serving(server);
  auto raw = [&](const void* bytes, size_t size) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server.Path().c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (size) {
      ASSERT_EQ(::write(fd, bytes, size), static_cast<ssize_t>(size));
    }
    // The read blocks until the server closes the connection or answers, so the peers come one
    // after another.
    char answer[16];
    ::read(fd, answer, sizeof(answer));  // closed without an answer, or after the time limit
    ::close(fd);
  };
  raw("WB", 2);                         // short request, then silence
  raw("XXXX0123456789abcdef0123", 24);  // wrong magic
  raw(nullptr, 0);                      // says nothing
  int64_t result = 0;
  // After three broken peers a proper request must still get its answer.
  ASSERT_TRUE(SendLocalMessage(server.Path(), {42, 0, 0}, result));
  EXPECT_EQ(result, 42);
}

TEST(LocalMessageChannel, StaleSocketsAreReplacedAndNobodyListeningFails) {
  TTempDir dir;
  std::string path = dir.File("stale.sock");
  {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // the file stays, nobody listens
  }
  int64_t result = 0;
  // The socket file exists but nobody accepts on it, so the call has to fail.
  EXPECT_FALSE(SendLocalMessage(path, {1, 0, 0}, result, {}, 100));
  TLocalMessageServer server;
  EXPECT_TRUE(server.Listen(path, {}));
  // 200 characters do not fit sun_path, which holds 108 bytes on Linux.
  EXPECT_FALSE(TLocalMessageServer().Listen(std::string(200, 'x'), {}));
  server.Close();
  EXPECT_FALSE(std::filesystem::exists(path));
  std::string folder = LocalMessageFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
}

TEST(ShellOpen, TheTargetReachesXdgOpenAsOneArgument) {
  TTempDir dir;
  std::string script = dir.File("xdg-open");
  {
    std::ofstream out(script);
    // The script writes the argument count and the first argument to args.part and then renames
    // it, so the polling loop below cannot see a half-written file.
    out << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << dir.File("args.part") << "\"\nmv \""
        << dir.File("args.part") << "\" \"" << dir.File("args") << "\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", (dir.Path().string() + ":" + oldPath).c_str(), 1);
  EXPECT_FALSE(ShellOpen(""));
  EXPECT_TRUE(ShellOpen("http://example.org/a b;touch x"));
  ::setenv("PATH", oldPath.c_str(), 1);
  std::string args;
  // The script may run on after ShellOpen returns, so its result is awaited for up to 400 * 5 ms,
  // about two seconds.
  for (int i = 0; i < 400 && args.empty(); ++i) {
    std::ifstream in(dir.File("args"));
    std::getline(in, args);
    if (args.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The leading 1 is the argument count: neither the blank nor the semicolon split the target.
  EXPECT_EQ(args, "1|http://example.org/a b;touch x");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
}

}  // namespace
