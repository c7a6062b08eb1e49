// The material selection's lists filled from the catalogue by the order:
// the model an order without one gets, the faceplate systems by telecoil
// and ear side, inactive items only for an order that uses them, the right
// click that steps a list, and the optional components' check marks (those
// proposed on checked only when they come with a change, mandatory ones
// locked). The form's picture is saved among the test output.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "tests/hearing/qt/SelectMaterialsFixtures.h"
#include "tests/support/TestPaths.h"
#include "view/qt/voCheckTreeView.h"

namespace {

class SelectMaterialsForm : public selectfix::TSelectMaterialsTest {
 protected:
  // Finds the node through the catalogue item that it carries as data; null means that the part is
  // not listed now. Look the node up again after each change, since a node can go and come back.
  TvoCheckTreeViewNode* NodeOf(const std::string& id) const {
    return form->TreeViewOptionalComponents->FindNodeByData(form->MaterialsFile->GetOptionalComponents()->Find(id));
  }
};

// Of C1's models M1 and M2 are active, so the last one is M2. This is the rule of the update; the
// category's change handler picks the first model instead, as the right-click test shows.
TEST_F(SelectMaterialsForm, AnOrderWithoutAModelGetsTheLastActiveModelOfTheFirstCategoryAndKeepsIt) {
  form->Ear->HAidTypeID.clear();
  form->PerformUpdate(false);
  EXPECT_EQ(form->Ear->HAidTypeID, "M2");
  EXPECT_EQ(form->ComboBoxCategory->currentText().toStdString(), "Custom");
  EXPECT_EQ(Entries(form->ComboBoxModel), (std::vector<std::string>{"Model M1", "Model M2"}))
      << "the inactive M3 and the other category's M4 are not offered";
  EXPECT_EQ(form->ComboBoxModel->currentText().toStdString(), "Model M2");
  // Called directly with the category unchanged. If the handler chose anew here, the order would
  // fall back to M1.
  form->ComboBoxCategoryChange();
  EXPECT_EQ(form->Ear->HAidTypeID, "M2") << "the same category again keeps the model";
}

TEST_F(SelectMaterialsForm, FaceplateSystemsFollowTheTelecoilChoiceAndTheEarSide) {
  struct TCase {
    TYesNoBoth Telecoil;
    TEarSide Side;
    std::vector<std::string> Systems;
  };
  // The telecoil choice and the side both have to fit. For the right ear FSL is missing even with
  // ynb_Both, and only the last case, which differs from the third in the side alone, brings it
  // in.
  const TCase cases[] = {
      {ynb_No, esRight, {"System one"}},
      {ynb_Yes, esRight, {"System FST"}},
      {ynb_Both, esRight, {"System one", "System FST"}},
      {ynb_Both, esLeft, {"System one", "System FST", "System FSL"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Telecoil) + " side " + std::to_string(c.Side));
    form->Ear->IntegratedTelecoil = c.Telecoil;
    form->Ear->Side = c.Side;
    // Put back in every turn, because the ynb_Yes case does not list FS1 and so leaves FST in the
    // order.
    form->Ear->ElectronicsID = "FS1";
    form->PerformUpdate(false);
    EXPECT_EQ(Entries(form->ComboBoxFaceplateSystem), c.Systems);
    // A system the order may not have is replaced by the first listed.
    EXPECT_EQ(form->Ear->ElectronicsID, form->ChosenItem(form->ComboBoxFaceplateSystem)->ID);
  }
}

TEST_F(SelectMaterialsForm, AnInactiveTransducerIsOfferedOnlyToAnOrderUsingIt) {
  for (const char* phone : {"R1", "R9"}) {
    SCOPED_TRACE(phone);
    form->Ear->PhoneID = phone;
    form->PerformUpdate(false);
    std::vector<std::string> expected{"[NONE]", "Receiver one"};
    // R9 comes last because the list keeps the catalogue's order. The R1 turn shows the other half
    // of the rule: there R9 is not offered.
    if (std::string(phone) == "R9") expected.push_back("Old receiver");
    EXPECT_EQ(Entries(form->ComboBoxTransducer), expected);
    EXPECT_EQ(form->ChosenItem(form->ComboBoxTransducer)->ID, phone);
  }
  // An order naming a receiver the catalogue lacks gets the first listed.
  form->Ear->PhoneID = "GONE";
  form->PerformUpdate(false);
  EXPECT_EQ(form->Ear->PhoneID, "R1");
  // Index 0 is the entry "[NONE]", so the replacement is the first real receiver and not the empty
  // choice.
  EXPECT_EQ(form->ComboBoxTransducer->currentIndex(), 1);
}

TEST_F(SelectMaterialsForm, ARightClickOnTheOnlyCategoryReselectsItAndRunsItsChange) {
  // Index 1 is C2, so only C1 with its models M1 and M2 is left.
  form->MaterialsFile->GetCategories()->Delete(1);
  form->PerformUpdate(false);
  ASSERT_EQ(form->ComboBoxCategory->count(), 1);
  // Without a model the change handler takes the category's first model.
  form->Ear->HAidTypeID.clear();
  // With a single entry the index cannot move, so the model filled into the cleared order is the
  // proof that the change handler ran.
  form->ComboBoxCategoryContextPopup(form->ComboBoxCategory);
  EXPECT_EQ(form->ComboBoxCategory->currentIndex(), 0);
  EXPECT_EQ(form->Ear->HAidTypeID, "M1");
  // On a longer list the click steps on, and round after the last.
  form->ComboBoxCategoryContextPopup(form->ComboBoxModel);
  EXPECT_EQ(form->Ear->HAidTypeID, "M2");
  form->ComboBoxCategoryContextPopup(form->ComboBoxModel);
  EXPECT_EQ(form->Ear->HAidTypeID, "M1");
}

TEST_F(SelectMaterialsForm, ComponentsProposedOnAreCheckedOnlyWhenTheyComeWithAChange) {
  // Only ON is restricted, to M2, so a change of model can take it away and bring it back while
  // the other two stay listed.
  TOptionalComponent* on = AddOptional("ON", oct_Telecoil, csOptionalOn);
  on->GetRestriction()->SetCategory(hircModel);
  on->GetRestriction()->AddID("M2");
  AddOptional("OFF", oct_Telecoil, csOptionalOff);
  AddOptional("MUST", oct_Amplifier, csMandatory);

  form->Ear->HAidTypeID = "M2";
  form->PerformUpdate(false);
  ASSERT_NE(NodeOf("ON"), nullptr);
  // The first fill shows the order as it stands, and the order does not contain ON. Checking it
  // here would add a part nobody chose.
  EXPECT_FALSE(NodeOf("ON")->GetChecked()) << "first filled for an order without it";
  EXPECT_FALSE(NodeOf("OFF")->GetChecked());
  EXPECT_TRUE(NodeOf("MUST")->GetChecked());
  // The groups by type, the lower type first.
  ASSERT_EQ(form->TreeViewOptionalComponents->topLevelItemCount(), 2);
  EXPECT_EQ(form->TreeViewOptionalComponents->topLevelItem(0), form->GroupNodes[oct_Amplifier]);
  EXPECT_EQ(form->TreeViewOptionalComponents->topLevelItem(1), form->GroupNodes[oct_Telecoil]);

  // Away to M1 (the component goes) and back: it comes with the change.
  form->ComboBoxModel->setCurrentIndex(0);
  form->ComboBoxModelChange();
  EXPECT_EQ(NodeOf("ON"), nullptr);
  form->ComboBoxModel->setCurrentIndex(1);
  form->ComboBoxModelChange();
  ASSERT_NE(NodeOf("ON"), nullptr);
  EXPECT_TRUE(NodeOf("ON")->GetChecked());
  EXPECT_FALSE(NodeOf("OFF")->GetChecked()) << "a node already there keeps its mark";

  // The mandatory one cannot be unchecked, neither alone nor with its group.
  form->TreeViewOptionalComponents->ToggleNode(NodeOf("MUST"));
  EXPECT_TRUE(NodeOf("MUST")->GetChecked());
  // Unchecking the group with its children takes another path than toggling the single node, so
  // the lock has to hold on both.
  form->TreeViewOptionalComponents->UncheckNode(form->GroupNodes[oct_Amplifier], true);
  EXPECT_TRUE(NodeOf("MUST")->GetChecked());
  // Carries the marks of the tree over into the form's OptionalComponents, which is read next.
  form->TreeViewOptionalComponentsClick();
  std::vector<std::string> chosen;
  for (int32_t i = 0; i < form->OptionalComponents->Count(); ++i)
    chosen.push_back(form->OptionalComponents->GetItem(i)->OptionalComponentID);
  // The result follows the tree and not the catalogue: ON was added first, but MUST lies in the
  // amplifier group, which comes before the telecoil group.
  EXPECT_EQ(chosen, (std::vector<std::string>{"MUST", "ON"}));
}

TEST_F(SelectMaterialsForm, TheFilledFormIsSavedAsAPicture) {
  AddOptional("MUST", oct_Amplifier, csMandatory);
  AddOptional("OFF", oct_Telecoil, csOptionalOff);
  form->Journal->Comments = "Please vent wide";
  form->Clinic->Comments = "Patient prefers beige";
  // PerformUpdate is not called in this test; the expected model and comment have to be there once
  // the form is shown and the pending events have run. The comments are therefore set before.
  form->show();
  QApplication::processEvents();
  EXPECT_EQ(form->width(), 659);
  EXPECT_EQ(form->height(), 494);
  EXPECT_EQ(form->windowTitle().toStdString(), "Select Materials");
  EXPECT_EQ(form->ComboBoxModel->currentText().toStdString(), "Model M1");
  EXPECT_EQ(form->MemoComments->toPlainText().toStdString(), "Please vent wide");
  const QImage shot = form->grab().toImage();
  QDir().mkpath(testsupport::TestOutputDir());
  EXPECT_TRUE(shot.save(QString(testsupport::TestOutputDir()) + "/SelectMaterialsForm.png"));
  // The mandatory part's row carries the tick of the checked picture.
  ASSERT_EQ(form->TreeViewOptionalComponents->Images().size(), 3u);
  // The pictures are loaded from the folder that SetUp names while it builds the form, so a null
  // picture points to that lookup.
  EXPECT_FALSE(form->TreeViewOptionalComponents->Images()[1].isNull());
  // Counts the clearly green pixels in the node's row. Green has to exceed both red and blue by
  // more than 40: (60, 160, 70) counts, a grey (200, 200, 200) does not, so text and background
  // stay out.
  const auto greenIn = [&](TvoCheckTreeViewNode* node) {
    TvoCheckTreeView* tree = form->TreeViewOptionalComponents;
    // The row's rectangle is relative to the tree's viewport, while the picture is of the whole
    // form, so it is moved by the viewport's place in the form. Using the result as pixel
    // positions assumes a device pixel ratio of 1.
    const QRect row = tree->visualItemRect(node).translated(tree->viewport()->mapTo(form.get(), QPoint(0, 0)));
    int green = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
      for (int x = row.left(); x <= row.right(); ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (c.green() > c.red() + 40 && c.green() > c.blue() + 40) ++green;
      }
    return green;
  };
  EXPECT_GT(greenIn(NodeOf("MUST")), 3) << "the checked part shows its tick";
  EXPECT_EQ(greenIn(NodeOf("OFF")), 0) << "the unchecked part shows none";
  // The OK button is drawn where it lies, apart from the form's ground.
  const QPoint ok = form->btnUpdate->geometry().center();
  // The second point lies one button width to the left of the centre, so half a width outside the
  // button: with a width of 80 it is 40 pixels beyond the left edge.
  EXPECT_NE(shot.pixelColor(ok), shot.pixelColor(ok - QPoint(form->btnUpdate->width(), 0)));
  form->hide();
}

TEST_F(SelectMaterialsForm, APartProposedOnComesCheckedWithANewSizeOrSystem) {
  struct TCase {
    const char* Name;
    THearingInstrumentRestrictionCategory Category;
    const char* ID;
    bool Size;
  };
  const TCase cases[] = {
      {"size", hircSize, "S2", true},
      {"faceplate system", hircFaceplateSystem, "FST", false},
  };
  TOptionalComponent* on = AddOptional("ON", oct_Telecoil, csOptionalOn);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The one part serves both cases, so the IDs of the case before are cleared; AddID adds to
    // those already there.
    on->GetRestriction()->ClearIDs();
    on->GetRestriction()->SetCategory(c.Category);
    on->GetRestriction()->AddID(c.ID);
    // Both fields go back to values that do not fit the restriction. The update then leaves ON
    // out, and only the choice made below can bring it in.
    form->Ear->HAidSizeID = "S1";
    form->Ear->ElectronicsID = "FS1";
    form->PerformUpdate(false);
    ASSERT_EQ(NodeOf("ON"), nullptr);
    if (c.Size) {
      form->ComboBoxSize->setCurrentIndex(1);
      form->ComboBoxSizeChange();
    } else {
      // Index 1 is FST, because the order is for the right ear and FSL is therefore not listed.
      form->ComboBoxFaceplateSystem->setCurrentIndex(1);
      form->ComboBoxFaceplateSystemChange();
    }
    ASSERT_NE(NodeOf("ON"), nullptr);
    EXPECT_TRUE(NodeOf("ON")->GetChecked());
  }
}

TEST_F(SelectMaterialsForm, TheShellTagIsTheEndOfTheOrderFileName) {
  TjaOstravaCustomization customization;
  form->Customization = &customization;
  struct TCase {
    int32_t Count;
    const char* File;
    const char* Tag;
  };
  // The name without folder and extension is AB12345, seven characters. A count of 4 takes the
  // last four, 2345; 9 is more than there are and gives the whole name; 0 gives the default.
  const TCase cases[] = {
      {0, "/orders/AB12345.xml", "default"},
      {4, "/orders/AB12345.xml", "2345"},
      {9, "/orders/AB12345.xml", "AB12345"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    customization.GetIDTagSettings()->SetNOCharFromEOFileName(c.Count);
    EXPECT_EQ(form->ShellTagFromFileName(c.File, "default"), c.Tag);
  }
  // Covers the form without a customization and also detaches the local object, which is destroyed
  // at the end of this test while the form lives on until TearDown.
  form->Customization = nullptr;
  EXPECT_EQ(form->ShellTagFromFileName("/orders/AB12345.xml", "default"), "default");
}

TEST_F(SelectMaterialsForm, AllowChangesLocksTheChoicesButNotTheLoftTelecoilAndMandrel) {
  form->PerformUpdate(false);
  form->CheckBoxAllowChanges->setChecked(false);
  // In Qt setChecked does not emit clicked, so the handler is called by hand after each change of
  // the box.
  form->CheckBoxAllowChangesClick();
  // The element type is spelled out because the widgets have different classes, from which no
  // common type could be deduced. The object name in the message tells which widget failed.
  for (QWidget* w : std::initializer_list<QWidget*>{form->ComboBoxCategory, form->ComboBoxModel, form->ComboBoxSize,
                                                    form->ComboBoxFaceplateSystem, form->ComboBoxTransducer,
                                                    form->ComboBoxWaxGuard, form->ComboBoxVent,
                                                    form->TreeViewOptionalComponents, form->ChBoxIntegratedFaceplate})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (QWidget* w : std::initializer_list<QWidget*>{form->ComboBoxLoftMethod, form->ComboBoxIntegratedTelecoil,
                                                    form->CheckBoxUseMargins})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  form->CheckBoxAllowChanges->setChecked(true);
  form->CheckBoxAllowChangesClick();
  EXPECT_TRUE(form->ComboBoxModel->isEnabled());
}

}  // namespace
