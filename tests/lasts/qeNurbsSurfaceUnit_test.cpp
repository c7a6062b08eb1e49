// The trimmed surface of a last's export: the (u, v) that trim-curve points
// get, the span rule, a fit through circular sections measured against the
// cylinder by numpy, the trimming curves built by projection, and trim curves
// moved onto a last's mesh.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnitSurfaceFit.h"
#include "lasts/LastFixtures.h"
#include "lasts/LastNurbsFixture.h"
#include "lasts/qeNurbsSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

TSysSpline* NurbsTestLine(const TVector3f& From, const TVector3f& To, int32_t Count) {
  auto* s = new TSysSpline();
  for (int32_t i = 0; i < Count; ++i) {
    const float t = float(i) / float(Count - 1);
    s->AddPoint({From.X + (To.X - From.X) * t, From.Y + (To.Y - From.Y) * t, From.Z + (To.Z - From.Z) * t});
  }
  return s;
}

constexpr float kNurbsTestRadius = 10.0f;
constexpr float kNurbsTestPi = 3.14159265358979f;

// Closed circles of radius 10 about the z axis, 2 apart.
void NurbsTestCylinder(TSysSplineList& Sections, int32_t Count) {
  for (int32_t j = 0; j < Count; ++j) {
    auto* s = new TSysSpline();
    for (int32_t k = 0; k < 400; ++k) {
      const float a = 2 * kNurbsTestPi * float(k) / 400.0f;
      s->AddPoint({kNurbsTestRadius * std::cos(a), kNurbsTestRadius * std::sin(a), 2.0f * float(j)});
    }
    s->SetClosed(true);
    Sections.Add(s);
  }
}

// Twelve such circles and a fit of 80 samples round, 24 x 4 spans.
void NurbsTestCylinderSurface(TqeNurbsSurface& Surface, TSysSplineList& Sections) {
  Surface.SamplesU = 80;
  Surface.SpansU = 24;
  Surface.SpansV = 4;
  NurbsTestCylinder(Sections, 12);
}

// Points every 1 / 20 of the way along the cylinder's arc at height Z.
TSysSpline* NurbsTestArc(float Z, float From, float To) {
  auto* s = new TSysSpline();
  for (int32_t k = 0; k <= 20; ++k) {
    const float a = From + (To - From) * float(k) / 20.0f;
    s->AddPoint({kNurbsTestRadius * std::cos(a), kNurbsTestRadius * std::sin(a), Z});
  }
  return s;
}

std::vector<TVector3f> NurbsTestPoints(const TSysSpline& S) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : S.Points()) p.push_back(v->Position());
  return p;
}

}  // namespace

TEST(NurbsSurface, TrimCurvePointsGetClampedParametersAndRunOnFromThePreviousCurve) {
  TqeNurbsSurface surface;
  std::unique_ptr<TSysSpline> a(NurbsTestLine({0, 0, 0}, {9, 0, 0}, 10));
  surface.AddTrimCurve(*a, 0.1f, 0.9f, 0.3f, 0.3f);
  const TSysSpline* copy = surface.TrimCurves->FirstSpline;
  ASSERT_EQ(copy->PointCount, 10);
  int32_t i = 0;
  for (const TSysVertex* v : copy->Points()) {
    const TUVparameterValue* uv = surface.ParameterValue(v);
    ASSERT_NE(uv, nullptr);
    EXPECT_NEAR(uv->U, 0.1f + 0.08f * float(i), 1e-6f) << i;
    EXPECT_FLOAT_EQ(uv->V, 0.3f);
    ++i;
  }

  // Starts at the far end from the first curve's end (9, 0, 0): the copy is
  // turned, the caller's spline is not; UStart 0 is clamped to 0.05.
  std::unique_ptr<TSysSpline> b(NurbsTestLine({9, 9, 0}, {9, 0.5f, 0}, 5));
  surface.AddTrimCurve(*b, 0.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(b->FirstPoint->Position().Y, 9.0f);
  const TSysSpline* second = surface.TrimCurves->LastSpline;
  EXPECT_EQ(second->FirstPoint->Position().Y, 0.5f);
  EXPECT_FLOAT_EQ(surface.ParameterValue(second->FirstPoint)->U, 0.05f);
  EXPECT_FLOAT_EQ(surface.ParameterValue(second->FirstPoint)->V, 0.05f);
  EXPECT_FLOAT_EQ(surface.ParameterValue(second->LastPoint)->U, 0.8f);

  surface.ClearTrimCurves();
  EXPECT_EQ(surface.TrimCurves->SplineCount, 0);
}

TEST(NurbsSurface, SpansFollowTheSamplesAndOneSectionGivesNoSurface) {
  struct Case {
    int32_t Spans, Samples, Degree, Expected;
  };
  for (const Case& c : {Case{20, 30, 3, 15}, Case{20, 30, 5, 10}, Case{8, 30, 3, 8}, Case{20, 5, 3, 2},
                        Case{20, 7, 2, 4}, Case{20, 15, 5, 5}}) {
    EXPECT_EQ(NurbsFitSpans(c.Spans, c.Samples, c.Degree), c.Expected) << c.Samples << " " << c.Degree;
  }
  for (const auto& [degree, controls] : {std::pair{3, 18}, std::pair{5, 15}}) {
    TqeNurbsSurface surface;
    surface.SamplesU = 30;
    surface.SpansU = 20;
    surface.DegreeU = degree;
    surface.SpansV = 3;
    TSysSplineList sections;
    NurbsTestCylinder(sections, 8);
    std::unique_ptr<TSysObjectBSplineSurfaceFit> fit(surface.FitSurface(sections, false, 100));
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->CountU, controls) << degree;
    EXPECT_EQ(fit->CountV, 3 + 3);
  }
  TqeNurbsSurface surface;
  TSysSplineList one;
  NurbsTestCylinder(one, 1);
  EXPECT_EQ(surface.FitSurface(one, false, 100), nullptr);
  EXPECT_EQ(surface.CreateTrimmedSurface(one, false, 100), nullptr);
}

TEST(NurbsSurface, FitThroughCircularSectionsLiesOnTheCylinder) {
  TqeNurbsSurface surface;
  TSysSplineList sections;
  NurbsTestCylinderSurface(surface, sections);
  std::unique_ptr<TSysObjectBSplineSurfaceFit> fit(surface.FitSurface(sections, false, 100));
  ASSERT_TRUE(fit);
  std::vector<double> in;
  for (int32_t a = 0; a < 50; ++a)
    for (int32_t b = 0; b < 40; ++b) {
      TVector3f p{0, 0, 0};
      fit->Evaluate(p, float(a) / 49.0f, float(b) / 39.0f);
      in.insert(in.end(), {p.X, p.Y, p.Z});
    }
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
P = np.array([num() for _ in range(6000)]).reshape(2000, 3)
r = np.hypot(P[:, 0], P[:, 1])
print(np.abs(r - 10.0).max(), P[:, 2].min(), P[:, 2].max())
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(dir, script, in);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_LT(out[0], 0.01);
  EXPECT_NEAR(out[1], 0.0, 1e-4);
  EXPECT_NEAR(out[2], 22.0, 1e-4);
}

namespace {

// The trim loop of the cylinder's quarter between angles 0.3 and 1.8 and
// heights 4 and 18, its curves placed near their surface parameters (u runs
// with the angle, v with z), from which the projection converges.
void NurbsTestAddQuarterLoop(TqeNurbsSurface& Surface, TSysSpline& Lower, TSysSpline& Right, TSysSpline& Upper,
                             TSysSpline& Left) {
  const float ua = 0.3f / (2 * kNurbsTestPi), ub = 1.8f / (2 * kNurbsTestPi), va = 4.0f / 22, vb = 18.0f / 22;
  Surface.AddTrimCurve(Lower, ua, ub, va, va);
  Surface.AddTrimCurve(Right, ub, ub, va, vb);
  Surface.AddTrimCurve(Upper, ub, ua, vb, vb);
  Surface.AddTrimCurve(Left, ua, ua, vb, va);
  Surface.SamplesV = 12;
}

}  // namespace

TEST(NurbsSurface, TrimCurvesProjectOntoTheSurfaceAndLeaveOutPointsOffIt) {
  TqeNurbsSurface surface;
  TSysSplineList sections;
  NurbsTestCylinderSurface(surface, sections);
  // A loop on the cylinder: two arcs at z = 4 and z = 18 over a quarter
  // turn, joined by two vertical lines; one point of the lower arc lies 5
  // off the surface.
  std::unique_ptr<TSysSpline> lower(NurbsTestArc(4, 0.3f, 1.8f)), upper(NurbsTestArc(18, 1.8f, 0.3f));
  TSysVertex* off = lower->FirstPoint->Next;
  for (int32_t k = 0; k < 9; ++k) off = off->Next;
  off->SetPosition({off->X * 1.5f, off->Y * 1.5f, off->Z});
  const TVector3f l1 = lower->LastPoint->Position(), u0 = upper->FirstPoint->Position();
  const TVector3f u1 = upper->LastPoint->Position(), l0 = lower->FirstPoint->Position();
  std::unique_ptr<TSysSpline> right(NurbsTestLine(l1, u0, 12)), left(NurbsTestLine(u1, l0, 12));
  NurbsTestAddQuarterLoop(surface, *lower, *right, *upper, *left);
  std::unique_ptr<TSysObjectTrimmedSurface> trimmed(surface.CreateTrimmedSurface(sections, false, 100));
  ASSERT_TRUE(trimmed);
  const auto* base = dynamic_cast<const TSysObjectBSplineSurface*>(trimmed->BaseSurface.get());
  const auto* boundary = dynamic_cast<const TSysObjectCurveOnParametricSurface*>(trimmed->OuterBoundary.get());
  ASSERT_TRUE(base && boundary);
  const auto* params = dynamic_cast<const TSysObjectCompositeCurve*>(boundary->ParameterCurve.get());
  const auto* models = dynamic_cast<const TSysObjectCompositeCurve*>(boundary->ModelCurve.get());
  ASSERT_TRUE(params && models);
  std::vector<const TSysObjectBSplineCurveFit*> pc, mc;
  for (TSysObject* o : *params->Curves) pc.push_back(dynamic_cast<const TSysObjectBSplineCurveFit*>(o));
  for (TSysObject* o : *models->Curves) mc.push_back(dynamic_cast<const TSysObjectBSplineCurveFit*>(o));
  ASSERT_EQ(pc.size(), 4u);
  ASSERT_EQ(mc.size(), 4u);
  int32_t c = 0;
  for (const TSysSpline* curve : *surface.TrimCurves) {
    ASSERT_TRUE(pc[c] && mc[c]);
    EXPECT_FALSE(pc[c]->Closed);
    const std::vector<TVector3f> vertices = NurbsTestPoints(*curve);
    // No curve repeats a point of its own, so every vertex is kept in model
    // space; the one point off the surface is left out in parameter space.
    EXPECT_EQ(mc[c]->DataCount, int32_t(vertices.size())) << c;
    EXPECT_EQ(pc[c]->DataCount, int32_t(vertices.size()) - (c == 0 ? 1 : 0)) << c;
    for (int32_t k = 0; k < pc[c]->DataCount; ++k) {
      const TVector3f uv = pc[c]->DataPoints[k];
      EXPECT_GE(uv.X, 0.0f);
      EXPECT_LE(uv.X, 1.0f);
      TVector3f q{0, 0, 0};
      base->Evaluate(q, uv.X, uv.Y);
      float nearest = 1e9f;
      for (const TVector3f& v : vertices) nearest = std::min(nearest, VectorDistance3f(q, v));
      EXPECT_LT(nearest, 1.0f) << c << " " << k;
    }
    ++c;
  }
  EXPECT_TRUE(TrimLoopCloses(trimmed->OuterBoundary.get(), 0.01f));
}

TEST(NurbsSurface, TrimCurvesMovedOntoTheMeshLoseTheirParameters) {
  TSysModel model;
  lastfix::MakeLast(model);
  const TSysSpline* feather = model.Splines->FindByName("inFeathCrv");
  ASSERT_TRUE(feather);
  TqeNurbsSurface surface;
  std::unique_ptr<TSysSpline> copy(TSysSpline::CreateCopy(*feather, false));
  surface.AddTrimCurve(*copy, 0.1f, 0.9f, 0.1f, 0.1f);
  surface.ProjectTrimCurves(&model);
  const TSysSpline* projected = surface.TrimCurves->FirstSpline;
  EXPECT_GT(projected->PointCount, feather->PointCount);
  const TVector3f* prev = nullptr;
  std::vector<TVector3f> pts = NurbsTestPoints(*projected);
  for (const TSysVertex* v : projected->Points()) {
    EXPECT_EQ(surface.ParameterValue(v), nullptr);
    EXPECT_EQ(v->LinkTarget, nullptr);
  }
  for (const TVector3f& p : pts) {
    if (prev) {
      EXPECT_LT(VectorDistance3f(*prev, p), 0.3f);
    }
    prev = &p;
  }
  surface.ClearTrimCurves();
  // The surface object, destroyed with records still hung, frees them too.
  surface.AddTrimCurve(*copy, 0.1f, 0.9f, 0.1f, 0.1f);
}

// A trim curve that runs on past its corner along the next one's stretch,
// and one that steps forth and back midway (as samples across a crease do),
// would leave a loop overlapping itself, which GLU refuses: the loop comes
// out closed, counter-clockwise and simple.
TEST(NurbsSurface, TrimLoopIsCutWhereAPieceRunsPastItsCornerOrFoldsBack) {
  TqeNurbsSurface surface;
  TSysSplineList sections;
  NurbsTestCylinderSurface(surface, sections);
  auto onCylinder = [](float Angle, float Z) {
    return TVector3f{kNurbsTestRadius * std::cos(Angle), kNurbsTestRadius * std::sin(Angle), Z};
  };
  std::unique_ptr<TSysSpline> lower(NurbsTestArc(4, 0.3f, 1.8f)), upper(NurbsTestArc(18, 1.8f, 0.3f));
  // Up the right side and on along the upper arc's first stretch.
  std::unique_ptr<TSysSpline> right(NurbsTestLine(onCylinder(1.8f, 4), onCylinder(1.8f, 18), 12));
  for (int32_t k = 1; k <= 4; ++k) right->AddPoint(onCylinder(1.8f - 0.075f * float(k), 18));
  // Down the left side, back up 1.5 and down again at z = 11.
  auto* left = new TSysSpline();
  for (float z : {18.0f, 16.5f, 15.0f, 13.5f, 12.0f, 11.0f, 11.75f, 12.5f, 11.75f, 11.0f, 9.5f, 8.0f, 6.5f, 5.0f, 4.0f})
    left->AddPoint(onCylinder(0.3f, z));
  std::unique_ptr<TSysSpline> leftOwner(left);
  NurbsTestAddQuarterLoop(surface, *lower, *right, *upper, *left);
  std::unique_ptr<TSysObjectTrimmedSurface> trimmed(surface.CreateTrimmedSurface(sections, false, 100));
  ASSERT_TRUE(trimmed);
  const lastfix::TLastLoop loop = lastfix::TrimLoopOf(*trimmed);
  EXPECT_LT(loop.Gap, 1e-4f);
  // The loop's area: 1.5 / 2 pi of the turn by 14 / 22 of the height.
  EXPECT_NEAR(loop.TwiceArea / 2, (1.5 / (2 * kNurbsTestPi)) * (14.0 / 22.0), 0.01);
  EXPECT_TRUE(loop.Overlaps.empty()) << loop.Overlaps.size() << ", the first " << loop.Overlaps.front();
}
