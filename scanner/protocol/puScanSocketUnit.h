#pragma once
// The scan-server messages: one message object with its receive buffer, the
// framing of the byte stream into messages, readers of the received
// message's fields, the send of a message, and the three kinds the client
// sends (start scan with a script, stop scan, poll the calibration).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ByteChannel.h"
#include "platform/Exceptions.h"

// A message that cannot be framed or read: a header announcing more than
// the buffer holds or a negative length, or a field beyond the bytes
// received.
WB_DECLARE_EXCEPTION(EScanProtocolError, Exception);

// Every send of the process goes out under this lock, one whole message at
// a time.
std::mutex& ScanSendLock();

class TpuScanSocket {
 public:
  static constexpr int32_t BufferSize = 10'000'000;
  // Header sizes of the two point messages, the record offsets of their
  // records.
  static constexpr int32_t BasicPointHeader = 45;
  static constexpr int32_t ExtendedPointHeader = 54;

  TpuScanSocket();
  virtual ~TpuScanSocket() = default;
  TpuScanSocket(const TpuScanSocket&) = delete;
  TpuScanSocket& operator=(const TpuScanSocket&) = delete;

  virtual void Reset();

  // Sends the first Fill bytes; False without a channel or when the channel
  // failed before all went out (the unsent rest then stays at the buffer
  // start).
  bool Send(TByteChannel* Socket);
  // Reads what the channel has and advances the framing by at most one
  // message: 2 nothing completed, 0 a word read with its header pending, 1 a
  // header read with its payload pending, 3 a word of unknown type dropped,
  // else the first byte of the message now complete. A header announcing
  // more than the buffer holds (or a negative length) raises
  // EScanProtocolError; the rest of that connection is then refused (Receive
  // answers 2 and reads nothing, so the caller closes it) until the channel
  // starts a new connection or Reset is called.
  uint8_t Receive(TByteChannel* Socket);

  // The type of the last word read (the low 7 bits of its first byte), also
  // of one that was dropped as unknown.
  uint8_t GetWordType() const { return Byte(0) & 127; }

  // The received text from offset 8 up to its first zero byte.
  std::string GetText();

  // Point messages (types 4 and 26).
  float GetProgress() const { return Single(4); }
  int32_t GetPointTotal() const { return Int32(8); }
  float GetBatchRotation() const { return Single(21); }
  float GetBatchLinear() const { return Single(25); }
  float GetBatchSwing() const { return Single(29); }
  void GetHeadPosition(float& X, float& Y, float& Z) const;
  uint16_t GetBatchCounter() const { return UInt16(45); }
  uint16_t GetStepIndex() const { return UInt16(47); }
  void SetRecordOffset(int32_t Offset) { RecordOffset = Offset; }
  int32_t GetRecordOffset() const { return RecordOffset; }
  // From the bytes received, not from the count in the header.
  int32_t GetRecordCount() const;
  void GetPoint(int32_t Index, float& X, float& Y, float& Z) const;
  float GetQuality(int32_t Index) const;
  uint8_t GetAcquisition(int32_t Index) const;

  // Scan finished (types 6 and 28).
  float GetEndRotation() const { return Single(8); }
  float GetEndLinear() const { return Single(12); }
  // The three further values, Index 0 to 2.
  float GetFinishedValue(int32_t Index) const;
  // Type 28's start rotation; the end rotation for type 6.
  float GetStartRotation() const;

  // Scanner information (types 22 and 25).
  uint8_t GetScannerType() const { return Byte(4); }
  int32_t GetAxisCount() const { return Int32(8); }
  float GetAxisMaxSpeed(int32_t Axis) const { return AxisValue(12, Axis); }
  float GetAxisLowerLimit(int32_t Axis) const { return AxisValue(24, Axis); }
  float GetAxisUpperLimit(int32_t Axis) const { return AxisValue(36, Axis); }
  int32_t GetVersionMarker() const { return Int32(48); }
  // Up to its first zero, at most 20 bytes.
  std::string GetVersionText() const;

  uint8_t GetState() const { return State; }
  int32_t GetFill() const { return Fill; }
  int32_t GetBytesNeeded() const { return BytesNeeded; }
  const uint8_t* Data() const { return Buffer.get(); }

 protected:
  void PutUInt32(int32_t Offset, uint32_t Value);
  void PutInt32(int32_t Offset, int32_t Value) { PutUInt32(Offset, static_cast<uint32_t>(Value)); }

  int32_t BytesNeeded = 4;
  uint8_t State = 0;
  std::unique_ptr<uint8_t[]> Buffer;
  int32_t Fill = 0;
  int32_t RecordOffset = BasicPointHeader;

 private:
  void Require(int64_t Offset, int64_t Width) const;
  uint8_t Byte(int32_t Offset) const;
  uint16_t UInt16(int32_t Offset) const;
  int32_t Int32(int32_t Offset) const;
  float Single(int32_t Offset) const;
  float AxisValue(int32_t Offset, int32_t Axis) const;
  int32_t RecordStart(int32_t Index) const;
  void ReadSome(TByteChannel* Socket);
  [[noreturn]] void Refuse(int Type, int64_t Announced);

  uint64_t Connection = 0;
  bool HaveConnection = false;
  bool Refused = false;
};

class TpuStartScan : public TpuScanSocket {
 public:
  TpuStartScan();
  void SetText(const std::string& Text);
};

class TpuScanStop : public TpuScanSocket {
 public:
  TpuScanStop();
};

class TpuPollCalibSettings : public TpuScanSocket {
 public:
  TpuPollCalibSettings();
  void SetFlag(uint8_t Value);
};
