// The result label of an inspection drawn in an off-screen view looking
// down -Z with a fixed camera, read back through the projection of the
// drawn box's corners and through its pixels: the box's size from the
// memo's lines, a "Fixed" label's snap to the left edge, the leader of a
// label snapped left and top, Reset and the next "Fixed" draw, a drag, and
// the document's pick of a measure by its label; the Screen box clears the
// view's background texts.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <cmath>
#include <memory>
#include <string>

#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/gl/WindowProjection.h"
#include "inspection/qt/IMeasureFeatureFormUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/TestPaths.h"
#include "view/iqBackgroundUnit.h"
#include "view/qt/FontDisplayListsQt.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kSize = 200;
// Every line 7 pixels a character wide and 13 high.
constexpr int kCharWidth = 7, kLineHeight = 13;

// A measure whose label is laid out anew at every draw, as the measures do.
class TTestMeasure : public TIMeasureFeatureForm {
 public:
  using TIMeasureFeatureForm::TIMeasureFeatureForm;
  void Invalidate() { ListValid = false; }
};

struct TWindowPoint {
  double X, Y;
};

class BillboardDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextMeasurer([](const std::string& text, float& width, float& height) {
      width = static_cast<float>(kCharWidth * text.size());
      height = kLineHeight;
      return true;
    });
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
    GlobalBaseProperty().FontListBase = BuildFontDisplayLists(ViewTextFont());
    form = std::make_unique<TTestMeasure>(&Document());
    form->MemoDisplay->setPlainText("Distance 1\n12.345 mm\nOK");
  }
  void TearDown() override {
    form.reset();
    Document().SetView(nullptr);
    SetTextMeasurer(nullptr);
  }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }

  // One frame on grey with the label anchored at the origin.
  QImage Draw(const char* name = nullptr) {
    form->Invalidate();
    return RenderOffscreen(
        view.View(),
        [this] {
          glClearColor(0.5f, 0.5f, 0.5f, 1);
          glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
          form->DrawBillboard({0, 0, 0});
        },
        name);
  }
  // A world point in window pixels (y up) under the view's matrices.
  TWindowPoint Window(const TVector3f& p) {
    TWindowPoint w{};
    inspfix::ProjectToWindow(GL(), p, w.X, w.Y);
    return w;
  }
  TWindowPoint Corner(int i) { return Window(form->LastBillboard().Corners[i]); }
  static bool IsGrey(const QImage& img, int x, int y) {
    const QColor c = img.pixelColor(x, y);
    return std::abs(c.red() - 128) < 8 && std::abs(c.green() - 128) < 8 && std::abs(c.blue() - 128) < 8;
  }
  static bool IsWhite(const QImage& img, int x, int y) { return img.pixelColor(x, y).lightness() > 245; }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view{kSize, 1, /*accelerated=*/false};
  std::unique_ptr<TTestMeasure> form;
};

TEST_F(BillboardDraw, ThreeLinesOfThirteenPixelsGiveABox54High) {
  const QImage img = Draw("inspection-billboard");
  EXPECT_EQ(form->GetTextHeightTotal(), 54);
  EXPECT_EQ(form->GetTextWidthMax(), 70);
  ASSERT_TRUE(form->LastBillboard().Drawn);
  // Dynamic with no offset: the box's lower-left corner is the anchor's.
  EXPECT_NEAR(Corner(0).X, 100, 0.01);
  EXPECT_NEAR(Corner(0).Y, 100, 0.01);
  EXPECT_NEAR(Corner(3).Y - Corner(0).Y, 54, 0.01);
  EXPECT_NEAR(Corner(1).X - Corner(0).X, 75, 0.01);
  // Rows from the bottom: white inside the box, grey outside.
  EXPECT_TRUE(IsWhite(img, 160, 103));
  EXPECT_TRUE(IsGrey(img, 180, 103));
  EXPECT_TRUE(IsGrey(img, 120, 160));
  // Offsets move the box by as many pixels.
  form->OffsetX_SAVE = 20;
  form->OffsetY_SAVE = -30;
  Draw();
  EXPECT_NEAR(Corner(0).X, 120, 0.01);
  EXPECT_NEAR(Corner(0).Y, 70, 0.01);
}

TEST_F(BillboardDraw, AFixedLabelNearTheLeftEdgeSnapsToIt) {
  form->RadioGroupBillboardLocation->SetItemIndex(blFixed);
  form->ScreenCoordX_SAVE = 25;
  form->ScreenCoordY_SAVE = 100;
  const QImage img = Draw();
  EXPECT_NEAR(Corner(0).X, 10, 0.01);
  EXPECT_NEAR(Corner(0).Y, 100, 0.01);
  EXPECT_EQ(form->LastBillboard().Snap, bsLeft);
  EXPECT_TRUE(IsWhite(img, 12, 120));
  EXPECT_EQ(form->ScreenCoordX_SAVE, 25) << "the stored place stays";
  form->ScreenCoordX_SAVE = 30;
  Draw();
  EXPECT_NEAR(Corner(0).X, 30, 0.01);
  EXPECT_EQ(form->LastBillboard().Snap, bsNone);
}

TEST_F(BillboardDraw, ALabelSnappedLeftAndTopDrawsItsLeaderFromTheRightEdge) {
  form->RadioGroupBillboardLocation->SetItemIndex(blFixed);
  form->ScreenCoordX_SAVE = 15;
  form->ScreenCoordY_SAVE = kSize - 54 - 10 + 5;
  const QImage img = Draw("inspection-billboard-snapped");
  EXPECT_NEAR(Corner(0).X, 10, 0.01);
  EXPECT_NEAR(Corner(3).Y, kSize - 10, 0.01) << "its top 10 pixels below the window's";
  EXPECT_EQ(form->LastBillboard().Snap, bsLeft);
  EXPECT_EQ(form->LastBillboard().LeaderEdge, beRight);
  // The leader runs from the right edge's middle (85, 163) to the anchor
  // (100, 100): dark pixels halfway, none left of the box.
  int dark = 0;
  for (int y = 128; y <= 136; ++y)
    for (int x = 88; x <= 97; ++x) dark += img.pixelColor(x, y).lightness() < 60;
  EXPECT_GT(dark, 0);
  for (int y = 90; y <= 110; ++y) EXPECT_TRUE(IsGrey(img, 5, y));
}

TEST_F(BillboardDraw, ResetLeavesDynamicAndTheNextFixedDrawPlacesTheLabelAtTheAnchor) {
  form->RadioGroupBillboardLocation->SetItemIndex(blFixed);
  form->ScreenCoordX_SAVE = 50;
  form->ScreenCoordY_SAVE = 60;
  form->OffsetX_SAVE = 3;
  form->OffsetY_SAVE = 4;
  form->RadioGroupBillboardLocation->SetItemIndex(blReset);
  EXPECT_EQ(form->RadioGroupBillboardLocation->GetItemIndex(), blDynamic);
  EXPECT_EQ(form->OffsetX_SAVE, 0);
  EXPECT_EQ(form->OffsetY_SAVE, 0);
  EXPECT_EQ(form->ScreenCoordX_SAVE, kBillboardNotPlaced);
  EXPECT_EQ(form->ScreenCoordY_SAVE, kBillboardNotPlaced);
  form->RadioGroupBillboardLocation->SetItemIndex(blFixed);
  Draw();
  EXPECT_EQ(form->ScreenCoordX_SAVE, 100);
  EXPECT_EQ(form->ScreenCoordY_SAVE, 100);
  EXPECT_NEAR(Corner(0).X, 100, 0.01);
  EXPECT_NEAR(Corner(0).Y, 100, 0.01);
}

TEST_F(BillboardDraw, ADragAddsTheMouseStepToTheOffsetsWithYInverted) {
  form->FreeMouseMove(TShiftState{}, 70, 20);
  EXPECT_EQ(form->OffsetX_SAVE, 0) << "a mouse passing over the view drags nothing";
  form->MouseDown(mbLeft, TShiftState{ssLeft}, 50, 50);
  EXPECT_TRUE(form->IsDragging());
  EXPECT_FALSE(form->FreeMouseMove(TShiftState{ssLeft}, 60, 45)) << "the view may go on navigating";
  EXPECT_EQ(form->OffsetX_SAVE, 10);
  EXPECT_EQ(form->OffsetY_SAVE, 5);
  form->MouseUp(mbLeft, TShiftState{}, 60, 45);
  EXPECT_FALSE(form->IsDragging());
  Draw();
  EXPECT_NEAR(Corner(0).X, 110, 0.01);
  EXPECT_NEAR(Corner(0).Y, 105, 0.01);
  // A press with another button held starts no drag.
  form->MouseDown(mbLeft, TShiftState{ssLeft, ssShift}, 50, 50);
  EXPECT_FALSE(form->IsDragging());
}

TEST_F(BillboardDraw, AMeasureIsPickedByItsLabelWhileItsVisibleItemIsChecked) {
  // The document owns the measure with its item.
  auto* measure = new TTestMeasure(&Document());
  TFeatureTreeItem* item = Document().FeatureTree.Add(nullptr, "Distance 1");
  item->SetImageIndex(afIDistMeasure);
  item->SetData(measure->AsObject());
  measure->SetTreeItem(item);
  measure->MemoDisplay->setPlainText("Distance 1\n12.345 mm");
  measure->SetVisible(true);
  RenderOffscreen(view.View(), [measure] {
    measure->Invalidate();
    measure->DrawBillboard({0, 0, 0});
  });
  // The box covers x 100 .. 175 and y 100 .. 136 upwards: mouse rows count
  // from the top.
  EXPECT_EQ(Document().PickItemAt(130, kSize - 118), item);
  EXPECT_EQ(Document().PickItemAt(60, kSize - 150), nullptr);
  // The Visible command: the check follows the visibility, and the pick
  // goes by it.
  measure->PopupMenuMR_VisibleClick(nullptr);
  EXPECT_FALSE(measure->GetFeatureVisible());
  EXPECT_FALSE(measure->PickVisible());
  EXPECT_EQ(Document().PickItemAt(130, kSize - 118), nullptr);
}

TEST_F(BillboardDraw, TheScreenBoxClearsTheViewsBackgroundTexts) {
  TKVXBackground* background = Document().GetBackground();
  ASSERT_NE(background, nullptr);
  TKVXBackgroundText* text = background->AddText(std::make_unique<TKVXBackgroundText>());
  text->SetLines({"Distance 12.3"});
  form->ChBoxDisplayScreen->click();
  EXPECT_TRUE(text->GetLines().empty());
  EXPECT_EQ(background->TextCount(), 1) << "the blocks stay";
}

TEST_F(BillboardDraw, TheMeasureFormShowsItsDisplayTab) {
  form->PageControl1->setCurrentWidget(form->TabSheetDisplay);
  form->show();
  QImage picture = form->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  picture.save(QString(testsupport::TestOutputDir()) + "/inspection-measure-form.png");
  EXPECT_GT(picture.width(), 100);
  form->hide();
  // A folder shows its report tabs and, once shown, its bookmark names.
  auto* folder = dynamic_cast<TNMeasuresFeatureForm*>(
      Document().AddFeature(afNMeasures, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  ASSERT_NE(folder, nullptr);
  folder->PageControl1->setCurrentWidget(folder->TabSheetInstantReport);
  Document().EditItem(folder->GetTreeItem());
  ASSERT_TRUE(folder->isVisible());
  EXPECT_EQ(folder->EditBMInstantName->text().toStdString(), "BM_NMeasures");
  EXPECT_EQ(folder->EditBMTrendName->text().toStdString(), "BM_NMeasures_Measures");
  folder->grab().toImage().save(QString(testsupport::TestOutputDir()) + "/inspection-measures-folder.png");
  folder->hide();
}

}  // namespace
