// The motion planner's configurations and path without a view: candidates
// judged by ray casting against the simulator's calibration, their order,
// the initial axis positions against numpy, the path order, the direction
// of each linear run and the path times.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180;

class MotionPlanning : public ::testing::Test {
 protected:
  void SetUp() override {
    planner.Calibration().LoadFromFile(plantest::SharedSimulatorCalibrationFile());
    ASSERT_TRUE(planner.GetValidCalibration());
    planner.OModel = &model;
  }

  // A box of 20 around the origin with a hole of 8 x 8 in its +z face,
  // which faces the cameras at rotation 0.
  void MakeHoleBox() {
    plantest::AddBox(model, {-10, -10, -10}, {10, 10, 10}, 2, [](int axis, bool high, int i, int j) {
      return axis == 2 && high && i >= 3 && i <= 6 && j >= 3 && j <= 6;
    });
  }
  TkuMotion& HoleMotion() {
    plantest::FindLoops(model);
    EXPECT_EQ(model.Boundaries.Count, 1);
    return *planner.AddMotion(model.Boundaries.First);
  }

  // A planned motion at Rotation (degrees) whose best configuration has the
  // internal linear range Start to End.
  TkuMotion& Planned(double rotation, double start, double end, double swing = 0) {
    auto m = std::make_unique<TkuMotion>();
    auto c = std::make_unique<TkuEvalOcclusion>(0, 0);
    c->BestAxisPosition = {rotation * kDeg, 0, swing};
    c->BestLinearStart = start;
    c->BestLinearEnd = end;
    m->Configurations.push_back(std::move(c));
    planner.Motions.push_back(std::move(m));
    return *planner.Motions.back();
  }
  std::vector<double> PathRotations() const {
    std::vector<double> r;
    for (const auto& m : planner.Motions) r.push_back(std::round(m->PathRotation / kDeg * 1e6) / 1e6);
    return r;
  }
  static TkuEvalOcclusion& Best(TkuMotion& m) { return *m.Configurations.front(); }

  TSysModel model;
  TkuMotionPlanningComponentA planner;
};

TEST_F(MotionPlanning, OnlyCameraTwoLeavesNoCandidate) {
  MakeHoleBox();
  TkuMotion& m = HoleMotion();
  planner.CameraEnabled = {false, false, true, false, false, false};
  EXPECT_EQ(ErrorOf([&] { planner.CreateConfigurations(m); }), "No active combinations of cameras and lasers");
  planner.CameraEnabled = {true, true, false, true, true, false};
  planner.LaserEnabled = {false, false, true};
  EXPECT_EQ(ErrorOf([&] { planner.PlanConfigurations(); }), "No active combinations of cameras and lasers");
}

TEST_F(MotionPlanning, RayCastingSeesAFacingHoleAndNotAHiddenOne) {
  MakeHoleBox();
  TkuMotion& m = HoleMotion();
  EXPECT_NEAR(m.Centre.X, 0, 1e-5);
  EXPECT_NEAR(m.Centre.Z, 10, 1e-5);
  EXPECT_NEAR(m.Normal.Z, 1, 1e-5);
  EXPECT_FLOAT_EQ(m.Length, 32);
  planner.CameraEnabled = {true, false, false, false, false, false};
  planner.LaserEnabled = {true, false, false};
  planner.CreateConfigurations(m);
  // Without a view rendering sees nothing: the motion is judged by ray
  // casting from then on.
  EXPECT_EQ(m.EvaluationMethod, emRayCasting);
  ASSERT_EQ(m.Configurations.size(), 1u);
  TkuEvalOcclusion& c = Best(m);
  EXPECT_EQ(c.Visibility, 1);
  EXPECT_EQ(c.InitialVisibility, 1);
  EXPECT_EQ(c.Criterion, 1);
  // Seen from the front in the camera and from the laser.
  EXPECT_GT(c.CameraArea, 0);
  EXPECT_GT(c.EvaluationCount, 0);
  // Turned away, the box itself hides every rim vertex.
  c.AxisPosition = {std::numbers::pi, 0, 0};
  planner.Evaluate(m, c);
  EXPECT_EQ(c.Visibility, 0);
  EXPECT_LT(c.CameraArea, 0);
  // A wall in front of the hole hides it from camera and laser alike.
  plantest::AddBox(model, {-30, -30, 40}, {30, 30, 42}, 6);
  model.Facets.FreeSearchCube();
  c.AxisPosition = {0, 0, 0};
  planner.Evaluate(m, c);
  EXPECT_EQ(c.Visibility, 0);
}

TEST_F(MotionPlanning, FullySeenHoleTurnsTowardsTheCamera) {
  MakeHoleBox();
  TkuMotion& m = HoleMotion();
  planner.CameraEnabled = {true, false, false, false, false, false};
  planner.LaserEnabled = {true, false, false};
  planner.CreateConfigurations(m);
  TkuEvalOcclusion& c = Best(m);
  ASSERT_EQ(c.Visibility, 1);
  const double area = c.CameraArea;
  planner.LocalSearch(m);
  // Camera 0 looks at the table from 30.6 degrees to the -x side: the hole
  // grows in its picture until it faces the camera.
  EXPECT_EQ(c.BestVisibility, 1);
  EXPECT_GT(c.BestCameraArea, area * 1.1);
  EXPECT_GT(c.BestAxisPosition[0], -36 * kDeg);
  EXPECT_LT(c.BestAxisPosition[0], -24 * kDeg);
  planner.FinaliseMotion(m);
  EXPECT_EQ(c.AxisPosition[0], c.BestAxisPosition[0]);
  EXPECT_EQ(c.BestLinearStart, c.LinearStart);
  EXPECT_EQ(c.BestLinearEnd, c.LinearEnd);
}

TEST_F(MotionPlanning, NegatedMiddleOfTheLinearRangePutsTheHoleOnTheLaserSheet) {
  // The hole's centre 8 off the table's axis along the linear axis.
  plantest::AddBox(model, {-2, -10, -10}, {18, 10, 10}, 2, [](int axis, bool high, int i, int j) {
    return axis == 2 && high && i >= 3 && i <= 6 && j >= 3 && j <= 6;
  });
  TkuMotion& m = HoleMotion();
  ASSERT_NEAR(m.Centre.X, 8, 1e-5);
  TkuEvalOcclusion c(0, 0);
  planner.ComputeLinearRange(m, c);
  const double middle = (c.LinearStart + c.LinearEnd) / 2;
  EXPECT_NEAR(middle, 8, 1e-4);
  EXPECT_NEAR(c.LinearEnd - c.LinearStart, 8 + 2 * planner.LinearMargin, 1e-4);
  // The scanner's axis position that the views are judged at: the hole's
  // centre then lies in laser 0's sheet (the plane x = 0).
  TScanAxisPosition at;
  at.Linear = static_cast<float>(-middle);
  TVector3d s;
  planner.Calibration().ObjectToScanner(Vector3fTo3d(m.Centre), at, s);
  EXPECT_NEAR(s.X, 0, 1e-4);
}

TEST_F(MotionPlanning, ClimbStopsAtOnceWhenTheHoleIsFullySeen) {
  MakeHoleBox();
  // A flap along the hole's -x rim hides part of it from camera 0 (at -x);
  // turning the table towards the camera shows it whole.
  plantest::AddBox(model, {-4.6f, -5, 10.2f}, {-4.3f, 5, 17}, 1);
  TkuMotion& m = HoleMotion();
  planner.CameraEnabled = {true, false, false, false, false, false};
  planner.LaserEnabled = {true, false, false};
  planner.CreateConfigurations(m);
  TkuEvalOcclusion& c = Best(m);
  ASSERT_GT(c.Visibility, 0);
  ASSERT_LT(c.Visibility, 1);
  c.StoreBest();
  std::array<int32_t, 3> directions{};
  planner.SearchDirections(m, c, directions);
  ASSERT_NE(directions[0], 0);
  EXPECT_EQ(directions[1], 0);
  EXPECT_EQ(directions[2], 0);
  // Where the climb must stop: the first step that sees the whole hole.
  int32_t first = 0;
  for (int32_t step = 1; step <= 60 && first == 0; ++step) {
    TkuEvalOcclusion probe(0, 0);
    probe.AxisPosition = {directions[0] * step * 3 * kDeg, 0, 0};
    planner.Evaluate(m, probe);
    if (probe.Visibility == 1) first = step;
  }
  ASSERT_GT(first, 1);
  const int32_t before = c.EvaluationCount;
  planner.HillClimb(m, c, directions);
  EXPECT_EQ(c.BestVisibility, 1);
  EXPECT_NEAR(c.BestAxisPosition[0], directions[0] * first * 3 * kDeg, 1e-9);
  EXPECT_EQ(c.EvaluationCount - before, first);
  EXPECT_EQ(c.AxisPosition, c.BestAxisPosition);
}

TEST_F(MotionPlanning, ConfigurationOrderIsATotalOrderWhateverTheInput) {
  struct TRow {
    int32_t Camera, Laser;
    double Criterion, CameraArea, LaserArea;
  };
  // Expected order: E A C D B G F.
  const std::vector<TRow> rows = {
      {0, 0, 5, 10, 3},    // A
      {1, 0, 7, -1, 100},  // B: higher criterion, but it does not see the hole's face
      {3, 0, 5, 10, 3},    // C: ties A up to the cameras
      {4, 1, 5, 10, 3},    // D: ties A but for laser 0
      {0, 1, 6, 1, 0},     // E
      {1, 0, -1, -1, -1},  // F
      {4, 0, 7, -1, 50},   // G
  };
  const std::vector<size_t> expected = {4, 0, 2, 3, 1, 6, 5};
  std::vector<std::unique_ptr<TkuEvalOcclusion>> items;
  for (const TRow& r : rows) {
    items.push_back(std::make_unique<TkuEvalOcclusion>(r.Camera, r.Laser));
    items.back()->BestCriterion = r.Criterion;
    items.back()->BestCameraArea = r.CameraArea;
    items.back()->BestLaserArea = r.LaserArea;
  }
  // A strict weak order: irreflexive, asymmetric, transitive.
  const auto less = [](const auto& a, const auto& b) {
    return TkuMotionPlanningComponentA::ConfigurationBefore(*a, *b);
  };
  for (auto& a : items) {
    EXPECT_FALSE(less(a, a));
    for (auto& b : items) {
      if (less(a, b)) {
        EXPECT_FALSE(less(b, a));
      }
      for (auto& c : items) {
        if (less(a, b) && less(b, c)) {
          EXPECT_TRUE(less(a, c));
        }
      }
    }
  }
  std::vector<size_t> perm(rows.size());
  std::iota(perm.begin(), perm.end(), 0);
  int32_t permutations = 0;
  do {
    TkuMotion m;
    for (size_t k : perm) {
      auto c = std::make_unique<TkuEvalOcclusion>(rows[k].Camera, rows[k].Laser);
      c->BestCriterion = rows[k].Criterion;
      c->BestCameraArea = rows[k].CameraArea;
      c->BestLaserArea = rows[k].LaserArea;
      c->EvaluationCount = static_cast<int32_t>(k);
      m.Configurations.push_back(std::move(c));
    }
    TkuMotionPlanningComponentA::SortConfigurations(m);
    std::vector<size_t> got;
    for (size_t i = 0; i < m.Configurations.size(); ++i) {
      got.push_back(static_cast<size_t>(m.Configurations[i]->EvaluationCount));
      EXPECT_EQ(m.Configurations[i]->Rank, static_cast<int32_t>(i));
    }
    ASSERT_EQ(got, expected);
    ++permutations;
  } while (std::next_permutation(perm.begin(), perm.end()));
  EXPECT_EQ(permutations, 5040);
}

TEST_F(MotionPlanning, InitialAxisPositionsAgreeWithNumpy) {
  // Five holes in five faces of a box turned off the axes, so that no angle
  // is a round one.
  plantest::AddBox(model, {-10, -10, -10}, {10, 10, 10}, 2, [](int axis, bool high, int i, int j) {
    if (axis == 2 && !high) return false;
    const int lo = axis == 0 ? 2 : axis == 1 ? 5 : 3;
    return i >= lo && i <= lo + 2 && j >= 4 && j <= 5 + axis;
  });
  TMatrix4x4f turn = EulerToMatrix4x4f(0.35f, -0.6f, 0.25f);
  turn[0].W = 3;
  turn[1].W = -2;
  turn[2].W = 1;
  model.TransformBy(turn, false);
  model.RecalcNormals(nullptr, true, true);
  plantest::FindLoops(model);
  ASSERT_EQ(model.Boundaries.Count, 5);
  planner.AxisEnabled = {true, false, true};
  planner.AxisMin[2] = -0.8;
  planner.AxisMax[2] = 1.1;
  std::vector<double> input;
  plantest::AppendTriangles(model, input);
  input.insert(input.begin(), static_cast<double>(model.Facets.Count));
  input.insert(input.end(), {planner.AxisMin[2], planner.AxisMax[2], static_cast<double>(model.Boundaries.Count)});
  for (TSysEdgeVertexPtrList* loop : model.Boundaries) {
    planner.AddMotion(loop);
    input.push_back(loop->Count);
    for (const TSysVertex* v : *loop) input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  planner.InitialAxisPositions();
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
def vec(): return np.array([num(), num(), num()])
tris = np.array([[vec() for _ in range(3)] for _ in range(int(num()))])
lo, hi = num(), num()
# The simulator's cameras; the planner sums the valid and enabled ones.
q = np.array([-130.0, 0, 220]) + np.array([130.0, 0, 220])
e = np.array([q[2], q[1]]) / np.hypot(q[2], q[1])
def angle(a, b):
    return np.arctan2(a[0] * b[1] - a[1] * b[0], a @ b) % (2 * np.pi)
cross = np.cross(tris[:, 1] - tris[:, 0], tris[:, 2] - tris[:, 0])
for _ in range(int(num())):
    loop = np.array([vec() for _ in range(int(num()))])
    n = np.zeros(3)
    for i, p in enumerate(loop):
        # Area-weighted normal of the facets at p, weighted by half the loop
        # sides at p.
        at = np.any(np.all(np.isclose(tris, p, atol=0, rtol=0), axis=2), axis=1)
        vn = cross[at].sum(axis=0)
        vn /= np.linalg.norm(vn)
        w = (np.linalg.norm(p - loop[i - 1]) + np.linalg.norm(loop[(i + 1) % len(loop)] - p)) / 2
        n += w * vn
    n /= np.linalg.norm(n)
    xz = np.array([n[0], n[2]]) / np.hypot(n[0], n[2])
    rot = angle(np.array([0.0, 1.0]), xz)
    m = np.array([np.cos(rot) * n[0] + np.sin(rot) * n[2], n[1], -np.sin(rot) * n[0] + np.cos(rot) * n[2]])
    zy = np.array([m[2], m[1]]) / np.hypot(m[2], m[1])
    swing = -angle(e, zy)
    swing = (swing + np.pi) % (2 * np.pi) - np.pi
    swing = min(max(swing, lo), hi)
    centre = [loop[:, 0].mean(), (loop[:, 1].min() + loop[:, 1].max()) / 2, loop[:, 2].mean()]
    length = np.linalg.norm(loop - np.roll(loop, -1, axis=0), axis=1).sum()
    print(*n, *centre, length, rot, swing)
)";
  TTempDir work;
  const std::vector<double> out = testsupport::RunPythonNumbers(work, script, input);
  ASSERT_EQ(out.size(), 5u * 9);
  int32_t clamped = 0;
  for (size_t k = 0; k < 5; ++k) {
    const TkuMotion& m = *planner.Motions[k];
    const double* r = &out[9 * k];
    SCOPED_TRACE(k);
    EXPECT_NEAR(m.Normal.X, r[0], 1e-5);
    EXPECT_NEAR(m.Normal.Y, r[1], 1e-5);
    EXPECT_NEAR(m.Normal.Z, r[2], 1e-5);
    EXPECT_NEAR(m.Centre.X, r[3], 1e-4);
    EXPECT_NEAR(m.Centre.Y, r[4], 1e-4);
    EXPECT_NEAR(m.Centre.Z, r[5], 1e-4);
    EXPECT_NEAR(m.Length, r[6], 1e-3);
    EXPECT_NEAR(m.AxisPosition[0], r[7], 1e-5);
    EXPECT_EQ(m.AxisPosition[1], 0);
    EXPECT_NEAR(m.AxisPosition[2], r[8], 1e-5);
    if (r[8] == planner.AxisMin[2] || r[8] == planner.AxisMax[2]) ++clamped;
  }
  // One hole needs more swing than the axis has.
  EXPECT_EQ(clamped, 1);
}

TEST_F(MotionPlanning, PathByAngleRaisesRotationsPastTheStart) {
  struct TCase {
    double Start;
    std::vector<double> Holes, Expected;
  };
  const TCase cases[] = {
      {0, {350, 10}, {10, 350}},
      {20, {10}, {370}},
      {20, {20, 380, 19.5}, {20, 379.5, 380}},
      {725, {6, 366, 724}, {726, 726, 1084}},
  };
  for (const TCase& t : cases) {
    planner.Motions.clear();
    planner.StartPosition[0] = t.Start * kDeg;
    for (double h : t.Holes) Planned(h, -1, 1);
    planner.PlanPath();
    EXPECT_EQ(PathRotations(), t.Expected) << t.Start;
  }
}

TEST_F(MotionPlanning, PathByAngleStartsEachRunAtTheNearerEnd) {
  planner.StartPosition = {0, 0, 0};
  // Negated pairs (6, -2) and (10, 20), in rotation order.
  TkuEvalOcclusion& a = Best(Planned(10, -6, 2));
  TkuEvalOcclusion& b = Best(Planned(20, -10, -20));
  planner.PlanPath();
  EXPECT_EQ(a.BestLinearStart, -2);
  EXPECT_EQ(a.BestLinearEnd, 6);
  EXPECT_EQ(b.BestLinearStart, 10);
  EXPECT_EQ(b.BestLinearEnd, 20);
  // A tie starts at the negated end.
  planner.Motions.clear();
  TkuEvalOcclusion& tie = Best(Planned(10, -5, 5));
  planner.PlanPath();
  EXPECT_EQ(tie.BestLinearStart, -5);
  EXPECT_EQ(tie.BestLinearEnd, 5);
  planner.PathPlanning = 3;
  EXPECT_EQ(ErrorOf([&] { planner.PlanPath(); }), "Unknown path planning strategy.");
}

TEST_F(MotionPlanning, ToursVisitEveryMotionOnceFromTheEndTheyReach) {
  planner.StartPosition = {0, 0, 0};
  // Worked by hand for the nearest-neighbour tour (travel times: linear
  // 6.17 per second, rotation 120 degrees per second): from the start to
  // A's first end (a tie with its second, the edge added first wins), over
  // to C's start, then to B's end.
  TkuMotion* a = &Planned(30, -2, 2);
  TkuMotion* b = &Planned(90, -3, 3);
  TkuMotion* c = &Planned(60, 0, 5);
  planner.PathPlanning = 2;
  planner.PlanPath();
  ASSERT_EQ(planner.Motions.size(), 3u);
  EXPECT_EQ(planner.Motions[0].get(), a);
  EXPECT_EQ(planner.Motions[1].get(), c);
  EXPECT_EQ(planner.Motions[2].get(), b);
  EXPECT_EQ(Best(*a).BestLinearStart, 2);
  EXPECT_EQ(Best(*a).BestLinearEnd, -2);
  EXPECT_EQ(Best(*c).BestLinearStart, 0);
  EXPECT_EQ(Best(*c).BestLinearEnd, -5);
  EXPECT_EQ(Best(*b).BestLinearStart, -3);
  EXPECT_EQ(Best(*b).BestLinearEnd, 3);
  // The spanning-tree walk lists each motion once too, each run negated and
  // perhaps turned round.
  planner.Motions.clear();
  std::vector<TkuMotion*> made;
  for (int k = 0; k < 6; ++k) made.push_back(&Planned(40.0 * k + 7, -1.0 - k, 2.0 + k, 0.1 * k));
  planner.PathPlanning = 1;
  planner.PlanPath();
  ASSERT_EQ(planner.Motions.size(), 6u);
  for (int k = 0; k < 6; ++k) {
    const auto it = std::find_if(planner.Motions.begin(), planner.Motions.end(),
                                 [&](const auto& m) { return m.get() == made[static_cast<size_t>(k)]; });
    ASSERT_NE(it, planner.Motions.end()) << k;
    const TkuEvalOcclusion& best = Best(**it);
    const std::pair<double, double> run{best.BestLinearStart, best.BestLinearEnd};
    EXPECT_TRUE(run == std::make_pair(1.0 + k, -2.0 - k) || run == std::make_pair(-2.0 - k, 1.0 + k)) << k;
  }
}

TEST_F(MotionPlanning, PathTimesAddUpToTravelAndScanTime) {
  planner.StartPosition = {0, 0, 0};
  Planned(30, -2, 2);
  Planned(90, -3, 3);
  planner.PlanPath();
  planner.ComputePathTimes();
  ASSERT_EQ(planner.PathTime.size(), 5u);
  const double rotations[] = {0, 30, 30, 90, 90};
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(planner.PathRotation[i], rotations[i], 1e-9);
  // The first run is a tie and starts at its negated end; the second starts
  // nearer to where the first stopped.
  EXPECT_EQ(planner.PathLinear, (std::vector<double>{0, -2, 2, 3, -3}));
  const double scan = 100.0 / 60, linear = 6.1666667;
  EXPECT_NEAR(planner.PathTime[0], std::max(2 / linear, 30.0 / 120), 1e-12);
  EXPECT_NEAR(planner.PathTime[1], 4 / scan, 1e-12);
  EXPECT_NEAR(planner.PathTime[2], std::max(1 / linear, 60.0 / 120), 1e-12);
  EXPECT_NEAR(planner.PathTime[3], 6 / scan, 1e-12);
  EXPECT_EQ(planner.PathTime[4], 0);
  EXPECT_NEAR(planner.ScanTime, 10 / scan, 1e-12);
  EXPECT_NEAR(planner.TravelTime + planner.ScanTime,
              std::accumulate(planner.PathTime.begin(), planner.PathTime.end(), 0.0), 1e-12);
}

}  // namespace
