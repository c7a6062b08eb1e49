// The square-selection form in a document with a real view: two left
// presses in the view draw the rubber-band rectangle that the handler armed,
// the facets inside it are marked and drawn in the selection colour, and
// the chosen operation's box stays within the rectangle.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <cstdlib>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/OSurfaceToolSquareSelectionFeatureFormUnit.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/ExpressionEval.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The fixture loads a grid from an STL file into a document, puts the selection form under its
// model and frames it in an off-screen view. The tests open the form with EditItem and then press
// in the view, not in the form, so the way from view to handler is exercised too. Results are read
// from the handler's list and pending points, from the output's selected facets and from rendered
// frames. Pixel positions in the tests are fixed numbers that depend on this size and on the zoom
// set in SetUp.
constexpr int kSquareSelectionViewSize = 200;

// Blue has to lead both other channels by more than 50, so a pale tint such as (220, 220, 255)
// does not count.
bool Blue(const QColor& c) { return c.blue() > 90 && c.blue() > c.red() + 50 && c.blue() > c.green() + 50; }
// Any colour without a strong tint passes, white included, so this tells unmarked from marked but
// not model from background.
bool Grey(const QColor& c) { return std::abs(c.red() - c.blue()) < 30 && std::abs(c.red() - c.green()) < 30; }

class SquareSelectionView : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before anything is changed, so that TearDown can give later tests the settings they
    // would have had.
    savedBase = GlobalBaseProperty();
    savedApp = GlobalMordanaProperty();
    GlobalBaseProperty().BackgroundColour = 0xFFFFFF;
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    RegisterPartAndSourceForms();
    RegisterSurfaceToolSquareSelectionForm();
    InitGlobalSymbolTable();
    off = std::make_unique<TOffscreenGLView>(kSquareSelectionViewSize, kSquareSelectionViewSize);
    PinGLDriverModules();
    doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    // The variable points to the temporary directory only while SetView runs and is removed right
    // after, so later tests do not inherit it.
    setenv("WB_PROGRAM_DIR", tmp.Path().c_str(), 1);
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TSysModel grid;
    selfix::FillGrid(grid);
    // The grid goes through a file because the document takes its source by path; the model is
    // then the first child of the file's tree item.
    grid.SaveToSTLFile(tmp.File("grid.stl"), nullptr);
    auto* file = doc->AddFileFeatureForm(tmp.File("grid.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form = dynamic_cast<TOSurfaceToolSquareSelectionFeatureForm*>(
        doc->InsertFeature(afOSurfaceToolSquareSelection, model, "NONE", false, false, true));
    // A fatal failure here skips the test body, but googletest still runs TearDown.
    ASSERT_NE(form, nullptr);
    form->voSelectionHandlerComponentA1->SetToolbarForm(&bar);
    TObjectTransform t;
    // Needs the loaded model, so it comes last; the pixel positions used by the tests rely on this
    // framing.
    doc->GetZoomAllTransform(t, nullptr);
    off->View().ObjectTransform->Assign(t);
  }
  // The form pointer does not own anything and is dropped first. The document was given a pointer
  // to the view, so it has to go before the view does, and the symbol table is freed after both.
  void TearDown() override {
    form = nullptr;
    doc.reset();
    off.reset();
    FreeGlobalSymbolTable();
    GlobalBaseProperty() = savedBase;
    GlobalMordanaProperty() = savedApp;
  }
  // The picture with rows from the top, as window points count them.
  QImage Frame(const char* name) {
    // Redrawn on each call, so the picture shows the selection state of that moment.
    doc->Redraw();
    QImage img = off->ToImage().mirrored();
    QDir().mkpath(testsupport::TestOutputDir());
    img.save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
    return img;
  }

  // Members are constructed in declaration order and before SetUp, so this makes the application
  // exist before bar, as Qt requires for widgets.
  struct TAppFirst {
    TAppFirst() { QtTestApp(); }
  } app;
  TGlobalBaseProperty savedBase;
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Holds a reference to messages, so it must be declared after it and is destroyed before it.
  TScopedMessageSink scoped{messages};
  TTempDir tmp;
  TvoSelectionHandlerForm bar;
  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TAssyForm> doc;
  TOSurfaceToolSquareSelectionFeatureForm* form = nullptr;
};

TEST_F(SquareSelectionView, TwoPressesDrawTheRectangleAndMarkWhatItEncloses) {
  doc->EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  ASSERT_TRUE(bar.BtnOSelectionSquare->isChecked());
  ASSERT_NE(form->GetOutputModel(), nullptr);
  const QImage before = Frame("square-selection-before");
  EXPECT_TRUE(Grey(before.pixelColor(100, 100)));

  TwyOpenGLWindowComponentA& view = off->View();
  // The first press only fixes the corner (60, 70) and must not add a line to the list; the
  // second, at (130, 120), completes the rectangle.
  view.MouseDown(mbLeft, TShiftState{}, 60, 70);
  EXPECT_EQ(form->voSelectionHandlerComponentA1->ListBox->count(), 0);
  view.MouseDown(mbLeft, TShiftState{}, 130, 120);
  ASSERT_EQ(form->voSelectionHandlerComponentA1->ListBox->count(), 1) << messages.LastText();
  const int marked = selfix::SelectedFacets(*form->GetOutputModel());
  EXPECT_GT(marked, 0);
  EXPECT_LT(marked, 200);

  const QImage after = Frame("square-selection-marked");
  // The middle of the rectangle: (60 + 130) / 2 = 95 and (70 + 120) / 2 = 95.
  EXPECT_TRUE(Blue(after.pixelColor(95, 95))) << after.pixelColor(95, 95).name().toStdString();
  // One point beyond each side: left of 60, right of 130, above 70 and below 120.
  for (const QPoint p : {QPoint(40, 95), QPoint(150, 95), QPoint(95, 40), QPoint(95, 150)})
    EXPECT_FALSE(Blue(after.pixelColor(p))) << p.x() << ", " << p.y();

  // The chosen line's box lies over the rectangle alone.
  form->voSelectionHandlerComponentA1->ListBox->item(0)->setSelected(true);
  const QImage chosen = Frame("square-selection-chosen");
  // Compared with the previous frame and not with a fixed colour, so any change outside the
  // rectangle shows.
  EXPECT_EQ(chosen.pixelColor(40, 95), after.pixelColor(40, 95));
  EXPECT_EQ(chosen.pixelColor(150, 150), after.pixelColor(150, 150));
  form->BtnOKClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The rebuild has to arrive at the same number of facets as the presses did, neither losing nor
  // adding any.
  EXPECT_EQ(selfix::SelectedFacets(*form->GetOutputModel()), marked);
}

TEST_F(SquareSelectionView, PendingPointsAndTheChosenTubeAreDrawn) {
  doc->EditItem(form->GetTreeItem());
  TvoSelectionHandlerComponentA& box = *form->voSelectionHandlerComponentA1;
  // The tube tool, which this form's toolbar does not offer, still works.
  bar.BtnOSelectionTupe->setChecked(true);
  // In Qt setChecked emits no clicked signal, so the handler is told the button's name directly.
  box.SelectionToolbarClick("BtnOSelectionTupe");
  TwyOpenGLWindowComponentA& view = off->View();
  // Off the grid's lines, where a pick could fall between two facets.
  view.MouseDown(mbLeft, TShiftState{}, 63, 103);
  view.MouseDown(mbLeft, TShiftState{}, 137, 103);
  // Unlike the rectangle, the tube is not finished by the second press; both points stay pending.
  ASSERT_EQ(box.Core().InteractiveSelection().Count, 2);
  const QImage pending = Frame("selection-pending-points");
  EXPECT_TRUE(Blue(pending.pixelColor(63, 103))) << pending.pixelColor(63, 103).name().toStdString();
  // Halfway between the points nothing is drawn yet, only the points themselves are marked.
  EXPECT_TRUE(Grey(pending.pixelColor(100, 103)));

  TShiftState dbl;
  dbl.Include(ssDouble);
  // The double press repeats the second point's position; it turns the pending points into one
  // list line and empties them.
  view.MouseDown(mbLeft, dbl, 137, 103);
  ASSERT_EQ(box.ListBox->count(), 1);
  EXPECT_EQ(box.Core().InteractiveSelection().Count, 0);
  box.ListBox->item(0)->setSelected(true);
  const QImage chosen = Frame("selection-chosen-tube");
  // The tube over the line between the points, green through its
  // transparency.
  const QColor c = chosen.pixelColor(100, 103);
  EXPECT_GT(c.green(), c.red() + 20) << c.name().toStdString();
  // 43 rows above the tube's line, where the green lead over red must be missing.
  const QColor away = chosen.pixelColor(100, 60);
  EXPECT_FALSE(away.green() > away.red() + 20) << away.name().toStdString();
}

}  // namespace
