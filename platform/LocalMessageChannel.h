#pragma once
// Requests between programs of the same user, in place of window messages
// sent to another program's window: a window listens on a local socket, a
// request carries a message number and two parameters, and the window
// answers a number. Before answering it may hand the asker a data-copy
// record, which the asker answers with a number of its own.
//
// Only programs of the user who runs this one are served; a frame that does
// not follow the protocol, or a peer that stalls, ends its connection.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct TLocalMessage {
  uint32_t Message = 0;
  int64_t WParam = 0;
  int64_t LParam = 0;
};

struct TCopyData {
  uint32_t Tag = 0;
  std::string Data;
};

// The most bytes a data-copy record carries.
inline constexpr size_t kMaxCopyDataSize = 65536;

class TLocalMessageServer {
 public:
  // What the handler may do with the asker while it answers.
  class TReply {
   public:
    // Sends the record; the asker's answer, 0 when it gives none in time.
    virtual int64_t SendCopyData(uint32_t tag, std::string_view data) = 0;

   protected:
    ~TReply() = default;
  };
  using THandler = std::function<int64_t(const TLocalMessage& message, TReply& reply)>;

  TLocalMessageServer() = default;
  ~TLocalMessageServer();
  TLocalMessageServer(const TLocalMessageServer&) = delete;
  TLocalMessageServer& operator=(const TLocalMessageServer&) = delete;

  // Listens on Path (a stale socket of a program that is gone is replaced);
  // false when the path is too long, taken by a live listener or cannot be
  // made.
  bool Listen(const std::string& path, THandler handler);
  void Close();
  bool IsListening() const { return fd_ >= 0; }
  // The listening socket, to watch for readiness; -1 when not listening.
  int Handle() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Serves every connection that is waiting now, one after the other, each
  // within the time limit. Call when Handle is readable.
  void ServePending();
  // Milliseconds a peer may take for each step of a conversation.
  int TimeoutMs = 1000;

 private:
  void Serve(int connection);

  int fd_ = -1;
  std::string path_;
  THandler handler_;
};

// Sends Message to the window listening on Path and waits at most TimeoutMs
// for each step. Data-copy records go to OnCopyData, whose answer goes back
// (0 without a handler). False when nobody answers in time.
bool SendLocalMessage(const std::string& path, const TLocalMessage& message, int64_t& result,
                      const std::function<int64_t(const TCopyData& data)>& onCopyData = {}, int timeoutMs = 2000);

// The folder of this user's message sockets, made on first use with access
// for the user alone: $XDG_RUNTIME_DIR/workbench, else /tmp/workbench-<uid>.
// Ends in "/"; empty when it cannot be made or is not the user's own.
std::string LocalMessageFolder();
