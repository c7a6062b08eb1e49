// A feature editor's rebuild in a real document window on the X server. While
// the plane cut of a large ball rebuilds, the window is taken off the screen
// and put back (xdotool) and the X server's own image is read (python3-pil):
// the view shows the picture it drew before the rebuild. A click on the
// editor's Cancel, queued as the window system queues it, stops the rebuild:
// the output, the balls, the feature's settings and states are as before.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "editing/OPlaneCutFeatureUnit.h"
#include "editing/PlaneCutFixtures.h"
#include "editing/qt/OPlaneCutFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

// The coordinates go into one flat list in vertex order, so comparing two lists checks the vertex
// count, the order and the exact values, with no tolerance.
std::vector<float> CutVertexPositions(const TSysModel& m) {
  std::vector<float> p;
  for (const TSysVertex* v : m.Vertices) p.insert(p.end(), {v->X, v->Y, v->Z});
  return p;
}

// Differences up to 15 per channel pass: 100 against 115 is close, 100 against 116 is not. Alpha
// is ignored.
bool CloseColour(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) < 16 && std::abs(qGreen(a) - qGreen(b)) < 16 && std::abs(qBlue(a) - qBlue(b)) < 16;
}

struct TKeptBallHit {
  bool Found;
  TVector3f HitPoint;
};

// The values are copied out of the balls, so the snapshot does not follow later changes to the
// feature.
std::vector<TKeptBallHit> BallHitsOf(const TOPlaneCutFeature& f) {
  std::vector<TKeptBallHit> hits;
  for (int32_t i = 0; i < f.BallCount(); ++i) hits.push_back({f.Ball(i)->Found, f.Ball(i)->HitPoint});
  return hits;
}

class FeatureEditorCancelWindow : public TEditorWindowTest {
 protected:
  FeatureEditorCancelWindow() : TEditorWindowTest(600, 500) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterPlaneCutFeature();
    RegisterPlaneCutEditors();
    InitGlobalSymbolTable();
    // The settings are saved before the two lines below change them, and TearDown puts them back.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    TEditorWindowTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here before the document is used.
    if (HasFatalFailure()) return;
    TSysModel ball;
    planecutfix::MakeSphere(ball, 6);
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    auto* file = Doc().AddFileFeatureForm(dir.File("ball.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    feature =
        dynamic_cast<TOPlaneCutFeature*>(Doc().InsertFeature(afOPlaneCutFeature, model, "NONE", false, false, true));
    ASSERT_NE(feature, nullptr);
    feature->CloseCut = false;
    Doc().EditItem(feature->GetTreeItem());
    // The form is fetched after EditItem has opened the editor.
    form = dynamic_cast<TOPlaneCutFeatureBaseForm*>(feature->GetForm());
    ASSERT_NE(form, nullptr);
    // At x = 610 the editor lies beyond a window 600 wide, so it does not cover the view when the
    // screen is read.
    form->move(610, 0);
    // The box starts unchecked because setChecked signals only a change; the test's later
    // setChecked(true) must be one to start the rebuild.
    form->ChBoxCloseCut->setChecked(false);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump(300);
  }
  void TearDown() override {
    // The form is null when SetUp stopped early. An open editor is cancelled while its document
    // still exists, and the globals go back after the window is gone.
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // Posting returns at once, and Qt owns and deletes the events. The click is thus handled when
  // the running rebuild lets events through, whereas a direct click() would run the handler inside
  // the gauge's callback. A button needs both the press and the release; on release no button is
  // held any more.
  static void PostClick(QWidget* button) {
    const QPointF at = button->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(
          button, new QMouseEvent(type, at, button->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed first.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TOPlaneCutFeature* feature = nullptr;
  TOPlaneCutFeatureBaseForm* form = nullptr;
};

TEST_F(FeatureEditorCancelWindow, TheViewRepaintsDuringAPlaneCutAndCancelLeavesTheFeatureAsBefore) {
  ASSERT_FALSE(HasFatalFailure());
  TSysModel* output = feature->OutputMesh();
  ASSERT_NE(output, nullptr);
  const int32_t whole = output->Facets.Count;
  // The rebuild has to last for at least three progress reports, hence the large facet count.
  ASSERT_GT(whole, 80000);
  planecutfix::AddTopBalls(*feature, *feature->GetInputModel());
  // This finished, open cut is the state that Cancel must bring back, so all the snapshots are
  // taken after it.
  form->BtnApplyClick();
  ASSERT_TRUE(feature->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_LT(output->Facets.Count, whole) << "the cap is off";
  const std::vector<float> before = CutVertexPositions(*output);
  const std::vector<TKeptBallHit> hits = BallHitsOf(*feature);
  ASSERT_EQ(hits.size(), 3u);
  const QImage last = Picture("plane-cut-before-cancel");
  const QPoint mid = last.rect().center();
  // The same middle of the view in two coordinate systems: mid within the view's own picture,
  // centre on the screen.
  const QPoint centre = window->GLWin->mapToGlobal(window->GLWin->rect().center());
  messages.Clear();

  // The reports of the rebuild: the window goes off the screen and comes
  // back after the first, the screen is read and Cancel clicked after the
  // next; each waits long enough for the events to get their turn.
  auto* gauge = dynamic_cast<TDocumentGauge*>(Doc().GetGauge());
  ASSERT_NE(gauge, nullptr);
  // The gauge's own handler is kept: the replacement calls it first on each report, and it is put
  // back after the rebuild.
  const std::function<void()> shown = gauge->OnChanged;
  const std::string during = dir.File("during.png");
  const QString id = QString::number(window->winId());
  int reports = 0;
  struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      Paints += e->type() == QEvent::Paint ? 1 : 0;
      // Returning false passes the event on, so counting does not stop the view from painting.
      return false;
    }
  } counter;
  window->GLWin->installEventFilter(&counter);
  // Two counts are compared: paint events reaching the view and scenes actually drawn. During the
  // rebuild the first must rise while the second stays.
  const int scenes = window->GLWin->ScenePaints();
  int scenesDuring = -1, paintsDuring = -1;
  gauge->OnChanged = [&] {
    if (shown) shown();
    ++reports;
    // update() only schedules a paint; it is carried out once events are processed.
    if (reports == 1) window->GLWin->update();
    if (reports == 2) {
      // execute() waits for xdotool, and --sync makes that wait for the window to go and come
      // back, so the next report finds it on the screen again.
      QProcess::execute("xdotool", {"windowunmap", "--sync", id, "windowmap", "--sync", id});
    } else if (reports == 3) {
      QProcess::execute("/usr/bin/python3", {"-c",
                                             "import sys\nfrom PIL import ImageGrab\n"
                                             "ImageGrab.grab().save(sys.argv[1])",
                                             QString::fromStdString(during)});
      // The click is posted after the screen has been grabbed, so the image shows the rebuild
      // still under way.
      PostClick(form->BtnCancel);
      // Both counts are read here, as ordinary drawing after the rebuild would raise them.
      paintsDuring = counter.Paints;
      scenesDuring = window->GLWin->ScenePaints();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  };
  // "Close cut" rebuilds at once.
  form->ChBoxCloseCut->setChecked(true);
  // setChecked has returned, so the rebuild is over. The replacement handler refers to local
  // variables and must not outlive them.
  gauge->OnChanged = shown;
  Pump(200);

  window->GLWin->removeEventFilter(&counter);
  // With fewer reports Cancel would not have been clicked, and the checks below would say nothing.
  EXPECT_GE(reports, 3);
  EXPECT_GT(paintsDuring, 0) << "the view painted during the rebuild";
  EXPECT_EQ(scenesDuring, scenes) << "with its last picture, never the half-built cut";
  EXPECT_TRUE(form->RebuildCancelled());
  EXPECT_EQ(CutVertexPositions(*output), before) << "the cut as it was, not closed";
  EXPECT_FALSE(feature->CloseCut) << "the feature's settings as they were";
  EXPECT_FALSE(form->ChBoxCloseCut->isChecked()) << "and the editor shows them";
  const std::vector<TKeptBallHit> after = BallHitsOf(*feature);
  ASSERT_EQ(after.size(), hits.size()) << "the balls";
  for (size_t i = 0; i < hits.size(); ++i) {
    EXPECT_TRUE(after[i].Found);
    // Compared exactly: the hits must be the earlier ones, not merely close to them.
    EXPECT_EQ(after[i].HitPoint.X, hits[i].HitPoint.X);
    EXPECT_EQ(after[i].HitPoint.Z, hits[i].HitPoint.Z);
  }
  // Being cancelled does not count as a failed rebuild: the feature remains built and no message
  // is sent.
  EXPECT_EQ(feature->GetState(), rsBuilt);
  EXPECT_TRUE(feature->GetRebuildSucceeded());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_TRUE(form->isVisible()) << "Cancel stopped the rebuild, not the editing";
  EXPECT_FALSE(form->OperationRunning());
  EXPECT_TRUE(form->BtnCancel->isEnabled());

  ASSERT_TRUE(QFile::exists(QString::fromStdString(during)));
  QImage screen(QString::fromStdString(during));
  ASSERT_FALSE(screen.isNull());
  QDir().mkpath(testsupport::TestOutputDir());
  screen.save(QString(testsupport::TestOutputDir()) + "/plane-cut-under-way-screen.png");
  // Two fifths of the size keeps the samples inside the view: at a width of 500, w is 200 while
  // the edge is 250 from the middle. The four points are the middle, two on a slant through it and
  // one near a corner.
  const int w = window->GLWin->width() * 2 / 5, h = window->GLWin->height() * 2 / 5;
  for (const QPoint& d : {QPoint(0, 0), QPoint(-w / 3, h / 3), QPoint(w / 3, -h / 3), QPoint(-w, h)})
    EXPECT_TRUE(CloseColour(screen.pixel(centre + d), last.pixel(mid + d)))
        << "the view repainted with its last picture at " << d.x() << "," << d.y();

  // Left alone, the same rebuild closes the cut.
  form->ChBoxCloseCut->setChecked(false);
  form->ChBoxCloseCut->setChecked(true);
  // The flag belongs to the latest run, so it must have been cleared by the new one.
  EXPECT_FALSE(form->RebuildCancelled());
  EXPECT_TRUE(feature->CloseCut);
  EXPECT_NE(CutVertexPositions(*output), before);
}

}  // namespace
