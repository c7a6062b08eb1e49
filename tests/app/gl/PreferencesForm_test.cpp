// The preferences window on the X server with a real document: what acts at
// once and what waits for Apply, the scroll bars' scales, the sorting
// controls, the lights of a lit sphere, the background on Apply, the values
// in the settings file after quitting, and an open older form told the new
// user level.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "app/MordanaSettingsFile.h"
#include "app/gl/MainFormFixture.h"
#include "app/qt/MordanaLanguageSupportFormUnit.h"
#include "app/qt/PreferencesFormUnit.h"
#include "features/qt/FeatureFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voToolbar97.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

using PreferencesTest = TMainFormFixture;

// An older form that notes what the preferences tell it.
class TUserLevelForm : public TFeatureForm {
 public:
  using TFeatureForm::TFeatureForm;
  void UpdateForUserLevel(int32_t level) override { Levels.push_back(level); }
  // Each call is noted in order, the false ones too, so {false, true} means the panel was hidden
  // and then shown, while an empty list means the form was not told at all.
  void ShowEditionPanel(bool show) override { Panels.push_back(show); }
  std::vector<int32_t> Levels;
  std::vector<bool> Panels;
};

// The button is picked by its place among the group's radio buttons, counted from 0. The index
// must exist, as at() does not accept one out of range.
QAbstractButton* Radio(QWidget* group, int index) { return group->findChildren<QRadioButton*>().at(index); }

// Marks the view as out of date and lets events run for up to 50 ms before the frame is read back,
// so that two pictures compared by a test differ by the setting changed between them and not by a
// drawing left over.
QImage Picture(TAssyFormWindow* window) {
  window->Document().InvalidateView();
  window->GLWin->update();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return window->GLWin->grabFramebuffer();
}

}  // namespace

TEST_F(PreferencesTest, ShowingTakesTheRecordsAndTheBarsActAtOnce) {
  TMordanaMainForm& f = MakeForm();
  TGlobalBaseProperty& base = GlobalBaseProperty();
  // Set before the window is shown, since showing it is what fills the controls from the records.
  base.LightAmbient = 0.25f;
  base.MaterialShininess = 100.0f;
  GlobalMordanaProperty().SortInterval = 400;
  TPreferencesForm prefs(&f);
  prefs.show();
  EXPECT_EQ(prefs.windowTitle().toStdString(), "Preferences ...");
  EXPECT_FALSE(prefs.isModal());
  EXPECT_EQ(prefs.PageControl1->currentWidget(), prefs.TabSheetGraphics);
  EXPECT_EQ(prefs.ScrollBarLightAmbient->value(), 25);
  // The shine bar's 0 to 100 stands for a shininess of 0 to 128: 100 / 128 * 100 = 78.1, cut to
  // 78. Read back, 78 would give 99.84, so the check below that the record still holds 100 shows
  // that filling the bar did not write to it.
  EXPECT_EQ(prefs.ScrollBarMaterialShine->value(), 78);
  EXPECT_EQ(prefs.ScrollBarLightAmbient->maximum(), 100);
  EXPECT_EQ(prefs.EditSortTrianglesInterval->GetValue(), 400);
  // Showing changed nothing.
  EXPECT_EQ(base.MaterialShininess, 100.0f);

  // The same scale the other way: 50 / 100 * 128 = 64.
  prefs.ScrollBarMaterialShine->setValue(50);
  EXPECT_FLOAT_EQ(base.MaterialShininess, 64.0f);
  prefs.ScrollBarLightDiffuse->setValue(40);
  EXPECT_FLOAT_EQ(base.LightDiffuse, 0.4f);
}

TEST_F(PreferencesTest, TheUserLevelActsAtOnceAndColoursWaitForApply) {
  TMordanaMainForm& f = MakeForm();
  TGlobalBaseProperty& base = GlobalBaseProperty();
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  // Starts at level 0 so that choosing index 1 below is a real change; a combo box sends no change
  // signal when its index stays the same.
  app.UserLevel = 0;
  // This is a copy, while base refers to the live record, so the colours from before the edits
  // stay at hand for the comparisons after Cancel.
  const TGlobalBaseProperty before = base;
  TPreferencesForm prefs(&f);
  prefs.show();
  prefs.ComboBoxUserLevel->setCurrentIndex(1);
  EXPECT_EQ(app.UserLevel, 1);
  prefs.DefaultBtn->click();
  EXPECT_EQ(prefs.BackGroundColorShape->GetColor(), 0xFFC0C0);
  // The patch shows its colour (red in the low byte).
  prefs.PageControl1->setCurrentWidget(prefs.TabSheetColors);
  // Lets the tab just brought to the front be laid out and painted before the patch is grabbed.
  QCoreApplication::processEvents();
  const QImage patch = prefs.BackGroundColorShape->grab().toImage();
  // The record's 0xFFC0C0 has blue FF in the high byte, then green C0 and red C0, so as red,
  // green, blue it reads C0, C0, FF.
  EXPECT_EQ(patch.pixelColor(patch.width() / 2, patch.height() / 2), QColor(0xC0, 0xC0, 0xFF));
  // A folder named by WB_SHOT_DIR gets a picture of each tab, to be looked at.
  if (const char* shots = std::getenv("WB_SHOT_DIR"))
    for (int i = 0; i < prefs.PageControl1->count(); ++i) {
      prefs.PageControl1->setCurrentIndex(i);
      QCoreApplication::processEvents();
      prefs.grab().save(QDir(shots).filePath(QStringLiteral("preferences-%1.png").arg(i)));
    }
  // Turned to the opposite of the record, so that a Cancel that stored the box would be noticed.
  prefs.CheckBoxAutoRebuild->setChecked(!app.AutoRebuild);
  prefs.CancelBtn->click();
  EXPECT_TRUE(prefs.isHidden());
  // Cancel does not take the level back, because the choice was written to the record the moment
  // it was made.
  EXPECT_EQ(app.UserLevel, 1);
  EXPECT_EQ(base.BackgroundColour, before.BackgroundColour);
  EXPECT_EQ(base.TrianglesColour, before.TrianglesColour);
  EXPECT_EQ(base.ShadowColour, before.ShadowColour);
  EXPECT_EQ(app.AutoRebuild, savedApp.AutoRebuild);

  // Showing again refills the patches from the records.
  prefs.show();
  EXPECT_EQ(prefs.BackGroundColorShape->GetColor(), before.BackgroundColour);
  EXPECT_EQ(prefs.ComboBoxUserLevel->currentIndex(), 1);
  prefs.DefaultBtn->click();
  // The same defaults that Cancel dropped above are now stored.
  prefs.OKBtn->click();
  EXPECT_TRUE(prefs.isHidden());
  EXPECT_EQ(base.BackgroundColour, 0xFFC0C0);
  EXPECT_EQ(base.TrianglesColour, 0x707070);
}

TEST_F(PreferencesTest, SortingControlsFollowTheSortBox) {
  TMordanaMainForm& f = MakeForm();
  TPreferencesForm prefs(&f);
  prefs.show();
  struct TCase {
    bool Sort, RealTime, RealTimeEnabled, IntervalEnabled;
  };
  // The four rows cover each pairing of the two boxes. The real-time box is enabled exactly when
  // sorting is on, and the interval only when sorting is on and real time is off, as in the third
  // row.
  const TCase cases[] = {
      {false, false, false, false}, {false, true, false, false}, {true, false, true, true}, {true, true, true, false}};
  for (const TCase& c : cases) {
    // Numbers the row in a failure message from 0 to 3; sorting on with real time off gives 2.
    SCOPED_TRACE(c.Sort * 2 + c.RealTime);
    prefs.ChBoxSortTrianglesRealTime->setChecked(c.RealTime);
    // setChecked does not send the clicked signal, so the handler is called by hand. A click would
    // not do for this box, since click() has no effect on a disabled button and the box is
    // disabled while sorting is off.
    prefs.ChBoxSortTrianglesRealTimeClick();
    // click() toggles, so it is used only when the box does not yet have the wanted state.
    if (prefs.ChBoxSortTriangles->isChecked() != c.Sort) prefs.ChBoxSortTriangles->click();
    EXPECT_EQ(prefs.ChBoxSortTrianglesRealTime->isEnabled(), c.RealTimeEnabled);
    EXPECT_EQ(prefs.EditSortTrianglesInterval->isEnabled(), c.IntervalEnabled);
  }
}

TEST_F(PreferencesTest, LightsChangeTheLitSphereAtOnceAndApplyTheBackground) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.OpenModelFile(WriteSphere("ball.stl"));
  TAssyFormWindow* window = f.ActiveDocument();
  ASSERT_NE(window, nullptr);
  WaitForView(window);
  TGlobalBaseProperty& base = GlobalBaseProperty();
  // Fixed starting values, so that both radio buttons clicked below make a real change.
  base.TwoSidedLighting = tsl_NONE;
  base.LightingType = lt_POINT;
  TPreferencesForm prefs(&f);
  prefs.show();
  // Writing to the records alone does not reach the view, so its lights are set up by hand. No
  // repaint is asked for, as Picture draws anyway.
  window->Document().GetView()->SetupLighting(0, /*DoRepaint=*/false);
  const QImage point = Picture(window);
  Radio(prefs.RadioGroupLightingType, 0)->click();
  EXPECT_EQ(base.LightingType, lt_DIRECTIONAL);
  const QImage cad = Picture(window);
  EXPECT_NE(point, cad) << "the directional lights light the sphere otherwise";
  // The light bars count with the symmetric lights.
  Radio(prefs.RadioGroupTwoSidedLighting, 2)->click();
  EXPECT_EQ(base.TwoSidedLighting, tsl_SYMMETRIC_LIGHT);
  const QImage before = Picture(window);
  // Moves the bar by at least 40 steps from wherever it stands, so the change is large enough to
  // show: from 25 it goes to 90, from 51 down to 10.
  prefs.ScrollBarLightAmbient->setValue(prefs.ScrollBarLightAmbient->value() > 50 ? 10 : 90);
  EXPECT_NE(Picture(window), before) << "the ambient light acts at once";

  // The background waits for Apply.
  prefs.RunColorDialog = [](TColor) -> std::optional<TColor> { return 0x0000FF; };
  // The colour dialog set above answers at once, so no window waits for a user. Its 0x0000FF has
  // red in the low byte, which is why the pixel expected after Apply is QColor(255, 0, 0).
  prefs.BackGroundColorShapeMouseDown(prefs.BackGroundColorShape);
  EXPECT_EQ(prefs.BackGroundColorShape->GetColor(), 0x0000FF);
  // A pixel close to the corner lies outside the sphere and shows the background.
  EXPECT_NE(Picture(window).pixelColor(2, 2), QColor(255, 0, 0));
  prefs.ApplyBtn->click();
  EXPECT_EQ(Picture(window).pixelColor(2, 2), QColor(255, 0, 0));
  prefs.hide();
  window->Document().SetActiveFeatureForm(nullptr);
}

TEST_F(PreferencesTest, AppliedValuesAreInTheSettingsFileAfterQuitting) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  TPreferencesForm prefs(&f);
  prefs.show();
  // Default is pressed first, so that it cannot undo the choices made after it.
  prefs.DefaultBtn->click();
  prefs.ComboBoxExpansionState->setCurrentIndex(2);
  prefs.CheckBoxAutoRebuild->setChecked(false);
  Radio(prefs.RadioGroupLightingType, 0)->click();
  prefs.OKBtn->click();
  // The settings are written on quitting, so the window has to close before the file is read.
  ASSERT_TRUE(f.close());
  // Binary mode keeps each "\r\n" as it stands in the file, which the lines searched for below
  // rely on.
  std::ifstream in(UserSettingsFileName(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string settings = text.str();
  // Each line is searched for with its line end, so that a longer value does not pass: "=2" alone
  // would also be found in "=20".
  for (const std::string& line : {"#11 BACKGROUND COLOR =" + ColourToSettingsText(0xFFC0C0) + "\r\n",
                                  std::string("#21 AUTO REBUILD =False\r\n"), std::string("#24 EXPANSION STATE =2\r\n"),
                                  std::string("#71 Lighting type (lt_POINT, lt_DIRECTIONAL) =lt_DIRECTIONAL\r\n")})
    EXPECT_NE(settings.find(line), std::string::npos) << line << settings;
}

TEST_F(PreferencesTest, AnOpenOlderFormIsToldTheUserLevelByItsKind) {
  TMordanaMainForm& f = MakeForm();
  f.OpenDocument(/*loadDefaultTree=*/false);
  TAssyForm& doc = f.ActiveDocument()->Document();
  TUserLevelForm editor;
  doc.SetActiveFeatureForm(&editor);
  TPreferencesForm prefs(&f);
  prefs.show();
  struct TCase {
    TAssyFeature Kind;
    uint8_t Edition;
    std::vector<int32_t> Levels;
    std::vector<bool> Panels;
  };
  // One editor object plays each kind in turn. Some kinds are told the level itself, 1 and then 0.
  // Others are told to hide their panel at level 1 and show it at level 0, but this hangs on the
  // edition: the fillet is told in edition 1 and not in edition 0. The last kind is told nothing.
  const TCase cases[] = {{afOTransform, 0, {1, 0}, {}},      {afOAddMaterial, 4, {1, 0}, {}},
                         {afOFillet, 1, {}, {false, true}},  {afOFillet, 0, {}, {}},
                         {afOMilling, 5, {}, {false, true}}, {afOSmooth, 1, {}, {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(AssyFeatureName(c.Kind));
    // The editor is shared by all rows, so its notes from the row before are dropped first.
    editor.Levels.clear();
    editor.Panels.clear();
    doc.SetActiveFeatureFormType(c.Kind);
    GlobalMordanaProperty().Edition = c.Edition;
    prefs.ComboBoxUserLevel->setCurrentIndex(1);
    // Ending each row at index 0 makes the next row's step to 1 a change again, so each row sees
    // two changes.
    prefs.ComboBoxUserLevel->setCurrentIndex(0);
    EXPECT_EQ(editor.Levels, c.Levels);
    EXPECT_EQ(editor.Panels, c.Panels);
  }
  // The editor is a local object that is destroyed before the document, so the document must let
  // go of it here.
  doc.SetActiveFeatureForm(nullptr);
}

TEST_F(PreferencesTest, TheFileMenuAndThePrefButtonOpenTheWindows) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  TPreferencesForm prefs(&f);
  // The button and the menu item open the window this global pointer names. It points to a local
  // object and is therefore set back to null before the test ends.
  PreferencesForm = &prefs;
  ASSERT_TRUE(f.Preferences1->isVisible());
  EXPECT_TRUE(f.LanguageSupport1->isVisible());
  EXPECT_TRUE(f.BtnPreferences->isVisible());
  EXPECT_EQ(f.BtnPreferences->GetCaption(), "Pref");
  f.BtnPreferences->click();
  EXPECT_TRUE(prefs.isVisible());
  EXPECT_FALSE(prefs.isModal());
  // Hidden again so that the menu item has to show the window itself.
  prefs.hide();
  f.Preferences1->trigger();
  EXPECT_TRUE(prefs.isVisible());
  PreferencesForm = nullptr;

  // The language-support window is modal: it is closed again from within.
  GlobalMordanaProperty().UserLevel = 0;
  bool wasModal = false;
  // The trigger below does not return while the modal window is open, so the closing is arranged
  // beforehand. The timer fires inside the modal window's own event loop, notes its state while it
  // is still visible and then rejects it; without this the test would hang.
  QTimer::singleShot(50, [&] {
    wasModal = f.LanguageSupportForm->isVisible() && f.LanguageSupportForm->isModal();
    f.LanguageSupportForm->reject();
  });
  f.LanguageSupport1->trigger();
  EXPECT_TRUE(wasModal);
  EXPECT_EQ(f.LanguageSupportForm->height(), 67);
}
