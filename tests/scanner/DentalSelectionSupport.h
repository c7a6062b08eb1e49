#pragma once
// What the dental selection's tests share: the calibration our simulator
// hands out (fetched once), a scan-finished message with chosen rotations
// handed straight to a session, a workflow that records what the selection
// asks of it, and the include line of a sent script.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/persistence/XMLUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteChannel.h"
#include "scanner/ScanSessionSupport.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"

namespace dentaltest {

// Bytes that have arrived, for the session's message object.
class TArrivedBytes : public TByteChannel {
 public:
  explicit TArrivedBytes(const std::vector<uint8_t>& bytes) : pending_(bytes.begin(), bytes.end()) {}
  size_t ReadBytes(uint8_t* target, size_t count) override {
    const size_t n = std::min(count, pending_.size());
    for (size_t i = 0; i < n; ++i) {
      target[i] = pending_.front();
      pending_.pop_front();
    }
    return n;
  }
  int64_t WriteBytes(const uint8_t*, size_t) override { return -1; }
  bool WaitWritable(int) override { return false; }
  uint64_t ConnectionNumber() const override { return 1; }

 private:
  std::deque<uint8_t> pending_;
};

// A scan-finished message (type 28) of a scan that turned the table from
// Start to End (radians).
inline std::vector<uint8_t> ScanFinished(float start, float end) {
  testsupport::TMessageBytes m;
  m.U32(28).Zeros(4).F32(end).F32(0).Zeros(4).F32(0).F32(0).F32(0).F32(start).Zeros(12);
  return m.Bytes;
}

// Hands the session a scan-finished message as its socket would.
inline void DeliverScanFinished(TScanSession& session, float start, float end) {
  TArrivedBytes channel(ScanFinished(start, end));
  uint8_t type = 0;
  while ((type = session.Message().Receive(&channel)) == 0 || type == 1) {
  }
  session.HandleScanFinished(type);
}

// The simulator's "Calibrations" document, asked for once over a plain
// socket (a session could close before its answer arrives).
inline const std::string& SimulatorCalibration() {
  static const std::string text = [] {
    TTempDir dir;
    const std::string mesh = dir.File("none.stl");
    {
      testsupport::TMessageBytes empty;
      empty.Zeros(80).U32(0);
      std::ofstream(mesh, std::ios::binary)
          .write(reinterpret_cast<const char*>(empty.Bytes.data()), static_cast<std::streamsize>(empty.Bytes.size()));
    }
    testsupport::TScanServerSimulator sim(mesh, {});
    if (sim.Port <= 0) return std::string();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(sim.Port));
    std::string received, document;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, "\x13\0\0\0\0", 5, MSG_NOSIGNAL) == 5) {
      // The answer: type 20, its length, then the document.
      const std::string head = "<Calibrations";
      for (char chunk[4096];;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        received.append(chunk, static_cast<size_t>(n));
        const size_t at = received.find(head);
        if (at == std::string::npos || at < 4) continue;
        int32_t length = 0;
        std::memcpy(&length, received.data() + at - 4, 4);
        if (length > 0 && received.size() >= at + static_cast<size_t>(length)) {
          document = received.substr(at, static_cast<size_t>(length));
          break;
        }
      }
    }
    ::close(fd);
    return document;
  }();
  return text;
}

inline bool LoadSimulatorCalibration(TScanSession& session) {
  TXMLHandler document;
  if (!document.LoadFromXML(SimulatorCalibration())) return false;
  session.Planner().Calibration().ReadFromXML(document);
  return session.Planner().GetValidCalibration();
}

// What the selection asks of the workflow.
class TDentalWorkflow : public IScanWorkflow {
 public:
  uint8_t Kind = 3;
  int32_t SubTree = 0;
  int32_t ImpressionSetUps = 0;
  uint8_t GetScanObjectKind() const override { return Kind; }
  void ResetScanTimers() override {}
  void ClearScanModels() override {}
  void AdjustScanNodeExpansion() override {}
  void CollapseScanNode() override {}
  void UpdateButtonStates() override {}
  void GoToStep(int32_t) override {}
  bool ScansIntoOneFile() const override { return false; }
  void ContinueWithStep(int32_t) override {}
  void ContinueAfterScan() override {}
  bool AllowsBoundingCylinder() const override { return false; }
  void SetCurrentSubTree(int32_t index) override { SubTree = index; }
  void SetScanObjectKind(uint8_t kind) override { Kind = kind; }
  void SetImpressionObject() override { ++ImpressionSetUps; }
};

// The include line of the last script the session sent, "" when none.
inline std::string LastInclude(const std::string& script) {
  const size_t at = script.rfind("include ");
  if (at == std::string::npos) return "";
  return script.substr(at, script.find('\r', at) - at);
}

}  // namespace dentaltest
