/*
 * Rebuilds a slow feature on a worker thread and checks what comes back to the main thread.
 * StartFeatureRebuildThread runs TSleepyFeature::Rebuild on the worker, while its begin, progress,
 * error, end and completion calls wait in TMainThreadDispatcher until the test processes them,
 * mostly through Pump. The completion fills a TDone, which the tests compare with what they
 * expect. A test therefore has to pump after a start before it reads any result, and has to reset
 * TDone before it starts again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FeatureTestSupport.h"
#include "features/ejFeatureThreads.h"
#include "platform/Exceptions.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"

namespace {

using namespace feature_test;

// A gauge that notes the thread of every position it is given.
class TRecordingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    // Guards the list alone, so that a call from the wrong thread would be recorded properly and
    // show up as a failed comparison.
    std::lock_guard<std::mutex> guard(lock);
    threads.push_back(std::this_thread::get_id());
  }
  std::mutex lock;
  std::vector<std::thread::id> threads;
};

// A rebuild that takes a while: Steps short sleeps, each followed by a
// progress report unless Silent, and stops at a requested cancel when it
// tests for it.
class TSleepyFeature : public TOFeature {
 public:
  using TOFeature::TOFeature;
  void Rebuild() override {
    // Thrown outside RunRebuild, so no handling there can catch it and it has to travel to the
    // completion.
    if (escaping) throw Exception("escaped");
    RunRebuild(3, "OSleepy_str_Error1", "Unable to sleep", [this] {
      beginThread = std::this_thread::get_id();
      for (int i = 0; i < errorsToReport; ++i) ReportError("OSleepy_str_Note", "Note", std::to_string(i + 1));
      for (int i = 1; i <= steps; ++i) {
        // Holds the worker at step 2 until the cancel arrives, so a test's cancel cannot come too
        // late. Without a cancel this loop would not end.
        if (waitForCancel && i == 2) {
          while (!FCancelRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Tested before the progress report and before the step is counted, so an aborted step
        // does not show in stepsDone.
        if (testsCancel && FCancelRequested) throw EAbort();
        // With 10 steps, step 3 reports 30. The report may itself throw on a cancel, which is why
        // stepsDone is set after it.
        if (!silent) SetProgress(100.0f * static_cast<float>(i) / static_cast<float>(steps));
        stepsDone = i;
      }
    });
  }

  int steps = 10;
  int errorsToReport = 0;
  bool silent = false;
  bool testsCancel = false;
  bool waitForCancel = false;
  bool escaping = false;
  // Atomic because the worker writes it while the main thread may read it.
  std::atomic<int> stepsDone{0};
  std::thread::id beginThread;
};

// What the completion reported. The mode of -1 is a value no test passes, so it shows that no
// completion has run.
struct TDone {
  int calls = 0;
  std::string error;
  bool abort = false;
  int32_t mode = -1;
  std::thread::id thread;
};

class FeatureThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The thread that runs the test plays the main thread; the dispatcher must know it before a
    // rebuild starts.
    TMainThreadDispatcher::Instance().SetMainThread(std::this_thread::get_id());
    // Replaced before a rebuild can use it; the cast in Gauge() relies on this type.
    doc.gauge = std::make_unique<TRecordingGauge>();
    feature = doc.Add(std::make_unique<TSleepyFeature>(&doc), "Sleepy 1", afOPlaneCutAndOffset);
    feature->SetRebuildOptions(TFeatureRebuildOptions{foBackgroundRebuild, foAbortable});
  }

  // The returned thread is meant for an immediate Cancel. It is freed while the main thread pumps,
  // so the pointer must not be used after Pump.
  TejFeatureRebuildThread* Start(int32_t mode = 1) {
    return StartFeatureRebuildThread(feature, mode, [this](const std::exception* error, int32_t m) {
      ++done.calls;
      done.mode = m;
      done.thread = std::this_thread::get_id();
      done.error = error ? error->what() : "";
      // A null error, meaning success, gives false here; the cast tells an abort from other
      // exceptions.
      done.abort = error && dynamic_cast<const EAbort*>(error);
      // The feature is whole again when its editor learns of the end.
      EXPECT_EQ(feature->FRebuildThread, nullptr);
      EXPECT_EQ(feature->FThreadGauge, nullptr);
    });
  }
  // Pumps the main thread's calls until the rebuild has ended and its thread
  // is freed; answers how many calls ran.
  int Pump() {
    // The loop goes on while the thread runs, calls are pending or no completion has come. A stale
    // done.calls from an earlier run would weaken the last condition. After 30 seconds it gives
    // up, so a hang becomes a failed test.
    int calls = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((RebuildThreadRunning() || TMainThreadDispatcher::Instance().PendingCount() > 0 || done.calls == 0) &&
           std::chrono::steady_clock::now() < deadline)
      calls += TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(5));
    // The thread's own release may still be on its way.
    calls += TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(20));
    return calls;
  }
  TRecordingGauge& Gauge() { return static_cast<TRecordingGauge&>(*doc.gauge); }

  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTestDocument doc;
  // Owned by doc.
  TSleepyFeature* feature = nullptr;
  TDone done;
};

TEST_F(FeatureThreadTest, RebuildsOnTheWorkerWhileTheMainThreadPumps) {
  std::vector<std::string> errors;
  feature->FOnError = [&](TObject*, const std::string& text) { errors.push_back(text); };
  std::thread::id endThread;
  feature->FOnChanged = [&](TObject*) { endThread = std::this_thread::get_id(); };
  Start(2);
  EXPECT_TRUE(RebuildThreadRunning());
  // From the start until the end the feature answers with the thread's own gauge, not the
  // document's.
  EXPECT_EQ(feature->GetGauge(), feature->FThreadGauge.get());
  const int calls = Pump();

  EXPECT_FALSE(RebuildThreadRunning());
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(done.mode, 2);
  EXPECT_EQ(done.error, "");
  EXPECT_EQ(done.thread, std::this_thread::get_id());
  EXPECT_NE(feature->beginThread, std::this_thread::get_id());
  EXPECT_EQ(endThread, std::this_thread::get_id());
  EXPECT_EQ(feature->GetState(), rsBuilt);
  EXPECT_EQ(feature->stepsDone, 10);
  // Begin, ten progress reports, end and the completion went through the
  // main thread.
  EXPECT_GE(calls, 13);
  // Progress reached the real gauge, on the main thread only.
  EXPECT_EQ(Gauge().GetProgress(), 100);
  ASSERT_FALSE(Gauge().threads.empty());
  for (std::thread::id id : Gauge().threads) EXPECT_EQ(id, std::this_thread::get_id());
  // Afterwards: the feature's own error event, no thread, the document's gauge.
  EXPECT_EQ(feature->FRebuildThread, nullptr);
  EXPECT_EQ(feature->FThreadGauge, nullptr);
  EXPECT_EQ(feature->GetGauge(), doc.gauge.get());
  ASSERT_TRUE(feature->FOnError);
  // Calling the handler shows that the one set above is back in place. The single "own" also
  // proves that the rebuild reported no error.
  feature->FOnError(feature, "own");
  EXPECT_EQ(errors, std::vector<std::string>{"own"});
  EXPECT_EQ(sink.Count(), 0u);
}

TEST_F(FeatureThreadTest, ASecondStartIsRefusedAndTheFirstGoesOn) {
  feature->waitForCancel = false;
  Start();
  TSleepyFeature* other = doc.Add(std::make_unique<TSleepyFeature>(&doc), "Sleepy 2", afOPlaneCutAndOffset);
  try {
    // The refusal comes as an exception from the call itself, while the first rebuild is still
    // running.
    StartFeatureRebuildThread(other, 1, nullptr);
    ADD_FAILURE() << "a second rebuild started";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Rebuild in progress");
  }
  EXPECT_EQ(other->FRebuildThread, nullptr);
  Pump();
  EXPECT_EQ(done.calls, 1);
  EXPECT_EQ(feature->stepsDone, 10);
  EXPECT_EQ(feature->GetState(), rsBuilt);
}

TEST_F(FeatureThreadTest, CancelCases) {
  struct TCase {
    const char* Name;
    TFeatureRebuildOptions Options;
    bool Silent;
    bool TestsCancel;
    // What Cancel returns: here 2 if the feature is not abortable and 0 if the request is taken.
    uint8_t Answer;
    // The feature runs all its steps.
    bool RunsToEnd;
    bool Abort;
  };
  const TCase cases[] = {
      {"not abortable", {foBackgroundRebuild}, false, true, 2, true, false},
      {"abortable, the feature tests its flag", {foBackgroundRebuild, foAbortable}, true, true, 0, false, false},
      {"via the gauge: the next progress aborts",
       {foBackgroundRebuild, foAbortable, foAbortViaGauge},
       false,
       false,
       0,
       false,
       false},
      {"via the gauge, without progress: runs to its end",
       {foBackgroundRebuild, foAbortable, foAbortViaGauge},
       true,
       false,
       0,
       true,
       false},
      {"kill: stops at the next progress, then the abort",
       {foBackgroundRebuild, foAbortable, foKillOnAbort},
       false,
       false,
       0,
       false,
       true},
  };
  // One feature serves all cases, so each round sets its options, switches and counters anew.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    done = TDone();
    sink.Clear();
    feature->SetRebuildOptions(c.Options);
    feature->silent = c.Silent;
    feature->testsCancel = c.TestsCancel;
    // Waits only where the cancel is accepted. In the first case no cancel would reach the flag
    // and the worker would wait forever.
    feature->waitForCancel = c.Answer == 0;
    feature->stepsDone = 0;
    TejFeatureRebuildThread* thread = Start();
    EXPECT_EQ(thread->Cancel(), c.Answer);
    Pump();
    EXPECT_EQ(done.calls, 1);
    // The cancel may land before step 1 or during the wait at step 2, so the test asks only
    // whether step 10 was reached, not where the feature stopped.
    EXPECT_EQ(feature->stepsDone == 10, c.RunsToEnd) << feature->stepsDone;
    // Only the kill case hands the abort to the completion; in the others the completion gets no
    // error.
    EXPECT_EQ(done.abort, c.Abort) << done.error;
    if (!c.Abort) {
      EXPECT_EQ(done.error, "");
    }
    // The abort the feature caught was reported without a box.
    EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
    // The flag must be down again, or the next rebuild would start out cancelled.
    EXPECT_FALSE(feature->FCancelRequested);
  }
}

TEST_F(FeatureThreadTest, ErrorsReachTheMainThread) {
  // Both reports arrive, on the main thread, at the feature's own handler...
  std::vector<std::pair<std::string, std::thread::id>> errors;
  feature->FOnError = [&](TObject* sender, const std::string& text) {
    EXPECT_EQ(sender, feature);
    errors.emplace_back(text, std::this_thread::get_id());
  };
  feature->errorsToReport = 2;
  Start();
  Pump();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].first, "Note: 1");
  EXPECT_EQ(errors[1].first, "Note: 2");
  for (const auto& e : errors) EXPECT_EQ(e.second, std::this_thread::get_id());
  // Errors that are reported but not thrown leave the rebuild successful.
  EXPECT_EQ(done.error, "");

  // ... or, without one, in two error boxes.
  feature->FOnError = nullptr;
  // errorsToReport is still 2, so this run makes the same two reports.
  done = TDone();
  Start();
  Pump();
  ASSERT_EQ(sink.Count(), 2u);
  EXPECT_EQ(sink.Requests()[1].Text, "Note: 2");
  EXPECT_EQ(sink.Requests()[1].Type, TMsgDlgType::mtError);

  // An error that escapes Rebuild is the completion's.
  feature->errorsToReport = 0;
  feature->escaping = true;
  done = TDone();
  Start();
  Pump();
  EXPECT_EQ(done.error, "escaped");
  EXPECT_FALSE(done.abort);
}

TEST_F(FeatureThreadTest, AFeatureWithoutAGaugeRebuildsWithoutAProxy) {
  // Lives on the stack and has no document, hence no gauge to stand in for. The rebuild must be
  // over before the test returns.
  TSleepyFeature lonely(nullptr);
  lonely.SetRebuildOptions(TFeatureRebuildOptions{foBackgroundRebuild, foAbortable});
  bool finished = false;
  StartFeatureRebuildThread(&lonely, 1, [&](const std::exception* error, int32_t) { finished = !error; });
  EXPECT_EQ(lonely.FThreadGauge, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Pump would wait for done.calls, which this completion does not touch, so the test has its own
  // loop. An error leaves finished false and runs into the deadline.
  while ((RebuildThreadRunning() || !finished) && std::chrono::steady_clock::now() < deadline)
    TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(5));
  TMainThreadDispatcher::Instance().WaitAndProcess(std::chrono::milliseconds(20));
  EXPECT_TRUE(finished);
  EXPECT_EQ(lonely.stepsDone, 10);
}

}  // namespace
