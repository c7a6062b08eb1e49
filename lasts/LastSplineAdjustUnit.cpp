/*
 * Edits the curves of a last in place and finds which of their end points lie together. The steps
 * are tied by curve names: NameLastCurves writes six names from the curve centres, and
 * JoinLastCurveCorners looks the curves up by those names, so naming has to come first. Spike
 * removal and smoothing look only at a point and its two neighbours and need no names.
 * BuildConnectionGroups changes nothing and hands back pointers to vertices the curves still own,
 * so deleting points afterwards leaves its groups stale.
 */
#include "lasts/LastSplineAdjustUnit.h"

#include <algorithm>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

TVector3f LastSplineAdjustCentre(const TSysSpline& s) {
  TVector3f c{};
  s.GetCenter(c);
  return c;
}

// Deletes at most one point per call, because the collected pointers and the neighbour relations
// are out of date after a deletion; RemoveSpikes calls again for a fresh walk.
bool LastSplineAdjustRemoveOneSpike(TSysSpline& s, float threshold) {
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : s.Points()) points.push_back(v);
  const size_t n = points.size();
  const bool closed = s.GetClosed();
  for (size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i + 1 == n)) continue;
    const TVector3f p = points[i]->Position();
    const TVector3f a = VectorSub3f(points[(i + n - 1) % n]->Position(), p);
    const TVector3f b = VectorSub3f(points[(i + 1) % n]->Position(), p);
    const float la = VectorLength3f(a), lb = VectorLength3f(b);
    // A neighbour at the same place has no direction, and dividing by its zero length would spoil
    // the test, so such a point is passed over.
    if (la <= 0 || lb <= 0) continue;
    // The dot product is -1 on a straight run, 0 at a right angle and near 1 where the curve folds
    // back. With neighbours at (10,0) and (10,1) from a point at the origin it is 100 / (10 *
    // 10.05), about 0.995, so a threshold of 0.9 deletes the point.
    if (VectorDot3f(a, b) / (la * lb) >= threshold) {
      s.DeleteVertex(points[i]);
      s.Invalidate();
      return true;
    }
  }
  return false;
}

void LastSplineAdjustOrder(TSysSpline& s, bool firstGreater, float (*key)(const TVector3f&)) {
  const float first = key(s.FirstPoint->Position()), last = key(s.LastPoint->Position());
  // Equal keys leave the direction as it is.
  if (firstGreater ? first < last : first > last) s.Reverse();
}

float LastSplineAdjustX(const TVector3f& p) { return p.X; }
float LastSplineAdjustY(const TVector3f& p) { return p.Y; }

}  // namespace

void SmoothLastCurve(TSysSpline& Spline, float Factor, int Rounds) {
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : Spline.Points()) points.push_back(v);
  const size_t n = points.size();
  if (n < 3) return;
  const bool closed = Spline.GetClosed();
  for (int round = 0; round < Rounds; ++round) {
    // The round reads from this copy, so a point already moved does not influence its next
    // neighbour and the direction of the curve makes no difference.
    std::vector<TVector3f> was;
    for (const TSysVertex* v : points) was.push_back(v->Position());
    for (size_t i = 0; i < n; ++i) {
      if (!closed && (i == 0 || i + 1 == n)) continue;
      const TVector3f mid = VectorScale3f(VectorAdd3f(was[(i + n - 1) % n], was[(i + 1) % n]), 0.5f);
      // A point at height 4 between neighbours at height 0 goes to 2 with Factor 0.5; Factor 1
      // puts it on the midpoint and 0 leaves it.
      points[i]->SetPosition(VectorAdd3f(was[i], VectorScale3f(VectorSub3f(mid, was[i]), Factor)));
    }
  }
  Spline.Invalidate();
}

void RemoveSpikes(TSysSplineList& List, float Threshold) {
  for (TSysSpline* s : List)
    while (s->PointCount >= 3 && LastSplineAdjustRemoveOneSpike(*s, Threshold)) {
    }
}

bool NameLastCurves(TSysSplineList& List, bool RightLast) {
  while (List.SplineCount > 6) {
    TSysSpline* shortest = nullptr;
    // Only curves shorter than this can be chosen. If none is, the loop ends with more than six
    // curves and the function answers false.
    float best = 10000;
    for (TSysSpline* s : List) {
      const float length = s->GetLength();
      if (length < best) {
        best = length;
        shortest = s;
      }
    }
    if (!shortest) break;
    List.Remove(shortest);
    delete shortest;
  }
  if (List.SplineCount != 6) return false;
  std::vector<TSysSpline*> curves;
  for (TSysSpline* s : List) curves.push_back(s);
  // After sorting, indices 0 and 1 are the top pair, 2 and 3 the middle and 4 and 5 the bottom.
  // The stable sort keeps list order for equal heights.
  std::stable_sort(curves.begin(), curves.end(), [](const TSysSpline* a, const TSysSpline* b) {
    return LastSplineAdjustCentre(*a).Y > LastSplineAdjustCentre(*b).Y;
  });
  const auto pair = [RightLast](TSysSpline* a, TSysSpline* b, const char* in, const char* out) {
    // With centres at Z 30 and -30 the first curve is the inner one on a left last and the outer
    // one on a right last.
    bool aIn = LastSplineAdjustCentre(*a).Z > LastSplineAdjustCentre(*b).Z;
    if (RightLast) aIn = !aIn;
    a->Name = aIn ? in : out;
    b->Name = aIn ? out : in;
  };
  pair(curves[0], curves[1], "inTopCrv", "outTopCrv");
  pair(curves[4], curves[5], "inFeathCrv", "outFeathCrv");
  const bool firstFront = LastSplineAdjustCentre(*curves[2]).X > LastSplineAdjustCentre(*curves[3]).X;
  curves[2]->Name = firstFront ? "centreCrv" : "heelCrv";
  curves[3]->Name = firstFront ? "heelCrv" : "centreCrv";
  return true;
}

void JoinLastCurveCorners(TSysSplineList& List) {
  // Two points are the least that give a curve separate first and last vertices to place.
  const auto usable = [&List](const char* name) -> TSysSpline* {
    TSysSpline* s = List.FindByName(name);
    return s && s->PointCount >= 2 ? s : nullptr;
  };
  TSysSpline* inFeather = usable("inFeathCrv");
  if (!inFeather) return;
  LastSplineAdjustOrder(*inFeather, true, LastSplineAdjustX);
  // Read after the curve is oriented, so the first point is the toe. The inner feather curve sets
  // both corners and the outer one is moved to them.
  const TVector3f toe = inFeather->FirstPoint->Position(), heel = inFeather->LastPoint->Position();
  TSysSpline* outFeather = usable("outFeathCrv");
  if (!outFeather) return;
  LastSplineAdjustOrder(*outFeather, false, LastSplineAdjustX);
  outFeather->FirstPoint->SetPosition(heel);
  outFeather->LastPoint->SetPosition(toe);
  TSysSpline* inTop = usable("inTopCrv");
  if (!inTop) return;
  LastSplineAdjustOrder(*inTop, true, LastSplineAdjustX);
  // The inner top curve sets the two upper corners in the same way.
  const TVector3f frontTop = inTop->FirstPoint->Position(), backTop = inTop->LastPoint->Position();
  TSysSpline* outTop = usable("outTopCrv");
  if (!outTop) return;
  LastSplineAdjustOrder(*outTop, false, LastSplineAdjustX);
  outTop->FirstPoint->SetPosition(backTop);
  outTop->LastPoint->SetPosition(frontTop);
  TSysSpline* centre = usable("centreCrv");
  if (!centre) return;
  LastSplineAdjustOrder(*centre, false, LastSplineAdjustY);
  centre->FirstPoint->SetPosition(toe);
  centre->LastPoint->SetPosition(frontTop);
  TSysSpline* heelCurve = usable("heelCrv");
  if (!heelCurve) return;
  LastSplineAdjustOrder(*heelCurve, true, LastSplineAdjustY);
  heelCurve->FirstPoint->SetPosition(backTop);
  heelCurve->LastPoint->SetPosition(heel);
  // These four had end points moved; the two inner curves only supplied positions.
  for (TSysSpline* s : {outFeather, outTop, centre, heelCurve}) s->Invalidate();
}

std::vector<TLastCurveGroup> BuildConnectionGroups(const TSysSplineList& List, float MaxDistance) {
  std::vector<TLastCurveGroup> groups;
  const auto groupOf = [&groups](const TSysVertex* v) -> int {
    for (size_t g = 0; g < groups.size(); ++g)
      if (std::find(groups[g].begin(), groups[g].end(), v) != groups[g].end()) return static_cast<int>(g);
    return -1;
  };
  std::vector<const TSysSpline*> curves;
  for (const TSysSpline* s : List) curves.push_back(s);
  const auto curveOf = [&curves](const TSysVertex* v) -> const TSysSpline* {
    for (const TSysSpline* s : curves)
      if (s->FirstPoint == v || s->LastPoint == v) return s;
    return nullptr;
  };
  // Squared lengths are compared, which saves the roots. With MaxDistance 2 the limit is 4: points
  // 1.5 apart (2.25) pass, points exactly 2 apart do not.
  const float maxSqr = MaxDistance * MaxDistance;
  for (size_t i = 0; i < curves.size(); ++i) {
    if (!curves[i]->FirstPoint) continue;
    for (TSysVertex* a : {curves[i]->FirstPoint, curves[i]->LastPoint})
      for (size_t j = i + 1; j < curves.size(); ++j) {
        if (!curves[j]->FirstPoint) continue;
        for (TSysVertex* b : {curves[j]->FirstPoint, curves[j]->LastPoint}) {
          if (VectorSqrLength3f(VectorSub3f(a->Position(), b->Position())) >= maxSqr) continue;
          const int ga = groupOf(a), gb = groupOf(b);
          // Keeps the two ends of one short curve out of the same group, where they would be held
          // at one place.
          const auto holdsCurve = [&](int g, const TSysSpline* s) {
            for (const TSysVertex* v : groups[static_cast<size_t>(g)])
              if (curveOf(v) == s) return true;
            return false;
          };
          // When both points already have a group nothing happens: groups are not merged, so the
          // result depends on the order of the curves.
          if (ga < 0 && gb < 0)
            groups.push_back({a, b});
          else if (ga >= 0 && gb < 0 && !holdsCurve(ga, curves[j]))
            groups[static_cast<size_t>(ga)].push_back(b);
          else if (gb >= 0 && ga < 0 && !holdsCurve(gb, curves[i]))
            groups[static_cast<size_t>(gb)].push_back(a);
        }
      }
  }
  return groups;
}
