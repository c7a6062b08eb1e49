#pragma once
// A standard for the compare-with-standard tests: the profile of a last
// where the standard compare's heel plane (through the toe and heel ends of
// "inFeathCrv" and the end of "inTopCrv" nearer the heel) sections it, in
// that plane's frame (X across the last, Y up the plane), moved away by a
// placement (X, Y, Angle), every point selected. Placed back by the
// placement's inverse the profile lies on the last's section, which is what
// the compare's fits are to find.

#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace stdcomparefix {

// False when the last has no heel plane or the plane misses it.
inline bool MakeStandardProfile(TSysModel& last, float x, float y, float angle, TSysModel& standard) {
  TVector3f t{}, h{}, k{}, other{};
  if (!GetHeelPlanePoints(&last, t, h, k, other)) return false;
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(h, t), VectorSub3f(k, t)));
  const TVector3f origin = VectorScale3f(VectorAdd3f(VectorAdd3f(t, h), k), 0.33333334f);
  const TVector3f a = VectorNormalize3f(VectorCross3f({0, 1, 0}, n));
  const TVector3f b = VectorNormalize3f(VectorCross3f(n, a));
  TMatrix4x4f w = IdentityMatrix4x4f;
  InverseMatrixFromAxes(a, b, n, w, origin);
  last.BuildVertexFacetLinks(true);
  const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&last, origin, n));
  if (!layer) return false;
  const std::unique_ptr<TSysSplineList> sections(SliceLayerToSplineList(*layer));
  if (!sections || sections->SplineCount == 0) return false;
  const TMatrix4x4f away =
      MatrixMultiply4x4f(TranslationMatrix4x4f(x, y, 0), RotationMatrixZ4x4f(std::sin(angle), std::cos(angle)));
  while (TSysSpline* s = sections->FirstSpline) {
    sections->Remove(s);
    s->Transform(w, false, false);
    s->Transform(away, false, false);
    for (TSysVertex* v : s->Points()) v->Flags |= 1;
    s->Name = "standardProfile";
    standard.Splines->Add(s);
  }
  return true;
}

}  // namespace stdcomparefix
