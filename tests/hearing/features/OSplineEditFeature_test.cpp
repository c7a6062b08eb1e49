// The spline edit feature: a rebuild keeps curves drawn on the output, the
// tree record field by field, curves saved with the record come back on the
// first rebuild after loading, older and damaged records.

#include "hearing/features/OSplineEditFeatureUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// Feature is declared last, so it is destroyed before the two models it points to. The constructor
// only wires them; each test calls Rebuild itself.
struct TFeatureScene {
  TSysModel Input;
  TSysModel Output;
  TOSplineEditFeature Feature;
  TFeatureScene() {
    featurefix::MakePlate(Input, 10);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
  }
  // Adds the curve straight to the output's list, as drawing on the output would. The list takes
  // it over, and the returned reference is good only while the output keeps that curve.
  TSysSpline& Draw(const std::string& name, std::vector<TVector3f> points) {
    auto* s = new TSysSpline();
    for (const TVector3f& p : points) s->AddPoint(p);
    s->Name = name;
    Output.Splines->Add(s);
    return *s;
  }
};

std::vector<uint8_t> Saved(TOSplineEditFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

// Also checks that reading stops exactly at the record's end. When LoadFromStream throws, that
// check is not reached, so the damaged records can go through here too.
void Load(TOSplineEditFeature& f, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  s.SetPosition(0);
  f.LoadFromStream(s);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
}

// Reads a little-endian word: bytes 40, 0 give 40. The caller must make sure that at + 1 is inside
// the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

TEST(SplineEditFeature, RebuildCopiesTheInputOnceAndKeepsDrawnCurves) {
  TFeatureScene scene;
  scene.Feature.Rebuild();
  EXPECT_TRUE(scene.Feature.GetRebuildSucceeded());
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
  // The component works on the output's own list, not on a copy, so what is edited there is what
  // gets saved.
  EXPECT_EQ(scene.Feature.GetComponent().SplineList, scene.Output.Splines.get());
  scene.Draw("Unknown1", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
  // The input has no curves, so a second full copy of it would leave the output with none.
  scene.Feature.Rebuild();
  EXPECT_TRUE(scene.Feature.GetRebuildSucceeded());
  ASSERT_EQ(scene.Output.Splines->SplineCount, 1);
  EXPECT_EQ(scene.Output.Splines->FirstSpline->PointCount, 3);

  // With neither input nor output set, the rebuild must report failure without throwing.
  TOSplineEditFeature alone;
  alone.Rebuild();
  EXPECT_FALSE(alone.GetRebuildSucceeded());
}

TEST(SplineEditFeature, RecordWithoutCurvesIsEightBytes) {
  TFeatureScene scene;
  scene.Feature.Rebuild();
  const std::vector<uint8_t> b = Saved(scene.Feature);
  ASSERT_EQ(b.size(), 8u);
  // The length counts its own two bytes: four words of two bytes make 8.
  EXPECT_EQ(U16(b, 0), 8);  // block length
  EXPECT_EQ(U16(b, 2), 2);  // version
  EXPECT_EQ(U16(b, 4), 2);  // empty property block: its length word alone
  EXPECT_EQ(U16(b, 6), 0);  // curve count
}

TEST(SplineEditFeature, CurvesComeBackOnTheFirstRebuildAfterLoading) {
  TFeatureScene scene;
  scene.Feature.Rebuild();
  TSysSpline& drawn = scene.Draw("Rim", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {0, 3, 0}});
  drawn.SetClosed(true);
  const std::vector<uint8_t> b = Saved(scene.Feature);
  ASSERT_EQ(U16(b, 6), 1);
  TMemoryStream record;
  const int32_t size = WriteSplineToStream(drawn, record, 2);
  // The curve's record follows directly after the eight bytes that a record without curves has,
  // and the block length grows by its size.
  ASSERT_EQ(b.size(), 8u + static_cast<size_t>(size));
  EXPECT_EQ(U16(b, 0), b.size());
  EXPECT_EQ(0, std::memcmp(b.data() + 8, record.Bytes().data(), record.Bytes().size()));

  TSysModel input, output;
  featurefix::MakePlate(input, 10);
  input.Splines->Add(new TSysSpline());  // the input's own curve gives way
  TOSplineEditFeature reopened;
  reopened.SetInputModel(&input);
  reopened.SetOutputModel(&output);
  Load(reopened, b);
  // Between loading and the first rebuild the curves wait here, as the output does not have them
  // yet.
  ASSERT_NE(reopened.PendingSplines(), nullptr);
  // Saving at this point must write the waiting curves, or a document opened and saved without a
  // rebuild would lose them.
  EXPECT_EQ(Saved(reopened), b);  // saved again before a rebuild: the same curves
  reopened.Rebuild();
  // The rebuild hands the curves to the output and empties the waiting list, so they are not put
  // in a second time.
  EXPECT_EQ(reopened.PendingSplines(), nullptr);
  ASSERT_EQ(output.Splines->SplineCount, 1);
  const TSysSpline& back = *output.Splines->FirstSpline;
  EXPECT_EQ(back.Name, "Rim");
  EXPECT_TRUE(back.GetClosed());
  std::vector<TVector3f> a, c;
  for (TSysVertex* v : drawn.Points()) a.push_back(v->Position());
  for (TSysVertex* v : back.Points()) c.push_back(v->Position());
  // Equal counts are required first, because the loop indexes both lists by the first one's size.
  ASSERT_EQ(a.size(), c.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(VectorDistance3f(a[i], c[i]), 0, 1e-5);
}

TEST(SplineEditFeature, CurvesLoadedBeforeTheInputStayWhenTheInputArrives) {
  TFeatureScene scene;
  scene.Feature.Rebuild();
  scene.Draw("Rim", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
  const std::vector<uint8_t> b = Saved(scene.Feature);

  // Reopened, the feature is rebuilt once before its input is loaded and
  // once after.
  TSysModel input, output;
  input.Splines->Add(new TSysSpline());
  TOSplineEditFeature reopened;
  reopened.SetInputModel(&input);
  reopened.SetOutputModel(&output);
  Load(reopened, b);
  // The input has no facets yet, but this rebuild already uses up the waiting curves. From here on
  // they exist only in the output.
  reopened.Rebuild();
  ASSERT_EQ(output.Splines->SplineCount, 1);
  featurefix::MakePlate(input, 10);
  // Now the mesh must come from the input while the curves stay the output's; taking the input's
  // list would bring its unnamed, empty curve in place of "Rim".
  reopened.Rebuild();
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  ASSERT_EQ(output.Splines->SplineCount, 1);
  EXPECT_EQ(output.Splines->FirstSpline->Name, "Rim");
  EXPECT_EQ(output.Splines->FirstSpline->PointCount, 3);
}

TEST(SplineEditFeature, OpeningTheEditorResetsTheMeshAndKeepsTheCurves) {
  TFeatureScene scene;
  scene.Feature.Rebuild();
  scene.Draw("Rim", {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}});
  scene.Output.Facets.First->Vertex[0]->Z = 5;  // what a preview left
  scene.Feature.ResetOutputForEditor();
  // The vertex is reached through the output again, since the reset may have replaced the facets.
  EXPECT_EQ(scene.Output.Facets.First->Vertex[0]->Z, 0);
  ASSERT_EQ(scene.Output.Splines->SplineCount, 1);
  EXPECT_EQ(scene.Output.Splines->FirstSpline->Name, "Rim");
}

TEST(SplineEditFeature, OlderAndDamagedRecords) {
  {
    SCOPED_TRACE("version 1: six bytes, the copied input's curves stay");
    TFeatureScene scene;
    scene.Input.Splines->Add(new TSysSpline());
    // The words are length 6, version 1 and an empty property block of 2; there is no curve count.
    // With nothing waiting, the rebuild keeps the curve copied from the input.
    Load(scene.Feature, {6, 0, 1, 0, 2, 0});
    EXPECT_EQ(scene.Feature.PendingSplines(), nullptr);
    scene.Feature.Rebuild();
    EXPECT_EQ(scene.Output.Splines->SplineCount, 1);
  }
  {
    SCOPED_TRACE("a curve count past the record's end");
    TOSplineEditFeature f;
    // The count says 3 curves, but the block of 8 bytes ends right after it. The failed read must
    // leave no partly filled list waiting.
    EXPECT_THROW(Load(f, {8, 0, 2, 0, 2, 0, 3, 0}), EReadError);
    EXPECT_EQ(f.PendingSplines(), nullptr);
  }
  {
    SCOPED_TRACE("a block length past the data");
    TOSplineEditFeature f;
    // The block claims 40 bytes and the data has 4.
    EXPECT_THROW(Load(f, {40, 0, 2, 0}), EReadError);
  }
}

TEST(SplineEditFeature, RegisteredForItsKind) {
  EXPECT_EQ(FeatureClassName(afOSplineEditFeature), "TOSplineEditFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOSplineEditFeature"));
  EXPECT_EQ(GetFeatureCaption(afOSplineEditFeature), "Spline Edit");
  TOSplineEditFeature f;
  std::string name;
  f.GetTypeName(name);
  // The type name has no space, unlike the caption "Spline Edit"; the two are separate texts.
  EXPECT_EQ(name, "SplineEdit");
  EXPECT_EQ(f.FormClass(), "TOSplineEditFeatureBaseForm");
  EXPECT_TRUE(f.QueryFlag());
}

}  // namespace
