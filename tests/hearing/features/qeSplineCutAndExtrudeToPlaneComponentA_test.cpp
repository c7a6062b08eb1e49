// The prism cut and extrude-to-plane component: the capped plane outline of
// a drawn curve, the prism standing on it (closed, by admesh), the part of a
// sphere inside it (its area beside the spherical cap's, by numpy), the wall
// down to the floor plane welded to the cap's rim (one closed body, by
// admesh), and the runs that must leave the cut alone.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/qeSplineCutAndExtrudeToPlaneComponentA.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr double kPrismCutPi = 3.14159265358979323846;

std::unique_ptr<TSysSpline> PrismCutPolygon(const std::vector<TVector3f>& Points) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : Points) s->AddPoint(p);
  s->SetClosed(true);
  return s;
}

// A circle of Count points and radius Radius on the sphere of radius 10,
// round the +z axis, turned off the sphere's own vertices (the facet cutter
// refuses a prism whose wall runs through them).
std::unique_ptr<TSysSpline> PrismCutCircle(int Count, float Radius) {
  std::vector<TVector3f> p;
  const auto z = static_cast<float>(std::sqrt(100.0 - double(Radius) * Radius));
  for (int i = 0; i < Count; ++i) {
    const double a = 2 * kPrismCutPi * (i + 0.3) / Count;
    p.push_back({Radius * static_cast<float>(std::cos(a)), Radius * static_cast<float>(std::sin(a)), z});
  }
  return PrismCutPolygon(p);
}

std::unique_ptr<TSysModel> PrismCutSphere() {
  auto m = std::make_unique<TSysModel>();
  holefix::MakeRoundSphere(*m, 4, 10.0f);
  m->BuildVertexFacetLinks(true);
  return m;
}

std::string PrismCutStlBytes(TSysModel& M) {
  TTempDir dir;
  const std::string file = dir.File("out.stl");
  M.SaveToSTLFile(file, nullptr);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

float PrismCutLowestZ(TSysModel& M) {
  float z = 1e9f;
  for (TSysVertex* v : M.Vertices) z = std::min(z, v->Z);
  return z;
}

// One run of the component on the sphere with the circle of 24 points.
struct TPrismCutRun {
  std::unique_ptr<TSysModel> Input = PrismCutSphere();
  std::unique_ptr<TSysSpline> Spline = PrismCutCircle(24, 4.0f);
  TSysModel Output;
  TqeSplineCutAndExtrudeToPlaneComponentA Component;
  TPrismCutRun(float ExtrudeSize, int32_t EndCaps = 0) {
    Component.IModel = Input.get();
    Component.OModel = &Output;
    Component.CutSpline = Spline.get();
    Component.ExtrudeSize = ExtrudeSize;
    Component.EndCaps = EndCaps;
    // The default prism reaches through the whole sphere and takes the
    // bottom cap as well, of the same area; the drawn curve's cap alone is
    // meant.
    Component.PrismHalfHeight = 5;
  }
  int32_t Run() { return Component.Execute(); }
};

const double kPrismCutFloorZ = std::sqrt(84.0) - 3.0;

}  // namespace

TEST(SplineCutAndExtrudeToPlane, SquareOutlineGetsTwoHalfRoundCapsAndAClosedPrism) {
  auto square = PrismCutPolygon({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
  TqeSplineCutAndExtrudeToPlaneComponentA c;
  c.CutSpline = square.get();
  c.Prepare();
  const TqeCatmullRomSpline& outline = c.GetOutline();
  // Ten outline points and the first two again to close the loop.
  ASSERT_EQ(outline.ControlPointCount(), 12);
  std::vector<TVector3f> p;
  for (int32_t i = 0; i < outline.ControlPointCount(); ++i) p.push_back(outline.ControlPoints.Get(i)->Position());
  EXPECT_NEAR(p[10].X, p[0].X, 1e-6);
  EXPECT_NEAR(p[11].X, p[1].X, 1e-6);
  // The caps follow point 1 (on the side x = 10) and point 3 (closing, x = 0).
  for (int i = 2; i <= 4; ++i) {
    EXPECT_NEAR(std::hypot(p[i].X - 10.0, p[i].Y - 5.0), 5.0, 1e-4) << i;
    EXPECT_GT(p[i].X, 10.0f) << i;
  }
  for (int i = 7; i <= 9; ++i) {
    EXPECT_NEAR(std::hypot(p[i].X - 0.0, p[i].Y - 5.0), 5.0, 1e-4) << i;
    EXPECT_LT(p[i].X, 0.0f) << i;
  }
  EXPECT_NEAR(p[3].X, 15.0, 1e-4);
  EXPECT_NEAR(p[8].X, -5.0, 1e-4);
  // The prism: 10 samples a span, 60 high, closed and wound outwards.
  TSysModel& prism = c.GetPrismModel();
  EXPECT_EQ(prism.Color, 0x808020u);
  EXPECT_EQ(prism.TransparencyLevel, 127);
  const std::string r = meshopsfix::AdmeshReport(prism);
  if (r.empty()) GTEST_SKIP() << "admesh is missing";
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
  // The outline's area lies near the square's with two half discs.
  const double area = 100 + 25 * kPrismCutPi;
  EXPECT_NEAR(testsupport::AdmeshNumber(r, "Volume"), 60 * area, 0.03 * 60 * area) << r;
}

TEST(SplineCutAndExtrudeToPlane, FirstCapFollowsTheRoundedHalf) {
  // Index of the point the first cap follows: Round(n / 2) - 1, ties to even.
  struct TCase {
    int N;
    int First;
  };
  for (const TCase t : {TCase{5, 1}, TCase{6, 2}, TCase{7, 3}}) {
    std::vector<TVector3f> p;
    for (int i = 0; i < t.N; ++i) {
      const double a = -2 * kPrismCutPi * i / t.N;
      p.push_back({static_cast<float>(5 * std::cos(a)), static_cast<float>(5 * std::sin(a)), 0});
    }
    auto s = PrismCutPolygon(p);
    TqeSplineCutAndExtrudeToPlaneComponentA c;
    c.CutSpline = s.get();
    c.Prepare();
    const TqeCatmullRomSpline& o = c.GetOutline();
    ASSERT_EQ(o.ControlPointCount(), t.N + 6 + 2) << t.N;
    const TVector3f q = p[static_cast<size_t>(t.First)], r = p[static_cast<size_t>(t.First + 1)];
    const TVector3f m{(q.X + r.X) / 2, (q.Y + r.Y) / 2, 0};
    const TVector3f mid = o.ControlPoints.Get(t.First + 2)->Position();
    EXPECT_NEAR(std::hypot(mid.X - m.X, mid.Y - m.Y), std::hypot(q.X - m.X, q.Y - m.Y), 1e-4) << t.N;
    // Bulging outwards: beyond the chord, away from the centre.
    EXPECT_GT(std::hypot(mid.X, mid.Y), std::hypot(m.X, m.Y)) << t.N;
  }
}

TEST(SplineCutAndExtrudeToPlane, KeepsTheSphericalCapInsideTheCurve) {
  TPrismCutRun run(0);
  ASSERT_EQ(run.Run(), 0) << run.Component.MessageText;
  const double h = 10 - std::sqrt(84.0);
  const double cap = 2 * kPrismCutPi * 10 * h;
  EXPECT_NEAR(featurefix::NumpyArea(run.Output), cap, 0.02 * cap);
  EXPECT_GT(run.Component.PlaneNormal.Z, 0.99f);
  EXPECT_EQ(run.Output.Boundaries.Count, 0);
}

TEST(SplineCutAndExtrudeToPlane, WallReachesTheFloorAndIsWeldedToTheCapsRim) {
  TPrismCutRun run(3);
  TSysModel piece;
  run.Component.ExtraOutput = &piece;
  ASSERT_EQ(run.Run(), 0) << run.Component.MessageText;
  EXPECT_NEAR(PrismCutLowestZ(piece), kPrismCutFloorZ, 1e-3);
  int onFloor = 0;
  for (TSysVertex* v : piece.Vertices) onFloor += std::abs(v->Z - kPrismCutFloorZ) < 1e-3;
  EXPECT_GT(onFloor, 20);
  // Wall and floor are one piece, wound alike, open only at the top, whose
  // edge is the cap's rim point for point.
  const std::string r = meshopsfix::AdmeshReport(piece);
  if (r.empty()) GTEST_SKIP() << "admesh is missing";
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  piece.BuildVertexFacetLinks(true);
  piece.FindBoundaries();
  run.Output.BuildVertexFacetLinks(true);
  run.Output.FindBoundaries();
  ASSERT_EQ(piece.Boundaries.Count, 1);
  ASSERT_EQ(run.Output.Boundaries.Count, 1);
  EXPECT_EQ(piece.Boundaries.First->Count, run.Output.Boundaries.First->Count);
  for (TSysVertex* v : *piece.Boundaries.First) {
    float best = 1e9f;
    for (TSysVertex* w : *run.Output.Boundaries.First)
      best = std::min(best, VectorLength3f(VectorSub3f(v->Position(), w->Position())));
    EXPECT_EQ(best, 0.0f);
  }

  // Appended to the output, cap, wall and floor are one closed body, wound
  // alike: the cap's segment above the floor's disc of radius 4 and more.
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed curve" : "curve as drawn");
    TPrismCutRun whole(3);
    if (reversed) whole.Spline->Reverse();
    ASSERT_EQ(whole.Run(), 0) << whole.Component.MessageText;
    whole.Output.BuildVertexFacetLinks(true);
    whole.Output.FindBoundaries();
    EXPECT_EQ(whole.Output.Boundaries.Count, 0);
    const std::string w = meshopsfix::AdmeshReport(whole.Output);
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Number of parts", false), 1) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Facets with 1 disconnected edge", false), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Facets with 2 disconnected edges", false), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Facets with 3 disconnected edges", false), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Backwards edges", true), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Facets added", true), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Facets reversed", true), 0) << w;
    EXPECT_EQ(testsupport::AdmeshFigure(w, "Degenerate facets", true), 0) << w;
    const double volume = testsupport::AdmeshNumber(w, "Volume");
    const double h = 10 - std::sqrt(84.0);
    // Cylinder of radius 4 and height 3 below the rim, the cap's segment above.
    const double expected = kPrismCutPi * 16 * 3 + kPrismCutPi * h * h * (3 * 10 - h) / 3;
    EXPECT_NEAR(volume, expected, 0.04 * expected) << w;
  }
}

TEST(SplineCutAndExtrudeToPlane, ReversedCurveGivesTheSameFloorSide) {
  TPrismCutRun run(3);
  run.Spline->Reverse();
  ASSERT_EQ(run.Run(), 0) << run.Component.MessageText;
  EXPECT_NEAR(PrismCutLowestZ(run.Output), kPrismCutFloorZ, 1e-3);
  EXPECT_GT(run.Component.PlaneNormal.Z, 0.99f);
}

TEST(SplineCutAndExtrudeToPlane, ExtraOutputTakesThePieceAndIsEmptiedAtEveryRun) {
  TPrismCutRun cutOnly(0);
  ASSERT_EQ(cutOnly.Run(), 0);
  TPrismCutRun run(3);
  TSysModel extra;
  run.Component.ExtraOutput = &extra;
  ASSERT_EQ(run.Run(), 0) << run.Component.MessageText;
  EXPECT_EQ(run.Output.Facets.Count, cutOnly.Output.Facets.Count);
  EXPECT_GT(extra.Facets.Count, 0);
  EXPECT_NEAR(PrismCutLowestZ(extra), kPrismCutFloorZ, 1e-3);
  run.Component.ExtrudeSize = 0;
  ASSERT_EQ(run.Run(), 0);
  EXPECT_EQ(extra.Facets.Count, 0);
}

TEST(SplineCutAndExtrudeToPlane, RunsThatLeaveTheCutOrTheInput) {
  // No attempt at the rim: the extrusion fails quietly and the cut stays.
  TPrismCutRun noRim(3);
  noRim.Component.Retries = -1;
  ASSERT_EQ(noRim.Run(), 0) << noRim.Component.MessageText;
  TPrismCutRun cutOnly(0);
  ASSERT_EQ(cutOnly.Run(), 0);
  EXPECT_EQ(noRim.Output.Facets.Count, cutOnly.Output.Facets.Count);
  EXPECT_TRUE(noRim.Component.MessageText.empty());
  // Two points build no prism: the output is the input's copy.
  TPrismCutRun two(3);
  two.Spline = PrismCutPolygon({{0, 0, 10}, {1, 0, 10}});
  two.Component.CutSpline = two.Spline.get();
  ASSERT_EQ(two.Run(), 0);
  EXPECT_EQ(two.Output.Facets.Count, two.Input->Facets.Count);
  EXPECT_EQ(two.Component.GetPrismModel().Facets.Count, 0);
  // No output model.
  TqeSplineCutAndExtrudeToPlaneComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "input model is empty");
}

TEST(SplineCutAndExtrudeToPlane, TwoRunsGiveByteEqualFiles) {
  TPrismCutRun a(3), b(3);
  ASSERT_EQ(a.Run(), 0);
  ASSERT_EQ(b.Run(), 0);
  const std::string first = PrismCutStlBytes(a.Output);
  ASSERT_EQ(b.Run(), 0);
  EXPECT_EQ(first, PrismCutStlBytes(b.Output));
  EXPECT_FALSE(first.empty());
}
