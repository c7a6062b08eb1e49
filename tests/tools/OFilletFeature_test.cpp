// The fillet feature on a capsule-ended tube: its settings and their
// limits, tip fittings and their presets, the rebuild (the placed plane is
// cut at again on every rebuild, the tip the fillet leaves is kept apart),
// the plane slid along the centre line on a copy of the input, the stream
// block of this version and of the two older ones, and the XML form.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/SolidChecks.h"
#include "tools/TubeFixtures.h"
#include "tools/puCenterSplineComponentA.h"

namespace {

// A tube of radius 3 along -y for 20, its tip's pole at y = 3. Thirty
// vertices round leave no vertex line along the axes, where the wall search
// ray would run along an edge.
void MakeCapsule(TSysModel& m) {
  tubefix::TTube t = tubefix::Straight(20, 3);
  t.Around = 30;
  t.Spacing = 0.6;
  tubefix::MakeTube(m, t);
}

struct TTubeRun {
  TSysModel tube, output;
  TOFilletFeature feature;
  TTubeRun() {
    MakeCapsule(tube);
    feature.SetInputModel(&tube);
    feature.SetOutputModel(&output);
  }
  void Aim() {
    feature.PlanePoint = {0, -2, 0};
    feature.PlaneNormal = {0, 1, 0};
  }
};

std::multiset<std::array<float, 3>> Positions(const TSysModel& m) {
  std::multiset<std::array<float, 3>> p;
  for (const TSysVertex* v : m.Vertices) p.insert({v->X, v->Y, v->Z});
  return p;
}

float HighestY(const TSysModel& m) {
  float h = -1e30f;
  for (const TSysVertex* v : m.Vertices) h = std::max(h, v->Y);
  return h;
}

std::vector<uint8_t> Bytes(TMemoryStream& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), out.size());
  return out;
}

// Fittings: a plateau fitting, an inactive lofted one and one restricted to
// the model "M1".
void AddFittings(THearingInstrumentMaterialsFile& materials) {
  TTipFittingsList& list = *materials.GetTipFittings();
  auto plateau = std::make_unique<TTipFitting>();
  plateau->ID = "P";
  plateau->Name = "Plateau";
  plateau->Active = true;
  plateau->AlignToTransducer = ot_OptionalYes;
  auto plateauData = std::make_unique<TftPlatauData>();
  plateauData->LoftMethod = 2;
  plateauData->RefineDecimate = true;
  plateauData->WeightFactorTop = 3;
  plateauData->WeightFactorBottom = 4;
  plateauData->FileName = "plates/missing-round.stl";
  plateauData->YFillCorrection = 0.25f;
  plateau->FittingData = std::move(plateauData);
  list.Add(std::move(plateau));
  auto lofted = std::make_unique<TTipFitting>();
  lofted->ID = "N";
  lofted->Name = "Lofted";
  lofted->Active = false;
  auto loftedData = std::make_unique<TftNormalData>();
  loftedData->LoftMethod = 1;
  lofted->FittingData = std::move(loftedData);
  list.Add(std::move(lofted));
  auto restricted = std::make_unique<TTipFitting>();
  restricted->ID = "R";
  restricted->Name = "Restricted";
  restricted->Active = true;
  restricted->GetRestriction()->SetCategory(hircModel);
  restricted->GetRestriction()->AddID("M1");
  restricted->FittingData = std::make_unique<TftNormalData>();
  list.Add(std::move(restricted));
}

// Three rays at the tube's wall at y = -2 from outside, towards the axis,
// in the order whose plane normal points away from the tip.
void AddWallRays(TvoSelectionComponentA& points) {
  for (const float degrees : {5.0f, 245.0f, 125.0f}) {
    const float a = degrees * 3.14159265f / 180;
    const TVector3f from{10 * std::cos(a), -2, 10 * std::sin(a)};
    points.StoreClosest(from, VectorNegate3f(VectorNormalize3f({from.X, 0, from.Z})));
  }
}

}  // namespace

TEST(FilletFeature, SizesMethodsAndFittingNumbersKeepTheirRules) {
  TOFilletFeature f;
  struct TSize {
    int32_t index;
    float plateau, wall;
  };
  for (const TSize s :
       {TSize{-6, 0.25f, 0.25f}, TSize{-4, 0.25f, 0.25f}, TSize{-2, 0.5f, 0.83f}, TSize{0, 1, 1.5f},
        TSize{3, 1.75f, 2.63f}, TSize{6, 2.5f, 3.75f}, TSize{10, 2.5f, 6.75f}, TSize{12, 2.5f, 6.75f}}) {
    SCOPED_TRACE(s.index);
    f.SetFilletSize(s.index);
    EXPECT_FLOAT_EQ(f.PlateauDistance, s.plateau);
    EXPECT_FLOAT_EQ(f.WallDistance, s.wall);
  }
  for (const auto& [given, stored] : {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 1}}) {
    f.SetLoftMethod(given);
    EXPECT_EQ(f.GetLoftMethod(), stored) << given;
  }
  for (const auto& [given, stored] : {std::pair{17, "17"}, std::pair{0, "0"}, std::pair{-1, ""}}) {
    f.SetTipFittingID(given);
    EXPECT_EQ(f.GetTipFitting_ID(), stored) << given;
  }
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Fillet");
  EXPECT_EQ(f.FormClass(), "TOFilletFeatureBaseForm");
}

TEST(FilletFeature, TheDocumentMakesItByKind) {
  RegisterFilletFeature();
  EXPECT_EQ(static_cast<int>(afOFilletFeature), 142);
  EXPECT_EQ(FeatureClassName(afOFilletFeature), "TOFilletFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOFilletFeature"));
  TAssyForm document;
  std::unique_ptr<TObject> made = document.CreateFeature(afOFilletFeature);
  EXPECT_NE(dynamic_cast<TOFilletFeature*>(made.get()), nullptr);
}

TEST(FilletFeature, AFittingPresetsTheLoftAndNoneKeepsWhatIsThere) {
  THearingInstrumentMaterialsFile materials;
  AddFittings(materials);
  TOFilletFeature f;
  f.TipFittings = &materials;
  f.TipPlate = "own.stl";
  f.WeightFactorTop = 1.5f;
  f.SetTipFitting_ID("P");
  EXPECT_EQ(f.GetLoftMethod(), 2);
  EXPECT_TRUE(f.RefineDecimateLoft);
  EXPECT_FLOAT_EQ(f.WeightFactorTop, 3);
  EXPECT_FLOAT_EQ(f.WeightFactorBottom, 4);
  EXPECT_EQ(f.TipPlate, "plates/missing-round.stl");
  EXPECT_TRUE(f.TipFittingAlignsToTransducer());
  EXPECT_FLOAT_EQ(f.GetYFillCorrection(), 0.25f);
  // "[NONE]" is the empty identifier: the presets stay.
  f.SetTipFitting_ID("");
  EXPECT_EQ(f.GetLoftMethod(), 2);
  EXPECT_EQ(f.TipPlate, "plates/missing-round.stl");
  EXPECT_FALSE(f.TipFittingAlignsToTransducer());
  EXPECT_FLOAT_EQ(f.GetYFillCorrection(), 0);
  // A lofted fitting has no plate.
  f.SetTipFitting_ID("N");
  EXPECT_EQ(f.GetLoftMethod(), 1);
  EXPECT_EQ(f.TipPlate, "");
  EXPECT_FLOAT_EQ(f.WeightFactorTop, 2);

  // On offer: the active ones and the current one, as the restriction allows.
  const auto ids = [&f] {
    int32_t selected = -2;
    std::string text;
    for (const TTipFitting* t : f.OfferedTipFittings(selected)) text += t->ID;
    return text + ":" + std::to_string(selected);
  };
  EXPECT_EQ(ids(), "PN:1");
  f.SetTipFitting_ID("");
  EXPECT_EQ(ids(), "P:-1") << "an inactive one only while chosen; no instrument, no restricted one";
  THNItem_Ear ear;
  ear.HAidTypeID = "M1";
  f.InstrumentContext = &ear;
  EXPECT_EQ(ids(), "PR:-1");
  ear.HAidTypeID = "M2";
  EXPECT_EQ(ids(), "P:-1");
}

TEST(FilletFeature, RebuildRoundsTheTipAndCutsAtThePlacedPlaneEveryTime) {
  THearingInstrumentMaterialsFile materials;
  AddFittings(materials);
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTubeRun run;
  run.Aim();
  run.feature.WallDistance = 1.5f;
  run.feature.Extend = 0.5f;
  run.feature.TipFittings = &materials;
  // A plateau fitting whose plate file is missing: the flat plateau, and
  // the fitting's fill correction.
  run.feature.SetTipFitting_ID("P");
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(run.feature.GetState(), rsBuilt);
  EXPECT_LT(HighestY(run.output), -1.0f) << "the cap is gone";
  solidfix::ExpectClosedSolid(run.output, 1, "the filleted tube");
  // The tip lies Extend and the fill correction beyond the plane, which
  // stays where it was placed.
  EXPECT_NEAR(run.feature.TipPoint.Y, -2 + 0.5f + 0.25f, 1e-6);
  EXPECT_EQ(run.feature.PlanePoint.Y, -2);
  EXPECT_GT(VectorLength3f(run.feature.SliceCentroid), 0);
  // A second rebuild (a reload, a changed input) cuts at the same place.
  const auto first = Positions(run.output);
  run.feature.Rebuild();
  EXPECT_EQ(run.feature.PlanePoint.Y, -2);
  EXPECT_EQ(Positions(run.output), first);
  EXPECT_EQ(sink.Count(), 0u);

  // The editor's opening rebuild shows the input uncut.
  run.feature.SkipFillet = true;
  run.feature.Rebuild();
  EXPECT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(Positions(run.output), Positions(run.tube));
  run.feature.SkipFillet = false;
  // Without a plane the output is the input, without a message.
  run.feature.PlaneNormal = {0, 0.3f, 0};
  run.feature.Rebuild();
  EXPECT_FALSE(run.feature.GetRebuildSucceeded());
  EXPECT_EQ(Positions(run.output), Positions(run.tube));
  EXPECT_EQ(VectorLength3f(run.feature.PlaneNormal), 0);
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(FilletFeature, TheCentreLinePlacesThePlaneFromTheTipOnACopyOfTheInput) {
  TTubeRun run;
  EXPECT_FALSE(run.feature.PlaceOnCentreLine()) << "no spline to start from";
  EXPECT_EQ(VectorLength3f(run.feature.PlaneNormal), 0);
  TSysSpline* tip = new TSysSpline();
  tip->Name = "CanalTip";
  tip->AddPoint({0, -4, 0});
  run.tube.Splines->Add(tip);
  // The user's selection upstream: some facets and vertices marked.
  int marked = 0;
  for (TSysFacet* f : run.tube.Facets)
    if (f->Vertex[0]->Y < -10) f->Flags |= 1, ++marked;
  for (TSysVertex* v : run.tube.Vertices)
    if (v->Y < -10) v->Flags |= 1;
  run.feature.SlideDist = 6;
  ASSERT_TRUE(run.feature.PlaceOnCentreLine());
  const TVector3f at6 = run.feature.PlanePoint;
  EXPECT_GT(run.feature.PlaneNormal.Y, 0.999f) << "facing the tip";
  EXPECT_LT(std::hypot(at6.X, at6.Z), 0.05);
  EXPECT_LT(at6.Y, 3 - 5.9f);
  EXPECT_GT(at6.Y, 3 - 6.7f);
  run.feature.SlideDist = 8;
  ASSERT_TRUE(run.feature.PlaceOnCentreLine());
  EXPECT_NEAR(at6.Y - run.feature.PlanePoint.Y, 2, 0.1);
  int still = 0;
  for (const TSysFacet* f : run.tube.Facets) still += (f->Flags & 1) != 0;
  EXPECT_EQ(still, marked) << "the input's selection is kept";
  for (const TSysVertex* v : run.tube.Vertices)
    if (v->Y < -10) {
      ASSERT_TRUE(v->Flags & 1);
    }
  // A plane on the line fillets the tube.
  run.feature.Rebuild();
  EXPECT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_LT(HighestY(run.output), run.feature.PlanePoint.Y + 1.5f);
}

TEST(FilletFeature, TheBlockKeepsEverySettingAndThePlane) {
  TOFilletFeature f;
  f.ScaleAlong = 1.25f;
  f.PlateauDistance = 0.75f;
  f.Subdivisions = 5;
  f.PostProcessLoft = true;
  f.Extend = 0.5f;
  f.TipPlate = "plates/round.stl";
  f.TipPlateRotation = 0.3f;
  f.SetLoftMethod(2);
  f.SlideDist = 6.5f;
  f.UseCenterLine = true;
  f.SetTipFittingID(12);
  f.TipPlateCenter = {0.5f, -0.25f};
  f.PlanePoint = {1, 2, 3};
  f.PlaneNormal = {0, 0.6f, 0.8f};
  TMemoryStream s;
  f.SaveToStream(s);
  const std::vector<uint8_t> b = Bytes(s);
  ASSERT_GE(b.size(), 36u);
  EXPECT_EQ(b[0] | (b[1] << 8), static_cast<int>(b.size())) << "the length covers the whole block";
  EXPECT_EQ(b[2] | (b[3] << 8), 3);
  // A longer block of a later version is read to its end and no further.
  std::vector<uint8_t> longer = b;
  longer.insert(longer.end(), {9, 9, 9, 9});
  const uint16_t length = static_cast<uint16_t>(longer.size());
  longer[0] = static_cast<uint8_t>(length);
  longer[1] = static_cast<uint8_t>(length >> 8);
  longer.push_back(0x55);
  TMemoryStream in;
  in.WriteBuffer(longer.data(), longer.size());
  in.SetPosition(0);
  TOFilletFeature back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.GetPosition(), length);
  EXPECT_FLOAT_EQ(back.ScaleAlong, 1.25f);
  EXPECT_EQ(back.Subdivisions, 5);
  EXPECT_TRUE(back.PostProcessLoft);
  EXPECT_EQ(back.TipPlate, "plates/round.stl");
  EXPECT_EQ(back.GetLoftMethod(), 2);
  EXPECT_FLOAT_EQ(back.SlideDist, 6.5f);
  EXPECT_EQ(back.GetTipFitting_ID(), "12");
  EXPECT_FLOAT_EQ(back.TipPlateCenter.Y, -0.25f);
  EXPECT_FLOAT_EQ(back.PlanePoint.Z, 3);
  EXPECT_FLOAT_EQ(back.PlaneNormal.Z, 0.8f);
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(Bytes(again), b);
}

TEST(FilletFeature, OlderBlocksGiveThePlaneFromTheirThreePointsOnTheFirstRebuild) {
  for (const uint16_t version : {1, 2}) {
    for (const bool swap : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << version << (swap ? ", swapped" : ""));
      // The block as an older program wrote it: the properties, the points as
      // a selection run and, in version 1, the fitting's number.
      TOFilletFeature writer;
      writer.WallDistance = 1.5f;
      writer.SwapDirection = swap;
      TMemoryStream block;
      const uint8_t head[4] = {0, 0, static_cast<uint8_t>(version), 0};
      block.WriteBuffer(head, 4);
      writer.WritePublishedProperties(block);
      TvoSelectionComponentA points;
      AddWallRays(points);
      points.SaveToStream(block);
      if (version == 1) {
        const uint8_t fitting[4] = {7, 0, 0, 0};
        block.WriteBuffer(fitting, 4);
      }
      std::vector<uint8_t> b = Bytes(block);
      b[0] = static_cast<uint8_t>(b.size());
      b[1] = static_cast<uint8_t>(b.size() >> 8);
      TMemoryStream in;
      in.WriteBuffer(b.data(), b.size());
      in.SetPosition(0);

      TTubeRun run;
      // Swapped, the plane faces the long end: only the plane is wanted.
      run.feature.SkipFillet = swap;
      run.feature.PlanePoint = {5, 5, 5};
      run.feature.LoadFromStream(in);
      EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(b.size()));
      EXPECT_FLOAT_EQ(run.feature.WallDistance, 1.5f);
      EXPECT_EQ(run.feature.GetTipFitting_ID(), version == 1 ? "7" : "");
      ASSERT_NE(run.feature.LegacyControlPoints, nullptr);
      EXPECT_EQ(run.feature.LegacyControlPoints->Count, 3);
      EXPECT_EQ(VectorLength3f(run.feature.PlaneNormal), 0);
      run.feature.Rebuild();
      EXPECT_EQ(run.feature.LegacyControlPoints, nullptr);
      EXPECT_NEAR(run.feature.PlanePoint.Y, -2, 1e-4);
      EXPECT_LT(std::hypot(run.feature.PlanePoint.X, run.feature.PlanePoint.Z), 0.2);
      // The points' own normal points away from the tip, into most of the
      // tube: it is turned towards the tip unless swapped.
      EXPECT_NEAR(run.feature.PlaneNormal.Y, swap ? -1 : 1, 1e-4);
      if (!swap) {
        EXPECT_TRUE(run.feature.GetRebuildSucceeded());
        EXPECT_LT(HighestY(run.output), -1.0f);
      }
    }
  }
}

TEST(FilletFeature, TheXmlFormKeepsThePlaneAndReadsOldControlPoints) {
  TOFilletFeature f;
  f.WeightFactorBottom = 2.5f;
  f.Morph = true;
  f.TipPlateCenter = {0.5f, -1.5f};
  f.PlanePoint = {1, -2, 3};
  f.PlaneNormal = {0, 1, 0};
  pugi::xml_document doc;
  pugi::xml_node node = XMLWriteObject(doc, "Fillet", &f, false);
  const pugi::xml_node centre = XMLFindNamedChild(node, "TipPlateCenter");
  ASSERT_TRUE(centre);
  EXPECT_STREQ(centre.name(), "Vector");
  EXPECT_EQ(centre.attribute("z").as_float(), 0);
  TOFilletFeature back;
  XMLReadExistingObject(node, &back, TOFilletFeature::StaticClassInfo(), false);
  EXPECT_FLOAT_EQ(back.WeightFactorBottom, 2.5f);
  EXPECT_TRUE(back.Morph);
  EXPECT_FLOAT_EQ(back.TipPlateCenter.X, 0.5f);
  EXPECT_FLOAT_EQ(back.TipPlateCenter.Y, -1.5f);
  EXPECT_FLOAT_EQ(back.PlanePoint.Z, 3);
  EXPECT_FLOAT_EQ(back.PlaneNormal.Y, 1);
  EXPECT_EQ(back.LegacyControlPoints, nullptr);

  // An old file's three points, written as the selection writes itself.
  TvoSelectionComponentA points;
  AddWallRays(points);
  XMLWriteObject(node, "ControlPoints", &points, false);
  TTubeRun run;
  XMLReadExistingObject(node, &run.feature, TOFilletFeature::StaticClassInfo(), false);
  ASSERT_NE(run.feature.LegacyControlPoints, nullptr);
  EXPECT_EQ(run.feature.LegacyControlPoints->Count, 3);
  run.feature.Rebuild();
  EXPECT_NEAR(run.feature.PlanePoint.Y, -2, 1e-4);
}

TEST(FilletFeature, AssignCopiesEverySettingThePlaneAndTheReferences) {
  THearingInstrumentMaterialsFile materials;
  AddFittings(materials);
  THNItem_Ear ear;
  TOFilletFeature source;
  source.TipPlateCenter = {1, 2};
  source.SliceCentroid = {3, 4, 5};
  source.PlateauDistance = 0.5f;
  source.Subdivisions = 6;
  source.SwapDirection = true;
  source.TipPlateRotation = 0.25f;
  source.SetLoftMethod(2);
  source.AutomaticScaling = true;
  source.ScaleAcross = 1.5f;
  source.SlideDist = 7;
  source.UseCenterLine = true;
  source.PlanePoint = {1, 1, 1};
  source.PlaneNormal = {0, 0, 1};
  source.TipFittings = &materials;
  source.InstrumentContext = &ear;
  source.SetTipFitting_ID("N");
  source.SetLoftMethod(2);
  TOFilletFeature copy;
  copy.Assign(source);
  EXPECT_FLOAT_EQ(copy.TipPlateCenter.Y, 2);
  EXPECT_FLOAT_EQ(copy.SliceCentroid.Z, 5);
  EXPECT_FLOAT_EQ(copy.PlateauDistance, 0.5f);
  EXPECT_EQ(copy.Subdivisions, 6);
  EXPECT_TRUE(copy.SwapDirection);
  EXPECT_FLOAT_EQ(copy.TipPlateRotation, 0.25f);
  EXPECT_TRUE(copy.AutomaticScaling);
  EXPECT_FLOAT_EQ(copy.ScaleAcross, 1.5f);
  EXPECT_FLOAT_EQ(copy.SlideDist, 7);
  EXPECT_TRUE(copy.UseCenterLine);
  EXPECT_FLOAT_EQ(copy.PlaneNormal.Z, 1);
  EXPECT_EQ(copy.TipFittings, &materials);
  EXPECT_EQ(copy.InstrumentContext, &ear);
  EXPECT_EQ(copy.GetTipFitting_ID(), "N");
  // The fitting went through this feature's setter, which had no fittings
  // yet: the source's own loft method stays.
  EXPECT_EQ(copy.GetLoftMethod(), 2);
}
