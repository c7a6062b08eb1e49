/*
 * Scales the output model about Center by moving mesh vertices and spline points through one
 * shared formula, then scales any system objects.
 */
#include "meshops/irScaleComponentA.h"

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"

WB_REGISTER_CLASS(TirScaleComponentA);

namespace {

void ScalePoint(TSysVertex& v, const TVector3f& c, float f) {
  // Center stays fixed: with c.X = 1 and f = 2, v.X = 4 becomes 7; a negative f mirrors through c.
  v.SetPosition({c.X + f * (v.X - c.X), c.Y + f * (v.Y - c.Y), c.Z + f * (v.Z - c.Z)});
}

}  // namespace

int32_t TirScaleComponentA::Execute() {
  return RunGuarded([this] {
    TSysModel& m = PrepareOutputModel();
    for (TSysVertex* v : m.Vertices) ScalePoint(*v, Center, ScaleFactor);
    if (m.Splines)
      for (TSysSpline* s : *m.Splines)
        for (TSysVertex* p : s->Points()) ScalePoint(*p, Center, ScaleFactor);
    if (m.SysObjects) m.SysObjects->ScaleAll(ScaleFactor);
    m.RenderInvalid = 1;
  });
}
