/*
 * Drives the operation, source and part editor bases through their buttons and compares the
 * feature's rebuild count, the document's active-form slot and the window's state. The background
 * tests hold a rebuild on its worker thread with a flag, look at what is locked meanwhile, then
 * release it and pump the main thread's queue, because completion is handled there. The test
 * thread is registered as the main thread before an editor is used. Messages go to a recording
 * sink, so a test can tell a silent end from a reported one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>

#include "features/AssyFormUnit.h"
#include "features/FeatureTestSupport.h"
#include "features/ejFeatureThreads.h"
#include "features/qt/OFeatureBaseFormUnit.h"
#include "features/qt/PFeatureBaseFormUnit.h"
#include "features/qt/SFeatureBaseFormUnit.h"
#include "features/qt/ejStayOnTopForm.h"
#include "platform/Exceptions.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

using feature_test::TTestDocument;
using feature_test::TTestOperation;

// An operation editor that records what the framework asks of it.
class TTestOperationEditor : public TOFeatureBaseForm {
 public:
  using TOFeatureBaseForm::TOFeatureBaseForm;
  void CopySettingsToFeature() override { calls.push_back("Copy"); }
  void GetSettingsFromFeature() override {
    TOFeatureBaseForm::GetSettingsFromFeature();
    calls.push_back("Get");
  }
  void FeatureFormShown() override { calls.push_back("Shown"); }
  std::vector<std::string> calls;
};

// A rebuild that holds on until the test lets it go, or ends in an abort.
class TSlowOperation : public TTestOperation {
 public:
  explicit TSlowOperation(TAssemblyForm* document) : TTestOperation(document) {
    SetRebuildOptions(TFeatureRebuildOptions{foBackgroundRebuild, foAbortable});
  }
  // The steps are in a fixed order: note the thread, wait, then leave by abort or error, and reach
  // the counting base call last. A run that throws therefore does not add to rebuilds, which lets
  // a test tell an ended rebuild from a finished one.
  void Rebuild() override {
    onThread = !TMainThreadDispatcher::Instance().IsMainThread();
    while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (abort) throw EAbort();
    if (!escape.empty()) throw Exception(escape);
    TTestOperation::Rebuild();
  }
  // Atomic because the test clears it while the worker spins on it. The other fields are plain, so
  // a test sets them before the rebuild starts and reads onThread after it has ended.
  std::atomic<bool> hold{false};
  bool abort = false;
  std::string escape;
  bool onThread = false;
};

class TAbortButton : public IAbortButton {
 public:
  bool GetEnabled() const override { return enabled; }
  void SetEnabled(bool value) override { enabled = value; }
  TNotifyEvent GetOnClick() const override { return onClick; }
  void SetOnClick(TNotifyEvent handler) override { onClick = std::move(handler); }
  bool enabled = true;
  TNotifyEvent onClick;
};

class TLockingDocument : public TTestDocument {
 public:
  IAbortButton* GetAbortButton() override { return &abortButton; }
  void RebuildFinished() override { ++finished; }
  TAbortButton abortButton;
  int finished = 0;
};

class EditorBases : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // TSlowOperation::Rebuild and the off-thread case of RunLockedFunc depend on this: without it
    // the test's thread could not be told from a worker.
    TMainThreadDispatcher::Instance().SetMainThread(std::this_thread::get_id());
  }
  // Pumps the main thread's queue until the editor's background rebuild
  // has ended and its thread is gone, or a few seconds passed.
  static bool PumpUntilDone(const TOFeatureBaseForm& editor) {
    auto done = [&] { return !editor.RebuildRunning() && !RebuildThreadRunning(); };
    // At most 2000 rounds of 5 ms, about 10 seconds, so a rebuild that does not end makes the
    // caller's check fail rather than loop forever. The condition is evaluated once more at the
    // return, so an end in the last round still counts as done.
    for (int i = 0; i < 2000 && !done(); ++i)
      TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(5));
    return done();
  }
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
};

TEST_F(EditorBases, FirstShowIsPlacedAtTheViewsTopLeftOnce) {
  TAssyForm document;
  // The view's client origin (0, 0) maps to (140, 90) on the screen, the position expected at the
  // first show. The later move to (300, 300) must survive the second show, which proves that the
  // placing happens once.
  document.ViewClientToScreen = [](TPoint p) { return TPoint{p.X + 140, p.Y + 90}; };
  TTestOperation operation(&document);
  TTestOperationEditor editor(&document);
  ASSERT_EQ(editor.GetAssemblyForm(), &document);
  editor.SetFeature(&operation);
  editor.Show();
  EXPECT_EQ(editor.pos(), QPoint(140, 90));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"Shown", "Get", "Shown"}));
  editor.Hide();
  editor.move(300, 300);
  editor.calls.clear();
  editor.Show();
  EXPECT_EQ(editor.pos(), QPoint(300, 300));
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"Shown", "Get", "Shown"}));

  // An owner that is no document gives no document; a non-feature object is
  // refused.
  TComponent stranger;
  TTestOperationEditor orphan(&stranger);
  EXPECT_EQ(orphan.GetAssemblyForm(), nullptr);
  orphan.SetFeature(&stranger);
  EXPECT_EQ(orphan.GetFeature(), nullptr);
}

TEST_F(EditorBases, HidingLeavesOnlyItsOwnSlotInTheDocument) {
  TTestDocument document;
  TTestOperation operation(&document);
  TTestOperationEditor editor(&document), other(&document);
  editor.SetFeature(&operation);
  editor.Show();
  // The slot now belongs to another editor, so hiding this one must not clear it. Once the slot
  // names this editor again, Hide empties both the form and its type.
  document.SetActiveFeatureForm(&other);
  document.SetActiveFeatureFormType(afOReduce);
  editor.Hide();
  EXPECT_EQ(document.GetActiveFeatureForm(), &other);
  document.SetActiveFeatureForm(&editor);
  editor.Show();
  editor.Hide();
  EXPECT_EQ(document.GetActiveFeatureForm(), nullptr);
  EXPECT_EQ(document.GetActiveFeatureFormType(), afNone);
}

TEST_F(EditorBases, OperationOkApplyAndCancel) {
  TTestDocument document;
  TTestOperation operation(&document);
  TTestOperationEditor editor(&document);
  bool accepted = false;
  operation.FOnEditAccepted = [&] { accepted = true; };
  editor.SetFeature(&operation);

  editor.Show();
  // OK looks at the Apply button to decide on a rebuild. With it disabled the settings are still
  // copied and the accepted handler still runs, but rebuilds stays 0.
  editor.SetApplyEnabled(/*value=*/false);
  editor.calls.clear();
  editor.BtnOK->click();  // nothing changed: no rebuild
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(operation.rebuilds, 0);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(editor.calls, std::vector<std::string>{"Copy"});

  editor.Show();
  editor.SetApplyEnabled(/*value=*/true);
  const int64_t counter = document.GetTreeStateCounter();
  editor.BtnApply->click();
  EXPECT_EQ(operation.rebuilds, 1);
  EXPECT_EQ(document.GetTreeStateCounter(), counter + 1);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(editor.isEnabled());  // unlocked after the rebuild
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  editor.BtnOK->click();  // Apply still enabled: rebuilds, then closes
  EXPECT_EQ(operation.rebuilds, 2);
  EXPECT_FALSE(editor.isVisible());

  editor.Show();
  editor.calls.clear();
  editor.BtnCancel->click();
  EXPECT_EQ(editor.calls, std::vector<std::string>{"Get"});
  EXPECT_FALSE(editor.isVisible());
  EXPECT_EQ(operation.rebuilds, 2);
}

// One feature serves both editors, so rebuilds is a running total: 1 after the source's Apply,
// still 1 after its Cancel, then 2 for the part's Cancel, 3 for AcceptForm with Apply disabled and
// 4 for AcceptForm with it enabled.
TEST_F(EditorBases, SourceAndPartButtons) {
  TTestDocument document;
  TTestOperation feature(&document);
  TSFeatureBaseForm source(&document);
  TPFeatureBaseForm part(&document);
  source.SetFeature(&feature);
  part.SetFeature(&feature);
  source.Show();
  source.BtnApply->click();
  EXPECT_EQ(feature.rebuilds, 1);
  source.BtnCancel->click();  // the source keeps its values, no rebuild
  EXPECT_EQ(feature.rebuilds, 1);
  EXPECT_FALSE(source.isVisible());
  part.Show();
  part.BtnCancel->click();  // a part shows its own values again
  EXPECT_EQ(feature.rebuilds, 2);
  part.Show();
  part.SetApplyEnabled(/*value=*/false);
  part.AcceptForm();  // as Cancel
  EXPECT_EQ(feature.rebuilds, 3);
  part.Show();
  part.SetApplyEnabled(/*value=*/true);
  part.AcceptForm();  // as OK
  EXPECT_EQ(feature.rebuilds, 4);
  EXPECT_FALSE(part.isVisible());
}

TEST_F(EditorBases, AcceptFormRebuildsAtOnceAndKeepsTheBackgroundFlag) {
  TTestDocument document;
  TSlowOperation operation(&document);
  TTestOperationEditor editor(&document);
  editor.SetFeature(&operation);
  editor.Show();
  editor.SetApplyEnabled(/*value=*/true);
  // The operation asks for a background rebuild, yet AcceptForm has to finish before it returns:
  // the count is read at once, without pumping. The flag must still be set afterwards, so that the
  // next OK uses the thread.
  ASSERT_TRUE(operation.FBackgroundRebuild);
  editor.AcceptForm();
  EXPECT_EQ(operation.rebuilds, 1);
  EXPECT_FALSE(operation.onThread);
  EXPECT_TRUE(operation.FBackgroundRebuild);
  EXPECT_FALSE(editor.isVisible());
}

TEST_F(EditorBases, BackgroundOkLocksEverythingAndClosesOnCompletion) {
  TLockingDocument document;
  TSlowOperation operation(&document);
  TTestOperationEditor editor(&document);
  bool accepted = false;
  operation.FOnEditAccepted = [&] { accepted = true; };
  editor.SetFeature(&operation);
  editor.Show();
  editor.SetApplyEnabled(/*value=*/true);
  // Set before the click, so the worker cannot finish while the locked state is being checked.
  operation.hold = true;
  editor.BtnOK->click();
  ASSERT_TRUE(editor.RebuildRunning());
  EXPECT_FALSE(editor.isEnabled());
  EXPECT_FALSE(document.GetEnabled());
  bool canClose = true;
  document.OnCloseQuery(&document, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_FALSE(MainWindowMayClose());
  EXPECT_FALSE(editor.CloseForm());
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(static_cast<bool>(document.abortButton.onClick));
  editor.BtnOK->click();  // ignored while the rebuild runs
  editor.BtnApplyClick();

  operation.hold = false;
  ASSERT_TRUE(PumpUntilDone(editor));
  EXPECT_TRUE(operation.onThread);
  // One rebuild although OK was clicked twice and Apply called once: the extra requests were
  // dropped, not queued.
  EXPECT_EQ(operation.rebuilds, 1);
  EXPECT_FALSE(editor.isVisible());
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_TRUE(document.GetEnabled());
  EXPECT_EQ(document.finished, 1);
  EXPECT_TRUE(MainWindowMayClose());
  canClose = true;
  if (document.OnCloseQuery) document.OnCloseQuery(&document, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(EditorBases, AnAbortedBackgroundRebuildStaysSilentAndOpen) {
  TLockingDocument document;
  TSlowOperation operation(&document);
  TTestOperationEditor editor(&document);
  editor.SetFeature(&operation);
  editor.Show();
  editor.SetApplyEnabled(/*value=*/true);
  operation.hold = true;
  operation.abort = true;
  editor.BtnOK->click();
  ASSERT_TRUE(editor.RebuildRunning());
  // Called directly, as a click on the button would. It disables the button; what ends this
  // rebuild is the abort flag, which makes Rebuild throw EAbort once hold is cleared.
  document.abortButton.onClick(nullptr);
  EXPECT_FALSE(document.abortButton.enabled);
  operation.hold = false;
  ASSERT_TRUE(PumpUntilDone(editor));
  EXPECT_TRUE(editor.isVisible());
  EXPECT_TRUE(editor.isEnabled());
  EXPECT_EQ(messages.Count(), 0u);

  // Without the abort the same editor rebuilds in the background again.
  operation.abort = false;
  const int64_t counter = document.GetTreeStateCounter();
  editor.BtnApplyClick();
  ASSERT_TRUE(PumpUntilDone(editor));
  // The aborted run threw before the counting call, so this is the first one counted.
  EXPECT_EQ(operation.rebuilds, 1);
  EXPECT_EQ(document.GetTreeStateCounter(), counter + 1);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(messages.Count(), 0u);

  // Any other error that ends the rebuild is shown, and the editor stays.
  operation.escape = "disk full";
  editor.BtnOKClick();
  ASSERT_TRUE(PumpUntilDone(editor));
  EXPECT_TRUE(editor.isVisible());
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "disk full");
}

TEST_F(EditorBases, RunLockedRestoresTheFormAlsoAfterAnError) {
  TStayOnTopForm form;
  form.show();
  bool lockedInside = false;
  EXPECT_THROW(RunLockedProc(&form,
                             [&] {
                               // Sampled inside the action, since the lock is gone again by the
                               // time the call returns or throws.
                               lockedInside = !form.isEnabled() && form.TopMostSuspended() &&
                                              QApplication::overrideCursor() != nullptr;
                               throw Exception("failed");
                             }),
               Exception);
  EXPECT_TRUE(lockedInside);
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(form.TopMostSuspended());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(RunLockedFunc(&form, [] { return 7; }), 7);
  // Off the main thread the action just runs.
  int result = 0;
  // The worker sees an enabled form and answers 3; a lock would have disabled it and given 4. The
  // join comes before result is read, so the two threads never touch it together.
  std::thread([&] { result = RunLockedFunc(&form, [&] { return form.isEnabled() ? 3 : 4; }); }).join();
  EXPECT_EQ(result, 3);
}

}  // namespace
