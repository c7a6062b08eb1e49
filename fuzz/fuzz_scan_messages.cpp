// Fuzz target of the scan-server message framing: the input is a series of
// pieces, each a control byte and then the bytes that arrive in one read
// (1 to 32 of them, from the control byte's low five bits; a control byte
// from 224 up starts a new connection first). Every message the framing
// completes goes through every field reader. The framing and the readers
// may refuse their input with EScanProtocolError; anything else (a crash, an
// out-of-bounds read, a foreign exception) is a fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "scanner/protocol/puScanSocketUnit.h"

namespace {

class TPieceChannel : public TByteChannel {
 public:
  size_t ReadBytes(uint8_t* Target, size_t Count) override {
    size_t n = std::min(Count, pending.size());
    for (size_t i = 0; i < n; ++i) {
      Target[i] = pending.front();
      pending.pop_front();
    }
    return n;
  }
  int64_t WriteBytes(const uint8_t*, size_t Count) override { return static_cast<int64_t>(Count); }
  bool WaitWritable(int) override { return true; }
  uint64_t ConnectionNumber() const override { return connection; }
  std::deque<uint8_t> pending;
  uint64_t connection = 1;
};

template <class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const EScanProtocolError&) {
  }
}

void ReadEverything(TpuScanSocket& s, uint8_t Result) {
  float x, y, z;
  s.SetRecordOffset((Result & 127) == 26 ? TpuScanSocket::ExtendedPointHeader : TpuScanSocket::BasicPointHeader);
  Refusable([&] { s.GetProgress(); });
  Refusable([&] { s.GetPointTotal(); });
  Refusable([&] { s.GetBatchRotation(); });
  Refusable([&] { s.GetBatchLinear(); });
  Refusable([&] { s.GetBatchSwing(); });
  Refusable([&] { s.GetHeadPosition(x, y, z); });
  Refusable([&] { s.GetBatchCounter(); });
  Refusable([&] { s.GetStepIndex(); });
  int32_t count = s.GetRecordCount();
  for (int32_t i = -1; i <= std::min(count, 64); ++i) {
    Refusable([&] { s.GetPoint(i, x, y, z); });
    Refusable([&] { s.GetQuality(i); });
    Refusable([&] { s.GetAcquisition(i); });
  }
  Refusable([&] { s.GetEndRotation(); });
  Refusable([&] { s.GetEndLinear(); });
  for (int32_t i = -1; i <= 3; ++i) Refusable([&] { s.GetFinishedValue(i); });
  Refusable([&] { s.GetStartRotation(); });
  Refusable([&] { s.GetScannerType(); });
  Refusable([&] { s.GetAxisCount(); });
  for (int32_t i = -1; i <= 4; ++i) {
    Refusable([&] { s.GetAxisMaxSpeed(i); });
    Refusable([&] { s.GetAxisLowerLimit(i); });
    Refusable([&] { s.GetAxisUpperLimit(i); });
  }
  Refusable([&] { s.GetVersionMarker(); });
  Refusable([&] { s.GetVersionText(); });
  s.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TpuScanSocket* socket = new TpuScanSocket();
  socket->Reset();
  TPieceChannel channel;
  size_t at = 0;
  while (at < Size) {
    uint8_t control = Data[at++];
    if (control >= 224) ++channel.connection;
    size_t length = std::min<size_t>((control & 31u) + 1u, Size - at);
    channel.pending.insert(channel.pending.end(), Data + at, Data + at + length);
    at += length;
    for (int guard = 0; guard < 4096; ++guard) {
      uint8_t result = 2;
      try {
        result = socket->Receive(&channel);
      } catch (const EScanProtocolError&) {
        continue;
      }
      if (result == 2) break;
      if (result != 0 && result != 1) ReadEverything(*socket, result);
    }
  }
  return 0;
}
