// The plane, line and hole operation form offscreen: "All planes automatic"
// on a box finds its six faces; OK ends the drawing and the output keeps no
// selection; "LINE extraction" fills the straightness label; the controls
// shown per method.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/OPlaneExtractionFeatureFormUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "support/TestPaths.h"
#include "view/qt/ValueEdits.h"

namespace {

// Node and form stay null until Open has run, so each test calls it first.
class PlaneExtractionOperationForm : public ::testing::Test {
 protected:
  // A box of n x n cells of Step a side behind the form.
  void Open(int n, float step) {
    // A failed ASSERT leaves only the function it stands in, and that function must return void.
    // Open therefore sets the members instead of returning the form.
    TSysModel box;
    extfix::MakeFineBox(box, n, step);
    node = extfix::AddModel(*doc, box, dir.Path().string(), "box.stl");
    form = dynamic_cast<TOPlaneExtractionFeatureForm*>(
        doc->InsertFeature(afOPlaneExtraction, node, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
  }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
  TOPlaneExtractionFeatureForm* form = nullptr;
};

TEST_F(PlaneExtractionOperationForm, AllPlanesAutomaticFindsTheBoxFacesAndOkEndsTheDrawing) {
  Open(20, 1.0f);
  doc->EditItem(form->GetTreeItem());
  form->ComboBoxExtractionMethod->setCurrentIndex(2);
  EXPECT_FALSE(form->PanelThresholds->isHidden());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  EXPECT_TRUE(form->PlanesResult);
  EXPECT_FALSE(form->PlaneResult);
  const std::vector<TecPlane>& planes = form->ecPlaneExtractionComponentA1->Planes;
  ASSERT_EQ(planes.size(), 6u);
  // Counts the planes found along x, y and z. The absolute value puts opposite faces on the same
  // axis, so a closed box gives two for each. Six planes with one face found twice and another
  // missed would pass the size check but not this one.
  int found[3] = {0, 0, 0};
  for (const TecPlane& p : planes)
    for (int a = 0; a < 3; ++a) {
      const float c = std::fabs(a == 0 ? p.Normal.X : a == 1 ? p.Normal.Y : p.Normal.Z);
      // fmin keeps a component that rounding has lifted above 1 from turning acos into NaN, which
      // would leave the plane uncounted.
      if (std::acos(std::fmin(1.0f, c)) * 180 / std::numbers::pi_v<float> < 1) ++found[a];
    }
  EXPECT_EQ(found[0], 2);
  EXPECT_EQ(found[1], 2);
  EXPECT_EQ(found[2], 2);
  form->adjustSize();
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-plane-extraction-operation-form.png");

  form->BtnOKClick();
  EXPECT_FALSE(form->PlanesResult || form->PlaneResult || form->LineResult || form->HoleResult);
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  // Bit 0 of Flags is the selection mark, the same bit the straightness test sets by hand to
  // select facets.
  for (const TSysVertex* v : output->Vertices) EXPECT_EQ(v->Flags & 1u, 0u);
  for (const TSysFacet* f : output->Facets) EXPECT_EQ(f->Flags & 1u, 0u);
}

TEST_F(PlaneExtractionOperationForm, TheMethodShowsItsPanels) {
  Open(4, 1.0f);
  // The four flags stand in the order of the four checks in the loop below.
  struct TCase {
    int Item;
    bool Thresholds, PointPoint, Ransac, Line;
  };
  const TCase cases[] = {{0, false, true, false, false}, {1, true, true, false, false},  {2, true, true, false, false},
                         {3, false, true, false, true},  {4, false, true, false, false}, {5, true, false, true, false},
                         {6, true, false, false, false}};
  // The items are chosen in turn on one form, so each starts from the panels its predecessor left.
  // Item 4, for example, has to hide the line panel that item 3 showed.
  for (const TCase& k : cases) {
    form->ComboBoxExtractionMethod->setCurrentIndex(k.Item);
    EXPECT_EQ(!form->PanelThresholds->isHidden(), k.Thresholds) << k.Item;
    EXPECT_EQ(!form->EditMaxPointPointDist->isHidden(), k.PointPoint) << k.Item;
    EXPECT_EQ(!form->PanelRANSAC->isHidden(), k.Ransac) << k.Item;
    EXPECT_EQ(!form->PanelLineStraightness->isHidden(), k.Line) << k.Item;
  }
}

TEST_F(PlaneExtractionOperationForm, LineExtractionFillsTheStraightness) {
  // 0.5 mm cells: the line's neighbourhoods of 0.8 mm hold the neighbours.
  Open(16, 0.5f);
  doc->EditItem(form->GetTreeItem());
  form->ComboBoxExtractionMethod->setCurrentIndex(3);
  // The edge x = 8, z = 8 marked on both faces.
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  for (TSysFacet* f : input->Facets) {
    bool near = true;
    // A facet counts as near only if all three corners do. With cells of 0.5 this takes strips
    // three cells wide, from 6.5 to 8, on the top and on the side x = 8. As y is not tested, the
    // matching corners of the two end faces are marked as well.
    for (const TSysVertex* v : f->Vertex) near = near && v->X >= 6.5f && v->Z >= 6.5f;
    // Setting the bit on the input model stands in for picking the facets by hand, so it has to
    // happen before the rebuild reads the selection.
    if (near) f->Flags |= 1;
  }
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  EXPECT_TRUE(form->LineResult);
  const std::string text = form->LabelLineStraightness->text().toStdString();
  // rfind with position 0 matches only at the start of the text. Together with the next check it
  // shows that a value replaced the dash, whatever that value is.
  EXPECT_EQ(text.rfind("Line straightness: ", 0), 0u) << text;
  EXPECT_NE(text, "Line straightness: -");
}

}  // namespace
