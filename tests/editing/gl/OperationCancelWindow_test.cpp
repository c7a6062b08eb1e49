// A long operation in a real document window on the X server. While the
// smoothing of a large ball runs, the window is taken off the screen and put
// back (xdotool) and the X server's own image is read (python3-pil): the
// window and the view's ball are painted again. Then a click on the form's
// Cancel is queued: the smoothing stops and the output is the ball as it
// was.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "editing/qt/OSmoothFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

std::vector<float> Positions(const TSysModel& m) {
  std::vector<float> p;
  for (const TSysVertex* v : m.Vertices) p.insert(p.end(), {v->X, v->Y, v->Z});
  return p;
}

bool IsBackground(QRgb c) {
  const QColor b = QColor::fromRgb(0xD0, 0xE0, 0xF0);
  return std::abs(qRed(c) - b.red()) < 12 && std::abs(qGreen(c) - b.green()) < 12 && std::abs(qBlue(c) - b.blue()) < 12;
}

class OperationCancelWindow : public TEditorWindowTest {
 protected:
  OperationCancelWindow() : TEditorWindowTest(600, 500) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterSmoothForm();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    TSysModel ball;
    meshfix::MakeSphere(ball, 5);
    for (TSysVertex* v : ball.Vertices) v->X *= 10, v->Y *= 10, v->Z *= 10;
    ball.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("ball.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form = dynamic_cast<TOSmoothFeatureForm*>(Doc().InsertFeature(afOSmooth, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    Doc().EditItem(form->GetTreeItem());
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump(300);
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }

  // X input after Seconds, while this process is busy.
  static void XLater(double seconds, const QStringList& args) {
    const QString script =
        "import subprocess, sys, time\ntime.sleep(float(sys.argv[1]))\n"
        "sys.exit(subprocess.run(['xdotool'] + sys.argv[2:]).returncode)";
    ASSERT_TRUE(
        QProcess::startDetached("/usr/bin/python3", QStringList{"-c", script, QString::number(seconds)} + args));
  }
  // The X server's image of the screen, taken after Seconds, into File.
  static void ScreenLater(double seconds, const std::string& file) {
    const QString script =
        "import sys, time\nfrom PIL import ImageGrab\ntime.sleep(float(sys.argv[1]))\n"
        "ImageGrab.grab().save(sys.argv[2])";
    ASSERT_TRUE(QProcess::startDetached("/usr/bin/python3",
                                        {"-c", script, QString::number(seconds), QString::fromStdString(file)}));
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TOSmoothFeatureForm* form = nullptr;
};

TEST_F(OperationCancelWindow, TheWindowRepaintsDuringALongSmoothingAndCancelStopsIt) {
  ASSERT_FALSE(HasFatalFailure());
  TSysModel* output = form->GetOutputModel();
  const std::vector<float> before = Positions(*output);
  const QImage first = Picture("smoothing-before");
  ASSERT_FALSE(IsBackground(first.pixel(first.rect().center()))) << "the ball drawn before";

  ASSERT_GT(output->Facets.Count, 20000);
  const QPoint centre = window->GLWin->mapToGlobal(window->GLWin->rect().center());
  const QString id = QString::number(window->winId());
  form->ComboBoxType->setCurrentIndex(1);
  form->EditIterations->SetValue(3000);
  const std::string during = dir.File("during.png");

  // Off the screen and back: nothing of the window is left on it until
  // the program paints it again.
  XLater(0.8, {"windowunmap", "--sync", id, "windowmap", "--sync", id});
  ScreenLater(2.0, during);
  // The user's click on Cancel, queued as the window system queues it, three
  // seconds in (the X server's pointer does not reach a tool window that no
  // window manager placed where Qt put it).
  auto* gauge = dynamic_cast<TDocumentGauge*>(Doc().GetGauge());
  ASSERT_NE(gauge, nullptr);
  const std::function<void()> shown = gauge->OnChanged;
  bool clicked = false;
  QElapsedTimer clock;
  clock.start();
  gauge->OnChanged = [&] {
    if (shown) shown();
    if (clicked || clock.elapsed() < 3000) return;
    clicked = true;
    const QPointF at = form->BtnCancel->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          form->BtnCancel,
          new QMouseEvent(type, at, form->BtnCancel->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  };
  const auto start = std::chrono::steady_clock::now();
  form->BtnApply->click();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  gauge->OnChanged = shown;
  Pump(300);

  EXPECT_TRUE(clicked);
  EXPECT_LT(seconds, 30) << "stopped";
  EXPECT_EQ(Positions(*output), before) << "the ball as it was";
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_TRUE(form->isVisible());
  ASSERT_TRUE(QFile::exists(QString::fromStdString(during)));
  QImage screen(QString::fromStdString(during));
  QDir().mkpath(testsupport::TestOutputDir());
  screen.save(QString(testsupport::TestOutputDir()) + "/smoothing-under-way-screen.png");
  ASSERT_FALSE(screen.isNull());
  const QRgb ball = screen.pixel(centre);
  EXPECT_FALSE(IsBackground(ball)) << "the ball in the view's middle";
  EXPECT_GT(qRed(ball) + qGreen(ball) + qBlue(ball), 60) << "not the blank screen";
  const QPoint corner = window->GLWin->mapToGlobal(QPoint(5, window->GLWin->height() - 5));
  EXPECT_TRUE(IsBackground(screen.pixel(corner))) << "the view's background";
}

}  // namespace
