// Fuzz target of spline lists read from XML property files. The input is
// the file's text; whatever list is read is written again and must read back
// with the same splines and points, and the control-point passes (bounds,
// centre, repair and thinning, splitting) must run over it. A reader may
// refuse its input with one of the system's exceptions; anything else (a
// crash, an out-of-bounds read, a foreign exception, a list that changes on
// its way through the writer) is a fault.

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "foundation/persistence/niPropertyUnit.h"
#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

constexpr char kIdentifier[] = "SplineList";

int32_t PointTotal(const TSysSplineList& list) {
  int32_t n = 0;
  for (TSysSpline* s : list) n += s->PointCount;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  TSysSplineList list;
  try {
    LoadObjectFromXMLText(std::string(reinterpret_cast<const char*>(data), size), &list, nullptr, kIdentifier, "1",
                          false);
  } catch (const Exception&) {
    // What was read before the refusal stays and must still be sound.
  }
  int32_t walked = 0;
  for (TSysSpline* s : list) {
    int32_t points = 0;
    for (TSysVertex* v = s->FirstPoint; v; v = v->Next) ++points;
    if (points != s->PointCount) __builtin_trap();
    ++walked;
  }
  if (walked != list.SplineCount) __builtin_trap();

  pugi::xml_document doc;
  XMLWriteObject(doc, "MainObject", &list, false);
  TSysSplineList back;
  XMLReadExistingObject(doc.child("Object"), &back, TSysSplineList::StaticClassInfo(), false);
  if (back.SplineCount != list.SplineCount || PointTotal(back) != PointTotal(list)) __builtin_trap();

  float b[6];
  list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  TVector3f c;
  list.GetCenter(c);
  for (TSysSpline* s : list) {
    s->RemoveKinks(0.2f);
    s->RemoveSpikes(true, 10);
    s->RemoveLoops(0.1f);
    s->Simplify(5, 0.01f);
  }
  if (list.FirstSpline && list.FirstSpline->FirstPoint) list.SplitAt(list.FirstSpline, list.FirstSpline->FirstPoint);
  TSysModel model;
  model.Splines->Assign(list, false);
  model.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  return 0;
}
