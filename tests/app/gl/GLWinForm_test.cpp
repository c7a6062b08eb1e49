// The separate view window on the X server: the active document's model
// drawn into its own view, and its background without a document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QInputDevice>
#include <QPointingDevice>
#include <QWindow>
#include <memory>

#include "app/qt/GLWinFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

// The three channel bytes all differ, so a frame with red and blue swapped cannot pass for this
// background.
constexpr TColor kBackground = 0xF0E0D0;

// Exact match on the three colour channels with no tolerance; alpha is ignored.
bool Is(const QColor& c, TColor w) {
  return c.red() == ColorRed(w) && c.green() == ColorGreen(w) && c.blue() == ColorBlue(w);
}

// Runs the event loop until done() holds or about five seconds have passed. A timeout is not
// reported, so callers assert the state they waited for.
template <typename F>
void ProcessUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000 && !done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A widget has no window handle before its native window exists, hence the null test first.
bool Exposed(QWidget& w) { return w.windowHandle() != nullptr && w.windowHandle()->isExposed(); }

// The application object, freed before the process ends while Qt can still
// tear down its OpenGL contexts.
class TGLTestApp : public ::testing::Environment {
 public:
  void SetUp() override { app_ = std::make_unique<QApplication>(argc_, argv_); }
  void TearDown() override {
    delete QInputDevice::primaryKeyboard();
    delete QPointingDevice::primaryPointingDevice();
    app_.reset();
  }

 private:
  // QApplication keeps references to argc and argv for its whole life. As members declared before
  // app_, they are also destroyed after it.
  int argc_ = 1;
  char name_[16] = "app_gl_tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};
::testing::Environment* const kGLTestApp = ::testing::AddGlobalTestEnvironment(new TGLTestApp);

class GLWinFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings are global to the process, so the whole object is copied here and put back in
    // TearDown for the tests that follow.
    saved = GlobalBaseProperty();
    GlobalBaseProperty().BackgroundColour = kBackground;
  }
  void TearDown() override { GlobalBaseProperty() = saved; }

  // Requests a redraw and lets pending events run before the framebuffer is read.
  QImage Picture(TGLWinForm& form) {
    form.Redraw();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return form.GLWin->grabFramebuffer();
  }

  TGlobalBaseProperty saved;
  TTempDir tmp;
};

TEST_F(GLWinFormTest, DrawsTheActiveDocumentsModelIntoItsOwnView) {
  auto window = std::make_unique<TAssyFormWindow>();
  window->resize(600, 400);
  window->show();
  ProcessUntil([&] { return window->Document().GetView() != nullptr && Exposed(*window); });
  PinGLDriverModules();
  TAssyForm& doc = window->Document();
  ASSERT_NE(doc.GetView(), nullptr);

  TSysModel m;
  meshfix::MakeSphere(m, 3);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.SaveToSTLFile(tmp.File("ball.stl"), nullptr);
  TSFileFeature* source = doc.AddFileFeature(tmp.File("ball.stl"));
  // The loaded model sits in the first child of the file feature's tree item.
  auto* node = dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData());
  ASSERT_NE(node, nullptr);
  node->GetModel()->Color = RGBColor(30, 60, 210);

  TGLWinForm form;
  EXPECT_EQ(form.windowTitle(), "Alt window");
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.resize(300, 220);
  form.show();
  ProcessUntil([&] { return Exposed(form) && form.GLWin->View().CurrentRC() != nullptr; });
  ASSERT_TRUE(form.GLWin->ContextError().empty()) << form.GLWin->ContextError();
  // A margin of 2 pixels on each side: 300 - 4 = 296 wide and 220 - 4 = 216 high.
  EXPECT_EQ(form.GLWin->geometry(), QRect(2, 2, 296, 216));
  EXPECT_EQ(form.GLWin->View().NavigationMode, 2);

  // Without a document: the background alone.
  QImage empty = Picture(form);
  ASSERT_FALSE(empty.isNull());
  EXPECT_TRUE(Is(empty.pixelColor(empty.width() / 2, empty.height() / 2), kBackground));

  // The lambda holds doc by reference; window is declared before form, so the document outlives
  // the view that asks for it.
  form.ActiveDocument = [&] { return &doc; };
  TObjectTransform fit;
  std::vector<TSysModel*> models{node->GetModel()};
  // Fitting the view to the ball puts it over the centre pixel while the corners stay background.
  form.GLWin->View().ComputeZoomToModels(fit, models, nullptr);
  form.GLWin->View().ObjectTransform->Assign(fit);
  const QImage shot = Picture(form);
  const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
  // Shading changes the brightness, so only the lead of blue over red is tested; the model's own
  // colour has 210 - 30 = 180.
  EXPECT_GT(centre.blue(), centre.red() + 40) << centre.name().toStdString();
  EXPECT_TRUE(Is(shot.pixelColor(1, 1), kBackground));
  EXPECT_TRUE(Is(shot.pixelColor(shot.width() - 2, shot.height() - 2), kBackground));
  // The document's own view is untouched by the other view's frame.
  EXPECT_EQ(doc.GetView(), &window->GLWin->View());
  // The picture is written only when the environment variable names a folder.
  if (const char* folder = std::getenv("WB_SCREENSHOT_DIR")) form.grab().save(QString(folder) + "/glwin.png");
}

}  // namespace
