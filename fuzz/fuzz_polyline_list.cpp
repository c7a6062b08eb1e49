// Fuzz target of the polyline-list reader. The input is the file's text;
// every polyline read from it is written to a fresh list and must read back
// with the same flag, band width and number of points. A reader may refuse
// its input with one of the system's exceptions; anything else (a crash, an
// out-of-bounds read, a foreign exception, a polyline that changes on its
// way through the writer) is a fault.

#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "geometry/qe2DPrimitiveUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"

namespace {

void CheckRoundTrip(T2DPrimitivePolyLine& polyline) {
  Tqe2DPrimitivePolylineFile out;
  out.WritePolyline(&polyline, "fuzz");
  Tqe2DPrimitivePolylineFile in;
  if (!in.LoadFromXML(out.SaveToXML())) __builtin_trap();
  auto back = std::make_unique<T2DPrimitivePolyLine>();
  T2DPrimitivePolyLine* p = back.get();
  in.ReadPolylineByName(p, "FUZZ");
  if (p != back.get() || p->GetClosed() != polyline.GetClosed() || p->PointCount() != polyline.PointCount())
    __builtin_trap();
  const float a = p->GetLineWidth(), b = polyline.GetLineWidth();
  if (!(a == b || (a != a && b != b))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  Tqe2DPrimitivePolylineFile file;
  if (!file.LoadFromXML(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  for (int32_t index = -1; index < 4; ++index) {
    // The reader hands out the polyline it made before it may raise.
    T2DPrimitivePolyLine* p = nullptr;
    try {
      file.ReadPolyline(p, index);
    } catch (const Exception&) {
      delete p;
      continue;
    }
    const std::unique_ptr<T2DPrimitivePolyLine> owned(p);
    CheckRoundTrip(*p);
    p->UpdateCompleteness(true);
    p->SubdivideSegments(1);
    (void)p->ToContours(IdentityMatrix4x4f);
    (void)p->Area();
  }
  try {
    T2DPrimitivePolyLine byName;
    T2DPrimitivePolyLine* p = &byName;
    file.ReadPolylineByName(p, "vent");
  } catch (const Exception&) {
  }
  return 0;
}
