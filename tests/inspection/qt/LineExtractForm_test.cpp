// The line extraction form offscreen with "Plane-plane intersection": two
// plane features picked on neighbouring faces of a box give their common
// edge, drawn over the stretch both outlines reach; a reference offered
// again is dropped, and only plane features are taken.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IHoleExtractFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/TestPaths.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

class LineExtractForm : public ::testing::Test {
 protected:
  void SetUp() override {
    TSysModel box;
    extfix::MakeFineBox(box, 8, 1.0f);
    node = extfix::AddModel(*doc, box, dir.Path().string(), "box.stl");
    doc->DeselectAll();
    node->SetSelected(true);
  }
  // A plane fitted to the facets hit by rays along Dir through Points.
  TIPlaneExtractFeatureForm* PlaneOn(const std::vector<TVector3f>& points, const TVector3f& dir) {
    auto* form = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
    doc->EditItem(form->GetTreeItem());
    TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
    for (const TVector3f& p : points) sel.MarkClosest(false, p, dir, ssaef_Facets);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
    doc->EditItem(nullptr);
    return form;
  }
  // The range of the outline along the line, in units of the line vector.
  static std::pair<float, float> Range(const std::vector<TVector3f>& outline, const TILineExtractFeatureForm& line) {
    float lo = 1e20f, hi = -1e20f;
    for (const TVector3f& v : outline) {
      const float t =
          VectorDot3f(VectorSub3f(v, line.LineStart), line.LineVector) / VectorDot3f(line.LineVector, line.LineVector);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    return {lo, hi};
  }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
};

TEST_F(LineExtractForm, TwoFacePlanesGiveTheEdgeOverTheirCommonStretch) {
  TIPlaneExtractFeatureForm* top = PlaneOn({{3.2f, 4.1f, 20}, {3.5f, 5.6f, 20}, {3.5f, 6.6f, 20}}, {0, 0, -1});
  TIPlaneExtractFeatureForm* side = PlaneOn({{20, 1.5f, 4.2f}, {20, 2.5f, 4.2f}, {20, 4.5f, 4.6f}}, {-1, 0, 0});
  auto* line = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->windowTitle().toStdString(), "Line extraction");
  EXPECT_EQ(line->RadioGroupExtractMethod->GetItemIndex(), 1);
  EXPECT_EQ(line->MethodCode, 1);
  EXPECT_EQ(line->LabelLineStraightness->text().toStdString(), "Line straightness: -");

  line->Rebuild();
  EXPECT_FALSE(line->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(),
            "Unable to extract line (Prerequisites for the requested method is not fulfilled.)");

  line->AddFeatureLink(top->GetTreeItem());
  line->AddFeatureLink(side->GetTreeItem());
  EXPECT_EQ(line->RefFeatureForm1_SAVELINK, top);
  EXPECT_EQ(line->RefFeatureForm2_SAVELINK, side);
  line->Rebuild();
  ASSERT_TRUE(line->GetRebuildSucceeded()) << doc->Messages.LastText();
  ASSERT_TRUE(line->GetHasResult());
  // The edge x = 8, z = 8 along y.
  EXPECT_NEAR(std::fabs(line->LineVector.Y), 1, 1e-4f);
  EXPECT_NEAR(line->LineStart.X, 8, 1e-3f);
  EXPECT_NEAR(line->LineStart.Z, 8, 1e-3f);
  EXPECT_EQ(line->LabelLineStraightness->text().toStdString(), "Line straightness: 0.0000");

  ASSERT_TRUE(line->Clipped);
  const auto [lo1, hi1] = Range(top->OutlinePolygon(), *line);
  const auto [lo2, hi2] = Range(side->OutlinePolygon(), *line);
  const TVector3f start = VectorAdd3f(line->LineStart, VectorScale3f(line->LineVector, std::min(hi1, hi2)));
  const TVector3f end = VectorAdd3f(line->LineStart, VectorScale3f(line->LineVector, std::max(lo1, lo2)));
  EXPECT_NEAR(VectorDistance3f(line->ClippedStart, start), 0, 1e-4f);
  EXPECT_NEAR(VectorDistance3f(line->ClippedEnd, end), 0, 1e-4f);
  // Only the overlap: shorter than either outline's stretch.
  EXPECT_LT(VectorDistance3f(line->ClippedStart, line->ClippedEnd), (hi1 - lo1) * VectorLength3f(line->LineVector));

  // Offered again, the first reference is dropped and the drawing with it.
  line->AddFeatureLink(top->GetTreeItem());
  EXPECT_EQ(line->RefFeatureForm1_SAVELINK, nullptr);
  EXPECT_EQ(line->RefFeatureForm2_SAVELINK, side);
  EXPECT_FALSE(line->GetHasResult());
  EXPECT_LT(top->GetDependants()->IndexOf(line->GetTreeItem()), 0);

  // Only plane features fill a reference.
  auto* hole = extfix::AddInspection<TIHoleExtractFeatureForm>(*doc, afIHoleExtract, "Hole");
  ASSERT_NE(hole, nullptr);
  try {
    line->AddFeatureLink(hole->GetTreeItem());
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Distance measure not available for selected geometric feature.");
  }
  EXPECT_EQ(line->RefFeatureForm1_SAVELINK, nullptr);

  line->RadioGroupExtractMethod->SetItemIndex(0);
  EXPECT_EQ(line->MethodCode, 0);
  EXPECT_TRUE(line->voSelectionHandlerComponentA1->isHidden() == false);
  line->show();
  QDir().mkpath(testsupport::TestOutputDir());
  line->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-line-extraction-form.png");
  line->hide();
}

}  // namespace
