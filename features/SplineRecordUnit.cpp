#include "features/SplineRecordUnit.h"

#include <array>
#include <span>
#include <vector>

#include "features/FormStateStreamUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

constexpr int32_t kPointSize = 12;
constexpr char kNameEnd = static_cast<char>(0xA3);

// The 8-bit form of a spline's name that reads back as written.
std::string RecordName(const std::string& name) {
  std::string bytes = Utf8ToCp1252(NarrowToCodePage(name)).value_or(std::string());
  for (char& c : bytes)
    if (c == kNameEnd) c = '?';
  return bytes;
}

}  // namespace

void WriteSplineName(std::string_view Name, TStream& Stream) { form_stream::WriteName(Stream, Name); }

std::string ReadSplineName(TStream& Stream) { return form_stream::ReadName(Stream); }

int32_t WriteSplineToStream(const TSysSpline& Spline, TStream& Stream, int32_t Version) {
  std::vector<uint8_t> bytes;
  {
    TByteWriter w(bytes);
    const int32_t n = Spline.PointCount;
    w.WriteI32(n * kPointSize + kSplineRecordHeadSize);
    w.WriteI32(n);
    w.WriteF32(Spline.GetSplineParameter());
    w.WriteF32(Spline.GetRadius());
    w.WriteF32(Spline.GetDragParameter());
    w.WriteF32(Spline.GetPrecision());
    w.WriteU8(Spline.GetClosed() ? 1 : 0);
    w.WriteU8(Spline.AllSet ? 1 : 0);
    w.WriteZeros(kSplineRecordHeadSize - 26);
    for (const TSysVertex* v : Spline.Points()) {
      w.WriteF32(v->X);
      w.WriteF32(v->Y);
      w.WriteF32(v->Z);
    }
    w.Flush();
  }
  Stream.WriteBuffer(bytes.data(), bytes.size());
  int64_t written = static_cast<int64_t>(bytes.size());
  if (Version >= 2) {
    const std::string name = RecordName(Spline.Name);
    WriteSplineName(name, Stream);
    written += static_cast<int64_t>(name.size()) + 1;
  }
  return static_cast<int32_t>(written);
}

int32_t ReadSplineFromStream(TSysSpline& Spline, TStream& Stream, int32_t Version) {
  const int64_t start = Stream.GetPosition();
  std::array<uint8_t, kSplineRecordHeadSize> head{};
  if (Stream.Remaining() < kSplineRecordHeadSize)
    throw EReadError("The spline record at " + std::to_string(start) + " is cut short");
  Stream.ReadBuffer(head.data(), head.size());
  TByteReader r(std::span<const uint8_t>(head.data(), head.size()));
  r.ReadI32();  // the record size, which says nothing the count does not
  const int32_t count = r.ReadI32();
  const float splineParameter = r.ReadF32();
  const float radius = r.ReadF32();
  const float dragParameter = r.ReadF32();
  const float precision = r.ReadF32();
  const bool closed = r.ReadU8() != 0;
  const bool allSet = r.ReadU8() != 0;
  // The count comes from outside: nothing is reserved for more points than
  // the stream holds.
  if (count < 0 || static_cast<uint64_t>(count) * kPointSize > static_cast<uint64_t>(Stream.Remaining()))
    throw EReadError("The spline record at " + std::to_string(start) + " names " + std::to_string(count) +
                     " points, more than the stream holds");
  std::vector<uint8_t> points(static_cast<size_t>(count) * kPointSize);
  Stream.ReadBuffer(points.data(), points.size());
  std::string name;
  if (Version >= 2) name = Cp1252ToUtf8(ReadSplineName(Stream));

  Spline.SetSplineParameter(splineParameter);
  Spline.SetRadius(radius);
  Spline.SetDragParameter(dragParameter);
  Spline.SetPrecision(precision);
  Spline.SetClosed(closed);
  Spline.AllSet = allSet;
  TByteReader p(points);
  for (int32_t i = 0; i < count; ++i) {
    const float x = p.ReadF32(), y = p.ReadF32(), z = p.ReadF32();
    Spline.AddPoint({x, y, z});
  }
  if (Version >= 2) Spline.Name = name;
  return static_cast<int32_t>(Stream.GetPosition() - start);
}
