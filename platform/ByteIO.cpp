/*
 * Moves typed values between memory or a stream and little-endian bytes. The reader works on a
 * window between cursor_ and end_: a memory reader's window is the whole span, while a stream
 * reader's starts empty and Refill loads the next part. consumed_ counts what lies before the
 * window and streamLeft_ what lies behind it, so position and remainder are known without asking
 * the stream. The writer appends to its vector at once, or gathers bytes in pending_ until a chunk
 * is full.
 */
#include "platform/ByteIO.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr size_t kChunk = 1 << 16;
}

// ---- TByteReader

TByteReader::TByteReader(std::span<const uint8_t> data)
    : window_(data.data()), cursor_(data.data()), end_(data.data() + data.size()) {}

TByteReader::TByteReader(TStream& stream) : stream_(&stream) {
  streamStart_ = stream.GetPosition();
  int64_t left = stream.GetSize() - streamStart_;
  // A stream that stands past its end counts as empty; a plain cast would turn the negative
  // difference into a huge remainder.
  streamLeft_ = left > 0 ? static_cast<uint64_t>(left) : 0;
  buffer_.reserve(kChunk);
  window_ = cursor_ = end_ = buffer_.data();
}

TByteReader::~TByteReader() {
  try {
    Sync();
  } catch (...) {
  }
}

void TByteReader::Sync() {
  // The stream itself is ahead by whatever was buffered. If reading began at 100 and 10 bytes were
  // consumed, this sets 110, however much the window holds.
  if (stream_) stream_->SetPosition(streamStart_ + static_cast<int64_t>(Position()));
}

uint64_t TByteReader::Remaining() const { return static_cast<uint64_t>(end_ - cursor_) + streamLeft_; }

void TByteReader::ShortRead(uint64_t needed) const {
  throw EReadError("Unexpected end of data at byte " + std::to_string(Position()) + ": " + std::to_string(needed) +
                   " more bytes needed, " + std::to_string(Remaining()) + " left");
}

void TByteReader::Require(uint64_t count) const {
  if (Remaining() < count) ShortRead(count);
}

void TByteReader::RequireItems(uint64_t count, uint64_t itemSize) const {
  // Dividing avoids the overflow that count * itemSize could have. With 100 bytes left and items
  // of 8, 12 pass and 13 raise.
  if (itemSize != 0 && count > Remaining() / itemSize) {
    throw EReadError("Data announce " + std::to_string(count) + " items of " + std::to_string(itemSize) +
                     " bytes at byte " + std::to_string(Position()) + " but only " + std::to_string(Remaining()) +
                     " bytes are left");
  }
}

void TByteReader::Refill(size_t needed) {
  if (Remaining() < needed) ShortRead(needed);
  // Only stream readers get here with enough data left.
  size_t kept = static_cast<size_t>(end_ - cursor_);
  consumed_ += static_cast<uint64_t>(cursor_ - window_);
  std::vector<uint8_t> next;
  size_t want = std::max(kChunk, needed);
  // Fills the window up to a chunk, or to needed if that is larger. With 3 bytes kept and plenty
  // left in the stream, it takes 65533. The inner min keeps the subtraction from wrapping.
  size_t take = static_cast<size_t>(std::min<uint64_t>(streamLeft_, want - std::min(want, kept)));
  next.resize(kept + take);
  // The unread tail goes to the front, so a value that straddles two windows lies in one piece.
  // cursor_ still points into buffer_ here, which is why buffer_ is replaced only afterwards.
  std::memcpy(next.data(), cursor_, kept);
  stream_->ReadBuffer(next.data() + kept, take);
  streamLeft_ -= take;
  buffer_ = std::move(next);
  window_ = cursor_ = buffer_.data();
  end_ = buffer_.data() + buffer_.size();
}

long double TByteReader::ReadF80() {
  uint8_t bytes[10];
  ReadBytes(bytes, 10);
  return DecodeExtended80(bytes);
}

void TByteReader::ReadBytes(void* target, size_t count) {
  // Checked for the whole count first, so a short read raises before anything is copied or
  // consumed.
  Require(count);
  auto* out = static_cast<uint8_t*>(target);
  while (count > 0) {
    if (cursor_ == end_) Refill(1);
    size_t n = std::min(count, static_cast<size_t>(end_ - cursor_));
    std::memcpy(out, cursor_, n);
    cursor_ += n;
    out += n;
    count -= n;
  }
}

std::vector<uint8_t> TByteReader::ReadBytes(size_t count) {
  // Comes before the allocation, so a damaged count raises EReadError instead of asking for that
  // much memory.
  Require(count);
  std::vector<uint8_t> bytes(count);
  ReadBytes(bytes.data(), count);
  return bytes;
}

std::string TByteReader::ReadString(size_t count) {
  Require(count);
  std::string text(count, '\0');
  ReadBytes(text.data(), count);
  return text;
}

void TByteReader::Skip(size_t count) {
  Require(count);
  size_t inWindow = std::min(count, static_cast<size_t>(end_ - cursor_));
  cursor_ += inWindow;
  count -= inWindow;
  if (count > 0) {
    // Stream reader: drop the window and move the stream.
    consumed_ += static_cast<uint64_t>(cursor_ - window_) + count;
    streamLeft_ -= count;
    // The stream stands at the end of the window, so a relative seek covers the rest: with 10
    // bytes in the window, Skip(25) moves the cursor by 10 and the stream by 15. Memory readers
    // never get here, as Require has bounded count by their window.
    stream_->Seek(static_cast<int64_t>(count), TSeekOrigin::soCurrent);
    buffer_.clear();
    window_ = cursor_ = end_ = buffer_.data();
  }
}

// ---- TByteWriter

TByteWriter::TByteWriter(std::vector<uint8_t>& target) : vector_(&target) {}

TByteWriter::TByteWriter(TStream& stream) : stream_(&stream) { pending_.reserve(kChunk); }

TByteWriter::~TByteWriter() {
  try {
    Flush();
  } catch (...) {
  }
}

void TByteWriter::Put(const uint8_t* data, size_t count) {
  if (vector_) {
    vector_->insert(vector_->end(), data, data + count);
    written_ += count;
    return;
  }
  pending_.insert(pending_.end(), data, data + count);
  // pending_ may grow past a chunk, since a large block is added whole and then written in one go.
  if (pending_.size() >= kChunk) Flush();
}

void TByteWriter::WriteBytes(const void* data, size_t count) { Put(static_cast<const uint8_t*>(data), count); }

void TByteWriter::WriteZeros(size_t count) {
  static const uint8_t zeros[256] = {};
  while (count > 0) {
    size_t n = std::min(count, sizeof zeros);
    Put(zeros, n);
    count -= n;
  }
}

void TByteWriter::WriteF80(long double v) {
  uint8_t bytes[10];
  EncodeExtended80(v, bytes);
  Put(bytes, 10);
}

void TByteWriter::Flush() {
  if (!stream_ || pending_.empty()) return;
  std::vector<uint8_t> out;
  // The bytes leave pending_ before the write, so if the write raises, the destructor's Flush does
  // not send them again.
  out.swap(pending_);
  pending_.reserve(kChunk);
  stream_->WriteBuffer(out.data(), out.size());
  written_ += out.size();
}

// ---- 80-bit extended reals

void EncodeExtended80(long double value, uint8_t out[10]) {
  uint16_t signExp = 0;
  uint64_t mantissa = 0;
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss.
  if (std::signbit(value)) signExp = 0x8000;
  if (std::isnan(value)) {
    signExp |= 0x7FFF;
    mantissa = 0xC000000000000000ull;
  } else if (std::isinf(value)) {
    signExp |= 0x7FFF;
    mantissa = 0x8000000000000000ull;
  } else if (value != 0) {
    int exponent = 0;
    long double fraction = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    // frexp gives a fraction from 0.5 up to 1, the format wants 1 up to 2, hence the - 1. For 1.0
    // the fraction is 0.5 and exponent 1, so biased is 16383 and the mantissa 2^63, stored as
    // seven zero bytes, then 80 FF 3F.
    int biased = exponent - 1 + 16383;
    if (biased <= 0) {
      // Denormal: shift the fraction down, no integer bit.
      mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64 + biased - 1));
      biased = 0;
    } else {
      mantissa = static_cast<uint64_t>(std::ldexp(fraction, 64));
    }
    signExp |= static_cast<uint16_t>(biased);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(mantissa >> (8 * i));
  out[8] = static_cast<uint8_t>(signExp);
  out[9] = static_cast<uint8_t>(signExp >> 8);
}

long double DecodeExtended80(const uint8_t in[10]) {
  uint64_t mantissa = 0;
  for (int i = 0; i < 8; ++i) mantissa |= static_cast<uint64_t>(in[i]) << (8 * i);
  uint16_t signExp = static_cast<uint16_t>(in[8] | (in[9] << 8));
  bool negative = signExp & 0x8000;
  int exponent = signExp & 0x7FFF;
  long double result;
  if (exponent == 0x7FFF) {
    // The shift drops the integer bit, so only the fraction bits tell infinity from NaN.
    result = (mantissa << 1) == 0 ? std::numeric_limits<long double>::infinity()
                                  : std::numeric_limits<long double>::quiet_NaN();
  } else if (exponent == 0) {
    // Exponent 0 scales like exponent 1, which matches the shift by 63 + biased in
    // EncodeExtended80.
    result = std::ldexp(static_cast<long double>(mantissa), 1 - 16383 - 63);
  } else {
    result = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
  }
  return negative ? -result : result;
}
