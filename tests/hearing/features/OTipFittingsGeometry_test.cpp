// The tip fitting's geometry on a flat plate 20 x 20 x 4 (top at y = 4, the
// point at its centre): the outer cylinder added and the inner one drilled,
// the tip filled flat and bored, the fill-height failure, no point giving
// the input back, the fitting trimmed by a linked outer surface; and the
// tree record against a byte image built by hand,
// with an older version that leaves the newer fields empty.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/shell/OShapeBoolFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

constexpr double kTipPlateVolume = 20.0 * 20.0 * 4.0;

struct TTipFittingPlate {
  TSysModel Input;
  TSysModel Output;
  TOTipFittingsFeature Feature;
  std::vector<std::string> Errors;

  TTipFittingPlate() {
    oshapeboolfix::AddGridBox(Input, {-10, 0, -10}, {10, 4, 10}, 1.0f);
    Output.Assign(Input);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
  }
  // A pick from above, a little off the grid's lines.
  void PickCentre() {
    Feature.FittingRayOrigin = {0.05f, 10, 0.03f};
    Feature.FittingRayDirection = {0, -1, 0};
  }
};

// Admesh finds the mesh closed and consistently wound, in Parts pieces (a
// void inside the shell is a piece of its own).
void ExpectTipAdmeshClosed(TSysModel& m, long parts) {
  const std::string r = meshopsfix::AdmeshReport(m);
  if (r.empty()) return;
  ASSERT_EQ(testsupport::AdmeshFigure(r, "Number of facets", false), m.Facets.Count) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Total disconnected facets", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), parts) << r;
}

double TipCylinderVolume(double diameter, double height) { return std::numbers::pi * diameter * diameter / 4 * height; }

// Defaults: the outer cylinder (3.2) reaches from y = 4 - 2 to 4 + 1.6, the
// bore (2.2) from 4 + 1.1 down to 4 - 2.2; the plate gains the outer part
// above its top and loses the whole bore.
TEST(TipFittingsGeometry, OuterCylinderAddedAndInnerDrilled) {
  TTipFittingPlate plate;
  plate.PickCentre();
  plate.Feature.Rebuild();
  ASSERT_TRUE(plate.Feature.GetRebuildSucceeded()) << (plate.Errors.empty() ? "" : plate.Errors[0]);
  TSysModel& out = plate.Output;
  EXPECT_GT(out.Facets.Count, plate.Input.Facets.Count);
  // The bore ends 0.5 below the fitting's top: a void inside the shell.
  ExpectTipAdmeshClosed(out, 2);
  const double expected = kTipPlateVolume + TipCylinderVolume(3.2, 1.6) - TipCylinderVolume(2.2, 1.1 + 2 + 0.2);
  const double volume = oshapeboolfix::Open3dVolume(out);
  std::printf("plate with fitting: Open3D %.4f, by hand %.4f\n", volume, expected);
  if (volume != -1) {
    EXPECT_NEAR(volume, expected, 0.01 * expected);
    // The change itself, within what the polygons lose against circles.
    EXPECT_NEAR(volume - kTipPlateVolume, expected - kTipPlateVolume, 0.3);
  }
  float top = -1e9f;
  for (TSysVertex* v : out.Vertices) top = std::max(top, v->Y);
  EXPECT_NEAR(top, 4 + 1.6f, 1e-3f);
}

// Fill tip (an outer diameter of 60 does the same): the plate cut flat at
// y = 4 - 2 and the bore reaching 0.2 below that.
TEST(TipFittingsGeometry, FilledTipCutFlatAndBored) {
  for (bool byDiameter : {true, false}) {
    TTipFittingPlate plate;
    plate.PickCentre();
    if (byDiameter)
      plate.Feature.OuterDiameter = 60;
    else
      plate.Feature.FillTip = true;
    plate.Feature.Rebuild();
    ASSERT_TRUE(plate.Feature.GetRebuildSucceeded()) << (plate.Errors.empty() ? "" : plate.Errors[0]);
    TSysModel& out = plate.Output;
    meshopsfix::ExpectAdmeshClosed(out);
    float top = -1e9f;
    for (TSysVertex* v : out.Vertices) top = std::max(top, v->Y);
    EXPECT_NEAR(top, 2.0f, 1e-3f) << byDiameter;
    const double expected = 20.0 * 20.0 * 2.0 - TipCylinderVolume(2.2, 0.2);
    const double volume = oshapeboolfix::Open3dVolume(out);
    std::printf("filled tip: Open3D %.4f, by hand %.4f\n", volume, expected);
    if (volume != -1) {
      EXPECT_NEAR(volume, expected, 0.01 * expected) << byDiameter;
    }
  }
}

// An inner model whose vertices all lie below y = 2 cannot hold a filling
// 2 deep: the rebuild fails with the fill-height message and the output
// keeps what it had.
TEST(TipFittingsGeometry, FillDeeperThanTheInnerModelFails) {
  TTempDir dir;
  TSysModel inner;
  oshapeboolfix::AddGridBox(inner, {-1, -3, -1}, {1, 1.5f, 1}, 0.5f);
  const std::string file = dir.File("inner.stl");
  inner.SaveToSTLFile(file, nullptr);
  TTipFittingPlate plate;
  plate.PickCentre();
  plate.Feature.InnerTransducerExit = file;
  plate.Feature.FillTip = true;
  plate.Feature.Depth = 2;
  const int32_t before = plate.Output.Facets.Count;
  plate.Feature.Rebuild();
  EXPECT_FALSE(plate.Feature.GetRebuildSucceeded());
  ASSERT_EQ(plate.Errors.size(), 1u);
  EXPECT_EQ(plate.Errors[0], "Unable to perform tip fitting: fill height larger than the height of the inner model");
  EXPECT_EQ(plate.Output.Facets.Count, before);
  // 1.4 deep fits below the model's top at 1.5.
  plate.Errors.clear();
  plate.Feature.Depth = 1.4f;
  plate.Feature.Rebuild();
  EXPECT_TRUE(plate.Feature.GetRebuildSucceeded()) << (plate.Errors.empty() ? "" : plate.Errors[0]);
}

// Without a point, and after the point is cleared, the output is the input.
TEST(TipFittingsGeometry, NoPointLeavesTheInput) {
  TTipFittingPlate plate;
  plate.Output.ClearMesh();
  plate.Feature.Rebuild();
  ASSERT_TRUE(plate.Feature.GetRebuildSucceeded());
  EXPECT_EQ(plate.Output.Facets.Count, plate.Input.Facets.Count);
  EXPECT_EQ(plate.Output.Vertices.Count, plate.Input.Vertices.Count);
  plate.PickCentre();
  plate.Feature.Rebuild();
  EXPECT_NE(plate.Output.Facets.Count, plate.Input.Facets.Count);
  plate.Feature.FittingRayDirection = {0, 0, 0};
  plate.Feature.Rebuild();
  EXPECT_EQ(plate.Output.Facets.Count, plate.Input.Facets.Count);
  EXPECT_EQ(plate.Output.Vertices.Count, plate.Input.Vertices.Count);
}

// A document whose tree is a table of index to feature.
class TTipFittingDocument : public TAssyForm {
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

void TipWriteVector(TByteWriter& w, const TVector3f& v) {
  w.WriteF32(v.X);
  w.WriteF32(v.Y);
  w.WriteF32(v.Z);
}

// The record of version Version: the property stream of Properties, then
// the class data of that version, length patched by hand.
std::vector<uint8_t> TipRecordImage(TOTipFittingsFeature& properties, uint16_t version, const TVector3f& origin,
                                    const TVector3f& ray, uint16_t outer, const TVector3f& direction, uint16_t inner) {
  TMemoryStream published;
  properties.WritePublishedProperties(published);
  std::vector<uint8_t> image;
  TByteWriter w(image);
  w.WriteU16(0);
  w.WriteU16(version);
  w.WriteBytes(published.Memory(), static_cast<size_t>(published.GetSize()));
  TipWriteVector(w, origin);
  TipWriteVector(w, ray);
  w.WriteU16(outer);
  if (version >= 2) TipWriteVector(w, direction);
  if (version >= 3) w.WriteU16(inner);
  w.Flush();
  image[0] = static_cast<uint8_t>(image.size() & 0xFF);
  image[1] = static_cast<uint8_t>(image.size() >> 8);
  return image;
}

TEST(TipFittingsRecord, MatchesTheByteImageAndReadsOlderVersions) {
  TTipFittingDocument document;
  TPModelFeature outer(&document);
  TPModelFeature inner(&document);
  TOTipFittingsFeature notAModel(&document);
  document.Items = {{3, &outer}, {5, &inner}, {7, &notAModel}};
  TOTipFittingsFeature f(&document);
  f.Depth = 1.25f;
  f.Rotation = 33;
  f.MaxTilt = 12;
  f.InnerTransducerExit = "inner.stl";
  f.FittingRayOrigin = {1, 2, 3};
  f.FittingRayDirection = {0, -1, 0};
  f.FittingDirection = {0, 0.6f, 0.8f};
  f.LinkFeature(&outer);
  f.LinkFeature(&inner);
  ASSERT_EQ(f.GetOuterModelFeature(), &outer);
  ASSERT_EQ(f.GetInnerModelFeature(), &inner);
  TMemoryStream stream;
  f.SaveToStream(stream);
  const std::vector<uint8_t> image =
      TipRecordImage(f, 3, f.FittingRayOrigin, f.FittingRayDirection, 3, f.FittingDirection, 5);
  ASSERT_EQ(stream.GetSize(), static_cast<int64_t>(image.size()));
  EXPECT_EQ(std::vector<uint8_t>(stream.Memory(), stream.Memory() + stream.GetSize()), image);

  TOTipFittingsFeature read(&document);
  stream.SetPosition(0);
  read.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  read.ResolveReferences();
  EXPECT_FLOAT_EQ(read.Depth, 1.25f);
  EXPECT_FLOAT_EQ(read.Rotation, 33);
  EXPECT_EQ(read.InnerTransducerExit, "inner.stl");
  EXPECT_FLOAT_EQ(read.FittingRayOrigin.Z, 3);
  EXPECT_FLOAT_EQ(read.FittingDirection.Z, 0.8f);
  EXPECT_EQ(read.GetOuterModelFeature(), &outer);
  EXPECT_EQ(read.GetInnerModelFeature(), &inner);

  // Version 1: no direction and no inner model; an index naming something
  // other than a model node links nothing.
  TMemoryStream old(TipRecordImage(f, 1, {4, 5, 6}, {0, 0, -1}, 7, {}, 0));
  TOTipFittingsFeature older(&document);
  older.LoadFromStream(old);
  older.ResolveReferences();
  EXPECT_EQ(old.GetPosition(), old.GetSize());
  EXPECT_FLOAT_EQ(older.FittingRayOrigin.Y, 5);
  EXPECT_EQ(VectorSqrLength3f(older.FittingDirection), 0.0f);
  EXPECT_EQ(older.GetOuterModelFeature(), nullptr);
  EXPECT_EQ(older.GetInnerModelFeature(), nullptr);
}

}  // namespace

namespace {

TEST(TipFittingsRecord, TheDocumentMakesItByKind) {
  RegisterTipFittingsFeature();
  EXPECT_EQ(FeatureClassName(afOTipFittings), "TOTipFittingsFeature");
  TAssyForm document;
  std::unique_ptr<TObject> made = document.CreateFeature(afOTipFittings);
  EXPECT_NE(dynamic_cast<TOTipFittingsFeature*>(made.get()), nullptr);
}

}  // namespace

namespace {

// The rotation reference is the long axis of the outer model's section 1 mm
// inside the hit; (1, 0, 0) without an outer model. The first model node
// linked is the outer model, a later one replaces the inner model.
TEST(TipFittingsGeometry, RotationReferenceFromTheOuterModelsSection) {
  TTipFittingDocument document;
  TTipFittingPlate plate;
  TPModelFeature outer(&document);
  TPModelFeature inner(&document);
  TPModelFeature other(&document);
  plate.PickCentre();
  TVector3f axis{};
  plate.Feature.GetRotationReference(axis);
  EXPECT_EQ(axis.X, 1);
  plate.Feature.LinkFeature(&outer);
  plate.Feature.LinkFeature(&other);
  plate.Feature.LinkFeature(&inner);
  EXPECT_EQ(plate.Feature.GetOuterModelFeature(), &outer);
  EXPECT_EQ(plate.Feature.GetInnerModelFeature(), &inner);
  for (bool alongX : {true, false}) {
    TSysModel& m = *outer.GetModel();
    m.ClearMesh();
    const TVector3f half = alongX ? TVector3f{5, 3, 1.5f} : TVector3f{1.5f, 3, 5};
    oshapeboolfix::AddGridBox(m, {-half.X, 4 - half.Y, -half.Z}, {half.X, 4 + half.Y, half.Z}, 0.5f);
    plate.Feature.GetRotationReference(axis);
    EXPECT_NEAR(std::fabs(alongX ? axis.X : axis.Z), 1, 1e-3) << alongX;
    EXPECT_NEAR(axis.Y, 0, 1e-3) << alongX;
  }
}

}  // namespace

namespace {

// A model the input carries along is worked like the shell: it gains the
// fitting above the top and the void of the bore, in a copy of the object.
TEST(TipFittingsGeometry, TheAttachedModelIsWorkedAlike) {
  TTipFittingPlate plate;
  auto* attached = new TSysObjectSysModel();
  attached->SysModel = std::make_unique<TSysModel>();
  attached->SysModel->Assign(plate.Input);
  if (!plate.Input.SysObjects) plate.Input.SysObjects = std::make_unique<TSysObjectList>();
  plate.Input.SysObjects->Add(attached);
  plate.PickCentre();
  plate.Feature.Rebuild();
  ASSERT_TRUE(plate.Feature.GetRebuildSucceeded()) << (plate.Errors.empty() ? "" : plate.Errors[0]);
  ExpectTipAdmeshClosed(plate.Output, 2);
  ASSERT_TRUE(plate.Output.SysObjects);
  TSysObjectSysModel* worked = nullptr;
  for (TSysObject* o : *plate.Output.SysObjects)
    if (auto* m = dynamic_cast<TSysObjectSysModel*>(o)) worked = m;
  ASSERT_NE(worked, nullptr);
  ASSERT_TRUE(worked->SysModel);
  EXPECT_NE(worked, attached) << "a copy";
  EXPECT_EQ(worked->SysModel->Facets.Count, plate.Output.Facets.Count);
  EXPECT_EQ(attached->SysModel->Facets.Count, plate.Input.Facets.Count) << "the input's stays";
  const double volume = oshapeboolfix::Open3dVolume(*worked->SysModel);
  const double expected = kTipPlateVolume + TipCylinderVolume(3.2, 1.6) - TipCylinderVolume(2.2, 1.1 + 2 + 0.2);
  if (volume != -1) {
    EXPECT_NEAR(volume, expected, 0.01 * expected);
  }
}

}  // namespace

namespace {

// Area of the part of a disc of radius R beyond a chord C from its centre.
double TipDiscSegment(double r, double c) { return r * r * std::acos(c / r) - c * std::sqrt(r * r - c * c); }

// With an outer surface linked, the outer fitting keeps only what lies
// within that surface moved 0.1 inwards: a block whose side x = 0 runs
// through the fitting (its axis at x = 0.05) leaves the part x < -0.1 above
// the plate, the bore drilled through both.
TEST(TipFittingsGeometry, OuterSurfaceTrimsTheFitting) {
  TTipFittingDocument document;
  TTipFittingPlate plate;
  TPModelFeature outer(&document);
  oshapeboolfix::AddGridBox(*outer.GetModel(), {-12.3f, -6.1f, -11.7f}, {0, 10.2f, 12.1f}, 1.0f);
  plate.Feature.LinkFeature(&outer);
  ASSERT_EQ(plate.Feature.GetOuterModelFeature(), &outer);
  plate.PickCentre();
  // A linked node that still needs its rebuild holds the fitting back.
  outer.Rebuild();
  plate.Feature.Rebuild();
  ASSERT_TRUE(plate.Feature.GetRebuildSucceeded()) << (plate.Errors.empty() ? "" : plate.Errors[0]);
  TSysModel& out = plate.Output;
  float low = 1e9f, high = -1e9f, top = -1e9f;
  for (TSysVertex* v : out.Vertices) {
    top = std::max(top, v->Y);
    if (v->Y < 4.05f) continue;
    low = std::min(low, v->X);
    high = std::max(high, v->X);
  }
  EXPECT_NEAR(top, 4 + 1.6f, 1e-3f);
  EXPECT_NEAR(low, 0.05f - 1.6f, 0.02f);
  EXPECT_NEAR(high, -0.1f, 1e-3f) << "cut 0.1 inside the surface";
  ExpectTipAdmeshClosed(out, 1);
  // Above the plate the outer cylinder's segment beyond 0.15 from its axis,
  // less the bore's segment there up to 4 + 1.1; in the plate the whole
  // bore down to 4 - 2.2.
  const double c = 0.1 + 0.05;
  const double added = TipDiscSegment(1.6, c) * 1.6 - TipDiscSegment(1.1, c) * 1.1;
  const double expected = kTipPlateVolume + added - TipCylinderVolume(2.2, 2 + 0.2);
  const double volume = oshapeboolfix::Open3dVolume(out);
  std::printf("plate with trimmed fitting: Open3D %.4f, by hand %.4f\n", volume, expected);
  if (volume != -1) {
    EXPECT_NEAR(volume, expected, 0.01 * expected);
    EXPECT_NEAR(volume - kTipPlateVolume, expected - kTipPlateVolume, 0.3);
  }
}

}  // namespace
