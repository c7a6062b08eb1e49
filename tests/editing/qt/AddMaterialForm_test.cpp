// The add/remove-material form in a document: strokes sculpt the output
// and colour it by its distance to the input, the material height shows
// under the mouse, the tree record keeps the strokes so that a reopened
// tree replays them to the same surface, and the tabs and the three
// editions' compact panels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <cstring>
#include <memory>
#include <vector>

#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OAddMaterialFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

using AddMaterialFormForm = TOAddMaterialFeatureForm;
// Every stroke and height query below starts at z 5 and aims along this direction, so x and y
// alone choose the spot on the plate.
constexpr TVector3f kAddMaterialFormDown{0, 0, -1};

// Puts the form under a plate that went through an STL file, and replaces the operation's clock so
// that the timing of strokes does not depend on the speed of the machine.
class AddMaterialForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The kind is registered before the base set-up and before Insert asks for a form of it.
    RegisterAddMaterialForm();
    editfix::TDocumentFormTest::SetUp();
    TSysModel plate;
    opfix::Grid(plate, 40);
    plate.RecalcNormals(nullptr, true, true);
    plate.SaveToSTLFile(dir.File("plate.stl"), nullptr);
    model = OpenFile(dir.File("plate.stl"));
    form = Insert<AddMaterialFormForm>(afOAddMaterial, model);
    // The lambda reads the member at each call, so Drag advances the operation's time just by
    // adding to it.
    form->Operation().Clock = [this] { return now; };
  }
  // A failed ASSERT in here ends only this helper; the calling test goes on.
  void Show() {
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
  }
  // The first point is the press, and each further point is a move 0.05 later on the simulated
  // clock. Three points give a press at t and moves at t + 0.05 and t + 0.10; the release has the
  // time of the last move. A single point is a click. The list must not be empty, as its first
  // element is read unchecked.
  void Drag(std::initializer_list<TVector3f> at) {
    auto p = at.begin();
    form->StrokeDown(*p, kAddMaterialFormDown);
    for (++p; p != at.end(); ++p) {
      now += 0.05;
      form->StrokeMove(*p, kAddMaterialFormDown);
    }
    form->StrokeUp();
  }
  // Answers -1e9 for a model without vertices, so that a check for a minimum height fails on an
  // empty output.
  static float Highest(const TSysModel& m) {
    float top = -1e9f;
    for (TSysVertex* v : m.Vertices) top = std::max(top, v->Z);
    return top;
  }

  // Simulated time; only Drag advances it, and it runs on from one drag to the next.
  double now = 0;
  TFeatureTreeItem* model = nullptr;
  AddMaterialFormForm* form = nullptr;
};

}  // namespace

TEST_F(AddMaterialForm, StrokesSculptColourAndReplayFromTheTree) {
  GlobalMordanaProperty().UserLevel = 1;
  Show();
  form->ChBoxSplitLargeEdges->setChecked(false);
  form->ChBoxRemoveSlivers->setChecked(false);
  form->ChBoxSmooth->setChecked(false);
  // The limit of 0.25 checked below lies just under this amplitude.
  form->EditAmplitude->SetValue(0.3);
  // Three points make three strokes. With the removing click that follows there are four, which
  // the counts after undo (3) and redo (4) rely on.
  Drag({{10.2f, 10.3f, 5}, {12.2f, 10.3f, 5}, {14.2f, 10.3f, 5}});
  form->RadioBtnRemove->setChecked(true);
  Drag({{30.2f, 30.3f, 5}});
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  // The removing click was made far from the first drag, so the raised part still gives the
  // highest vertex.
  EXPECT_GT(Highest(*output), 0.25f);
  // Coloured by the distance to the input, on the scale window's model.
  EXPECT_EQ(output->ColorFlags, TOAddMaterialOperation::kDisplayVertexColours);
  EXPECT_EQ(form->ColorScale().Model, output);
  form->ShowMaterialHeight({30.2f, 30.3f, 5}, kAddMaterialFormDown);
  // The removed spot lies below the input by less than 1, so the text starts with the sign and a
  // zero.
  EXPECT_EQ(form->LabelMaterialHeight->text().toStdString().substr(0, 2), "-0");
  EXPECT_EQ(form->LabelMaterialHeightEKSkin->text(), form->LabelMaterialHeight->text());
  // One undo takes the whole removing drag back.
  form->BtnUndoClick();
  EXPECT_EQ(form->Operation().StrokeCount(), 3);
  form->BtnRedoClick();
  EXPECT_EQ(form->Operation().StrokeCount(), 4);
  form->BtnOK->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_GT(Highest(*output), 0.25f) << "OK keeps the sculpted result";
  // The heights are copied now, as the comparison at the end needs them after the tree has been
  // written and replayed.
  std::vector<float> sculpted;
  for (TSysVertex* v : output->Vertices) sculpted.push_back(v->Z);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::optional<TTreeFileCode> code = GetTreeFileCode(afOAddMaterial);
  ASSERT_TRUE(code.has_value());
  const size_t record = editfix::RecordAt(file, code->Group, code->KindCode);
  // Here zero means that no record was found.
  ASSERT_NE(record, 0u);
  uint16_t version = 0;
  // The version is a 16-bit number 10 bytes into the record; copying it out avoids a misaligned
  // read.
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 5);

  auto back = std::make_unique<TAssyForm>();
  back->InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(*back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<AddMaterialFormForm>(*back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Operation().StrokeCount(), 4);
  // Index 3 is the fourth stroke, the removing one. Its amplitude is kept with a minus sign
  // although the control showed 0.3.
  EXPECT_FLOAT_EQ(f->Operation().Params(3).Amplitude, -0.3f);
  EXPECT_TRUE(f->RadioBtnRemove->isChecked());
  EXPECT_FALSE(f->ChBoxSmooth->isChecked());
  TSysModel* replayed = f->GetOutputModel();
  ASSERT_NE(replayed, nullptr);
  f->Rebuild();
  ASSERT_TRUE(f->GetRebuildSucceeded()) << messages.LastText();
  std::vector<float> again;
  for (TSysVertex* v : replayed->Vertices) again.push_back(v->Z);
  // Compares the number of vertices, their order and the exact floats, so a replay that is merely
  // close fails.
  EXPECT_EQ(again, sculpted);
}

TEST_F(AddMaterialForm, TabsPanelsAndPictures) {
  GlobalMordanaProperty().UserLevel = 1;
  Show();
  EXPECT_EQ(form->ShownEditionPanel(), nullptr);
  EXPECT_FALSE(form->BtnApply->isVisible());
  editfix::SaveShot(*form, "addmaterial-form.png");
  form->TC1->setCurrentIndex(AddMaterialFormForm::tabDifferenceMap);
  EXPECT_TRUE(form->PanelDifferenceMap->isVisible());
  editfix::SaveShot(*form, "addmaterial-form-map.png");
  TColorMapForm& scale = form->ColorScale();
  scale.Range = 1.0f;
  scale.Tolerance = 0.1f;
  scale.Model = form->GetOutputModel();
  scale.UpdateModelColors();
  // Zero lies in the middle of the scale. The half pixel allows for an odd height: 101 has its
  // middle at 50.5, and both 50 and 51 pass.
  EXPECT_NEAR(scale.ValueToY(0), scale.PaintBox1->height() / 2.0, 0.5);
  EXPECT_EQ(scale.Labels()[0]->text().toStdString(), "0.000");
  editfix::SaveShot(form->ColorScale(), "addmaterial-colorscale.png");
  form->BtnCancel->click();

  GlobalMordanaProperty().UserLevel = 0;
  form->EditRadius->SetValue(2.5);
  // One row for each edition with a compact panel: the panel it must show, the radius bar on that
  // panel and the file for its picture.
  struct TCase {
    uint8_t Edition;
    QWidget* Panel;
    QSlider* Bar;
    const char* Picture;
  } cases[] = {{1, form->PanelAddRemoveEKSkin, form->EKSkinTrackBarSize, "addmaterial-edition-1.png"},
               {15, form->PanelKestrel, form->KestrelTrackBar, "addmaterial-edition-15.png"},
               {27, form->PanelOsmar, form->TrackBarOsmarRadius, "addmaterial-edition-27.png"}};
  for (const TCase& c : cases) {
    // The cast makes the trace print a number; a uint8_t would print as a character.
    SCOPED_TRACE(int(c.Edition));
    GlobalMordanaProperty().Edition = c.Edition;
    Show();
    EXPECT_EQ(form->ShownEditionPanel(), c.Panel);
    EXPECT_FALSE(form->TC1->isVisible());
    EXPECT_EQ(c.Bar->value(), 0) << "a radius below 3 shows the first position";
    editfix::SaveShot(*form, c.Picture);
    // The panel's bar sets the radius in its own edition only.
    c.Bar->setValue(2);
    EXPECT_NEAR(form->EditRadius->GetValue(), 6.0, 1e-6);
    // Position 2 has just set the radius to 6. Without this the next edition would start from 6,
    // and its bar would not show the first position.
    form->EditRadius->SetValue(2.5);
    form->BtnCancel->click();
  }
  // The edition-1 panel: "Advanced" folded outside the shell skin, 5
  // pixels below "Settings" however that folds, the form 35 pixels below it.
  GlobalMordanaProperty().Edition = 1;
  Show();
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed());
  // Both y values are compared directly, which needs the two groups to have the same parent. The
  // lambda measures anew at each call, so it serves before and after folding.
  const auto gap = [this] {
    return form->GroupAdvanced->y() - (form->GroupSettings->y() + form->GroupSettings->height());
  };
  // The group's lower edge is mapped into the form's coordinates first, because y() alone is
  // relative to the group's parent.
  const auto below = [this] {
    return form->height() - form->GroupAdvanced->mapTo(form, QPoint(0, form->GroupAdvanced->height())).y();
  };
  EXPECT_EQ(gap(), 5);
  EXPECT_EQ(below(), 35);
  const int advancedTop = form->GroupAdvanced->y();
  form->GroupSettings->SetCollapsed(true);
  EXPECT_EQ(gap(), 5);
  EXPECT_LT(form->GroupAdvanced->y(), advancedTop);
  EXPECT_EQ(below(), 35);
  editfix::SaveShot(*form, "addmaterial-edition-1-folded.png");
  form->GroupSettings->SetCollapsed(false);
  // F1 asks for help.
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  // sendEvent delivers at once and does not take the event over, so it may live on the stack and
  // the message can be checked in the next line.
  QApplication::sendEvent(form, &f1);
  EXPECT_EQ(messages.LastText(), "Help selected");
  form->BtnCancel->click();

  // The amplitude bar's own values all show its first position.
  GlobalMordanaProperty().Edition = 27;
  form->TrackBarOsmarAmplitude->setValue(2);
  EXPECT_NEAR(form->EditAmplitude->GetValue(), 0.2, 1e-6);
  EXPECT_EQ(TrackPositionOfAmplitude(0.2f), 0);
}
