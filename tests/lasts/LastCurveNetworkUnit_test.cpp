// The network of last curves on the shared last: rough heel and centre
// curves joined to a closed feather curve and the top rim, the closed
// curves split at the joints, a centre curve too far from the others
// dropped, the missing curves cast onto the last, and the refinement.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveNetworkUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

using lastfix::kTopColumn;

TSysSpline* LastCurveNetworkAddCurve(TSysSplineList& list, const char* name, const std::vector<TVector3f>& pts,
                                     bool closed) {
  auto* s = new TSysSpline();
  s->Name = name;
  for (const TVector3f& p : pts) s->AddPoint(p);
  s->SetClosed(closed);
  list.Add(s);
  return s;
}

std::vector<TVector3f> PointsOf(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}

// The top centre line from station From to station To, every point pushed
// off the surface and off the centre plane by turns.
std::vector<TVector3f> RoughTopLine(int from, int to) {
  const auto rings = lastfix::LastRings();
  std::vector<TVector3f> out;
  for (int i = from, k = 0;; i += from <= to ? 1 : -1, ++k) {
    TVector3f p = rings[size_t(i)][kTopColumn];
    p.Y += 0.2f;
    p.Z += k % 2 ? 0.3f : -0.3f;
    out.push_back(p);
    if (i == to) break;
  }
  return out;
}

// The last with a closed feather curve (the inner half, then the outer one
// back from the toe), the top rim and the rough heel and centre curves.
// With OpenFeathers the fixture's two feather halves instead, which meet
// at the heel and the toe point.
struct TNetworkLast {
  TSysModel Model;
  TSysSplineList List;
  explicit TNetworkLast(bool withTop, int centreFrom, int centreTo, bool openFeathers = false) {
    lastfix::MakeLast(Model);
    std::vector<TVector3f> feather = PointsOf(*Model.Splines->FindByName("inFeathCrv"));
    const std::vector<TVector3f> out = PointsOf(*Model.Splines->FindByName("outFeathCrv"));
    if (openFeathers) {
      LastCurveNetworkAddCurve(List, "inFeathCrv", feather, false);
      LastCurveNetworkAddCurve(List, "outFeathCrv", out, false);
    } else {
      feather.insert(feather.end(), out.rbegin() + 1, out.rend() - 1);
      LastCurveNetworkAddCurve(List, "feathCrv", feather, true);
    }
    if (withTop) LastCurveNetworkAddCurve(List, "topCrv", PointsOf(*Model.Splines->FindByName("topCrv")), true);
    LastCurveNetworkAddCurve(List, "heelCrv", RoughTopLine(2, 17), false);
    LastCurveNetworkAddCurve(List, "centreCrv", RoughTopLine(centreFrom, centreTo), false);
  }
};

float DistanceToModel(TSysModel& m, const TVector3f& p) {
  TVector3f q;
  ClosestPointOnModel(p, m, q);
  return VectorDistance3f(p, q);
}

// The smallest distance of P to the polygons of the curves with that name.
float DistanceToCurves(const TSysSplineList& list, const char* name, const TVector3f& p) {
  float best = 1e9f;
  for (TSysSpline* s : list)
    if (s->Name == name) {
      TVector3f q;
      ClosestPointOnSpline(*s, p, q);
      best = std::fmin(best, VectorDistance3f(p, q));
    }
  return best;
}

TEST(BuildLastCurveNetwork, JoinsHeelAndCentreAndSplitsTheClosedCurves) {
  TNetworkLast last(/*withTop=*/true, 69, 24);
  TCurveJoinStates states;
  BuildLastCurveNetwork(last.List, last.Model, &states);

  TSysSpline* heel = last.List.FindByName("heelCrv");
  TSysSpline* centre = last.List.FindByName("centreCrv");
  ASSERT_NE(heel, nullptr);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(states[heel], 2);
  EXPECT_EQ(states[centre], 2);
  // Lower ends on the feather curve, upper ends on the top rim.
  EXPECT_LT(DistanceToCurves(last.List, "feathCrv", heel->FirstPoint->Position()), 1e-3f);
  EXPECT_LT(DistanceToCurves(last.List, "topCrv", heel->LastPoint->Position()), 1e-3f);
  EXPECT_LT(DistanceToCurves(last.List, "feathCrv", centre->FirstPoint->Position()), 1e-3f);
  EXPECT_LT(DistanceToCurves(last.List, "topCrv", centre->LastPoint->Position()), 1e-3f);
  // The two closed curves are split at the joints into two open parts
  // each, whose ends are the joints.
  int parts = 0;
  for (TSysSpline* s : last.List) {
    if (s == heel || s == centre) continue;
    ++parts;
    EXPECT_FALSE(s->GetClosed()) << s->Name;
    const bool feather = s->Name == "feathCrv";
    const TSysSpline* a = heel;
    const TSysSpline* b = centre;
    const TVector3f ja = feather ? a->FirstPoint->Position() : a->LastPoint->Position();
    const TVector3f jb = feather ? b->FirstPoint->Position() : b->LastPoint->Position();
    for (const TVector3f& end : {s->FirstPoint->Position(), s->LastPoint->Position()})
      EXPECT_LT(std::fmin(VectorDistance3f(end, ja), VectorDistance3f(end, jb)), 1e-3f) << s->Name;
  }
  EXPECT_EQ(parts, 4);
  // Straightened into a plane near z = 0, refined, and on the surface.
  for (TSysSpline* s : {heel, centre})
    for (TSysVertex* v : s->Points()) {
      EXPECT_LT(std::fabs(v->Z), 1.0f) << s->Name;
      EXPECT_LT(DistanceToModel(last.Model, v->Position()), 1e-3f) << s->Name;
      if (v->Next) {
        EXPECT_LT(VectorDistance3f(v->Position(), v->Next->Position()), 1.0f + 1e-3f) << s->Name;
      }
    }
}

TEST(BuildLastCurveNetwork, EndMeetingAnOpenCurvesEndOnlyCounts) {
  // The heel curve's lower end meets the feather halves where they start,
  // at the heel point: it counts as joined, but neither curve changes.
  TNetworkLast last(/*withTop=*/true, 69, 24, /*openFeathers=*/true);
  TCurveJoinStates states;
  BuildLastCurveNetwork(last.List, last.Model, &states);
  TSysSpline* heel = last.List.FindByName("heelCrv");
  TSysSpline* centre = last.List.FindByName("centreCrv");
  ASSERT_NE(heel, nullptr);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(states[heel], 2);
  EXPECT_EQ(states[centre], 2);
  for (const char* name : {"inFeathCrv", "outFeathCrv"}) {
    EXPECT_EQ(states[last.List.FindByName(name)], 2) << name;
    EXPECT_GT(DistanceToCurves(last.List, name, heel->FirstPoint->Position()), 0.5f) << name;
  }
  // The top rim is joined and split as before.
  EXPECT_LT(DistanceToCurves(last.List, "topCrv", heel->LastPoint->Position()), 1e-3f);
  EXPECT_EQ(last.List.SplineCount, 6);
}

TEST(BuildLastCurveNetwork, CentreCurveFarFromEveryCurveIsDropped) {
  // A short centre curve on top of the leg, more than 15 from where the
  // feather curve crosses its plane. Without a top rim the heel curve's
  // upper end joins the centre curve, so only the centre curve goes.
  TNetworkLast last(/*withTop=*/false, 22, 26);
  TCurveJoinStates states;
  BuildLastCurveNetwork(last.List, last.Model, &states);
  EXPECT_EQ(last.List.FindByName("centreCrv"), nullptr);
  const TSysSpline* heel = last.List.FindByName("heelCrv");
  ASSERT_NE(heel, nullptr);
  EXPECT_EQ(states[heel], 2);
  ASSERT_EQ(last.List.SplineCount, 2);
  // Nothing is split after a removal: the feather curve stays closed.
  EXPECT_TRUE(last.List.FindByName("feathCrv")->GetClosed());
}

TEST(CreateMissingCentreAndHeelCurves, CastsBothCurvesOntoTheLast) {
  TNetworkLast last(/*withTop=*/true, 69, 24);
  TSysModel& m = last.Model;
  TSysSplineList& list = last.List;
  for (const char* name : {"heelCrv", "centreCrv"}) {
    TSysSpline* s = list.FindByName(name);
    list.Remove(s);
    delete s;
  }
  const TSysSpline* feather = list.FindByName("feathCrv");
  const TSysSpline* top = list.FindByName("topCrv");
  CreateMissingCentreAndHeelCurves(list, m, *feather, *top);
  const TSysSpline* centre = list.FindByName("centreCrv");
  const TSysSpline* heel = list.FindByName("heelCrv");
  ASSERT_NE(centre, nullptr);
  ASSERT_NE(heel, nullptr);
  EXPECT_EQ(centre->PointCount, 101);
  EXPECT_EQ(heel->PointCount, 101);
  EXPECT_GT(centre->CurveLength, 30.0f);
  // The centre curve runs over the top from the rim's front to the toe, the
  // heel curve up the back from the heel point to the rim.
  float rimFront = -1e30f;
  for (const TSysVertex* v : top->Points()) rimFront = std::max(rimFront, v->X);
  EXPECT_GT(rimFront, 18.4f);
  EXPECT_NEAR(centre->FirstPoint->X, rimFront, 0.3f);
  EXPECT_GT(centre->LastPoint->X, 53.0f);
  EXPECT_NEAR(heel->FirstPoint->Y, 17.5f, 0.2f);
  EXPECT_LT(heel->LastPoint->Y, 8.0f);
  for (const TSysSpline* s : {centre, heel})
    for (TSysVertex* v : s->Points()) {
      EXPECT_LT(DistanceToModel(m, v->Position()), 1e-3f) << s->Name;
      EXPECT_LT(std::fabs(v->Z), 1.0f) << s->Name;
    }
  for (TSysVertex* v : centre->Points())
    if (v->Next) {
      EXPECT_LT(v->X, v->Next->X + 1e-4f);
    }

  // Present curves are left alone.
  CreateMissingCentreAndHeelCurves(list, m, *feather, *top);
  EXPECT_EQ(list.SplineCount, 4);
}

TEST(CreateMissingCentreAndHeelCurves, CurveNotCrossingTheCentrePlaneRaises) {
  TSysModel m;
  lastfix::MakeLast(m);
  TSysSplineList list;
  const TSysSpline* top = LastCurveNetworkAddCurve(list, "topCrv", PointsOf(*m.Splines->FindByName("topCrv")), true);
  const TSysSpline* off = LastCurveNetworkAddCurve(list, "side", {{10, 5, 5}, {20, 5, 6}}, false);
  try {
    CreateMissingCentreAndHeelCurves(list, m, *top, *off);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No spline/plane intersections found");
  }
  EXPECT_EQ(list.SplineCount, 2);
}

TEST(RefineCurveOnModel, LongSegmentsGainSurfacePoints) {
  TSysModel m;
  lastfix::MakeLast(m);
  TSysSplineList list;
  TSysSpline* s = LastCurveNetworkAddCurve(list, "c", {{15, 18.5f, 0}, {40, 7, 0.35f}}, false);
  RefineCurveOnModel(m, *s, 1.0f, 0.1f);
  EXPECT_GT(s->PointCount, 20);
  for (TSysVertex* v = s->FirstPoint->Next; v != s->LastPoint; v = v->Next)
    EXPECT_LT(DistanceToModel(m, v->Position()), 1e-3f);
  // A segment shorter than MinLength is left.
  TSysSpline* shortOne = LastCurveNetworkAddCurve(list, "d", {{15, 18.5f, 0}, {15.5f, 18.5f, 0}}, false);
  RefineCurveOnModel(m, *shortOne, 1.0f, 0.1f);
  EXPECT_EQ(shortOne->PointCount, 2);
}

}  // namespace
