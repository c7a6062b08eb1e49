// Spline and contour helpers of the spline-edit, vent, cut-and-extrude and
// last tools.

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

// Builds, measures, edits and reshapes splines, and places them on meshes or planes. The vertex
// loops mostly work on a pointer snapshot taken by Points, so a spline can be changed while its
// old vertices are walked. Plane queries go through Crossings, mesh queries through ClosestFacet,
// and the two D-shape builders share FillDShape. Functions that move vertices call Invalidate
// after the last move and before any further projection or loop removal. New splines and lists are
// returned as raw pointers that the caller must release.
constexpr double kUtilUnitContoursPi = 3.14159265358979323846;

// The control points from the first; the range's count bounds the walk.
std::vector<TSysVertex*> Points(const TSysSpline& Spline) {
  // The vector holds the spline's own vertices, not copies, so an entry must not be used once its
  // vertex has been deleted.
  std::vector<TSysVertex*> out;
  for (TSysVertex* v : Spline.Points()) out.push_back(v);
  return out;
}

// The points from From up to and including To, or to the last point when To
// does not follow From; empty when From is not in the spline.
std::vector<TSysVertex*> Range(const TSysSpline& Spline, const TSysVertex* From, const TSysVertex* To) {
  const std::vector<TSysVertex*> all = Points(Spline);
  std::vector<TSysVertex*> out;
  size_t i = 0;
  while (i < all.size() && all[i] != From) ++i;
  for (; i < all.size(); ++i) {
    out.push_back(all[i]);
    if (all[i] == To) break;
  }
  return out;
}

// Appends the crossings to Out and also returns the list they came from. The caller has to pass
// that list to FreePointList, as PlaneCrossings does; the points in Out are copies and outlive it.
TList* Crossings(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                 std::vector<TVector3f>& Out) {
  TList* list = SplinePlaneIntersections(Spline, PlanePoint, PlaneNormal);
  for (int32_t i = 0; i < list->Count(); ++i) {
    TVector3f p;
    PointListItem(*list, i, p);
    Out.push_back(p);
  }
  return list;
}

std::vector<TVector3f> PlaneCrossings(const TSysSpline& Spline, const TVector3f& PlanePoint,
                                      const TVector3f& PlaneNormal) {
  std::vector<TVector3f> out;
  FreePointList(Crossings(Spline, PlanePoint, PlaneNormal, out));
  return out;
}

// Returns null for a mesh without facets and then leaves Q unwritten, so callers test the facet
// before they read Q. The huge radius means distance does not limit the search.
TSysFacet* ClosestFacet(TSysModel& Model, const TVector3f& P, TVector3f& Q) {
  TSysFacet* f = nullptr;
  if (Model.Facets.Count == 0) return nullptr;
  Model.Facets.GetSearchCube()->FindClosest(P, f, Q, 3.4e38f);
  return f;
}

// Walks a full turn in N steps without repeating the start. Only x is scaled by Ratio, so both
// halves meet at the same height. With N 4, Flat false, Radius 10 and Ratio 0.5 the points are
// (10, 0), (0, 10), (-5, 0) and (0, -10); Flat true puts the round half on the negative x side.
void FillDShape(int32_t N, bool Flat, float Radius, float Ratio, const std::function<void(const TVector3f&)>& Add) {
  for (int32_t i = 0; i < N; ++i) {
    const double t = 2 * kUtilUnitContoursPi * i / N;
    const bool round = Flat ? (t >= kUtilUnitContoursPi / 2 && t <= 3 * kUtilUnitContoursPi / 2)
                            : (t <= kUtilUnitContoursPi / 2 || t >= 3 * kUtilUnitContoursPi / 2);
    const double g = round ? Radius : double(Radius) * Ratio;
    Add({float(g * std::cos(t)), float(Radius * std::sin(t)), 0.0f});
  }
}

}  // namespace

// Measures to the infinite line through RayPoint, so points behind RayPoint count too. With no
// points at all it returns 1e6 and a zero Point.
float NearestSplinePointToRay(const TSysSplineList& Splines, const TVector3f& RayPoint, const TVector3f& RayDir,
                              TVector3f& Point) {
  Point = TVector3f{0, 0, 0};
  double best = 1e6;
  bool found = false;
  const double length = VectorLength3d(Vector3fTo3d(RayDir));
  // A zero direction stays zero instead of dividing by zero; across then returns its input
  // unchanged and the result is the plain distance from RayPoint.
  const TVector3d d = length > 0 ? VectorScale3d(Vector3fTo3d(RayDir), 1 / length) : TVector3d{0, 0, 0};
  const TVector3d r = Vector3fTo3d(RayPoint);
  // The part of V across the line: its distance from the line when V is a
  // point taken from RayPoint.
  const auto across = [&d](const TVector3d& v) { return VectorSub3d(v, VectorScale3d(d, VectorDot3d(v, d))); };
  const auto consider = [&](const TVector3d& a, const TVector3d& b) {
    // Along the segment the squared distance is a quadratic in s; its
    // minimum, clamped to the segment.
    const TVector3d a1 = across(VectorSub3d(a, r));
    const TVector3d u1 = across(VectorSub3d(b, a));
    const double uu = VectorDot3d(u1, u1);
    // For a line along z through the origin and a segment from (-1, 2, 5) to (3, 2, 5), a1 is (-1,
    // 2, 0) and u1 is (4, 0, 0), so s is 4 / 16 = 0.25 and the distance 2. A segment parallel to
    // the line, or of no length, has uu near zero and takes its start point.
    const double s = uu > 1e-20 ? std::clamp(-VectorDot3d(a1, u1) / uu, 0.0, 1.0) : 0.0;
    const double dist = VectorLength3d(VectorAdd3d(a1, VectorScale3d(u1, s)));
    // The found flag lets the first candidate win even when it lies farther away than the initial
    // 1e6.
    if (!found || dist < best) {
      found = true;
      best = dist;
      // Interpolates between the original ends, not the flattened ones, so Point lies on the
      // segment in space: (0, 2, 5) in the example above.
      Point = Vector3dTo3f(VectorAdd3d(a, VectorScale3d(VectorSub3d(b, a), s)));
    }
  };
  for (const TSysSpline* spline : Splines) {
    const std::vector<TSysVertex*> points = Points(*spline);
    // A lone point has no segment, so it is passed as one of zero length.
    if (points.size() == 1) consider(Vector3fTo3d(points[0]->Position()), Vector3fTo3d(points[0]->Position()));
    for (size_t i = 1; i < points.size(); ++i)
      consider(Vector3fTo3d(points[i - 1]->Position()), Vector3fTo3d(points[i]->Position()));
  }
  return static_cast<float>(best);
}

// Replaces each point by the mean of itself and K neighbours on both sides. When the window is
// longer than the spline, points are counted repeatedly, and the divisor 2K + 1 still matches the
// number of terms.
void SmoothSplineMovingAverage(TSysSpline& Spline, int32_t K) {
  const std::vector<TSysVertex*> pts = Points(Spline);
  const int64_t n = int64_t(pts.size());
  if (n == 0 || K <= 0) return;
  // All means are computed before any point moves; writing them in place would feed smoothed
  // positions into later windows.
  std::vector<TVector3f> means(pts.size());
  for (int64_t i = 0; i < n; ++i) {
    TVector3d sum{0, 0, 0};
    // The remainder of a negative number is negative in C++, hence the added n. With 5 points, i 0
    // and K 1, j starts at -1 and maps to index 4.
    for (int64_t j = i - K; j <= i + K; ++j)
      sum = VectorAdd3d(sum, Vector3fTo3d(pts[size_t(((j % n) + n) % n)]->Position()));
    means[size_t(i)] = Vector3dTo3f(VectorScale3d(sum, 1.0 / double(2 * int64_t(K) + 1)));
  }
  for (size_t i = 0; i < pts.size(); ++i) pts[i]->SetPosition(means[i]);
  Spline.Invalidate();
}

// A negative index gives the first point, while one past the end gives null.
TSysVertex* SplineVertexAt(const TSysSpline* Spline, int32_t Index) {
  if (!Spline || Index >= Spline->PointCount) return nullptr;
  if (Index < 0) return Spline->FirstPoint;
  const std::vector<TSysVertex*> pts = Points(*Spline);
  return size_t(Index) < pts.size() ? pts[size_t(Index)] : nullptr;
}

// A vertex that is not found yields the number of points, an index for which SplineVertexAt
// returns null.
int32_t SplineVertexIndex(const TSysSpline& Spline, const TSysVertex* Vertex) {
  const std::vector<TSysVertex*> pts = Points(Spline);
  int32_t i = 0;
  while (size_t(i) < pts.size() && pts[size_t(i)] != Vertex) ++i;
  return i;
}

// The result is an open spline with new points at the same positions, independent of the source. A
// null result means From was not found.
TSysSpline* SubSpline(const TSysSpline& Spline, const TSysVertex* From, const TSysVertex* To) {
  const std::vector<TSysVertex*> range = Range(Spline, From, To);
  if (range.empty()) return nullptr;
  auto* out = new TSysSpline();
  out->SetClosed(/*Value=*/false);
  for (TSysVertex* v : range) out->AddPoint(v->Position());
  return out;
}

void DeleteSplineRange(TSysSpline& Spline, TSysVertex* From, TSysVertex* To) {
  // Range has collected the vertices before the first deletion, so the walk does not depend on
  // links that DeleteVertex changes.
  for (TSysVertex* v : Range(Spline, From, To)) Spline.DeleteVertex(v);
}

// Appends after whatever Dest already holds. Because the source points are collected first,
// passing the same spline twice doubles it rather than looping without end.
void CopySplinePointsInto(TSysSpline* Dest, const TSysSpline* Source) {
  if (!Dest || !Source) return;
  for (TSysVertex* v : Points(*Source)) Dest->AddPoint(v->Position());
}

// Picks the crossing with the smallest positive offset from PlanePoint along Dir. Crossings behind
// or level with PlanePoint are ignored, and X keeps its old value when none remains.
bool NextSplinePlaneIntersection(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                 const TVector3f& Dir, TVector3f& X) {
  bool found = false;
  float best = 0.0f;
  for (const TVector3f& c : PlaneCrossings(Spline, PlanePoint, PlaneNormal)) {
    const float d = float(VectorDot3f(Dir, VectorSub3f(c, PlanePoint)));
    if (d > 0.0f && (!found || d < best)) {
      found = true;
      best = d;
      X = c;
    }
  }
  return found;
}

bool NearestSplinePlaneIntersection(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                    const TVector3f& P, TVector3f& X) {
  bool found = false;
  float best = 0.0f;
  for (const TVector3f& c : PlaneCrossings(Spline, PlanePoint, PlaneNormal)) {
    const float d = VectorSqrDistance3f(c, P);
    // A squared distance of exactly zero is skipped, so when P is itself a crossing the result is
    // the next nearest one.
    if (d > 0.0f && (!found || d < best)) {
      found = true;
      best = d;
      X = c;
    }
  }
  return found;
}

// Makes the end nearer to P the first point. Equal distances leave the order alone, and true means
// that the spline was reversed.
bool OrientSplineFromPoint(const TVector3f& P, TSysSpline* Spline) {
  if (!Spline || !Spline->FirstPoint || !Spline->LastPoint) return false;
  if (VectorSqrDistance3f(Spline->LastPoint->Position(), P) >= VectorSqrDistance3f(Spline->FirstPoint->Position(), P))
    return false;
  Spline->Reverse();
  return true;
}

// Adds up, without averaging, the distances from the points of S1 to S2, so the value grows with
// the point count and changes when the arguments are swapped. Missing or empty input gives -1,
// which no real sum can be.
float SplineDeviationSum(const TSysSpline* S1, const TSysSpline* S2) {
  if (!S1 || !S2 || S1->PointCount == 0 || S2->PointCount == 0) return -1.0f;
  double sum = 0;
  for (TSysVertex* v : Points(*S1)) {
    TVector3f q;
    ClosestPointOnSpline(*S2, v->Position(), q);
    sum += std::sqrt(double(VectorSqrDistance3f(q, v->Position())));
  }
  return float(sum);
}

// Only the vertices of S1 are measured against S2, so swapping the splines can change the answer.
// SegmentVertex comes from the search on S2 and is null when the result is -1.
float MinSplineDistance(const TSysSpline* S1, const TSysSpline* S2, TSysVertex*& SegmentVertex) {
  SegmentVertex = nullptr;
  if (!S1 || !S2 || S1->PointCount == 0 || S2->PointCount == 0) return -1.0f;
  float best = 3.4e38f;
  for (TSysVertex* v : Points(*S1)) {
    TSysVertex* seg;
    float dist, length;
    TVector3f q;
    ClosestPointOnSplineEx(*S2, v->Position(), seg, dist, length, q);
    if (dist < best) {
      best = dist;
      SegmentVertex = seg;
    }
  }
  return best;
}

bool CutModelAlongSpline(const TSysSpline* Spline, bool Reverse, TCutMethod CutMethod, TSysModel* Model, float Jitter,
                         bool CheckBoundaries, bool UpdateLength) {
  if (!Spline || !Model) return false;
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  // Reversing, projecting and jittering act on this copy, so the caller's spline keeps its points
  // and direction.
  TSysSpline* s = TSysSpline::CreateCopy(*Spline, /*CopyModel=*/false);
  if (Reverse) s->Reverse();
  s->ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
  if (UpdateLength) s->UpdateLength(Model);
  if (Jitter != 0.0f) JitterSplineOntoSurface(*s, *Model, /*Random=*/false, Jitter);
  int32_t before = 0;
  if (CheckBoundaries) {
    Model->BuildVertexFacetLinks(/*UsePool=*/true);
    Model->FindBoundaries();
    // Counted before the cut, as the check afterwards needs the increase and not the total.
    before = Model->Boundaries.Count;
  }
  // The list cut replaces only the mesh, so the model's other objects stay.
  bool result;
  {
    TSysSplineList list;
    list.Add(s);
    result = list.CutModel(Model, CutMethod, s->GetClosed());
  }
  // The cut has changed the mesh, so links and facet normals are rebuilt before boundaries are
  // counted again.
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  if (CheckBoundaries) {
    Model->FindBoundaries();
    // Up to 11 additional boundaries are accepted: from 2 before the cut, 13 pass and 14 turn the
    // result to false. The mesh stays cut either way.
    if (Model->Boundaries.Count > before + 11) result = false;
  }
  return result;
}

bool JitterSplineOntoSurface(TSysSpline& Spline, TSysModel& Model, bool Random, float Amount) {
  // Each thread has its own generator with a fixed seed. It carries on between calls, so a second
  // call in the same thread draws different offsets.
  thread_local std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (TSysVertex* v : Points(Spline)) {
    TVector3f q;
    TSysFacet* f = ClosestFacet(Model, v->Position(), q);
    if (!f) continue;
    TVector3f offset;
    if (Random) {
      offset = {(unit(random) - 0.5f) * 2.0f, (unit(random) - 0.5f) * 2.0f, (unit(random) - 0.5f) * 2.0f};
    } else {
      // The fixed offset is the sum of two facet edges, so it lies in the facet's plane and grows
      // with the facet. Corners (0, 0, 0), (2, 0, 0) and (0, 2, 0) with Amount 0.01 shift the
      // point by (0.02, 0.02, 0); in the random case Amount is an absolute length per axis.
      const TVector3f c0 = f->Vertex[0]->Position();
      offset = VectorAdd3f(VectorSub3f(f->Vertex[1]->Position(), c0), VectorSub3f(f->Vertex[2]->Position(), c0));
    }
    v->SetPosition(VectorAdd3f(q, VectorScale3f(offset, Amount)));
  }
  Spline.Invalidate();
  Spline.ProjectPoints(&Model, /*UseRays=*/false, /*StoreFacets=*/false);
  return false;
}

void JitterSplineOnModel(TSysSpline& Spline, TSysModel& Model, const std::function<float()>& Random, float Amount) {
  for (TSysVertex* v : Points(Spline)) {
    TVector3f q;
    if (!ClosestFacet(Model, v->Position(), q)) continue;
    // Drawn one after the other, so that a seeded generator repeats.
    const float x = Random() * 2.0f - 1.0f;
    const float y = Random() * 2.0f - 1.0f;
    const float z = Random() * 2.0f - 1.0f;
    // The shift starts from the closest surface point, not from the vertex's old position.
    // Vertices for which no facet was found have been skipped.
    v->SetPosition(VectorAdd3f(q, VectorScale3f({x, y, z}, Amount)));
  }
  Spline.Invalidate();
  Spline.ProjectPoints(&Model, /*UseRays=*/false, /*StoreFacets=*/false);
}

void SetSplineSizesFromModel(TSysSpline& Spline, const TSysModel& Model) { FitSplineDisplayToModel(Spline, Model); }

void SectionSplineNearPoint(TSysModel* Model, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                            TSysSpline*& Spline) {
  Spline = nullptr;
  if (!Model) return;
  // The contours belong to this pointer and go away on return, which is why the chosen one is
  // copied at the end and may be reversed freely before that.
  std::unique_ptr<TSysSplineList> contours(PlaneSectionSplines(*Model, PlanePoint, PlaneNormal));
  if (!contours || contours->SplineCount == 0) return;
  TSysSpline* chosen = contours->FirstSpline;
  if (contours->SplineCount > 1) {
    float best = 3.4e38f;
    for (TSysSpline* c : *contours) {
      const float d = NearestSplineVertexSqrDistance(*c, PlanePoint);
      if (d < best) {
        best = d;
        chosen = c;
      }
    }
  }
  if (chosen->PointCount >= 2) {
    TVector3f q;
    if (TSysFacet* f = ClosestFacet(*Model, chosen->FirstPoint->Position(), q)) {
      const TVector3f d = VectorSub3f(chosen->FirstPoint->Next->Position(), chosen->FirstPoint->Position());
      // Fixes the direction from the first segment and the facet under it. With a plane normal of
      // +z, a facet normal of +x and a segment along +y, the product is 1 and the contour is
      // reversed; around an outward-facing surface it thus runs clockwise seen from +z.
      if (VectorDot3f(f->Normal, VectorCross3f(d, PlaneNormal)) > 0) chosen->Reverse();
    }
  }
  Spline = TSysSpline::CreateCopy(*chosen, /*CopyModel=*/true);
}

// Compares contour vertices only, not the segments between them. Centre belongs to the contour
// that holds X, and both keep their old values when the result is false.
bool NearestSectionPoint(const TVector3f& P, const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TVector3f& X,
                         TVector3f& Centre, TSysModel* Model) {
  if (!Model) return false;
  std::unique_ptr<TSysSplineList> contours(PlaneSectionSplines(*Model, PlanePoint, PlaneNormal));
  if (!contours) return false;
  bool found = false;
  float best = 3.4e38f;
  for (TSysSpline* c : *contours)
    for (TSysVertex* v : Points(*c)) {
      const float d = VectorSqrDistance3f(v->Position(), P);
      if (d < best) {
        best = d;
        X = v->Position();
        c->GetCenter(Centre);
        found = true;
      }
    }
  return found;
}

bool IsCircleLike(const TSysSpline* Spline, float& Radius, float Tolerance) {
  if (!Spline || Spline->PointCount <= 2) return false;
  const std::vector<TSysVertex*> pts = Points(*Spline);
  TVector3f m;
  Spline->GetCenter(m);
  // The first point sets the radius that the others are compared with. At r 10 and Tolerance 0.5,
  // distances from 9.5 to 10.5 pass. Radius is written only on success.
  const float r = VectorDistance3f(m, pts.front()->Position());
  for (size_t i = 1; i < pts.size(); ++i)
    if (std::fabs(VectorDistance3f(m, pts[i]->Position()) - r) > Tolerance) return false;
  Radius = r;
  return true;
}

// Largest means longest outline, not greatest area; open contours are skipped and the earlier one
// wins a tie. The returned spline is still the one in Contours, not a copy.
TSysSpline* LargestContourAround(const TSysSplineList& Contours, const TVector3f& Point) {
  TSysSpline* best = nullptr;
  double bestLength = -1;
  for (TSysSpline* s : Contours) {
    if (!s->GetClosed() || !PointInSplinePolygon(Point, *s)) continue;
    const double length = SplineLength(*s);
    if (length > bestLength) {
      bestLength = length;
      best = s;
    }
  }
  return best;
}

void SplineListExtent(const TSysSplineList& List, const TVector3f& Origin, const TVector3f& Axis, int32_t /*Flag*/,
                      float& MaxValue, float& MinValue) {
  bool any = false;
  MaxValue = 0;
  MinValue = 0;
  for (TSysSpline* s : List)
    for (TSysVertex* v : s->Points()) {
      const float t = VectorDot3f(VectorSub3f(v->Position(), Origin), Axis);
      // The first point sets both limits, so the initial zeros do not widen the range: values -5
      // and -2 give a maximum of -2. An empty list leaves both at zero.
      MaxValue = any ? std::fmax(MaxValue, t) : t;
      MinValue = any ? std::fmin(MinValue, t) : t;
      any = true;
    }
}

TSysSplineList* OffsetContour(const TSysSplineList& Splines, float Offset, float ScaleAtMaxX) {
  if (Splines.SplineCount != 1 || Splines.FirstSpline->PointCount < 1) return nullptr;
  const TSysSpline& source = *Splines.FirstSpline;
  const std::vector<TSysVertex*> pts = Points(source);
  auto* list = new TSysSplineList();
  auto* out = new TSysSpline();
  out->SetClosed(source.GetClosed());
  list->Add(out);
  float xMax = -3.4e38f;
  for (TSysVertex* v : pts) xMax = std::fmax(xMax, v->X);
  const size_t n = pts.size();
  for (size_t i = 0; i < n; ++i) {
    const TVector3f v = pts[i]->Position(), prev = pts[(i + n - 1) % n]->Position(),
                    next = pts[(i + 1) % n]->Position();
    const TVector3f din = VectorNormalize3f(VectorSub3f(v, prev)), dout = VectorNormalize3f(VectorSub3f(next, v));
    // Turns each direction clockwise in the xy plane: (1, 0) becomes (0, -1). For a
    // counterclockwise contour this points outward, so a positive Offset enlarges it.
    const TVector3f nin{din.Y, -din.X, 0}, nout{dout.Y, -dout.X, 0};
    const TVector3f b = VectorNormalize3f(VectorScale3f(VectorAdd3f(nin, nout), 0.5f));
    const float f = std::fmax(VectorProjectionFactor3f(b, nin), VectorProjectionFactor3f(b, nout));
    // A contour that reaches no positive x has nothing to grade by.
    const float e = v.X >= 0 && xMax > 0 ? v.X / xMax * (ScaleAtMaxX - 1) + 1 : 1.0f;
    out->AddPoint(VectorAdd3f(v, VectorScale3f(b, Offset * f * e)));
  }
  return list;
}

// RadiusY comes before RadiusX in the parameters. The start point is not repeated, as the spline
// is closed; an N of zero or less leaves it empty.
void MakeEllipseSpline(TSysSpline* Spline, int32_t N, float RadiusY, float RadiusX) {
  if (!Spline) return;
  Spline->Clear();
  Spline->SetClosed(/*Value=*/true);
  for (int32_t i = 0; i < N; ++i) {
    const double t = 2 * kUtilUnitContoursPi * i / N;
    Spline->AddPoint({float(RadiusX * std::cos(t)), float(RadiusY * std::sin(t)), 0.0f});
  }
}

TSysSpline* MakeDShapeSpline(int32_t N, bool Flat, float Radius, float Ratio) {
  auto* s = new TSysSpline();
  s->SetClosed(/*Value=*/true);
  FillDShape(N, Flat, Radius, Ratio, [&](const TVector3f& p) { s->AddPoint(p); });
  return s;
}

void MakeDShapePolyline(T2DPrimitivePolyLine& Polyline, bool Flat, float Tolerance, float Radius, float Ratio) {
  Polyline.ClearPoints();
  // Outside (0, 2 Radius) the chord height gives no finite point count.
  if (!(Tolerance > 0 && Tolerance < 2 * Radius)) return;
  // The root is half the chord whose height is Tolerance. Radius 10 and Tolerance 1 give a chord
  // of about 8.72, a step of about 0.717 and n of about 9.76, cut to 9 points.
  const double step = std::atan(2 * std::sqrt(double(Tolerance) * (2.0 * Radius - Tolerance)) / Radius);
  const double n = 2 * kUtilUnitContoursPi / step + 1;
  // Keeps the conversion to int32_t in range when a tiny tolerance asks for a huge count; the
  // polyline then stays empty.
  if (!(n < 1e6)) return;
  FillDShape(int32_t(n), Flat, Radius, Ratio, [&](const TVector3f& p) { Polyline.AddPoint(p); });
}

void ProjectSplineOntoPlane(TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                            float& MinDist, float& MaxDist, bool RemoveLoops) {
  MinDist = MaxDist = 0.0f;
  for (TSysVertex* v : Points(Spline)) {
    // Measured before the vertex moves, since afterwards it would be zero. The limits start at
    // zero, so points at 2 and 5 report 0 and 5, not 2 and 5.
    const float d = float(VectorDot3f(PlaneNormal, VectorSub3f(v->Position(), PlanePoint)));
    MinDist = std::fmin(MinDist, d);
    MaxDist = std::fmax(MaxDist, d);
    v->SetPosition(PointProjectOnPlane3f(v->Position(), PlaneNormal, PlanePoint));
  }
  Spline.Invalidate();
  if (RemoveLoops) Spline.RemoveLoops(1.0f);
}

void ProjectSplineListOntoPlane(TSysSplineList& List, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                                float& MinDist, float& MaxDist, bool RemoveLoops) {
  MinDist = MaxDist = 0.0f;
  for (TSysSpline* s : List) {
    // Separate variables are needed because each call resets its outputs, which would lose the
    // limits of earlier splines.
    float lo, hi;
    ProjectSplineOntoPlane(*s, PlanePoint, PlaneNormal, lo, hi, RemoveLoops);
    MinDist = std::fmin(MinDist, lo);
    MaxDist = std::fmax(MaxDist, hi);
  }
}

void SplineCentreAndNormal(const TSysSpline* Spline, TVector3f& Centre, TVector3f& Normal) {
  if (!Spline || Spline->PointCount < 2) return;
  const std::vector<TSysVertex*> pts = Points(*Spline);
  Spline->GetCenter(Centre);
  TVector3f n{0, 0, 0};
  // An open spline has no segment from its last point back to the first.
  const size_t segments = Spline->GetClosed() ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    const TVector3f v = pts[i]->Position(), w = pts[(i + 1) % pts.size()]->Position();
    const TVector3f c = VectorCross3f(VectorSub3f(v, Centre), VectorSub3f(w, Centre));
    // Each triangle with the centre contributes its unit normal weighted by segment length, not by
    // area. A counterclockwise outline in the xy plane around its centre gives +z.
    n = VectorAdd3f(n, VectorScale3f(VectorNormalize3f(c), VectorDistance3f(v, w)));
  }
  Normal = VectorNormalize3f(n);
}

TSysSpline* ResampleSplineOnSurface(const TSysSpline* Spline, TSysModel* Model, bool CopyModel, float Step) {
  if (!Spline || Spline->PointCount < 2 || !Model) return nullptr;
  TSysSpline* s = TSysSpline::CreateCopy(*Spline, CopyModel);
  s->SetSplineParameter(Step);
  TObjectListOf<TSysVertex> samples(false);
  // The samples are taken from the copy's current points, so those are deleted only afterwards,
  // and before the samples are added, so that old and new points do not mix.
  s->BuildOnSurface(Model, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/true);
  while (s->FirstPoint) s->DeleteVertex(s->FirstPoint);
  for (int32_t i = 0; i < samples.Count(); ++i) s->AddVertex(samples.GetItem(i));
  return s;
}

// Splines that cannot be resampled, such as those with fewer than two points, are left out. The
// list is created on the first success, so the result is null rather than empty.
TSysSplineList* ResampleSplineListOnSurface(const TSysSplineList& List, TSysModel* Model, bool CopyModel, float Step) {
  TSysSplineList* out = nullptr;
  for (TSysSpline* s : List)
    if (TSysSpline* r = ResampleSplineOnSurface(s, Model, CopyModel, Step)) {
      if (!out) out = new TSysSplineList();
      out->Add(r);
    }
  return out;
}
