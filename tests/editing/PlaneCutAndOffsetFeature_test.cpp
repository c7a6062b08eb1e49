// The plane-cut-and-offset feature as a tool on an open cup: the cut preview,
// the full run with the surface offset when no template applies, the
// template chosen by ID, activity and restriction, the gauge's two ranges,
// a failed offset, bridging of open sections, and the stream block; and the
// full run with a template file on an open ear-like scan.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

#include "PlaneCutFixtures.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTemplateOffsetFeatureUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puFacetIntersectUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/TemplateFixtures.h"
#include "support/RecordingGauge.h"
#include "support/TempDir.h"

namespace {

int PlaneCutAndOffsetFeatureBoundaryLoops(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  const int loops = m.Boundaries.Count;
  m.Boundaries.Clear();
  return loops;
}

float HighestZ(TSysModel& m) {
  float h = -1e30f;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) h = std::max(h, v->Z);
  return h;
}

struct TCupRun {
  TSysModel cup, output;
  TOPlaneCutAndOffsetFeature feature;
  // The offset first merges edges shorter than itself: rings 1 mm apart
  // keep the wall.
  explicit TCupRun(int rings = 47) {
    planecutfix::MakeCup(cup, 10, 0, rings);
    feature.SetInputModel(&cup);
    feature.SetOutputModel(&output);
  }
};

}  // namespace

TEST(PlaneCutAndOffsetFeature, CutOnlyGivesTheOpenCutModelAndItsPlane) {
  TCupRun run;
  run.feature.PlaneCutOnly = true;
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(run.feature.GetState(), rsBuilt);
  // The inner automatic cut placed the balls, and they came back.
  ASSERT_EQ(run.feature.BallCount(), 3);
  EXPECT_NEAR(run.feature.Ball(0)->HitPoint.Z, 9.5, 0.01);
  EXPECT_NEAR(run.feature.PlaneNormal.Z, 1, 1e-3);
  EXPECT_NEAR(run.feature.PlanePoint.Z, 9.5, 0.01);
  // Cut, not closed, not offset.
  EXPECT_LE(HighestZ(run.output), 9.5 + 1e-3);
  EXPECT_EQ(PlaneCutAndOffsetFeatureBoundaryLoops(run.output), 1);
  for (TSysVertex* v : run.output.Vertices) {
    if (v->Z > 1 && FacetCountOf(v) > 0) {
      // On the wall, or on a chord of it where the cut split an edge.
      EXPECT_NEAR(std::hypot(v->X, v->Y), 5, 0.02);
    }
  }
}

TEST(PlaneCutAndOffsetFeature, FullRunWithoutATemplateOffsetsTheCutModelOnTwoGaugeRanges) {
  TCupRun run(11);
  // Without a materials file the side, which the plain offset does not
  // use, may stay undefined.
  run.feature.OffsetValue = 0.5f;
  auto gauge = std::make_unique<TRecordingGauge>();
  TRecordingGauge* seen = gauge.get();
  run.feature.FThreadGauge = std::move(gauge);
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  // The wall moved by the offset, the cut's height kept within it.
  int wall = 0;
  run.output.BuildVertexFacetLinks(true);
  for (TSysVertex* v : run.output.Vertices) {
    if (v->Z > 2 && v->Z < 8 && FacetCountOf(v) > 0) {
      ++wall;
      EXPECT_NEAR(std::fabs(std::hypot(v->X, v->Y) - 5), 0.5, 0.02);
    }
  }
  EXPECT_GT(wall, 100);
  EXPECT_LE(HighestZ(run.output), 9.5 + 0.5 + 1e-3);
  // Start, the cut from 10 to 20, the offset from 20 to 90, the end.
  const std::vector<int32_t>& p = seen->positions;
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p.front(), 0);
  EXPECT_EQ(p.back(), 100);
  const auto at = [&p](int32_t v) { return std::find(p.begin(), p.end(), v) - p.begin(); };
  ASSERT_LT(at(10), at(20));
  EXPECT_LT(at(20), at(90));
  for (size_t i = 1; i + 1 < p.size(); ++i) {
    EXPECT_GE(p[i], 10);
    EXPECT_LE(p[i], 90);
    EXPECT_GE(p[i], p[i - 1]);
  }
  // No template: the registration stays the identity.
  const TMatrix4x4f m = run.feature.GetTemplateTransform();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(m[i][j], i == j ? 1.0f : 0.0f);
}

TEST(PlaneCutAndOffsetFeature, AFailedOffsetIsAResultNotAFailedRebuildState) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TCupRun run;
  // In the shell workflow (a materials file) with the ear's side unknown,
  // the offset refuses.
  THearingInstrumentMaterialsFile materials;
  run.feature.MaterialsFile = &materials;
  run.feature.Rebuild();
  EXPECT_FALSE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(run.feature.GetState(), rsRebuilding);
  // The tool reports its own failure; the feature adds nothing.
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Unable to offset the model: Side of ear not defined");
  // A cancel before the cut ends the run silently.
  sink.Clear();
  run.feature.HearingAidSide = haSide_Right;
  run.feature.FCancelRequested = true;
  run.feature.Rebuild();
  EXPECT_FALSE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(PlaneCutAndOffsetFeature, TemplateIsChosenByIdOnlyWhenActiveAndAllowedForTheEar) {
  THearingInstrumentMaterialsFile materials;
  TTemplateOffsetList& list = *materials.GetTemplateOffset();
  const auto add = [&list](const char* id, const char* file, bool active, const char* allowedModel) {
    auto t = std::make_unique<TTemplateOffset>();
    t->ID = id;
    t->FileName = file;
    t->Active = active;
    if (allowedModel) {
      t->GetRestriction()->SetCategory(hircModel);
      t->GetRestriction()->AddID(allowedModel);
    }
    list.Add(std::move(t));
  };
  add("T1", "inactive.wrl", false, nullptr);
  add("T1", "restricted.wrl", true, "M2");
  add("T2", "other.wrl", true, nullptr);
  add("T1", "chosen.wrl", true, "M1");
  THNItem_Ear ear;
  ear.HAidTypeID = "M1";
  ear.SetSide(esRight);
  TOPlaneCutAndOffsetFeature f;
  f.TemplateID = "T1";
  EXPECT_EQ(f.ChosenTemplate(), nullptr);  // no materials file
  f.MaterialsFile = &materials;
  // Without an ear only an unrestricted template would do.
  EXPECT_EQ(f.ChosenTemplate(), nullptr);
  f.SetEar(&ear);
  EXPECT_EQ(f.HearingAidSide, haSide_Right);
  ASSERT_NE(f.ChosenTemplate(), nullptr);
  EXPECT_EQ(f.ChosenTemplate()->FileName, "chosen.wrl");
  ear.HAidTypeID = "M2";
  EXPECT_EQ(f.ChosenTemplate()->FileName, "restricted.wrl");
  f.TemplateID.clear();
  EXPECT_EQ(f.ChosenTemplate(), nullptr);
  ear.SetSide(esLeft);
  f.SetEar(&ear);
  EXPECT_EQ(f.HearingAidSide, haSide_Left);
}

TEST(PlaneCutAndOffsetFeature, OpenSectionsAreBridgedBeforeTheOffset) {
  // A cup with a gap in its wall that the plane runs through: the section
  // there has two open ends.
  TSysModel cup;
  planecutfix::MakeCup(cup, 10, 0, 47, 48, {4.0f, 6.0f, 6});
  cup.BuildVertexFacetLinks(true);
  const TVector3f n{0, 0, 1}, p{0, 0, 5};
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&cup, p, n));
  ASSERT_TRUE(layer && layer->First);
  ASSERT_FALSE(layer->First->Closed);
  TSysModel cut;
  cut.Assign(cup);
  std::vector<TSysFacet*> above;
  for (TSysFacet* f : cut.Facets)
    if (f->Vertex[0]->Z > 5.01f || f->Vertex[1]->Z > 5.01f || f->Vertex[2]->Z > 5.01f) above.push_back(f);
  for (TSysFacet* f : above) cut.DeleteFacet(f, true);
  const int before = cut.Facets.Count;
  ASSERT_TRUE(TOPlaneCutAndOffsetFeature::BridgeOpenSections(&cut, layer.get(), n, p));
  EXPECT_GT(cut.Facets.Count, before);
  // Nothing to bridge: a closed first line, no layer, no model.
  std::unique_ptr<TvoSliceLayer> closed(SliceModelByPlane(&cup, {0, 0, 8}, n));
  ASSERT_TRUE(closed->First && closed->First->Closed);
  const int count = cut.Facets.Count;
  EXPECT_TRUE(TOPlaneCutAndOffsetFeature::BridgeOpenSections(&cut, closed.get(), n, p));
  EXPECT_TRUE(TOPlaneCutAndOffsetFeature::BridgeOpenSections(nullptr, layer.get(), n, p));
  EXPECT_EQ(cut.Facets.Count, count);
  // An open section on a model without a rim cannot be bridged.
  TSysModel sphere;
  planecutfix::MakeSphere(sphere, 2);
  EXPECT_FALSE(TOPlaneCutAndOffsetFeature::BridgeOpenSections(&sphere, layer.get(), n, p));
}

TEST(PlaneCutAndOffsetFeature, StreamBlockAndAssignCarryPropertiesAndBalls) {
  TCupRun run;
  run.feature.PlaneCutOnly = true;
  run.feature.TemplateID = "T7";
  run.feature.OffsetValue = 0.35f;
  run.feature.ReduceValue = 7500;
  run.feature.PlaneOffset = -1.25f;
  run.feature.SwapCutDirection = true;
  run.feature.HearingAidSide = haSide_Right;
  run.feature.CanalModel = "canal.stl";
  run.feature.Rebuild();
  ASSERT_EQ(run.feature.BallCount(), 3);
  TMemoryStream stream;
  run.feature.SaveToStream(stream);
  const auto bytes = stream.Bytes();
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1);  // block version
  stream.SetPosition(0);
  TOPlaneCutAndOffsetFeature back;
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  for (TOPlaneCutAndOffsetFeature* g : {&back}) {
    EXPECT_EQ(g->TemplateID, "T7");
    EXPECT_FLOAT_EQ(g->OffsetValue, 0.35f);
    EXPECT_EQ(g->ReduceValue, 7500);
    EXPECT_FLOAT_EQ(g->PlaneOffset, -1.25f);
    EXPECT_TRUE(g->SwapCutDirection);
    EXPECT_EQ(g->HearingAidSide, haSide_Right);
    EXPECT_EQ(g->CanalModel, "canal.stl");
    ASSERT_EQ(g->BallCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(g->Ball(i)->Point.X, run.feature.Ball(i)->Point.X);
  }
  TOPlaneCutAndOffsetFeature copy;
  copy.Assign(run.feature);
  EXPECT_EQ(copy.TemplateID, "T7");
  EXPECT_TRUE(copy.PlaneCutOnly);
  EXPECT_FLOAT_EQ(copy.PlanePoint.Z, run.feature.PlanePoint.Z);
  ASSERT_EQ(copy.BallCount(), 3);
  EXPECT_FLOAT_EQ(copy.Ball(2)->HitPoint.Z, run.feature.Ball(2)->HitPoint.Z);
}

TEST(PlaneCutAndOffsetFeature, FullRunWithATemplateOffsetsTheCanalPartByTheTemplateValues) {
  TTempDir dir;
  // The template carries its offset in the texture coordinates; the model
  // file keeps them only beside a texture image.
  TTextureHandler handler;  // outlives the model that registers in it
  TSysModel templ;
  templtest::MakeTemplate(templ);
  const uint8_t pixels[16] = {};
  templ.SetTexture(pixels, 16, /*KeepFacetTexCoords=*/true, &handler, 2, 2);
  const std::string file = dir.File("template.wrl");
  templ.SaveToVRML(file, "Template", 0, 100, nullptr);
  THearingInstrumentMaterialsFile materials;
  auto t = std::make_unique<TTemplateOffset>();
  t->ID = "T1";
  t->FileName = file;
  t->Active = true;
  materials.GetTemplateOffset()->Add(std::move(t));
  // The template's body scanned open at its wide end, away from its frame.
  const TMatrix4x4f pose = regtest::RigidTransform({0.3f, 1, 0.2f}, 10, {3, 0, 0});
  TSysModel scan, output;
  benchscan::MakeImpression(scan, templtest::kRings, templtest::kSegments, true, 5);
  scan.TransformBy(pose, true);
  scan.RecalcNormals(nullptr, true, true);
  TOPlaneCutAndOffsetFeature feature;
  feature.SetInputModel(&scan);
  feature.SetOutputModel(&output);
  feature.MaterialsFile = &materials;
  feature.TemplateID = "T1";
  feature.HearingAidSide = haSide_Left;
  feature.ReduceValue = 0;
  feature.Rebuild();
  ASSERT_TRUE(feature.GetRebuildSucceeded());
  const TMatrix4x4f m = feature.GetTemplateTransform();
  const regtest::TPoseError e = regtest::PoseError(m, regtest::RigidInverse(pose));
  EXPECT_LT(e.Degrees, 1);
  EXPECT_LT(e.Shift, 0.2);
  EXPECT_NE(output.Splines->FindByName("CenterLineDot"), nullptr);
  // Between the register cuts the output lies off the scan by the
  // template's value at each point (0.01 to 0.1 mm inward here).
  int checked = 0, k = 0;
  double sum = 0;
  for (TSysVertex* v : output.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), m);
    if (std::fabs(p.X) > 7 || ++k % 5) continue;
    float nearest = 1e30f;
    for (TSysFacet* f : scan.Facets) {
      TVector3f q;
      const float d = PointFacetDistance(v->Position(), f, q);
      if (std::fabs(d) < std::fabs(nearest)) nearest = d;
    }
    sum += std::pow(nearest - templtest::TemplateValue(p), 2);
    ++checked;
  }
  ASSERT_GT(checked, 100);
  // Measured 0.01 mm; without the template's values it would be 0.055.
  EXPECT_LT(std::sqrt(sum / checked), 0.02);
}

TEST(TemplateOffsetFeature, FileSettersChooseTheModeAndKeepMissingFiles) {
  TTempDir dir;
  const auto file = [&dir](const char* name) { return (dir.Path() / name).string(); };
  const std::string a = file("a.stl"), b = file("b.stl"), t = file("t.wrl");
  for (const std::string& name : {a, b, t}) std::ofstream(name) << "x";
  TOTemplateOffsetFeature f;
  EXPECT_EQ(f.GetMode(), 0);
  f.SetReferenceModel(file("missing.stl"));
  f.SetReferenceModel(dir.Path().string());  // a folder
  EXPECT_TRUE(f.GetReferenceModel().empty());
  f.SetReferenceModel(a);
  EXPECT_EQ(f.GetMode(), 0);
  f.SetCanalModel(b);
  EXPECT_EQ(f.GetMode(), 1);
  f.SetTemplateFileName(file("missing.wrl"));
  EXPECT_EQ(f.GetMode(), 1);
  EXPECT_TRUE(f.GetTemplateFileName().empty());
  f.SetTemplateFileName(t);
  EXPECT_EQ(f.GetMode(), 2);
  f.SetCanalModel(a);
  EXPECT_EQ(f.GetMode(), 2);
}
