#include "hearing/placement/ComponentRecordIO.h"

#include <cstring>

#include "features/FormStateStreamUnit.h"
#include "platform/CodePage.h"
#include "platform/Streams.h"

namespace component_record {

namespace {

template <class U>
void WriteLittle(TStream& stream, U v) {
  uint8_t b[sizeof(U)];
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i));
  stream.WriteBuffer(b, sizeof(U));
}

}  // namespace

void WriteU8(TStream& Stream, uint8_t V) { Stream.WriteBuffer(&V, 1); }

void WriteBool(TStream& Stream, bool V) { WriteU8(Stream, V ? 1 : 0); }

void WriteU16(TStream& Stream, uint16_t V) { WriteLittle(Stream, V); }

void WriteF32(TStream& Stream, float V) {
  uint32_t bits = 0;
  std::memcpy(&bits, &V, 4);
  WriteLittle(Stream, bits);
}

void WriteVector(TStream& Stream, const TVector3f& V) {
  WriteF32(Stream, V.X);
  WriteF32(Stream, V.Y);
  WriteF32(Stream, V.Z);
}

void WriteText(TStream& Stream, const std::string& Utf8) {
  std::string bytes = Utf8ToCp1252(NarrowToCodePage(Utf8)).value_or(std::string());
  for (char& c : bytes)
    if (static_cast<uint8_t>(c) == form_stream::kNameEnd) c = '?';
  form_stream::WriteName(Stream, bytes);
}

bool TRecordReader::Take(void* Buffer, size_t Count) {
  if (ended_ || stream_.Remaining() < static_cast<int64_t>(Count)) {
    // The bytes short of a field are passed over, so that no later field,
    // of this class or of a descendant, is read from them.
    if (stream_.Remaining() > 0) stream_.Seek(0, TSeekOrigin::soEnd);
    ended_ = true;
    return false;
  }
  stream_.ReadBuffer(Buffer, Count);
  return true;
}

bool TRecordReader::U8(uint8_t& V) { return Take(&V, 1); }

bool TRecordReader::Bool(bool& V) {
  uint8_t b = 0;
  if (!U8(b)) return false;
  V = b != 0;
  return true;
}

bool TRecordReader::U16(uint16_t& V) {
  uint8_t b[2];
  if (!Take(b, 2)) return false;
  V = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

bool TRecordReader::F32(float& V) {
  uint8_t b[4];
  if (!Take(b, 4)) return false;
  const uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  std::memcpy(&V, &bits, 4);
  return true;
}

bool TRecordReader::Vector(TVector3f& V) {
  uint8_t b[12];
  if (!Take(b, 12)) return false;
  float f[3];
  for (int i = 0; i < 3; ++i) {
    const uint8_t* p = b + 4 * i;
    const uint32_t bits = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    std::memcpy(&f[i], &bits, 4);
  }
  V = {f[0], f[1], f[2]};
  return true;
}

bool TRecordReader::Text(std::string& V) {
  if (ended_ || stream_.Remaining() <= 0) {
    ended_ = true;
    return false;
  }
  V = Cp1252ToUtf8(form_stream::ReadName(stream_));
  return true;
}

}  // namespace component_record
