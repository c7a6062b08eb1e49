#pragma once
// A non-blocking TCP client socket driven by its caller: the caller watches
// Handle() (a QSocketNotifier in a form, poll in tests and batch runs) and
// hands readiness to HandleReady, which raises the connect, read and
// disconnect events; failures raise the error event with their kind. What
// the error handler leaves in ErrorCode is raised as ESocketError.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ByteChannel.h"
#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(ESocketError, Exception);

enum class TErrorEvent { eeGeneral, eeSend, eeReceive, eeConnect, eeDisconnect, eeAccept, eeLookup };

// The scan server's port: the setting "ScanServerPort" of the key
// SOFTWARE\Quorin\Scanner, 3781 when it is unset or not a port.
constexpr int DefaultScanServerPort = 3781;
int ScanServerPort();

class TTcpClientSocket : public TByteChannel {
 public:
  TTcpClientSocket() = default;
  ~TTcpClientSocket() override;
  TTcpClientSocket(const TTcpClientSocket&) = delete;
  TTcpClientSocket& operator=(const TTcpClientSocket&) = delete;

  std::string Address;
  int Port = DefaultScanServerPort;
  // How long a connect may take before it fails as a connect error with
  // ETIMEDOUT; 0 leaves it to the system (minutes for a peer that never
  // answers).
  int ConnectTimeoutMs = 0;

  std::function<void(TTcpClientSocket&)> OnConnect;
  std::function<void(TTcpClientSocket&)> OnRead;
  std::function<void(TTcpClientSocket&)> OnDisconnect;
  std::function<void(TTcpClientSocket&, TErrorEvent, int& ErrorCode)> OnError;

  // Looks the address up and starts connecting; the connect event follows
  // from HandleReady once the connection stands.
  void Open();
  // Closes the connection; the disconnect event fires when it stood.
  void Close();
  bool Active() const { return fd_ >= 0; }
  bool Connected() const { return connected_; }
  // The descriptor to watch, -1 when closed; watch it for writing as well
  // while WantsWrite (the connect completes as writability).
  int Handle() const { return fd_; }
  bool WantsWrite() const { return fd_ >= 0 && !connected_; }
  void HandleReady(bool Readable, bool Writable);
  // Waits up to TimeoutMs for readiness and handles it; False on time-out.
  // A connect whose time is up fails here.
  bool Poll(int TimeoutMs);
  // Fails a connect whose time is up (the caller's timer calls it); True
  // when it did.
  bool CheckConnectTimeout();

  size_t ReadBytes(uint8_t* Target, size_t Count) override;
  int64_t WriteBytes(const uint8_t* Data, size_t Count) override;
  bool WaitWritable(int TimeoutMs) override;
  uint64_t ConnectionNumber() const override { return connection_; }

 private:
  void Fail(TErrorEvent Kind, int Code);
  void Drop();

  int fd_ = -1;
  bool connected_ = false;
  std::chrono::steady_clock::time_point connectDeadline_{};
  uint64_t connection_ = 0;
};
