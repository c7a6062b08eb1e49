// The 2-D slice extraction form offscreen, on a tube of radius 5 about z as
// the input and a copy moved 0.3 mm along x under a reference file: three
// picks give the plane and both sections (the input's a circle of radius 5
// in plane coordinates, checked by numpy's circle fit), a fourth pick away
// adds nothing while one near a point drags it, the offset bar moves the
// plane, collinear picks give the normal (1, 0, 0), "Reference" slices the
// reference alone, the measuring points stay on the curves, and the form
// with its reference node and its window's placement goes back through a
// tree file byte for byte.

#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollBar>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/qt/SFileFeatureFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/PythonCheck.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/ni2DWindowUnit.h"

namespace {

constexpr float kRadius = 5;
constexpr float kShift = 0.3f;

// An open tube about z from -10 to 10, fine enough that the sections of its
// facets lie within 4e-4 of radius 5.
void MakeTube(TSysModel& m, float dx) {
  const int rings = 4, segments = 256;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * std::numbers::pi * i / segments;
      v.push_back(
          m.AddVertex({dx + kRadius * float(std::cos(a)), kRadius * float(std::sin(a)), -10 + 20.0f * j / rings}));
    }
  auto at = [&](int i, int j) { return v[size_t(j * segments + i % segments)]; };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

class SliceExtractForm : public ::testing::Test {
 protected:
  void SetUp() override {
    TSysModel input, reference;
    MakeTube(input, 0);
    MakeTube(reference, kShift);
    node = extfix::AddModel(*doc, input, dir.Path().string(), "input.stl");
    const std::string path = dir.File("reference.stl");
    reference.SaveToSTLFile(path, nullptr);
    auto* file = dynamic_cast<TSFileFeatureForm*>(
        doc->AddFeature(afSReferenceFile, doc->FeatureTree.GetLast(), "NONE", false, false));
    ASSERT_NE(file, nullptr);
    refNode = GetFeatureInterface(doc->AddFeature(afPModel, file->GetTreeItem(), "NONE", true, false))->GetTreeItem();
    file->SetFileName(path);
    file->GetTreeItem()->SetExpanded(true);
    file->Rebuild();
    ASSERT_NE(doc->GetItemModel(refNode), nullptr);
    doc->DeselectAll();
    node->SetSelected(true);
    form = extfix::AddInspection<TI2DSliceExtractFeatureForm>(*doc, afI2DSliceExtract, "Slice");
    ASSERT_NE(form, nullptr);
    doc->EditItem(form->GetTreeItem());
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  }
  void TearDown() override { doc->EditItem(nullptr); }
  // A ray along -x at height Z and sideways Y, from outside the tubes.
  void PickFromPlusX(float y, float z) { form->PressWithRay({20, y, z}, {-1, 0, 0}); }
  // Three picks at z = 1; no ray passes an earlier point (a ray along x
  // from the far side would grab the first).
  void PickThree() {
    form->PressWithRay({20, 0, 1}, {-1, 0, 0});
    form->PressWithRay({0, 20, 1}, {0, -1, 0});
    form->PressWithRay({-20, -20, 1}, VectorNormalize3f({1, 1, 0}));
  }
  // The input tube's axis in plane coordinates.
  TVector3f Centre() const { return {-form->SliceOrigin.X, -form->SliceOrigin.Y, 0}; }
  int32_t Operations() { return form->voSelectionHandlerComponentA1->SelectionComponent().Count; }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
  TFeatureTreeItem* refNode = nullptr;
  TI2DSliceExtractFeatureForm* form = nullptr;
};

TEST_F(SliceExtractForm, StartsWithItsDefaultsAndTheReferenceNode) {
  EXPECT_EQ(form->windowTitle().toStdString(), "v");
  EXPECT_EQ(form->ScrollBarOffset->minimum(), -100);
  EXPECT_EQ(form->ScrollBarOffset->maximum(), 100);
  EXPECT_EQ(form->RadioGroupSketch->GetItemIndex(), 0);
  EXPECT_EQ(form->Window2D().PanelColor, 0x60C0C0C0u);
  // The rebuild found the reference file's model node.
  EXPECT_EQ(form->ReferenceModelItem(), refNode);
  EXPECT_GE(GetItemFeatureInterface(refNode)->GetDependants()->IndexOf(form->GetTreeItem()), 0);
  auto fresh = std::make_unique<TI2DSliceExtractFeatureForm>(doc.get());
  EXPECT_EQ(fresh->i2DWindow_Top_SAVE, -1);
  EXPECT_EQ(fresh->i2DWindow_Width_SAVE, -1);
  EXPECT_EQ(fresh->Window2D().Width, 10);
  EXPECT_FALSE(fresh->Window2D().Visible);
}

TEST_F(SliceExtractForm, ThreePicksCutBothTubesAndTheInputsSectionIsACircle) {
  PickThree();
  ASSERT_EQ(form->PickedPoints.size(), 3u);
  EXPECT_NEAR(VectorDistance3f(form->SliceNormal, {0, 0, 1}), 0, 1e-5f);
  // From +x the reference (0.3 further out) is hit first, elsewhere the
  // input.
  const float diagonal = kRadius * float(std::numbers::sqrt2) / 2;
  const TVector3f origin{(kRadius + kShift - diagonal) / 3, (kRadius - diagonal) / 3, 1};
  EXPECT_NEAR(VectorDistance3f(form->SliceOrigin, origin), 0, 1e-3f);
  ASSERT_EQ(form->InputSections->SplineCount, 1);
  ASSERT_EQ(form->ReferenceSections->SplineCount, 1);
  EXPECT_EQ(form->AllSections->SplineCount, 2);
  // The farthest section point from the origin.
  EXPECT_NEAR(form->SliceRadius,
              kRadius + std::max(std::hypot(origin.X, origin.Y), std::hypot(origin.X - kShift, origin.Y)), 0.01);

  std::vector<double> input;
  for (TSysSpline* s : *form->InputSections)
    for (TSysVertex* v : s->Points()) input.insert(input.end(), {v->X, v->Y, v->Z});
  ASSERT_GT(input.size(), 300u);
  TTempDir work;
  // The algebraic circle fit, then every point's distance from its centre.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
P = np.array(data).reshape(-1, 3)
A = np.c_[2 * P[:, 0], 2 * P[:, 1], np.ones(len(P))]
cx, cy, c = np.linalg.lstsq(A, P[:, 0] ** 2 + P[:, 1] ** 2, rcond=None)[0]
r = np.sqrt(c + cx * cx + cy * cy)
d = np.hypot(P[:, 0] - cx, P[:, 1] - cy)
print(cx, cy, r, np.max(np.abs(d - 5)), np.max(np.abs(P[:, 2])))
)";
  const std::vector<double> fit = testsupport::RunPythonNumbers(work, script, input);
  ASSERT_EQ(fit.size(), 5u);
  EXPECT_NEAR(fit[0], Centre().X, 1e-3);
  EXPECT_NEAR(fit[1], Centre().Y, 1e-3);
  EXPECT_NEAR(fit[2], kRadius, 1e-3);
  EXPECT_LT(fit[3], 1e-3) << "a polyline point off the circle of radius 5";
  EXPECT_LT(fit[4], 1e-4) << "a point off the plane z = 0";
}

TEST_F(SliceExtractForm, AFourthPickAddsNothingAndOneNearAPointDragsIt) {
  PickThree();
  ASSERT_EQ(Operations(), 3);
  PickFromPlusX(0, -6);
  EXPECT_EQ(Operations(), 3);
  EXPECT_EQ(form->PickedPoints.size(), 3u);
  EXPECT_EQ(form->ActiveOperation(), -1);
  // 0.05 squared from the first point.
  PickFromPlusX(0.2f, 1.1f);
  ASSERT_EQ(form->ActiveOperation(), 0);
  form->DragWithRay({20, 0, 4}, {-1, 0, 0});
  form->ReleasePress();
  EXPECT_EQ(Operations(), 3);
  ASSERT_EQ(form->PickedPoints.size(), 3u);
  EXPECT_NEAR(VectorDistance3f(form->PickedPoints[0], {kRadius + kShift, 0, 4}), 0, 1e-4f);
  // The plane follows: tilted now, through the new centroid.
  EXPECT_GT(std::fabs(form->SliceNormal.X), 0.1f);
  EXPECT_NEAR(form->SliceOrigin.Z, 2, 1e-4f);
  EXPECT_EQ(form->InputSections->SplineCount, 1);
}

TEST_F(SliceExtractForm, TheOffsetMovesThePlaneAFifthOfAMillimetrePerStep) {
  PickThree();
  const TVector3f at0 = form->SliceOrigin;
  form->ScrollBarOffset->setValue(25);
  EXPECT_EQ(form->lblOffset->text().toStdString(), "Offset: 25.0 mm");
  EXPECT_NEAR(VectorDistance3f(form->SliceOrigin, VectorAdd3f(at0, VectorScale3f(form->SliceNormal, 5))), 0, 1e-4f);
  ASSERT_EQ(form->InputSections->SplineCount, 1);
  for (TSysSpline* s : *form->InputSections)
    for (TSysVertex* v : s->Points()) EXPECT_NEAR(v->Z, 0, 1e-4f);
}

TEST_F(SliceExtractForm, CollinearPicksGiveTheNormalX) {
  PickFromPlusX(0, -5);
  PickFromPlusX(0, 0);
  PickFromPlusX(0, 5);
  ASSERT_EQ(form->PickedPoints.size(), 3u);
  EXPECT_EQ(form->SliceNormal.X, 1);
  EXPECT_EQ(form->SliceNormal.Y, 0);
  EXPECT_EQ(form->SliceNormal.Z, 0);
}

TEST_F(SliceExtractForm, WithReferenceOnlyTheReferenceIsPickedOn) {
  form->RadioGroupSketch->SetItemIndex(2);
  form->LoadModels();
  EXPECT_EQ(form->GetWorkingModel()->Vertices.Count, doc->GetItemModel(refNode)->Vertices.Count);
  PickThree();
  ASSERT_EQ(form->PickedPoints.size(), 3u);
  EXPECT_NEAR(form->PickedPoints[0].X, kRadius + kShift, 1e-4f);
  EXPECT_NEAR(form->PickedPoints[1].Y, std::sqrt(kRadius * kRadius - kShift * kShift), 1e-3f);
}

TEST_F(SliceExtractForm, MeasuringPointsStayOnTheCurvesAndAThirdClickAddsNothing) {
  PickThree();
  // Plane coordinates: the input's circle about its axis.
  const TVector3f centre = Centre();
  form->MeasureDownAt({centre.X + kRadius + 0.1f, centre.Y, 0});
  form->MeasureDownAt({centre.X - kRadius - 0.1f, centre.Y, 0});
  ASSERT_EQ(form->MeasureSpline->PointCount, 2);
  form->MeasureDownAt({centre.X, centre.Y + kRadius, 0});
  EXPECT_EQ(form->MeasureSpline->PointCount, 2);
  EXPECT_EQ(form->DraggedPoint, nullptr);
  // Grabbed near the first, dragged to a place between the curves.
  const TVector3f first = form->MeasureSpline->FirstPoint->Position();
  form->MeasureDownAt(VectorAdd3f(first, {0.5f, 0.5f, 0}));
  ASSERT_EQ(form->DraggedPoint, form->MeasureSpline->FirstPoint);
  EXPECT_EQ(form->DraggedPoint->VertexColor, 0x00FFFFu);
  form->MeasureMoveAt({centre.X + 2.5f, centre.Y + 2.5f, 0});
  const TVector3f moved = form->MeasureSpline->FirstPoint->Position();
  TVector3f snapped;
  ASSERT_TRUE(form->SnapToSections(moved, snapped));
  EXPECT_LT(VectorDistance3f(moved, snapped), 1e-4f);
  EXPECT_GT(VectorDistance3f(moved, first), 1);
  form->MeasureUpAt();
  EXPECT_EQ(form->DraggedPoint, nullptr);
  EXPECT_EQ(form->MeasureSpline->FirstPoint->VertexColor, 0xFF0000u);
  form->btnClearMeasureClick();
  EXPECT_EQ(form->MeasureSpline->PointCount, 0);
}

TEST_F(SliceExtractForm, GoesBackByteForByteWithItsReferenceAndWindowPlacement) {
  PickThree();
  form->i2DWindow_Top_SAVE = 40;
  form->i2DWindow_Left_SAVE = 50;
  form->i2DWindow_Height_SAVE = 120;
  form->i2DWindow_Width_SAVE = 160;
  doc->EditItem(nullptr);
  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);
  TI2DSliceExtractFeatureForm* read = nullptr;
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TI2DSliceExtractFeatureForm*>(copy.FeatureTree.GetItem(i)->GetData())) read = f;
  ASSERT_NE(read, nullptr);
  TFeatureTreeItem* readRef = read->ReferenceModelItem();
  ASSERT_NE(readRef, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(readRef->GetParent()), afSReferenceFile);
  EXPECT_GE(GetItemFeatureInterface(readRef)->GetDependants()->IndexOf(read->GetTreeItem()), 0);
  EXPECT_EQ(read->Window2D().Top, 40);
  EXPECT_EQ(read->Window2D().Left, 50);
  EXPECT_EQ(read->Window2D().Height, 120);
  EXPECT_EQ(read->Window2D().Width, 160);
  EXPECT_EQ(read->voSelectionHandlerComponentA1->SelectionComponent().Count, 3);
}

}  // namespace
