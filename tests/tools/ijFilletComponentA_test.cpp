// The rolling-ball fillet: ball centres, contour segments, the grouping of
// simplified solutions, the implicit surface's value and pull, the
// refusals, and whole runs on a closed cylinder's and a box's top rim, beside
// Open CASCADE's rounding of the exact solids.
#include "tools/ijFilletComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wySegment2DUnit.h"
#include "geometry/CreaseChainUnit.h"
#include "geometry/CreaseFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "tools/SolidChecks.h"

namespace {

constexpr float kCylRadius = 10;
constexpr float kCylHeight = 8;

// A closed cylinder round the z axis from z = 0 to kCylHeight: Segments
// vertices per ring, side rings and cap rings every Step; the caps end in a
// centre vertex. Facets face outward. Rim holds the top rim's vertices,
// counter-clockwise seen from above. With a Perforated side ring (counted
// from 1 at the bottom) every other facet of the row above it is left out:
// the rows on either side then meet only at the ring's vertices.
struct TClosedCylinder {
  std::vector<TSysVertex*> Rim;
};

TClosedCylinder MakeClosedCylinder(TSysModel& m, int Segments, float Step, int Perforated = 0) {
  TClosedCylinder c;
  const int sideRings = static_cast<int>(std::lround(kCylHeight / Step));
  const int capRings = static_cast<int>(std::lround(kCylRadius / Step));
  auto ring = [&](float r, float z, double twist) {
    std::vector<TSysVertex*> v;
    for (int j = 0; j < Segments; ++j) {
      const double a = 2 * std::numbers::pi * (j + twist) / Segments;
      v.push_back(m.AddVertex({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z}));
    }
    return v;
  };
  // Rows from the bottom centre over the bottom cap, up the side and over
  // the top cap to the top centre; every row is a ring of Segments.
  std::vector<std::vector<TSysVertex*>> rows;
  for (int i = 1; i <= capRings; ++i) rows.push_back(ring(kCylRadius * i / capRings, 0, 0));
  for (int i = 1; i <= sideRings; ++i) rows.push_back(ring(kCylRadius, kCylHeight * i / sideRings, 0));
  for (int i = capRings - 1; i >= 1; --i) rows.push_back(ring(kCylRadius * i / capRings, kCylHeight, 0));
  c.Rim = rows[static_cast<size_t>(capRings + sideRings - 1)];
  TSysVertex* bottom = m.AddVertex({0, 0, 0});
  TSysVertex* top = m.AddVertex({0, 0, kCylHeight});
  for (int j = 0; j < Segments; ++j) {
    const int k = (j + 1) % Segments;
    m.AddFacet(bottom, rows.front()[k], rows.front()[j]);
    m.AddFacet(top, rows.back()[j], rows.back()[k]);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      // Outward: the rows run from the bottom centre to the top centre.
      if (Perforated == 0 || i != static_cast<size_t>(capRings + Perforated - 1))
        m.AddFacet(rows[i][j], rows[i][k], rows[i + 1][k]);
      m.AddFacet(rows[i][j], rows[i + 1][k], rows[i + 1][j]);
    }
  }
  m.BuildVertexFacetLinks(true);
  m.RecalcNormals(nullptr, true, true);
  return c;
}

void FillLoop(TSysEdgeVertexPtrList& loop, const std::vector<TSysVertex*>& v, bool circular = true) {
  for (TSysVertex* x : v) loop.Add(x);
  loop.SetCircular(circular);
}

// Vertex positions in order: equal meshes have equal lists.
std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

void ExpectSameMesh(const TSysModel& a, const TSysModel& b) {
  ASSERT_EQ(a.Facets.Count, b.Facets.Count);
  ASSERT_EQ(a.Vertices.Count, b.Vertices.Count);
  const auto pa = Positions(a), pb = Positions(b);
  for (size_t i = 0; i < pa.size(); ++i) ASSERT_EQ(VectorDistance3f(pa[i], pb[i]), 0.0f) << i;
}

// A cylinder run's settings.
struct TCylinderRun {
  TSysModel In, Out;
  TSysEdgeVertexPtrList Loop;
  TijFilletComponentA Fillet;
  explicit TCylinderRun(int Segments = 128, float Step = 0.42f, int Perforated = 0) {
    FillLoop(Loop, MakeClosedCylinder(In, Segments, Step, Perforated).Rim);
    Fillet.IModel = &In;
    Fillet.OModel = &Out;
    Fillet.EdgeVertexPtrList = &Loop;
    Fillet.Radius = 2;
  }
};

// Distance of P from the rolling-ball torus of the top rim at radius R.
double TorusDistance(const TVector3f& p, double R) {
  const double rho = std::hypot(double(p.X), double(p.Y));
  return std::fabs(std::hypot(rho - (kCylRadius - R), p.Z - (kCylHeight - R)) - R);
}

// Distance of P from the chamfer cone joining the two contact circles.
double ConeDistance(const TVector3f& p, double R) {
  const double rho = std::hypot(double(p.X), double(p.Y));
  // The line through (10, H - R) and (10 - R, H) in (rho, z).
  return std::fabs((rho - kCylRadius) + (p.Z - (kCylHeight - R))) / std::sqrt(2.0);
}

// Within the quadrant the fillet replaces.
bool InFilletQuadrant(const TVector3f& p, double R) {
  return std::hypot(double(p.X), double(p.Y)) > kCylRadius - R + 1e-3 && p.Z > kCylHeight - R + 1e-3;
}

}  // namespace

TEST(IjFilletBallCentre, LiesRadiusBehindBothFacesAndIsPulledBackToFourRadii) {
  TVector3f m;
  // Top face z = 0 facing +z, side face x = 0 facing +x: the edge is the y axis.
  ASSERT_TRUE(TijFilletComponentA::BallCentre({0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 3, 0}, 2, m));
  EXPECT_NEAR(m.X, -2, 1e-6);
  EXPECT_NEAR(m.Y, 3, 1e-6);
  EXPECT_NEAR(m.Z, -2, 1e-6);
  // A wedge of 1 degree puts the exact centre about 115 R deep inside it.
  const float a = static_cast<float>(std::numbers::pi / 180);
  ASSERT_TRUE(TijFilletComponentA::BallCentre({0, 0, 1}, {0, 0, 0}, {std::sin(a), 0, -std::cos(a)}, {0, 0, 0},
                                              {0, 0, 0}, 1, m));
  EXPECT_NEAR(VectorLength3f(m), 4.0f, 1e-5);
  EXPECT_LT(m.X, -3.9f);
  // Coplanar facets (either orientation) give no ball.
  EXPECT_FALSE(TijFilletComponentA::BallCentre({0, 0, 1}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 0, 0}, 1, m));
  EXPECT_FALSE(TijFilletComponentA::BallCentre({0, 0, 1}, {0, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, 0}, 1, m));
}

TEST(IjFilletBendingDirection, WidensItsChordsOnceRoundAndNoFurther) {
  // A square of side 2: the neighbours' chords already give |c| = 4.
  const std::vector<TVector3f> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  TVector3f b{};
  ASSERT_TRUE(TijFilletComponentA::BendingDirection(square, 0, {1, 0, 0}, b));
  EXPECT_FLOAT_EQ(b.Z, 1);
  // A fine circle of radius 10 (chords of 0.1): the pair must widen.
  std::vector<TVector3f> circle;
  for (int i = 0; i < 600; ++i) {
    const double a = 2 * std::numbers::pi * i / 600;
    circle.push_back({static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0});
  }
  ASSERT_TRUE(TijFilletComponentA::BendingDirection(circle, 7, circle[7], b));
  EXPECT_NEAR(std::fabs(b.Z), 1, 1e-5);
  // Loops along a line, there and back, and a sliver: every pair has been
  // tried after one turn, and the answer is none.
  const std::vector<TVector3f> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {2, 0, 0}, {1, 0, 0}};
  EXPECT_FALSE(TijFilletComponentA::BendingDirection(line, 2, {2.5f, 0, 0}, b));
  const std::vector<TVector3f> sliver{{0, 0, 0}, {1, 0.01f, 0}, {2, 0, 0}, {1, -0.01f, 0}};
  EXPECT_FALSE(TijFilletComponentA::BendingDirection(sliver, 0, {0.5f, 0, 0}, b));
}

TEST(IjFilletSimplifiedGroups, HundredIntoTwentyWithTiesToEven) {
  const auto groups = TijFilletComponentA::SimplifiedGroups(100, 20);
  ASSERT_EQ(groups.size(), 20u);
  for (int d = 0; d < 20; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(groups[d].First, 5 * d);
    EXPECT_EQ(groups[d].Last, 5 * d + 5);
    // 5 d + 2.5 rounds to the even neighbour.
    const int base = (5 * d + 2) % 2 == 0 ? 5 * d + 2 : 5 * d + 3;
    EXPECT_EQ(groups[d].Base, base);
  }
  // Fewer solutions than points: groups without members add nothing, the
  // base never passes the last solution.
  const auto few = TijFilletComponentA::SimplifiedGroups(3, 20);
  ASSERT_EQ(few.size(), 3u);
  for (const auto& g : few) EXPECT_LE(g.Base, 2);
  EXPECT_TRUE(TijFilletComponentA::SimplifiedGroups(0, 20).empty());
}

TEST(IjFilletLine, SegmentDistanceToFootOrNearerEnd) {
  const TijLine line({0, 0}, {4, 0}, true);
  EXPECT_FLOAT_EQ(line.N.X, 0);
  EXPECT_FLOAT_EQ(line.N.Y, -1);
  struct TCase {
    TVector2f A;
    float Distance;
    TVector2f Foot;
  } cases[] = {
      {{2, -1}, 1, {2, 0}},                     // inside, on the normal's side
      {{2, 1}, -1, {2, 0}},                     // inside, behind
      {{-3, -4}, 5, {0, 0}},                    // before the first end: measured to it
      {{-3, 4}, -5, {0, 0}},                    // the same behind the line
      {{7, -4}, 5, {4, 0}},                     // past the second end
      {{0, -2}, std::hypot(0.f, 2.f), {0, 0}},  // on the first end's perpendicular
  };
  for (const TCase& c : cases) {
    TVector2f foot{};
    EXPECT_FLOAT_EQ(line.SegmentDistance(c.A, 3.4e38f, foot), c.Distance) << c.A.X << "," << c.A.Y;
    EXPECT_FLOAT_EQ(foot.X, c.Foot.X);
    EXPECT_FLOAT_EQ(foot.Y, c.Foot.Y);
  }
  TVector2f foot{};
  EXPECT_EQ(line.SegmentDistance({2, -1}, 1.0f, foot), 3.4e38f);
}

TEST(LineIntersection2f, MeetsOrRefusesParallelLines) {
  TVector2f q{9, 9};
  bool ok = false;
  LineIntersection2f({0, 1}, {2, 1}, {1, -1}, {0, 2}, 1e-8f, q, ok);
  ASSERT_TRUE(ok);
  EXPECT_FLOAT_EQ(q.X, 1);
  EXPECT_FLOAT_EQ(q.Y, 1);
  q = {9, 9};
  LineIntersection2f({0, 1}, {2, 1}, {0, 0}, {3, 0}, 1e-8f, q, ok);
  EXPECT_FALSE(ok);
  EXPECT_FLOAT_EQ(q.X, 9);
}

namespace {

// A hand-made surface of a right-angled edge along the y axis (faces z = 0
// and x = 0, solid where x < 0 and z < 0): solutions at y = 0, 1, 2, 3 with
// the sub-solutions the two ends, the cyclic pair (3 -> 0) bracketing
// nothing in between.
std::unique_ptr<TijImplicitFilletSurface> RightAngleSurface(TFilletShape Shape, float R) {
  auto s = std::make_unique<TijImplicitFilletSurface>(Shape, nullptr);
  for (int i = 0; i < 4; ++i) {
    TijSolution x;
    x.Centre = {-R, float(i), -R};
    x.Contact1 = {-R, float(i), 0};
    x.Contact2 = {0, float(i), -R};
    x.EdgePoint = {0, float(i), 0};
    x.Valid = true;
    x.Kind = 2;
    x.UpdatePlaneNormal();
    s->AddSolution(x);
  }
  for (size_t i = 0; i < s->Solutions.size(); ++i) {
    auto& a = *s->Solutions[i];
    a.SubSolutions.push_back(a.Copy());
    a.SubSolutions.push_back(s->Solutions[(i + 1) % s->Solutions.size()]->Copy());
  }
  return s;
}

}  // namespace

TEST(IjFilletSurface, OutsideTheSectorValueAndPullAreZero) {
  for (TFilletShape shape : {fs_Round, fs_Flat}) {
    auto s = RightAngleSurface(shape, 1);
    for (TVector3f p : {TVector3f{-3, 1.5f, -0.5f}, TVector3f{-0.5f, 1.5f, -3}, TVector3f{-1.5f, 1.5f, -1.5f}}) {
      float v = 7;
      TVector3f g{7, 7, 7};
      s->ValueAndGradient(p, v, g);
      EXPECT_EQ(v, 0) << int(shape);
      EXPECT_EQ(VectorLength3f(g), 0) << int(shape);
    }
  }
}

TEST(IjFilletSurface, RoundPullIsTheDescentOfValueAndFlatLandsOnTheChord) {
  auto round = RightAngleSurface(fs_Round, 1);
  // Inside the quarter between the contacts, outside and inside the arc.
  for (TVector3f p : {TVector3f{-0.2f, 1.4f, -0.3f}, TVector3f{-0.6f, 2.3f, -0.5f}, TVector3f{0.1f, 0.7f, 0.2f}}) {
    SCOPED_TRACE(p.X);
    float v = 0;
    TVector3f g{};
    round->ValueAndGradient(p, v, g);
    EXPECT_NEAR(v, round->Value(p), 1e-5);
    const float h = 1e-3f;
    for (int k = 0; k < 3; ++k) {
      TVector3f a = p, b = p;
      a[k] -= h;
      b[k] += h;
      const double slope = (round->Value(b) - round->Value(a)) / (2 * h);
      // The pull points down the value: towards the zero set.
      EXPECT_NEAR(g[k], -slope, 1e-3) << k;
    }
    // One step of the pull reaches the arc.
    const TVector3f q = VectorAdd3f(p, VectorScale3f(g, v));
    EXPECT_NEAR(round->Value(q), 0, 1e-4);
  }
  auto flat = RightAngleSurface(fs_Flat, 1);
  for (TVector3f p : {TVector3f{-0.1f, 1.4f, -0.2f}, TVector3f{-0.7f, 2.3f, -0.5f}, TVector3f{-0.3f, 0.5f, -0.35f}}) {
    float v = 0;
    TVector3f g{};
    flat->ValueAndGradient(p, v, g);
    const TVector3f q = VectorAdd3f(p, VectorScale3f(g, v));
    // The chord x + z = -1 in the section plane y = const.
    EXPECT_NEAR(q.X + q.Z, -1, 1e-5) << p.X;
    EXPECT_NEAR(q.Y, p.Y, 1e-5);
  }
}

TEST(IjFilletSurface, PointBracketedByNoPlanesFails) {
  // Solutions in one plane only: nothing brackets a point off it.
  auto s = std::make_unique<TijImplicitFilletSurface>(fs_Round, nullptr);
  TijSolution x;
  x.Centre = {-1, 0, -1};
  x.Contact1 = {-1, 0, 0};
  x.Contact2 = {0, 0, -1};
  x.UpdatePlaneNormal();
  s->AddSolution(x);
  s->AddSolution(x);
  try {
    s->Value({-0.5f, 1, -0.5f});
    FAIL() << "no failure";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kFilletFailedText);
  }
}

TEST(IjFilletComponentA, RefusalsLeaveTheOutputACopyOfTheInput) {
  TSysModel in, out;
  const TClosedCylinder cyl = MakeClosedCylinder(in, 16, 2);
  TSysModel plate;
  // A flat square plate of 3 x 3 cells: a loop round its middle has only
  // coplanar facets on either side.
  std::vector<std::vector<TSysVertex*>> grid(4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) grid[i].push_back(plate.AddVertex({float(i), float(j), 0}));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      plate.AddFacet(grid[i][j], grid[i + 1][j], grid[i + 1][j + 1]);
      plate.AddFacet(grid[i][j], grid[i + 1][j + 1], grid[i][j + 1]);
    }
  plate.BuildVertexFacetLinks(true);
  plate.RecalcNormals(nullptr, true, true);

  struct TCase {
    const char* Name;
    TSysModel* In;
    std::vector<TSysVertex*> Loop;
    bool Circular;
    std::string Text;
  } cases[] = {
      {"three", &in, {cyl.Rim[0], cyl.Rim[5], cyl.Rim[10]}, true, "Too few edge points"},
      {"open", &in, cyl.Rim, false, "The edge vertex pointer list should be cyclic."},
      {"coplanar", &plate, {grid[1][1], grid[2][1], grid[2][2], grid[1][2]}, true, "Too few circle points found."},
      {"far", &in, cyl.Rim, true, "Failed to fillet edge. Try with a smaller radius."},
  };
  for (TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysEdgeVertexPtrList loop;
    FillLoop(loop, c.Loop, c.Circular);
    TSysModel other;
    TijFilletComponentA f;
    f.IModel = c.In;
    f.OModel = &out;
    f.EdgeVertexPtrList = &loop;
    f.Radius = 0.5f;
    f.OnlyCalcVectors = true;
    if (std::string(c.Name) == "far") {
      // The loop's vertices lie on a model other than the input.
      TSysModel moved;
      moved.Assign(in);
      moved.Vertices.Translate({0, 0, 50});
      f.IModel = &moved;
      EXPECT_EQ(f.Execute(), -1);
      EXPECT_EQ(f.MessageText, c.Text);
      ExpectSameMesh(out, moved);
      continue;
    }
    EXPECT_EQ(f.Execute(), -1);
    EXPECT_EQ(f.MessageText, c.Text);
    ExpectSameMesh(out, *c.In);
  }
  {
    // The side contact circle runs along a ring of the mesh's edges, which
    // the facet cut cannot follow: the straight meshing fails late, after
    // the region was cut out and the first curve's cut was tried.
    TCylinderRun run(128, 0.4f);
    run.Fillet.Organic = false;
    EXPECT_EQ(run.Fillet.Execute(), -1);
    EXPECT_EQ(run.Fillet.MessageText, "Facet Cut Error");
    ExpectSameMesh(run.Out, run.In);
    EXPECT_EQ(run.Fillet.BallCentres.size(), 20u);
  }
  TijFilletComponentA f;
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "OModel = nil");
  f.OModel = &out;
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "IModel = nil");
}

// A fin facet on the top cap inside the band joins two neighbouring ring
// vertices to a vertex two rings further out: the side it shares has three
// facets and its other sides one, so each end of the shared side has a
// single free side, which the band's refinement refuses. The fillet fails
// with the refinement's text and gives the input back.
TEST(IjFilletComponentA, RefinementFailureLeavesTheOutputACopyOfTheInput) {
  for (bool organic : {true, false}) {
    SCOPED_TRACE(organic ? "organic" : "straight");
    TCylinderRun run;
    auto at = [&](float rho, int segment) {
      const double a = 2 * std::numbers::pi * segment / 128;
      const TVector3f p{static_cast<float>(rho * std::cos(a)), static_cast<float>(rho * std::sin(a)), kCylHeight};
      TSysVertex* best = nullptr;
      for (TSysVertex* v : run.In.Vertices)
        if (!best || VectorDistance3f(v->Position(), p) < VectorDistance3f(best->Position(), p)) best = v;
      return best;
    };
    // Cap rings lie every 10 / 24; the contact circle is at 8.
    TSysVertex* v = at(8.75f, 7);
    TSysVertex* w = at(8.75f, 8);
    TSysVertex* x = at(9.58f, 7);
    // Wound to face up, as the cap does.
    const TSysFacet* fin = run.In.AddFacet(x, w, v);
    run.In.BuildVertexFacetLinks(true);
    run.In.RecalcNormals(nullptr, true, true);
    ASSERT_GT(fin->Normal.Z, 0.99f);
    run.Fillet.Organic = organic;
    EXPECT_EQ(run.Fillet.Execute(), -1);
    EXPECT_EQ(run.Fillet.MessageText, "cannot rebuild kuRefineComponentA");
    ExpectSameMesh(run.Out, run.In);
  }
}

// A row of holes meeting only at their corners runs round the side between
// its contact circle (z = 6) and the rim, as an unwelded or torn seam of a
// scan would: the balls are found, but the band between the contact curves
// falls apart there, no vertex joins the two curves' strips, and the
// organic meshing has no band to pull.
TEST(IjFilletComponentA, OrganicBandWithoutASeedFailsAndGivesTheInputBack) {
  TCylinderRun run(128, 0.42f, /*Perforated=*/16);
  run.Fillet.OnlyCalcVectors = true;
  ASSERT_EQ(run.Fillet.Execute(), 0) << run.Fillet.MessageText;
  EXPECT_EQ(run.Fillet.BallCentres.size(), 20u);
  run.Fillet.OnlyCalcVectors = false;
  EXPECT_EQ(run.Fillet.Execute(), -1);
  EXPECT_EQ(run.Fillet.MessageText, kFilletFailedText);
  ExpectSameMesh(run.Out, run.In);
}

namespace {

// Raises the cancel once the progress lies strictly between From and To.
class TCancellingGauge : public TGauge {
 public:
  TCancellingGauge(int32_t AFrom, int32_t ATo) : from_(AFrom), to_(ATo) {}
  void SetProgress(int32_t Value) override {
    TGauge::SetProgress(Value);
    highest_ = std::max(highest_, Value);
    if (Value > from_ && Value < to_) throw EAbort();
  }
  int32_t Highest() const { return highest_; }

 private:
  int32_t from_, to_, highest_ = 0;
};

}  // namespace

// The decimation of the organic finishing fails on no valid mesh (only on
// more facets than it can count or out of memory); a cancel through the
// gauge while it runs stands in. The other cases are a run without a
// cancel, whose gauge goes to its end, and a cancel while the band is
// refined.
TEST(IjFilletComponentA, CancelDuringAMeshingStepFailsWithItsTextAndGivesTheInputBack) {
  struct TCase {
    const char* Name;
    int32_t From, To;
    const char* Text;
  } cases[] = {
      {"none", 100, 100, ""},
      {"decimation", 60, 75, "cannot rebuild kuDecimateComponentB"},
      {"refinement", 10, 25, "cannot rebuild kuRefineComponentA"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCylinderRun run;
    TCancellingGauge gauge(c.From, c.To);
    run.Fillet.ProgressGauge = &gauge;
    if (!*c.Text) {
      EXPECT_EQ(run.Fillet.Execute(), 0) << run.Fillet.MessageText;
      EXPECT_EQ(gauge.GetProgress(), 100);
      continue;
    }
    EXPECT_EQ(run.Fillet.Execute(), -1);
    EXPECT_EQ(run.Fillet.MessageText, c.Text);
    EXPECT_LT(gauge.Highest(), c.To);
    ExpectSameMesh(run.Out, run.In);
  }
}

TEST(IjFilletComponentA, FourEdgeVerticesAreAccepted) {
  // A box's top rim of exactly its four corners.
  TSysModel box, out;
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = box.AddVertex({float(i & 1) * 6, float((i >> 1) & 1) * 6, float(i >> 2) * 6});
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : faces) {
    box.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
    box.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
  }
  box.BuildVertexFacetLinks(true);
  box.RecalcNormals(nullptr, true, true);
  TSysEdgeVertexPtrList loop;
  FillLoop(loop, {v[4], v[5], v[7], v[6]});
  TijFilletComponentA f;
  f.IModel = &box;
  f.OModel = &out;
  f.EdgeVertexPtrList = &loop;
  f.Radius = 0.5f;
  f.OnlyCalcVectors = true;
  EXPECT_EQ(f.Execute(), 0) << f.MessageText;
  EXPECT_EQ(f.BallCentres.size(), 20u);
  for (const TVector3f& c : f.BallCentres) EXPECT_NEAR(c.Z, 5.5f, 0.005f);
  ExpectSameMesh(out, box);
}

TEST(IjFilletComponentA, OnlyCalcVectorsGivesBallsRadiusBehindBothFaces) {
  for (bool simplified : {true, false}) {
    SCOPED_TRACE(simplified);
    TCylinderRun run;
    run.Fillet.OnlyCalcVectors = true;
    run.Fillet.Simplified = simplified;
    ASSERT_EQ(run.Fillet.Execute(), 0) << run.Fillet.MessageText;
    ExpectSameMesh(run.Out, run.In);
    ASSERT_EQ(run.Fillet.BallCentres.size(), 20u);
    ASSERT_EQ(run.Fillet.ContactPoints1.size(), 20u);
    ASSERT_EQ(run.Fillet.ContactPoints2.size(), 20u);
    ASSERT_EQ(run.Fillet.EdgePoints.size(), 20u);
    const float r = run.Fillet.Radius;
    // The side is a polygon of 128 segments: its faces lie within 0.003 of
    // the circle. Averaging five neighbouring balls along the curved rim
    // pulls the simplified ones inward by their arc's sagitta (about 0.03
    // at radius 10).
    const float across = simplified ? 0.02f * r : 0.01f * r;
    for (size_t i = 0; i < run.Fillet.BallCentres.size(); ++i) {
      const TVector3f c = run.Fillet.BallCentres[i];
      EXPECT_NEAR(kCylHeight - c.Z, r, 0.01 * r) << i;
      EXPECT_NEAR(kCylRadius - std::hypot(c.X, c.Y), r, across) << i;
      EXPECT_NEAR(VectorDistance3f(c, run.Fillet.ContactPoints1[i]), r, across) << i;
      EXPECT_NEAR(VectorDistance3f(c, run.Fillet.ContactPoints2[i]), r, across) << i;
      EXPECT_NEAR(std::hypot(run.Fillet.EdgePoints[i].X, run.Fillet.EdgePoints[i].Y), kCylRadius,
                  simplified ? 0.05 : 0.01);
    }
    ASSERT_NE(run.Fillet.GetSurface(), nullptr);
    EXPECT_EQ(run.Fillet.GetSurface()->Solutions.size(), 20u);
  }
}

TEST(IjFilletComponentA, CreaseChainLoopWithItsStartRepeatedIsTheRim) {
  TCylinderRun run;
  TSysEdgeVertexPtrList chain;
  TraceCreaseChain(run.In, run.Loop.First->Vertex->Position(), {0, 0, 0}, chain, 45);
  // The chain ends with its start once more.
  ASSERT_EQ(chain.Count, 129);
  ASSERT_EQ(chain.First->Vertex, chain.LastNode()->Vertex);
  run.Fillet.EdgeVertexPtrList = &chain;
  run.Fillet.OnlyCalcVectors = true;
  ASSERT_EQ(run.Fillet.Execute(), 0) << run.Fillet.MessageText;
  ASSERT_EQ(run.Fillet.BallCentres.size(), 20u);
  for (const TVector3f& c : run.Fillet.BallCentres) {
    EXPECT_NEAR(kCylHeight - c.Z, 2, 0.02);
    EXPECT_NEAR(kCylRadius - std::hypot(c.X, c.Y), 2, 0.04);
  }
}

namespace {

// Open CASCADE's rounding (or chamfer) of the exact solid's top rim and the
// symmetric Hausdorff distance of M from it, or a negative figure when the
// reference program is not built. Solid is the program's solid arguments.
double ExactFilletDistance(TSysModel& m, const std::string& Solid, float R, TFilletShape Shape) {
  const char* tool = testsupport::ToolPath("occt_fillet");
  if (!tool || !*tool) return -1;
  TTempDir dir;
  const std::string off = dir.File("fillet.off");
  holefix::WriteOff(m, off);
  std::ostringstream cmd;
  cmd << tool << ' ' << Solid << ' ' << R << ' ' << (Shape == fs_Round ? "round" : "flat") << " '" << off << "'";
  std::istringstream out(testsupport::RunCommand(cmd.str()));
  double d = -1;
  EXPECT_TRUE(out >> d) << cmd.str();
  return d;
}

// Runs the fillet and checks the result: closed, consistently wound,
// manifold and free of self-intersection, the band within Tolerance of the
// analytic shape and the whole within ExactTolerance of the exact
// solid's rounding. Answers the largest deviation from the analytic shape.
double RunAndCheck(bool Organic, TFilletShape Shape, double Tolerance, double ExactTolerance, int Segments = 128,
                   float Step = 0.42f) {
  TCylinderRun run(Segments, Step);
  run.Fillet.Organic = Organic;
  run.Fillet.FilletShape = Shape;
  EXPECT_EQ(run.Fillet.Execute(), 0) << run.Fillet.MessageText;
  EXPECT_FALSE(run.Fillet.CrossingPoints1.empty());
  EXPECT_FALSE(run.Fillet.CrossingPoints2.empty());
  solidfix::ExpectClosedSolid(run.Out, 1, Organic ? "organic" : "straight");
  double worst = 0;
  int inBand = 0;
  for (const TSysVertex* v : run.Out.Vertices) {
    const TVector3f p = v->Position();
    if (!InFilletQuadrant(p, run.Fillet.Radius)) continue;
    ++inBand;
    const double dd = Shape == fs_Round ? TorusDistance(p, run.Fillet.Radius) : ConeDistance(p, run.Fillet.Radius);
    worst = std::max(worst, dd);
  }
  EXPECT_GT(inBand, 100);
  EXPECT_LE(worst, Tolerance);
  // The polygon's chords add up to 0.003 on the side.
  const double exact = ExactFilletDistance(run.Out, "cylinder 10 8", run.Fillet.Radius, Shape);
  std::printf("%s %s: Hausdorff distance from the exact solid's %s %.4f\n", Organic ? "organic" : "straight",
              Shape == fs_Round ? "round" : "flat", Shape == fs_Round ? "fillet" : "chamfer", exact);
  EXPECT_LE(exact, ExactTolerance);
  return worst;
}

}  // namespace

// Organic and straight, round and flat, on a cylinder whose rings (and the
// refined rings between them) miss the contact circles: a curve running
// along mesh edges defeats the trace and the facet cut.
TEST(IjFilletComponentA, RimBandLiesOnTheRollingBallShape) {
  struct TCase {
    bool Organic;
    TFilletShape Shape;
    double Tolerance;
    double ExactTolerance;
  } cases[] = {
      {true, fs_Round, 0.05, 0.08},
      {false, fs_Round, 0.05, 0.08},
      {false, fs_Flat, 0.05, 0.05},
      // The finishing's refinement and smoothing round the chamfer's creases
      // at the contact lines (0.065 there, 0.033 elsewhere and before the
      // finishing; 0.1 off the exact chamfer's edges).
      {true, fs_Flat, 0.08, 0.12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Organic ? "organic " : "straight ") + (c.Shape == fs_Round ? "round" : "flat"));
    const double d = RunAndCheck(c.Organic, c.Shape, c.Tolerance, c.ExactTolerance);
    std::printf("%s %s: largest deviation %.4f\n", c.Organic ? "organic" : "straight",
                c.Shape == fs_Round ? "round" : "flat", d);
  }
}

// The same at full size: 153,600 facets, rings every 0.145, which keeps
// them and the refined rings off the contact circles. At this size the
// organic finishing's rounding of the chamfer's creases stays within 0.05
// too (it grows with the facets' size).
TEST(IjFilletComponentA, FullSizeCylinderRimIsASoundSolidNearTheExactFillet) {
  struct TCase {
    bool Organic;
    TFilletShape Shape;
  } cases[] = {{true, fs_Round}, {false, fs_Round}, {true, fs_Flat}};
  for (const TCase& c : cases) {
    const std::string name =
        std::string(c.Organic ? "organic " : "straight ") + (c.Shape == fs_Round ? "round" : "flat");
    SCOPED_TRACE(name);
    const double d = RunAndCheck(c.Organic, c.Shape, 0.05, 0.08, 400, 0.145f);
    std::printf("full size %s: largest deviation %.4f\n", name.c_str(), d);
  }
}

// The top rim of a box: each side's band is the quarter cylinder a rolling
// ball leaves. At a corner the cross sections change from one side to the
// next, so the fillet is the two quarter cylinders continued until they meet
// over the diagonal, as the exact solid's corner is (a ball turning about
// the corner would leave a sphere, up to r (sqrt 2 - 1) inside it, where the
// corner's vertical edge ends). Balls sampled less than r from a corner
// reach through the next side, and their contacts stand off the exact
// corner (0.044 for a sample 0.96 from it). The organic meshing refines the
// band before it traces the contact curves' crossings, and its finishing
// smooths: both round the vertical edge's sharp end by an amount that
// grows with the facets' size, which the corners' figures show for facets
// of 1 and of 0.25.
TEST(IjFilletComponentA, BoxTopRimRoundsLikeARollingBall) {
  // Along the sides the organic finishing's smoothing pulls the band's
  // vertices in by about a twentieth on facets of 1, wherever the contact
  // curves' samples fall.
  struct TCase {
    int Cells;
    bool Organic;
    double Along, Corner, Exact;
  } cases[] = {
      {12, true, 0.06, 0.3, 0.3},
      {12, false, 0.05, 0.06, 0.1},
      {48, true, 0.05, 0.08, 0.08},
      {48, false, 0.05, 0.08, 0.08},
  };
  const float side = 12;
  for (const TCase& c : cases) {
    const std::string name = std::string(c.Organic ? "organic" : "straight") + ", cells " + std::to_string(c.Cells);
    SCOPED_TRACE(name);
    TSysModel in, out;
    const int n = c.Cells;
    creasefix::TLatticeCube cube(in, n);
    for (TSysVertex* v : in.Vertices) v->SetPosition(VectorScale3f(v->Position(), side / n));
    in.BuildVertexFacetLinks(true);
    in.RecalcNormals(nullptr, true, true);
    TSysEdgeVertexPtrList loop;
    std::vector<TSysVertex*> rim;
    for (int i = 0; i < n; ++i) rim.push_back(cube.At(i, 0, n));
    for (int i = 0; i < n; ++i) rim.push_back(cube.At(n, i, n));
    for (int i = n; i > 0; --i) rim.push_back(cube.At(i, n, n));
    for (int i = n; i > 0; --i) rim.push_back(cube.At(0, i, n));
    FillLoop(loop, rim);
    TijFilletComponentA f;
    f.IModel = &in;
    f.OModel = &out;
    f.EdgeVertexPtrList = &loop;
    // Contacts off the lattice lines, which the trace cannot follow.
    const float r = 1.3f;
    f.Radius = r;
    f.Organic = c.Organic;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    solidfix::ExpectClosedSolid(out, 1, name);
    const double axis = r, z = side - r;
    double along = 0, corner = 0;
    for (const TSysVertex* v : out.Vertices) {
      const TVector3f p = v->Position();
      // The distances from the nearer side faces; the nearest names the
      // cylinder.
      const double dx = std::min(p.X, side - p.X), dy = std::min(p.Y, side - p.Y), m = std::min(dx, dy);
      if (p.Z <= z + 1e-3 || m >= axis) continue;
      const double d = std::fabs(std::hypot(m - axis, p.Z - z) - r);
      double& worst = dx < 2 * r && dy < 2 * r ? corner : along;
      worst = std::max(worst, d);
    }
    const double exact = ExactFilletDistance(out, "box 12", r, fs_Round);
    std::printf(
        "box %s: largest deviation along the sides %.4f, at the corners %.4f; Hausdorff distance from the "
        "exact box's fillet %.4f\n",
        name.c_str(), along, corner, exact);
    EXPECT_LE(along, c.Along);
    EXPECT_LE(corner, c.Corner);
    EXPECT_LE(exact, c.Exact);
  }
}
