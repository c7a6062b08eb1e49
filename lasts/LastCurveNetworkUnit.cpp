// The heel and centre curves joined into the network of last curves.

#include "lasts/LastCurveNetworkUnit.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SplineJoinUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// The two curves are recognised by these exact names, without the trimming used when curves are
// combined.
const char* const kHeelCurve = "heelCrv";
const char* const kCentreCurve = "centreCrv";
// An end counts as joined only when its nearest crossing lies closer than this.
constexpr float kJoinDistance = 15.0f;
constexpr float kEndCrossingsApart = 0.01f;
constexpr float kMinEndDistance = 0.1f;

bool IsHeelOrCentre(const TSysSpline& S) { return S.Name == kHeelCurve || S.Name == kCentreCurve; }

// The end point with the smaller Y, the last one on equal Y.
TSysVertex* LowerEnd(const TSysSpline& S) { return S.FirstPoint->Y < S.LastPoint->Y ? S.FirstPoint : S.LastPoint; }

// The plane through the curve's lower end fitted to its control points
// (centreCrv's lower end added for heelCrv).
bool CurvePlane(const TSysSplineList& Splines, const TSysSpline& S, TVector3f& Anchor, TVector3f& Normal) {
  // On false the normal must not be used: there were too few points or the fit failed.
  if (S.PointCount < 2) return false;
  Anchor = LowerEnd(S)->Position();
  std::vector<TVector3f> pts;
  for (TSysVertex* v : S.Points()) pts.push_back(v->Position());
  // The extra point draws the heel's plane towards the lower end of the centre curve.
  // StraightenHeelAndCentreCurves works in list order, so the end used is already straightened if
  // centreCrv comes first.
  if (S.Name == kHeelCurve)
    if (const TSysSpline* centre = Splines.FindByName(kCentreCurve); centre && centre->PointCount > 0)
      pts.push_back(LowerEnd(*centre)->Position());
  return FitPlaneThroughPoint(pts, Anchor, Normal) == 0;
}

// Lets a loop remove and delete the curve it is at without losing its place in the list.
std::vector<TSysSpline*> Snapshot(TSysSplineList& Splines) {
  std::vector<TSysSpline*> out;
  for (TSysSpline* s : Splines) out.push_back(s);
  return out;
}

// The nearest crossing of another curve with the plane through an end.
struct TEndCrossing {
  float Distance = 999999;
  TVector3f X{};
  TSysSpline* Other = nullptr;
  TSysVertex* SegmentEnd = nullptr;
};

// Other stays null when no other curve crosses the plane. SegmentEnd is a vertex of that curve and
// is not owned here.
TEndCrossing NearestOtherCrossing(TSysSplineList& Splines, const TSysSpline& S, const TVector3f& End,
                                  const TVector3f& Normal) {
  TEndCrossing best;
  for (TSysSpline* other : Splines) {
    if (other == &S) continue;
    TSysVertex *x = nullptr, *segEnd = nullptr;
    const float d = NearestCrossingOnSpline(End, Normal, *other, x, segEnd);
    // The crossing vertex is a fresh one that must be freed here; only its position is kept.
    std::unique_ptr<TSysVertex> crossing(x);
    if (crossing && d < best.Distance) {
      best = {d, crossing->Position(), other, segEnd};
    }
  }
  return best;
}

// A crossing point inserted into another curve, kept so that the curve can be split there later.
// Copy belongs to the curve, so an entry must go before or together with its vertex.
struct TRemembered {
  TSysVertex* Copy;
  TSysSpline* Curve;
};

}  // namespace

void StraightenHeelAndCentreCurves(TSysSplineList& Splines, TSysModel& Model, float Spacing, TCurveJoinStates* States) {
  if (States) {
    // Each curve gets an entry, so closed curves, which are not counted later, can be told by
    // their 0.
    States->clear();
    for (TSysSpline* s : Splines) (*States)[s] = 0;
  }
  for (TSysSpline* s : Splines) {
    if (!IsHeelOrCentre(*s)) continue;
    TVector3f anchor, normal;
    if (!CurvePlane(Splines, *s, anchor, normal)) continue;
    // The points are moved into the plane first; the section snap then works with the same anchor
    // and normal, and the resampling evens out the spacing last.
    for (TSysVertex* v : s->Points()) {
      TVector3f q;
      ProjectPointOntoPlane(v->Position(), normal, anchor, q);
      v->SetPosition(q);
    }
    SnapSplineToPlaneSection(*s, Model, anchor, normal);
    ResampleSplineByStep(*s, Spacing);
    s->Invalidate();
  }
}

// Joins the ends of the heel and centre curves to the curves they meet, deletes those not joined
// at both ends, then splits closed curves at the joints. A state is 2 for other open curves, -1
// for a heel or centre curve without a plane, and otherwise the number of joined ends. With
// crossings 4 and 20 away only the first counts, so the state is 1 and the curve is deleted.
void BuildLastCurveNetwork(TSysSplineList& Splines, TSysModel& Model, TCurveJoinStates* States) {
  TCurveJoinStates own;
  TCurveJoinStates& states = States ? *States : own;
  StraightenHeelAndCentreCurves(Splines, Model, 0.55f, &states);

  std::vector<TRemembered> remembered;
  for (TSysSpline* s : Snapshot(Splines)) {
    if (s->GetClosed()) continue;
    if (!IsHeelOrCentre(*s)) {
      states[s] = 2;
      continue;
    }
    TVector3f anchor, normal;
    if (!CurvePlane(Splines, *s, anchor, normal)) {
      states[s] = -1;
      continue;
    }
    // Both crossings are found before either end is trimmed, so that they can be compared with
    // each other.
    const TEndCrossing ends[2] = {NearestOtherCrossing(Splines, *s, s->FirstPoint->Position(), normal),
                                  NearestOtherCrossing(Splines, *s, s->LastPoint->Position(), normal)};
    // When both ends find the same spot, neither is joined; the state stays 0 and the curve is
    // deleted below.
    const bool apart = ends[0].Other == nullptr || ends[1].Other == nullptr ||
                       VectorDistance3f(ends[0].X, ends[1].X) > kEndCrossingsApart;
    for (int32_t e = 0; e < 2; ++e) {
      const TEndCrossing& c = ends[e];
      if (c.Other == nullptr || !(c.Distance < kJoinDistance) || !apart) continue;
      // At an end segment of an open curve the end only counts as joined: nothing is trimmed and
      // no point is inserted.
      const bool atOwnEnd = c.SegmentEnd == c.Other->FirstPoint || c.SegmentEnd == c.Other->LastPoint;
      if (c.Other->GetClosed() || !atOwnEnd) {
        TrimSplineAtPoint(*s, c.X);
        // Copies this curve received may have gone with the trimmed points.
        std::erase_if(remembered, [&](const TRemembered& r) { return r.Curve == s && !s->Contains(r.Copy); });
        if (e == 0)
          s->InsertPointFirst(c.X);
        else
          s->AddPoint(c.X);
        // Each curve needs its own vertex at the joint, because a vertex carries the links of a
        // single curve.
        auto* copy = new TSysVertex(c.X);
        InsertPointIntoSpline(copy, c.SegmentEnd, *c.Other);
        remembered.push_back({copy, c.Other});
      }
      ++states[s];
    }
  }

  bool removed = false;
  for (TSysSpline* s : Snapshot(Splines)) {
    if (!IsHeelOrCentre(*s)) continue;
    const bool endsApart =
        s->PointCount >= 2 && VectorDistance3f(s->FirstPoint->Position(), s->LastPoint->Position()) >= kMinEndDistance;
    // A closed heel or centre curve was skipped above with state 0, so it goes here too, as does
    // one whose ends lie within 0.1 of each other.
    if (states[s] != 2 || !endsApart) {
      // The entries and the state go before the curve, so neither keeps a pointer to freed memory.
      std::erase_if(remembered, [&](const TRemembered& r) { return r.Curve == s; });
      states.erase(s);
      Splines.Remove(s);
      delete s;
      removed = true;
    } else {
      RefineCurveOnModel(Model, *s, 1.0f, 0.1f);
    }
  }

  // Splitting is done only when each heel and centre curve has survived; otherwise the closed
  // curves stay whole.
  if (!removed) {
    for (const TRemembered& r : remembered) {
      TSysSpline* holder = nullptr;
      // The curve is looked up afresh because an earlier split may have moved the copy to another
      // part.
      for (TSysSpline* s : Splines)
        if (s->Contains(r.Copy)) {
          holder = s;
          break;
        }
      if (holder == nullptr) continue;
      // Parts split off a closed curve are not in the map: state 0 too.
      auto st = states.find(holder);
      if (st != states.end() && st->second != 0) continue;
      // A copy already at the end of an open part leaves nothing to divide.
      if (!holder->GetClosed() && (r.Copy == holder->FirstPoint || r.Copy == holder->LastPoint)) continue;
      Splines.SplitAt(holder, r.Copy);
    }
  }
  ProjectSplinesOntoModel(Splines, Model);
}

void CreateMissingCentreAndHeelCurves(TSysSplineList& Splines, TSysModel& Model, const TSysSpline& CurveA,
                                      const TSysSpline& CurveB) {
  // Takes the crossings of both curves with the plane Z = 0 nearest to the reference and projects
  // the chord between them onto the model along dir. The far reference picks the side: X = 10000
  // for the centre curve, -10000 for the heel.
  auto make = [&](const char* name, const TVector3f& reference, const TVector3f& dir) {
    const TVector3f origin{0, 0, 0}, normal{0, 0, 1};
    TVector3f a, b;
    NearestSplinePlaneCrossing(CurveA, origin, normal, reference, a);
    NearestSplinePlaneCrossing(CurveB, origin, normal, reference, b);
    auto curve = std::make_unique<TSysSpline>();
    // The step accumulates in single precision, as the stored curves were
    // made: 101 samples, the last just below 1.
    for (float t = 0; t < 1.0f; t += 0.01f) {
      // The chord runs from CurveB's crossing at t = 0 towards CurveA's; at t = 0.25 the point is
      // a quarter a and three quarters b.
      const TVector3f p = VectorAdd3f(VectorScale3f(a, t), VectorScale3f(b, 1.0f - t));
      TVector3f hit;
      // The ray starts 400 before the chord point, so surface lying that far in front of it is
      // still met. A ray that misses adds no point, so the curve can have fewer points than
      // samples.
      if (IntersectRayWithModel(Model, VectorSub3f(p, VectorScale3f(dir, 400.0f)), dir, hit)) curve->AddPoint(hit);
    }
    curve->UpdateLength(&Model);
    curve->Name = name;
    Splines.Add(curve.release());
  };
  if (Splines.FindByName(kCentreCurve) == nullptr) make(kCentreCurve, {10000, 0, 0}, {0, -1, 0});
  if (Splines.FindByName(kHeelCurve) == nullptr) make(kHeelCurve, {-10000, 0, 0}, {1, 0, 0});
}

// Halves long segments, with each new point taken from the surface. On flat surface a segment of 3
// with MinLength 1 becomes two of 1.5, then four of 0.75, and the third pass inserts nothing and
// ends the loop. The pass limit is needed because a point moved onto the surface can leave halves
// that are still too long.
void RefineCurveOnModel(TSysModel& Model, TSysSpline& Curve, float MinLength, float MinGap) {
  TVector3f ctr = Model.Facets.GetCenter();
  ctr.Z = 0;
  for (int32_t pass = 0; pass < kRefineCurveMaxPasses; ++pass) {
    bool inserted = false;
    for (TSysVertex* v = Curve.FirstPoint; v && v->Next;) {
      TSysVertex* w = v->Next;
      if (VectorDistance3f(v->Position(), w->Position()) > MinLength) {
        const TVector3f m = VectorScale3f(VectorAdd3f(v->Position(), w->Position()), 0.5f);
        const TVector3f d = VectorNormalize3f(VectorSub3f(ctr, m));
        TVector3f q;
        // The ray runs from 50 outside the midpoint towards the model's centre at Z = 0. The gap
        // test keeps a hit that falls almost on w from becoming a near duplicate of it.
        if (IntersectRayWithModel(Model, VectorSub3f(m, VectorScale3f(d, 50.0f)), d, q) &&
            VectorDistance3f(w->Position(), q) > MinGap) {
          Curve.InsertPointAfter(v, q);
          inserted = true;
        }
      }
      // Steps past the inserted point, so its two halves are tested in the next pass only.
      v = w;
    }
    if (!inserted) break;
  }
}
