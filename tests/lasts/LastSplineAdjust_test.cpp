// The last spline adjustment's curve work on the fixture last's six named
// curves: names given by position (two short extra curves dropped first,
// in and out swapped for a right last), the corners made shared points,
// the end-point groups at the four corners, and spike points removed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastSplineAdjustUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/LastFixtures.h"

namespace {

// The order of these names matters: SplineAdjustCurves picks from them by index.
const char* const kSplineAdjustSix[] = {"inTopCrv", "outTopCrv", "centreCrv", "heelCrv", "inFeathCrv", "outFeathCrv"};

// The fixture's six named curves, renamed "c0" ... in a shuffled order,
// then two short curves; the original name of each kept by its new one.
void SplineAdjustCurves(TSysSplineList& list, std::map<std::string, std::string>& was) {
  TSysModel last;
  lastfix::MakeLast(last);
  // Indices into kSplineAdjustSix: c0 is heelCrv (3), c1 inTopCrv (0), c2 outFeathCrv (5), and so
  // on. List order and name thus give no clue to which curve is which.
  const int order[] = {3, 0, 5, 1, 4, 2};
  for (int i = 0; i < 6; ++i) {
    // The source model is local to this function, so the list gets copies that outlive it.
    TSysSpline* s = TSysSpline::CreateCopy(*last.Splines->FindByName(kSplineAdjustSix[order[i]]), false);
    s->Name = "c" + std::to_string(i);
    was[s->Name] = kSplineAdjustSix[order[i]];
    list.Add(s);
  }
  for (int i = 0; i < 2; ++i) {
    auto* s = new TSysSpline;
    // Each is a single segment 0.5 long, one at X 0 and one at X 10. They get no entry in the map.
    s->Name = "short" + std::to_string(i);
    s->AddPoint({10.0f * i, 2, 0});
    s->AddPoint({10.0f * i + 0.5f, 2, 0});
    list.Add(s);
  }
}

// Maps each name given by NameLastCurves to the fixture name that curve had at first.
std::map<std::string, std::string> SplineAdjustNames(TSysSplineList& list, bool rightLast) {
  std::map<std::string, std::string> was, named;
  SplineAdjustCurves(list, was);
  // Pointers identify the curves across the renaming. One that has left the list is only compared
  // by address here, never dereferenced.
  std::vector<std::pair<TSysSpline*, std::string>> before;
  for (TSysSpline* s : list) before.push_back({s, s->Name});
  EXPECT_TRUE(NameLastCurves(list, rightLast));
  for (TSysSpline* s : list)
    for (const auto& [curve, name] : before)
      if (curve == s) named[s->Name] = was[name];
  return named;
}

TEST(LastSplineAdjust, EightCurvesLoseTheTwoShortestAndGetTheSixNamesByPosition) {
  TSysSplineList list;
  const std::map<std::string, std::string> named = SplineAdjustNames(list, false);
  ASSERT_EQ(list.SplineCount, 6);
  for (const char* name : kSplineAdjustSix) {
    ASSERT_EQ(named.count(name), 1u) << name;
    EXPECT_EQ(named.at(name), name);
  }
}

TEST(LastSplineAdjust, ARightLastSwapsInAndOutOfBothPairs) {
  TSysSplineList list;
  // The geometry is the same as for the left last; only the flag differs.
  const std::map<std::string, std::string> named = SplineAdjustNames(list, true);
  EXPECT_EQ(named.at("inTopCrv"), "outTopCrv");
  EXPECT_EQ(named.at("outTopCrv"), "inTopCrv");
  EXPECT_EQ(named.at("inFeathCrv"), "outFeathCrv");
  EXPECT_EQ(named.at("outFeathCrv"), "inFeathCrv");
  EXPECT_EQ(named.at("centreCrv"), "centreCrv");
  EXPECT_EQ(named.at("heelCrv"), "heelCrv");
}

TEST(LastSplineAdjust, TheCornersBecomeSharedPointsAndFormFourGroups) {
  TSysSplineList list;
  // The lookups below go by name and use the result unchecked, so the curves must be named first.
  SplineAdjustNames(list, false);
  JoinLastCurveCorners(list);
  const auto first = [&](const char* n) { return list.FindByName(n)->FirstPoint->Position(); };
  const auto last = [&](const char* n) { return list.FindByName(n)->LastPoint->Position(); };
  const auto same = [](const TVector3f& a, const TVector3f& b) { return VectorLength3f(VectorSub3f(a, b)) < 1e-6f; };
  EXPECT_GT(first("inFeathCrv").X, last("inFeathCrv").X) << "toe first";
  EXPECT_TRUE(same(first("outFeathCrv"), last("inFeathCrv")));
  EXPECT_TRUE(same(last("outFeathCrv"), first("inFeathCrv")));
  EXPECT_TRUE(same(first("centreCrv"), first("inFeathCrv")));
  EXPECT_TRUE(same(last("centreCrv"), first("inTopCrv")));
  EXPECT_TRUE(same(first("heelCrv"), last("inTopCrv")));
  EXPECT_TRUE(same(last("heelCrv"), last("inFeathCrv")));
  EXPECT_TRUE(same(first("outTopCrv"), last("inTopCrv")));

  // Six curves have twelve ends, and four groups of three take up twelve. This also covers the
  // last point of outTopCrv, which no check above compares.
  const std::vector<TLastCurveGroup> groups = BuildConnectionGroups(list, 0.3f);
  ASSERT_EQ(groups.size(), 4u);
  for (const TLastCurveGroup& g : groups) EXPECT_EQ(g.size(), 3u) << "three curves meet at each corner";
}

TEST(LastSplineAdjust, ASpikePointIsRemovedAndASmoothCurveKept) {
  TSysSplineList list;
  auto* spiked = new TSysSpline;
  // At (2, 5, 0) the path nearly reverses, from direction (1, 5) to (0.1, -5). Its neighbours turn
  // by roughly 80 to 90 degrees only because of it, and must stay.
  for (const TVector3f& p : std::vector<TVector3f>{{0, 0, 0}, {1, 0, 0}, {2, 5, 0}, {2.1f, 0, 0}, {3, 0, 0}})
    spiked->AddPoint(p);
  auto* smooth = new TSysSpline;
  // The slopes 0.2, 0.1 and -0.1 turn by at most about 11 degrees.
  for (const TVector3f& p : std::vector<TVector3f>{{0, 0, 0}, {1, 0.2f, 0}, {2, 0.3f, 0}, {3, 0.2f, 0}})
    smooth->AddPoint(p);
  list.Add(spiked);
  list.Add(smooth);
  RemoveSpikes(list, 0.7f);
  EXPECT_EQ(spiked->PointCount, 4);
  // The count alone would also pass if a wrong point had gone; the height shows it was the spike.
  for (const TSysVertex* v : spiked->Points()) EXPECT_LT(v->Y, 1.0f);
  EXPECT_EQ(smooth->PointCount, 4);
}

}  // namespace
