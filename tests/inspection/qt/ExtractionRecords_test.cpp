// The tree-file records of the point and plane extractions: a tree with a
// point extraction referencing another and a plane extraction referencing a
// plane is saved, read back and saved again byte for byte, with the
// references, highlight, method, spin values and picked rays back; a line
// extraction on two planes goes back with both links, and the plane
// operation form with its method and settings.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/OPlaneExtractionFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"

namespace {

// The tests set up a tree through the live forms, write it to bytes, read those bytes into a
// second document and compare it with the first. FormsOf collects the forms of one type from the
// second document by walking the tree by index, so the results come in tree order. The tests rely
// on that order: points[0] stands for point1 and planes[1] for plane2. The returned pointers are
// borrowed and remain valid only as long as the document keeps its forms.
template <class F>
std::vector<F*> FormsOf(TAssyForm& document) {
  std::vector<F*> forms;
  // Items that hold another type, or no data at all, make the cast give null and are passed over.
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<F*>(document.FeatureTree.GetItem(i)->GetData())) forms.push_back(f);
  return forms;
}

TEST(ExtractionRecords, PointAndPlaneExtractionsGoBackByteForByteWithTheirReferencesAndRays) {
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel grid;
  selfix::FillGrid(grid);
  TFeatureTreeItem* node = extfix::AddModel(doc, grid, dir.Path().string(), "grid.stl");
  doc.DeselectAll();
  // The model node is the only selected item while the folder and forms are added. The links to
  // the model that this leaves behind are checked in the copy at the end.
  node->SetSelected(true);
  TFeatureTreeItem* folder =
      GetFeatureInterface(doc.AddFeature(afNGeometricFeatures, doc.FeatureTree.GetLast(), "NONE", false, false))
          ->GetTreeItem();
  // Both points carry the same name, and so do both planes, so a name cannot tell which one a
  // reference means. The checks after reading go by position in the tree instead.
  auto* point1 = extfix::AddInspection<TIPointExtractFeatureForm>(doc, afIPointExtract, "Point", folder, true);
  auto* point2 = extfix::AddInspection<TIPointExtractFeatureForm>(doc, afIPointExtract, "Point", folder, true);
  auto* plane1 = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", folder, true);
  auto* plane2 = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", folder, true);
  ASSERT_NE(plane2, nullptr);

  doc.EditItem(point1->GetTreeItem());
  // Both rays run straight down, so each hit keeps the x and y of its ray whatever the height of
  // the surface. That is why the second pick can be checked as -3 and 2.5 further down without its
  // z.
  point1->PressWithRay({1.5f, -2, 10}, {0, 0, -1});
  point1->PressWithRay({-3, 2.5f, 10}, {0, 0, -1});
  point1->ReleasePress();
  point1->hide();
  point2->ComboBoxPointExtractionMethod->setCurrentIndex(2);
  point2->AddFeatureLink(point1->GetTreeItem());
  point2->HighLight_SAVE = hlt_selected_low;
  plane2->ComboBoxPlaneExtractionMethod->setCurrentIndex(2);
  plane2->AddFeatureLink(plane1->GetTreeItem());
  // 1.75 and 7.5 have exact binary forms, so the values read back can be compared for equality
  // without a tolerance.
  plane2->PBSuperSpinMaxDistToRefPlane->SetValue(1.75L);
  plane2->PBSuperSpinMaxNormalDifference->SetValue(7.5L);
  // The references must be in place before saving, otherwise the checks on the copy would fail for
  // a reason that has nothing to do with the file.
  ASSERT_EQ(point2->RefFeatureForm_SAVELINK, point1);
  ASSERT_EQ(plane2->RefFeatureForm_SAVELINK, plane1);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The copy is declared after doc and so is destroyed first, which takes the two scoped message
  // sinks down in the reverse order of their setting.
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // Equal bytes show that reading lost nothing that was written. A value left out of both files
  // would still compare equal, so the fields are checked one by one below.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);

  const std::vector<TIPointExtractFeatureForm*> points = FormsOf<TIPointExtractFeatureForm>(copy);
  const std::vector<TIPlaneExtractFeatureForm*> planes = FormsOf<TIPlaneExtractFeatureForm>(copy);
  ASSERT_EQ(points.size(), 2u);
  ASSERT_EQ(planes.size(), 2u);
  // Comparing with the copy's own form shows that the link was resolved inside the new tree and
  // does not point back into doc.
  EXPECT_EQ(points[1]->RefFeatureForm_SAVELINK, points[0]);
  // The link must also be known from the other end: an index of 0 or more means that the first
  // point lists the second as a dependant.
  EXPECT_GE(points[0]->GetDependants()->IndexOf(points[1]->GetTreeItem()), 0);
  ASSERT_EQ(points[1]->ReferenceList->count(), 1);
  EXPECT_EQ(points[1]->HighLight_SAVE, hlt_selected_low);
  EXPECT_EQ(points[1]->ComboBoxPointExtractionMethod->currentIndex(), 2);
  EXPECT_EQ(planes[1]->RefFeatureForm_SAVELINK, planes[0]);
  EXPECT_EQ(planes[1]->ComboBoxPlaneExtractionMethod->currentIndex(), 2);
  EXPECT_EQ(double(planes[1]->PBSuperSpinMaxDistToRefPlane->GetValue()), 1.75);
  EXPECT_EQ(double(planes[1]->PBSuperSpinMaxNormalDifference->GetValue()), 7.5);
  // The model node links and the picked rays.
  EXPECT_NE(points[0]->LinkedModelItem(), nullptr);
  TvoSelectionComponentA& rays = points[0]->voSelectionHandlerComponentA1->SelectionComponent();
  // The count has to hold before index 1 is read, and the typed data is tested for null before its
  // point is used.
  ASSERT_EQ(rays.Count, 2);
  const auto* second = rays.GetSelection(1)->DataAs<TssaClosestSelection>();
  ASSERT_NE(second, nullptr);
  EXPECT_FLOAT_EQ(second->Point.X, -3);
  EXPECT_FLOAT_EQ(second->Point.Y, 2.5f);
}

TEST(ExtractionRecords, ALineOnTwoPlanesAndAnOperationFormGoBackByteForByte) {
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel grid;
  selfix::FillGrid(grid);
  TFeatureTreeItem* node = extfix::AddModel(doc, grid, dir.Path().string(), "grid.stl");
  // The operation goes in at the model node before the folder exists, with values set on two of
  // its controls so that the file has something to bring back.
  auto* operation = dynamic_cast<TOPlaneExtractionFeatureForm*>(
      doc.InsertFeature(afOPlaneExtraction, node, "NONE", false, false, true));
  ASSERT_NE(operation, nullptr);
  operation->ComboBoxExtractionMethod->setCurrentIndex(3);
  operation->CheckBoxProject->setChecked(true);
  // The selection is set again after the insertion, so the model node alone is selected when the
  // folder and its forms are added.
  doc.DeselectAll();
  node->SetSelected(true);
  TFeatureTreeItem* folder =
      GetFeatureInterface(doc.AddFeature(afNGeometricFeatures, doc.FeatureTree.GetLast(), "NONE", false, false))
          ->GetTreeItem();
  auto* plane1 = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", folder, true);
  auto* plane2 = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", folder, true);
  auto* line = extfix::AddInspection<TILineExtractFeatureForm>(doc, afILineExtract, "Line", folder, true);
  ASSERT_NE(line, nullptr);
  // Taken second first: the links keep the order they were taken in.
  line->AddFeatureLink(plane2->GetTreeItem());
  line->AddFeatureLink(plane1->GetTreeItem());
  ASSERT_EQ(line->RefFeatureForm1_SAVELINK, plane2);
  ASSERT_EQ(line->RefFeatureForm2_SAVELINK, plane1);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);

  const std::vector<TIPlaneExtractFeatureForm*> planes = FormsOf<TIPlaneExtractFeatureForm>(copy);
  const std::vector<TILineExtractFeatureForm*> lines = FormsOf<TILineExtractFeatureForm>(copy);
  ASSERT_EQ(planes.size(), 2u);
  ASSERT_EQ(lines.size(), 1u);
  // The planes come back in tree order, while the line took plane2 first. Link 1 must therefore be
  // planes[1] and link 2 planes[0]; links filled in tree order would come out swapped.
  EXPECT_EQ(lines[0]->RefFeatureForm1_SAVELINK, planes[1]);
  EXPECT_EQ(lines[0]->RefFeatureForm2_SAVELINK, planes[0]);
  for (TIPlaneExtractFeatureForm* plane : planes)
    EXPECT_GE(plane->GetDependants()->IndexOf(lines[0]->GetTreeItem()), 0);
  // The test does not set this index itself; it is the state expected of a line that has taken two
  // planes.
  EXPECT_EQ(lines[0]->RadioGroupExtractMethod->GetItemIndex(), 1);
  EXPECT_NE(lines[0]->LinkedModelItem(), nullptr);
  const std::vector<TOPlaneExtractionFeatureForm*> operations = FormsOf<TOPlaneExtractionFeatureForm>(copy);
  ASSERT_EQ(operations.size(), 1u);
  EXPECT_EQ(operations[0]->ComboBoxExtractionMethod->currentIndex(), 3);
  EXPECT_TRUE(operations[0]->CheckBoxProject->isChecked());
}

}  // namespace
