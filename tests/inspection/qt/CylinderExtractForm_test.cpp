// The cylinder extraction form offscreen: a tube's selected facets fit from
// the grid of starts, the starts a plane, line or cylinder reference gives,
// the failures that leave no result, the method change that drops the
// reference, and a cylinder on a line with a spline feature going back
// through a tree file byte for byte.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qeObjectUtilUnit.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TestPaths.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "tools/voSelectionHandlerCoreUnit.h"

namespace {

constexpr float kRadius = 5;
// The tube's axis: through (2, 3, 0) along z, from z = 0 to z = 12.
const TVector3f kAxisPoint{2, 3, 0};

// An open tube of Rings x Segments cells about the axis above.
void MakeTube(TSysModel& m, int rings = 12, int segments = 36) {
  // Vertices are stored ring by ring. The defaults give 13 rings of 36, or 468 vertices, and 12 x
  // 36 x 2 = 864 facets.
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= rings; ++j)
    for (int i = 0; i < segments; ++i) {
      const double a = 2 * std::numbers::pi * i / segments;
      v.push_back(m.AddVertex({kAxisPoint.X + kRadius * float(std::cos(a)), kAxisPoint.Y + kRadius * float(std::sin(a)),
                               12.0f * j / rings}));
    }
  // The column wraps, so at(36, j) is at(0, j) and the last cell closes onto the first without
  // doubled vertices along a seam. The ring does not wrap, so j must stay within 0 to rings, and
  // both ends remain open.
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * segments + i % segments)]; };
  for (int j = 0; j < rings; ++j)
    for (int i = 0; i < segments; ++i) {
      // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and run round first, then
      // up, which turns their normals away from the axis.
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// The angle in degrees between d and the z axis, taken without regard to sign, since a fitted axis
// may point either way. The cap at 1 keeps acos in its domain when rounding makes the quotient
// slightly larger, for instance for a d exactly along z.
double AngleToZ(const TVector3f& d) {
  return std::acos(std::min(1.0, std::fabs(double(d.Z)) / VectorLength3f(d))) * 180 / std::numbers::pi;
}

class CylinderExtractForm : public ::testing::Test {
 protected:
  void SetUp() override {
    TSysModel tube;
    MakeTube(tube);
    node = extfix::AddModel(*doc, tube, dir.Path().string(), "tube.stl");
    doc->DeselectAll();
    node->SetSelected(true);
  }
  TICylinderExtractFeatureForm* NewCylinder() {
    return extfix::AddInspection<TICylinderExtractFeatureForm>(*doc, afICylinderExtract, "Cylinder");
  }
  // Every facet selected, the form rebuilt.
  void FitAll(TICylinderExtractFeatureForm& form) {
    // The form is put under edit before its selection tool is used. The selection is rebuilt ahead
    // of the form, because the fit works from the selected facets. Success is not checked here:
    // some tests expect no result, so the caller looks at it.
    doc->EditItem(form.GetTreeItem());
    form.voSelectionHandlerComponentA1->ToolbarButtonClick(TSelectionTool::SelectAll);
    form.voSelectionHandlerComponentA1->RebuildSelection();
    form.Rebuild();
    doc->EditItem(nullptr);
  }

  // The order of the members matters: they are destroyed from the last to the first, so the
  // document goes before the temporary directory its model was given and before the setting. node
  // belongs to the document's tree and is not freed here.
  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
};

TEST_F(CylinderExtractForm, ControlsStartWithExpandFromReference) {
  TICylinderExtractFeatureForm* form = NewCylinder();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Cylinder extraction");
  EXPECT_EQ(form->GroupBoxCylinderRef->title().toStdString(), "Cylinder reference");
  EXPECT_EQ(form->GroupBoxExtractionMethod->title().toStdString(), "Extraction method");
  EXPECT_EQ(form->LabelCylinderRef->text().toStdString(), "Reference:");
  // The tests below choose the method by index: 0 fits the selected facets alone, 1 starts from a
  // reference and is what a new form has.
  ASSERT_EQ(form->ComboBoxExtractionMethod->count(), 2);
  EXPECT_EQ(form->ComboBoxExtractionMethod->itemText(0).toStdString(), "Use selected only");
  EXPECT_EQ(form->ComboBoxExtractionMethod->currentText().toStdString(), "Expand from reference");
  EXPECT_EQ(form->ReferenceList->objectName().toStdString(), "ListBoxCylRefForm");
  EXPECT_EQ(form->voSelectionHandlerComponentA1->title().toStdString(), "Selections");
  form->show();
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-cylinder-extraction-form.png");
  form->hide();
}

TEST_F(CylinderExtractForm, SelectedFacetsOfATubeFitItsAxisRadiusAndEnds) {
  TICylinderExtractFeatureForm* form = NewCylinder();
  ASSERT_NE(form, nullptr);
  // Index 0 needs no reference, so this fit has to find its own start.
  form->ComboBoxExtractionMethod->setCurrentIndex(0);
  FitAll(*form);
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  ASSERT_TRUE(form->GetHasResult());
  // The tube is a polygon of 36 sides: its vertices lie on radius 5, its
  // facets a little inside.
  EXPECT_NEAR(form->CylinderRadius, kRadius, 0.01);
  EXPECT_LT(AngleToZ(form->CylinderAxis), 0.2);
  // X and Y are enough to place an axis that runs along z; any Z on that line would describe the
  // same cylinder.
  EXPECT_NEAR(form->CylinderAxisPoint.X, kAxisPoint.X, 0.01);
  EXPECT_NEAR(form->CylinderAxisPoint.Y, kAxisPoint.Y, 0.01);
  // The maximum end is the one farther along the fitted axis. An axis pointing down therefore has
  // its maximum at z = 0 and its minimum at z = 12.
  const float up = form->CylinderAxis.Z > 0 ? 1.0f : -1.0f;
  EXPECT_NEAR(form->CylinderEndMax.Z, up > 0 ? 12 : 0, 0.01);
  EXPECT_NEAR(form->CylinderEndMin.Z, up > 0 ? 0 : 12, 0.01);

  // Two selected vertices: no fit, and the results go to zero.
  for (TSysVertex* v : form->GetWorkingModel()->Vertices) v->Flags &= ~1u;
  // Bit 0 of Flags is the mark the fit reads. It was cleared on every vertex above, and the
  // counter then sets it on the first two in the list, as marked++ yields 0 and 1 for them.
  int marked = 0;
  for (TSysVertex* v : form->GetWorkingModel()->Vertices)
    if (marked++ < 2) v->Flags |= 1;
  // FitCylinder is called directly on the working model, as the marks were set there by hand. It
  // returns 1 for a failure and 0 for a fit. The members still hold the good fit from above, so
  // the zeros below show that a failure clears them.
  EXPECT_EQ(form->FitCylinder(), 1);
  EXPECT_EQ(form->CylinderRadius, 0);
  EXPECT_EQ(VectorLength3f(form->CylinderAxis), 0);
  EXPECT_EQ(VectorLength3f(form->CylinderAxisPoint), 0);
  EXPECT_EQ(VectorLength3f(form->CylinderEndMax), 0);
  EXPECT_EQ(VectorLength3f(form->CylinderEndMin), 0);
}

TEST_F(CylinderExtractForm, ExpandFromReferenceWithoutOneLeavesNoResult) {
  TICylinderExtractFeatureForm* form = NewCylinder();
  ASSERT_NE(form, nullptr);
  FitAll(*form);
  // A missing reference is reported by message and leaves the rebuild itself successful, so a
  // caller has to ask GetHasResult to know whether there is a cylinder.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Reference not selected");
  EXPECT_FALSE(form->GetHasResult());
  EXPECT_EQ(form->CylinderRadius, 0);
}

TEST_F(CylinderExtractForm, EachReferenceKindGivesItsStartAndLabel) {
  auto* plane = extfix::AddInspection<TIPlaneExtractFeatureForm>(*doc, afIPlaneExtract, "Plane");
  auto* line = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line");
  auto* base = NewCylinder();
  ASSERT_TRUE(plane && line && base);
  // The references get their results by hand, each a little off the tube's true axis: the normal
  // leans about 2.9°, the line passes 0.1 away in x and y and runs downwards, and the other
  // cylinder leans about 0.6°. Each start can then be told from the others.
  plane->PlaneNormal = {0, 0.05f, 1};
  line->LineStart = {2.1f, 3.1f, 20};
  line->LineVector = {0, 0, -10};
  base->CylinderAxis = {0.01f, 0, 1};
  base->CylinderAxisPoint = {1.9f, 3, 0};
  TICylinderExtractFeatureForm* form = NewCylinder();
  ASSERT_NE(form, nullptr);
  const std::string indent(12, ' ');
  struct TCase {
    TIFeatureForm* Reference;
    std::string Label;
    bool WithPoint;
    double P0, P1;
  };
  // A plane gives a direction but no place, so its start point stays at (0, 0). The line and the
  // cylinder give both.
  const TCase cases[] = {
      {plane, "Reference: Plane\n" + indent + "(orientation provided)", false, 0, 0},
      {line, "Reference: Line\n" + indent + "(orientation and center provided)", true, 2.1, 3.1},
      {base, "Reference: Cylinder\n" + indent + "(orientation and center provided)", true, 1.9, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Each pass links a new reference over the former one. The list must stay at one entry, and
    // the form must leave the former reference's dependants, which the inner loop checks for the
    // two kinds not in use.
    form->AddFeatureLink(c.Reference->GetTreeItem());
    EXPECT_EQ(form->RefFeatureForm1_SAVELINK, c.Reference);
    EXPECT_EQ(form->LabelCylinderRef->text().toStdString(), c.Label);
    ASSERT_EQ(form->ReferenceList->count(), 1);
    EXPECT_EQ(form->ReferenceList->item(0)->text().toStdString(), c.Reference->GetTreeItem()->GetText());
    EXPECT_GE(c.Reference->GetDependants()->IndexOf(form->GetTreeItem()), 0);
    for (TIFeatureForm* other :
         {static_cast<TIFeatureForm*>(plane), static_cast<TIFeatureForm*>(line), static_cast<TIFeatureForm*>(base)})
      if (other != c.Reference) {
        EXPECT_LT(other->GetDependants()->IndexOf(form->GetTreeItem()), 0);
      }
    // PrepareCylinder sets up the fit without running it, so the start can be read before the
    // solver moves it.
    TqeCylinder cylinder;
    ASSERT_TRUE(form->PrepareCylinder(cylinder));
    EXPECT_TRUE(cylinder.HasInitialDirection);
    EXPECT_EQ(cylinder.HasInitialPoint, c.WithPoint);
    EXPECT_TRUE(cylinder.OnlySelected);
    EXPECT_TRUE(cylinder.AlternativeFit);
    const TParameterVector start = cylinder.InitialParameters();
    // A direction along z is tilted by 0.001 first, so the point moves a
    // little on its way to z = 0.
    EXPECT_NEAR(start[0], c.P0, 0.05);
    EXPECT_NEAR(start[1], c.P1, 0.05);
  }
  // The fit from the last reference, on the working copy of a rebuild by
  // the selection (the references here were never rebuilt, so a rebuild
  // from them would wait for theirs).
  form->ComboBoxExtractionMethod->setCurrentIndex(0);
  FitAll(*form);
  ASSERT_TRUE(form->GetHasResult()) << doc->Messages.LastText();
  // Going to index 0 dropped the last reference, so the cylinder has to be linked again once the
  // method is back at 1.
  form->ComboBoxExtractionMethod->setCurrentIndex(1);
  form->AddFeatureLink(base->GetTreeItem());
  // The radius is wiped so that the check below can be met by the new fit and not by what FitAll
  // left behind.
  form->CylinderRadius = 0;
  EXPECT_EQ(form->FitCylinder(), 0) << doc->Messages.LastText();
  EXPECT_NEAR(form->CylinderRadius, kRadius, 0.01);
  EXPECT_LT(AngleToZ(form->CylinderAxis), 0.2);

  // Another kind of item is not taken.
  TICylinderExtractFeatureForm* other = NewCylinder();
  // The refusal is silent: the link stays null and nothing is listed.
  auto* hole = extfix::AddInspection<TIFeatureForm>(*doc, afIHoleExtract, "Hole");
  ASSERT_TRUE(other && hole);
  other->AddFeatureLink(hole->GetTreeItem());
  EXPECT_EQ(other->RefFeatureForm1_SAVELINK, nullptr);
  EXPECT_EQ(other->ReferenceList->count(), 0);

  // A change of method drops the reference.
  form->ComboBoxExtractionMethod->setCurrentIndex(0);
  // Qt reports an index change when the index really changes; it stood at 1 before this step, so
  // the form hears of it and lets the reference go.
  EXPECT_EQ(form->RefFeatureForm1_SAVELINK, nullptr);
  EXPECT_EQ(form->ReferenceList->count(), 0);
  EXPECT_EQ(form->LabelCylinderRef->text().toStdString(), "Reference:");
  EXPECT_LT(base->GetDependants()->IndexOf(form->GetTreeItem()), 0);
}

TEST_F(CylinderExtractForm, ACylinderOnALineAndASplineGoBackByteForByte) {
  TFeatureTreeItem* folder =
      GetFeatureInterface(doc->AddFeature(afNGeometricFeatures, doc->FeatureTree.GetLast(), "NONE", false, false))
          ->GetTreeItem();
  auto* line = extfix::AddInspection<TILineExtractFeatureForm>(*doc, afILineExtract, "Line", folder, true);
  auto* form = extfix::AddInspection<TICylinderExtractFeatureForm>(*doc, afICylinderExtract, "Cylinder", folder, true);
  ASSERT_TRUE(line && form);
  form->AddFeatureLink(line->GetTreeItem());
  // This is set before the file is built, so that the form read back can be compared with it at
  // the end.
  form->HighLight_SAVE = hlt_selected_low;
  ASSERT_EQ(form->RefFeatureForm1_SAVELINK, line);
  auto* spline = extfix::AddInspection<TISplineExtractFeatureForm>(*doc, afISplineExtract, "Spline", folder, true);
  ASSERT_NE(spline, nullptr);
  doc->EditItem(spline->GetTreeItem());
  // The points lie 12 outside the tube and the direction leads straight at it, to the wall at (2,
  // 8, z). The three heights lie between the open ends at 0 and 12.
  TvoSelectionComponentA picks;
  for (float z : {2.0f, 6.0f, 9.0f}) picks.StoreClosest({2, 20, z}, {0, -1, 0});
  spline->voSelectionHandlerComponentA1->SelectionComponent().StoreSpline(false, picks, 0.1f, 0.25f, false, 0, 0.1f,
                                                                          0.3f, 0.01f);
  spline->Rebuild();
  ASSERT_TRUE(spline->GetRebuildSucceeded()) << doc->Messages.LastText();
  doc->EditItem(nullptr);

  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  extfix::TExtractionDocument copy;
  const TTreeFileReadResult result = ReadTreeFileBytes(copy, file, GlobalMordanaProperty(), "test");
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // Writing the copy out again compares everything the file holds at once; the checks that follow
  // show that the objects behind the bytes are joined up too.
  EXPECT_EQ(BuildTreeFile(copy, GlobalMordanaProperty()), file);
  TILineExtractFeatureForm* readLine = nullptr;
  TICylinderExtractFeatureForm* read = nullptr;
  TISplineExtractFeatureForm* readSpline = nullptr;
  // The forms are found by type, which is unambiguous because the document has one of each. Data
  // of another type gives null from the cast and is passed over.
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i) {
    TObject* data = copy.FeatureTree.GetItem(i)->GetData();
    if (auto* l = dynamic_cast<TILineExtractFeatureForm*>(data)) readLine = l;
    if (auto* c = dynamic_cast<TICylinderExtractFeatureForm*>(data)) read = c;
    if (auto* s = dynamic_cast<TISplineExtractFeatureForm*>(data)) readSpline = s;
  }
  ASSERT_TRUE(readLine && read && readSpline);
  // The curve comes back as the spline selection with its three points.
  TvoSelectionComponentA& curves = readSpline->voSelectionHandlerComponentA1->SelectionComponent();
  ASSERT_EQ(curves.Count, 1);
  const auto* curve = curves.GetSelection(0)->DataAs<TssaSplineSelection>();
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->Points.size(), 3u);
  // The link must lead to the line inside the copy, not to the one in the source document, and the
  // dependants must be registered there as well.
  EXPECT_EQ(read->RefFeatureForm1_SAVELINK, readLine);
  EXPECT_GE(readLine->GetDependants()->IndexOf(read->GetTreeItem()), 0);
  EXPECT_EQ(read->ComboBoxExtractionMethod->currentIndex(), 1);
  EXPECT_EQ(read->LabelCylinderRef->text().toStdString(),
            "Reference: Line\n" + std::string(12, ' ') + "(orientation and center provided)");
  EXPECT_EQ(read->HighLight_SAVE, hlt_selected_low);
  EXPECT_NE(read->LinkedModelItem(), nullptr);
}

}  // namespace
