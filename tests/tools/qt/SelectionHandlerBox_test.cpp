// The selection handler box as widgets: what it shows of its core, its
// layout and snap, the scan box's Finish button, the main window's toolbar
// it reads, and its list and edits taken by the user.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"

namespace {

// Widgets are created only in the test bodies, after SetUp has called QtTestApp, because Qt needs
// an application object before the first widget. A box held as a fixture member would be
// constructed too early.
class SelectionHandlerBox : public ::testing::Test {
 protected:
  void SetUp() override { QtTestApp(); }
};

TEST_F(SelectionHandlerBox, StartsWithTheControlsOfABoxNotYetUsed) {
  TvoSelectionHandlerComponentA box;
  EXPECT_EQ(box.title(), "Selections");
  EXPECT_EQ(box.minimumWidth(), 160);
  EXPECT_EQ(box.minimumHeight(), 200);
  EXPECT_FALSE(box.BtnClear->isEnabled());
  EXPECT_FALSE(box.BtnApply->isEnabled());
  EXPECT_EQ(box.BtnClear->text(), "&Clear");
  EXPECT_TRUE(box.EditFlatness->isHidden());
  EXPECT_TRUE(box.LabelFlatness->isHidden());
  // The hidden edit still holds its start value. 0.995 has no exact binary form, hence the
  // tolerance.
  EXPECT_NEAR(static_cast<double>(box.EditFlatness->GetValue()), 0.995, 1e-6);
  EXPECT_FALSE(box.EditRadius->isHidden());
  EXPECT_FALSE(box.EditRadius->isEnabled());
  EXPECT_FALSE(box.EditLength->isEnabled());
  EXPECT_FALSE(box.LabelLength->isEnabled());
  EXPECT_FALSE(box.ComboEffect->isEnabled());
  // A wrong count ends the test here, since the next line reads index 3, the last of four.
  ASSERT_EQ(box.ComboEffect->count(), 4);
  EXPECT_EQ(box.ComboEffect->itemText(3), "Front face Volume");
  EXPECT_EQ(box.GetMessageString(), "");
  EXPECT_FALSE(box.GetOutDated());
  // Its published properties, as the property streams see them.
  const TPropInfo* showLength = box.ClassType()->FindPropertyIgnoreCase("ShowLength");
  ASSERT_NE(showLength, nullptr);
  // Writing 0 by ordinal must act like the setter: the getter turns false and the length edit is
  // hidden with it.
  showLength->SetOrd(box, 0);
  EXPECT_FALSE(box.GetShowLength());
  EXPECT_TRUE(box.EditLength->isHidden());
  EXPECT_NE(box.ClassType()->FindPropertyIgnoreCase("OutDated"), nullptr);
  // Binding a model leaves the list to be applied.
  TSysModel model;
  box.SetOModel(&model);
  EXPECT_TRUE(box.BtnApply->isEnabled());
  EXPECT_TRUE(box.GetOutDated());
}

TEST_F(SelectionHandlerBox, ArrangesItselfAndSnapsBackToTheMinimumHeight) {
  TqeScanSelectionHandlerComponentA box;
  box.show();
  // 150 is below the minimum of 200 and is raised to it, while 187 is wide enough for the minimum
  // of 160.
  box.resize(187, 150);
  EXPECT_EQ(box.height(), 200);
  box.resize(240, 300);
  // A margin of 10 on both sides leaves 240 - 20 = 220 for the list, which ends at 20 + 160 = 180,
  // 5 above the buttons.
  EXPECT_EQ(box.ListBox->geometry(), QRect(10, 20, 220, 160));
  // The buttons are placed from the right edge: 189 + 41 = 230 = 240 - 10, then each further one
  // 41 + 5 = 46 to the left, giving 143 and 97.
  EXPECT_EQ(box.BtnClear->geometry(), QRect(189, 185, 41, 24));
  EXPECT_EQ(box.BtnApply->x(), 143);
  EXPECT_EQ(box.BtnFinish->geometry(), QRect(97, 185, 41, 24));
  // The rows below the buttons are 26 apart: 218, 244 and 270.
  EXPECT_EQ(box.ComboEffect->pos(), QPoint(114, 218));
  EXPECT_EQ(box.EditRadius->pos(), QPoint(162, 244));
  EXPECT_EQ(box.EditLength->pos(), QPoint(162, 270));
  // QRect::right() is x + width - 1, so 1 is added to get the real edge, 5 left of the edit.
  EXPECT_EQ(box.LabelRadius->geometry().right() + 1, 162 - 5);
  EXPECT_EQ(box.LabelRadius->y(), 244);
  // Without the effect and length rows the list takes their room.
  box.SetShowEffectBox(false);
  box.SetShowLength(false);
  EXPECT_TRUE(box.ComboEffect->isHidden());
  EXPECT_TRUE(box.EditLength->isHidden());
  // Two rows of 26 are freed: 160 + 52 = 212, and the buttons move down from 185 to 237.
  EXPECT_EQ(box.ListBox->height(), 212);
  EXPECT_EQ(box.BtnFinish->geometry(), QRect(97, 237, 41, 24));
}

TEST_F(SelectionHandlerBox, FinishCallsItsCallbackWhenThereIsOne) {
  TqeScanSelectionHandlerComponentA box;
  box.BtnFinish->click();  // nothing set: nothing happens
  QObject* sender = nullptr;
  box.ScanSelectionFinishCallback = [&sender](QObject* s) { sender = s; };
  box.BtnFinish->click();
  // The callback is handed the button that was clicked, not the box.
  EXPECT_EQ(sender, box.BtnFinish);
  EXPECT_TRUE(box.BtnFinish->isEnabled());
}

TEST_F(SelectionHandlerBox, ReadsTheMainWindowsToolbar) {
  TvoSelectionHandlerForm bar;
  TvoSelectionHandlerComponentA box;
  box.SetToolbarForm(&bar);
  EXPECT_EQ(box.ToolbarForm(), &bar);
  bar.BtnOSelectionCircle->click();
  EXPECT_TRUE(bar.BtnOSelectionCircle->isChecked());
  // The bar is clicked first and the box told afterwards, because the box goes by whether the
  // named button is down. The same name enables the length edit for the square below and disables
  // it once the button is up.
  box.SelectionToolbarClick("BtnOSelectionCircle");
  EXPECT_TRUE(box.EditRadius->isEnabled());
  EXPECT_TRUE(box.ComboEffect->isEnabled());
  // One tool at a time; clicked again, a tool comes up.
  bar.BtnOSelectionSquare->click();
  EXPECT_FALSE(bar.BtnOSelectionCircle->isChecked());
  box.SelectionToolbarClick("BtnOSelectionSquare");
  EXPECT_FALSE(box.EditRadius->isEnabled());
  EXPECT_TRUE(box.EditLength->isEnabled());
  bar.BtnOSelectionSquare->click();
  EXPECT_FALSE(bar.BtnOSelectionSquare->isChecked());
  box.SelectionToolbarClick("BtnOSelectionSquare");
  EXPECT_FALSE(box.EditLength->isEnabled());
  // The action buttons never stay down.
  bar.BtnOSelectionSelectAll->click();
  EXPECT_FALSE(bar.BtnOSelectionSelectAll->isChecked());
}

TEST_F(SelectionHandlerBox, TheUsersListChoiceEditsAndDeleteReachTheCore) {
  TSysModel input, output;
  selfix::FillGrid(input);
  TvoSelectionHandlerComponentA box;
  box.SetIModel(&input);
  box.SetOModel(&output);
  // Everything is selected first, so that the unselecting circle has facets to take away. It
  // becomes the first of the two list entries.
  box.ToolbarButtonClick(TSelectionTool::SelectAll);
  TssaViewState view{};
  box.SelectionComponent().MarkCircle(/*Unselect=*/true, {0, 0, 5}, {0, 0, -1}, 2.0f, 0, view, ssase_ThroughAll,
                                      ssaef_Facets);
  // The circle was marked in the core directly, without the user's path, so the rebuild is called
  // by hand before the list and the output are read.
  box.RebuildSelection();
  ASSERT_EQ(box.ListBox->count(), 2);
  EXPECT_EQ(box.ListBox->item(1)->text(), "Circle Off");
  // The count with radius 2 is kept as the mark to compare the edited circle with.
  const int marked = selfix::SelectedFacets(output);

  box.ListBox->item(1)->setSelected(true);
  EXPECT_TRUE(box.EditRadius->isEnabled());
  EXPECT_NEAR(static_cast<double>(box.EditRadius->GetValue()), 2.0, 1e-6);
  EXPECT_TRUE(box.ComboEffect->isEnabled());
  box.EditRadius->SetValue(3.0);
  // SetValue followed by ChangeValue stands for a value entered by the user, after which the list
  // waits to be applied.
  box.EditRadius->ChangeValue();
  EXPECT_TRUE(box.BtnApply->isEnabled());
  box.BtnApply->click();
  EXPECT_FALSE(box.BtnApply->isEnabled());
  // A circle that unselects takes more away when it grows from 2 to 3, so fewer facets stay
  // selected.
  EXPECT_LT(selfix::SelectedFacets(output), marked);

  // The key acts on the selected row, the circle, and leaves the entry that selects all. The
  // output is then out of step, so Apply is enabled again.
  PressKey(box.ListBox, Qt::Key_Delete);
  EXPECT_EQ(box.ListBox->count(), 1);
  EXPECT_TRUE(box.BtnApply->isEnabled());
  box.BtnClear->click();
  EXPECT_EQ(box.ListBox->count(), 0);
  EXPECT_FALSE(box.BtnClear->isEnabled());
  // Clearing reaches the output at once, with no click on Apply.
  EXPECT_EQ(selfix::SelectedFacets(output), 0);
}

TEST_F(SelectionHandlerBox, ALanguageRefreshKeepsTheComboOnItsEffect) {
  TvoSelectionHandlerComponentA box;
  box.SetShowEffectBox(false);
  TvoMultiLanguageSupport store;
  box.MultiLanguageSupport(store);
  // The refresh must replace the entries, not append to them, and must restore the index, which Qt
  // sets to -1 when a combo is cleared.
  EXPECT_EQ(box.ComboEffect->count(), 4);
  EXPECT_EQ(box.ComboEffect->currentIndex(), 0);
  box.ExtractMultiLanguageSupport(store, "");
  // The second argument differs from the expected word, so a pass means the text was found in the
  // store.
  EXPECT_EQ(store.Translate("Mordana_SelectionHandlerComponent_strVolume", "?"), "Volume");
}

}  // namespace
