// The tree-file records of the distance and angle measures: a measures
// folder with a distance on two point features and an angle on two plane
// features goes back byte for byte with its links in their order, its
// method and display choices and its label's offsets; rebuilt after
// reading, both report the pairs they reported before saving.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IAngleMeasureFeatureFormUnit.h"
#include "inspection/qt/IDistMeasureFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/qt/RadioGroupQt.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

// Walks the tree by index and keeps the items whose data casts to F, so the result is in tree
// order and the test can tell equal-typed forms apart by position. An item with null data is
// skipped, since a dynamic_cast of null gives null. A base type such as TIFeatureForm also
// collects its derived forms. The pointers are borrowed from the document.
template <class F>
std::vector<F*> MeasureRecordForms(TAssyForm& document) {
  std::vector<F*> forms;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<F*>(document.FeatureTree.GetItem(i)->GetData())) forms.push_back(f);
  return forms;
}

// Every inspection rebuilt in tree order, as the document does after a
// read, after the file sources and model nodes (which load the model).
void RebuildMeasureRecordTree(extfix::TExtractionDocument& document) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
    IFeatureInterface* f = GetItemFeatureInterface(item);
    // Inspections are left for the second loop, because they read the geometry that the sources
    // and model nodes provide once rebuilt.
    if (!f || dynamic_cast<TIFeatureForm*>(item->GetData())) continue;
    // Rebuild runs just for items marked as needing it, but the state is set to rsBuilt either
    // way.
    if (f->GetState() == rsNeedsRebuild) f->Rebuild();
    f->SetState(rsBuilt);
  }
  // Inspections are rebuilt whatever their state, so a second call picks up links and choices set
  // since the first. Tree order matters here: the measures folder is added after the features
  // folder, so points and planes are ready before a measure refers to them.
  for (TIFeatureForm* f : MeasureRecordForms<TIFeatureForm>(document)) {
    f->Rebuild();
    EXPECT_TRUE(f->GetRebuildSucceeded()) << f->windowTitle().toStdString() << ": " << document.Messages.LastText();
    f->SetState(rsBuilt);
  }
}

// Flattens the instant report into "name=value" strings, with the table text always last, so the
// size is the number of pairs plus one. The angle's single value thus gives two entries:
// "Angle=270.000" and "Plane to plane angle". Caption and bookmarks are fetched but not compared.
std::vector<std::string> MeasureRecordPairs(TIFeatureForm& form) {
  std::string caption, table;
  std::vector<std::string> values, names, bookmarks;
  form.GetReportData(kInstantReport, caption, values, names, bookmarks, table);
  std::vector<std::string> pairs;
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) pairs.push_back(names[i] + "=" + values[i]);
  pairs.push_back(table);
  return pairs;
}

TEST(MeasureRecords, AMeasuresFolderGoesBackByteForByteAndReportsTheSameAfterARebuild) {
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel box;
  extfix::MakeFineBox(box, 8, 1.0f);
  TFeatureTreeItem* node = extfix::AddModel(doc, box, dir.Path().string(), "box.stl");
  doc.DeselectAll();
  node->SetSelected(true);
  TFeatureTreeItem* features =
      GetFeatureInterface(doc.AddFeature(afNGeometricFeatures, doc.FeatureTree.GetLast(), "NONE", false, false))
          ->GetTreeItem();
  // Each inspection inspects the model node selected when it is added.
  auto inspectBox = [&] {
    // Clearing first makes the model node the sole selection, whatever adding the previous feature
    // left selected.
    doc.DeselectAll();
    node->SetSelected(true);
  };
  // Picks points as a user would: the form is put into edit, then each ray is pressed straight
  // down from z = 20 and released. Two rays must later give two ExtractedPoints.
  auto point = [&](std::initializer_list<TVector3f> rays) {
    inspectBox();
    auto* form = extfix::AddInspection<TIPointExtractFeatureForm>(doc, afIPointExtract, "Point", features, true);
    doc.EditItem(form->GetTreeItem());
    for (const TVector3f& r : rays) {
      form->PressWithRay(r, {0, 0, -1});
      form->ReleasePress();
    }
    form->hide();
    return form;
  };
  // Marks facets through the selection component, without opening the form for editing. The
  // parameter dir is the ray direction and hides the temporary folder of the same name.
  auto plane = [&](std::initializer_list<TVector3f> rays, const TVector3f& dir) {
    inspectBox();
    auto* form = extfix::AddInspection<TIPlaneExtractFeatureForm>(doc, afIPlaneExtract, "Plane", features, true);
    TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
    for (const TVector3f& r : rays) sel.MarkClosest(false, r, dir, ssaef_Facets);
    return form;
  };
  TIPointExtractFeatureForm* point1 = point({{1.5f, 2, 20}, {6, 3.5f, 20}});
  TIPointExtractFeatureForm* point2 = point({{2.5f, 5, 20}, {4, 7.25f, 20}});
  // One plane is marked from above and the other along -X, so the two stand at a right angle. The
  // 270.000 expected below is that angle taken the other way round, 360 - 90.
  TIPlaneExtractFeatureForm* top = plane({{3.2f, 4.1f, 20}, {3.5f, 5.6f, 20}, {5.5f, 6.6f, 20}}, {0, 0, -1});
  TIPlaneExtractFeatureForm* side = plane({{20, 1.5f, 4.2f}, {20, 2.5f, 4.2f}, {20, 4.5f, 6.6f}}, {-1, 0, 0});

  TFeatureTreeItem* measures =
      GetFeatureInterface(doc.AddFeature(afNMeasures, doc.FeatureTree.GetLast(), "NONE", false, false))->GetTreeItem();
  auto* distance = extfix::AddInspection<TIDistMeasureFeatureForm>(doc, afIDistMeasure, "Distance", measures, true);
  auto* angle = extfix::AddInspection<TIAngleMeasureFeatureForm>(doc, afIAngleMeasure, "Angle", measures, true);
  ASSERT_NE(angle, nullptr);
  // Rebuilds before any link exists: the points are extracted here, and both measures must also
  // rebuild successfully while still empty.
  RebuildMeasureRecordTree(doc);
  ASSERT_EQ(point1->ExtractedPoints.size(), 2u);
  ASSERT_EQ(point2->ExtractedPoints.size(), 2u);
  distance->CheckBoxSignedDist->setChecked(true);
  // Taken second first: the links keep the order they were taken in.
  distance->AddFeatureLink(point2->GetTreeItem());
  distance->AddFeatureLink(point1->GetTreeItem());
  angle->AddFeatureLink(top->GetTreeItem());
  angle->AddFeatureLink(side->GetTreeItem());
  angle->RadioGroupAngleDisplay->SetItemIndex(1);
  angle->RadioGroupIntersectionDisplay->SetItemIndex(1);
  // Two different values, one of them negative, so swapped offsets or a lost sign would show after
  // reading.
  angle->OffsetX_SAVE = 37;
  angle->OffsetY_SAVE = -12;
  // The second pass computes the measures with their links, and the pairs taken next are the
  // reference for the copy.
  RebuildMeasureRecordTree(doc);
  const std::vector<std::string> distancePairs = MeasureRecordPairs(*distance);
  const std::vector<std::string> anglePairs = MeasureRecordPairs(*angle);
  // Two named values plus the table entry.
  ASSERT_EQ(distancePairs.size(), 3u);
  EXPECT_EQ(anglePairs, (std::vector<std::string>{"Angle=270.000", "Plane to plane angle"}));

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // The copy is written again before anything in it is rebuilt, so equal bytes prove what the
  // reader restored and not what a rebuild recomputed.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);

  const std::vector<TIPointExtractFeatureForm*> points = MeasureRecordForms<TIPointExtractFeatureForm>(copy);
  const std::vector<TIPlaneExtractFeatureForm*> planes = MeasureRecordForms<TIPlaneExtractFeatureForm>(copy);
  const std::vector<TIDistMeasureFeatureForm*> distances = MeasureRecordForms<TIDistMeasureFeatureForm>(copy);
  const std::vector<TIAngleMeasureFeatureForm*> angles = MeasureRecordForms<TIAngleMeasureFeatureForm>(copy);
  ASSERT_EQ(points.size(), 2u);
  ASSERT_EQ(planes.size(), 2u);
  ASSERT_EQ(distances.size(), 1u);
  ASSERT_EQ(angles.size(), 1u);
  TIDistMeasureFeatureForm& d = *distances[0];
  TIAngleMeasureFeatureForm& a = *angles[0];
  // Compared by text, because the copy has tree items of its own.
  EXPECT_EQ(d.GetTreeItem()->GetParent()->GetText(), measures->GetText());
  // points is in tree order, so the second point sits at index 1, yet it was linked first and must
  // come back as the first reference.
  EXPECT_EQ(d.RefFeatureForm1_SAVELINK, points[1]);
  EXPECT_EQ(d.RefFeatureForm2_SAVELINK, points[0]);
  EXPECT_EQ(d.ListBoxDistMeasureRefForm->count(), 2);
  // Links are kept from both sides: the point must also list the distance among its dependants
  // after reading.
  EXPECT_GE(points[0]->GetDependants()->IndexOf(d.GetTreeItem()), 0);
  EXPECT_TRUE(d.CheckBoxSignedDist->isChecked());
  EXPECT_EQ(a.RefFeatureForm1_SAVELINK, planes[0]);
  EXPECT_EQ(a.RefFeatureForm2_SAVELINK, planes[1]);
  EXPECT_EQ(a.RadioGroupAngleDisplay->GetItemIndex(), 1);
  EXPECT_EQ(a.RadioGroupIntersectionDisplay->GetItemIndex(), 1);
  EXPECT_EQ(a.OffsetX_SAVE, 37);
  EXPECT_EQ(a.OffsetY_SAVE, -12);
  // A new measure shows its drawing, and still does once read.
  EXPECT_TRUE(a.PickVisible());

  RebuildMeasureRecordTree(copy);
  EXPECT_TRUE(d.ResultValid);
  EXPECT_TRUE(a.ResultValid);
  EXPECT_EQ(MeasureRecordPairs(d), distancePairs);
  EXPECT_EQ(MeasureRecordPairs(a), anglePairs);
}

}  // namespace
