// The choose-faceplate dialog: OK only after a pick, the first system when
// none was picked.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "production/qt/FreskoChooseFaceplateSystemFormUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"

namespace {

// Walks the dialog from no pick, where the first system is the answer and OK is off, to a pick
// that enables OK and accepts.
TEST(FreskoChooseFaceplateSystemForm, OkOnlyAfterAPickAndTheFirstWithout) {
  // Qt needs its application object before any widget is made.
  QtTestApp();
  const std::vector<std::string> systems = {"Plate A", "Plate B", "Plate C", "Plate D"};
  TFreskoChooseFaceplateSystemForm form(systems);
  EXPECT_EQ(form.windowTitle().toStdString(), "Choose Faceplate System");
  EXPECT_EQ(form.ComboBoxFaceplateSystem->count(), 4);
  EXPECT_FALSE(form.BtnOK->isEnabled());
  EXPECT_EQ(form.SelectedSystem(), "Plate A") << "none picked";
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  // Without this flag the title bar offers no close button.
  EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
  form.show();
  editfix::SaveShot(form, "choose-faceplate-system.png");
  form.ComboBoxFaceplateSystem->setCurrentIndex(2);
  EXPECT_TRUE(form.BtnOK->isEnabled());
  EXPECT_EQ(form.SelectedSystem(), "Plate C");
  form.BtnOK->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // With no systems there is no first one to fall back on, so the answer is an empty text.
  EXPECT_TRUE(TFreskoChooseFaceplateSystemForm({}).SelectedSystem().empty());
}

}  // namespace
