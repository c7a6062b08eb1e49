// Fuzz target of the spline record: the first byte chooses the format
// version (1 or 2), the rest is a run of records read one after the other
// into fresh splines until one fails or the bytes end. Each spline read is
// written again and must read back with the same points, settings and name.
// A record may be refused with the system's read error; anything else (a
// crash, an out-of-bounds read, a spline that changes on its way through the
// writer) is a fault.

#include <cstdint>
#include <cstring>
#include <span>

#include "features/SplineRecordUnit.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void CheckRoundTrip(const TSysSpline& spline, int32_t version) {
  TMemoryStream out;
  const int32_t written = WriteSplineToStream(spline, out, version);
  if (written != out.GetSize()) __builtin_trap();
  out.SetPosition(0);
  TSysSpline back;
  if (ReadSplineFromStream(back, out, version) != written) __builtin_trap();
  if (back.PointCount != spline.PointCount || back.GetClosed() != spline.GetClosed() || back.AllSet != spline.AllSet ||
      !SameFloat(back.GetRadius(), spline.GetRadius()) || !SameFloat(back.GetPrecision(), spline.GetPrecision()))
    __builtin_trap();
  if (version >= 2 && back.Name != spline.Name) __builtin_trap();
  const TSysVertex* a = spline.FirstPoint;
  const TSysVertex* b = back.FirstPoint;
  for (int32_t i = 0; i < spline.PointCount; ++i, a = a->Next, b = b->Next)
    if (!SameFloat(a->X, b->X) || !SameFloat(a->Y, b->Y) || !SameFloat(a->Z, b->Z)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  if (size < 1) return 0;
  const int32_t version = 1 + (data[0] & 1);
  TReadOnlyMemoryStream in(std::span<const uint8_t>(data + 1, size - 1));
  while (in.Remaining() > 0) {
    TSysSpline spline;
    try {
      ReadSplineFromStream(spline, in, version);
    } catch (const EReadError&) {
      return 0;
    }
    CheckRoundTrip(spline, version);
  }
  return 0;
}
