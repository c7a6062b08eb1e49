// The step-vent feature: the cylinder it builds and the limits it applies,
// the cut into a canal (closed by admesh, the volume CGAL's intersection
// takes away), failures that leave the output as the input, the fillet
// frame, the tree record and the offered list.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

namespace {

struct TStepVentBounds {
  float MinX = 1e30f, MaxX = -1e30f, MinY = 1e30f, MaxY = -1e30f;
};

TStepVentBounds StepVentBoundsOf(TSysModel& m) {
  TStepVentBounds b;
  for (TSysVertex* v : m.Vertices) {
    b.MinX = std::min(b.MinX, v->X);
    b.MaxX = std::max(b.MaxX, v->X);
    b.MinY = std::min(b.MinY, v->Y);
    b.MaxY = std::max(b.MaxY, v->Y);
  }
  return b;
}

std::vector<uint8_t> StepVentSaved(TFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

}  // namespace

TEST(StepVentFeature, KindAndClass) {
  EXPECT_EQ(FeatureClassName(afOStepVentFeature), "TOStepVentFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOStepVentFeature"));
  TOStepVentFeature f;
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Step vent");
  EXPECT_EQ(f.FormClass(), "TOStepVentFeatureBaseForm");
  EXPECT_TRUE(f.QueryFlag());
  EXPECT_FALSE(f.IsPlaced());
}

// BtmFillet 0: no rounding, a cylinder 1.0 longer than Height along +Y with
// the larger diameter at the origin (the crossed diameters); YScale 5 with
// limits 0.5 .. 2 becomes 2 and a tilt beyond the limits is held.
TEST(StepVentFeature, BuildsTheCylinderAndLimitsScaleAndTilt) {
  stepventfix::TStepVentScene scene;
  scene.Feature.SetStepVentID("SV-CYL");
  scene.Feature.YScale = 5;
  scene.Feature.Tilt = 50;
  scene.Feature.BuildStepVentModel();
  ASSERT_NE(scene.Feature.GetStepVentModel(), nullptr);
  TSysModel& m = *scene.Feature.GetStepVentModel();
  const TStepVentBounds b = StepVentBoundsOf(m);
  EXPECT_NEAR(b.MinY, 0.0f, 1e-4f);
  EXPECT_NEAR(b.MaxY, 4.0f, 1e-4f);
  EXPECT_NEAR(b.MaxX, 1.5f, 0.02f);
  EXPECT_NEAR(b.MinX, -1.5f, 0.02f);
  // Near the top only the 2.0 diameter remains: no rounding flattens it.
  float topRadius = 0;
  for (TSysVertex* v : m.Vertices)
    if (v->Y > 3.999f) topRadius = std::max(topRadius, std::sqrt(v->X * v->X + v->Z * v->Z));
  EXPECT_NEAR(topRadius, 1.0f, 0.02f);
  meshopsfix::ExpectAdmeshClosed(m);
  EXPECT_EQ(scene.Feature.YScale, 2.0f);
  EXPECT_EQ(scene.Feature.Tilt, 20.0f);
  scene.Feature.YScale = 0.1f;
  scene.Feature.Tilt = -90;
  scene.Feature.BuildStepVentModel();
  EXPECT_EQ(scene.Feature.YScale, 0.5f);
  EXPECT_EQ(scene.Feature.Tilt, -40.0f);
}

// A step vent set into the canal's tip: the shell stays closed and loses
// the step vent's part inside it.
TEST(StepVentFeature, CutLeavesAClosedShellSmallerByThePartInside) {
  stepventfix::TStepVentScene scene;
  scene.Feature.SetStepVentID("SV-CYL");
  scene.PlaceAt({1.5f, stepventfix::kCanalLength, 0.5f});
  scene.Feature.Rebuild();
  ASSERT_TRUE(scene.Feature.GetRebuildSucceeded()) << (scene.Errors.empty() ? "" : scene.Errors[0]);
  EXPECT_TRUE(scene.Errors.empty());
  ASSERT_NE(scene.Feature.GetPlacedModel(), nullptr);
  TSysModel& placed = *scene.Feature.GetPlacedModel();
  // Placed along -N from Position, 0.5 above the tip.
  const TStepVentBounds b = StepVentBoundsOf(placed);
  EXPECT_NEAR(b.MaxY, stepventfix::kCanalLength + 0.5f, 1e-3f);
  EXPECT_NEAR(b.MinY, stepventfix::kCanalLength + 0.5f - 4.0f, 1e-3f);
  EXPECT_GT(scene.Output.Facets.Count, scene.Input.Facets.Count);
  meshopsfix::ExpectAdmeshClosed(scene.Output);
  const double before = featurefix::NumpyVolume(scene.Input);
  const double after = featurefix::NumpyVolume(scene.Output);
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(scene.Input, placed);
  ASSERT_FALSE(std::isnan(cgal.Intersection)) << "cgal_boolean gave no answer";
  std::printf("canal %.3f, after the cut %.3f, CGAL's part inside %.3f\n", before, after, cgal.Intersection);
  EXPECT_GT(cgal.Intersection, 10.0);
  EXPECT_NEAR(before - after, cgal.Intersection, 0.02 * cgal.Intersection);
  // While the editor opens the feature the output is the uncut shell.
  scene.Feature.Editing = true;
  scene.Feature.Rebuild();
  EXPECT_TRUE(scene.Feature.GetRebuildSucceeded());
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
  scene.Feature.Editing = false;
  scene.Feature.Rebuild();
  EXPECT_GT(scene.Output.Facets.Count, scene.Input.Facets.Count);
  scene.Feature.ClearStepVent();
  EXPECT_FALSE(scene.Feature.IsPlaced());
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
}

// Failures report "Step vent failed" with the reason on its own line and
// leave the output equal to the input: a missing CAD file, and a cut that
// the cavity component reports as failed.
TEST(StepVentFeature, FailuresLeaveTheOutputAsTheInput) {
  stepventfix::TStepVentScene scene;
  scene.Output.ClearMesh();
  scene.Feature.SetStepVentID("SV-CAD");
  scene.PlaceAt({1.5f, stepventfix::kCanalLength, 0.5f});
  scene.Feature.Rebuild();
  EXPECT_FALSE(scene.Feature.GetRebuildSucceeded());
  ASSERT_EQ(scene.Errors.size(), 1u);
  EXPECT_EQ(scene.Errors[0], "Step vent failed: \nStep vent CAD file not found!");
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
  EXPECT_EQ(scene.Output.Vertices.Count, scene.Input.Vertices.Count);
  EXPECT_EQ(scene.Feature.GetPlacedModel(), nullptr);

  // A canal open at its tip, the step vent across its rim: the cut cannot
  // be made (the cutter reports it, or its curve stays open).
  std::vector<TSysFacet*> cap;
  for (TSysFacet* g : scene.Input.Facets)
    if (g->Vertex[0]->Y > 9.999f && g->Vertex[1]->Y > 9.999f && g->Vertex[2]->Y > 9.999f) cap.push_back(g);
  ASSERT_FALSE(cap.empty());
  for (TSysFacet* g : cap) scene.Input.DeleteFacet(g, /*DeleteIsolatedVertices=*/true);
  scene.Errors.clear();
  scene.Feature.SetStepVentID("SV-CYL");
  scene.PlaceAt({3.5f, stepventfix::kCanalLength, 0});
  scene.Feature.Rebuild();
  EXPECT_FALSE(scene.Feature.GetRebuildSucceeded());
  ASSERT_EQ(scene.Errors.size(), 1u);
  std::printf("open canal: %s\n", scene.Errors[0].c_str());
  EXPECT_EQ(scene.Errors[0].rfind("Step vent failed: \n", 0), 0u) << scene.Errors[0];
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
  EXPECT_EQ(scene.Output.Vertices.Count, scene.Input.Vertices.Count);
}

// Without a link the fillet frame stays what it was; with one it follows
// the fillet's normal and the centre of its cut outline.
TEST(StepVentFeature, FilletFrameFollowsTheLinkOnly) {
  TOStepVentFeature f;
  f.FilletFrame[0][3] = 7;
  f.FilletFrame[1][1] = 0;
  f.FilletFrame[1][2] = -1;
  const TMatrix4x4f kept = f.FilletFrame;
  f.ComputeFilletFrame();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(f.FilletFrame[r][c], kept[r][c]);
  TOFilletFeature fillet;
  fillet.PlaneNormal = {0, 0, 2};
  fillet.SliceCentroid = {1, 2, 3};
  f.SetFilletLink(&fillet);
  EXPECT_EQ(f.GetFilletLink(), &fillet);
  f.ComputeFilletFrame();
  const TVector3f n = f.FrameNormal(), o = f.FrameOrigin();
  EXPECT_NEAR(n.Z, 1.0f, 1e-6f);
  EXPECT_EQ(o.X, 1.0f);
  EXPECT_EQ(o.Z, 3.0f);
  // Y along Z: the X axis comes from the cross product with (1, 0, 0).
  EXPECT_NEAR(f.FilletFrame[1][0], 1.0f, 1e-6f);
  // A normal too short for a plane gives +Y.
  fillet.PlaneNormal = {0, 0.5f, 0};
  f.ComputeFilletFrame();
  EXPECT_EQ(f.FrameNormal().Y, 1.0f);
  // Only a fillet feature links.
  TOStepVentFeature other;
  f.SetFilletLink(&other);
  EXPECT_EQ(f.GetFilletLink(), &fillet);
  f.UnlinkFeature(&fillet);
  EXPECT_EQ(f.GetFilletLink(), nullptr);
}

// The record: length, version 1, the properties, the four vectors; a
// record of another version reads the vectors too, and a longer block is
// skipped to its end.
TEST(StepVentFeature, RecordKeepsThePlacementAndEndsAtItsLength) {
  stepventfix::TStepVentScene scene;
  scene.Feature.SetStepVentID("SV-CYL");
  scene.PlaceAt({1.5f, stepventfix::kCanalLength, 0.5f});
  scene.Feature.YScale = 1.25f;
  scene.Feature.Tilt = -7.5f;
  scene.Feature.Direction = {0, 0, 1};
  std::vector<uint8_t> bytes = StepVentSaved(scene.Feature);
  ASSERT_GE(bytes.size(), 4u + 48u);
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), static_cast<int>(bytes.size()));
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 1);
  for (uint16_t version : {uint16_t(1), uint16_t(7)})
    for (size_t extra : {size_t(0), size_t(9)}) {
      SCOPED_TRACE(std::to_string(version) + " " + std::to_string(extra));
      std::vector<uint8_t> record = bytes;
      record.insert(record.end(), extra, 0xEE);
      record[0] = static_cast<uint8_t>(record.size() & 0xFF);
      record[1] = static_cast<uint8_t>(record.size() >> 8);
      record[2] = static_cast<uint8_t>(version);
      const size_t recordSize = record.size();
      record.insert(record.end(), {0x55, 0x66});
      TMemoryStream s(record);
      s.SetPosition(0);
      TOStepVentFeature g;
      g.LoadFromStream(s);
      EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(recordSize));
      EXPECT_EQ(g.GetStepVentID(), "SV-CYL");
      EXPECT_EQ(g.YScale, 1.25f);
      EXPECT_EQ(g.Tilt, -7.5f);
      EXPECT_EQ(g.Position.X, scene.Feature.Position.X);
      EXPECT_EQ(g.Position.Y, scene.Feature.Position.Y);
      EXPECT_EQ(g.Direction.Z, 1.0f);
      EXPECT_EQ(g.ptStepVentSel.Y, scene.Feature.ptStepVentSel.Y);
      EXPECT_EQ(g.vnStepVentSel.Y, -1.0f);
      EXPECT_TRUE(g.IsPlaced());
    }
  // Cut short inside the vectors: they stay as they were.
  std::vector<uint8_t> shortRecord(bytes.begin(), bytes.end() - 20);
  shortRecord[0] = static_cast<uint8_t>(shortRecord.size() & 0xFF);
  shortRecord[1] = static_cast<uint8_t>(shortRecord.size() >> 8);
  TMemoryStream s(shortRecord);
  s.SetPosition(0);
  TOStepVentFeature g;
  g.LoadFromStream(s);
  EXPECT_EQ(g.GetStepVentID(), "SV-CYL");
  EXPECT_FALSE(g.IsPlaced());
  EXPECT_EQ(g.Direction.X, 1.0f);
}

// Active step vents, the placed current one even when inactive, and the
// restriction for the ear (without an ear only unrestricted ones).
TEST(StepVentFeature, OfferedListHonoursActivityAndRestrictions) {
  THearingInstrumentMaterialsFile file;
  stepventfix::AddCylinderVent(file, "A", 0);
  TStepVent* inactive = stepventfix::AddCylinderVent(file, "B", 0);
  inactive->Active = false;
  TStepVent* restricted = stepventfix::AddCylinderVent(file, "C", 0);
  restricted->GetRestriction()->SetCategory(hircModel);
  restricted->GetRestriction()->AddID("M1");
  THNItem_Ear ear;
  ear.HAidTypeID = "M2";
  struct TOfferCase {
    const THNItem_Ear* Ear;
    const char* Model;
    const char* Current;
    bool Placed;
    std::vector<std::string> Expected;
  };
  const std::vector<TOfferCase> cases = {
      {nullptr, "", "", false, {"A"}},          {&ear, "M2", "", false, {"A"}},
      {&ear, "M1", "", false, {"A", "C"}},      {&ear, "M1", "B", false, {"A", "C"}},
      {&ear, "M1", "B", true, {"A", "B", "C"}},
  };
  for (const TOfferCase& c : cases) {
    SCOPED_TRACE(std::string(c.Model) + " " + c.Current + (c.Placed ? " placed" : ""));
    ear.HAidTypeID = c.Model;
    TOStepVentFeature f;
    f.MaterialsFile = &file;
    f.Ear = c.Ear;
    f.SetStepVentID(c.Current);
    if (c.Placed) f.vnStepVentSel = {0, -1, 0};
    std::vector<std::string> ids;
    for (const auto& [name, vent] : f.GetOfferedStepVents()) {
      ids.push_back(vent->ID);
      EXPECT_EQ(name, vent->Name);
    }
    EXPECT_EQ(ids, c.Expected);
    EXPECT_EQ(f.IndexOfOffered("A"), 0);
    EXPECT_EQ(f.IndexOfOffered("nothing"), -1);
  }
}

// A new ID drops both models; an empty one also the placement.
TEST(StepVentFeature, ChangingTheIdDropsTheModels) {
  stepventfix::TStepVentScene scene;
  scene.Feature.SetStepVentID("SV-CYL");
  scene.PlaceAt({1.5f, stepventfix::kCanalLength, 0.5f});
  scene.Feature.PlaceStepVentModel();
  ASSERT_NE(scene.Feature.GetPlacedModel(), nullptr);
  EXPECT_EQ(scene.Feature.GetStepVent()->ID, "SV-CYL");
  scene.Feature.SetStepVentID("SV-CAD");
  EXPECT_EQ(scene.Feature.GetStepVentModel(), nullptr);
  EXPECT_EQ(scene.Feature.GetPlacedModel(), nullptr);
  EXPECT_TRUE(scene.Feature.IsPlaced());
  EXPECT_EQ(scene.Feature.GetStepVent()->ID, "SV-CAD");
  scene.Feature.SetStepVentID("");
  EXPECT_FALSE(scene.Feature.IsPlaced());
  EXPECT_EQ(scene.Feature.GetStepVent(), nullptr);
}

// The same placement cuts the same shell at every rebuild.
TEST(StepVentFeature, RebuildsAgainAlike) {
  stepventfix::TStepVentScene scene;
  scene.Feature.SetStepVentID("SV-CYL");
  for (const float turn : {0.0f, 0.7f, 1.9f, 2.6f}) {
    SCOPED_TRACE(turn);
    scene.PlaceAt({0.6f, stepventfix::kCanalLength, -0.4f});
    scene.Feature.Direction = {std::cos(turn), 0, std::sin(turn)};
    int32_t first = -1;
    for (int run = 0; run < 3; ++run) {
      scene.Feature.Rebuild();
      ASSERT_TRUE(scene.Feature.GetRebuildSucceeded()) << (scene.Errors.empty() ? "" : scene.Errors.back());
      if (first < 0) first = scene.Output.Facets.Count;
      EXPECT_EQ(scene.Output.Facets.Count, first);
    }
  }
}

namespace {

// A document whose tree is a table of index to feature.
class TStepVentDocument : public TAssyForm {
 public:
  std::map<int32_t, TObject*> Items;
  TObject* GetFeatureByIndex(int32_t index) override {
    auto it = Items.find(index);
    return it == Items.end() ? nullptr : it->second;
  }
  int32_t GetFeatureIndex(TObject* feature) override {
    for (const auto& [index, item] : Items)
      if (item == feature) return index;
    return -1;
  }
};

}  // namespace

// The stored tree index becomes the link once the tree is read, only to a
// fillet feature; the property gives the index back.
TEST(StepVentFeature, FilletLinkByTreeIndex) {
  TStepVentDocument document;
  TOFilletFeature fillet(&document);
  TOStepVentFeature other(&document);
  TOStepVentFeature f(&document);
  document.Items = {{4, &fillet}, {6, &other}};
  f.SetFeatureLinkFillet(4);
  EXPECT_EQ(f.GetFilletLink(), nullptr);
  f.ResolveReferences();
  EXPECT_EQ(f.GetFilletLink(), &fillet);
  EXPECT_EQ(f.GetFeatureLinkFillet(), 4);
  f.SetFeatureLinkFillet(6);
  f.ResolveReferences();
  EXPECT_EQ(f.GetFilletLink(), nullptr);
  EXPECT_EQ(f.GetFeatureLinkFillet(), 0);
  // Dropped on the feature, the fillet links too.
  f.LinkFeature(&fillet);
  EXPECT_EQ(f.GetFilletLink(), &fillet);
}
