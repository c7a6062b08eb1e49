// Cutting control polygons by planes and by closed outlines, and the
// point-in-polygon, crossing and area tests in the xy-plane they rest on.

#include <cmath>
#include <memory>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/math/wySegment2DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

constexpr float kOnPlane = 1e-6f;
// Points closer than this to a crossing stand for it; the square of 1e-7.
constexpr double kSameCrossingSqr = 1e-14;
// A closed spline's pieces meet across its start within 1e-6.
constexpr double kJoinSqr = 1e-12;

double UtilUnitSplineCutSqrDistance(const TVector3f& a, const TVector3f& b) {
  const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}

// The crossing of A-B and C-D in xy as the parameter T along A-B. Boxes
// that only touch count as apart, so a crossing at a shared end is not one.
bool CrossingParamXY(const TVector3f& a, const TVector3f& b, const TVector3f& c, const TVector3f& d, double& t) {
  if (std::fmin(a.X, b.X) >= std::fmax(c.X, d.X) || std::fmin(c.X, d.X) >= std::fmax(a.X, b.X)) return false;
  if (std::fmin(a.Y, b.Y) >= std::fmax(c.Y, d.Y) || std::fmin(c.Y, d.Y) >= std::fmax(a.Y, b.Y)) return false;
  return SegmentIntersect2d({a.X, a.Y}, {b.X, b.Y}, {c.X, c.Y}, {d.X, d.Y}, t, 0);
}

TVector3f Lerp(const TVector3f& a, const TVector3f& b, double t) {
  return {static_cast<float>(a.X + (double(b.X) - a.X) * t), static_cast<float>(a.Y + (double(b.Y) - a.Y) * t),
          static_cast<float>(a.Z + (double(b.Z) - a.Z) * t)};
}

// Calls F(u, v) for every segment of the polygon, a closed spline's closing
// segment first; answers true as soon as F does.
template <class F>
bool AnySegment(const TSysSpline& s, F&& f) {
  if (s.FirstPoint == nullptr) return false;
  if (s.GetClosed() && f(s.LastPoint->Position(), s.FirstPoint->Position())) return true;
  for (const TSysVertex* v = s.FirstPoint; v->Next; v = v->Next)
    if (f(v->Position(), v->Next->Position())) return true;
  return false;
}

// Unlinks the first point of From and appends the same vertex to To.
void MoveFirstPoint(TSysSpline& From, TSysSpline& To) {
  TSysVertex* v = From.FirstPoint;
  From.UnlinkVertex(v);
  To.AddVertex(v);
}

}  // namespace

TSysSplineList* CutSplineByPlane(const TSysSpline& Spline, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  auto result = std::make_unique<TSysSplineList>();
  std::unique_ptr<TSysSpline> w(TSysSpline::CreateCopy(Spline, /*CopyModel=*/false));
  const bool closed = w->GetClosed();
  if (closed) {
    w->SetClosed(/*Value=*/false);
    if (w->FirstPoint) w->AddPoint(w->FirstPoint->Position());
  }
  auto dist = [&](const TSysVertex* v) { return PointPlaneDistance3f(v->Position(), PlaneNormal, PlanePoint); };
  // The second point's distance; only read while W has two points.
  auto second = [&] { return w->PointCount >= 2 ? dist(w->FirstPoint->Next) : 0.0f; };

  while (w->PointCount >= 2) {
    float d0 = dist(w->FirstPoint), d1 = second();
    while (w->PointCount >= 2 && d0 <= kOnPlane && d1 <= kOnPlane) {
      w->DeleteVertex(w->FirstPoint);
      d0 = d1;
      d1 = second();
    }
    if (w->PointCount >= 2 && d0 < -kOnPlane) {
      TVector3f x;
      if (SegmentPlaneIntersect3f(w->FirstPoint->Position(), w->FirstPoint->Next->Position(), PlanePoint, PlaneNormal,
                                  x)) {
        w->FirstPoint->SetPosition(x);
        d0 = 0;
      }
    }
    if (w->PointCount == 1 && d0 <= kOnPlane) w->DeleteVertex(w->FirstPoint);
    if (w->PointCount == 0) break;

    auto piece = std::make_unique<TSysSpline>();
    piece->SetSplineType(w->GetSplineType());
    do {
      MoveFirstPoint(*w, *piece);
      d0 = d1;
      d1 = second();
    } while (w->FirstPoint && d0 > kOnPlane);
    if (w->FirstPoint) {
      // A point on the plane is shared with the next piece; past it the
      // piece ends at the crossing.
      if (d0 >= -kOnPlane) {
        piece->AddPoint(w->FirstPoint->Position());
      } else {
        TVector3f x;
        if (SegmentPlaneIntersect3f(piece->LastPoint->Position(), w->FirstPoint->Position(), PlanePoint, PlaneNormal,
                                    x))
          piece->AddPoint(x);
      }
    }
    result->Add(piece.release());
  }

  TSysSpline* first = result->FirstSpline;
  TSysSpline* last = result->LastSpline;
  if (closed && first && first->FirstPoint && last->LastPoint &&
      UtilUnitSplineCutSqrDistance(first->FirstPoint->Position(), last->LastPoint->Position()) < kJoinSqr) {
    first->DeleteVertex(first->FirstPoint);
    if (first == last) {
      first->SetClosed(/*Value=*/true);
    } else {
      AppendSplineVertices(*last, *first, /*Move=*/true);
      result->Remove(first);
      delete first;
    }
  }
  for (TSysSpline* s : *result) s->Invalidate();
  return result.release();
}

void CutSplineListByPlane(TSysSplineList& List, const TVector3f& PlanePoint, const TVector3f& PlaneNormal) {
  TSysSplineList old;
  old.AddList(List);
  for (TSysSpline* s : old) {
    std::unique_ptr<TSysSplineList> pieces(CutSplineByPlane(*s, PlanePoint, PlaneNormal));
    List.AddList(*pieces);
  }
}

void InsertSplineCrossings(TSysSpline& Spline, const TVector3f& A, const TVector3f& B) {
  const bool closed = Spline.GetClosed() && Spline.FirstPoint;
  if (closed) Spline.AddPoint(Spline.FirstPoint->Position());
  for (TSysVertex* v = Spline.FirstPoint; v && v->Next;) {
    TSysVertex* next = v->Next;
    double t;
    if (CrossingParamXY(v->Position(), next->Position(), A, B, t)) {
      // z along the spline's own segment: a 3-D spline keeps its course.
      const TVector3f x = Lerp(v->Position(), next->Position(), t);
      if (UtilUnitSplineCutSqrDistance(x, v->Position()) > kSameCrossingSqr &&
          UtilUnitSplineCutSqrDistance(x, next->Position()) > kSameCrossingSqr)
        Spline.InsertPointAfter(v, x);
    }
    v = next;
  }
  if (closed) Spline.DeleteVertex(Spline.LastPoint);
  Spline.Invalidate();
}

void SplitSplineAtSegment(TSysSpline& Spline, const TVector2f& A, const TVector2f& B) {
  InsertSplineCrossings(Spline, {A.X, A.Y, 0}, {B.X, B.Y, 0});
}

namespace {

// Inserts C where it lies on a segment of the spline (within 1e-7 in xy,
// not at a point), z along the segment.
void InsertPointOnSegments(TSysSpline& Spline, const TVector3f& C) {
  for (TSysVertex* v = Spline.FirstPoint; v && v->Next; v = v->Next) {
    const TVector3f a = v->Position(), b = v->Next->Position();
    const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, len2 = dx * dx + dy * dy;
    if (len2 <= kSameCrossingSqr) continue;
    const double t = ((double(C.X) - a.X) * dx + (double(C.Y) - a.Y) * dy) / len2;
    if (!(t > 0 && t < 1)) continue;
    const TVector3f x = Lerp(a, b, t);
    const double ex = double(x.X) - C.X, ey = double(x.Y) - C.Y;
    if (ex * ex + ey * ey > kSameCrossingSqr) continue;
    if (UtilUnitSplineCutSqrDistance(x, a) > kSameCrossingSqr && UtilUnitSplineCutSqrDistance(x, b) > kSameCrossingSqr)
      Spline.InsertPointAfter(v, x);
    return;
  }
}

}  // namespace

TSysSplineList* CutSplineBySpline(const TSysSpline& Spline, const TSysSpline& Cutter) {
  auto result = std::make_unique<TSysSplineList>();
  // No point lies inside such a cutter.
  if (!Cutter.GetClosed() || Cutter.PointCount < 3) return result.release();
  std::unique_ptr<TSysSpline> w(TSysSpline::CreateCopy(Spline, /*CopyModel=*/false));
  for (const TSysVertex* v : Cutter.Points()) {
    const TSysVertex* n = v->Next ? v->Next : Cutter.FirstPoint;
    InsertSplineCrossings(*w, v->Position(), n->Position());
  }
  // A cutter corner on the spline is no crossing to the segment test (the
  // boxes only touch there), yet the spline enters or leaves at it.
  for (const TSysVertex* v : Cutter.Points()) InsertPointOnSegments(*w, v->Position());
  // Between inserted crossings a segment lies wholly in or out, so its
  // midpoint decides.
  std::unique_ptr<TSysSpline> piece;
  for (const TSysVertex* p = w->FirstPoint; p && p->Next; p = p->Next) {
    const TSysVertex* q = p->Next;
    const TVector3f m = VectorScale3f(VectorAdd3f(p->Position(), q->Position()), 0.5f);
    if (PointInSplinePolygon(m, Cutter)) {
      if (!piece) {
        piece = std::make_unique<TSysSpline>();
        piece->AddPoint(p->Position());
      }
      piece->AddPoint(q->Position());
    } else if (piece) {
      result->Add(piece.release());
    }
  }
  if (piece) result->Add(piece.release());
  return result.release();
}

void CutSplineListBySpline(TSysSplineList& List, const TSysSpline& Cutter) {
  TSysSplineList old;
  old.AddList(List);
  for (TSysSpline* s : old) {
    std::unique_ptr<TSysSplineList> pieces(CutSplineBySpline(*s, Cutter));
    List.AddList(*pieces);
  }
}

bool PointInSplinePolygon(const TVector3f& P, const TSysSpline& Spline) {
  if (!Spline.GetClosed() || Spline.PointCount < 3) return false;
  const double px = P.X, py = P.Y;
  int32_t crossings = 0;
  const TSysVertex* u = Spline.LastPoint;
  for (const TSysVertex* v = Spline.FirstPoint; v; u = v, v = v->Next) {
    const double ux = u->X, uy = u->Y, vx = v->X, vy = v->Y;
    // Half-open in y: a vertex at P's height belongs to the edges above it,
    // so a vertex where the outline turns back counts twice or not at all.
    if (!((uy <= py && py < vy) || (vy <= py && py < uy))) continue;
    if (ux > px && vx > px) {
      ++crossings;
    } else if ((ux >= px || vx >= px) && std::fabs(uy - vy) > 1e-6) {
      const double x = ux + (py - uy) * (vx - ux) / (vy - uy);
      if (px < x) ++crossings;
    }
  }
  return crossings % 2 == 1;
}

bool PointInSplineRegion(const TVector3f& P, const TSysSplineList& List) {
  bool inside = false;
  for (const TSysSpline* s : List) inside ^= PointInSplinePolygon(P, *s);
  return inside;
}

bool SegmentIntersectionXY(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D,
                           TVector2f& X) {
  double t;
  if (!CrossingParamXY(A, B, C, D, t)) return false;
  const TVector3f x = Lerp(A, B, t);
  X = {x.X, x.Y};
  return true;
}

bool SegmentsCrossXY(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D) {
  double t;
  return CrossingParamXY(A, B, C, D, t);
}

bool SplinesCrossXY(const TSysSpline& S1, const TSysSpline& S2) {
  if (S1.PointCount < 2) return false;
  return AnySegment(S1, [&](const TVector3f& a, const TVector3f& b) {
    return AnySegment(S2, [&](const TVector3f& c, const TVector3f& d) { return SegmentsCrossXY(a, b, c, d); });
  });
}

bool SplineListsOverlapXY(const TSysSplineList& L1, const TSysSplineList& L2) {
  for (const TSysSpline* s : L1) {
    if (s->FirstPoint == nullptr) continue;
    if (PointInSplineRegion(s->FirstPoint->Position(), L2)) return true;
    break;
  }
  for (const TSysSpline* s1 : L1)
    for (const TSysSpline* s2 : L2)
      if (SplinesCrossXY(*s1, *s2)) return true;
  return false;
}

float SplineSignedAreaXY(const TSysSpline& Spline) {
  if (Spline.FirstPoint == nullptr) return 0;
  double sum = 0;
  const TSysVertex* u = Spline.LastPoint;
  for (const TSysVertex* v : Spline.Points()) {
    sum += double(u->X) * v->Y - double(u->Y) * v->X;
    u = v;
  }
  return static_cast<float>(sum / 2);
}

bool IsSplineCounterClockwiseXY(const TSysSpline& Spline) { return SplineSignedAreaXY(Spline) > 0; }
