#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/OperationCancelUnit.h"
#include "features/qt/SFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

// Adds one vertex to its output, or fails with its own message; remembers
// the gauge it was given.
class TAddVertexComponent : public TOperationComponent {
 public:
  int32_t Execute() override {
    gaugeSeen = ProgressGauge;
    if (ProgressGauge) ProgressGauge->SetProgress(ProgressGauge->GetProgress() + 7);
    if (fail) {
      MessageText = "no room for the vertex";
      return -1;
    }
    OModel->AddVertex({1, 2, 3});
    return 0;
  }
  bool fail = false;
  TGauge* gaugeSeen = nullptr;
};

// A click of the left button as the window system queues it.
void QueueClick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(
        widget, new QMouseEvent(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
}

// A long operation: a vertex into the output, then many small steps, each a
// report of progress, about five seconds in all unless stopped. At step
// ClickAt the user's clicks on Clicked are queued.
struct TLongWork {
  int Steps = 5000;
  int ClickAt = 200;
  std::vector<QWidget*> Clicked;
  int Done = 0;
  bool Running = false;
  void operator()(TSysModel& output, TGauge* gauge) {
    struct TRunning {
      bool& running;
      ~TRunning() { running = false; }
    } running{Running = true};
    output.AddVertex({9, 9, 9});
    for (int i = 1; i <= Steps; ++i) {
      if (i == ClickAt)
        for (QWidget* widget : Clicked) QueueClick(widget);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (gauge) gauge->SetProgress(i * 100 / Steps);
      Done = i;
    }
  }
};

// An operation form whose Rebuild is the shared cycle with one component.
class TCycleForm : public TOFeatureForm {
 public:
  explicit TCycleForm(TAssyForm* document) : TOFeatureForm(document) {}
  void Rebuild() override {
    ++rebuilds;
    TRebuildCycle cycle;
    cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
      if (work) return work(output, gauge);
      ExecuteComponent(component, "wyAddVertexComponentA1", output, gauge, useComponentMessage);
    };
    cycle.Report = report;
    RunRebuildCycle(cycle);
  }
  TAddVertexComponent component;
  TRebuildReport report{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s), try again", ""};
  bool useComponentMessage = false;
  int rebuilds = 0;
  // In place of the component when set.
  std::function<void(TSysModel&, TGauge*)> work;
};

class TCycleSource : public TSFeatureForm {
 public:
  using TSFeatureForm::TSFeatureForm;
  void Rebuild() override {
    BeginRebuild(1);
    FOutputModel->Clear();
    FOutputModel->AddVertex({0, 0, 0});
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  }
};

class OperationFormCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    RegisterFeatureClass("TODecimateFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleForm>(d); });
    RegisterFeatureClass("TOSmoothFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleForm>(d); });
    RegisterFeatureClass("TSShapeFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleSource>(d); });
    doc.InitFeatureTree();
    // Shape 1 > (Model 1, Decimate 1, Smooth 1, Model 2)
    source = dynamic_cast<TCycleSource*>(doc.AddFeature(afSShape, nullptr, "NONE", false, false));
    doc.InsertFeature(afPModelFeature, source->GetTreeItem(), "NONE", true, false, false);
    model1 = source->GetTreeItem()->GetFirstChild();
    source->FOutputModel = doc.GetItemModel(model1);
    form = dynamic_cast<TCycleForm*>(doc.InsertFeature(afODecimate, model1, "NONE", false, false, true));
    second = dynamic_cast<TCycleForm*>(doc.InsertFeature(afOSmooth, form->GetTreeItem(), "NONE", false, false, true));
    model2 = second->GetTreeItem()->GetNextSibling();
    source->Rebuild();
    doc.EditItem(form->GetTreeItem());
    messages.Clear();
  }
  void TearDown() override {
    for (const char* name : {"TODecimateFeatureForm", "TOSmoothFeatureForm", "TSShapeFeatureForm"})
      UnregisterFeatureClass(name);
    GlobalMordanaProperty() = savedApp;
  }
  TSysModel* Output() { return doc.GetItemModel(model2); }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TRecordingFeatureUIService windows;
  TScopedFeatureUIService scopedWindows{windows};
  TAssyForm doc;
  TCycleSource* source = nullptr;
  TCycleForm* form = nullptr;
  TCycleForm* second = nullptr;
  TFeatureTreeItem* model1 = nullptr;
  TFeatureTreeItem* model2 = nullptr;
};

TEST_F(OperationFormCycle, ApplyTwiceEqualsOnceBecauseEveryRebuildRestoresTheInput) {
  ASSERT_EQ(form->GetInputModel(), doc.GetItemModel(model1));
  form->BtnApply->click();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  form->BtnApply->click();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_EQ(messages.Count(), 0u);
  // Apply's gauge carries the progress on to the document's.
  EXPECT_NE(form->component.gaugeSeen, nullptr);
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 14);
}

// While OK or Apply rebuild, the queued input reaches the form's Cancel
// only; Cancel stops the operation at its next report and everything is as
// it was before: the built output (neither the input nor the half-built
// model), the states, the gauge; nothing is reported and the form stays.
TEST_F(OperationFormCycle, CancelStopsALongApplyAndLeavesEverythingAsBefore) {
  form->BtnApply->click();
  ASSERT_EQ(Output()->Vertices.Count, 2);
  ASSERT_EQ(form->GetState(), rsBuilt);
  const TRebuildState secondState = second->GetState();
  const int32_t progress = doc.GetGauge()->GetProgress();
  QPushButton stranger("elsewhere");
  stranger.show();
  int strangerClicks = 0;
  QObject::connect(&stranger, &QPushButton::clicked, [&] { ++strangerClicks; });
  TLongWork work;
  QTimer timer;
  int ticksWhileRunning = 0;
  QObject::connect(&timer, &QTimer::timeout, [&] { ticksWhileRunning += work.Running ? 1 : 0; });
  timer.start(1);
  work.Clicked = {&stranger, form->BtnApply, form->BtnCancel};
  form->work = std::ref(work);

  form->BtnApply->click();
  EXPECT_GE(work.Done, work.ClickAt - 1);
  EXPECT_LT(work.Done, work.Steps) << "stopped";
  ASSERT_EQ(Output()->Vertices.Count, 2);
  EXPECT_EQ(Output()->Vertices.LastVertex()->X, 1.0f);
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(second->GetState(), secondState);
  EXPECT_EQ(doc.GetGauge()->GetProgress(), progress);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(strangerClicks, 0) << "input elsewhere is dropped";
  EXPECT_EQ(ticksWhileRunning, 0) << "timers wait for the operation";
  EXPECT_EQ(form->rebuilds, 2) << "the queued Apply did not run";
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->OperationRunning());
  for (QPushButton* button : {form->BtnOK, form->BtnApply, form->BtnCancel}) EXPECT_TRUE(button->isEnabled());

  // The same work left alone runs to its end.
  work.Clicked.clear();
  work.Steps = 300;
  form->BtnApply->click();
  EXPECT_EQ(work.Done, work.Steps);
  EXPECT_EQ(Output()->Vertices.Count, 2);
  EXPECT_EQ(Output()->Vertices.LastVertex()->X, 9.0f);
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 100);
}

TEST_F(OperationFormCycle, CancelStopsTheRebuildOfOKAndTheFormStaysOpen) {
  int closed = 0;
  form->OnEditorClosed = [&] { ++closed; };
  TLongWork work;
  work.Clicked = {form->BtnCancel};
  form->work = std::ref(work);
  form->BtnOK->click();
  EXPECT_LT(work.Done, work.Steps);
  EXPECT_EQ(Output()->Vertices.Count, 1) << "the input's copy the open form showed";
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(messages.Count(), 0u);
  form->work = nullptr;
  form->BtnOK->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Output()->Vertices.Count, 2);
}

TEST_F(OperationFormCycle, AFailureRestoresTheInputAndReportsInTheFormsStyle) {
  struct TCase {
    TRebuildReport Report;
    bool ComponentMessage;
    std::string Shown;
  };
  const std::vector<TCase> cases = {
      {{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s), try again", ""},
       false,
       "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1), try again"},
      {{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s)", ""},
       true,
       "Unable to add a vertex (no room for the vertex)"},
      {{TRebuildReportStyle::rsTranslated, "Mordana_OAddVertex_UnableToPerform", "Unable to perform adding"},
       false,
       "Unable to perform adding (cannot rebuild wyAddVertexComponentA1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    form->BtnApply->click();  // a good build first: the failure must undo it
    ASSERT_EQ(Output()->Vertices.Count, 2);
    form->report = c.Report;
    form->useComponentMessage = c.ComponentMessage;
    form->component.fail = true;
    messages.Clear();
    form->Rebuild();
    EXPECT_EQ(Output()->Vertices.Count, 1);
    EXPECT_FALSE(form->GetRebuildSucceeded());
    // A rebuild the document started stays rsRebuilding.
    EXPECT_EQ(form->GetState(), rsRebuilding);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.LastText(), c.Shown);
    form->component.fail = false;
  }
}

// The program's error log as the document hands it lines.
struct TLoggedLines : IDocumentShell {
  std::vector<std::string> Lines;
  void LogError(const std::string& line, const std::string& /*senderClass*/) override { Lines.push_back(line); }
};

TEST_F(OperationFormCycle, TheLevelDependentStyleShowsTheAdministratorTheMessageAndANormalUserSlotZeroWhenFilled) {
  TLoggedLines log;
  doc.Shell = &log;
  form->report = {TRebuildReportStyle::rsLevelDependent, "Unable to add a vertex (%s)", ""};
  form->component.fail = true;
  GlobalMordanaProperty().UserLevel = 1;
  form->Rebuild();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)");

  EXPECT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 0u);

  // A normal user: the message while no skin filled slot 0 (a failure is
  // never silent), the slot once one did.
  GlobalMordanaProperty().UserLevel = 0;
  messages.Clear();
  form->Rebuild();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)");
  EXPECT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 0u);
  messages.Clear();
  form->SetErrorKey("AddVertexFailed", 0);
  form->SetErrorHeader("The vertex could not be added", 0);
  form->Rebuild();
  EXPECT_EQ(messages.Count(), 0u);
  ASSERT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 1u);
  EXPECT_EQ(windows.Last().Header, "The vertex could not be added");
  EXPECT_EQ(Output()->Vertices.Count, 1);
  // Every failure shown is logged too, also where a normal user's slot
  // shows less; a silent report is not.
  form->report.Style = TRebuildReportStyle::rsSilent;
  form->Rebuild();
  EXPECT_EQ(log.Lines, std::vector<std::string>(3, "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)"));
  doc.Shell = nullptr;
}

TEST_F(OperationFormCycle, AnInputThatNeedsRebuildingLeavesEverythingAlone) {
  form->BtnApply->click();
  ASSERT_EQ(Output()->Vertices.Count, 2);
  IFeatureInterface* node = GetItemFeatureInterface(model1);
  ASSERT_NE(node, nullptr);
  node->SetState(rsNeedsRebuild);
  doc.GetItemModel(model1)->AddVertex({5, 5, 5});
  form->component.fail = true;
  const TRebuildState before = form->GetState();
  form->Rebuild();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  EXPECT_EQ(form->GetState(), before);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OperationFormCycle, WithoutShowGaugeTheComponentGetsNoGaugeAndTheMainGaugeStaysPut) {
  form->SetShowGauge(false);
  doc.GetGauge()->SetProgress(3);
  form->Rebuild();
  EXPECT_EQ(form->component.gaugeSeen, nullptr);
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 3);
  form->SetShowGauge(true);
  form->Rebuild();
  EXPECT_EQ(form->component.gaugeSeen, doc.GetGauge());
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 10);
}

TEST_F(OperationFormCycle, AFormWithoutInputMakesAndFreesItsOwnCopyEachTimeItShows) {
  form->BtnOK->click();
  ASSERT_EQ(Output()->Vertices.Count, 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    doc.EditItem(second->GetTreeItem());
    ASSERT_TRUE(second->isVisible());
    ASSERT_TRUE(second->OwnsInput());
    EXPECT_EQ(second->GetInputModel()->Vertices.Count, 2);
    // It works in place on the output, always from the copy.
    second->BtnApply->click();
    second->BtnApply->click();
    EXPECT_EQ(Output()->Vertices.Count, 3);
    second->BtnCancel->click();
    EXPECT_FALSE(second->OwnsInput());
    EXPECT_EQ(second->GetInputModel(), nullptr);
    // Cancel keeps what Apply built; the next show starts from it.
    Output()->Assign(*doc.GetItemModel(model1));
    form->Rebuild();
  }
}

// Input that goes elsewhere than Cancel during a cancellable operation
// waits and arrives afterwards, in the order given: a drag that the user
// goes on with while a rebuild runs is not lost. Input to a disabled window
// and to a form that the operation locks is dropped, and Cancel's click gets
// through at once.
TEST(CancellableGauge, InputElsewhereWaitsAndArrivesInOrderAfterTheOperation) {
  QtTestApp();
  struct TRecorder : QWidget {
    std::vector<QEvent::Type> Seen;
    std::vector<int> Xs;
    void mousePressEvent(QMouseEvent* e) override { Record(e); }
    void mouseMoveEvent(QMouseEvent* e) override { Record(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Record(e); }
    void Record(QMouseEvent* e) {
      Seen.push_back(e->type());
      Xs.push_back(e->position().toPoint().x());
    }
  };
  TRecorder view, disabled, locked;
  for (TRecorder* w : {&view, &disabled, &locked}) {
    w->setMouseTracking(true);
    w->resize(100, 100);
    w->show();
  }
  disabled.setEnabled(false);
  QPushButton cancel("Cancel", &locked);
  cancel.show();
  int cancelClicks = 0;
  QObject::connect(&cancel, &QPushButton::clicked, [&] { ++cancelClicks; });
  const auto post = [](QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons) {
    const QPointF at(x, 10);
    QCoreApplication::postEvent(
        w, new QMouseEvent(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                           buttons, Qt::NoModifier));
  };
  {
    const TOperationFormLock lock(&locked);
    TCancellableGauge gauge(nullptr, &cancel);
    gauge.SetMaxValue(100);
    for (int step = 1; step <= 3; ++step) {
      // The drag goes on while the work runs between two reports.
      post(&view, step == 1 ? QEvent::MouseButtonPress : QEvent::MouseMove, step * 10, Qt::LeftButton);
      if (step == 2) {
        post(&disabled, QEvent::MouseButtonPress, 5, Qt::LeftButton);
        post(&locked, QEvent::MouseButtonPress, 5, Qt::LeftButton);
        QueueClick(&cancel);
      }
      std::this_thread::sleep_for(TCancellableGauge::kEventInterval + std::chrono::milliseconds(10));
      gauge.SetProgress(step);
    }
    EXPECT_TRUE(view.Seen.empty()) << "the view's input waits";
    EXPECT_EQ(cancelClicks, 1) << "Cancel is taken at once";
    // Given after the last turn, still within the operation.
    post(&view, QEvent::MouseButtonRelease, 40, Qt::NoButton);
  }
  // Input that comes after the operation queues behind what waits.
  post(&view, QEvent::MouseMove, 50, Qt::NoButton);
  for (int turn = 0; turn < 20 && view.Seen.size() < 5; ++turn)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(view.Seen, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseMove,
                                                  QEvent::MouseButtonRelease, QEvent::MouseMove}));
  EXPECT_EQ(view.Xs, (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_TRUE(disabled.Seen.empty()) << "a disabled window drops its input";
  EXPECT_TRUE(locked.Seen.empty()) << "so does a locked form";
  EXPECT_EQ(cancelClicks, 1);
}

// Events are let through at most once per interval, however often the work
// reports; after Cancel a report raises unless it puts the gauge back or
// sets it to its start (scope guards do both on the way out).
TEST(CancellableGauge, TurnsAreThrottledAndOnlyProgressRaisesAfterCancel) {
  QtTestApp();
  TGauge real;
  real.SetMaxValue(1000000);
  real.SetProgress(5);
  TCancellableGauge gauge(&real, nullptr);
  EXPECT_EQ(gauge.GetMaxValue(), 1000000);
  EXPECT_EQ(gauge.GetProgress(), 5);
  for (int32_t i = 6; i < 2006; ++i) gauge.SetProgress(i);
  EXPECT_EQ(gauge.EventTurns(), 0) << "2,000 reports well within one interval";
  EXPECT_EQ(real.GetProgress(), 2005);
  std::this_thread::sleep_for(TCancellableGauge::kEventInterval + std::chrono::milliseconds(10));
  gauge.SetProgress(2006);
  EXPECT_EQ(gauge.EventTurns(), 1);
  gauge.RequestCancel();
  EXPECT_NO_THROW(gauge.SetProgress(2005));
  EXPECT_NO_THROW(gauge.SetProgress(0));
  EXPECT_NO_THROW(gauge.SetProgress(0));
  EXPECT_THROW(gauge.SetProgress(1), EAbort);
  EXPECT_THROW(gauge.SetProgress(1), EAbort) << "also where the work repeats its position";
  EXPECT_EQ(real.GetProgress(), 1);
}

}  // namespace
