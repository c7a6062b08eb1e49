// The profiles and cut lines for combining two lasts, and offsetting a
// curve over the surface of a last.

#include <cmath>
#include <memory>

#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/Exceptions.h"

namespace {

// The largest Y of the curves' crossings with the plane X = x; false when
// none crosses.
bool HighestCrossing(const TSysSpline* const (&Curves)[4], float X, float& Y) {
  bool found = false;
  for (const TSysSpline* c : Curves) {
    TList* xs = SplinePlaneIntersections(*c, {X, 0, 0}, {1, 0, 0});
    for (int32_t i = 0; xs && i < xs->Count(); ++i) {
      TVector3f p;
      PointListItem(*xs, i, p);
      // The first crossing is taken whatever Y held on entry; without a crossing Y stays
      // untouched.
      if (!found || p.Y > Y) Y = p.Y;
      found = true;
    }
    FreePointList(xs);
  }
  return found;
}

// Bends the points beyond x0 towards K, the last point all the way.
void BendEnd(TSysSpline& S, const TVector3f& K, float X0) {
  if (!S.LastPoint) return;
  const TVector3f last = S.LastPoint->Position();
  // Besides skipping curves that end before X0, this keeps the divisor last.X - X0 below positive.
  if (last.X <= X0) return;
  const TVector3f pull = VectorSub3f(K, last);
  // Walks back from the end and stops at the first point not beyond X0, so earlier points stay
  // put. The share of the pull grows linearly: with X0 = 60 and the end at X = 100, a point at 80
  // moves by half of it and the end lands on K. The end's old position is held in last because the
  // first pass already moves that point.
  for (TSysVertex* v = S.LastPoint; v && v->X > X0; v = v == S.FirstPoint ? nullptr : S.PrevPoint(v))
    v->SetPosition(VectorAdd3f(v->Position(), VectorScale3f(pull, (v->X - X0) / (last.X - X0))));
}

// Slides the first point along the line of the first segment until its X is the given one,
// lengthening or shortening the curve. A start (10, 5) followed by (20, 10) goes to (0, 0) for X =
// 0. A segment parallel to the plane never meets it, and the point then stays.
void StartOnPlaneX(TSysSpline& S, float X) {
  if (S.PointCount < 2) return;
  const TVector3f a = S.FirstPoint->Position(), d = VectorSub3f(S.FirstPoint->Next->Position(), a);
  if (std::fabs(d.X) < 1e-12f) return;
  float t;
  TVector3f x;
  LinePlaneIntersection(a, d, {X, 0, 0}, {1, 0, 0}, t, x);
  S.FirstPoint->SetPosition(x);
}

// The nearest hit of the ray from P along D with either model; false when
// both miss.
bool RayHit(TSysModel* A, TSysModel* B, const TVector3f& P, const TVector3f& D, bool LowerY, TVector3f& Hit) {
  TVector3f ha, hb;
  const bool a = IntersectRayWithModel(*A, P, D, ha), b = IntersectRayWithModel(*B, P, D, hb);
  // Both models have to be hit. LowerY then picks the hit with the smaller Y, otherwise the one
  // with the larger Y is taken.
  if (!a || !b) return false;
  Hit = (ha.Y < hb.Y) == LowerY ? ha : hb;
  return true;
}

}  // namespace

bool BuildCombineProfiles(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Profile1, TSysSpline*& Profile2,
                          bool ScaledUnits) {
  // Cleared first, so that each failing return leaves the caller with null curves.
  Profile1 = Profile2 = nullptr;
  if (!ModelA || !ModelB) return false;
  const float s = ScaledUnits ? 5.0f : 1.0f;
  float bx[2][6];
  ModelA->GetBounds(bx[0][0], bx[0][1], bx[0][2], bx[0][3], bx[0][4], bx[0][5]);
  ModelB->GetBounds(bx[1][0], bx[1][1], bx[1][2], bx[1][3], bx[1][4], bx[1][5]);
  const float xMin = std::min(bx[0][0], bx[1][0]), yMin = std::min(bx[0][2], bx[1][2]);
  const TSysSpline* curves[4] = {FindLastCurve(ModelA, "inFeathCrv"), FindLastCurve(ModelA, "outFeathCrv"),
                                 FindLastCurve(ModelB, "inFeathCrv"), FindLastCurve(ModelB, "outFeathCrv")};
  for (const TSysSpline* c : curves)
    if (!c) return false;
  float x0 = 1e30f, x1 = -1e30f;
  for (const TSysSpline* c : curves)
    for (const TSysVertex* v : c->Points()) {
      x0 = std::min(x0, v->X);
      x1 = std::max(x1, v->X);
    }
  const float len = x1 - x0;
  TSysSpline profile;
  // Samples the upper outline of all four feather halves, flattened to Z = 0. The range ends at
  // 0.618 * 0.8 = 0.4944 of the length: for a length of 250 in unscaled units, from x0 + 5 in
  // steps of 2 up to at most x0 + 123.6. A station that no curve crosses adds no point.
  for (float x = x0 + 5 / s; x <= x0 + len * 0.618f * 0.8f; x += 2 / s) {
    float y;
    if (HighestCrossing(curves, x, y)) profile.AddPoint({x, y, 0});
  }
  const TVector3f ref{x1, 1000, 0};
  std::unique_ptr<TSysSpline> p1(OffsetSplineSideways(profile, ref, true, 10 / s));
  std::unique_ptr<TSysSpline> p2(OffsetSplineSideways(profile, ref, true, 20 / s));
  const float bendFrom = x0 + len * 0.618f * 0.6f;
  // The bend starts at 0.3708 of the length, and the two ends are drawn to 0.6798 and 0.8034 of
  // it, 3 / s below the lower of the two models. For a length of 250 that is 92.7, then 169.95 and
  // 200.85 from x0.
  BendEnd(*p1, {x0 + len * 0.618f * 1.1f, yMin - 3 / s, 0}, bendFrom);
  BendEnd(*p2, {x0 + len * 0.618f * 1.3f, yMin - 3 / s, 0}, bendFrom);
  for (TSysSpline* p : {p1.get(), p2.get()}) {
    // Reduced before the start is moved, because the start slides along the first segment that
    // remains. It ends up 3 / s outside the low-X bound of both models.
    ReduceSplinePoints(*p, 4);
    StartOnPlaneX(*p, xMin - 3 / s);
    p->Invalidate();
  }
  Profile1 = p1.release();
  Profile2 = p2.release();
  return true;
}

bool BuildCombineCutLines(TSysModel* ModelA, TSysModel* ModelB, TSysSpline*& Line2, TSysSpline*& Line1,
                          bool ScaledUnits) {
  Line1 = Line2 = nullptr;
  if (!ModelA || !ModelB) return false;
  const float s = ScaledUnits ? 5.0f : 1.0f;
  TVector3f highA, lowA, highB, lowB;
  if (!GetFeatherEnds(ModelA, highA, lowA) || !GetFeatherEnds(ModelB, highB, lowB)) return false;
  // The axis runs from the lowest of the low ends to the highest of the high ends by X, so one
  // length serves both lasts.
  const TVector3f e0 = lowA.X <= lowB.X ? lowA : lowB, e1 = highA.X >= highB.X ? highA : highB;
  const float len = VectorDistance3f(e0, e1);
  if (len <= 1e-6f) return false;
  const TVector3f w = VectorNormalize3f(VectorSub3f(e1, e0));
  // The cut direction leans towards +X, rising 4 for each 1 along X.
  const TVector3f k = VectorNormalize3f({1, 4, 0});
  std::unique_ptr<TSysSpline> lines[2];
  // For a length of 250 the lines cross the axis at 154.5 and 193.125 from e0.
  const float at[2] = {len * 0.618f, len * 0.618f * 1.25f};
  for (int i = 0; i < 2; ++i) {
    TVector3f q = VectorAdd3f(e0, VectorScale3f(w, at[i]));
    q.Z = 0;
    TVector3f a, b;
    // One ray comes from 1000 below and keeps the lower hit, the other from 1000 above and keeps
    // the higher one, so the line spans both models. A miss on the second line also frees the
    // first, and both outputs stay null.
    if (!RayHit(ModelA, ModelB, VectorSub3f(q, VectorScale3f(k, 1000)), k, true, a) ||
        !RayHit(ModelA, ModelB, VectorAdd3f(q, VectorScale3f(k, 1000)), VectorScale3f(k, -1), false, b))
      return false;
    // Each end is carried 15 / s past the surface so that the line sticks out on both sides.
    a = VectorSub3f(a, VectorScale3f(k, 15 / s));
    b = VectorAdd3f(b, VectorScale3f(k, 15 / s));
    lines[i] = std::make_unique<TSysSpline>();
    const TVector3f d = VectorSub3f(b, a);
    for (float t : {0.0f, 1 / 3.0f, 2 / 3.0f}) lines[i]->AddPoint(VectorAdd3f(a, VectorScale3f(d, t)));
    lines[i]->AddPoint(b);
  }
  // Line1 is the cut at 0.618 and Line2 the one farther along, while the parameter list takes
  // Line2 first.
  Line1 = lines[0].release();
  Line2 = lines[1].release();
  return true;
}

void OffsetCurveAlongSurface(TSysSpline& Curve, TSysModel* Model, const TVector3f& RefPoint, bool Inward,
                             float EndOffsetHigh, float MiddleOffset, float EndOffsetLow) {
  if (!Model || Model->Facets.Count == 0) throw Exception("Unable to offset spline. Plane intersection not found");
  float xMin = 0, xMax = 0;
  if (const TSysSpline* f = Model->Splines ? Model->Splines->FindByName("feathCrv") : nullptr; f && f->PointCount > 0) {
    xMin = xMax = f->FirstPoint->X;
    for (const TSysVertex* v : f->Points()) {
      xMin = std::min(xMin, v->X);
      xMax = std::max(xMax, v->X);
    }
  } else if (Model->Vertices.Count > 0) {
    float y0, y1, z0, z1;
    Model->Vertices.GetBounds(xMin, xMax, y0, y1, z0, z1);
  }
  // rLow is negative, so dividing a point's offset from the middle by the radius of its own side
  // gives 0 at the middle and 1 at either end.
  const float xMid = (xMax + xMin) / 2, rHigh = xMax - xMid, rLow = xMin - xMid;
  TFacetSearchCubeAbstract* cube = Model->Facets.GetSearchCube();
  for (TSysVertex* v : Curve.Points()) {
    const TVector3f p = v->Position();
    TSysFacet* facet = nullptr;
    TVector3f onSurface;
    cube->FindClosest(p, facet, onSurface, 1e9f);
    if (!facet) throw Exception("Unable to offset spline. Plane intersection not found");
    const TVector3f n = VectorCross3f(facet->Normal, VectorSub3f(p, RefPoint));
    // When the direction to RefPoint runs along the surface normal, the cross product vanishes and
    // no single section plane is defined.
    if (VectorLength3f(n) < 1e-5f) throw Exception("Unable to offset spline in the specified direction");
    std::unique_ptr<TSysSplineList> section(PlaneSectionSplines(*Model, p, VectorNormalize3f(n)));
    TSysSpline* contour = nullptr;
    TSysVertex* segment = nullptr;
    float dist = 0, arc = 0;
    TVector3f nearest;
    if (section) ClosestPointOnSplineList(*section, p, contour, segment, dist, nearest, arc);
    if (!contour || !segment) throw Exception("Unable to offset spline. Plane intersection not found");
    TVector3f td{1, 0, 0};
    // The last vertex of an open contour has no next point, so the segment before it gives the
    // direction.
    if (TSysVertex* next = contour->NextPoint(segment))
      td = VectorSub3f(next->Position(), segment->Position());
    else if (TSysVertex* prev = contour->PrevPoint(segment))
      td = VectorSub3f(segment->Position(), prev->Position());
    const float r = p.X < xMid ? rLow : rHigh;
    // Rises smoothly from 0 at the middle to 1 at the end. With X from 0 to 200 and a point at
    // 150, the ratio is 0.5 and f is 0.5, so a MiddleOffset of 4 and an EndOffsetHigh of 2 give 3.
    const float f = r != 0 ? (std::sin(float(M_PI) * (p.X - xMid) / r - float(M_PI) / 2) + 1) / 2 : 0.0f;
    float o = MiddleOffset * (1 - f) + (p.X < xMid ? EndOffsetLow : EndOffsetHigh) * f;
    // The contour may run either way. If growing length leads away from RefPoint, the sign is
    // turned so that a positive offset moves towards it; the next line turns it again for an
    // outward move.
    if (VectorDot3f(td, VectorSub3f(RefPoint, nearest)) <= 0) o = -o;
    if (!Inward) o = -o;
    TVector3f moved;
    SplinePointAtLength(*contour, moved, arc + o);
    v->SetPosition(moved);
  }
  Curve.Invalidate();
}
