// The offset-vertices and shell operation forms in a document: what their
// rebuilds make of a sphere, how a failed shell is reported by user level,
// and their tree records (the shell's oldest one included).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "EditingFormFixtures.h"
#include "editing/qt/OOffsetVerticesFeatureFormUnit.h"
#include "editing/qt/OShellFeatureFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/AdmeshReport.h"
#include "view/qt/ValueEdits.h"

namespace {

// Runs two forms against a ball of known radius, so that a vertex's distance from the centre tells
// which surface it belongs to. The tests insert a form below the ball's model node, set its
// controls, call Rebuild, and then read the output model or the message list kept by the base
// fixture. The last test turns the document into tree-file bytes and reads them into a second
// tree. It also swaps the shell's registration for one write and has to restore it before reading.
constexpr float kShellFormsRadius = editfix::TBallDocumentTest::kBallRadius;

class ShellForms : public editfix::TBallDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterOffsetVerticesForm();
    RegisterShellForm();
  }
};

TEST_F(ShellForms, OffsetVerticesLeavesOnlyPointsAtTheDistance) {
  auto* form = Insert<TOOffsetVerticesFeatureForm>(afOOffsetVe, model);
  // No offset type is chosen in a new form: -1 is Qt's index for a combo box without a selection.
  EXPECT_EQ(form->ComboBoxType->currentIndex(), -1);
  EXPECT_DOUBLE_EQ(form->EditOffsetDistance->GetValue(), 1.0);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysModel& out = *form->GetOutputModel();
  EXPECT_EQ(out.Facets.Count, 0);
  // Only a lower bound: the rebuild may place more points than the ball has vertices, but not
  // fewer.
  EXPECT_GE(out.Vertices.Count, ball.Vertices.Count);
  // On the sphere's flat facets a point 1.0 along its normal lies within
  // the facets' sag of the radius plus one.
  for (const TSysVertex* v : out.Vertices) EXPECT_NEAR(Radius(v), kShellFormsRadius + 1.0f, 0.12f);
  QApplication::processEvents();
  editfix::SaveShot(*form, "offset-vertices-form.png");
  form->BtnCancel->click();
}

TEST_F(ShellForms, ShellOfOneMillimetreIsAClosedWallInside) {
  auto* form = Insert<TOShellFeatureForm>(afOShell, model);
  doc.EditItem(form->GetTreeItem());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *form->GetOutputModel();
  // The outer surface stays; the new one lies a wall thickness inside.
  int outer = 0, inner = 0;
  // Each vertex must fall in one of two bands, within 0.05 of the radius or within 0.12 of the
  // radius less 1.0. A vertex between the bands fails on its own, with its radius in the text.
  for (const TSysVertex* v : out.Vertices) {
    const float r = Radius(v);
    if (std::fabs(r - kShellFormsRadius) < 0.05f)
      ++outer;
    else if (std::fabs(r - (kShellFormsRadius - 1.0f)) < 0.12f)
      ++inner;
    else
      ADD_FAILURE() << "vertex at radius " << r;
  }
  // This count is exact because the outer surface must keep the ball's vertices; the inner one
  // only has to be well populated.
  EXPECT_EQ(outer, ball.Vertices.Count);
  EXPECT_GT(inner, 100);
  const std::string report = meshopsfix::AdmeshReport(out);
  // An empty report skips these figures. Two parts are expected, since the outer and inner
  // surfaces share no edge.
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 2) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Edges fixed", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
  }
  QApplication::processEvents();
  editfix::SaveShot(*form, "shell-form.png");
  form->BtnCancel->click();
}

TEST_F(ShellForms, AFailedShellPutsTheInputBackAndReportsByUserLevel) {
  auto* form = Insert<TOShellFeatureForm>(afOShell, model);
  // A wall thicker than the ball: no offset point lies at its distance.
  form->EditWallThickness->SetValue(30.0);
  const std::string detailed =
      "Unable to perform shell (cannot rebuild wyShellComponentA1), try with another shell "
      "thickness";
  // One form serves both levels, so the messages are cleared before each rebuild. Level 1 needs
  // the component's text first and the detailed one last; level 0 allows the first alone. The
  // global level is left at 0 afterwards.
  for (const int level : {1, 0}) {
    SCOPED_TRACE(level);
    GlobalMordanaProperty().UserLevel = level;
    messages.Clear();
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count) << "the input again";
    // The offset component tells its own failure first, whatever the level.
    ASSERT_GE(messages.Count(), 1u);
    EXPECT_EQ(messages.Requests().front().Text,
              "All vertices offsetted are to close to or to far away from the surface.");
    if (level == 1)
      EXPECT_EQ(messages.LastText(), detailed);
    else
      EXPECT_EQ(messages.Count(), 1u) << "hidden, a normal user is shown nothing more";
  }
}

TEST_F(ShellForms, RecordsKeepTheSettingsAndTheOldestShellRecordSetsTheThickness) {
  auto* vertices = Insert<TOOffsetVerticesFeatureForm>(afOOffsetVe, model);
  auto* shell = Insert<TOShellFeatureForm>(afOShell, model);
  vertices->EditOffsetDistance->SetValue(0.75);
  shell->EditWallThickness->SetValue(1.5);
  shell->EditReduceFactor->SetValue(2.5);
  shell->ChBoxPostSmooth->setChecked(true);
  shell->EditPostSmoothIterations->SetValue(3);
  shell->ChBoxOffsetOnly->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  const size_t at = editfix::RecordAt(file, 3, 14);
  ASSERT_GT(at, 0u);
  float stored = 0;
  // The distance is the first field of the record's data. It is copied out because a byte offset
  // into the file need not be aligned for a float.
  std::memcpy(&stored, &file[at + kTreeFileDataOffset], 4);
  EXPECT_FLOAT_EQ(stored, 0.75f);
  ASSERT_GT(editfix::RecordAt(file, 3, 13), 0u);
  {
    TAssyForm back;
    back.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
    auto* v = editfix::FirstFormOf<TOOffsetVerticesFeatureForm>(back);
    auto* s = editfix::FirstFormOf<TOShellFeatureForm>(back);
    ASSERT_TRUE(v && s);
    // 0.75, 1.5 and 2.5 are exact in single precision, so a value stored as a four-byte float
    // still compares equal as a double.
    EXPECT_DOUBLE_EQ(v->EditOffsetDistance->GetValue(), 0.75);
    EXPECT_DOUBLE_EQ(s->EditWallThickness->GetValue(), 1.5);
    EXPECT_DOUBLE_EQ(s->EditReduceFactor->GetValue(), 2.5);
    EXPECT_TRUE(s->ChBoxPostSmooth->isChecked());
    EXPECT_DOUBLE_EQ(s->EditPostSmoothIterations->GetValue(), 3);
    EXPECT_TRUE(s->ChBoxOffsetOnly->isChecked());
    // Writing the reread tree must give the same bytes, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
  }

  // The oldest shell record: three switches and the thickness.
  TFixedRecordLayout old;
  old.Kind = afOShell;
  old.WriteVersion = 1;
  // Three one-byte switches at 0 to 2, an unused byte at 3 and a four-byte float at 4: 4 + 4 = 8
  // bytes.
  old.BlockSize = 8;
  using T = TFixedFieldType;
  old.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                ControlField(2, T::Bool, "ChBoxOnlySelected"), ControlField(4, T::Single, "EditWallThickness")};
  // A thickness other than the 1.5 written before, so the value read back can only come from the
  // new bytes.
  shell->EditWallThickness->SetValue(2.25);
  shell->ChBoxKeyFeature->setChecked(true);
  // While this layout is registered, the writer produces the old record. The form's own
  // registration returns before the read, so the old bytes go through the current reader.
  RegisterTreeFileKind(afOShell, FixedRecord(old));
  const std::vector<uint8_t> version1 = BuildTreeFile(doc, GlobalMordanaProperty());
  RegisterShellForm();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, version1, GlobalMordanaProperty(), "test").Complete);
  auto* s = editfix::FirstFormOf<TOShellFeatureForm>(back);
  ASSERT_NE(s, nullptr);
  EXPECT_DOUBLE_EQ(s->EditWallThickness->GetValue(), 2.25);
  EXPECT_TRUE(s->GetKeyFeature());
  // The box was checked in the document that was written, so an unchecked one here shows the
  // reader left it at its default.
  EXPECT_FALSE(s->ChBoxPostSmooth->isChecked()) << "not in the oldest record";
}

}  // namespace
