// The document window shown on the X server: the tree beside the view, a
// loaded model drawn in the real window, the tree's icons and state icons,
// collapsing, the right-click menu and the Delete and F2 keys.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "features/FeatureUIService.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

constexpr TColor kDocumentWindowBackground = 0xF0E0D0;

class DocumentWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    GlobalBaseProperty().BackgroundColour = kDocumentWindowBackground;
    window = std::make_unique<TAssyFormWindow>();
    ShowDocumentWindow(*window, 760, 460);
  }
  void TearDown() override {
    window.reset();
    GlobalBaseProperty() = saved;
  }
  TAssyForm& Doc() { return window->Document(); }

  TPModelFeature* LoadSphere() {
    TPModelFeature* node = LoadBallFeature(Doc(), tmp.File("ball.stl"));
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    Doc().GetView()->ObjectTransform->Assign(t);
    return node;
  }
  // The view's picture as the window shows it (rows from the top).
  QImage ViewPicture() {
    Doc().InvalidateView();
    window->GLWin->update();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return window->GLWin->grabFramebuffer();
  }
  QPoint RowCentre(TFeatureTreeItem* item) {
    return window->FeatureTree->visualRect(window->TreeModel().IndexOf(item)).center();
  }

  TGlobalBaseProperty saved;
  TTempDir tmp;
  std::unique_ptr<TAssyFormWindow> window;
};

bool SameViewPixel(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
}

bool Is(const QColor& c, TColor w) {
  return c.red() == ColorRed(w) && c.green() == ColorGreen(w) && c.blue() == ((w >> 16) & 0xFF);
}

TEST_F(DocumentWindowTest, LoadedSphereCoversTheViewCentreAndTheTreeShowsItsItems) {
  ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
  EXPECT_NE(GlobalBaseProperty().FontListBase, 0u);
  TPModelFeature* node = LoadSphere();
  const QImage view = ViewPicture();
  ASSERT_FALSE(view.isNull());
  const QColor centre = view.pixelColor(view.width() / 2, view.height() / 2);
  EXPECT_GT(centre.blue(), centre.red() + 40);
  EXPECT_TRUE(Is(view.pixelColor(1, 1), kDocumentWindowBackground));
  EXPECT_TRUE(Is(view.pixelColor(view.width() - 2, 1), kDocumentWindowBackground));

  // Root, source and model node, 22 pixels high, the node indented.
  TFeatureTreeItem* source = node->GetTreeItem()->GetParent();
  EXPECT_EQ(window->TreeModel().rowCount(), 2);
  const QRect sourceRow = window->FeatureTree->visualRect(window->TreeModel().IndexOf(source));
  const QRect nodeRow = window->FeatureTree->visualRect(window->TreeModel().IndexOf(node->GetTreeItem()));
  EXPECT_EQ(sourceRow.height(), 22);
  EXPECT_EQ(nodeRow.left() - sourceRow.left(), 20);
  EXPECT_FALSE(window->TreeModel().data(window->TreeModel().IndexOf(source), Qt::DecorationRole).isNull());

  QCoreApplication::processEvents();
  const QImage shot = window->grab().toImage();
  QDir().mkpath(testsupport::TestOutputDir());
  shot.save(QString(testsupport::TestOutputDir()) + "/docwindow-window.png");
  // The source's state icon is painted in the first 14 pixels of its row.
  const QPoint tree = window->FeatureTree->viewport()->mapTo(window.get(), sourceRow.topLeft());
  const int state = source->GetStateImageIndex();
  if (state >= 1) {
    const QColor icon = shot.pixelColor(tree.x() + 7, tree.y() + 11);
    EXPECT_FALSE(Is(icon, 0xB4B4B4)) << "a state icon on the tree's grey";
  }
}

TEST_F(DocumentWindowTest, CollapsingTheSourceHidesItsModel) {
  TPModelFeature* node = LoadSphere();
  TFeatureTreeItem* source = node->GetTreeItem()->GetParent();
  ASSERT_TRUE(window->FeatureTree->isExpanded(window->TreeModel().IndexOf(source)));
  window->FeatureTree->collapse(window->TreeModel().IndexOf(source));
  EXPECT_FALSE(source->GetExpanded());
  const QImage view = ViewPicture();
  EXPECT_TRUE(Is(view.pixelColor(view.width() / 2, view.height() / 2), kDocumentWindowBackground));
  EXPECT_EQ(node->GetModel()->RenderObjects[0], nullptr);
  source->SetExpanded(/*value=*/true);
  EXPECT_TRUE(window->FeatureTree->isExpanded(window->TreeModel().IndexOf(source)));
}

TEST_F(DocumentWindowTest, RightClickOpensTheFeatureMenuAndDeleteAndF2ActOnTheFocusedItem) {
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scoped(ui);
  TPModelFeature* node = LoadSphere();
  QWidget* viewport = window->FeatureTree->viewport();
  ClickMouse(viewport, RowCentre(node->GetTreeItem()), Qt::RightButton);
  ASSERT_FALSE(ui.Requests().empty());
  const auto popup = ui.Requests().back();
  EXPECT_EQ(popup.Kind, TRecordingFeatureUIService::TRequestKind::ShowPopup);
  EXPECT_FALSE(popup.MenuItems.empty());
  EXPECT_EQ(Doc().FeatureTree.GetFocused(), node->GetTreeItem());

  PressKey(window->FeatureTree, Qt::Key_F2);
  EXPECT_EQ(ui.Requests().back().Kind, TRecordingFeatureUIService::TRequestKind::ShowRename);
  EXPECT_EQ(ui.Requests().back().Item, node->GetTreeItem());

  TFeatureTreeItem* source = node->GetTreeItem()->GetParent();
  ClickMouse(viewport, RowCentre(source));
  EXPECT_EQ(Doc().FeatureTree.GetFocused(), source);
  PressKey(window->FeatureTree, Qt::Key_Delete);
  EXPECT_EQ(window->TreeModel().rowCount(), 1);  // the root alone
  EXPECT_EQ(Doc().FeatureTree.Count(), 1);
}

}  // namespace

TEST_F(DocumentWindowTest, AnEditorOpensAtTheViewsCornerAndALockedDocumentKeepsItsWindow) {
  RegisterFeatureEditorForms();
  TPModelFeature* node = LoadSphere();
  TFeatureTreeItem* sourceItem = node->GetTreeItem()->GetParent();
  auto* source = dynamic_cast<TSFileFeature*>(sourceItem->GetData());
  ASSERT_NE(source, nullptr);
  Doc().EditItem(sourceItem);
  auto* editor = dynamic_cast<TSFileFeatureBaseForm*>(Doc().GetActiveFeatureForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->pos(), window->GLWin->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(editor->EditSFile->text().toStdString(), source->GetFileName());

  // A locked document disables its window and keeps it open.
  Doc().SetEnabled(/*value=*/false);
  EXPECT_FALSE(window->isEnabled());
  Doc().OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
  EXPECT_FALSE(window->close());
  Doc().OnCloseQuery = nullptr;
  Doc().SetEnabled(/*value=*/true);
  EXPECT_TRUE(window->isEnabled());
  // Closing the window hides the open editor.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(editor->isVisible());
}

// An operation holds the user interface thread while it runs, so the
// window's timer never shows its progress: each move of the gauge shows on
// the bar at once, without the event loop's turn.
TEST_F(DocumentWindowTest, TheGaugeShowsProgressWhileTheEventLoopWaits) {
  TGauge* gauge = Doc().GetGauge();
  ASSERT_NE(gauge, nullptr);
  gauge->SetMaxValue(100);
  gauge->SetProgress(0);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  // Past the bar's 50 ms between repaints.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  gauge->SetProgress(40);
  EXPECT_EQ(window->Gauge1->value(), 40) << "the bar follows before any event is handled";
  gauge->SetProgress(0);
}

// Any work that reports to the document's gauge (a tree rebuild, a menu's
// operation) repaints the bar, which puts the whole window back on the
// screen: the window, taken off the screen and put back meanwhile, shows
// again, its view with the picture it drew last, never the half-built
// model, while timers and input wait for the operation's end.
TEST_F(DocumentWindowTest, ProgressOfAnOperationRepaintsTheViewWithItsLastPicture) {
  ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
  LoadSphere();
  const QImage last = ViewPicture();
  const QPoint mid = last.rect().center();
  const QPoint centre = window->GLWin->mapToGlobal(window->GLWin->rect().center());
  ASSERT_FALSE(Is(last.pixelColor(mid), kDocumentWindowBackground)) << "the ball in the middle";
  TGauge* gauge = Doc().GetGauge();
  ASSERT_NE(gauge, nullptr);
  gauge->SetMaxValue(100);
  gauge->SetProgress(0);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  QTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(1);
  int keys = 0;
  QLineEdit box(window.get());
  QObject::connect(&box, &QLineEdit::textEdited, [&] { ++keys; });
  box.show();
  box.setFocus();
  const QString id = QString::number(window->winId());
  const std::string during = tmp.File("during.png");
  struct TPaintCounter : QObject {
    int Paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      Paints += e->type() == QEvent::Paint ? 1 : 0;
      return false;
    }
  } counter;
  window->GLWin->installEventFilter(&counter);
  const int scenes = window->GLWin->ScenePaints();
  // Something asks the view to draw again while the operation runs.
  window->GLWin->update();
  for (int step = 1; step <= 4; ++step) {
    // The operation's work between two reports.
    std::this_thread::sleep_for(std::chrono::milliseconds(260));
    if (step == 2) QProcess::execute("xdotool", {"windowunmap", "--sync", id, "windowmap", "--sync", id});
    if (step == 3) {
      QProcess::execute("/usr/bin/python3",
                        {"-c", "import sys\nfrom PIL import ImageGrab\nImageGrab.grab().save(sys.argv[1])",
                         QString::fromStdString(during)});
      QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    }
    gauge->SetProgress(step * 20);
    EXPECT_EQ(window->Gauge1->value(), step * 20);
  }
  window->GLWin->removeEventFilter(&counter);
  EXPECT_GT(counter.Paints, 0) << "the view painted during the operation";
  EXPECT_EQ(window->GLWin->ScenePaints(), scenes) << "with its last picture, not the scene";
  EXPECT_EQ(ticks, 0) << "timers wait for the operation";
  EXPECT_EQ(keys, 0) << "so does input";
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(keys, 1) << "which arrives afterwards";
  EXPECT_GT(window->GLWin->ScenePaints(), scenes) << "the view draws once the operation is over";
  gauge->SetProgress(0);
  QImage screen(QString::fromStdString(during));
  ASSERT_FALSE(screen.isNull());
  QDir().mkpath(testsupport::TestOutputDir());
  screen.save(QString(testsupport::TestOutputDir()) + "/operation-progress-screen.png");
  const int w = window->GLWin->width() * 2 / 5, h = window->GLWin->height() * 2 / 5;
  for (const QPoint& d : {QPoint(0, 0), QPoint(-w / 3, h / 3), QPoint(0, -h / 2), QPoint(-w, h)})
    EXPECT_TRUE(SameViewPixel(screen.pixelColor(centre + d), last.pixelColor(mid + d)))
        << "the view's last picture at " << d.x() << "," << d.y();
}
