// Combining the named curves of two lasts across the blend band.

#include "lasts/LastCurveCombineUnit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "lasts/LastCombineBlendUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"

namespace {

// Blanks are all characters up to and including the space, so tabs and control characters go too.
// The unsigned cast keeps bytes above 127 from comparing as negative where char is signed, which
// would trim accented letters at the ends. A name of blanks only gives an empty string, which
// CombineLastCurves treats as no name.
std::string TrimmedCurveName(const std::string& Name) {
  size_t a = 0, b = Name.size();
  while (a < b && static_cast<unsigned char>(Name[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(Name[b - 1]) <= ' ') --b;
  return Name.substr(a, b - a);
}

// A copy of the spline's name and settings without control points, open.
TSysSpline* EmptyCurvePiece(const TSysSpline& Spline) {
  TSysSpline* p = TSysSpline::CreateCopy(Spline, /*CopyModel=*/false);
  p->Clear();
  // The copy carries the curve's closed flag, which would link the two ends of a cut run;
  // CutCurveBy sets it again where it returns a whole closed curve.
  p->SetClosed(false);
  return p;
}

std::vector<TVector3f> CurvePoints(const TSysSpline& Spline) {
  std::vector<TVector3f> pts;
  pts.reserve(size_t(std::max(Spline.PointCount, 0)));
  for (TSysVertex* v : Spline.Points()) pts.push_back(v->Position());
  return pts;
}

// The piece leaves the list before it is deleted, so the list does not link to freed memory.
void FreeCurvePiece(TSysSplineList& List, TSysSpline* Piece) {
  List.Remove(Piece);
  delete Piece;
}

// Walks the control points once and collects each run of inside points as a piece, with a crossing
// where the run enters or leaves. Open points outside, inside, inside, outside give one piece of
// four points: crossing, the two inside points, crossing. The closing segment of a closed curve is
// not part of the walk and is handled after it. A spline without points gives an empty list.
template <class Inside>
std::unique_ptr<TSysSplineList> CutCurveBy(const TSysSpline& Spline, const T2DPrimitivePolyLine& Boundary,
                                           Inside&& IsInside) {
  auto result = std::make_unique<TSysSplineList>();
  const std::vector<TVector3f> pts = CurvePoints(Spline);
  if (pts.empty()) return result;
  const bool firstInside = IsInside(pts.front());
  TSysSpline* current = nullptr;
  for (size_t i = 0; i < pts.size(); ++i) {
    if (IsInside(pts[i])) {
      if (current == nullptr) {
        current = EmptyCurvePiece(Spline);
        result->Add(current);
        // A run that begins at the first point has no segment before it in the walk; on a closed
        // curve its start is completed after the loop.
        if (i > 0) current->AddPoint(BoundaryCrossing(pts[i - 1], pts[i], Boundary));
      }
      current->AddPoint(pts[i]);
    } else if (current) {
      // The last point added is still pts[i - 1], so this is the segment that leaves the side. The
      // crossing nearest to the outside point is taken, or that point itself when the segment
      // misses the boundary.
      current->AddPoint(BoundaryCrossing(current->LastPoint->Position(), pts[i], Boundary));
      current = nullptr;
    }
  }
  if (pts.size() > 1 && Spline.GetClosed()) {
    const bool lastInside = IsInside(pts.back());
    // With both ends inside, a single run means that no point was outside, so only two or more
    // runs need joining.
    if (firstInside && lastInside) {
      // The run through the closing segment: the last run leads into the
      // first one, so that the piece ends at its two crossings.
      if (result->SplineCount > 1) {
        TSysSpline* first = result->FirstSpline;
        TSysSpline* last = result->LastSpline;
        const std::vector<TVector3f> tail = CurvePoints(*last);
        // Inserted from its end backwards, the tail keeps its order in front of the first run.
        // With points 0, 1 and 3 inside and 2 outside, the runs "0, 1, crossing" and "crossing, 3"
        // become "crossing, 3, 0, 1, crossing".
        for (auto it = tail.rbegin(); it != tail.rend(); ++it) first->InsertPointFirst(*it);
        FreeCurvePiece(*result, last);
      }
    } else if (firstInside) {
      TSysSpline* first = result->FirstSpline;
      // The closing segment enters the side at the first point, so its crossing becomes the start
      // of the first piece; in the mirror case below it becomes the end of the last piece.
      first->InsertPointFirst(BoundaryCrossing(pts.back(), pts.front(), Boundary));
    } else if (lastInside) {
      TSysSpline* last = result->LastSpline;
      last->AddPoint(BoundaryCrossing(pts.front(), pts.back(), Boundary));
    }
  }
  if (result->SplineCount == 1 && result->FirstSpline->PointCount == Spline.PointCount)
    result->FirstSpline->SetClosed(Spline.GetClosed());
  return result;
}

// Appends (AtEnd) or prepends O's points in the given order, skipping a
// point within 0.1 of the end being extended.
void ExtendCurvePiece(TSysSpline& H, const std::vector<TVector3f>& Points, bool AtEnd) {
  // The end is read anew for each point, so the 0.1 is measured from the last point taken and
  // close neighbours within the list are thinned too. Prepending p and then q gives q, p, H, so
  // the caller must pass the point that goes next to H first.
  for (const TVector3f& p : Points) {
    const TSysVertex* end = AtEnd ? H.LastPoint : H.FirstPoint;
    if (end && VectorDistance3f(end->Position(), p) < 0.1f) continue;
    if (AtEnd)
      H.AddPoint(p);
    else
      H.InsertPointFirst(p);
  }
}

// The band piece P moved towards its matching toe piece Q by the band's
// weight, its interior points onto the body's surface.
void BlendCurvePiece(TSysSpline& P, const TSysSpline& Q, TSysModel& Body, const TLastBlendArea& Area) {
  // A body without facets has no surface to project onto; the points then keep their blended
  // positions.
  TFacetSearchCubeAbstract* cube = Body.Facets.Count > 0 ? Body.Facets.GetSearchCube() : nullptr;
  for (TSysVertex* h : P.Points()) {
    const TVector3f hp = h->Position();
    const TSysVertex* i = NearestSplineVertex(hp, Q);
    if (i == nullptr) continue;
    const TVector3f ip = i->Position();
    const TVector3f m = VectorScale3f(VectorAdd3f(hp, ip), 0.5f);
    // The weight is 0 at the first boundary and 1 at the second, measured midway between the two
    // points. With the middle 1 from the first and 3 from the second, s is 0.25 and the point goes
    // about 0.146 of the way to the toe's.
    const float w = LastBlendWeight(DistanceToPolyLine(m, *Area.First), DistanceToPolyLine(m, *Area.Second));
    TVector3f x = VectorAdd3f(hp, VectorScale3f(VectorSub3f(ip, hp), w));
    if (cube && h != P.FirstPoint && h != P.LastPoint) {
      TSysFacet* f = nullptr;
      TVector3f s;
      cube->FindClosest(x, f, s, 1e20f);
      if (f) x = s;
    }
    h->SetPosition(x);
  }
  P.Invalidate();
}

}  // namespace

// Tests every boundary segment and keeps the crossing with the smallest XY distance to B, so when
// the boundary crosses A-B several times, swapping A and B can change the result.
TVector3f BoundaryCrossing(const TVector3f& A, const TVector3f& B, const T2DPrimitivePolyLine& Boundary) {
  const std::vector<TVector3f>& pts = Boundary.Points();
  const TVector2f a{A.X, A.Y}, b{B.X, B.Y};
  float best = 1e6f;
  TVector3f crossing = B;
  for (size_t k = 0; k + 1 < pts.size(); ++k) {
    TVector2f x;
    if (!IntersectSegments2D({pts[k].X, pts[k].Y}, {pts[k + 1].X, pts[k + 1].Y}, a, b, x, 0)) continue;
    const float d = std::hypot(x.X - B.X, x.Y - B.Y);
    // The negated comparison also skips a distance that is not a number.
    if (!(d < best)) continue;
    best = d;
    // The height at the crossing from its place along A-B: the boundary is a
    // side-view line and says nothing of Z.
    const float len = std::hypot(b.X - a.X, b.Y - a.Y);
    // With A.Z = 0, B.Z = 4 and the crossing halfway along A-B, t is 0.5 and the height 2. When A
    // and B share one XY spot there is no share to measure, and B's height is used.
    const float t = len > 0 ? std::hypot(x.X - a.X, x.Y - a.Y) / len : 1.0f;
    crossing = {x.X, x.Y, A.Z + (B.Z - A.Z) * t};
  }
  return best > 1e5f ? B : crossing;
}

std::unique_ptr<TSysSplineList> CutSplineKeep(const TSysSpline& Spline, const T2DPrimitivePolyLine& Boundary, float Max,
                                              float Min, const TMatrix4x4f& Frame) {
  return CutCurveBy(Spline, Boundary, [&](const TVector3f& P) { return IsOnKeepSide(P, Boundary, Max, Min, Frame); });
}

std::unique_ptr<TSysSplineList> CutSplineOther(const TSysSpline& Spline, const T2DPrimitivePolyLine& Boundary,
                                               float Max, float Min, const TMatrix4x4f& Frame) {
  return CutCurveBy(Spline, Boundary, [&](const TVector3f& P) { return !IsOnKeepSide(P, Boundary, Max, Min, Frame); });
}

TSysSpline* FindMatchingPiece(const TSysSpline& Piece, const TSysSplineList& List) {
  TSysSpline* best = nullptr;
  float bestScore = 1e6f;
  if (Piece.PointCount == 0) return nullptr;
  for (TSysSpline* q : List) {
    if (q == &Piece || q->PointCount == 0) continue;
    double sum = 0;
    for (TSysVertex* h : Piece.Points()) sum += std::sqrt(NearestSplineVertexSqrDistance(*q, h->Position()));
    // The count is the candidate's, not the piece's: a sum of 20 scores 2 against a candidate of
    // 10 points and 1 against one of 20, which wins.
    const float score = float(sum / q->PointCount);
    if (score < bestScore) {
      bestScore = score;
      best = q;
    }
  }
  return best;
}

TSysSpline* FindNearestPiece(const TSysSpline& Spline, const TSysSplineList& List) {
  if (Spline.PointCount == 0) return nullptr;
  const TVector3f hf = Spline.FirstPoint->Position(), hl = Spline.LastPoint->Position();
  TSysSpline* best = nullptr;
  float bestDistance = 1e6f;
  for (TSysSpline* o : List) {
    if (o->PointCount == 0) continue;
    const TVector3f of = o->FirstPoint->Position(), ol = o->LastPoint->Position();
    // All four pairings of ends are compared because two pieces of one curve may run in opposite
    // directions.
    const float d = std::min(std::min(VectorDistance3f(hf, of), VectorDistance3f(hl, of)),
                             std::min(VectorDistance3f(hf, ol), VectorDistance3f(hl, ol)));
    if (d < bestDistance) {
      bestDistance = d;
      best = o;
    }
  }
  return best;
}

void CombineLastCurves(TSysModel& Body, TSysModel& Toe, const TLastBlendArea& Area) {
  const T2DPrimitivePolyLine& first = *Area.First;
  const T2DPrimitivePolyLine& second = *Area.Second;
  auto result = std::make_unique<TSysSplineList>();
  for (TSysSpline* s1 : *Body.Splines) {
    // Done before the name test, so an unnamed curve still keeps its part on the body side and
    // only goes without a band piece.
    result->AddList(*CutSplineKeep(*s1, first, Area.Max1, Area.Min1, Area.Frame));
    const std::string name = TrimmedCurveName(s1->Name);
    if (name.empty()) continue;
    const TSysSpline* s2 = nullptr;
    for (TSysSpline* s : *Toe.Splines)
      if (TrimmedCurveName(s->Name) == name) {
        s2 = s;
        break;
      }
    if (s2 == nullptr) continue;
    TSysSplineList toeBand;
    // The band is the negative side of the first boundary and the positive side of the second,
    // hence two cuts in a row, for the toe's curve here and the body's below.
    const auto toeOther = CutSplineOther(*s2, first, Area.Max1, Area.Min1, Area.Frame);
    for (TSysSpline* piece : *toeOther)
      toeBand.AddList(*CutSplineKeep(*piece, second, Area.Max2, Area.Min2, Area.Frame));
    const auto bodyOther = CutSplineOther(*s1, first, Area.Max1, Area.Min1, Area.Frame);
    for (TSysSpline* piece : *bodyOther) {
      auto band = CutSplineKeep(*piece, second, Area.Max2, Area.Min2, Area.Frame);
      for (TSysSpline* p = band->FirstSpline; p;) {
        // Taken before the piece moves to the result, because moving it between lists changes its
        // links. A piece without a match stays in the band list and does not reach the result.
        TSysSpline* next = p->NextSpline;
        if (const TSysSpline* q = FindMatchingPiece(*p, toeBand)) {
          BlendCurvePiece(*p, *q, Body, Area);
          band->Remove(p);
          result->Add(p);
        }
        p = next;
      }
    }
  }
  for (TSysSpline* s2 : *Toe.Splines) result->AddList(*CutSplineOther(*s2, second, Area.Max2, Area.Min2, Area.Frame));

  // The pieces of one name joined, the nearest ends first.
  for (TSysSpline* h = result->FirstSpline; h; h = h->NextSpline) {
    const std::string name = TrimmedCurveName(h->Name);
    if (name.empty()) continue;
    TSysSplineList same;
    for (TSysSpline* s = h->NextSpline; s;) {
      TSysSpline* next = s->NextSpline;
      if (TrimmedCurveName(s->Name) == name) {
        result->Remove(s);
        same.Add(s);
      }
      s = next;
    }
    while (same.SplineCount > 0) {
      // Searched again after each join because h's ends have moved: a body piece can first take
      // the band piece at its end and then the toe piece beyond that.
      TSysSpline* o = FindNearestPiece(*h, same);
      // This exit also covers an h without points, so the end points read below exist.
      if (o == nullptr) break;
      const TVector3f hf = h->FirstPoint->Position(), hl = h->LastPoint->Position();
      const TVector3f of = o->FirstPoint->Position(), ol = o->LastPoint->Position();
      const float d[4] = {VectorDistance3f(hl, of), VectorDistance3f(hl, ol), VectorDistance3f(hf, of),
                          VectorDistance3f(hf, ol)};
      int k = 0;
      // Pairings 0 and 1 extend h at its last point, 2 and 3 at its first; on equal distances the
      // lower index wins. For the odd ones the near end of o is its last point, so its points are
      // reversed to start there.
      for (int j = 1; j < 4; ++j)
        if (d[j] < d[k]) k = j;
      std::vector<TVector3f> pts = CurvePoints(*o);
      if (k == 1 || k == 3) std::reverse(pts.begin(), pts.end());
      ExtendCurvePiece(*h, pts, /*AtEnd=*/k < 2);
      h->Invalidate();
      FreeCurvePiece(same, o);
    }
    // Pieces without points that the join could not place are dropped with
    // the list.
  }
  // Replaced only now, since the loops above still read the body's old curves.
  Body.Splines = std::move(result);
}
