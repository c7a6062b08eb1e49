// The plane extraction form offscreen: the fit of a noisy plate against
// numpy's SVD plane, "Expand from selected" on a box face, the outline's
// area against scipy's convex hull, the failures of the rebuild, and one
// reference until Clear.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPixmap>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/PythonCheck.h"
#include "support/TestPaths.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "tools/voSelectionHandlerCoreUnit.h"
#include "view/qt/ValueEdits.h"

namespace {

// A plate of n x n cells of Step over the xy-plane, z from Height.
void PlaneExtractFormMakePlate(TSysModel& m, int n, float step, const std::function<float()>& height) {
  // The vertices go in row by row, n + 1 to a row, and height is called once for each.
  // Neighbouring facets therefore share their corners and the plate has no gaps, even with noise.
  // For n = 4 this makes 25 vertices and 32 facets.
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({step * i, step * j, height()}));
  // Turns column i and row j into the index of the row-wise list: with n = 4, at(1, 2) is 2 * 5 +
  // 1 = 11.
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Both facets of a cell share the diagonal from (i, j) to (i + 1, j + 1) and run
      // counterclockwise seen from above, so the normals of a flat plate point to +z.
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// The document is declared after the setting and the temporary folder, so it is destroyed before
// them.
class PlaneExtractForm : public ::testing::Test {
 protected:
  // Everything is deselected first, so that the model's node is the only selected item when the
  // form is added. The node is also kept for tests that read the model back from the document.
  TIPlaneExtractFeatureForm* AddPlaneOn(TSysModel& model, const std::string& file) {
    node = extfix::AddModel(*doc, model, dir.Path().string(), file);
    doc->DeselectAll();
    node->SetSelected(true);
    return extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
  }
  void SelectAll(TIPlaneExtractFeatureForm& form) {
    form.voSelectionHandlerComponentA1->ToolbarButtonClick(TSelectionTool::SelectAll);
    form.voSelectionHandlerComponentA1->RebuildSelection();
  }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
};

TEST_F(PlaneExtractForm, TheControlsStartWithTheirDefaultsAndTheMethodShowsItsGroup) {
  TSysModel plate;
  PlaneExtractFormMakePlate(plate, 4, 1, [] { return 0.0f; });
  TIPlaneExtractFeatureForm* form = AddPlaneOn(plate, "plate.stl");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Plane extracion");
  const std::pair<TPBSuperSpin*, double> spins[] = {
      {form->PBSuperSpinMaxPlaneDist, 0.7},      {form->PBSuperSpinMaxPointPointDist, 0.5},
      {form->PBSuperSpinMaxNormalChange, 0.1},   {form->PBSuperSpinMaxDistToRefPlane, 1.0},
      {form->PBSuperSpinMaxNormalDifference, 5}, {form->PBSuperSpinMaxDistToRefPlaneCoM, 5}};
  for (const auto& [spin, value] : spins) {
    // The tolerance is tighter than float precision: 0.7 stored as a float is off by about 1.2e-8
    // and would fail here.
    EXPECT_NEAR(double(spin->GetValue()), value, 1e-9) << spin->objectName().toStdString();
    EXPECT_NEAR(double(spin->GetIncrement()), 0.1, 1e-9);
  }
  form->ComboBoxPlaneExtractionMethod->setCurrentIndex(1);
  form->show();
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-plane-extraction-form.png");
  form->hide();
  // The method code is not the combo box index: item 2 gives code 5. Item 0 comes last, so it has
  // to hide the group that item 2 has just shown.
  const std::pair<int, uint8_t> methods[] = {{1, 1}, {2, 5}, {0, 0}};
  for (const auto& [index, code] : methods) {
    form->ComboBoxPlaneExtractionMethod->setCurrentIndex(index);
    EXPECT_EQ(form->MethodCode, code);
    // The form is hidden again by now, which makes isVisible() false for its children. isHidden()
    // still tells whether the group itself was hidden.
    EXPECT_EQ(!form->GroupBoxExpandSelected->isHidden(), code == 1);
    EXPECT_EQ(!form->GroupBoxExpandRef->isHidden(), code == 5);
  }
}

TEST_F(PlaneExtractForm, ANoisyPlateFitsNumpysPlaneAndTheOutlineHasTheHullsArea) {
  // The fixed seed makes the noise repeatable from run to run. A deviation of 0.01 on a plate 10
  // wide is small against the tolerances below.
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 0.01f);
  TSysModel plate;
  PlaneExtractFormMakePlate(plate, 20, 0.5f, [&] { return noise(random); });
  TIPlaneExtractFeatureForm* form = AddPlaneOn(plate, "plate.stl");
  doc->EditItem(form->GetTreeItem());
  SelectAll(*form);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();

  TSysModel* model = doc->GetItemModel(node);
  std::vector<double> input;
  for (const TSysVertex* v : model->Vertices)
    for (float c : {v->X, v->Y, v->Z}) input.push_back(c);
  // The last row of the SVD's third factor is the direction of least spread, which is the plane's
  // normal. It is turned to positive z, and u and w span the plane at right angles to it. For
  // points in two dimensions ConvexHull's volume is the area. The script prints five numbers: the
  // normal's three components, the plane's offset n @ c and the hull's area.
  const std::vector<double> py = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
from scipy.spatial import ConvexHull
P = np.array(data).reshape(-1, 3)
c = P.mean(axis=0)
n = np.linalg.svd(P - c)[2][2]
if n[2] < 0:
    n = -n
u = np.cross(n, [1, 0, 0]); u /= np.linalg.norm(u)
w = np.cross(n, u)
Q = np.stack([(P - c) @ u, (P - c) @ w], axis=1)
print(*n, n @ c, ConvexHull(Q).volume)
)",
                                                               input);
  ASSERT_EQ(py.size(), 5u);
  TVector3f n = VectorNormalize3f(form->PlaneNormal);
  // A plane's normal may point either way. Both sides are turned to positive z, otherwise a
  // perfect fit could read as 180 degrees.
  if (n.Z < 0) n = VectorScale3f(n, -1);
  const double dot = n.X * py[0] + n.Y * py[1] + n.Z * py[2];
  // Rounding can lift the dot product slightly above 1, where acos returns NaN and the comparison
  // would fail, hence the min.
  EXPECT_LT(std::acos(std::min(1.0, dot)) * 180 / std::numbers::pi, 0.1);
  // The offset along the normal is the same for every point of a plane, so PlanePoint need not be
  // the centroid that numpy uses.
  EXPECT_NEAR(VectorDot3f(n, form->PlanePoint), py[3], 0.005);

  // The outline against scipy's hull of the points projected onto the plane.
  const std::vector<TVector3f> outline = form->OutlinePolygon();
  ASSERT_GE(outline.size(), 3u);
  // The cross products of successive corners add up to a vector along the normal, twice the area
  // long, wherever the origin lies. For a unit square with a corner at the origin they are 0, 1, 1
  // and 0: sum 2, area 1. The modulo closes the outline, and fabs makes its direction of travel
  // irrelevant.
  TVector3f twice{0, 0, 0};
  for (size_t i = 0; i < outline.size(); ++i)
    twice = VectorAdd3f(twice, VectorCross3f(outline[i], outline[(i + 1) % outline.size()]));
  EXPECT_NEAR(0.5 * std::fabs(VectorDot3f(twice, n)), py[4], 1e-4 * py[4]);
}

TEST_F(PlaneExtractForm, ExpandFromSelectedCoversTheBoxFaceItStartedOn) {
  TSysModel box;
  extfix::MakeFineBox(box, 8, 1.0f);
  TIPlaneExtractFeatureForm* form = AddPlaneOn(box, "box.stl");
  doc->EditItem(form->GetTreeItem());
  TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
  // The rays start above the box and point down, so they meet the top side first. All three hits
  // lie well inside it, and the rest of the face has to come from the expansion.
  for (float x : {3.2f, 3.8f, 4.4f}) sel.MarkClosest(false, {x, 4.1f, 20}, {0, 0, -1}, ssaef_Facets);
  form->ComboBoxPlaneExtractionMethod->setCurrentIndex(1);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  const std::vector<TSysFacet*>& facets = form->ecPlaneExtractionComponentA1->PlaneFacetList;
  // Every facet of the top side is in the plane.
  size_t top = 0;
  for (const TSysFacet* f : facets)
    if (f->Normal.Z > 0.999f) ++top;
  // Each of the 8 x 8 cells holds two facets, 128 in all. Only facets facing up are counted, so
  // this checks that the top is complete.
  EXPECT_EQ(top, 8u * 8u * 2u);
}

TEST_F(PlaneExtractForm, RebuildFailuresAndOneReferenceUntilClear) {
  TSysModel plate;
  PlaneExtractFormMakePlate(plate, 4, 1, [] { return 0.0f; });
  TIPlaneExtractFeatureForm* first = AddPlaneOn(plate, "plate.stl");
  auto* second = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
  auto* third = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
  ASSERT_NE(third, nullptr);
  // Item 2 measures against a reference plane, and none is linked yet, so the rebuild has to fail
  // before it extracts anything.
  second->ComboBoxPlaneExtractionMethod->setCurrentIndex(2);
  second->Rebuild();
  EXPECT_FALSE(second->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to extract plane (reference form not defined)");

  second->AddFeatureLink(first->GetTreeItem());
  EXPECT_EQ(second->RefFeatureForm_SAVELINK, first);
  second->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(second->RefFeatureForm_SAVELINK, first) << "a second drop waits for Clear";
  second->BtnClearPlaneRefClick();
  EXPECT_EQ(second->ReferenceList->count(), 0);
  // Clear has to undo both ends of the link: the form's own pointer and list, and its entry among
  // the dependants of the form it referred to.
  EXPECT_LT(first->GetDependants()->IndexOf(second->GetTreeItem()), 0);
  second->AddFeatureLink(third->GetTreeItem());
  EXPECT_EQ(second->RefFeatureForm_SAVELINK, third);

  // The third form still uses the default method, which needs no reference, so the missing model
  // is what stops the rebuild.
  third->LinkModelNode(nullptr);
  third->Rebuild();
  EXPECT_FALSE(third->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to extract plane (model is nil)");
}

}  // namespace
