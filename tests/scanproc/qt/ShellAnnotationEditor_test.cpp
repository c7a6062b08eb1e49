// The shell review editor on a ball with a designed shell around it, in a
// document whose view shoots rays straight down and with the text dialog
// answered by script: the controls follow the loaded components, the
// difference map colours the shell as the colour scale does, cutting lines
// become plane annotations only when released inside the box, the brush
// draws strokes into the current view's sketch with undo and redo, and
// "C&lear" keeps the sketches.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/ColorScaleUnit.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanproc/SysObjectPlaneAnnotationUnit.h"
#include "scanproc/SysObjectSketchAnnotationUnit.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "scanproc/qt/OShellAnnotationFeatureBaseFormUnit.h"
#include "scanproc/qt/qeAnnotationFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/niColorMapUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Window pixel (x, y) looks straight down at (x / 10 - 10, 10 - y / 10).
class TShellAnnotationEditorTopViewDocument : public TAssyForm {
 public:
  void WindowToWorld(TVector3f& origin, TVector3f& direction, int32_t x, int32_t y) override {
    origin = {x / 10.0f - 10, 10 - y / 10.0f, 100};
    direction = {0, 0, -1};
  }
  // Its rays' direction, as a view with the default rotation has it.
  void GetViewDirection(TVector3f& direction) override { direction = {0, 0, -1}; }
};

int32_t ShellAnnotationEditorPixelX(float x) { return static_cast<int32_t>(std::lround((x + 10) * 10)); }
int32_t ShellAnnotationEditorPixelY(float y) { return static_cast<int32_t>(std::lround((10 - y) * 10)); }

void MakeBall(TSysModel& m, float radius) {
  meshfix::MakeSphere(m, 3);
  for (TSysVertex* v : m.Vertices) v->X *= radius, v->Y *= radius, v->Z *= radius;
  m.RecalcNormals(nullptr, true, true);
}

class ShellEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    MakeBall(input, 3);
    TSysModel shell;
    MakeBall(shell, 3.2f);
    ASSERT_EQ(SaveModelToHPS(dir.Path().string() + "/R_Output.hps", &shell, nullptr), 1);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
  }
  void Open(bool withComponents = true) {
    if (withComponents) feature.ComponentFolder = dir.Path().string() + "/R_";
    form = std::make_unique<TOShellAnnotationFeatureBaseForm>(&doc);
    form->SetFeature(&feature);
    form->Show();
  }
  void Answer(const std::string& text) {
    TqeAnnotationForm::SetScript([this, text](TqeAnnotationForm& dialog) {
      TqeAnnotationForm::SetScript({});
      ++answered;
      dialog.EditAnnotation->setText(QString::fromStdString(text));
      return int(mrOk);
    });
  }
  void TearDown() override { TqeAnnotationForm::SetScript({}); }
  // A left drag from one model point to another in steps of 0.5.
  void Drag(float x0, float y0, float x1, float y1) {
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, ShellAnnotationEditorPixelX(x0), ShellAnnotationEditorPixelY(y0));
    const int steps = 4;
    for (int i = 1; i <= steps; ++i)
      form->UserMouseMove(TShiftState{ssLeft}, ShellAnnotationEditorPixelX(x0 + (x1 - x0) * i / steps),
                          ShellAnnotationEditorPixelY(y0 + (y1 - y0) * i / steps));
    form->UserMouseUp(mbLeft, {}, ShellAnnotationEditorPixelX(x1), ShellAnnotationEditorPixelY(y1));
  }
  template <class T>
  int Count() {
    int n = 0;
    for (TSysObject* o : *feature.GetObjects()) n += dynamic_cast<T*>(o) != nullptr ? 1 : 0;
    return n;
  }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTempDir dir;
  // Only the view tests attach it; it outlives the document, and the
  // document's renderer outlives the feature's models that it drew.
  TwyOpenGLWindowComponentA view;
  TShellAnnotationEditorTopViewDocument doc;
  TSysModel input, output;
  TOShellAnnotationFeature feature;
  std::unique_ptr<TOShellAnnotationFeatureBaseForm> form;
  int answered = 0;
};

TEST_F(ShellEditor, ControlsFollowTheComponents) {
  Open();
  EXPECT_EQ(form->windowTitle().toStdString(), "Shell Annotations");
  // A folder named by WB_SCREENSHOT_DIR gets the picture, to be looked at.
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    (*form).grab().save(QString::fromStdString(std::string(dir) + "/shell_annotation_editor.png"));
  ASSERT_TRUE(feature.Components().GetLoaded());
  EXPECT_EQ(form->CurrentView(), 1);
  EXPECT_TRUE(form->BtnView[0]->isChecked());
  EXPECT_TRUE(form->BtnOutput->isEnabled());
  EXPECT_TRUE(form->BtnOutput->isChecked());
  // The difference map is on, so the transparency is not.
  EXPECT_TRUE(form->ChBoxDifferenceMap->isChecked());
  EXPECT_FALSE(form->TrackShellTransparency->isEnabled());
  EXPECT_EQ(form->ComboLineWidth->currentText().toStdString(), "10");
  // The box is the input's bounds, both corners times 1.2.
  EXPECT_NEAR(form->BoundBox().MaxZ, 3.6, 0.01);
  EXPECT_NEAR(form->BoundBox().MinX, -3.6, 0.01);

  form->ChBoxDifferenceMap->click();
  EXPECT_TRUE(form->TrackShellTransparency->isEnabled());
  TSysModel* shell = feature.Components().GetModel(TShellComponents::kOutput);
  EXPECT_EQ(shell->ColorFlags, 1);
  form->TrackShellTransparency->setValue(40);
  EXPECT_EQ(shell->TransparencyLevel, 40);
  EXPECT_EQ(shell->TransparencyMode, 2);
  form->TrackShellTransparency->setValue(0);
  EXPECT_EQ(shell->TransparencyMode, 0);

  form->BtnOutput->click();
  EXPECT_FALSE(feature.Components().GetFlag(TShellComponents::kOutput));
  EXPECT_FALSE(form->TrackShellTransparency->isEnabled());
}

TEST_F(ShellEditor, WithoutTheShellMostOfTheEditorIsDisabled) {
  Open(/*withComponents=*/false);
  EXPECT_FALSE(feature.Components().GetLoaded());
  EXPECT_FALSE(form->BtnOutput->isEnabled());
  EXPECT_FALSE(form->ChBoxDifferenceMap->isEnabled());
  EXPECT_FALSE(form->ChBoxDifferenceMap->isChecked());
  EXPECT_FALSE(form->TrackShellTransparency->isEnabled());
  EXPECT_FALSE(form->BtnView[2]->isEnabled());
  // Push buttons stay.
  EXPECT_TRUE(form->BtnClear->isEnabled());
  EXPECT_TRUE(form->BtnOK->isEnabled());
}

TEST_F(ShellEditor, DifferenceMapColoursAsTheScale) {
  Open();
  TSysModel* shell = feature.Components().GetModel(TShellComponents::kOutput);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->ColorFlags, 4);
  int outside = 0;
  for (TSysVertex* v : shell->Vertices) {
    // The shell lies 0.2 outside the impression (the balls' facets make it
    // a little less or more).
    EXPECT_NEAR(v->Value, 0.2, 0.1);
    outside += v->Value > 0.1f ? 1 : 0;
    ASSERT_EQ(v->VertexColor, ColorScaleContinuous(0, 0x00004F, 0x5F003F, v->Value, 0.1f, 1.0f, 0.3f));
  }
  EXPECT_GT(outside, 0);
  EXPECT_TRUE(form->ColorMap().Visible);
  EXPECT_FLOAT_EQ(form->ColorMap().ColorScale_Max, 1.0f);
}

TEST_F(ShellEditor, CuttingLineInsideTheBoxMakesAPlaneAnnotation) {
  Open();
  Answer("Cut");
  Drag(-2, 0, 2, 1);
  EXPECT_EQ(answered, 1);
  ASSERT_EQ(Count<TSysObjectPlaneAnnotation>(), 1);
  auto* cut = dynamic_cast<TSysObjectPlaneAnnotation*>(feature.GetObjects()->FirstObject);
  EXPECT_EQ(cut->GetText(), "Cut");
  // The ends where the pick lines enter the box (its top, z = 3.6), the
  // anchor where the press line leaves it.
  EXPECT_NEAR(cut->EndPoint(0).Position.X, -2, 1e-4);
  EXPECT_NEAR(cut->EndPoint(0).Position.Z, 3.6, 0.01);
  EXPECT_NEAR(cut->EndPoint(1).Position.X, 2, 1e-4);
  EXPECT_NEAR(cut->EndPoint(1).Position.Y, 1, 1e-4);
  EXPECT_NEAR(cut->PlaneAnchor.Z, -3.6, 0.01);
  EXPECT_FLOAT_EQ(cut->ViewDirection.Z, -1);

  // Released outside the box: no dialog, no annotation.
  Answer("Never");
  Drag(-2, 0, 8, 0);
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(Count<TSysObjectPlaneAnnotation>(), 1);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST_F(ShellEditor, BrushStrokesWithUndoRedoAndClearKeepsThem) {
  Open();
  EXPECT_FALSE(form->BtnUndoClick());
  form->BtnBrush->click();
  EXPECT_TRUE(form->BtnBrush->isChecked());
  EXPECT_FALSE(form->BtnText->isChecked());
  Drag(-1, -1, 1, 1);
  TSysObjectSketchAnnotation* sketch = form->Sketch(1);
  ASSERT_NE(sketch, nullptr);
  ASSERT_EQ(sketch->Lines.Count(), 1);
  EXPECT_EQ(sketch->Lines.Item(0)->Width, 10);
  EXPECT_EQ(sketch->Lines.Item(0)->Colour, form->SketchColour());
  // The press point, then one point a move.
  EXPECT_EQ(sketch->Lines.Item(0)->Points.size(), 5u);
  Drag(0, 1, 0, 2);
  EXPECT_EQ(sketch->Lines.Count(), 2);
  EXPECT_EQ(form->Sketch(2), nullptr);

  EXPECT_TRUE(form->BtnUndoClick());
  EXPECT_EQ(sketch->Lines.Count(), 1);
  EXPECT_TRUE(form->BtnRedoClick());
  EXPECT_FALSE(form->BtnRedoClick());

  // A note besides, then Clear: the sketch stays.
  form->BtnText->click();
  Answer("Note");
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, ShellAnnotationEditorPixelX(0.5f),
                      ShellAnnotationEditorPixelY(0.5f));
  form->UserMouseUp(mbLeft, {}, ShellAnnotationEditorPixelX(0.5f), ShellAnnotationEditorPixelY(0.5f));
  EXPECT_EQ(answered, 1);
  ASSERT_EQ(Count<TSysObjectAnnotationPoint>(), 1);
  // Placed on the ball under the click.
  for (TSysObject* o : *feature.GetObjects())
    if (auto* note = dynamic_cast<TSysObjectAnnotationPoint*>(o)) {
      EXPECT_TRUE(note->UserCP->HasBeenSet);
      EXPECT_NEAR(note->UserCP->Position.X, 0.5f, 0.05);
      EXPECT_NEAR(note->UserCP->Position.Z, std::sqrt(8.5f), 0.1);
    }
  form->BtnClear->click();
  EXPECT_EQ(Count<TSysObjectAnnotationPoint>(), 0);
  EXPECT_EQ(Count<TSysObjectSketchAnnotation>(), 1);
  EXPECT_EQ(sketch->Lines.Count(), 2);
}

// The view buttons and the hand rotation on a view without a context (it
// turns at once and its pick rays run along z).
class ShellEditorViews : public ShellEditor {
 protected:
  void SetUp() override {
    ShellEditor::SetUp();
    view.FixedViewWidth = 200;
    view.FixedViewHeight = 200;
    doc.SetView(&view);
    const TVector3f views[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -0.6f, 0.8f}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i) order.Views[i] = views[i];
    feature.DispenserOrder = &order;
    doc.GetViewDirection(shown);
    Open();
  }
  // Where the view's rotation, as it is drawn, takes the model direction d.
  TVector3f Turned(const TVector3f& d) const {
    TMatrix3x3f m;
    view.ObjectTransform->GetRotationMatrix(/*Invert=*/false, m);
    return VectorTransform3x3f(d, m);
  }

  THollinDispenserOrder order;
  TVector3f shown;
};

// The view then looks along direction i: the view's rotation takes that
// model direction to the view direction of the show.
TEST_F(ShellEditorViews, ButtonsTurnTheOrdersDirectionsTowardsTheViewer) {
  for (int i = 1; i <= 6; ++i) {
    form->BtnView[static_cast<size_t>(i - 1)]->click();
    EXPECT_EQ(form->CurrentView(), i);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(form->BtnView[static_cast<size_t>(k)]->isChecked(), k == i - 1) << i;
    const TVector3f d = Turned(order.Views[i - 1]);
    EXPECT_NEAR(d.X, shown.X, 1e-4) << "view " << i;
    EXPECT_NEAR(d.Y, shown.Y, 1e-4) << "view " << i;
    EXPECT_NEAR(d.Z, shown.Z, 1e-4) << "view " << i;
  }
}

TEST_F(ShellEditorViews, AfterAHandRotationTheToolsDoNothing) {
  // A right drag of 2 pixels is not yet a rotation; nor is one in pan mode.
  view.NavigationMode = 1;
  form->UserMouseDown(mbRight, TShiftState{ssRight}, 100, 100);
  form->UserMouseMove(TShiftState{ssRight}, 110, 100);
  form->UserMouseUp(mbRight, {}, 110, 100);
  EXPECT_EQ(form->CurrentView(), 1);
  view.NavigationMode = 2;
  form->UserMouseDown(mbRight, TShiftState{ssRight}, 100, 100);
  form->UserMouseMove(TShiftState{ssRight}, 102, 100);
  EXPECT_EQ(form->CurrentView(), 1);
  form->UserMouseMove(TShiftState{ssRight}, 103, 100);
  form->UserMouseUp(mbRight, {}, 103, 100);
  EXPECT_EQ(form->CurrentView(), -1);
  for (QPushButton* b : form->BtnView) EXPECT_FALSE(b->isChecked());

  // Neither a cutting line nor a stroke.
  Answer("Never");
  Drag(-2, 0, 2, 1);
  form->BtnBrush->click();
  Drag(-1, -1, 1, 1);
  EXPECT_EQ(answered, 0);
  EXPECT_EQ(Count<TSysObjectPlaneAnnotation>(), 0);
  EXPECT_EQ(Count<TSysObjectSketchAnnotation>(), 0);
  TqeAnnotationForm::SetScript({});

  // A view button brings the tools back.
  form->BtnView[2]->click();
  Drag(-1, -1, 1, 1);
  ASSERT_NE(form->Sketch(3), nullptr);
  EXPECT_EQ(form->Sketch(3)->Lines.Count(), 1);
}

TEST_F(ShellEditorViews, CursorShowsWhatIsUnderTheMouse) {
  Answer("Cut");
  Drag(-2, 0, 2, 1);
  ASSERT_EQ(Count<TSysObjectPlaneAnnotation>(), 1);
  Answer("Note");
  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, ShellAnnotationEditorPixelX(0.5f), ShellAnnotationEditorPixelY(-2));
  form->UserMouseUp(mbLeft, {}, ShellAnnotationEditorPixelX(0.5f), ShellAnnotationEditorPixelY(-2));
  ASSERT_EQ(Count<TSysObjectAnnotationPoint>(), 1);
  auto* cut = dynamic_cast<TSysObjectPlaneAnnotation*>(feature.GetObjects()->FirstObject);
  ASSERT_NE(cut, nullptr);
  cut->EndPoint(0).Radius = cut->EndPoint(1).Radius = 0.3f;
  // Without a context the window points are the model points, so the ends
  // rise to the right: the north-east/south-west cursor.
  const struct {
    float x, y;
    TViewCursor cursor;
    const char* what;
  } cases[] = {
      {-2, 0, TViewCursor::SizeNESW, "an end point"},
      {0.5f, -2, TViewCursor::SizeAll, "the note's marker"},
      {-6, -6, TViewCursor::Default, "nothing"},
  };
  for (const auto& c : cases) {
    form->UserMouseMove({}, ShellAnnotationEditorPixelX(c.x), ShellAnnotationEditorPixelY(c.y));
    EXPECT_EQ(view.GetCursor(), c.cursor) << c.what;
  }
  // Ends falling to the right: the other sizing cursor.
  cut->EndPoint(1).Position.Y = -1;
  form->UserMouseMove({}, ShellAnnotationEditorPixelX(-2), ShellAnnotationEditorPixelY(0));
  EXPECT_EQ(view.GetCursor(), TViewCursor::SizeNWSE);
}

}  // namespace
