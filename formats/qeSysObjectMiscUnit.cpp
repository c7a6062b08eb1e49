// The piecewise-linear curve.

#include "formats/qeSysObjectMiscUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "formats/voIGESFileUtilUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Keeps a polyline as a point list and a separate count, and treats the point index as the curve
// parameter. The two can disagree, because callers size them on their own, so evaluation, bounds,
// conversion and IGES output go through UsableCount before they touch a point. Transform and Scale
// instead change every stored point. Drawing is handed to static hooks that may be unset, and IGES
// import fills the points before the count.
WB_REGISTER_CLASS(TSysObjectPwlCurve);

TSysObject* TSysObjectPwlCurve::Clone() const {
  auto* o = new TSysObjectPwlCurve();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectPwlCurve::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  // A source of another class leaves the points as they are; the base class still takes over what
  // it shares.
  if (auto* s = dynamic_cast<const TSysObjectPwlCurve*>(&Source)) {
    Points = s->Points;
    PointCount = s->PointCount;
  }
  return TSysObject::Assign(Source);
}

// The smaller of the two counts, and never negative: a PointCount of 5 with 3 stored points gives
// 3, and -1 gives 0. Indices below the result are valid in Points.
int32_t TSysObjectPwlCurve::UsableCount() const {
  return std::clamp(PointCount, 0, static_cast<int32_t>(Points.size()));
}

void TSysObjectPwlCurve::Transform(const TMatrix4x4f& M) {
  for (TVector3f& p : Points) p = PointTransform4x4f(p, M);
}

void TSysObjectPwlCurve::Scale(float Factor) {
  for (TVector3f& p : Points) p = VectorScale3f(p, Factor);
}

// The box starts inverted and is widened by each usable point, so a curve without points returns a
// minimum of 1000000 above a maximum of -1000000.
void TSysObjectPwlCurve::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  MinX = MinY = MinZ = 1000000.0f;
  MaxX = MaxY = MaxZ = -1000000.0f;
  for (int32_t i = 0; i < UsableCount(); ++i) {
    const TVector3f& p = Points[i];
    MinX = std::min(MinX, p.X), MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y), MaxY = std::max(MaxY, p.Y);
    MinZ = std::min(MinZ, p.Z), MaxZ = std::max(MaxZ, p.Z);
  }
}

// The whole part of the parameter picks the segment and the fraction blends its two ends. With
// four points, T = 1.25 gives the point a quarter of the way from Points[1] to Points[2].
void TSysObjectPwlCurve::Evaluate(TVector3f& P, float T) const {
  const int32_t n = UsableCount();
  if (n == 0) return;
  // A NaN falls to the first point.
  const float t = T >= 0.0f ? std::min(T, static_cast<float>(n - 1)) : 0.0f;
  const int32_t i = static_cast<int32_t>(t);
  // At the last point there is no next one to blend with, so the end, and a curve of a single
  // point, is answered here.
  if (i + 1 >= n) {
    P = Points[n - 1];
    return;
  }
  const float f = t - static_cast<float>(i);
  P = VectorAdd3f(Points[i], VectorScale3f(VectorSub3f(Points[i + 1], Points[i]), f));
}

// The caller owns the returned spline. Until the release the unique_ptr frees it if adding a point
// throws.
TSysSpline* TSysObjectPwlCurve::ToSpline(float /*Tolerance*/) const {
  auto s = std::make_unique<TSysSpline>();
  for (int32_t i = 0; i < UsableCount(); ++i) s->AddPoint(Points[i])->Value = static_cast<float>(i);
  return s.release();
}

TSysSpline* TSysObjectPwlCurve::ToMappedSpline(const TSysObjectParameterMapping& /*Mapping*/, float Tolerance) const {
  return ToSpline(Tolerance);
}

void TSysObjectPwlCurve::SetPoint(int32_t Index, const TVector3f& P) {
  if (Index >= 0 && Index < UsableCount()) Points[Index] = P;
}

// An index out of range gives the zero vector, which a caller cannot tell from a point at the
// origin.
TVector3f TSysObjectPwlCurve::GetPoint(int32_t Index) const {
  if (Index >= 0 && Index < UsableCount()) return Points[Index];
  return ZeroVector3f;
}

void TSysObjectPwlCurve::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                              TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectPwlCurve::AddToNurbsRenderer(GLUnurbs* Nurbs) {
  if (AddToNurbsRendererHook) AddToNurbsRendererHook(*this, Nurbs);
}

void TSysObjectPwlCurve::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                                  const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 106);
  r.CheckEntityType();
  if (r.Int("interpretation flag") != 2) throw EIGESError("Error: Wrong IP value for IGES entity 106, form 12");
  const int32_t n = r.Count("point count", INT32_MAX);
  Points = r.Points(n, "points");
  // Set only after all points have been read, so an exception while reading them leaves the old
  // count in place.
  PointCount = n;
}

void TSysObjectPwlCurve::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                                   bool Dependent) {
  // The usable count is written, not PointCount, so the number announced in the record matches the
  // triples that follow.
  const int32_t n = UsableCount();
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 106, 12, [&](const auto& Add) {
    Add(IGESIntText(2));
    Add(IGESIntText(n));
    for (int32_t i = 0; i < n; ++i)
      for (float c : {Points[i].X, Points[i].Y, Points[i].Z}) Add(IGESRealText(c, 5));
  });
}
