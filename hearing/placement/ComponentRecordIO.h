#pragma once
// The field helpers of the component records (their source files only):
// little-endian numbers, vectors of three singles and texts of Windows-1252
// bytes ended by the byte 163. Reading is bounded by the stream's end: once
// a field does not fit in what remains, the rest of the stream is passed
// over and that field and every later one are left as they were.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Reflection.h"

class TStream;

namespace component_record {

void WriteU8(TStream& Stream, uint8_t V);
void WriteBool(TStream& Stream, bool V);
void WriteU16(TStream& Stream, uint16_t V);
void WriteF32(TStream& Stream, float V);
void WriteVector(TStream& Stream, const TVector3f& V);
// The text in the code page: characters it lacks and the terminator's own
// character become '?', so that the record always reads back.
void WriteText(TStream& Stream, const std::string& Utf8);

class TRecordReader {
 public:
  explicit TRecordReader(TStream& Stream) : stream_(Stream) {}

  // Each answers false, leaving V, when the field does not fit.
  bool U8(uint8_t& V);
  bool Bool(bool& V);
  bool U16(uint16_t& V);
  bool F32(float& V);
  bool Vector(TVector3f& V);
  // The bytes up to the terminator or the stream's end; false only when
  // nothing at all remains.
  bool Text(std::string& V);
  // An ordinal this program does not know leaves V as it was.
  template <TNamedEnum E>
  bool Enum(E& V) {
    uint8_t b = 0;
    if (!U8(b)) return false;
    const TEnumInfo& info = EnumInfo<E>();
    if (b >= info.MinValue() && b <= info.MaxValue()) V = static_cast<E>(b);
    return true;
  }
  // True once a field did not fit.
  bool Ended() const { return ended_; }
  TStream& Stream() { return stream_; }

 private:
  bool Take(void* Buffer, size_t Count);
  TStream& stream_;
  bool ended_ = false;
};

}  // namespace component_record
