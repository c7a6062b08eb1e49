#include "scanproc/registration/puTemplateCopyComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"

namespace {

using templtest::MakeScan;
using templtest::MakeTemplate;
using templtest::TemplateValue;

float SurfaceDistance(TSysModel& m, const TVector3f& p) {
  TSysFacet* f = nullptr;
  TVector3f q{};
  m.Facets.GetSearchCube()->FindClosest(p, f, q, 1e20f);
  return VectorDistance3f(p, q);
}

// How far Found carries the template's vertices from where Pose puts them.
double RmsOff(const TSysModel& templ, const TMatrix4x4f& found, const TMatrix4x4f& pose) {
  double sum = 0;
  for (const TSysVertex* v : templ.Vertices)
    sum += std::pow(VectorDistance3f(PointTransform4x4f(v->Position(), found), PointTransform4x4f(v->Position(), pose)),
                    2);
  return std::sqrt(sum / templ.Vertices.Count);
}

// The template and a scan of it moved and bent, with a component set up to
// copy the one onto the other.
class TpuTemplateCopyOntoScan : public ::testing::Test {
 protected:
  TpuTemplateCopyOntoScan() {
    MakeTemplate(templ);
    MakeScan(scan, pose);
    c.TemplateModel = &templ;
    c.OModel = &scan;
  }
  TSysModel templ, scan;
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  TpuTemplateCopyComponentA c;
};

TEST_F(TpuTemplateCopyOntoScan, CopiesSplinesAndValuesOntoAMovedScan) {
  c.ValueScale = 2;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;

  // Without a source point the register dot only fills in the other point
  // of the pair: the registration is the distance fit.
  EXPECT_EQ(VectorDistance3f(c.DestinationPoint, templ.Splines->FindByName("RegisterDot")->FirstPoint->Position()), 0);
  // Matrix carries the template onto the scan, as well as the distance fit
  // at standard precision places it (measured 1.4 degrees, 0.4 mm RMS).
  EXPECT_LT(RmsOff(templ, c.Matrix, pose), 0.6);

  // The morph lands the template's vertices on the scan, and the dots that
  // sit on vertices with them: those snap. The cut rings run across facets
  // and follow the morph a few hundredths off the surface, too far for a
  // snap within 0.001, so they stay where the morph put them.
  ASSERT_EQ(scan.Splines->SplineCount, 4);
  for (TSysSpline* sp : *scan.Splines) {
    SCOPED_TRACE(sp->Name);
    ASSERT_NE(templ.Splines->FindByName(sp->Name), nullptr);
    const float limit = sp->PointCount == 1 ? 0.001f : 0.06f;
    for (TSysVertex* p : sp->Points()) EXPECT_LT(SurfaceDistance(scan, p->Position()), limit);
  }
  // Each scan vertex came from the template vertex of the same index; the
  // morph lets points slide along the surface by a few tenths of a
  // millimetre, which this slow function turns into about 1e-3.
  double worst = 0;
  const TSysVertex* s = scan.Vertices.First;
  for (const TSysVertex* v : templ.Vertices) {
    worst = std::max(worst, std::fabs(double(s->Value) - 2.0 * TemplateValue(v->Position())));
    s = s->Next;
  }
  EXPECT_LT(worst / c.ValueScale, 2e-3);
}

// The morph's warning (folds it could not clean) leaves a model that can be
// used: the copy answers the warning, with the morph's text, and carries
// the design data over as on success.
TEST_F(TpuTemplateCopyOntoScan, AMorphWarningIsAWarningOfTheCopy) {
  // Every edge counts as a fold at so small an angle.
  c.MorphSharpEdgeAngle = 0.01f;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText.rfind("Morph was unable to clean ", 0), 0u) << c.MessageText;
  EXPECT_EQ(scan.Splines->SplineCount, 4);
}

TEST_F(TpuTemplateCopyOntoScan, APointPairTakesThePointMatch) {
  // The pair a caller may set: the register dot on the template and where
  // it lies on the scan. The point match lands the template far closer than
  // the distance fit does without a pair (measured 0.03 against 0.4 mm RMS).
  c.Morph = c.CopySplines = c.TransferValues = false;
  c.SourcePoint = templ.Splines->FindByName("RegisterDot")->FirstPoint->Position();
  c.DestinationPoint = PointTransform4x4f(c.SourcePoint, pose);
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(RmsOff(templ, c.Matrix, pose), 0.05);
}

TEST(TpuTemplateCopyComponentA, RefusesMissingOrTinyModels) {
  TSysModel templ, scan, tiny;
  MakeTemplate(templ);
  MakeScan(scan, IdentityMatrix4x4f);
  for (int i = 0; i < 4; ++i)
    tiny.AddFacet(tiny.AddVertex({0, 0, float(i)}), tiny.AddVertex({1, 0, float(i)}), tiny.AddVertex({0, 1, float(i)}));
  struct TCase {
    TSysModel *Output, *Template;
  };
  for (const TCase t : {TCase{nullptr, &templ}, TCase{&scan, nullptr}, TCase{&tiny, &templ}, TCase{&scan, &tiny}}) {
    TpuTemplateCopyComponentA c;
    c.OModel = t.Output;
    c.TemplateModel = t.Template;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "OModel = nil, OR missing template");
  }
}

TEST(TpuTemplateCopyComponentA, MirroringChangesTheCallersTemplateAndTwiceRestoresIt) {
  TSysModel templ, original, scan;
  MakeTemplate(templ);
  MakeTemplate(original);
  MakeScan(scan, IdentityMatrix4x4f);
  auto run = [&] {
    TpuTemplateCopyComponentA c;
    c.TemplateModel = &templ;
    c.OModel = &scan;
    c.Mirror = true;
    c.Register = c.Morph = false;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  };
  run();
  const TSysVertex* o = original.Vertices.First;
  for (const TSysVertex* v : templ.Vertices) {
    ASSERT_EQ(v->X, -o->X);
    o = o->Next;
  }
  // The outside stays outside: facets turned round with the mirror.
  EXPECT_LT(templ.Facets.First->Normal.X * original.Facets.First->Normal.X, 0.01f);
  // The register dot went with the mesh.
  EXPECT_EQ(templ.Splines->FindByName("RegisterDot")->FirstPoint->X,
            -original.Splines->FindByName("RegisterDot")->FirstPoint->X);
  run();
  o = original.Vertices.First;
  for (const TSysVertex* v : templ.Vertices) {
    ASSERT_EQ(VectorDistance3f(v->Position(), o->Position()), 0);
    o = o->Next;
  }
  const TSysFacet* g = original.Facets.First;
  for (const TSysFacet* f : templ.Facets) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(VectorDistance3f(f->Vertex[i]->Position(), g->Vertex[i]->Position()), 0);
    g = g->Next;
  }
  const TSysSpline* cut = templ.Splines->FindByName("RegisterCutTop");
  const TSysSpline* cut0 = original.Splines->FindByName("RegisterCutTop");
  EXPECT_EQ(VectorDistance3f(cut->FirstPoint->Position(), cut0->FirstPoint->Position()), 0);
}

TEST(TpuTemplateCopyComponentA, TransferInterpolatesTheStoredValue) {
  // A source of two triangles, one with texture coordinates carrying the
  // value v = 0.5 + x / 20 at its corners, one without; the targets sit on
  // and beside them.
  TSysModel source, target;
  TSysVertex* a = source.AddVertex({0, 0, 0});
  TSysVertex* b = source.AddVertex({10, 0, 0});
  TSysVertex* c = source.AddVertex({0, 10, 0});
  TSysVertex* d = source.AddVertex({-10, 0, 0});
  TSysFacet* textured = source.AddFacet(a, b, c);
  source.AddFacet(a, c, d);
  textured->SetTexCoords(new TSysTexture(0, {0, 0.5f}, {0, 1.0f}, {0, 0.5f}));
  source.RecalcNormals(nullptr, true, true);
  struct TCase {
    TVector3f P;
    float Expected;
  };
  // ValueScale 3: (v - 0.5) x 2 x 3 = 0.3 x.
  const std::vector<TCase> cases = {
      {{2, 2, 0}, 0.6f}, {{5, 1, 1}, 1.5f}, {{12, 0, 0}, 3.0f}, {{-3, 2, 0}, 0}, {{-4, 1, -2}, 0}};
  for (const TCase& t : cases) target.AddVertex(t.P)->Value = 99;
  TpuTemplateCopyComponentA comp;
  comp.ValueScale = 3;
  comp.TransferVertexValues(source, target, 100, 0);
  const TSysVertex* v = target.Vertices.First;
  for (const TCase& t : cases) {
    EXPECT_NEAR(v->Value, t.Expected, 1e-5) << t.P.X << " " << t.P.Y;
    v = v->Next;
  }
}

}  // namespace
