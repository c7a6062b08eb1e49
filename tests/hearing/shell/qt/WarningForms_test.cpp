// The hearing-shell edition's warning dialogs: each shows its lines and
// pictures modally, is translated through the document and registers its
// keys there; the save-missing question answers true only for Ignore.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningElectronicsSplineFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingCavityWarningVentFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingMissingPlaneCutWarningFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSaveMissingWarningFormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarning2FormUnit.h"
#include "hearing/shell/qt/EKSkinModellingSplineCutErrorWarningFormUnit.h"
#include "hearing/shell/qt/OstravaCICVentWarningFormUnit.h"
#include "support/TempDir.h"
#include "tests/hearing/shell/qt/HearingShellDialogs.h"

namespace shelltest {
namespace {

// One dialog with a plain OK: Name labels the trace and the screenshot, and KeyPrefix gets the
// line number from 1 appended, so four lines under Ostrava_CVWarning_Label mean the keys
// Ostrava_CVWarning_Label1 to Ostrava_CVWarning_Label4.
struct TWarningCase {
  const char* Name;
  std::function<void(TAssemblyForm*)> Show;
  const char* KeyPrefix;
  std::vector<const char*> Lines;
  int Pictures;
};

// The lines are compared character for character with the labels, down to the space at the end of
// "preview buttons ", so a text changed in a dialog has to be changed here too. The save-missing
// dialog has other buttons and its own test.
const TWarningCase kWarnings[] = {
    {"CavityWarningVent",
     ShowCavityWarningVent,
     "Ostrava_CVWarning_Label",
     {"The placement of the vent has resulted in an", "error while modelling the hearing aid shell.",
      "Please return to the placement of the vent and", "ajust the position of the vent control points."},
     1},
    {"CICVentWarning",
     ShowCICVentWarning,
     "Ostrava_CICVentWarning_Label",
     {"The specified vent is too short to create the", "selected half inner vent.",
      "Please adjust the control points to create a", "longer vent."},
     1},
    {"CavityWarningElectronics",
     ShowCavityWarningElectronics,
     "Ostrava_CEWarning_Label",
     {"The placement of the electronics has resulted", "in an error while modelling the hearing aid shell.",
      "Please return to the placement of the electonics", "and ajust the position of the electronics."},
     1},
    {"CavityWarningElectronicsSpline",
     ShowCavityWarningElectronicsSpline,
     "Ostrava_CESWarning_Label",
     {"The placement of the electronics or spline cut has resulted",
      "in an error while modelling the hearing aid shell.",
      "Please return to the placement of the electonics or spline cut",
      "and ajust the position of the eletronics or spline cut."},
     2},
    {"SplineCutErrorWarning",
     ShowSplineCutErrorWarning,
     "Ostrava_SCEWarning_Label",
     {"The spline cut did not result in any sizing of the impression.",
      "Please make sure the nessesary spline(s) are set and can",
      "be traced. If in doubt, use the different preview buttons ", "present in the step."},
     1},
    {"SplineCutErrorWarning2",
     ShowSplineCutErrorWarning2,
     "Ostrava_SCE2Warning_Label",
     {"The spline cut is no longer valid due to changes in the input", "model or the placement of the electronics.",
      "Please update the spline cut."},
     1},
    {"MissingPlaneCutWarning",
     ShowMissingPlaneCutWarning,
     "Ostrava_MPCWaring_Label",
     {"No plane cut was specified. Please place three", "control points to define the plane cut."},
     1},
};

using WarningForms = HearingShellDialogTest;

// Runs Check on the modal dialog once it shows, then presses Button (null:
// closes it by the window's own close).
void OnModal(std::function<void(TEKSkinModellingWarningForm&)> check, const char* button) {
  // Has to be called before the dialog is shown. Showing blocks the test in the dialog's own event
  // loop, and the zero timer fires inside that loop. Check and button are copied into the timer;
  // what check itself captures by reference stays alive because the test waits in the show call.
  QTimer::singleShot(0, [=] {
    auto* form = dynamic_cast<TEKSkinModellingWarningForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr) << "no modal warning";
    // A fatal assertion inside check returns from check only, so the button is still pressed and
    // the show call comes back.
    check(*form);
    if (!button) {
      form->close();
    } else if (auto* b = form->findChild<QPushButton*>(QString::fromLatin1(button))) {
      b->click();
    } else {
      ADD_FAILURE() << "no button " << button;
      // Without this a wrong button name would leave the modal dialog open and the test hanging.
      form->reject();
    }
  });
}

}  // namespace

TEST_F(WarningForms, EachShowsItsLinesAndPicturesAndRegistersItsKeys) {
  shell.Translate("Ostrava_Common_OK", "&Gut");
  for (const TWarningCase& c : kWarnings) {
    SCOPED_TRACE(c.Name);
    // Stays false if the timer found no warning dialog, so a case cannot pass without its checks
    // having run.
    bool shown = false;
    OnModal(
        [&](TEKSkinModellingWarningForm& form) {
          shown = true;
          EXPECT_TRUE(form.isModal());
          EXPECT_EQ(form.windowTitle(), QStringLiteral("Warning"));
          EXPECT_EQ(form.BtnOK->text(), QStringLiteral("&Gut")) << "translated through the document";
          ASSERT_EQ(form.Labels.size(), c.Lines.size());
          for (size_t i = 0; i < c.Lines.size(); ++i) {
            EXPECT_EQ(form.Labels[i]->text().toStdString(), c.Lines[i]);
            EXPECT_FALSE(form.Labels[i]->visibleRegion().isEmpty()) << "line " << i + 1 << " in sight";
          }
          ASSERT_EQ(form.Images.size(), static_cast<size_t>(c.Pictures));
          for (QLabel* image : form.Images) EXPECT_EQ(image->pixmap().size(), QSize(200, 130));
          // The picture is drawn: its warning sign's red at the top right.
          const QImage shot = form.grab().toImage();
          // The point (178, 30) lies in the last image, 22 pixels from the right edge of its 200,
          // and is mapped to the form because the shot covers the whole form. High red with low
          // green tells the sign from a white ground, where green would be high too.
          const QPoint sign = form.Images.back()->mapTo(&form, QPoint(178, 30));
          EXPECT_GT(qRed(shot.pixel(sign)), 200);
          EXPECT_LT(qGreen(shot.pixel(sign)), 120);
          SaveShot(form, std::string("hearing-shell-") + c.Name + ".png");

          // The reset leaves only this form's keys to compare; the sets must match exactly, so a
          // surplus key fails as well. The OK translation is set again afterwards, as the next
          // case expects &Gut once more.
          shell.Store.Reset();
          document.RegisterFormTexts(&form, "");
          std::set<std::string> expected = {"Ostrava_Common_Warning", "Ostrava_Common_OK"};
          for (size_t i = 0; i < c.Lines.size(); ++i) expected.insert(c.KeyPrefix + std::to_string(i + 1));
          EXPECT_EQ(shell.Keys(), expected);
          shell.Translate("Ostrava_Common_OK", "&Gut");
        },
        "BtnOK");
    c.Show(&document);
    EXPECT_TRUE(shown);
  }
}

// The program folder is pointed at an empty directory for the warning with two pictures: it must
// still open with its four labels and both image places, the pixmaps being null.
TEST_F(WarningForms, AMissingPictureLeavesItsPlaceEmpty) {
  TTempDir empty;
  ::setenv("WB_PROGRAM_DIR", empty.Path().c_str(), 1);
  bool shown = false;
  OnModal(
      [&](TEKSkinModellingWarningForm& form) {
        shown = true;
        ASSERT_EQ(form.Images.size(), 2u);
        EXPECT_TRUE(form.Images[0]->pixmap().isNull());
        EXPECT_EQ(form.Labels.size(), 4u);
      },
      "BtnOK");
  // The null document shows that the dialog also opens with nothing to translate it.
  ShowCavityWarningElectronicsSpline(nullptr);
  EXPECT_TRUE(shown);
  // With the empty folder a right path finds nothing; once the folder is set back, the same
  // picture is found under another spelling, the backslashes being taken as separators.
  EXPECT_EQ(OstravaPictureFile("images\\Ostrava\\SaveMissingWarning.bmp"), "");
  ::setenv("WB_PROGRAM_DIR", testsupport::SourceDir(), 1);
  EXPECT_NE(OstravaPictureFile("images\\ostrava\\savemissingwarning.BMP"), "") << "letter case does not count";
  EXPECT_EQ(OstravaPictureFile("images\\Ostrava"), "") << "a folder is no picture";
}

TEST_F(WarningForms, SaveMissingAnswersTrueOnlyForIgnore) {
  struct TCase {
    // Null stands for closing the window itself, which must count as a refusal like Cancel.
    const char* Button;
    bool Expected;
  } cases[] = {{"BtnIgnore", true}, {"BtnCancel", false}, {nullptr, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button ? c.Button : "closed");
    OnModal(
        [&](TEKSkinModellingWarningForm& warning) {
          auto& form = dynamic_cast<TSaveMissingWarningForm&>(warning);
          EXPECT_EQ(form.BtnOK, nullptr);
          // Enter presses the default button in a Qt dialog, so a hasty key press cancels rather
          // than ignores.
          EXPECT_TRUE(form.BtnCancel->isDefault());
          EXPECT_EQ(form.BtnIgnore->text(), QStringLiteral("&Ignore"));
          ASSERT_EQ(form.Labels.size(), 4u);
          EXPECT_EQ(form.Labels[0]->text(), QStringLiteral("You have skiped one or more steps from the"));
          EXPECT_EQ(form.Labels[2]->text(), QStringLiteral("were no constructed:"));
          EXPECT_EQ(form.LabelList->text(), QStringLiteral("Vent\nTransducer exit"));
          // One run of the three is enough: the keys and the screenshot do not depend on which
          // button ends the dialog.
          if (c.Expected) {
            SaveShot(form, "hearing-shell-SaveMissingWarning.png");
            shell.Store.Reset();
            document.RegisterFormTexts(&form, "");
            // Three label keys for four labels, and neither the shared warning title nor the
            // shared OK key: this form has a caption and buttons of its own.
            EXPECT_EQ(shell.Keys(), (std::set<std::string>{
                                        "Ostrava_SaveMissingWaring_Caption", "Ostrava_SaveMissingWaring_Label1",
                                        "Ostrava_SaveMissingWaring_Label2", "Ostrava_SaveMissingWaring_Label3",
                                        "Ostrava_SaveMissingWaring_BtnCancel", "Ostrava_SaveMissingWaring_BtnIgnore"}));
          }
        },
        c.Button);
    EXPECT_EQ(ShowSaveMissingWarning("Vent\nTransducer exit", &document), c.Expected);
  }
}

}  // namespace shelltest
