// The O-ring seat on a capped tube-like shell (outer radius 6, wall 0.8)
// cut across its axis: the exterior and interior seats closed by admesh,
// the exterior one's volume beside CGAL's corefinement of the same tube, the
// new reference models, the choice between two section loops, and the
// failures of the run's checks, each leaving the output a copy of the input.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geometry/SectionFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "hearing/shell/qeHAFittingComponentA.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/AdmeshReport.h"

namespace {

constexpr float kHAOuterRadius = 6.0f, kHAWall = 0.8f, kHAHeight = 20.0f;

void HAFittingCylinder(TSysModel& m, float radius, float z0, float z1) {
  sectionfix::MakeCylinder(m, radius, z1 - z0, 41, 120, /*capped=*/true);
  m.TransformBy(TranslationMatrix4x4f(0, 0, z0), true);
  // Wound outwards, as the booleans want solids.
  if (ModelVolume(&m) < 0) m.Facets.FlipFacets();
  m.RecalcNormals(nullptr, true, true);
  m.BuildVertexFacetLinks(true);
}

// The shell's inner solid is a little larger than its hollow, as an inner
// solid made from a scan is never the shell's own inner wall: the booleans
// then never meet two coincident surfaces.
struct THAFittingShell {
  TSysModel Outer, OuterSolid, Inner, Hollow, Shell, NewNone, NewInner, Output;
  TqeHAFittingComponentA Fitting;
  THAFittingShell() {
    HAFittingCylinder(Outer, kHAOuterRadius, 0, kHAHeight);
    HAFittingCylinder(Hollow, kHAOuterRadius - kHAWall, kHAWall, kHAHeight - kHAWall);
    HAFittingCylinder(Inner, kHAOuterRadius - kHAWall + 0.05f, kHAWall - 0.05f, kHAHeight - kHAWall + 0.05f);
    HAFittingCylinder(OuterSolid, kHAOuterRadius + 0.05f, -0.05f, kHAHeight + 0.05f);
    // The hollow shell: the outer wall and the inner one facing inwards.
    TSysModel inside;
    inside.Assign(Hollow);
    inside.Facets.FlipFacets();
    Shell.Assign(Outer);
    Shell.AppendModel(inside, false);
    Shell.RecalcNormals(nullptr, true, true);
    Shell.BuildVertexFacetLinks(true);
    Fitting.IModel = &Shell;
    Fitting.OModel = &Output;
    // The shell without offset: here the shell itself, cut by the plane
    // in two loops, the outer one the larger.
    Fitting.RefModelNone = &Shell;
    Fitting.RefModelInner = &Inner;
    Fitting.RefModelOuter = &OuterSolid;
    Fitting.RefModelNewNone = &NewNone;
    Fitting.RefModelNewInner = &NewInner;
    // Between two rings of the cylinders' mesh.
    Fitting.PlaneCenter = {0, 0, kHAHeight / 2 + 0.13f};
    Fitting.PlaneNormal = {0, 0, 1};
    Fitting.PlaneDirection = {1, 0, 0};
  }
};

// Closed and consistently wound; in Parts pieces unless Parts is 0.
void ExpectHAFittingClosed(TSysModel& m, long parts) {
  const std::string r = meshopsfix::AdmeshReport(m);
  if (r.empty()) GTEST_SKIP() << "admesh is missing";
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  if (parts) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), parts) << r;
  }
}

bool HAFittingSameMesh(TSysModel& a, TSysModel& b) {
  return a.Vertices.Count == b.Vertices.Count && a.Facets.Count == b.Facets.Count &&
         std::abs(ModelVolume(&a) - ModelVolume(&b)) < 1e-6f;
}

}  // namespace

TEST(HAFitting, ExteriorSeatIsClosedWithCgalsVolume) {
  THAFittingShell s;
  s.Fitting.FittingMethod = 2;
  // Beside the outer wall rather than on it, so that no corner of the tube
  // lies on the shell.
  s.Fitting.OuterOffset = 0.15f;
  s.Fitting.OuterRadius = 0.6f;
  s.Fitting.DecimateSurface = false;
  s.Fitting.RefineSurface = false;
  const int sketches = s.Shell.Sketches->SketchCount;
  EXPECT_NEAR(ModelVolume(&s.Shell), ModelVolume(&s.Outer) - ModelVolume(&s.Hollow), 1e-2);
  ASSERT_EQ(s.Fitting.Execute(), 0) << s.Fitting.MessageText;
  EXPECT_EQ(s.Shell.Sketches->SketchCount, sketches) << "the no-offset model's sketches as they were";
  ASSERT_NE(s.Fitting.GetOuterSpline(), nullptr);
  const TVector3f first = s.Fitting.GetOuterSpline()->FirstPoint->Position();
  EXPECT_NEAR(std::hypot(first.X, first.Y), kHAOuterRadius - 0.15f, 0.05f) << "offset inwards";
  // A hollow shell: its outside and its inside.
  ExpectHAFittingClosed(s.Output, 2);
  // The tube stays clear of the inner solid: (outer - hollow) + tube is
  // (outer + tube) - hollow.
  TSysModel tube;
  std::unique_ptr<TSysModel> copy(const_cast<TSysSpline*>(s.Fitting.GetOuterSpline())->CreateModelCopy());
  ASSERT_NE(copy, nullptr);
  tube.Assign(*copy);
  if (ModelVolume(&tube) < 0) tube.Facets.FlipFacets();
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(s.Outer, tube);
  ASSERT_FALSE(std::isnan(cgal.Union));
  const double expected = cgal.Union - ModelVolume(&s.Hollow);
  EXPECT_NEAR(ModelVolume(&s.Output), expected, 0.01 * expected);
  EXPECT_GT(ModelVolume(&s.Output), ModelVolume(&s.Shell) + 1) << "the ring stands out";
  // The new no-offset model is the shell with the ring; the new inner
  // model the inner solid.
  EXPECT_NEAR(ModelVolume(&s.NewNone), expected, 0.01 * expected);
  EXPECT_TRUE(HAFittingSameMesh(s.NewInner, s.Inner));
}

TEST(HAFitting, InteriorSeatAndItsNewModelsAreClosed) {
  THAFittingShell s;
  s.Fitting.FittingMethod = 1;
  // Offsets go inwards. The outer tube (4.6 to 5.4 from the axis) reaches
  // through the inner solid's wall, the inner one (5.1 to 6.1) through the
  // whole wall.
  s.Fitting.OuterOffset = 1.0f;
  s.Fitting.OuterRadius = 0.4f;
  s.Fitting.InnerOffset = 0.4f;
  s.Fitting.InnerRadius = 0.5f;
  ASSERT_EQ(s.Fitting.Execute(), 0) << s.Fitting.MessageText;
  ASSERT_NE(s.Fitting.GetInnerSpline(), nullptr);
  // The ring through the wall parts the shell; what is left of it and the
  // new models are closed solids.
  ExpectHAFittingClosed(s.Output, 0);
  EXPECT_GT(std::abs(ModelVolume(&s.Output) - ModelVolume(&s.Shell)), 1);
  EXPECT_GT(s.NewNone.Facets.Count, 0);
  EXPECT_GT(s.NewInner.Facets.Count, 0);
  // The inner ring is taken from the no-offset model too.
  ExpectHAFittingClosed(s.NewNone, 0);
  EXPECT_LT(ModelVolume(&s.NewNone), ModelVolume(&s.Shell) - 1);
  // The offset inner ring within the inner solid.
  ExpectHAFittingClosed(s.NewInner, 1);
  EXPECT_LT(ModelVolume(&s.NewInner), 0.5 * ModelVolume(&s.Inner));
}

TEST(HAFitting, ChecksAndMissesLeaveTheInput) {
  struct TCase {
    const char* Name;
    uint8_t Method;
    bool NoOuter, NoPlane, Miss;
    const char* Message;
  } const cases[] = {
      {"method 0", 0, false, false, false, "fitting method not yet implemented"},
      {"interior without outer", 1, true, false, false, "empty refence model (3)"},
      {"no plane", 2, false, true, false, "plane not defined"},
      {"plane beside the shell", 2, false, false, true, nullptr},
  };
  for (const TCase& c : cases) {
    THAFittingShell s;
    s.Fitting.FittingMethod = c.Method;
    TSysModel empty;
    if (c.NoOuter) s.Fitting.RefModelOuter = &empty;
    if (c.NoPlane) s.Fitting.PlaneNormal = {0, 0, 0};
    if (c.Miss) s.Fitting.PlaneCenter = {0, 0, 50};
    const int32_t r = s.Fitting.Execute();
    EXPECT_EQ(r, c.Message ? -1 : 0) << c.Name;
    EXPECT_EQ(s.Fitting.MessageText, c.Message ? c.Message : "") << c.Name;
    EXPECT_TRUE(HAFittingSameMesh(s.Output, s.Shell)) << c.Name << ": the output is the input";
    EXPECT_EQ(s.NewNone.Facets.Count, 0) << c.Name << ": the new models untouched";
    EXPECT_EQ(s.NewInner.Facets.Count, 0) << c.Name;
  }
  // The exterior seat needs no outer model; a radius of 0 is taken as 1.
  THAFittingShell s;
  TSysModel empty;
  s.Fitting.RefModelOuter = &empty;
  s.Fitting.FittingMethod = 2;
  s.Fitting.OuterOffset = 0.15f;
  s.Fitting.OuterRadius = 0;
  EXPECT_EQ(s.Fitting.Execute(), 0) << s.Fitting.MessageText;
  ASSERT_NE(s.Fitting.GetOuterSpline(), nullptr);
  EXPECT_EQ(s.Fitting.GetOuterSpline()->GetRadius(), 1.0f);
}

TEST(HAFitting, ClosestPointOrLargestAreaChoosesTheLoop) {
  // The plane cuts the shell in two loops: its outer wall (the larger) and
  // its inner wall, 0.2 from the point.
  for (const auto method : {bpLargestArea, bpClosestPoint}) {
    THAFittingShell s;
    s.Fitting.FittingMethod = 2;
    s.Fitting.DecimateSurface = s.Fitting.RefineSurface = false;
    s.Fitting.OuterOffset = 0.15f;
    s.Fitting.OuterRadius = 0.6f;
    s.Fitting.PrimitiveSelectionMethod = method;
    s.Fitting.ClosestReferencePoint = {0, kHAOuterRadius - kHAWall - 0.2f, kHAHeight / 2};
    ASSERT_EQ(s.Fitting.Execute(), 0) << s.Fitting.MessageText;
    ASSERT_NE(s.Fitting.GetOuterSpline(), nullptr);
    const TVector3f p = s.Fitting.GetOuterSpline()->FirstPoint->Position();
    const float wall = method == bpLargestArea ? kHAOuterRadius : kHAOuterRadius - kHAWall;
    EXPECT_NEAR(std::hypot(p.X, p.Y), wall - 0.15f, 0.05f)
        << (method == bpLargestArea ? "the outer wall" : "the inner wall");
    ExpectHAFittingClosed(s.Output, 0);
  }
}
