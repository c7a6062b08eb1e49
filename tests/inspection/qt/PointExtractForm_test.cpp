// The point extraction form offscreen: a press near a point drags it, a
// press elsewhere adds one, a ray beside the model adds nothing; the labels;
// a rebuild waiting for its input keeps the old points; the failures of the
// rebuild; one reference until Clear; the two matching methods.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TestPaths.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

TVector3f Down() { return {0, 0, -1}; }
// The grid lies at z = 0, so a ray going down from here meets it at the same x and y.
TVector3f PointExtractFormAbove(float x, float y) { return {x, y, 10}; }

// SetUp builds a document, a grid and a form for each test. TearDown drops the document while the
// setting and the temporary folder still exist; node and form must not be used after that.
class PointExtractForm : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<extfix::TExtractionDocument>();
    TSysModel grid;
    selfix::FillGrid(grid);
    node = extfix::AddModel(*doc, grid, dir.Path().string(), "grid.stl");
    doc->DeselectAll();
    // The grid's node has to be the only selected item when the form is added, as in the plane
    // form's tests.
    node->SetSelected(true);
    form = extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point 1");
    // A fatal failure in SetUp keeps the test body from running, so the tests can use form without
    // checking it.
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override { doc.reset(); }
  std::string LastMessage() const { return doc->Messages.LastText(); }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
  TFeatureTreeItem* node = nullptr;
  TIPointExtractFeatureForm* form = nullptr;
};

TEST_F(PointExtractForm, APressNearAPointDragsItElsewhereAddsOneAndBesideTheModelAddsNothing) {
  doc->EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle().toStdString(), "Point extraction");
  EXPECT_EQ(form->LabelPoint->text().toStdString(), "-");
  EXPECT_EQ(form->LabelSurfaceNormal->text().toStdString(), "-");

  form->PressWithRay(PointExtractFormAbove(1.2f, 2.3f), Down());
  form->ReleasePress();
  ASSERT_EQ(form->ExtractedPoints.size(), 1u);
  EXPECT_FLOAT_EQ(form->ExtractedPoints[0].X, 1.2f);
  EXPECT_EQ(form->LabelPoint->text().toStdString(), "(1.20, 2.30, 0.00)");
  EXPECT_EQ(form->LabelSurfaceNormal->text().toStdString(), "(0.00, 0.00, 1.00)");
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-point-extraction-form.png");

  // 0.45 beside the point: squared 0.2025, below 0.25, so it is grabbed.
  form->PressWithRay(PointExtractFormAbove(1.2f + 0.45f, 2.3f), Down());
  EXPECT_EQ(form->ActiveOperation(), 0);
  EXPECT_EQ(form->ExtractedPoints.size(), 1u);
  // The grabbed point follows the ray to where it now meets the grid. The list keeps its one
  // entry, with new coordinates.
  form->DragWithRay(PointExtractFormAbove(-3, -1), Down());
  form->ReleasePress();
  ASSERT_EQ(form->ExtractedPoints.size(), 1u);
  EXPECT_FLOAT_EQ(form->ExtractedPoints[0].X, -3);
  EXPECT_FLOAT_EQ(form->ExtractedPoints[0].Y, -1);

  // 0.55 beside it (squared 0.3025): a second point.
  form->PressWithRay(PointExtractFormAbove(-3 + 0.55f, -1), Down());
  form->ReleasePress();
  ASSERT_EQ(form->ExtractedPoints.size(), 2u);
  // -3 + 0.55 = -2.45. The new point is appended, and the dragged one keeps index 0.
  EXPECT_FLOAT_EQ(form->ExtractedPoints[1].X, -2.45f);

  // Beside the grid: nothing added, the others stay.
  TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
  form->PressWithRay(PointExtractFormAbove(20, 20), Down());
  form->ReleasePress();
  // The selection component is checked as well as the form's list: a press that misses must leave
  // no entry in either, or the two would no longer match by index.
  EXPECT_EQ(sel.Count, 2);
  ASSERT_EQ(form->ExtractedPoints.size(), 2u);
  EXPECT_FLOAT_EQ(form->ExtractedPoints[0].X, -3);

  // A drag onto nothing leaves the point where it was.
  form->PressWithRay(PointExtractFormAbove(-3, -1), Down());
  // At x = 30 the ray passes beside the grid, whose rim is at x = 5. The point keeps the place of
  // its last hit.
  form->DragWithRay(PointExtractFormAbove(30, 0), Down());
  EXPECT_FLOAT_EQ(form->ExtractedPoints[0].X, -3);
}

TEST_F(PointExtractForm, RebuildTakesThePointsAndARebuildWaitingForItsInputKeepsThem) {
  doc->EditItem(form->GetTreeItem());
  form->PressWithRay(PointExtractFormAbove(2, 2), Down());
  form->ReleasePress();
  form->PressWithRay(PointExtractFormAbove(-1, 3), Down());
  form->ReleasePress();
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << LastMessage();
  // The points keep the order in which they were pressed, and the normals and boundary normals are
  // read by the same index.
  ASSERT_EQ(form->ExtractedPoints.size(), 2u);
  EXPECT_FLOAT_EQ(form->ExtractedPoints[1].X, -1);
  EXPECT_EQ(form->ExtractedNormals[1].Z, 1.0f);
  ASSERT_EQ(form->ExtractedWorldBoundaryNormals.size(), 2u);

  // The node waits for its rebuild: the form leaves its points alone.
  form->voSelectionHandlerComponentA1->SelectionComponent().StoreClosest(PointExtractFormAbove(4, 4), Down());
  GetItemFeatureInterface(node)->SetState(rsNeedsRebuild);
  // Makes sure that the rebuild below really meets a waiting input, since otherwise the unchanged
  // size would prove nothing about that case.
  ASSERT_TRUE(form->AnInputNeedsRebuild());
  form->Rebuild();
  EXPECT_EQ(form->ExtractedPoints.size(), 2u);
}

TEST_F(PointExtractForm, RebuildFailuresAreShownAndTheFormStaysAsItWas) {
  doc->EditItem(form->GetTreeItem());
  form->PressWithRay(PointExtractFormAbove(2, 2), Down());
  form->ReleasePress();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // Both matching methods need a reference. The one point of the successful rebuild has to survive
  // each failure, so it is checked inside the loop.
  for (int index : {1, 2}) {
    form->ComboBoxPointExtractionMethod->setCurrentIndex(index);
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_EQ(LastMessage(), "Unable to extract point (reference form not defined)");
    EXPECT_EQ(form->ExtractedPoints.size(), 1u);
  }
  // A form whose model node is gone.
  form->LinkModelNode(nullptr);
  // Back to the standard method, which needs no reference, so that the missing model is what gets
  // reported.
  form->ComboBoxPointExtractionMethod->setCurrentIndex(0);
  form->Rebuild();
  EXPECT_EQ(LastMessage(), "Unable to extract point (model is nil)");
}

TEST_F(PointExtractForm, ClosestSurfaceMatchProjectsTheReferencesPointsAndOneReferenceUntilClear) {
  doc->EditItem(form->GetTreeItem());
  form->PressWithRay(PointExtractFormAbove(2, 2), Down());
  // No release comes between the two presses. The squared distance to the first point is 4 * 4 + 1
  // * 1 = 17, far above 0.25, so this press adds a point instead of dragging.
  form->PressWithRay(PointExtractFormAbove(-2, 1), Down());
  form->ReleasePress();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  auto* other = extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point 2");
  auto* third = extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point 3");
  ASSERT_NE(third, nullptr);
  doc->EditItem(other->GetTreeItem());
  // "Standard" takes no reference.
  other->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(other->RefFeatureForm_SAVELINK, nullptr);
  // The method has to be chosen before the link is dropped, because the form refuses a reference
  // while it stands on "Standard".
  other->ComboBoxPointExtractionMethod->setCurrentIndex(2);
  other->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(other->RefFeatureForm_SAVELINK, form);
  // The link is also entered among the reference's dependants; IndexOf gives a negative number
  // when the item is not there.
  EXPECT_GE(form->GetDependants()->IndexOf(other->GetTreeItem()), 0);
  other->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(other->RefFeatureForm_SAVELINK, form) << "a second drop waits for Clear";
  ASSERT_EQ(other->ReferenceList->count(), 1);
  EXPECT_EQ(other->ReferenceList->item(0)->text().toStdString(), form->GetTreeItem()->GetText());

  other->Rebuild();
  ASSERT_TRUE(other->GetRebuildSucceeded()) << LastMessage();
  ASSERT_EQ(other->ExtractedPoints.size(), 2u);
  // The reference points already lie on the surface, so the projection gives them back up to
  // rounding.
  EXPECT_NEAR(other->ExtractedPoints[1].X, -2, 1e-5f);
  EXPECT_NEAR(other->ExtractedPoints[1].Y, 1, 1e-5f);
  // A surface match has no boundary normals to hand on.
  for (const TVector3f& n : other->ExtractedWorldBoundaryNormals) EXPECT_EQ(VectorLength3f(n), 0.0f);

  other->BtnClearPointRefClick();
  EXPECT_EQ(other->RefFeatureForm_SAVELINK, nullptr);
  EXPECT_EQ(other->ReferenceList->count(), 0);
  // After Clear the reference must no longer list this form as a dependant, and only then is a
  // different form accepted as the new reference.
  EXPECT_LT(form->GetDependants()->IndexOf(other->GetTreeItem()), 0);
  other->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(other->RefFeatureForm_SAVELINK, third);
}

TEST_F(PointExtractForm, BestBoundaryMatchTakesTheReferencesWorldPointsAndBoundaryNormals) {
  // Points picked next to the grid's rim (x = 5 and y = -5).
  doc->EditItem(form->GetTreeItem());
  // This point is 0.2 away from the rim x = 5, and the next one 0.2 away from y = -5, so each has
  // one clearly nearest side.
  form->PressWithRay(PointExtractFormAbove(4.8f, 1.1f), Down());
  form->PressWithRay(PointExtractFormAbove(-2.1f, -4.8f), Down());
  form->ReleasePress();
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << LastMessage();
  ASSERT_EQ(form->ExtractedWorldBoundaryNormals.size(), 2u);
  // The side x = 5 runs along y, so its normal lies along x. fabs leaves open whether it points in
  // or out.
  EXPECT_NEAR(std::fabs(form->ExtractedWorldBoundaryNormals[0].X), 1, 1e-4f);
  form->hide();

  auto* match = extfix::AddInspection<TIPointExtractFeatureForm>(*doc, afIPointExtract, "Point 2");
  doc->EditItem(match->GetTreeItem());
  // As with the surface match, the method comes first and the link second.
  match->ComboBoxPointExtractionMethod->setCurrentIndex(1);
  match->AddFeatureLink(form->GetTreeItem());
  match->Rebuild();
  ASSERT_TRUE(match->GetRebuildSucceeded()) << LastMessage();
  ASSERT_EQ(match->ExtractedPoints.size(), 2u);
  // The rim vertices nearest to the references, along the matching side.
  EXPECT_FLOAT_EQ(match->ExtractedPoints[0].X, 5);
  // From (4.8, 1.1) to the rim vertex (5, 1) the squared distance is 0.04 + 0.01 = 0.05. From
  // (-2.1, -4.8) to (-2, -5) it is 0.05 too. The results are vertices, not the nearest places on
  // the rim, which would be (5, 1.1) and (-2.1, -5).
  EXPECT_FLOAT_EQ(match->ExtractedPoints[0].Y, 1);
  EXPECT_FLOAT_EQ(match->ExtractedPoints[1].X, -2);
  EXPECT_FLOAT_EQ(match->ExtractedPoints[1].Y, -5);
}

}  // namespace
