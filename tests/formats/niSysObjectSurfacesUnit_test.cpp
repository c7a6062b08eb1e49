// Parametric surfaces: the shared patch grid tessellating without cracks,
// the tolerance, knot lines, the trimmed tessellation of a circle either way
// round, and the surface of revolution's patches, evaluation and caches.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "formats/SurfaceFixtures.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectMiscUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Edge use counts of a mesh: open edges (one facet), edges with more than
// two facets, and the number of loops the open edges form.
struct TEdgeReport {
  int32_t Open = 0;
  int32_t Overused = 0;
  int32_t Loops = 0;
  int32_t Reversed = 0;
};

TEdgeReport EdgesOf(TSysModel& M) {
  std::map<std::pair<TSysVertex*, TSysVertex*>, int32_t> directed;
  for (TSysFacet* f : M.Facets)
    for (int k = 0; k < 3; ++k) ++directed[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  TEdgeReport r;
  std::map<TSysVertex*, TSysVertex*> next;
  for (auto& [e, n] : directed) {
    if (n > 1) ++r.Reversed;
    const int32_t back = directed.count({e.second, e.first}) ? directed[{e.second, e.first}] : 0;
    if (n + back > 2) ++r.Overused;
    if (back == 0) {
      ++r.Open;
      next[e.first] = e.second;
    }
  }
  while (!next.empty()) {
    TSysVertex* start = next.begin()->first;
    for (TSysVertex* v = start; next.count(v);) {
      TSysVertex* w = next[v];
      next.erase(v);
      v = w;
    }
    ++r.Loops;
  }
  return r;
}

// The ends of every edge with one facet (once per edge end).
std::vector<TSysVertex*> OpenEdgeVertices(TSysModel& M) {
  std::map<std::pair<TSysVertex*, TSysVertex*>, int> edges;
  for (TSysFacet* f : M.Facets)
    for (int k = 0; k < 3; ++k) {
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      ++edges[{std::min(a, b), std::max(a, b)}];
    }
  std::vector<TSysVertex*> ends;
  for (auto& [e, count] : edges)
    if (count == 1) ends.insert(ends.end(), {e.first, e.second});
  return ends;
}

TEST(ParametricSurface, PatchGridTessellatesWithoutCracks) {
  // A bump across a 3 x 2 grid: patches subdivide to different depths.
  TTestSurface s(10, 2, 3, 2);
  s.SetAccuracy(0.02f);
  s.EnsureTessellation();
  ASSERT_EQ(s.PatchCount(), 6);
  ASSERT_NE(s.GetPatch(2, 1), nullptr);
  EXPECT_EQ(s.GetPatch(3, 0), nullptr);
  // Neighbours share their corners.
  EXPECT_EQ(s.GetPatch(1, 0)->Corners[0], s.GetPatch(0, 0)->Corners[1]);
  EXPECT_EQ(s.GetPatch(1, 1)->Corners[0], s.GetPatch(0, 0)->Corners[2]);
  TSysModel& m = *s.Tessellation;
  EXPECT_GT(m.Facets.Count, 200);
  EXPECT_EQ(m.Color, 0x808080u);
  const TEdgeReport e = EdgesOf(m);
  EXPECT_EQ(e.Loops, 1) << "one boundary loop: no cracks between patches or boxes";
  EXPECT_EQ(e.Overused, 0);
  EXPECT_EQ(e.Reversed, 0) << "facets agree in orientation";
  for (TSysFacet* f : m.Facets) EXPECT_GT(f->Normal.Z, 0) << "facing along Su x Sv";
  // The open edges run along the domain's sides only.
  for (TSysVertex* v : OpenEdgeVertices(m))
    EXPECT_TRUE(v->X < 1e-4f || v->Y < 1e-4f || v->X > 10 - 1e-4f || v->Y > 10 - 1e-4f) << v->X << ", " << v->Y;
  EXPECT_GT(m.Facets.GetArea(), 100.0f);
  // Every vertex lies on the surface.
  for (TSysVertex* v : m.Vertices) {
    TVector3f p;
    s.Evaluate(p, v->X / 10, v->Y / 10);
    EXPECT_NEAR(v->Z, p.Z, 1e-4f);
  }
  // The facets stay within the tolerance of the surface at their centres.
  float worst = 0;
  for (TSysFacet* f : m.Facets) {
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    TVector3f p;
    s.Evaluate(p, c.X / 10, c.Y / 10);
    worst = std::max(worst, std::fabs(p.Z - c.Z));
  }
  EXPECT_LT(worst, 0.1f);
}

TEST(ParametricSurface, ToleranceFollowsAccuracyOrTheDiagonal) {
  TTestSurface s(100 / std::sqrt(2.0f), 0, 1, 1);
  s.SetAccuracy(0);
  s.UpdateTolerance();
  EXPECT_NEAR(s.Tolerance, 0.1f, 1e-6f);
  s.SetAccuracy(0.25f);
  s.UpdateTolerance();
  EXPECT_FLOAT_EQ(s.Tolerance, 0.25f);
}

TEST(ParametricSurface, CachesAreFreedAndRebuilt) {
  TTestSurface s(10, 0, 2, 2);
  s.EnsureTessellation();
  s.BuildKnotLines(/*InParameterPlane=*/false);
  ASSERT_TRUE(s.Tessellation && s.KnotLines);
  s.ClearPatches();
  EXPECT_EQ(s.PatchCount(), 0);
  EXPECT_EQ(s.PatchColumns, 0);
  EXPECT_FALSE(s.KnotLines);
  EXPECT_TRUE(s.Tessellation) << "ClearPatches keeps the meshes";
  s.EnsureTessellation();
  EXPECT_EQ(s.PatchCount(), 4);
  s.SetAccuracy(1);
  EXPECT_FALSE(s.Tessellation);
  EXPECT_EQ(s.PatchCount(), 0);
  EXPECT_THROW(s.SetPatch(0, 0, nullptr), Exception) << "no grid";
  std::unique_ptr<TSysModel> m(s.CreateModel());
  EXPECT_EQ(m->Facets.Count, s.Tessellation->Facets.Count);
  const float before = s.Tessellation->Vertices.First->Next->X;
  s.Scale(2);
  EXPECT_FLOAT_EQ(s.Tessellation->Vertices.First->Next->X, 2 * before);
}

TEST(ParametricSurface, KnotAndBoundaryLinesFollowThePatchSides) {
  TTestSurface s(10, 2, 3, 2);
  s.SetAccuracy(0.05f);
  s.EnsureTessellation();
  s.BuildKnotLines(/*InParameterPlane=*/true);
  ASSERT_EQ(s.KnotLines->SplineCount, 3 + 4) << "rows + 1 along U, columns + 1 along V";
  // Row lines first (v constant, u rising 0 to 1), then column lines.
  int32_t index = 0;
  for (TSysSpline* l : *s.KnotLines) {
    const bool alongU = index < 3;
    const float fixed = alongU ? float(index) / 2 : float(index - 3) / 3;
    ASSERT_GE(l->PointCount, 2);
    float last = -1;
    for (TSysVertex* v : l->Points()) {
      EXPECT_NEAR(alongU ? v->Y : v->X, fixed, 1e-6f);
      const float run = alongU ? v->X : v->Y;
      EXPECT_GT(run, last) << "rising, no doubled points at patch joins";
      last = run;
    }
    EXPECT_NEAR(last, 1, 1e-6f);
    ++index;
  }
  // The inner lines pick up the vertices of the finer side: more points
  // than the patches they cross.
  EXPECT_GT(s.KnotLines->FirstSpline->NextSpline->PointCount, 4);

  s.BuildBoundaryLines(/*InParameterPlane=*/false);
  ASSERT_EQ(s.KnotLines->SplineCount, 4);
  const float starts[4][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}};
  index = 0;
  for (TSysSpline* l : *s.KnotLines) {
    TVector3f p;
    s.Evaluate(p, starts[index][0], starts[index][1]);
    EXPECT_NEAR(VectorDistance3f(l->FirstPoint->Position(), p), 0, 1e-5f) << "side " << index;
    ++index;
  }
  EXPECT_EQ(s.BoundaryCurve(4, false), nullptr);
}

// The mean distance of the open edges' ends from (Cx, Cy), the largest in
// Worst.
float RimRadius(TSysModel& M, float Cx, float Cy, float& Worst) {
  Worst = 0;
  float sum = 0;
  const std::vector<TSysVertex*> rim = OpenEdgeVertices(M);
  for (TSysVertex* v : rim) {
    const float r = std::hypot(v->X - Cx, v->Y - Cy);
    sum += r;
    Worst = std::max(Worst, r);
  }
  return rim.empty() ? 0 : sum / rim.size();
}

TEST(ParametricSurface, PlaneTrimmedByACircleEitherWayRound) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    TTestSurface s(10, 0, 2, 2);
    s.SetAccuracy(0.05f);
    std::unique_ptr<TSysObjectPwlCurve> circle(Circle(0.45f, 0.5f, 0.3f, 200, clockwise));
    s.BuildTrimmedModel(circle.get());
    ASSERT_TRUE(s.TrimmedTessellation);
    TSysModel& m = *s.TrimmedTessellation;
    ASSERT_GT(m.Facets.Count, 0);
    float area = 0;
    area = m.Facets.GetArea();
    EXPECT_NEAR(area, kPi * 9, 0.01f * kPi * 9);
    float worst;
    const float rim = RimRadius(m, 4.5f, 5, worst);
    EXPECT_NEAR(rim, 3, 0.01f);
    EXPECT_LT(worst, 3.01f) << "the rim lies on the circle";
    for (TSysVertex* v : m.Vertices) EXPECT_NEAR(v->Z, 0, 1e-5f) << "mapped back onto the surface";
    EXPECT_EQ(EdgesOf(m).Loops, 1);
    // Knot lines clipped to the inside (the circle has points on the knot
    // line v = 0.5), plus the trimming curve on the surface.
    ASSERT_TRUE(s.KnotLines);
    for (TSysSpline* l : *s.KnotLines)
      for (TSysVertex* v : l->Points()) EXPECT_LT(std::hypot(v->X - 4.5f, v->Y - 5), 3.01f);
    // A second trimming curve keeps the first result.
    std::unique_ptr<TSysObjectPwlCurve> small(Circle(0.5f, 0.5f, 0.1f, 40, /*Clockwise=*/false));
    const int32_t facets = m.Facets.Count;
    s.BuildTrimmedModel(small.get());
    EXPECT_EQ(s.TrimmedTessellation->Facets.Count, facets);
  }
}

TEST(ParametricSurface, TrimmingCurveEdgeCases) {
  // First and last point 0.000005 apart: closed by dropping the last.
  {
    TTestSurface s(10, 0, 1, 1);
    s.SetAccuracy(0.05f);
    std::unique_ptr<TSysObjectPwlCurve> c(Circle(0.5f, 0.5f, 0.25f, 100, /*Clockwise=*/false));
    c->Points.back().X += 0.000005f;
    s.BuildTrimmedModel(c.get());
    float area = 0;
    area = s.TrimmedTessellation->Facets.GetArea();
    EXPECT_NEAR(area, kPi * 6.25f, 0.01f * kPi * 6.25f);
  }
  // Fewer than two points.
  {
    TTestSurface s(10, 0, 1, 1);
    TSysObjectPwlCurve one;
    one.Points = {{0.5f, 0.5f, 0}};
    one.PointCount = 1;
    EXPECT_THROW(s.BuildTrimmedModel(&one), Exception);
    EXPECT_FALSE(s.TrimmedTessellation);
  }
  // Not a parametric curve: nothing.
  {
    TTestSurface s(10, 0, 1, 1);
    TSysObjectPoint p;
    s.BuildTrimmedModel(&p);
    s.BuildTrimmedModel(nullptr);
    EXPECT_FALSE(s.TrimmedTessellation);
    EXPECT_TRUE(s.Tessellation);
  }
}

TEST(SurfaceOfRevolution, PatchesFollowTheGeneratrixNodes) {
  TSysObjectSurfaceOfRevolution s;
  EXPECT_FLOAT_EQ(s.EndAngle, 3.1415927f);
  s.EnsureTessellation();
  EXPECT_EQ(s.PatchCount(), 0) << "no generatrix";
  auto* line = new TSysObjectLine();
  line->StartPoint = {0, 1, 0};
  line->EndPoint = {5, 1, 0};
  s.Generatrix.reset(line);
  s.EnsureTessellation();
  EXPECT_EQ(s.PatchColumns, 1);
  EXPECT_EQ(s.PatchRows, 2);
  EXPECT_EQ(s.GetPatch(0, 1)->V0, s.GetPatch(0, 0)->V1);

  auto* pwl = new TSysObjectPwlCurve();
  pwl->Points = {{0, 1, 0}, {1, 2, 0}, {2, 2, 0}, {3, 1, 0}, {4, 1.5f, 0}};
  pwl->PointCount = 5;
  s.Generatrix.reset(pwl);
  s.FreeTessellation();
  s.EndAngle = 2 * kPi;
  s.SetAccuracy(0.01f);
  s.EnsureTessellation();
  EXPECT_EQ(s.PatchColumns, 4);
  EXPECT_EQ(s.PatchRows, 2);
  // Every vertex lies on the turned polyline: its distance from the x axis
  // is the polyline's radius at its x.
  for (TSysVertex* v : s.Tessellation->Vertices) {
    float u = v->X;
    TVector3f g;
    pwl->Evaluate(g, u);
    EXPECT_NEAR(std::hypot(v->Y, v->Z), g.Y, 1e-4f);
  }
  const TEdgeReport e = EdgesOf(*s.Tessellation);
  EXPECT_EQ(e.Overused, 0);
  EXPECT_EQ(e.Reversed, 0);
}

TEST(SurfaceOfRevolution, TurnsRightHandedAboutTheAxis) {
  TSysObjectSurfaceOfRevolution s;
  auto* line = new TSysObjectLine();
  line->StartPoint = {2, 1, 0};
  line->EndPoint = {2, 1, 4};
  s.Generatrix.reset(line);
  s.AxisPoint = {1, 1, 0};
  s.AxisDirection = {0, 0, 1};
  struct TCase {
    float U, V;
    TVector3f P;
  };
  for (const TCase& c : {TCase{0, 0, {2, 1, 0}}, TCase{0, kPi / 2, {1, 2, 0}}, TCase{0.5f, kPi, {0, 1, 2}},
                         TCase{1, 3 * kPi / 2, {1, 0, 4}}}) {
    TVector3f p;
    s.Evaluate(p, c.U, c.V);
    EXPECT_NEAR(VectorDistance3f(p, c.P), 0, 1e-5f) << c.U << ", " << c.V;
  }
  EXPECT_FLOAT_EQ(s.StartU(), 0);
  EXPECT_FLOAT_EQ(s.EndU(), 1);

  // Transform moves axis and generatrix and drops the stale tessellation.
  s.EnsureTessellation();
  s.Transform(TranslationMatrix4x4f(0, 0, 10));
  EXPECT_FALSE(s.Tessellation);
  EXPECT_FLOAT_EQ(s.AxisPoint.Z, 10);
  TVector3f p;
  s.Evaluate(p, 0, 0);
  EXPECT_NEAR(VectorDistance3f(p, {2, 1, 10}), 0, 1e-5f);

  std::unique_ptr<TSysObject> copy(s.Clone());
  auto* c = dynamic_cast<TSysObjectSurfaceOfRevolution*>(copy.get());
  ASSERT_NE(c, nullptr);
  ASSERT_NE(c->Generatrix.get(), s.Generatrix.get());
  c->Evaluate(p, 0, kPi / 2);
  EXPECT_NEAR(VectorDistance3f(p, {1, 2, 10}), 0, 1e-5f);
  float b[6];
  c->Scale(2);
  c->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], 4);
  EXPECT_FLOAT_EQ(b[5], 28);
  EXPECT_FLOAT_EQ(c->AxisPoint.Z, 20);
}

// A trimmed 10 x 10 plane: outer boundary a circle of radius 3 (0.3 in the
// parameter plane) round (5, 5), as a curve on the surface.
TSysObjectTrimmedSurface* TrimmedPlane(bool WithOuter) {
  auto* t = new TSysObjectTrimmedSurface();
  t->BaseSurface = std::make_unique<TTestSurface>(10, 0, 2, 2);
  if (WithOuter) {
    auto outer = std::make_unique<TSysObjectCurveOnParametricSurface>();
    outer->ParameterCurve.reset(Circle(0.5f, 0.5f, 0.3f, 120, /*Clockwise=*/false));
    auto* model = Circle(5, 5, 3, 120, /*Clockwise=*/false);
    outer->ModelCurve.reset(model);
    t->OuterBoundary = std::move(outer);
  }
  t->SetAccuracy(0.05f);
  return t;
}

TEST(TrimmedSurface, CreateModelTrimsByTheOuterBoundary) {
  std::unique_ptr<TSysObjectTrimmedSurface> t(TrimmedPlane(/*WithOuter=*/true));
  std::unique_ptr<TSysModel> m(t->CreateModel());
  EXPECT_NEAR(m->Facets.GetArea(), kPi * 9, 0.01f * kPi * 9);
  auto* base = dynamic_cast<TSysObjectParametricSurface*>(t->BaseSurface.get());
  EXPECT_FLOAT_EQ(base->GetAccuracy(), 0.05f) << "the surface takes the trimmed surface's accuracy";

  // No outer boundary: the whole domain.
  std::unique_ptr<TSysObjectTrimmedSurface> whole(TrimmedPlane(/*WithOuter=*/false));
  m.reset(whole->CreateModel());
  EXPECT_NEAR(m->Facets.GetArea(), 100, 1e-3f);

  // An outer boundary that is no curve on a surface, or a base that is no
  // surface: an empty model.
  whole->OuterBoundary.reset(Circle(0.5f, 0.5f, 0.3f, 12, /*Clockwise=*/false));
  m.reset(whole->CreateModel());
  EXPECT_EQ(m->Facets.Count, 0);
  t->BaseSurface = std::make_unique<TSysObjectPoint>();
  m.reset(t->CreateModel());
  EXPECT_EQ(m->Facets.Count, 0);
}

TEST(TrimmedSurface, BSplinePlaneTrimmedByACircleEitherWayRound) {
  for (bool clockwise : {false, true}) {
    SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
    TSysObjectTrimmedSurface t;
    t.BaseSurface.reset(BSplinePlane(0, 10));
    auto outer = std::make_unique<TSysObjectCurveOnParametricSurface>();
    outer->ParameterCurve.reset(Circle(0.45f, 0.53f, 0.3f, 150, clockwise));
    t.OuterBoundary = std::move(outer);
    t.SetAccuracy(0.05f);
    std::unique_ptr<TSysModel> m(t.CreateModel());
    EXPECT_NEAR(m->Facets.GetArea(), kPi * 9, 0.01f * kPi * 9);
    float worst;
    EXPECT_NEAR(RimRadius(*m, 4.5f, 5.3f, worst), 3, 0.01f);
    EXPECT_LT(worst, 3.01f);
    EXPECT_EQ(EdgesOf(*m).Loops, 1);
    EXPECT_EQ(EdgesOf(*m).Overused, 0);
  }
}

TEST(TrimmedSurface, CopiesBoundsAndPlacement) {
  std::unique_ptr<TSysObjectTrimmedSurface> t(TrimmedPlane(/*WithOuter=*/true));
  auto inner = std::make_unique<TSysObjectCurveOnParametricSurface>();
  inner->ModelCurve.reset(Circle(5, 5, 1, 8, /*Clockwise=*/true));
  t->InnerBoundaries->Add(inner.release());
  std::unique_ptr<TSysObject> copy(t->Clone());
  auto* c = dynamic_cast<TSysObjectTrimmedSurface*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->BaseSurface.get(), t->BaseSurface.get());
  EXPECT_NE(c->OuterBoundary.get(), t->OuterBoundary.get());
  ASSERT_EQ(c->InnerBoundaries->ObjectCount, 1);
  EXPECT_NE(c->InnerBoundaries->FirstObject, t->InnerBoundaries->FirstObject);

  float b[6];
  c->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[1], 10) << "the base surface's bounds";
  // Scale reaches the boundaries' model curves.
  c->Scale(2);
  auto* outer = dynamic_cast<TSysObjectCurveOnParametricSurface*>(c->OuterBoundary.get());
  outer->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_NEAR(b[1], 16, 1e-4f);
  // The curve on a surface moves its model curve only.
  outer->Transform(TranslationMatrix4x4f(1, 0, 0));
  outer->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_NEAR(b[1], 17, 1e-4f);
  EXPECT_NEAR(dynamic_cast<TSysObjectPwlCurve*>(outer->ParameterCurve.get())->Points[0].X, 0.8f, 1e-6f);
  TSysObjectCurveOnParametricSurface empty;
  empty.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  for (float x : b) EXPECT_EQ(x, 0);
  TSysObjectTrimmedSurface none;
  none.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  for (float x : b) EXPECT_EQ(x, 0);
}

TEST(ObjectDisplayFlags, SixAtCreationAndCopied) {
  TSysModel m;
  EXPECT_EQ(m.ObjectDisplayFlags, 6);
  EXPECT_EQ(SurfaceDisplayFlags(&m), 6);
  EXPECT_EQ(SurfaceDisplayFlags(nullptr), 6);
  m.ObjectDisplayFlags = 9;
  TSysModel n;
  n.AssignAttributes(m);
  EXPECT_EQ(SurfaceDisplayFlags(&n), 9);
}

}  // namespace
