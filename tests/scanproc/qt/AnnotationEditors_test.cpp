// The annotations editor on a ball in a document whose view shoots rays
// straight down, with the text dialog answered by script: a click on the
// model asks for a text and pins a note, a click beside it asks nothing,
// notes are dragged, edited and deleted from their menu, and "C&lear"
// removes them. The text dialog's own keys.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/PopupMenu.h"
#include "scanproc/features/OAnnotationsFeatureUnit.h"
#include "scanproc/qt/OAnnotationsFeatureBaseFormUnit.h"
#include "scanproc/qt/qeAnnotationFormUnit.h"
#include "support/QtTestApp.h"

// The entry through which the Qt test library feeds window-system mouse
// input; exported by Qt GUI.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

// Window pixel (x, y) looks straight down at (x / 10 - 10, 10 - y / 10).
class TTopViewDocument : public TAssyForm {
 public:
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {x / 10.0f - 10, 10 - y / 10.0f, 100};
    direction = {0, 0, -1};
  }
};

int32_t PixelX(float x) { return static_cast<int32_t>(std::lround((x + 10) * 10)); }
int32_t PixelY(float y) { return static_cast<int32_t>(std::lround((10 - y) * 10)); }

// Answers the next text dialog through its script: the text typed, then
// Enter (OK) or Escape (Ignore). Counts the dialogs it answered; a dialog
// nobody expected is cancelled.
struct TScriptedDialog {
  int Shown = 0;
  bool Pending = false;
  std::string Text;
  int Key = Qt::Key_Return;
  TScriptedDialog() {
    TqeAnnotationForm::SetScript([this](TqeAnnotationForm& dialog) {
      if (!Pending) return int(mrCancel);
      Pending = false;
      ++Shown;
      dialog.EditAnnotation->setText(QString::fromStdString(Text));
      return Key == Qt::Key_Return ? int(mrOk) : int(mrIgnore);
    });
  }
  ~TScriptedDialog() { TqeAnnotationForm::SetScript({}); }
  void Answer(const std::string& text, int key = Qt::Key_Return) {
    Pending = true;
    Text = text;
    Key = key;
  }
};

class AnnotationsEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    meshfix::MakeSphere(input, 3);
    for (TSysVertex* v : input.Vertices) v->X *= 3, v->Y *= 3, v->Z *= 3;
    input.RecalcNormals(nullptr, true, true);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    form = std::make_unique<TOAnnotationsFeatureBaseForm>(&doc);
    form->SetFeature(&feature);
    form->Show();
  }
  void TearDown() override {
    SetPopupMenuPresenter({});
    form.reset();
  }
  void Press(TMouseButton b, TShiftState s, float x, float y) { form->UserMouseDown(b, s, PixelX(x), PixelY(y)); }
  void Release(float x, float y) { form->UserMouseUp(mbLeft, {}, PixelX(x), PixelY(y)); }
  TSysObjectAnnotationPoint* Note(int i) {
    int k = 0;
    for (TSysObject* o : *feature.GetObjects())
      if (k++ == i) return dynamic_cast<TSysObjectAnnotationPoint*>(o);
    return nullptr;
  }
  int Notes() { return feature.GetObjects()->ObjectCount; }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTopViewDocument doc;
  TSysModel input, output;
  TOAnnotationsFeature feature;
  std::unique_ptr<TOAnnotationsFeatureBaseForm> form;
  TScriptedDialog dialog;
};

TEST_F(AnnotationsEditor, ClickOnTheModelPinsATypedNote) {
  // The show rebuilt the feature: the output is the ball.
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);

  // Beside the ball: no dialog, no note.
  dialog.Answer("never");
  Press(mbLeft, TShiftState{ssLeft}, 8, 8);
  Release(8, 8);
  EXPECT_EQ(dialog.Shown, 0);
  EXPECT_EQ(Notes(), 0);

  dialog.Answer("Crack");
  Press(mbLeft, TShiftState{ssLeft}, 1, 0.5f);
  Release(1, 0.5f);
  EXPECT_EQ(dialog.Shown, 1);
  ASSERT_EQ(Notes(), 1);
  TSysObjectAnnotationPoint* note = Note(0);
  EXPECT_EQ(note->GetText(), "Crack");
  // On the ball's top, under the click.
  EXPECT_NEAR(note->UserCP->Position.X, 1, 0.05);
  EXPECT_NEAR(note->UserCP->Position.Y, 0.5f, 0.05);
  EXPECT_NEAR(note->UserCP->Position.Z, std::sqrt(9 - 1.25f), 0.1);
  EXPECT_TRUE(form->TextDialog().Text().empty());

  // Escape, Cancel and an empty text add nothing.
  dialog.Answer("Ignored", Qt::Key_Escape);
  Press(mbLeft, TShiftState{ssLeft}, -1, -1);
  dialog.Answer("");
  Press(mbLeft, TShiftState{ssLeft}, -1, -1);
  EXPECT_EQ(dialog.Shown, 3);
  EXPECT_EQ(Notes(), 1);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST_F(AnnotationsEditor, FirstPressDropsTheClonesUntilTheNextRebuild) {
  dialog.Answer("Bubble");
  Press(mbLeft, TShiftState{ssLeft}, 0.3f, 0.2f);
  ASSERT_EQ(Notes(), 1);
  feature.Rebuild();
  ASSERT_TRUE(feature.OutputShowsAnnotations);
  EXPECT_EQ(output.SysObjects->ObjectCount, 1);
  // A press beside everything still hands the output back its input.
  Press(mbLeft, TShiftState{ssLeft}, 9, 9);
  EXPECT_FALSE(feature.OutputShowsAnnotations);
  EXPECT_EQ(output.SysObjects->ObjectCount, 0);
}

TEST_F(AnnotationsEditor, LabelDragEditAndDeleteFromTheMenu) {
  dialog.Answer("Vent");
  Press(mbLeft, TShiftState{ssLeft}, 0.3f, 0.2f);
  ASSERT_EQ(Notes(), 1);
  TSysObjectAnnotationPoint* note = Note(0);
  // The label's box as the last drawing placed it.
  note->ScreenMin = {150, 50, 0};
  note->ScreenMax = {190, 70, 0};

  form->UserMouseDown(mbLeft, TShiftState{ssLeft}, 160, 60);
  EXPECT_TRUE(note->Dragging);
  EXPECT_TRUE(form->UserMouseMove(TShiftState{ssLeft}, 170, 55));
  form->UserMouseUp(mbLeft, {}, 170, 55);
  EXPECT_FALSE(note->Dragging);
  EXPECT_EQ(note->OffsetX_SAVE, 20);
  EXPECT_EQ(note->OffsetY_SAVE, 15);
  EXPECT_EQ(Notes(), 1) << "a press on the label adds no note";
  EXPECT_EQ(dialog.Shown, 1);

  // Right press on the marker: the menu, picked after the press as the
  // program's menus are; Edit asks for the new text.
  std::weak_ptr<const TPopupMenu*> shown;
  SetPopupMenuPresenter([&shown](const TPopupMenu& menu, int32_t, int32_t) {
    ASSERT_EQ(menu.Items.size(), 2u);
    shown = menu.Token();
  });
  const auto pick = [&shown](size_t item) {
    const auto menu = shown.lock();
    ASSERT_TRUE(menu) << "no menu shown";
    (*menu)->Click(item);
    shown.reset();
  };
  Press(mbRight, TShiftState{ssRight}, 0.3f, 0.2f);
  dialog.Answer("Vent 2");
  pick(0);
  EXPECT_EQ(dialog.Shown, 2);
  EXPECT_EQ(note->GetText(), "Vent 2");
  // Edit cancelled: the text stays.
  Press(mbRight, TShiftState{ssRight}, 0.3f, 0.2f);
  dialog.Answer("Other", Qt::Key_Escape);
  pick(0);
  EXPECT_EQ(note->GetText(), "Vent 2");
  // A press beside the marker shows no menu.
  Press(mbRight, TShiftState{ssRight}, 2, 0);
  EXPECT_TRUE(shown.expired());

  Press(mbRight, TShiftState{ssRight}, 0.3f, 0.2f);
  pick(1);
  EXPECT_EQ(Notes(), 0);
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  EXPECT_EQ(output.SysObjects->ObjectCount, 0);
}

TEST_F(AnnotationsEditor, ClearRemovesEveryNote) {
  dialog.Answer("One");
  Press(mbLeft, TShiftState{ssLeft}, 0.3f, 0.2f);
  dialog.Answer("Two");
  Press(mbLeft, TShiftState{ssLeft}, 1.5f, 0);
  ASSERT_EQ(Notes(), 2);
  form->BtnClear->click();
  EXPECT_EQ(Notes(), 0);
  EXPECT_EQ(output.SysObjects->ObjectCount, 0);
}

TEST(AnnotationsEditorVariant, ScanningEditionHidesCancelAndApply) {
  QtTestApp();
  TOAnnotationsFeaturePelvaraBaseForm form;
  EXPECT_FALSE(form.BtnCancel->isVisibleTo(&form));
  EXPECT_FALSE(form.BtnApply->isVisibleTo(&form));
  EXPECT_TRUE(form.BtnOK->isVisibleTo(&form));
  EXPECT_EQ(form.windowTitle().toStdString(), "Annotations");
  // A folder named by WB_SCREENSHOT_DIR gets the picture, to be looked at.
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/annotations_editor.png"));
}

TEST(AnnotationTextDialog, ButtonsAndKeysGiveTheirResults) {
  QtTestApp();
  struct Case {
    const char* what;
    std::function<void(TqeAnnotationForm&)> act;
    int result;
  } cases[] = {
      {"Enter in the edit", [](TqeAnnotationForm& d) { emit d.EditAnnotation->returnPressed(); }, mrOk},
      {"the Ok button", [](TqeAnnotationForm& d) { d.BtnOk->click(); }, mrOk},
      {"Escape", [](TqeAnnotationForm& d) { d.reject(); }, mrIgnore},
      {"the Cancel button", [](TqeAnnotationForm& d) { d.BtnCancel->click(); }, mrCancel},
  };
  for (const Case& c : cases) {
    TqeAnnotationForm d;
    d.show();
    c.act(d);
    EXPECT_EQ(d.result(), c.result) << c.what;
    EXPECT_FALSE(d.isVisible()) << c.what;
  }
  TqeAnnotationForm d;
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    d.grab().save(QString::fromStdString(std::string(dir) + "/annotation_text_dialog.png"));
  EXPECT_EQ(d.LabelAnnotation->text().toStdString(), "Annotation");
  EXPECT_EQ(d.BtnCancel->text().toStdString(), "&Cancel");
  EXPECT_EQ(d.BtnOk->text().toStdString(), "&Ok");
}

// Shown for real: the dialog opens 10 pixels above and left of the cursor
// with the edit focused, and once it has been active, another window taking
// the activation ends it as cancelled. That window belongs to the dialog, for
// the modal dialog keeps every other window from being activated.
TEST(AnnotationTextDialog, OpensBesideTheCursorAndLosingTheFocusCancels) {
  QtTestApp();
  QCursor::setPos(300, 200);
  TqeAnnotationForm d;
  QWidget elsewhere(&d, Qt::Window);
  elsewhere.resize(50, 50);
  QPoint placed;
  bool focused = false;
  QTimer::singleShot(300, &d, [&] {
    placed = d.pos();
    focused = d.isActiveWindow() && d.EditAnnotation->hasFocus();
    elsewhere.show();
    elsewhere.activateWindow();
  });
  // Should the cancel never come, the dialog ends with a result no key gives.
  QTimer::singleShot(3000, &d, [&d] { d.done(99); });
  EXPECT_EQ(d.ShowModal(), mrCancel);
  EXPECT_EQ(placed, QCursor::pos() - QPoint(10, 10));
  EXPECT_TRUE(focused);
}

// A dialog opened from a mouse press: losing the activation while that
// button is still down is no leaving; after the release the dialog has it
// again and stays open, and only a later loss cancels it. The press goes in
// as window-system input, so the application's button state follows it.
TEST(AnnotationTextDialog, TheOpeningClickDoesNotCancel) {
  QtTestApp();
  QWidget view;
  view.resize(80, 80);
  view.show();
  QWindow* window = view.windowHandle();
  const auto mouse = [window](Qt::MouseButtons held, QEvent::Type type) {
    qt_handleMouseEvent(window, QPointF(10, 10), QPointF(10, 10), held, Qt::LeftButton, type, Qt::NoModifier, 0);
  };
  mouse(Qt::LeftButton, QEvent::MouseButtonPress);
  TqeAnnotationForm d;
  QWidget elsewhere(&d, Qt::Window);
  elsewhere.resize(50, 50);
  bool lostDuringClick = false, openAfterClick = false, activeAfterRelease = false;
  QTimer::singleShot(300, &d, [&] {
    elsewhere.show();
    elsewhere.activateWindow();
  });
  QTimer::singleShot(600, &d, [&] {
    lostDuringClick = d.isVisible() && !d.isActiveWindow();
    mouse(Qt::NoButton, QEvent::MouseButtonRelease);
  });
  QTimer::singleShot(1100, &d, [&] {
    openAfterClick = d.isVisible();
    activeAfterRelease = d.isActiveWindow();
    elsewhere.activateWindow();
  });
  QTimer::singleShot(3000, &d, [&d] { d.done(99); });
  EXPECT_EQ(d.ShowModal(), mrCancel);
  EXPECT_TRUE(lostDuringClick);
  EXPECT_TRUE(openAfterClick);
  EXPECT_TRUE(activeAfterRelease);
}

}  // namespace
