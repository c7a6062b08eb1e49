// The teeth setup node, its tooth editor and the teeth measure node without
// a view: picks straight down onto an arch of eight boxes side by side (tops
// at z = 4, x from -16 to 16, y from -3 to 3), the editor's tour, the
// glyphs, the measure's total and tube, the tree-file records.

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/ImageHelpersUnit.h"
#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/qt/CatmullRomLengthScript.h"
#include "inspection/qt/PTeethExtraFormUnit.h"
#include "inspection/qt/PTeethMeasureFeatureFormUnit.h"
#include "inspection/qt/PTeethSetupFeatureFormUnit.h"
#include "inspection/qt/PTeethSliceFeatureFormUnit.h"
#include "inspection/voTeethSetupComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "support/PythonCheck.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/niPictureComponents.h"

namespace {

// A feature-tree document for tests that records the messages raised while it lives. A test reads
// them back with LastText() and Count(), and queues the answer to a question with ScriptAnswer()
// before it makes the click that asks it.
class TTeethDocument : public TAssyForm {
 public:
  TTeethDocument() { InitFeatureTree(); }
  TRecordingMessageSink Messages;

 private:
  // Must stay below Messages: members are built in declaration order and destroyed in reverse, so
  // the sink it refers to exists before it and outlives it.
  TScopedMessageSink scoped_{Messages};
};

// With this direction a ray started at (x, y, 50) meets a box top at (x, y, 4), so the tests can
// expect the picked X and Y back unchanged.
const TVector3f kTeethDown{0, 0, -1};
TVector3f TeethAbove(float x, float y) { return {x, y, 50}; }

// Points the program folder at a folder of its own, with or without the
// teeth glyphs.
class TTeethProgramFolder {
 public:
  // With glyphs, 4 prefixes x 8 numbers x 2 variants give 64 bitmaps, such as ur1.bmp and
  // ur1ok.bmp. The files are written before the variable points at the folder.
  explicit TTeethProgramFolder(bool glyphs) {
    if (glyphs) {
      std::filesystem::create_directories(dir_.Path() / "icons" / "teeth");
      QImage image(16, 16, QImage::Format_RGB32);
      for (const char* q : {"ur", "ul", "lr", "ll"})
        for (int n = 1; n <= 8; ++n)
          for (const char* ok : {"", "ok"}) {
            // The test is on the first character: the empty string gives grey, "ok" gives green.
            // This green passes the limits in TeethGreenPixels and the grey fails them on red,
            // which lets a test tell the two glyphs apart by pixels.
            image.fill(*ok ? QColor(0, 160, 0) : QColor(200, 200, 200));
            image.save(
                QString::fromStdString(dir_.File("icons/teeth/" + std::string(q) + std::to_string(n) + ok + ".bmp")));
          }
    }
    // Copied into a string at once, because the pointer from getenv may no longer hold the old
    // value after the setenv that follows.
    if (const char* was = ::getenv("WB_PROGRAM_DIR")) previous_ = was;
    ::setenv("WB_PROGRAM_DIR", dir_.Path().string().c_str(), 1);
  }
  // Puts the environment back before dir_ is destroyed, so the variable does not outlast the
  // folder it names. An empty previous_ means there is no value to restore, and the variable is
  // removed.
  ~TTeethProgramFolder() {
    if (previous_.empty())
      ::unsetenv("WB_PROGRAM_DIR");
    else
      ::setenv("WB_PROGRAM_DIR", previous_.c_str(), 1);
  }
  // A copy would restore the variable a second time, at a moment of its own, so there is none.
  TTeethProgramFolder(const TTeethProgramFolder&) = delete;
  TTeethProgramFolder& operator=(const TTeethProgramFolder&) = delete;

 private:
  TTempDir dir_;
  std::string previous_;
};

// Builds the arch, a teeth setup node and its tooth editor afresh for each test. The tests feed
// rays to the editor directly and call click handlers by hand, so no view or mouse is needed. The
// forms belong to the document or to each other; setup and editor are borrowed pointers that must
// not be used once the node is deleted.
class TeethForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because Qt widgets cannot be created before the application object exists.
    QtTestApp();
    // The settings are global to the process. The whole object is copied here and put back in
    // TearDown, so the change on the next line does not leak into other tests.
    savedSettings = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoLoad = false;
    RegisterPartAndSourceForms();
    doc = std::make_unique<TTeethDocument>();
    for (int i = 0; i < 8; ++i) {
      TSysModel box;
      // Box i runs from x = -16 + 4i to -12 + 4i: box 0 from -16 to -12, box 7 from 12 to 16.
      // Neighbours share a face, so the tops leave no gap for a ray to fall through.
      ifeaturefix::MakeBox(box, {-16.0f + 4.0f * float(i), -3, 0}, {-12.0f + 4.0f * float(i), 3, 4});
      const std::string path = dir.File("tooth" + std::to_string(i) + ".stl");
      box.SaveToSTLFile(path, nullptr);
      doc->AddFileFeatureForm(path);
    }
    setup = dynamic_cast<TPTeethSetupFeatureForm*>(doc->InsertTeethSetupFeature(doc->FeatureTree.GetLast()));
    ASSERT_NE(setup, nullptr);
    // The picks run against this model, so it is filled after the boxes are in the tree. The
    // assertion below it stops the test early if it is empty, where each pick would otherwise just
    // miss.
    setup->RefreshPickModel();
    ASSERT_GT(setup->GetPickModel().Facets.Count, 0);
    editor = &setup->ToothEditor();
    editor->SetDocument(doc.get());
  }
  void TearDown() override {
    // The document and its forms go first, while the test's settings still hold; then the saved
    // settings return.
    doc.reset();
    GlobalMordanaProperty() = savedSettings;
  }
  void Pick(float x, float y) { editor->PickRay(TeethAbove(x, y), kTeethDown); }
  // Finds the tree node whose data is this very form, by a linear search over the tree; nullptr
  // when the form has no node.
  TFeatureTreeItem* ItemOf(TObject* form) {
    for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i)
      if (doc->FeatureTree.GetItem(i)->GetData() == form) return doc->FeatureTree.GetItem(i);
    return nullptr;
  }
  std::string Status() const { return editor->StatusBar->currentMessage().toStdString(); }

  // Declared first so that the environment variable is set before the other members and the forms
  // exist, and is restored after they are gone.
  TTeethProgramFolder program{/*glyphs=*/true};
  TGlobalMordanaProperty savedSettings;
  TTempDir dir;
  std::unique_ptr<TTeethDocument> doc;
  TPTeethSetupFeatureForm* setup = nullptr;
  TPTeethExtraForm* editor = nullptr;
};

// Tooth 6 takes four prominent points, kept under indexes 2 to 5; indexes 0 and 1 are the two ends
// of the width. The fourth point starts the timer, and the timer moves the editor on.
TEST_F(TeethForms, MolarTourCompletesOnTheFourthPointAndMovesOnHalfASecondLater) {
  setup->ToothButtonClick(0, 6);
  EXPECT_FALSE(setup->isEnabled());
  ASSERT_TRUE(editor->isVisible());
  // setChecked() emits toggled() but not clicked(), so the click handler is called separately.
  editor->RadioButtonProminent->setChecked(true);
  editor->RadioButtonProminentClick();
  EXPECT_EQ(Status(), "Set/edit prominent points.");
  EXPECT_EQ(editor->Image1->GetFilename(), "\\Icons\\Teeth\\ToothProm4.bmp");
  Pick(30, 0);  // beside the arch: nothing
  EXPECT_EQ(editor->GetSelections().Count, 0);
  // Three of the four points: the tooth must still be incomplete and the timer idle.
  for (float x : {-10.0f, -9.0f, -8.0f}) Pick(x, 0);
  EXPECT_FALSE(editor->ToothComplete());
  EXPECT_FALSE(editor->Timer->isActive());
  QElapsedTimer clock;
  // Started before the fourth pick, so the time measured includes the timer's whole wait.
  clock.start();
  Pick(-7, 0);
  EXPECT_TRUE(editor->ToothComplete());
  for (uint32_t index = 2; index <= 5; ++index) EXPECT_NE(editor->Setup().GetToothPoint(0, 6, index), nullptr);
  EXPECT_TRUE(editor->Timer->isActive());
  // The move is delayed, not made inside the pick: the same tooth is still current here.
  EXPECT_EQ(editor->CurrentTooth(), 6u);
  // A QTimer fires only while events are processed, so the loop pumps them. The 3000 ms limit
  // keeps a timer that never fires from hanging the test; the tooth number checked below then
  // reports it.
  while (editor->CurrentTooth() == 6 && clock.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // 450 instead of 500, because Qt's default coarse timers may fire up to 5 per cent early, here
  // at about 475 ms.
  EXPECT_GE(clock.elapsed(), 450);
  EXPECT_EQ(editor->CurrentSide(), 0u);
  EXPECT_EQ(editor->CurrentTooth(), 5u);
  EXPECT_FALSE(editor->Timer->isActive());
  editor->ButtonOKClick();
  EXPECT_TRUE(setup->isEnabled()) << "hiding the editor gives the form back";
}

TEST_F(TeethForms, CompleteToothOnlyGrabsAndDragsItsPoints) {
  setup->ToothButtonClick(1, 2);
  // Keeps the editor on this tooth once it is complete, so that its points can be dragged and
  // cleared below.
  editor->AutoShift = false;
  // The first pick fills the start point at x = 1 and the second the end point at x = 5, which
  // gives the width of 4. The status text follows what is still missing.
  Pick(1, 0);
  EXPECT_EQ(Status(), "Set the tooth end point closest to the center.");
  Pick(5, 0);
  EXPECT_EQ(Status(), "Edit the points defining the tooth width.");
  ASSERT_TRUE(editor->ToothComplete());
  EXPECT_TRUE(editor->Setup().HasToothWidth(1, 2));
  EXPECT_FLOAT_EQ(editor->Setup().GetToothWidth(1, 2), 4.0f);
  // Complete: a click adds nothing, and grabs only within 0.5 of a point.
  Pick(5.6f, 0);
  // The click at 5.6 is 0.6 from the end point at x = 5, just out of reach; the next one at 5.4 is
  // 0.4 away and grabs it.
  EXPECT_EQ(editor->GetSelections().Count, 2);
  EXPECT_FALSE(editor->Grabbed(0) || editor->Grabbed(1));
  Pick(5.4f, 0);
  EXPECT_TRUE(editor->Grabbed(1));
  EXPECT_FALSE(editor->Grabbed(0));
  editor->MouseMoveInView(TShiftState{ssLeft}, 0, 0);  // no view: nothing moves
  editor->DragRay(TeethAbove(7, 1), kTeethDown);
  EXPECT_FLOAT_EQ(editor->Setup().GetToothPoint(1, 2, 1)->HitPoint.X, 7.0f);
  editor->DragRay(TeethAbove(40, 1), kTeethDown);  // off the models: it stays
  EXPECT_FLOAT_EQ(editor->Setup().GetToothPoint(1, 2, 1)->HitPoint.X, 7.0f);
  editor->ReleasePoints();
  EXPECT_FALSE(editor->Grabbed(1));
  // The width is the straight distance between the points where they are now: from (1, 0) to (7,
  // 1) at equal height, the root of 6 x 6 + 1 x 1.
  EXPECT_FLOAT_EQ(editor->Setup().GetToothWidth(1, 2), std::sqrt(37.0f));

  // Clear, and Clear All with its question (No keeps, Yes clears).
  editor->ButtonClearClick();
  EXPECT_EQ(editor->Setup().GetToothPoint(1, 2, 0), nullptr);
  EXPECT_FALSE(editor->ButtonClear->isEnabled());
  // A point on another tooth, since Clear has just emptied the current one. It is set on the
  // component behind the editor's back, so the button's state has to be refreshed by hand.
  editor->Setup().SetToothPoint(0, 7, 0, TeethAbove(0, 0), kTeethDown, {0, 0, 4});
  editor->UpdateClearAllButton();
  EXPECT_TRUE(editor->ButtonClearAll->isEnabled());
  // The answer is queued before the click because the question is asked, and answered, inside the
  // handler.
  doc->Messages.ScriptAnswer(mrNo);
  editor->ButtonClearAllClick();
  EXPECT_NE(editor->Setup().GetToothPoint(0, 7, 0), nullptr);
  doc->Messages.ScriptAnswer(mrYes);
  editor->ButtonClearAllClick();
  EXPECT_EQ(doc->Messages.LastText(), "Do you want to clear the width infomation for all teeth?");
  EXPECT_EQ(editor->Setup().GetToothPoint(0, 7, 0), nullptr);
  EXPECT_FALSE(editor->ButtonClearAll->isEnabled());
}

TEST_F(TeethForms, PartialWidthShowsTheStartPointText) {
  // Only the end point is set, and before the editor opens, so the editor has to work out from the
  // stored points which one to ask for.
  editor->Setup().SetToothPoint(0, 3, 1, TeethAbove(2, 0), kTeethDown, {2, 0, 4});
  setup->ToothButtonClick(0, 3);
  EXPECT_EQ(Status(), "Set the tooth start point closest to the back.");
  // The next click fills the missing start point; the end point stays.
  Pick(-1, 0);
  EXPECT_FLOAT_EQ(editor->Setup().GetToothPoint(0, 3, 0)->HitPoint.X, -1.0f);
  EXPECT_FLOAT_EQ(editor->Setup().GetToothPoint(0, 3, 1)->HitPoint.X, 2.0f);
}

// The sixteen teeth of a jaw form a ring. Forwards in the upper jaw, side 0 counts down from 8 to
// 1, crosses to side 1 at tooth 1, counts up to 8 and wraps to side 0, tooth 8. In the lower jaw
// the same button runs the ring the other way round.
TEST_F(TeethForms, TourRingOfBothJaws) {
  struct TStep {
    bool Upper;
    uint32_t Side, Tooth;
    bool Forwards;
    uint32_t ToSide, ToTooth;
  };
  // The rows hold the crossings at tooth 1, the wraps at tooth 8 and a few plain steps, for both
  // jaws and both buttons.
  const TStep steps[] = {{true, 0, 1, true, 1, 1},   {true, 1, 8, true, 0, 8},  {true, 0, 8, true, 0, 7},
                         {true, 1, 3, true, 1, 4},   {true, 1, 1, false, 0, 1}, {true, 0, 8, false, 1, 8},
                         {false, 1, 1, true, 0, 1},  {false, 0, 8, true, 1, 8}, {false, 1, 8, true, 1, 7},
                         {false, 0, 1, false, 1, 1}, {false, 1, 8, false, 0, 8}};
  for (const TStep& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.Upper ? "upper " : "lower ") << s.Side << "/" << s.Tooth);
    // Jaw, side and tooth are set anew for each row, so no row depends on where the one before it
    // ended.
    editor->Setup().SetJaw(s.Upper);
    editor->SetSide(s.Side);
    editor->SetTooth(s.Tooth);
    s.Forwards ? editor->ButtonNextClick() : editor->ButtonPrevClick();
    EXPECT_EQ(editor->CurrentSide(), s.ToSide);
    EXPECT_EQ(editor->CurrentTooth(), s.ToTooth);
  }
}

TEST_F(TeethForms, JawSwitchMovesTheRightColumnToTheLeftAndGlyphsShowTheWidths) {
  // Both ends are needed: a tooth counts as having a width, and gets its "ok" glyph, once points 0
  // and 1 are set.
  editor->Setup().SetToothPoint(0, 1, 0, TeethAbove(-1, 0), kTeethDown, {-1, 0, 4});
  editor->Setup().SetToothPoint(0, 1, 1, TeethAbove(1, 0), kTeethDown, {1, 0, 4});
  setup->ComboBoxUpperLowerChange();
  EXPECT_EQ(std::filesystem::path(setup->GlyphFile(0, 1)).filename(), "ur1ok.bmp");
  EXPECT_EQ(std::filesystem::path(setup->GlyphFile(1, 1)).filename(), "ul1.bmp");
  // The arrays start at tooth 1, so index 0 is the central and index 7 the last molar. In the
  // upper jaw the centrals are at y = 36 and the last molars at 218; the lower jaw exchanges the
  // two.
  EXPECT_EQ(setup->BitBtnR[0]->y(), 36);
  EXPECT_EQ(setup->BitBtnL[7]->y(), 218);
  setup->ComboBoxUpperLower->setCurrentIndex(1);  // its change handler runs
  // Changing the jaw swaps the sides of the stored points: the width of side 0, tooth 1 is now
  // found at side 1, tooth 1.
  EXPECT_TRUE(editor->Setup().HasToothWidth(1, 1));
  EXPECT_FALSE(editor->Setup().HasToothWidth(0, 1));
  EXPECT_EQ(std::filesystem::path(setup->GlyphFile(1, 1)).filename(), "ll1ok.bmp");
  EXPECT_EQ(setup->BitBtnR[0]->y(), 218) << "lower jaw: the centrals at the bottom";
  EXPECT_EQ(setup->BitBtnR[7]->y(), 36);
  setup->ComboBoxUpperLower->setCurrentIndex(0);
  // A second run of the handler with the jaw unchanged. It must not swap the sides again, or the
  // width would be back on side 1 in the check below.
  setup->ComboBoxUpperLowerChange();
  EXPECT_TRUE(editor->Setup().HasToothWidth(0, 1));
  // With the full set of glyph files in the program folder, none of the refreshes had a missing
  // icon to report.
  EXPECT_EQ(doc->Messages.Count(), 0u);

  // Captions follow the naming system.
  setup->ComboBoxNameSystem->setCurrentIndex(1);
  setup->ComboBoxNameSystemChange();
  // Index 2 is tooth 3 of side 1, which this naming system writes as 23.
  EXPECT_EQ(setup->BitBtnL[2]->text().toStdString(), "23");
  setup->ComboBoxNameSystem->setCurrentIndex(0);
  setup->ComboBoxNameSystemChange();
  // The caption is compared only where the symbol font is absent, since its text depends on that
  // font.
  if (!TeethSymbolFontInstalled()) {
    EXPECT_EQ(setup->BitBtnR[0]->text().toStdString(), "UR 1");
  }
}

TEST(TeethSetupGlyphs, MissingGlyphsGiveOneMessagePerRefresh) {
  QtTestApp();
  // Built before the document, so the forms look for their glyphs in this empty folder, and
  // destroyed after it.
  TTeethProgramFolder empty(/*glyphs=*/false);
  TTeethDocument document;
  auto* form = dynamic_cast<TPTeethSetupFeatureForm*>(document.InsertTeethSetupFeature(document.FeatureTree.GetLast()));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(document.Messages.Count(), 0u) << "the glyphs load on show, not on creation";
  form->ComboBoxUpperLowerChange();
  ASSERT_EQ(document.Messages.Count(), 1u);
  // rfind with position 0 matches at the start of the text only, so this checks the prefix; the
  // folder after it differs from run to run.
  EXPECT_EQ(document.Messages.LastText().rfind("Missing teeth icons from directory ", 0), 0u);
  EXPECT_NE(document.Messages.LastText().find("/icons/teeth/"), std::string::npos);
  // Showing a lower jaw's setup lays the jaw out once: one message.
  form->Setup().SetJaw(/*upper=*/false);
  // Emptied so that the count below belongs to show() alone. Showing also moves the combo box from
  // index 0 to 1, and a second layout from that change would give a second message.
  document.Messages.Clear();
  form->show();
  EXPECT_EQ(form->ComboBoxUpperLower->currentIndex(), 1);
  EXPECT_EQ(document.Messages.Count(), 1u);
  form->hide();
}

// ---- The measure

class TeethMeasure : public TeethForms {
 protected:
  // Adds a measure node below the setup, not yet linked to it, and fills the model that its clicks
  // are cast against.
  void SetUp() override {
    TeethForms::SetUp();
    measure = dynamic_cast<TPTeethMeasureFeatureForm*>(doc->InsertTeethMeasureFeature(doc->FeatureTree.GetLast()));
    ASSERT_NE(measure, nullptr);
    measure->RefillPickModel();
  }
  // Gives a tooth a width of exactly w without any clicks: two points on the box tops, w apart
  // along x. Width(1, 1, -10, 8.5) puts them at x = -10 and -1.5. The measure shows it after the
  // link is made or UpdateWidths() runs.
  void Width(uint32_t side, uint32_t tooth, float x, float w) {
    editor->Setup().SetToothPoint(side, tooth, 0, TeethAbove(x, 0), kTeethDown, {x, 0, 4});
    editor->Setup().SetToothPoint(side, tooth, 1, TeethAbove(x + w, 0), kTeethDown, {x + w, 0, 4});
  }
  void Click(float x, float y, bool doubleClick = false) {
    measure->ClickRay(TeethAbove(x, y), kTeethDown, doubleClick);
  }
  static std::string Text(const QLabel* l) { return l->text().toStdString(); }
  TPTeethMeasureFeatureForm* measure = nullptr;
};

// Left buttons stand for side 1 and right ones for side 0, with index = tooth - 1. Plus adds a
// width or the curve's length to the total, minus subtracts it and Nul leaves it out.
TEST_F(TeethMeasure, SignedTotalOfWidthsAndCurveInMillimetresAndInches) {
  EXPECT_EQ(Text(measure->LabelLeft[0]), "Central");
  EXPECT_EQ(Text(measure->LabelRight[7]), "3th Molar");
  Width(1, 1, -10, 8.5f);
  Width(1, 2, -10, 7.0f);
  Width(0, 4, -10, 6.5f);
  measure->AddFeatureLink(ItemOf(measure));  // not a setup: ignored
  EXPECT_EQ(measure->LinkedTeethSetup(), nullptr);
  measure->AddFeatureLink(ItemOf(setup));
  ASSERT_EQ(measure->LinkedTeethSetup(), setup);
  EXPECT_EQ(measure->ListBoxOuterTeethSetup->item(0)->text().toStdString(), ItemOf(setup)->GetText());
  EXPECT_TRUE(measure->RBLeftPlus[0]->isEnabled());
  // Left tooth 3 was given no width, so there is nothing to add and its button stays disabled.
  EXPECT_FALSE(measure->RBLeftPlus[2]->isEnabled());
  measure->RBLeftPlus[0]->setChecked(true);
  measure->RBLeftPlus[1]->setChecked(true);
  measure->RBRightPlus[3]->setChecked(true);
  // 8.5 + 7.0 from the left and 6.5 from the right.
  EXPECT_EQ(Text(measure->LWidthTotal), "22.00 mm.");
  EXPECT_TRUE(measure->LWidthLeft[0]->isEnabled());

  // A straight curve of length 25 across the tops.
  EXPECT_FALSE(measure->RBSplineMinus->isEnabled());
  Click(-12.5f, 0);
  Click(0, 0);
  Click(12.5f, 0);
  // The double click finishes the curve and adds no point of its own: there are still three, and
  // the curve stays straight although (0, 1) lies beside it.
  Click(0, 1, /*doubleClick=*/true);
  ASSERT_EQ(measure->SplineOperations().Count, 1);
  EXPECT_EQ(measure->ControlPoints().Count, 3);
  // The length is measured while the tube is built, so EnsureTube() has to run before
  // MeasuredSplineLength is read.
  ASSERT_GT(measure->EnsureTube().Facets.Count, 0);
  EXPECT_NEAR(measure->MeasuredSplineLength, 25.0f, 0.01f);
  measure->RBSplineMinus->setChecked(true);
  // 22 for the widths less 25 for the curve.
  EXPECT_EQ(Text(measure->LWidthTotal), "-3.00 mm.");
  // After the curve, clicks add no control points.
  Click(5, 0);
  EXPECT_EQ(measure->ControlPoints().Count, 3);

  measure->ComboBoxLengthUnit->setCurrentIndex(1);
  std::string text;
  // The expected texts come from the same formatter as the labels, so these lines check which
  // length and unit reach the label, not the conversion itself.
  FormatLength(2, /*inches=*/true, text, -3.0f);
  EXPECT_EQ(Text(measure->LWidthTotal), text);
  FormatLength(2, /*inches=*/true, text, 8.5f);
  EXPECT_EQ(Text(measure->LWidthLeft[0]), text);
  FormatLength(2, /*inches=*/true, text, measure->MeasuredSplineLength);
  EXPECT_EQ(Text(measure->LWidthSpline), text);
  measure->ComboBoxLengthUnit->setCurrentIndex(0);

  // A cleared width disables its buttons and forces Nul.
  editor->Setup().ClearToothWidth(1, 2);
  // The width was cleared directly on the component, so the measure is told to read it again.
  // Without tooth 2 the total is 8.5 + 6.5 - 25 = -10.
  measure->UpdateWidths();
  EXPECT_FALSE(measure->RBLeftPlus[1]->isEnabled());
  EXPECT_TRUE(measure->RBLeftNul[1]->isChecked());
  EXPECT_EQ(Text(measure->LWidthTotal), "-10.00 mm.");

  // Clear Spline starts over.
  measure->ButtonClearSplineClick();
  EXPECT_EQ(measure->ControlPoints().Count, 0);
  EXPECT_EQ(measure->SplineOperations().Count, 0);
  EXPECT_TRUE(measure->RBSplineNul->isChecked());
  // With the curve gone only 8.5 + 6.5 remain.
  EXPECT_EQ(Text(measure->LWidthTotal), "15.00 mm.");
}

TEST_F(TeethMeasure, HoverBuildsTheCurveAndDraggingTheFirstGrabbedPointRebuildsIt) {
  Click(-10, 0);
  Click(30, 0);  // beside: nothing
  Click(0, 0);
  EXPECT_EQ(measure->ControlPoints().Count, 2);
  // 0.3 from the last point at x = 0 counts as being over it. The click that follows then makes
  // the curve from the two points instead of adding a third.
  measure->MoveRay(TeethAbove(0.3f, 0), kTeethDown, /*leftHeld=*/false);
  EXPECT_TRUE(measure->HoverLastPoint);
  Click(0.3f, 0);
  EXPECT_EQ(measure->SplineOperations().Count, 1);
  EXPECT_FALSE(measure->HoverLastPoint);
  // The condition runs first and builds the tube, so the length read after it is current. The -1
  // for an empty tube makes the next check fail.
  const float before = measure->EnsureTube().Facets.Count > 0 ? measure->MeasuredSplineLength : -1;
  EXPECT_NEAR(before, 10.0f, 0.01f);
  // Now that the curve exists, the same kind of click near a point grabs it for dragging.
  Click(0.2f, 0);
  EXPECT_TRUE(measure->Grabbed(1));
  measure->MoveRay(TeethAbove(6, 0), kTeethDown, /*leftHeld=*/true);
  measure->Release();
  EXPECT_FALSE(measure->Grabbed(1));
  EXPECT_EQ(measure->SplineOperations().Count, 1);
  EXPECT_EQ(measure->GetTubeModel().Facets.Count, 0) << "the tube is built again on the next draw";
  measure->EnsureTube();
  // The curve's end went from x = 0 to x = 6 with its start at -10, so it grew from 10 to 16.
  EXPECT_NEAR(measure->MeasuredSplineLength, 16.0f, 0.01f);
}

TEST_F(TeethMeasure, TubeLengthIsTheCatmullRomLengthOfTheControlPoints) {
  // A zigzag, so that the curve bends between its points and its length differs from that of the
  // straight segments.
  const float points[][2] = {{-14, -2}, {-6, 2}, {2, -2.5f}, {10, 1}, {14, 2.5f}};
  for (const auto& p : points) Click(p[0], p[1]);
  Click(0, 0, /*doubleClick=*/true);
  ASSERT_GT(measure->EnsureTube().Facets.Count, 0);
  // Braces give a vector holding the single number 5, the count the script reads first; round
  // brackets would give five zeros. The height 4 added to each point is that of the box tops.
  std::vector<double> numbers{5};
  for (const auto& p : points) numbers.insert(numbers.end(), {p[0], p[1], 4});
  const std::vector<double> py = testsupport::RunPythonNumbers(
      dir, std::string(testsupport::kPythonNumberReader) + inspection_test::kCatmullRomLengthScript, numbers);
  ASSERT_EQ(py.size(), 1u);
  EXPECT_NEAR(measure->MeasuredSplineLength, py[0], 0.01);
}

// The measure keeps a link to a node it does not own, so deleting that node must cut the link and
// bring back the default captions.
TEST_F(TeethMeasure, DeletingTheLinkedSetupLeavesTheMeasureUnlinked) {
  Width(1, 1, -10, 8.5f);
  measure->AddFeatureLink(ItemOf(setup));
  measure->RBLeftPlus[0]->setChecked(true);
  setup->ComboBoxNameSystem->setCurrentIndex(1);
  setup->ComboBoxNameSystemChange();
  measure->UpdateWidths();
  EXPECT_EQ(Text(measure->LabelLeft[0]), "21");
  EXPECT_EQ(Text(measure->LWidthTotal), "8.50 mm.");
  // Deleted with its tooth editor open.
  setup->ToothButtonClick(1, 1);
  ASSERT_TRUE(editor->isVisible());
  // Destroys the form, so setup and editor point at nothing from here on and the rest of the test
  // leaves them alone.
  doc->DeleteItem(ItemOf(setup));
  EXPECT_EQ(measure->LinkedTeethSetup(), nullptr);
  measure->UpdateWidths();
  EXPECT_EQ(Text(measure->LabelLeft[0]), "Central");
  EXPECT_EQ(measure->ListBoxOuterTeethSetup->count(), 0);
  // Showing the form refreshes it once more, now with no setup to read from.
  measure->show();
  measure->hide();
}

TEST_F(TeethMeasure, TransparencyReachesEveryModelNodeAndTheSliceTakesOnlyASetup) {
  measure->TrackBarTransparencyLevel->setValue(70);
  int models = 0;
  for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc->FeatureTree.GetItem(i);
    if (TAssyForm::KindOf(item) != afPModel) continue;
    ++models;
    EXPECT_EQ(doc->GetItemModel(item)->TransparencyLevel, 70);
  }
  // Guards the loop above, which would pass without checking anything if it met no model node.
  EXPECT_EQ(models, 8);

  auto* slice = dynamic_cast<TPTeethSliceFeatureForm*>(doc->InsertTeethSliceFeature(doc->FeatureTree.GetLast()));
  ASSERT_NE(slice, nullptr);
  // A measure node is refused as a link and leaves the slice unlinked; the setup is then accepted.
  slice->AddFeatureLink(ItemOf(measure));
  EXPECT_EQ(slice->LinkedTeethSetup(), nullptr);
  slice->AddFeatureLink(ItemOf(setup));
  EXPECT_EQ(slice->LinkedTeethSetup(), setup);
  EXPECT_EQ(slice->ListBoxOuterTeethSetup->count(), 1);
  doc->DeleteItem(ItemOf(setup));
  EXPECT_EQ(slice->LinkedTeethSetup(), nullptr);
}

// ---- Records

TEST_F(TeethForms, SetupRecordLengthAndRoundTripThroughTheTreeFile) {
  std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  // The teeth setup's record: group 1, kind code 6.
  const auto findRecord = [](const std::vector<uint8_t>& bytes, uint32_t& length) -> int64_t {
    // Walks the records from the first one. The length counts from the start of the record, header
    // included, so adding it leads to the next record; the loop condition keeps the header reads
    // inside the file.
    for (size_t at = kTreeFileRecordsStart; at + 12 <= bytes.size();) {
      // Little-endian. The top byte is widened to unsigned before its shift, because a byte is
      // promoted to int and a value of 128 or more shifted by 24 would not fit one.
      const uint32_t len =
          bytes[at + 2] | (bytes[at + 3] << 8) | (bytes[at + 4] << 16) | (uint32_t(bytes[at + 5]) << 24);
      const uint16_t group = static_cast<uint16_t>(bytes[at + 6] | (bytes[at + 7] << 8));
      const uint16_t code = static_cast<uint16_t>(bytes[at + 8] | (bytes[at + 9] << 8));
      if (group == 1 && code == 6) {
        length = len;
        return static_cast<int64_t>(at);
      }
      // A length of zero would leave the position where it is and loop for ever.
      if (len == 0) break;
      at += len;
    }
    return -1;
  };
  uint32_t length = 0;
  ASSERT_GE(findRecord(file, length), 0);
  // The record of a setup without points: 576 bytes, then 96 flags of one byte, one for each of 2
  // sides x 8 teeth x 6 points.
  EXPECT_EQ(length, 672u);

  for (uint32_t index = 0; index < 6; ++index)
    editor->Setup().SetToothPoint(1, 3, index, TeethAbove(float(index), 0), kTeethDown, {float(index), 0, 4});
  editor->Setup().SetNamingSystem(2);
  file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const int64_t at = findRecord(file, length);
  ASSERT_GE(at, 0);
  // Each stored point adds 36 bytes, so six of them make 888.
  EXPECT_EQ(length, 672u + 6 * 36);
  // A flag's place is side x 48 + (tooth - 1) x 6 + index. Side 1, tooth 3 gives 48 + 12 = 60, so
  // flags 60 to 65 are set and the others stay 0.
  for (size_t g = 0; g < 96; ++g) EXPECT_EQ(file[size_t(at) + 576 + g], (g >= 48 + 12 && g <= 48 + 17) ? 1 : 0) << g;

  const std::string path = dir.File("teeth.qvm");
  WriteTreeFile(*doc, path);
  TTeethDocument back;
  // The file is read with a copy of the settings, which keeps the global ones as they are for the
  // comparison at the end.
  TGlobalMordanaProperty settings = GlobalMordanaProperty();
  const TTreeFileReadResult result = ReadTreeFile(back, path, settings);
  EXPECT_TRUE(result.Complete);
  TPTeethSetupFeatureForm* read = nullptr;
  for (int32_t i = 0; i < back.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TPTeethSetupFeatureForm*>(back.FeatureTree.GetItem(i)->GetData())) read = f;
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Setup().GetNamingSystem(), 2u);
  EXPECT_EQ(read->Setup().PointCount(), 6);
  EXPECT_FALSE(read->Setup().GetToothPoint(1, 3, 5)->Found) << "evaluated on the next show";
  // Both documents are written again and compared as bytes, which covers the fields not checked
  // one by one above.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), BuildTreeFile(*doc, GlobalMordanaProperty()));
}

}  // namespace

namespace {

// Counts the pixels close to the green of the test's "ok" glyphs; the limits leave some room
// around (0, 160, 0) and shut out greys and white.
int TeethGreenPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      count += c.green() > 140 && c.red() < 40 && c.blue() < 40 ? 1 : 0;
    }
  return count;
}

// Saves a picture of the window when WB_SCREENSHOT_DIR is set and does nothing otherwise, so the
// checks do not depend on it.
void TeethPictureOnRequest(QWidget& window, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    window.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

// The button of a tooth whose width is set shows the "ok" glyph; pictures
// of the four windows on request.
TEST_F(TeethMeasure, ShownWindowsAndTheOkGlyphByPixels) {
  setup->show();
  QCoreApplication::processEvents();
  EXPECT_EQ(TeethGreenPixels(setup->BitBtnR[0]->grab().toImage()), 0);
  Width(0, 1, -10, 8.5f);
  setup->ComboBoxUpperLowerChange();
  QCoreApplication::processEvents();
  // The glyph has 16 x 16 = 256 green pixels; asking for more than 100 allows for some being
  // covered or scaled away.
  EXPECT_GT(TeethGreenPixels(setup->BitBtnR[0]->grab().toImage()), 100);
  EXPECT_EQ(TeethGreenPixels(setup->BitBtnL[0]->grab().toImage()), 0);
  TeethPictureOnRequest(*setup, "teeth-setup.png");
  setup->ToothButtonClick(0, 1);
  QCoreApplication::processEvents();
  TeethPictureOnRequest(*editor, "teeth-editor.png");
  // Closes the editor before the next windows are shown, which also enables the setup form again.
  editor->ButtonOKClick();
  measure->AddFeatureLink(ItemOf(setup));
  measure->RBRightPlus[0]->setChecked(true);
  measure->show();
  QCoreApplication::processEvents();
  TeethPictureOnRequest(*measure, "teeth-measure.png");
  auto* slice = dynamic_cast<TPTeethSliceFeatureForm*>(doc->InsertTeethSliceFeature(doc->FeatureTree.GetLast()));
  ASSERT_NE(slice, nullptr);
  slice->show();
  QCoreApplication::processEvents();
  const QImage paint = slice->PaintBox->grab().toImage();
  EXPECT_EQ(paint.pixelColor(100, 100), QColor(Qt::black)) << "the line from (0, 0) to (200, 200)";
  // Well off the diagonal, so this is the background, and the black pixel above belongs to the
  // line, not to a box painted black all over.
  EXPECT_EQ(paint.pixelColor(150, 20), QColor(Qt::white));
  TeethPictureOnRequest(*slice, "teeth-slice.png");
  slice->hide();
  measure->hide();
  setup->hide();
}

}  // namespace

namespace {

// The lookup goes by the class name as text, so a renamed or unregistered class gives nullptr here
// while the rest still compiles.
TEST(TeethFormClasses, TheFourFormsAreKnownByName) {
  for (const char* name :
       {"TPTeethSetupFeatureForm", "TPTeethExtraForm", "TPTeethMeasureFeatureForm", "TPTeethSliceFeatureForm"})
    EXPECT_NE(FindClassInfo(name), nullptr) << name;
  EXPECT_NE(FindClassInfo("TvoTeethSetupComponentA"), nullptr);
}

}  // namespace
