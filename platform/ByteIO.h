#pragma once
// Little-endian readers and writers of typed values. Every read is checked
// against what remains: a short read raises EReadError naming the offset,
// never yields garbage. Records are read field by field, never by dumping
// structs.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

class TByteReader {
 public:
  // Over memory that outlives the reader.
  explicit TByteReader(std::span<const uint8_t> data);
  // Over a stream, from its current position; reads are buffered, and the
  // stream's position is left after the last byte consumed when the reader
  // is destroyed or Sync is called.
  explicit TByteReader(TStream& stream);
  ~TByteReader();
  TByteReader(const TByteReader&) = delete;
  TByteReader& operator=(const TByteReader&) = delete;

  uint8_t ReadU8() { return Fixed<uint8_t>(); }
  int8_t ReadI8() { return static_cast<int8_t>(Fixed<uint8_t>()); }
  uint16_t ReadU16() { return Fixed<uint16_t>(); }
  int16_t ReadI16() { return static_cast<int16_t>(Fixed<uint16_t>()); }
  uint32_t ReadU32() { return Fixed<uint32_t>(); }
  int32_t ReadI32() { return static_cast<int32_t>(Fixed<uint32_t>()); }
  uint64_t ReadU64() { return Fixed<uint64_t>(); }
  int64_t ReadI64() { return static_cast<int64_t>(Fixed<uint64_t>()); }
  float ReadF32() {
    uint32_t bits = Fixed<uint32_t>();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
  }
  double ReadF64() {
    uint64_t bits = Fixed<uint64_t>();
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  // The 10-byte (80-bit) extended real that stored files hold.
  long double ReadF80();
  void ReadBytes(void* target, size_t count);
  std::vector<uint8_t> ReadBytes(size_t count);
  // Count bytes as text, unchanged (no code-page conversion).
  std::string ReadString(size_t count);
  void Skip(size_t count);

  // Bytes consumed since the reader began.
  uint64_t Position() const { return consumed_ + (cursor_ - window_); }
  // Bytes left until the end of the data.
  uint64_t Remaining() const;
  bool AtEnd() const { return Remaining() == 0; }
  // Raises EReadError unless Count bytes remain.
  void Require(uint64_t count) const;
  // Raises EReadError unless Count items of ItemSize bytes remain; use before
  // reserving memory for a count read from the data.
  void RequireItems(uint64_t count, uint64_t itemSize) const;
  // Hands the consumed position back to the stream (stream readers only).
  void Sync();

 private:
  template <class T>
  T Fixed() {
    if (static_cast<size_t>(end_ - cursor_) < sizeof(T)) Refill(sizeof(T));
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(cursor_[i]) << (8 * i));
    cursor_ += sizeof(T);
    return value;
  }
  void Refill(size_t needed);
  [[noreturn]] void ShortRead(uint64_t needed) const;

  const uint8_t* window_ = nullptr;
  const uint8_t* cursor_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint64_t consumed_ = 0;  // bytes before window_
  TStream* stream_ = nullptr;
  uint64_t streamLeft_ = 0;  // bytes of the stream not yet in the window
  int64_t streamStart_ = 0;
  std::vector<uint8_t> buffer_;
};

class TByteWriter {
 public:
  // Appends to a byte vector.
  explicit TByteWriter(std::vector<uint8_t>& target);
  // Writes to a stream through a buffer; call Flush before relying on the
  // stream's content (the destructor flushes too, but cannot report errors).
  explicit TByteWriter(TStream& stream);
  ~TByteWriter();
  TByteWriter(const TByteWriter&) = delete;
  TByteWriter& operator=(const TByteWriter&) = delete;

  void WriteU8(uint8_t v) { Fixed(v); }
  void WriteI8(int8_t v) { Fixed(static_cast<uint8_t>(v)); }
  void WriteU16(uint16_t v) { Fixed(v); }
  void WriteI16(int16_t v) { Fixed(static_cast<uint16_t>(v)); }
  void WriteU32(uint32_t v) { Fixed(v); }
  void WriteI32(int32_t v) { Fixed(static_cast<uint32_t>(v)); }
  void WriteU64(uint64_t v) { Fixed(v); }
  void WriteI64(int64_t v) { Fixed(static_cast<uint64_t>(v)); }
  void WriteF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    Fixed(bits);
  }
  void WriteF64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    Fixed(bits);
  }
  void WriteF80(long double v);
  void WriteBytes(const void* data, size_t count);
  void WriteString(std::string_view text) { WriteBytes(text.data(), text.size()); }
  void WriteZeros(size_t count);

  uint64_t Position() const { return written_ + pending_.size(); }
  void Flush();

 private:
  template <class T>
  void Fixed(T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    Put(bytes, sizeof(T));
  }
  void Put(const uint8_t* data, size_t count);

  std::vector<uint8_t>* vector_ = nullptr;
  TStream* stream_ = nullptr;
  std::vector<uint8_t> pending_;
  uint64_t written_ = 0;
};

// The 80-bit extended real: sign, 15-bit exponent (bias 16383), 64-bit
// mantissa with explicit integer bit, little-endian.
void EncodeExtended80(long double value, uint8_t out[10]);
long double DecodeExtended80(const uint8_t in[10]);
