// Spline repair and thinning: what each pass keeps, as tables, and that the
// walks stop at the ends of open splines.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

std::unique_ptr<TSysSpline> Make(const std::vector<TVector3f>& points, bool closed) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  return s;
}

std::vector<TVector3f> Row(int n) {
  std::vector<TVector3f> p;
  for (int i = 0; i <= n; ++i) p.push_back({float(i), 0, 0});
  return p;
}

std::vector<float> SysCoreUnitSplineRepairXs(const TSysSpline& s) {
  std::vector<float> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->X);
  return out;
}

TEST(SplineRepair, Simplify) {
  struct TCase {
    const char* what;
    float maxSegment;
    float tolerance;
    std::vector<float> kept;
  };
  const std::vector<TCase> cases = {
      {"straight row: the ends", 3.4e38f, 0.01f, {0, 10}},
      // Every span longer than 4 keeps its first inner point (all lie on
      // the line, so the first of equals wins).
      {"span limit", 4, 0.01f, {0, 1, 2, 3, 4, 5, 6, 10}},
  };
  for (const TCase& c : cases) {
    auto s = Make(Row(10), /*closed=*/false);
    s->Simplify(c.maxSegment, c.tolerance);
    EXPECT_EQ(SysCoreUnitSplineRepairXs(*s), c.kept) << c.what;
  }
  // A bend is kept, a wiggle below the tolerance is not.
  auto bent = Make({{0, 0, 0}, {1, 0.001f, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 2, 0}}, /*closed=*/false);
  bent->SimplifyTolerance(0.01f);
  EXPECT_EQ(SysCoreUnitSplineRepairXs(*bent), (std::vector<float>{0, 3, 3}));
  EXPECT_FALSE(bent->GetClosed());

  // A closed square sampled densely keeps its corners.
  std::vector<TVector3f> square;
  for (int i = 0; i < 4; ++i) square.push_back({float(i), 0, 0});
  for (int i = 0; i < 4; ++i) square.push_back({4, float(i), 0});
  for (int i = 0; i < 4; ++i) square.push_back({4 - float(i), 4, 0});
  for (int i = 0; i < 4; ++i) square.push_back({0, 4 - float(i), 0});
  auto closed = Make(square, /*closed=*/true);
  closed->SimplifyTolerance(0.01f);
  EXPECT_EQ(closed->PointCount, 4);
  EXPECT_TRUE(closed->GetClosed());

  auto small = Make(Row(2), /*closed=*/false);
  small->Simplify(1, 0);
  EXPECT_EQ(small->PointCount, 3) << "fewer than four points are left alone";
}

TEST(SplineRepair, RemoveSpikesAndKinks) {
  // Out and straight back: the turning point goes.
  std::vector<TVector3f> spike = {{0, 0, 0}, {1, 0, 0},    {2, 0, 0},    {3, 0, 0},
                                  {3, 5, 0}, {3, 0.1f, 0}, {4, 0.1f, 0}, {5, 0.1f, 0}};
  auto s = Make(spike, /*closed=*/false);
  s->RemoveSpikes(/*Remove=*/false, 10);
  EXPECT_EQ(s->PointCount, 8) << "nothing removed without Remove";
  s->RemoveSpikes(/*Remove=*/true, 10);
  EXPECT_LT(s->PointCount, 8);
  for (const TSysVertex* v : s->Points()) EXPECT_LT(v->Y, 4.9f);

  // An open row ends its walk at the end without removing anything there.
  auto row = Make(Row(8), /*closed=*/false);
  row->RemoveSpikes(/*Remove=*/true, 10);
  EXPECT_EQ(row->PointCount, 9);

  // A zig-zag kink in a straight run is taken out; a plain row is kept.
  auto kink = Make({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2.5f, 1, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, /*closed=*/false);
  kink->RemoveKinks(0.01f);
  EXPECT_LT(kink->PointCount, 7);
  auto plain = Make(Row(6), /*closed=*/false);
  plain->RemoveKinks(0.01f);
  EXPECT_EQ(plain->PointCount, 7);
}

TEST(SplineRepair, RemoveLoopsCutsTheSmallLoop) {
  // A closed round path with a small self-crossing loop at one side.
  std::vector<TVector3f> p;
  for (int i = 0; i < 24; ++i) {
    const double a = 2 * 3.14159265358979 * i / 24;
    p.push_back({float(10 * std::cos(a)), float(10 * std::sin(a)), 0});
    if (i == 6) {
      p.push_back({1.5f, 12, 0});
      p.push_back({3.5f, 11, 0});
      p.push_back({2.5f, 8.5f, 0});
    }
  }
  auto s = Make(p, /*closed=*/true);
  const int32_t before = s->PointCount;
  s->RemoveLoops(0.5f);
  EXPECT_LT(s->PointCount, before);
  EXPECT_GE(s->PointCount, 20) << "the big loop stays";

  // An open spline walks no further than its ends.
  auto open = Make(Row(8), /*closed=*/false);
  open->RemoveLoops(0.5f);
  EXPECT_EQ(open->PointCount, 9);
}

TEST(SplineRepair, OffsetInPlaneMovesSideways) {
  std::vector<TVector3f> p;
  for (int i = 0; i < 16; ++i) {
    const double a = 2 * 3.14159265358979 * i / 16;
    p.push_back({float(5 * std::cos(a)), float(5 * std::sin(a)), 0});
  }
  auto s = Make(p, /*closed=*/true);
  s->OffsetInPlane({0, 0, 1}, 1);
  ASSERT_EQ(s->PointCount, 16);
  float r0 = VectorLength3f(s->FirstPoint->Position());
  for (const TSysVertex* v : s->Points()) {
    EXPECT_NEAR(VectorLength3f(v->Position()), r0, 1e-3);
    EXPECT_FLOAT_EQ(v->Z, 0);
  }
  EXPECT_NEAR(std::fabs(r0 - 5), 1, 1e-3);
  auto two = Make(Row(1), /*closed=*/false);
  two->OffsetInPlane({0, 0, 1}, 1);
  EXPECT_FLOAT_EQ(two->FirstPoint->Y, 0) << "fewer than three points are left alone";
}

}  // namespace
