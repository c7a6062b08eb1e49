#include "hearing/features/VentPathPointsUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hearing/features/FeatureFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Path points the test owns, and the list the routines work on.
struct TPath {
  explicit TPath(const std::vector<TVector3f>& positions) {
    for (const TVector3f& p : positions) {
      Owned.push_back(std::make_unique<TSysVertex>(p));
      List.Add(Owned.back().get());
    }
  }
  std::vector<float> Xs() const {
    std::vector<float> x;
    for (TSysVertex* v : List) x.push_back(v->X);
    return x;
  }
  std::vector<std::unique_ptr<TSysVertex>> Owned;
  TVentPathPoints List;
};

std::vector<TVector3f> OnX(const std::vector<float>& xs) {
  std::vector<TVector3f> p;
  for (float x : xs) p.push_back({x, 0, 0});
  return p;
}

TEST(VentPathPoints, RemoveClosePathPoints) {
  struct TCase {
    std::string Name;
    std::vector<float> Xs;
    bool Result;
    std::vector<float> Left;
  };
  const std::vector<TCase> cases = {
      // The short gap 2-3 (0-based); its neighbours decide which end goes.
      {"after shorter", {0, 10, 20, 20.25f, 29.75f, 40}, true, {0, 10, 20, 29.75f, 40}},
      {"before shorter", {0, 10.5f, 20, 20.25f, 30.25f, 40}, true, {0, 10.5f, 20.25f, 30.25f, 40}},
      {"equal neighbours", {0, 10, 20, 20.25f, 30.25f, 40}, true, {0, 10, 20.25f, 30.25f, 40}},
      {"no short gap", {0, 10, 20, 30, 40, 50}, false, {0, 10, 20, 30, 40, 50}},
      // Only the inner gaps are examined.
      {"short end gap", {0, 0.1f, 10, 20, 30, 30.1f}, false, {0, 0.1f, 10, 20, 30, 30.1f}},
      // Five points shrink to four, which the rule cannot read round.
      {"five points", {0, 10, 20, 20.25f, 29}, true, {0, 10, 20, 29}},
      {"four points", {0, 10, 10.25f, 20}, false, {0, 10, 10.25f, 20}},
      {"two points", {0, 0.1f}, false, {0, 0.1f}},
      {"empty", {}, false, {}},
  };
  for (const TCase& c : cases) {
    TPath path(OnX(c.Xs));
    EXPECT_EQ(RemoveClosePathPoints(path.List, 1), c.Result) << c.Name;
    EXPECT_EQ(path.Xs(), c.Left) << c.Name;
  }
}

TEST(VentPathPoints, SmoothSharpPathPoints) {
  // Straight paths never move, whatever the angle allowed.
  for (float angle : {0.0f, 10.0f}) {
    TPath line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    EXPECT_FALSE(SmoothSharpPathPoints(line.List, 0.5f, angle)) << angle;
    EXPECT_EQ(line.Xs(), (std::vector<float>{0, 1, 2}));
  }
  // A right angle at the middle point is pulled to the midpoint with
  // Factor 1 and then is straight.
  TPath bend({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  EXPECT_TRUE(SmoothSharpPathPoints(bend.List, 1, 30));
  EXPECT_NEAR(bend.List.Get(1)->Y, 0, 1e-6f);
  // With Factor 0 the bend stays: every one of the 10001 passes ends at it.
  TPath stuck({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  EXPECT_TRUE(SmoothSharpPathPoints(stuck.List, 0, 30));
  EXPECT_FLOAT_EQ(stuck.List.Get(1)->Y, 1);
  // Both rounds together end on such a path too.
  EXPECT_TRUE(SmoothPathPoints(stuck.List, 0.1f, 0, 30));
  EXPECT_FLOAT_EQ(stuck.List.Get(1)->Y, 1);
}

TEST(VentPathPoints, SmoothPathPointsRemovesAndStraightens) {
  TPath path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {20.1f, 0, 0}, {30, 5, 0}, {40, 0, 0}, {50, 0, 0}});
  EXPECT_TRUE(SmoothPathPoints(path.List, 1, 0.5f, 20));
  EXPECT_EQ(path.List.Count(), 6);
  EXPECT_FALSE(SmoothPathPoints(path.List, 1, 0.5f, 20));
}

TEST(VentPathPoints, MaxPathDistanceToModelAndPointTowards) {
  TSysModel plate;
  featurefix::MakePlate(plate, 100);
  // The ends do not count; the signed distances do, from 0.
  TPath path({{0, 0, 50}, {1, 0, 2}, {2, 0, 3.5f}, {3, 0, -1}, {4, 0, 60}});
  EXPECT_FLOAT_EQ(MaxPathDistanceToModel(path.List, &plate), 3.5f);
  TPath below({{0, 0, 50}, {1, 0, -2}, {2, 0, 60}});
  EXPECT_EQ(MaxDistanceToModel(below.List, &plate), 0);
  TPath two({{0, 0, 5}, {1, 0, 6}});
  EXPECT_EQ(MaxPathDistanceToModel(two.List, &plate), 0);

  TVector3f p{};
  PointTowards({1, 2, 3}, {1, 2, 7}, p, 1);
  EXPECT_FLOAT_EQ(p.Z, 4);
  PointTowards({1, 2, 3}, {1, 2, 3}, p, 5);
  EXPECT_FLOAT_EQ(p.X, 1);
  EXPECT_FLOAT_EQ(p.Y, 2);
  EXPECT_FLOAT_EQ(p.Z, 3);
  EXPECT_FLOAT_EQ(PointAtDistance({0, 0, 0}, {0, 4, 0}, 3).Y, 3);
}

}  // namespace
