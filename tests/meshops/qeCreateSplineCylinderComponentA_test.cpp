// The tube around a curve: flat and round caps of the circular tube, the
// contour sweep and its guided profile, the implicit tube's function and
// its polygonised surface.

#include "meshops/qeCreateSplineCylinderComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/SplineTubeService.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SolidChecks.h"

namespace {

// Owns the vertices of a point list for the tests.
struct TPoints {
  TObjectListOf<TSysVertex> List{true};
  explicit TPoints(const std::vector<TVector3f>& Ps) {
    for (const TVector3f& p : Ps) List.Add(new TSysVertex(p));
  }
};

// The distance from P to the polyline, every segment measured.
double PolylineDistance(const TObjectListOf<TSysVertex>& L, const TVector3f& P, bool Closed) {
  double best = std::numeric_limits<double>::infinity();
  const int n = L.Count();
  const int segments = Closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    const TVector3f a = L.Get(i)->Position(), b = L.Get((i + 1) % n)->Position();
    const double ab[3] = {double(b.X) - a.X, double(b.Y) - a.Y, double(b.Z) - a.Z};
    const double ap[3] = {double(P.X) - a.X, double(P.Y) - a.Y, double(P.Z) - a.Z};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double t = len2 > 0 ? (ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double d[3] = {ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
    best = std::min(best, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  }
  if (n == 1) best = VectorDistance3f(L.Get(0)->Position(), P);
  return best;
}

TEST(ImplicitSplineTube, ValueIsTheRadiusLessTheDistanceToThePolyline) {
  TqeImplicitFuncCylinderSpline empty;
  EXPECT_EQ(empty.Value({0, 0, 0}), -1e20) << "no point list";
  EXPECT_TRUE(empty.FlipOrientation) << "positive inside, so the facets must be turned to face out";

  // An L with a long first leg, so that the nearest sample is not always
  // an end of the nearest segment.
  TPoints pts({{0, 0, 0}, {10, 0, 0}, {10, 4, 0}});
  TqeImplicitFuncCylinderSpline f;
  f.SetPoints(&pts.List);
  f.SetRadius(1);
  EXPECT_EQ(f.BoxMin.X, 0);
  EXPECT_EQ(f.BoxMax.Y, 4);
  EXPECT_EQ(f.BoxMin.Z, 0);
  EXPECT_EQ(f.BoxMax.Z, 0);
  struct TCase {
    TVector3f P;
    double Expected;
  } cases[] = {
      {{5, 0.5f, 0}, 0.5},  // inside the first leg
      {{2, 0, 3}, -2},      // beside it
      {{12, 2, 0}, -1},     // beside the second leg
      {{-2, 0, 0}, -1},     // beyond the open start
      {{10, 0, 0}, 1},      // on the corner
      {{2, 3, 0}, -2},      // nearest to the first sample, beside the first leg
  };
  for (const TCase& c : cases) EXPECT_NEAR(f.Value(c.P), c.Expected, 1e-5) << c.P.X << " " << c.P.Y << " " << c.P.Z;
  EXPECT_EQ(f.Value({5, 5000, 0}), -1e20) << "no sample within 1000";

  f.Closed = true;
  EXPECT_NEAR(f.Value({5, 2.1f, 0}), 1 - PolylineDistance(pts.List, {5, 2.1f, 0}, true), 1e-5)
      << "the closing segment counts beside the first sample";
  EXPECT_NEAR(f.Value({-1, -1, 0}), 1 - std::sqrt(2.0), 1e-5);
}

TqeCreateSplineCylinderComponentA& ImplicitTube(TqeCreateSplineCylinderComponentA& tube, TSysModel& out,
                                                TPoints& control, float diameter) {
  tube.OModel = &out;
  tube.SplineSurfaceMethod = scmImplicitCircular;
  tube.SplineCylinderDiameter = diameter;
  tube.KeepSplinePointList = true;
  for (int i = 0; i < control.List.Count(); ++i) tube.ControlPoints.Add(control.List.Get(i));
  return tube;
}

void ExpectNearTheTrueTube(TqeCreateSplineCylinderComponentA& tube, TSysModel& out, bool closed) {
  const double r = tube.SplineCylinderDiameter / 2.0;
  double worst = 0;
  for (TSysVertex* v : out.Vertices)
    worst = std::max(worst, std::fabs(PolylineDistance(tube.SplinePoints, v->Position(), closed) - r));
  EXPECT_LE(worst, 0.1 * r);
}

TEST(ImplicitSplineTube, BentOpenAndClosedCurvesGiveClosedTubesOnTheirRadius) {
  {
    SCOPED_TRACE("open B-spline bent in two planes");
    TPoints control({{0, 0, 0}, {10, 0, 0}, {15, 5, 0}, {15, 12, 3}, {9, 14, 6}});
    TSysModel out;
    TqeCreateSplineCylinderComponentA tube;
    ImplicitTube(tube, out, control, 2);
    TGauge gauge;
    tube.ProgressGauge = &gauge;
    ASSERT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    EXPECT_GE(tube.ImplicitPasses, 1);
    EXPECT_LE(tube.ImplicitPasses, 2);
    EXPECT_EQ(gauge.GetProgress(), 100);
    EXPECT_GT(tube.SplineLength, 25);
    EXPECT_TRUE(IsModelClosed(&out));
    solidfix::ExpectClosedSolid(out, 1, "open tube");
    ExpectNearTheTrueTube(tube, out, false);
  }
  {
    SCOPED_TRACE("closed Catmull-Rom loop, first point repeated at the end");
    TPoints control({{0, 0, 0}, {8, 0, 0}, {8, 8, 2}, {0, 8, 0}, {0, 0, 0}});
    TSysModel out;
    TqeCreateSplineCylinderComponentA tube;
    ImplicitTube(tube, out, control, 1.5f);
    tube.SplineType = stCatmullRom;
    tube.Closed = true;
    ASSERT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    solidfix::ExpectClosedSolid(out, 1, "closed tube");
    EXPECT_EQ(solidfix::EulerCharacteristic(out), 0) << "a ring, not a sphere";
    ExpectNearTheTrueTube(tube, out, true);
  }
}

TEST(ImplicitSplineTube, RefusedInputAndTheContourVariantBuildNothing) {
  TPoints two({{0, 0, 0}, {5, 0, 0}});
  TPoints one({{0, 0, 0}});
  struct TCase {
    const char* What;
    TPoints* Control;
    TqeSplineType Type;
    float Diameter;
    float Distance;
    TqeSplineSurfaceMethod Method;
    bool Sampled;
  } cases[] = {
      {"Bezier", &two, stBezier, 2, 0.5f, scmImplicitCircular, false},
      {"polyline", &two, stPolyLine, 2, 0.5f, scmImplicitCircular, false},
      {"zero diameter", &two, stUNB, 0, 0.5f, scmImplicitCircular, false},
      {"zero spacing", &two, stUNB, 2, 0, scmImplicitCircular, false},
      {"one point", &one, stUNB, 2, 0.5f, scmImplicitCircular, false},
      {"contour variant", &two, stCatmullRom, 2, 0.5f, scmImplicitContour, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSysModel out;
    out.AddVertex({1, 1, 1});
    TqeCreateSplineCylinderComponentA tube;
    ImplicitTube(tube, out, *c.Control, c.Diameter);
    tube.SplineType = c.Type;
    tube.SplinePointDistance = c.Distance;
    tube.SplineSurfaceMethod = c.Method;
    tube.Precision = 0;  // not a condition of the implicit tube
    EXPECT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    EXPECT_EQ(out.Facets.Count, 0);
    EXPECT_EQ(out.Vertices.Count, 0) << "the output is cleared";
    EXPECT_EQ(tube.SplinePoints.Count() > 0, c.Sampled);
  }
  {
    // Its layers are small, but there are millions of them.
    SCOPED_TRACE("a hair-thin tube along a long curve is refused, not sampled for hours");
    TPoints far({{0, 0, 0}, {0, 0, 1000}});
    TSysModel out;
    TqeCreateSplineCylinderComponentA thin;
    ImplicitTube(thin, out, far, 2e-3f);
    thin.SplinePointDistance = 5;
    EXPECT_EQ(thin.Execute(), -1);
    thin.ControlPoints.Clear();
    EXPECT_EQ(thin.MessageText, "The tube's diameter is too small for the length of its curve");
  }
  TSysModel out;
  TqeCreateSplineCylinderComponentA kochanek;
  ImplicitTube(kochanek, out, two, 1);
  kochanek.SplineType = stKochanek;
  ASSERT_EQ(kochanek.Execute(), 0) << kochanek.MessageText;
  kochanek.ControlPoints.Clear();
  EXPECT_EQ(kochanek.SplineType, stKochanek) << "only the circular method replaces it";
  EXPECT_TRUE(IsModelClosed(&out));
}

}  // namespace

namespace {

TEST(CircularSplineTube, EndOptionsCloseAStraightTubeFacingOutwards) {
  TPoints two({{0, 0, 0}, {10, 0, 0}});
  // Without subdivision the two points are the two rings of 32 vertices.
  struct TCase {
    const char* What;
    bool Subdivide, Flat, Sphere;
    int32_t FilletLayer;
    float Reach;       // how far the surface reaches beyond the end points
    int32_t Vertices;  // -1: not fixed (the cap's own vertices)
  } cases[] = {
      {"defaults: flat caps", true, true, false, 5, 0, -1},
      {"two rings, flat caps", false, true, false, 5, 0, -1},
      {"both end options: flat caps", false, true, true, 5, 0, -1},
      {"hemispheres", false, false, true, 5, 2, 2 * 32 + 2 * (4 * 32 + 1)},
      {"hemispheres with FilletLayer 0: the pole only", false, false, true, 0, 2, 2 * 32 + 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSysModel out;
    TqeCreateSplineCylinderComponentA tube;
    tube.OModel = &out;
    for (int i = 0; i < two.List.Count(); ++i) tube.ControlPoints.Add(two.List.Get(i));
    tube.PerformSubdivision = c.Subdivide;
    tube.CloseSplineEnd = c.Flat;
    tube.CloseSplineEndSphere = c.Sphere;
    tube.FilletLayer = c.FilletLayer;
    ASSERT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    EXPECT_FALSE(tube.CloseSplineEndSphere && tube.CloseSplineEnd) << "the flat caps win";
    solidfix::ExpectClosedSolid(out, 1, c.What);
    float lo = 1e9f, hi = -1e9f;
    int atStart = 0, atEnd = 0;
    for (TSysVertex* v : out.Vertices) {
      lo = std::min(lo, v->X);
      hi = std::max(hi, v->X);
      EXPECT_LE(std::hypot(v->Y, v->Z), 2 + 1e-4f);
      if (std::hypot(v->Y, v->Z) > 2 - 1e-4f) (v->X < 5 ? atStart : atEnd) += 1;
    }
    EXPECT_NEAR(lo, -c.Reach, 1e-5);
    EXPECT_NEAR(hi, 10 + c.Reach, 1e-5);
    if (c.Subdivide) continue;
    EXPECT_EQ(atStart, 32) << "one ring at each end on the tube's radius";
    EXPECT_EQ(atEnd, 32);
    if (c.Vertices >= 0) {
      EXPECT_EQ(out.Vertices.Count, c.Vertices);
    }
    if (c.Flat) {
      // Only the end rings and the caps' inner vertices: no strip between.
      for (TSysVertex* v : out.Vertices) EXPECT_TRUE(std::fabs(v->X) < 1e-5f || std::fabs(v->X - 10) < 1e-5f);
    }
  }
}

}  // namespace

namespace {

// A square profile of side 2 (or a 24-gon of radius 1), counter-clockwise
// unless told, swept along Control.
void Sweep(TqeCreateSplineCylinderComponentA& tube, TSysModel& out, TPoints& control, bool clockwise = false,
           bool round = false) {
  tube.OModel = &out;
  tube.SplineSurfaceMethod = scmStandardContour;
  std::vector<TVector2f> profile{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  if (round) {
    profile.clear();
    for (int i = 0; i < 24; ++i)
      profile.push_back({static_cast<float>(std::cos(i * M_PI / 12)), static_cast<float>(std::sin(i * M_PI / 12))});
  }
  if (clockwise) std::reverse(profile.begin(), profile.end());
  for (const TVector2f& p : profile) ASSERT_TRUE(tube.Contour->AddPoint2D(p));
  tube.Contour->SetClosed(true);
  for (int i = 0; i < control.List.Count(); ++i) tube.ControlPoints.Add(control.List.Get(i));
}

TEST(ContourSweep, SquareProfileAlongAnOpenCurveIsClosedWhenCapped) {
  TPoints control({{0, 0, 0}, {10, 0, 0}, {15, 6, 2}, {15, 12, 6}});
  struct TCase {
    const char* What;
    bool Flat, Clockwise, Round;
  } cases[] = {
      {"flat end option", true, false, false},
      {"round end option", false, false, false},
      {"clockwise profile", true, true, false},
      {"round profile", true, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSysModel out;
    TqeCreateSplineCylinderComponentA tube;
    Sweep(tube, out, control, c.Clockwise, c.Round);
    const double area = std::fabs(tube.Contour->Area());
    tube.KeepSplinePointList = true;
    tube.CloseSplineEnd = c.Flat;
    tube.CloseSplineEndSphere = !c.Flat;
    ASSERT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    if (c.Clockwise) {
      // Consistently wound, facing inward: turned round it is the solid.
      for (TSysFacet* f : out.Facets) std::swap(f->Vertex[1], f->Vertex[2]);
    }
    solidfix::ExpectClosedSolid(out, 1, c.What);
    // The profile's area times the length of the samples' polyline.
    double length = 0;
    for (int i = 1; i < tube.SplinePoints.Count(); ++i)
      length += VectorDistance3f(tube.SplinePoints.Get(i - 1)->Position(), tube.SplinePoints.Get(i)->Position());
    EXPECT_NEAR(solidfix::Volume(out), area * length, 0.02 * area * length);
  }
  TSysModel open;
  TqeCreateSplineCylinderComponentA uncapped;
  Sweep(uncapped, open, control);
  uncapped.CloseSplineEnd = false;
  ASSERT_EQ(uncapped.Execute(), 0) << uncapped.MessageText;
  uncapped.ControlPoints.Clear();
  open.BuildVertexFacetLinks(true);
  open.FindBoundaries();
  EXPECT_EQ(open.Boundaries.Count, 2) << "both ends open";
}

TEST(ContourSweep, ProfileStandsAcrossTheCurveAndTurnsTowardsGuidePoints) {
  // A straight curve up the z axis, sampled every 0.5: each profile lies in
  // its sample's plane z = const, the square's corners at distance sqrt 2.
  TPoints control({{0, 0, 0}, {0, 0, 3}});
  TPoints guide({{0, 7, 1.5f}});
  for (const bool guided : {false, true}) {
    SCOPED_TRACE(guided ? "guided" : "free");
    TSysModel out;
    TqeCreateSplineCylinderComponentA tube;
    Sweep(tube, out, control);
    tube.SplineType = stCatmullRom;
    tube.CloseSplineEnd = false;
    tube.PerformSubdivision = false;
    if (guided) {
      for (int i = 0; i < control.List.Count(); ++i) control.List.Get(i)->Flags |= 1;
      tube.GuidePoints.Add(guide.List.Get(0));
    }
    ASSERT_EQ(tube.Execute(), 0) << tube.MessageText;
    tube.ControlPoints.Clear();
    tube.GuidePoints.Clear();
    ASSERT_EQ(out.Vertices.Count, 8);
    for (TSysVertex* v : out.Vertices) {
      EXPECT_TRUE(v->Z == 0 || v->Z == 3) << v->Z;
      EXPECT_NEAR(std::hypot(v->X, v->Y), std::sqrt(2.0), 1e-5);
    }
    // The profile's x axis (up) is x for a tangent along z, and turns
    // towards the guide point (+y) when guided; its y axis is z x up.
    const TSysVertex* first = out.Vertices.First;  // profile point (-1, -1)
    const TVector3f expected = guided ? TVector3f{1, -1, 0} : TVector3f{-1, -1, 0};
    EXPECT_NEAR(first->X, expected.X, 1e-5);
    EXPECT_NEAR(first->Y, expected.Y, 1e-5);
  }
}

TEST(ContourSweep, ProfilesOfTwoPointsOrFewerBuildNothing) {
  TPoints control({{0, 0, 0}, {5, 0, 0}});
  TSysModel out;
  TqeCreateSplineCylinderComponentA tube;
  tube.OModel = &out;
  tube.SplineSurfaceMethod = scmStandardContour;
  tube.Contour->AddPoint2D({0, 0});
  tube.Contour->AddPoint2D({1, 0});
  for (int i = 0; i < control.List.Count(); ++i) tube.ControlPoints.Add(control.List.Get(i));
  EXPECT_EQ(tube.Execute(), 0);
  tube.ControlPoints.Clear();
  EXPECT_EQ(out.Vertices.Count, 0);
}

}  // namespace

namespace {

using holefix::CgalSelfIntersects;

// A Catmull-Rom tube of diameter 4 round a corner that bends far tighter
// than its radius (or, Gentle, one that bends wider); answers the search
// angle after the run, and the counts of its crossing and ring-move
// diagnostics in Diagnostics when given.
float BentTube(TSysModel& out, TqeSplineCylinderIntersectionLevel Level, float Angle = 20, bool Gentle = false,
               std::pair<size_t, size_t>* Diagnostics = nullptr) {
  TPoints tight({{0, 0, 0}, {10, 0, 0}, {11, 1, 0}, {11, 11, 0}});
  TPoints gentle({{0, 0, 0}, {10, 0, 0}, {20, 10, 0}, {20, 20, 0}});
  TPoints& control = Gentle ? gentle : tight;
  TqeCreateSplineCylinderComponentA tube;
  tube.OModel = &out;
  tube.SplineType = stCatmullRom;
  tube.ReduceSelfIntersectionLevel = Level;
  tube.MinimumSearchAngle = Angle;
  for (int i = 0; i < control.List.Count(); ++i) tube.ControlPoints.Add(control.List.Get(i));
  EXPECT_EQ(tube.Execute(), 0) << tube.MessageText;
  tube.ControlPoints.Clear();
  if (Diagnostics) *Diagnostics = {tube.Crossings.size(), tube.RingMoves.size()};
  return tube.MinimumSearchAngle;
}

TEST(CircularSplineTube, SelfIntersectionReductionUnfoldsATightBend) {
  if (testsupport::ToolPath("cgal_surface_check")[0] == 0) GTEST_SKIP() << "no CGAL check";
  TSysModel plain;
  BentTube(plain, stCylSelfIntersectNone);
  ASSERT_TRUE(CgalSelfIntersects(plain)) << "the fixture must fold";
  for (const auto level : {stCylSelfIntersectAverage, stCylSelfIntersectAll}) {
    SCOPED_TRACE(level == stCylSelfIntersectAll ? "all" : "average");
    TSysModel out;
    std::pair<size_t, size_t> diagnostics;
    BentTube(out, level, 20, false, &diagnostics);
    // The crossings found and the rings moved are kept for drawing.
    EXPECT_GT(diagnostics.first, 0u);
    EXPECT_GT(diagnostics.second, 0u);
    EXPECT_EQ(out.Vertices.Count, plain.Vertices.Count);
    EXPECT_FALSE(CgalSelfIntersects(out));
    solidfix::ExpectClosedSolid(out, 1, "reduced");
  }
}

}  // namespace

namespace {

// The core's tubes (the selection's cutting tube of an open curve) ask the
// component for the reduction through the registered builder.
TEST(CircularSplineTube, TheCoresTubeIsReducedWhenItAsks) {
  if (testsupport::ToolPath("cgal_surface_check")[0] == 0) GTEST_SKIP() << "no CGAL check";
  // Samples a quarter of a millimetre apart, as a curve's samples come: a
  // corner of radius 1 under a tube of radius 2.
  std::vector<TVector3f> samples;
  for (int i = 0; i < 40; ++i) samples.push_back({0.25f * i, 0, 0});
  for (int i = 0; i <= 6; ++i) {
    const double a = -M_PI / 2 + M_PI / 2 * i / 6;
    samples.push_back({static_cast<float>(10 + std::cos(a)), static_cast<float>(1 + std::sin(a)), 0});
  }
  for (int i = 1; i <= 40; ++i) samples.push_back({11, 1 + 0.25f * i, 0});
  TPoints tight(samples);
  for (const bool reduce : {false, true}) {
    SCOPED_TRACE(reduce ? "reduced" : "plain");
    TSysModel out;
    TSplineTube tube;
    tube.OModel = &out;
    tube.SplineCylinderDiameter = 4;
    tube.ReduceSelfIntersections = reduce;
    for (int i = 0; i < tight.List.Count(); ++i) tube.ControlPoints.Add(tight.List.Get(i));
    EXPECT_EQ(tube.Execute(), 0);
    tube.ControlPoints.Clear();
    ASSERT_GT(out.Facets.Count, 0);
    EXPECT_EQ(CgalSelfIntersects(out), !reduce);
  }
}

TEST(CircularSplineTube, SearchAngleIsClampedAndAWideBendIsLeftAlone) {
  struct TCase {
    float Given, Stored;
  } cases[] = {{0, 1}, {120, 89}, {20, 20}, {-5, 1}};
  for (const TCase& c : cases) {
    TSysModel out;
    EXPECT_EQ(BentTube(out, stCylSelfIntersectAverage, c.Given), c.Stored) << c.Given;
  }
  TSysModel none;
  EXPECT_EQ(BentTube(none, stCylSelfIntersectNone, 120), 120) << "only the reduction clamps it";
  TSysModel plain, reduced;
  BentTube(plain, stCylSelfIntersectNone, 20, /*Gentle=*/true);
  std::pair<size_t, size_t> diagnostics{1, 1};
  BentTube(reduced, stCylSelfIntersectAll, 20, /*Gentle=*/true, &diagnostics);
  EXPECT_EQ(diagnostics, (std::pair<size_t, size_t>{0, 0}));
  ASSERT_EQ(plain.Vertices.Count, reduced.Vertices.Count);
  const TSysVertex* b = reduced.Vertices.First;
  for (const TSysVertex* a : plain.Vertices) {
    EXPECT_TRUE(a->X == b->X && a->Y == b->Y && a->Z == b->Z);
    b = b->Next;
  }
}

}  // namespace
