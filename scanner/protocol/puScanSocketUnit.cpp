#include "scanner/protocol/puScanSocketUnit.h"

#include <cstring>
#include <span>
#include <vector>

#include "platform/ByteIO.h"
#include "platform/FormatText.h"

std::mutex& ScanSendLock() {
  static std::mutex lock;
  return lock;
}

namespace {

bool IsLengthPrefixed(int Type) {
  return Type == 5 || (Type >= 8 && Type <= 18) || Type == 20 || Type == 21 || Type == 23 || Type == 24 || Type == 27;
}

}  // namespace

TpuScanSocket::TpuScanSocket() : Buffer(std::make_unique_for_overwrite<uint8_t[]>(BufferSize)) { Reset(); }

void TpuScanSocket::Reset() {
  State = 0;
  Fill = 0;
  BytesNeeded = 4;
  Refused = false;
}

void TpuScanSocket::PutUInt32(int32_t Offset, uint32_t Value) {
  std::vector<uint8_t> bytes;
  TByteWriter writer(bytes);
  writer.WriteU32(Value);
  std::memcpy(Buffer.get() + Offset, bytes.data(), bytes.size());
}

bool TpuScanSocket::Send(TByteChannel* Socket) {
  if (Socket == nullptr) return false;
  std::lock_guard<std::mutex> guard(ScanSendLock());
  // A non-blocking socket may take a message in parts: the rest follows
  // until all went out or the socket fails, so that no message leaves half.
  int32_t sent = 0;
  bool done = true;
  while (sent < Fill) {
    int64_t moved = Socket->WriteBytes(Buffer.get() + sent, static_cast<size_t>(Fill - sent));
    if (moved < 0) {
      done = false;
      break;
    }
    if (moved == 0) {
      if (!Socket->WaitWritable(10000)) {
        done = false;
        break;
      }
      continue;
    }
    sent += static_cast<int32_t>(std::min<int64_t>(moved, Fill - sent));
  }
  if (!done && sent > 0) {
    std::memmove(Buffer.get(), Buffer.get() + sent, static_cast<size_t>(Fill - sent));
    Fill -= sent;
  }
  return done;
}

void TpuScanSocket::ReadSome(TByteChannel* Socket) {
  if (BytesNeeded <= 0) return;
  size_t got = Socket->ReadBytes(Buffer.get() + Fill, static_cast<size_t>(BytesNeeded));
  if (got > static_cast<size_t>(BytesNeeded)) got = static_cast<size_t>(BytesNeeded);
  Fill += static_cast<int32_t>(got);
  BytesNeeded -= static_cast<int32_t>(got);
}

void TpuScanSocket::Refuse(int Type, int64_t Announced) {
  Reset();
  Refused = true;
  if (Announced < 0)
    throw EScanProtocolError(
        Format("The scan server sent a message of type %d with a negative length (%d); "
               "the rest of the connection is refused.",
               {Type, static_cast<int64_t>(Announced)}));
  throw EScanProtocolError(
      Format("The scan server sent a message of type %d announcing %d bytes, more than "
             "the %d bytes a message may hold; the rest of the connection is refused.",
             {Type, static_cast<int64_t>(Announced), BufferSize}));
}

uint8_t TpuScanSocket::Receive(TByteChannel* Socket) {
  if (Socket == nullptr) return 2;
  // A message cut off by a lost connection must not be continued by the
  // next connection's bytes.
  uint64_t connection = Socket->ConnectionNumber();
  if (!HaveConnection || connection != Connection) {
    if (HaveConnection) Reset();
    Connection = connection;
    HaveConnection = true;
  }
  if (Refused) return 2;
  if (State == 0 && BytesNeeded == 4) Fill = 0;
  ReadSome(Socket);
  uint8_t result = 2;
  while (BytesNeeded == 0) {
    if (State == 0) {
      int type = Buffer[0] & 127;
      result = 0;
      if (type == 4) {
        State = 1;
        BytesNeeded = BasicPointHeader - 4;
      } else if (type == 26) {
        State = 1;
        BytesNeeded = ExtendedPointHeader - 4;
      } else if (IsLengthPrefixed(type)) {
        State = 1;
        BytesNeeded = 4;
      } else if (type == 6 || type == 19 || type == 22 || type == 25 || type == 28) {
        static constexpr int32_t kTotal[29] = {0, 0, 0, 0, 0, 0, 32, 0,  0, 0, 0,  0, 0, 0, 0,
                                               0, 0, 0, 0, 5, 0, 0,  48, 0, 0, 72, 0, 0, 48};
        State = static_cast<uint8_t>(type);
        BytesNeeded = kTotal[type] - 4;
      } else if (type == 7) {
        State = 0;
        BytesNeeded = 4;
        result = 7;
      } else {
        State = 3;
      }
    } else if (State == 1) {
      uint8_t first = Buffer[0];
      int type = first & 127;
      int64_t payload = 0;
      if (type == 4 || type == 26) {
        int32_t count = Int32(16);
        payload = static_cast<int64_t>(count) * 16;
        if (count < 0) Refuse(type, count);
        if (Fill + payload > BufferSize) Refuse(type, Fill + payload);
      } else {
        int32_t length = Int32(4);
        payload = length;
        if (length < 0) Refuse(type, length);
        // One byte stays free for the zero that the text reader puts behind.
        if (Fill + payload > BufferSize - 1) Refuse(type, Fill + payload);
      }
      State = first;
      if (payload == 0) {
        result = first;
        State = 0;
        BytesNeeded = 4;
      } else {
        result = 1;
        BytesNeeded = static_cast<int32_t>(payload);
      }
    } else {
      result = State;
      State = 0;
      BytesNeeded = 4;
    }
    if (State != 0) ReadSome(Socket);
  }
  return result;
}

std::string TpuScanSocket::GetText() {
  if (Fill < BufferSize) Buffer[Fill] = 0;
  if (Fill <= 8) return {};
  const char* start = reinterpret_cast<const char*>(Buffer.get() + 8);
  size_t length = 0;
  while (length < static_cast<size_t>(Fill - 8) && start[length] != 0) ++length;
  return std::string(start, length);
}

void TpuScanSocket::Require(int64_t Offset, int64_t Width) const {
  if (Offset < 0 || Offset + Width > Fill)
    throw EScanProtocolError(Format("The scan-server message holds %d bytes; its field at offset %d needs %d.",
                                    {Fill, static_cast<int64_t>(Offset), static_cast<int64_t>(Width)}));
}

uint8_t TpuScanSocket::Byte(int32_t Offset) const {
  Require(Offset, 1);
  return Buffer[Offset];
}

uint16_t TpuScanSocket::UInt16(int32_t Offset) const {
  Require(Offset, 2);
  TByteReader reader(std::span<const uint8_t>(Buffer.get() + Offset, 2));
  return reader.ReadU16();
}

int32_t TpuScanSocket::Int32(int32_t Offset) const {
  Require(Offset, 4);
  TByteReader reader(std::span<const uint8_t>(Buffer.get() + Offset, 4));
  return reader.ReadI32();
}

float TpuScanSocket::Single(int32_t Offset) const {
  Require(Offset, 4);
  TByteReader reader(std::span<const uint8_t>(Buffer.get() + Offset, 4));
  return reader.ReadF32();
}

void TpuScanSocket::GetHeadPosition(float& X, float& Y, float& Z) const {
  X = Single(33);
  Y = Single(37);
  Z = Single(41);
}

int32_t TpuScanSocket::GetRecordCount() const {
  if (RecordOffset < 0 || Fill <= RecordOffset) return 0;
  return (Fill - RecordOffset) / 16;
}

int32_t TpuScanSocket::RecordStart(int32_t Index) const {
  int32_t count = GetRecordCount();
  if (Index < 0 || Index >= count)
    throw EScanProtocolError(
        Format("Point record %d was asked of a scan-server message holding %d records.", {Index, count}));
  return RecordOffset + 16 * Index;
}

void TpuScanSocket::GetPoint(int32_t Index, float& X, float& Y, float& Z) const {
  int32_t start = RecordStart(Index);
  X = Single(start);
  Y = Single(start + 4);
  Z = Single(start + 8);
}

float TpuScanSocket::GetQuality(int32_t Index) const {
  int32_t start = RecordStart(Index);
  if (RecordOffset == BasicPointHeader) return Single(start + 12);
  return static_cast<float>(UInt16(start + 12));
}

uint8_t TpuScanSocket::GetAcquisition(int32_t Index) const { return Byte(RecordStart(Index) + 14); }

float TpuScanSocket::GetFinishedValue(int32_t Index) const {
  if (Index < 0 || Index > 2) throw EScanProtocolError(Format("A scan-finished message has no value %d.", {Index}));
  return Single(20 + 4 * Index);
}

float TpuScanSocket::GetStartRotation() const {
  if ((Byte(0) & 127) == 28) return Single(32);
  return Single(8);
}

float TpuScanSocket::AxisValue(int32_t Offset, int32_t Axis) const {
  // The message has room for three axes; a larger count must not lead the
  // readers into the next group or past the message.
  if (Axis < 0 || Axis > 2)
    throw EScanProtocolError(Format("The scanner information holds no value for axis %d.", {Axis}));
  return Single(Offset + 4 * Axis);
}

std::string TpuScanSocket::GetVersionText() const {
  Require(52, 1);
  std::string text;
  for (int32_t i = 52; i < 72 && i < Fill && Buffer[i] != 0; ++i) text.push_back(static_cast<char>(Buffer[i]));
  return text;
}

TpuStartScan::TpuStartScan() { PutUInt32(0, 5); }

void TpuStartScan::SetText(const std::string& Text) {
  if (Text.size() > static_cast<size_t>(BufferSize - 9))
    throw EScanProtocolError(Format("A script of %d bytes does not fit a scan-server message.", {Text.size()}));
  PutInt32(4, static_cast<int32_t>(Text.size()));
  std::memcpy(Buffer.get() + 8, Text.data(), Text.size());
  Fill = static_cast<int32_t>(Text.size()) + 8;
}

TpuScanStop::TpuScanStop() {
  PutUInt32(0, 7);
  Fill = 4;
}

TpuPollCalibSettings::TpuPollCalibSettings() {
  PutUInt32(0, 19);
  Buffer[4] = 0;
  Fill = 5;
}

void TpuPollCalibSettings::SetFlag(uint8_t Value) { Buffer[4] = Value; }
