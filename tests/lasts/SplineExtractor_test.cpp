// The last-curve extractor on small generated clouds, each type against
// curves computed from the formulas that generated the cloud.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/PlaneSectionUnit.h"
#include "geometry/ecPointCloudCurvesUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/ecSplineExtractorComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"
#include "support/PythonCheck.h"
#include "support/RecordingGauge.h"
#include "support/TempDir.h"

namespace {

using TCurve = std::vector<TVector3f>;

TVector3f At(double s, double theta) {
  const TVector3d p = lastfix::detail::SurfacePoint(s, theta, {});
  return {float(p.X), float(p.Y), float(p.Z)};
}

// The distance from P to the polyline.
double DistanceToPolyline(const TVector3f& P, const TCurve& Line) {
  double best = std::numeric_limits<double>::max();
  for (size_t i = 0; i + 1 < Line.size(); ++i) {
    const TVector3f a = Line[i], d = VectorSub3f(Line[i + 1], a);
    const float len2 = VectorDot3f(d, d);
    const float t = len2 > 0 ? std::clamp(VectorDot3f(VectorSub3f(P, a), d) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, double(VectorDistance3f(P, VectorAdd3f(a, VectorScale3f(d, t)))));
  }
  return best;
}

double MaxDistance(const TSysSpline& S, const TCurve& Line) {
  double worst = 0;
  for (TSysVertex* v : S.Points()) worst = std::max(worst, DistanceToPolyline(v->Position(), Line));
  return worst;
}

TSysSpline* Find(TSysModel& M, const char* Name) { return M.Splines->FindByName(Name); }

// A narrow band of the fixture last along its top centre (the side z >= its
// centre plane, open along the centre): Stations sections, a few points
// across the band. The band runs from the toe over the instep and the top
// of the leg down the back of the heel.
void MakeTopBand(TSysModel& m, int Stations) {
  m.Clear();
  for (int i = 0; i < Stations; ++i) {
    const double s = (1 - std::cos(M_PI * (i + 1) / (Stations + 1))) / 2;
    for (int j = 0; j < 3; ++j) m.AddVertex(At(s, M_PI / 2 - 0.004 * j));
  }
}

// The true top centre line, densely.
TCurve TopCentreLine() {
  TCurve c;
  for (int i = 0; i <= 4000; ++i) c.push_back(At(i / 4000.0, M_PI / 2));
  return c;
}

struct TExtraction {
  TSysModel In, Out;
  TecSplineExtractorComponentA C;
  TExtraction() {
    C.IModel = &In;
    C.OModel = &Out;
  }
};

// ---------------------------------------------------------------------------
// Front and back

TEST(SplineExtractorFrontBack, CentreAndHeelOnTheTrueLines) {
  // The top cut at y = 17 splits the band into the front centre line and
  // the back of the heel.
  struct TCase {
    const char* Name;
    bool Keep;
  } cases[] = {{"without the cloud", false}, {"with the cloud", true}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TExtraction x;
    MakeTopBand(x.In, 400);
    x.C.EdgeRadius = 1.0f;
    x.C.TraceRadius = 1.0f;
    x.C.KeepPointCloud = k.Keep;
    x.C.RestrictToHalfSpace = true;
    x.C.RestrictPoint = {0, 17, 0};
    x.C.RestrictDirection = {0, 1, 0};
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    TSysSpline* centre = Find(x.Out, "centreCrv");
    TSysSpline* heel = Find(x.Out, "heelCrv");
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(heel, nullptr);
    EXPECT_FALSE(centre->GetClosed());
    EXPECT_FALSE(heel->GetClosed());
    const TCurve line = TopCentreLine();
    EXPECT_LT(MaxDistance(*centre, line), 0.1);
    EXPECT_LT(MaxDistance(*heel, line), 0.1);
    // The centre line runs to the toe, the heel line down the back.
    EXPECT_GT(SplineExtremeX(*centre, true)->X, 50);
    EXPECT_LT(SplineExtremeX(*heel, false)->X, 0.5);
    EXPECT_LT(SplineExtremeX(*heel, true)->X, 5);
    EXPECT_EQ(x.Out.Vertices.Count, k.Keep ? x.In.Vertices.Count : 0);
    for (TSysVertex* v : x.Out.Vertices) ASSERT_EQ(v->Flags & 0xC0u, 0u);
  }
}

TEST(SplineExtractorFrontBack, CloudsWithoutCurves) {
  // A closed surface has no rim; a trace radius above 5.8 leaves chains of
  // their start points only, too short for either curve.
  struct TCase {
    const char* Name;
    std::function<void(TSysModel&)> Make;
    float TraceRadius;
  } cases[] = {
      {"closed last", [](TSysModel& m) { lastfix::MakeLastPointCloud(m, false, 0, 1); }, 1.0f},
      {"band, trace radius 6", [](TSysModel& m) { MakeTopBand(m, 400); }, 6.0f},
      {"empty cloud", [](TSysModel& m) { m.Clear(); }, 1.0f},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    TExtraction x;
    k.Make(x.In);
    x.C.EdgeRadius = 2.0f;
    x.C.TraceRadius = k.TraceRadius;
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    EXPECT_EQ(x.Out.Splines->SplineCount, 0);
    EXPECT_EQ(x.Out.Vertices.Count, 0);
    EXPECT_EQ(x.Out.Facets.Count, 0);
  }
}

TEST(SplineExtractorChains, TraceRadiusAbove58StopsEveryTrace) {
  TSysModel m;
  MakeTopBand(m, 400);
  TList all;
  for (TSysVertex* v : m.Vertices) all.Add(v);
  TSysVertexList holder;
  TpuBoundBox3f box;
  m.Vertices.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  TVertexSearchCube cube(holder, 1, &box);
  for (TSysVertex* v : m.Vertices) cube.Insert(v);
  TecSplineExtractorComponentA c;
  c.TraceRadius = 6.0f;
  const auto chains = c.BuildChains(all, cube, TecSplineExtractorComponentA::tmFarthest, 0, 0);
  ASSERT_FALSE(chains.empty());
  for (const auto& chain : chains) EXPECT_EQ(chain.size(), 3u);  // Q, F1 and F2
  c.TraceRadius = 1.0f;
  for (TSysVertex* v : m.Vertices) v->Flags = 0;
  size_t longest = 0;
  for (const auto& chain : c.BuildChains(all, cube, TecSplineExtractorComponentA::tmFarthest, 0, 0))
    longest = std::max(longest, chain.size());
  EXPECT_GT(longest, 50u);
}

TEST(SplineExtractorChains, TurningValue) {
  using C = TecSplineExtractorComponentA;
  EXPECT_DOUBLE_EQ(C::TurningValue({{0, 0, 0}, {1, 0, 0}}), 0);
  EXPECT_DOUBLE_EQ(C::TurningValue({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), 0);
  // One right angle over two turns.
  EXPECT_DOUBLE_EQ(C::TurningValue({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}}), 0.5);
  EXPECT_DOUBLE_EQ(C::TurningValue({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}), 0);
}

// A straight chain of N points from (X0, Y, 0) in steps of 1 along x.
TecSplineExtractorComponentA::TChain Straight(float x0, float y, int n) {
  TecSplineExtractorComponentA::TChain c;
  for (int i = 0; i < n; ++i) c.push_back({x0 + float(i), y, 0});
  return c;
}

TEST(SplineExtractorChains, WithoutACentreTheHeelTakesTheLastExaminedChainsFirstPoint) {
  using C = TecSplineExtractorComponentA;
  // All shorter than 20 points: no centre. By largest X, descending, the
  // last one examined is the short chain at x 0 .. 4, which is itself too
  // short for the heel; the heel is the chain at x 10 .. 19.
  const std::vector<C::TChain> chains = {Straight(10, 0, 10), Straight(0, 5, 5), Straight(30, 0, 5)};
  const C::TFrontBackChoice choice = C::ChooseFrontBack(chains);
  EXPECT_EQ(choice.Centre, nullptr);
  ASSERT_EQ(choice.Heel, &chains[0]);
  ASSERT_TRUE(choice.HasHeelExtra);
  EXPECT_EQ(choice.HeelExtra.X, 0);
  EXPECT_EQ(choice.HeelExtra.Y, 5);
  EXPECT_FALSE(C::ChooseFrontBack({}).HasHeelExtra);
}

TEST(SplineExtractorChains, TheHeelSearchExaminesAtMostSevenChains) {
  using C = TecSplineExtractorComponentA;
  // Short chains (too short for the heel) at x 0, 10, 20, ...; one that
  // qualifies after them.
  auto make = [](int shortOnes) {
    std::vector<C::TChain> chains;
    for (int i = 0; i < shortOnes; ++i) chains.push_back(Straight(10.0f * float(i), 0, 3));
    chains.push_back(Straight(10.0f * float(shortOnes), 0, 9));
    return chains;
  };
  // Fewer than seven chains: all are examined.
  const std::vector<C::TChain> few = make(2);
  EXPECT_EQ(C::ChooseFrontBack(few).Heel, &few.back());
  // Seventh by smallest X: still examined; eighth: not.
  const std::vector<C::TChain> seventh = make(6);
  EXPECT_EQ(C::ChooseFrontBack(seventh).Heel, &seventh.back());
  EXPECT_EQ(C::ChooseFrontBack(make(7)).Heel, nullptr);
}

// ---------------------------------------------------------------------------
// Bottom

// A cup: a flat disc bottom at y = 0 of radius R - r, a fillet of radius r
// (a quarter torus) to a vertical wall of radius R up to y = Height. The
// feather edge is the fillet; its curvature is 1 / r.
constexpr float kCupR = 10, kCupFillet = 0.5f, kCupHeight = 5;

void MakeCup(TSysModel& m, float Spacing) {
  m.Clear();
  auto ring = [&](float radius, float y) {
    const int n = std::max(1, int(std::round(2 * M_PI * radius / Spacing)));
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * (k + 0.5 * (int(y * 10) % 2)) / n;
      m.AddVertex({float(radius * std::cos(a)), y, float(radius * std::sin(a))});
    }
  };
  m.AddVertex({0, 0, 0});
  for (float r = Spacing; r < kCupR - kCupFillet; r += Spacing) ring(r, 0);
  const int arcs = int(std::round(M_PI / 2 * kCupFillet / Spacing));
  for (int k = 0; k <= arcs; ++k) {
    const double a = M_PI / 2 * k / arcs;
    ring(float(kCupR - kCupFillet + kCupFillet * std::sin(a)), float(kCupFillet * (1 - std::cos(a))));
  }
  for (float y = kCupFillet + Spacing; y <= kCupHeight; y += Spacing) ring(kCupR, y);
}

// The angle round the fillet of a point (0 on the disc, 90 degrees on the
// wall) and its distance from the fillet surface.
void FilletPosition(const TVector3f& p, double& AngleDeg, double& Off) {
  const double rho = std::hypot(p.X, p.Z);
  const double cx = rho - (kCupR - kCupFillet), cy = p.Y - kCupFillet;
  AngleDeg = std::atan2(cx, -cy) * 180 / M_PI;
  Off = std::fabs(std::hypot(cx, cy) - kCupFillet);
}

TEST(SplineExtractorBottom, FeatherEdgeByBothMethods) {
  struct TCase {
    TSplineType Type;
    bool Keep;
    // Shifted off the Y axis, the region growing misses the cup with its
    // seed ray and starts from the first point.
    float Shift;
    double MinAngle, MaxAngle;
  } cases[] = {{sptLastBottom, false, 0, 10, 80},
               {sptLastBottom, true, 0, 10, 80},
               {sptLastBottomRegionGrow, false, 0, 20, 100},
               {sptLastBottomRegionGrow, false, 30, 20, 100}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(int(k.Type) * 100 + int(k.Keep) * 10 + int(k.Shift));
    TExtraction x;
    MakeCup(x.In, 0.2f);
    x.In.Vertices.Translate({k.Shift, 0, 0});
    x.C.SplineType = k.Type;
    x.C.KeepPointCloud = k.Keep;
    x.C.FittingRadius = 0.6f;
    x.C.MarkRadius = 0.1f;
    x.C.CurvatureThreshold = 1.2f;
    x.C.TraceRadius = 0.6f;
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    TSysSpline* feather = Find(x.Out, "feathCrv");
    ASSERT_NE(feather, nullptr);
    EXPECT_TRUE(feather->GetClosed());
    EXPECT_GT(feather->PointCount, 20);
    double lo = 1e9, hi = -1e9, worst = 0;
    for (TSysVertex* v : feather->Points()) {
      double angle, off;
      FilletPosition(VectorSub3f(v->Position(), {k.Shift, 0, 0}), angle, off);
      lo = std::min(lo, angle), hi = std::max(hi, angle), worst = std::max(worst, off);
    }
    EXPECT_LT(worst, 0.15);
    EXPECT_GT(lo, k.MinAngle);
    EXPECT_LT(hi, k.MaxAngle);
    // The region growing keeps the cloud always; the curvature run only when asked.
    const bool kept = k.Keep || k.Type == sptLastBottomRegionGrow;
    EXPECT_EQ(x.Out.Vertices.Count, kept ? x.In.Vertices.Count : 0);
    if (!kept) {
      EXPECT_EQ(x.Out.Splines->SplineCount, 1);
    }
    for (TSysVertex* v : x.Out.Vertices) {
      ASSERT_EQ(v->Flags & 0xC0u, 0u);
      ASSERT_EQ(v->Value, 0.0f);
    }
  }
}

TEST(SplineExtractorBottom, TurningCreaseGivesNoFeatherCurve) {
  // A roof whose ridge runs straight gives a chain along the ridge (turning
  // value near 0), closed back over the gap; a ridge zig-zagging at right
  // angles turns too much for a feather edge.
  struct TCase {
    float Amplitude;
    bool Found;
  } cases[] = {{0, true}, {2, false}};
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Amplitude);
    TExtraction x;
    for (int i = 0; i <= 100; ++i)
      for (int j = -25; j <= 25; ++j) {
        const float px = 0.2f * float(i), pz = 0.2f * float(j);
        const float phase = std::fmod(px, 4.0f);
        const float ridge = k.Amplitude * (phase < 2 ? phase - 1 : 3 - phase);
        x.In.AddVertex({px, -std::fabs(pz - ridge), pz});
      }
    x.C.SplineType = sptLastBottom;
    x.C.FittingRadius = 0.6f;
    x.C.MarkRadius = 0.1f;
    x.C.CurvatureThreshold = 0.5f;
    x.C.TraceRadius = 0.6f;
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    TSysSpline* feather = Find(x.Out, "feathCrv");
    EXPECT_EQ(feather != nullptr, k.Found);
    if (feather) {
      EXPECT_TRUE(feather->GetClosed());
      EXPECT_EQ(x.Out.Vertices.Count, 0);
    }
  }
}

TEST(SplineExtractorBottom, CurvatureOfASphere) {
  // Points on a sphere of radius 5: every value is 1 / 5, and each is the
  // value numpy's least-squares quadric gives on the same neighbourhood
  // (a mark radius below the spacing gives every point its own fit).
  TSysVertexList list;
  const int n = 3000;
  for (int i = 0; i < n; ++i) {
    const double y = 1 - 2 * (i + 0.5) / n, r = std::sqrt(1 - y * y), a = M_PI * (3 - std::sqrt(5.0)) * i;
    list.Add({float(5 * r * std::cos(a)), float(5 * y), float(5 * r * std::sin(a))});
  }
  TpuBoundBox3f box;
  list.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  TVertexSearchCube cube(list, 1, &box);
  CurvatureOfPointCloud(list, cube, 1.5f, 0.01f, nullptr, 0, 100);
  std::vector<double> input;
  for (TSysVertex* v : list) {
    ASSERT_NEAR(v->Value, 0.2f, 0.01f);
    ASSERT_EQ(v->Flags & 0x40u, 0u);
    input.insert(input.end(), {v->X, v->Y, v->Z, v->Value});
  }
  TTempDir dir;
  const auto out = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
a = np.array(data).reshape(-1, 4)
p, ours = a[:, :3], a[:, 3]
worst = 0.0
for i in range(len(p)):
    near = p[np.sum((p - p[i]) ** 2, axis=1) <= 1.5 ** 2]
    c = near - near.mean(axis=0)
    w, v = np.linalg.eigh(c.T @ c / len(near))
    axes = v[:, ::-1]
    q = (near - p[i]) @ axes
    x, y, z = q[:, 0], q[:, 1], q[:, 2]
    A = np.column_stack([x * x, y * y, x * y, x, y, np.ones_like(x)])
    k = np.linalg.lstsq(A, z, rcond=None)[0]
    value = max(abs(2 * k[0]), abs(2 * k[1]))
    worst = max(worst, abs(value - ours[i]) / value)
print(worst)
)",
                                                 input);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LT(out[0], 0.05);
}

// ---------------------------------------------------------------------------
// Contour

TEST(SplineExtractorContour, SilhouetteOfTheLast) {
  // The profile of the run without a sketch, simplified as the sketch's is.
  TCurve simplified;
  for (bool sketch : {false, true}) {
    SCOPED_TRACE(sketch);
    TExtraction x;
    lastfix::MakeLast(x.In);
    x.In.Splines->Clear();
    x.C.SplineType = sptContour;
    x.C.ContourDirection = {0, 0, -2};
    x.C.CreateSketch = sketch;
    x.C.PolylineMaxDeviation = 0.05f;
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    EXPECT_EQ(x.C.TraceRadius, 1.5f);  // restored
    EXPECT_EQ(x.Out.Facets.Count, 0);
    if (sketch) {
      EXPECT_EQ(Find(x.Out, "ProfileSpline"), nullptr);
      ASSERT_NE(x.C.Sketch, nullptr);
      ASSERT_NE(x.C.Polyline, nullptr);
      const TSysSketch& s = *x.C.Sketch;
      // U from the first two simplified points, W = U x V: the plane's normal
      // lies along the contour direction.
      EXPECT_NEAR(std::fabs(VectorDot3f(VectorCross3f(s.AxisU, s.AxisV), TVector3f{0, 0, -1})), 1, 1e-5);
      EXPECT_NEAR(VectorDot3f(s.AxisU, TVector3f{0, 0, 1}), 0, 1e-5);
      EXPECT_NEAR(s.PlaneOrigin.Z, -20, 1e-4);
      EXPECT_TRUE(x.C.Polyline->GetClosed());
      EXPECT_FLOAT_EQ(x.C.Polyline->GetLineWidth(), 0.3f);
      ASSERT_GT(x.C.Polyline->PointCount(), 10);
      ASSERT_EQ(size_t(x.C.Polyline->PointCount()), simplified.size());
      for (int i = 0; i < x.C.Polyline->PointCount(); ++i) {
        const TVector2f q = x.C.Polyline->GetPoint2D(i);
        const TVector3f world =
            VectorAdd3f(s.PlaneOrigin, VectorAdd3f(VectorScale3f(s.AxisU, q.X), VectorScale3f(s.AxisV, q.Y)));
        ASSERT_LT(VectorDistance3f(world, simplified[size_t(i)]), 1e-4) << i;
      }
      continue;
    }
    TSysSpline* profile = Find(x.Out, "ProfileSpline");
    ASSERT_NE(profile, nullptr);
    EXPECT_TRUE(profile->GetClosed());
    {
      std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(*profile, false));
      copy->SimplifyTolerance(0.05f);
      for (TSysVertex* v : copy->Points()) simplified.push_back(v->Position());
    }
    // The outline that the union of the projected facets has, by shapely.
    TSysModel mesh;
    lastfix::MakeLast(mesh);
    std::vector<double> input{double(mesh.Facets.Count)};
    for (TSysFacet* f : mesh.Facets)
      for (int k = 0; k < 3; ++k) input.insert(input.end(), {f->Vertex[k]->X, f->Vertex[k]->Y});
    input.push_back(profile->PointCount);
    for (TSysVertex* v : profile->Points()) {
      EXPECT_NEAR(v->Z, -20, 1e-4);
      input.insert(input.end(), {v->X, v->Y});
    }
    TTempDir dir;
    const auto out = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
from shapely.geometry import Polygon, Point
from shapely.ops import unary_union
tris = []
for _ in range(int(num())):
    pts = [(num(), num()) for _ in range(3)]
    p = Polygon(pts)
    if p.area > 1e-12:
        tris.append(p.buffer(1e-7))
outline = unary_union(tris).exterior
pts = [Point(num(), num()) for _ in range(int(num()))]
print(max(outline.distance(p) for p in pts))
print(min(outline.distance(p) for p in pts))
print(outline.length)
)",
                                                   input);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_LT(out[0], 0.1);
    // The spline goes all the way round.
    double length = 0;
    TSysVertex* prev = profile->LastPoint;
    for (TSysVertex* v : profile->Points()) length += VectorDistance3f(prev->Position(), v->Position()), prev = v;
    EXPECT_GT(length, 0.9 * out[2]);
  }
}

// ---------------------------------------------------------------------------
// The run itself

TEST(SplineExtractorRun, WithoutOutputModel) {
  TRecordingGauge gauge;
  TecSplineExtractorComponentA c;
  c.ProgressGauge = &gauge;
  c.ProgressStart = 10;
  c.ProgressEnd = 30;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  EXPECT_EQ(gauge.positions, (std::vector<int32_t>{10, 30}));
  // A run reports within its range, from the start to the end.
  for (TSplineType type : {sptLastFrontBack, sptLastBottom, sptLastBottomRegionGrow, sptContour}) {
    SCOPED_TRACE(int(type));
    TExtraction x;
    MakeCup(x.In, 0.4f);
    x.C.SplineType = type;
    x.C.ContourDirection = {0, 1, 0};
    gauge.positions.clear();
    x.C.ProgressGauge = &gauge;
    x.C.ProgressStart = 10;
    x.C.ProgressEnd = 30;
    ASSERT_EQ(x.C.Execute(), 0) << x.C.MessageText;
    ASSERT_GE(gauge.positions.size(), 2u);
    EXPECT_EQ(gauge.positions.front(), 10);
    EXPECT_EQ(gauge.positions.back(), 30);
    for (int32_t p : gauge.positions) EXPECT_TRUE(p >= 10 && p <= 30) << p;
  }
}

TEST(SplineExtractorRun, DegenerateCloudsFailCleanly) {
  struct TCase {
    const char* Name;
    std::function<void(TSysModel&)> Make;
    int32_t Result;
  } cases[] = {
      {"one point",
       [](TSysModel& m) {
         m.AddVertex({1, 2, 3});
       },
       0},
      {"collinear",
       [](TSysModel& m) {
         for (int i = 0; i < 200; ++i) m.AddVertex({0.1f * float(i), 0, 0});
       },
       0},
      {"every point twice",
       [](TSysModel& m) {
         for (int i = 0; i < 400; ++i)
           for (int twice = 0; twice < 2; ++twice) m.AddVertex({0.3f * float(i % 20), 0.3f * float(i / 20), 0});
       },
       0},
      {"piled up",
       [](TSysModel& m) {
         for (int i = 0; i < 30000; ++i) m.AddVertex({1, 1, 1});
       },
       -1},
      {"huge box",
       [](TSysModel& m) {
         m.AddVertex({-1e9f, 0, 0});
         m.AddVertex({1e9f, 1e9f, 1e9f});
       },
       -1},
      {"not a number",
       [](TSysModel& m) {
         m.AddVertex({std::nanf(""), 0, 0});
         m.AddVertex({0, 0, 0});
       },
       -1},
  };
  for (const TCase& k : cases)
    for (TSplineType type : {sptLastFrontBack, sptLastBottom, sptLastBottomRegionGrow, sptContour}) {
      SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(int(type)));
      TExtraction x;
      k.Make(x.In);
      x.C.SplineType = type;
      x.C.ContourDirection = {0, 0, 1};
      x.C.KeepPointCloud = true;
      const int32_t r = x.C.Execute();
      if (k.Result == 0) {
        EXPECT_EQ(r, 0) << x.C.MessageText;
      }
      if (r != 0) {
        EXPECT_FALSE(x.C.MessageText.empty());
      }
      for (TSysVertex* v : x.Out.Vertices) {
        ASSERT_EQ(v->Flags & 0xC0u, 0u);
        ASSERT_EQ(v->Value, 0.0f);
      }
    }
}

}  // namespace
