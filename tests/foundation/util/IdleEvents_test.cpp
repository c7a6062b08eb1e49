/*
 * Drives deferred calls through ApplicationIdle, which performs one idle pass. CallOnIdle ties a
 * call to an owner component, and one multicast, installed while calls are pending, runs them;
 * FreeOnIdle deletes its object in the next pass. After each test the fixture checks that the
 * multicast is gone and the handler count is back at its start, so a test must run its pending
 * calls or destroy their owners before it ends.
 */
#include "foundation/util/IdleEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its destruction, standing in for a form.
class TIdleEventsForm : public TComponent {
 public:
  // The flag must outlive the form, as the destructor writes through it; null means that nobody
  // watches.
  explicit TIdleEventsForm(bool* destroyed = nullptr, TComponent* owner = nullptr)
      : TComponent(owner), destroyed_(destroyed) {}
  ~TIdleEventsForm() override {
    if (destroyed_) *destroyed_ = true;
  }

 private:
  bool* destroyed_;
};

// Derives from TObject alone, so that FreeOnIdle also meets an object that is no component. The
// flag must not be null here.
class TPlain : public TObject {
 public:
  explicit TPlain(bool* destroyed) : destroyed_(destroyed) {}
  ~TPlain() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

class IdleEvents : public ::testing::Test {
 protected:
  // Handlers may be installed before the test, so the count is compared with its starting value
  // and not with zero.
  void SetUp() override { baseHandlers_ = ApplicationIdleHandlerCount(); }
  void TearDown() override {
    EXPECT_EQ(IdleEventMulticast(), nullptr);
    EXPECT_EQ(ApplicationIdleHandlerCount(), baseHandlers_);
  }
  int32_t baseHandlers_ = 0;
};

TEST_F(IdleEvents, CallsRunOnceNewestFirstAndLeaveNoHandlerBehind) {
  TIdleEventsForm form;
  std::vector<std::string> calls;
  CallOnIdle(&form, [&](TObject* sender) {
    EXPECT_EQ(sender, nullptr);
    calls.push_back("A");
  });
  CallOnIdle(&form, [&](TObject*) { calls.push_back("B"); });
  // Each pending call is a component owned by the form, so the form's destruction can take it
  // along.
  EXPECT_EQ(form.ComponentCount(), 2);
  ASSERT_NE(IdleEventMulticast(), nullptr);

  ApplicationIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(form.ComponentCount(), 0);
  ApplicationIdle();
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(IdleEvents, AnOwnerDestroyedFirstTakesItsCallWithIt) {
  bool called = false;
  auto* form = new TIdleEventsForm;
  CallOnIdle(form, [&](TObject*) { called = true; });
  delete form;
  EXPECT_EQ(IdleEventMulticast(), nullptr);
  ApplicationIdle();
  EXPECT_FALSE(called);

  // The same when an earlier handler of the same pass frees the owner.
  auto* victim = new TIdleEventsForm;
  TIdleEventsForm keeper;
  CallOnIdle(victim, [&](TObject*) { called = true; });
  // The newest call runs first, so this one deletes victim before the older call has its turn, and
  // the pass must then skip that call.
  CallOnIdle(&keeper, [&](TObject*) { delete victim; });
  ApplicationIdle();
  EXPECT_FALSE(called);
}

TEST_F(IdleEvents, ARegistrationFromARunningHandlerWaitsForTheNextPass) {
  TIdleEventsForm form;
  std::vector<std::string> calls;
  // Behind the walk of a multicast that still has entries...
  CallOnIdle(&form, [&](TObject*) { calls.push_back("last"); });
  CallOnIdle(&form, [&](TObject*) {
    calls.push_back("first");
    CallOnIdle(&form, [&](TObject*) { calls.push_back("appended"); });
  });
  ApplicationIdle();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "last"}));
  // This pass runs "appended" alone and uses up the multicast, which the next step needs as its
  // starting point.
  ApplicationIdle();
  EXPECT_EQ(calls.back(), "appended");
  // ...and in a new multicast once the old one has gone.
  ASSERT_EQ(IdleEventMulticast(), nullptr);
  CallOnIdle(&form, [&](TObject*) {
    calls.push_back("again");
    CallOnIdle(&form, [&](TObject*) { calls.push_back("renewed"); });
  });
  ApplicationIdle();
  EXPECT_EQ(calls.back(), "again");
  ASSERT_NE(IdleEventMulticast(), nullptr);
  ApplicationIdle();
  EXPECT_EQ(calls.back(), "renewed");
}

TEST_F(IdleEvents, FreeOnIdleFreesComponentsAndPlainObjectsAtTheNextIdleTime) {
  bool formGone = false, plainGone = false, ownedGone = false;
  TIdleEventsForm parent;
  auto* owned = new TIdleEventsForm(&ownedGone, &parent);
  FreeOnIdle(new TIdleEventsForm(&formGone));
  FreeOnIdle(new TPlain(&plainGone));
  // Freeing this one must also take it out of parent, which would otherwise delete it a second
  // time when the test ends.
  FreeOnIdle(owned);
  EXPECT_FALSE(formGone || plainGone || ownedGone);
  ApplicationIdle();
  EXPECT_TRUE(formGone && plainGone && ownedGone);
  EXPECT_EQ(parent.ComponentCount(), 0);

  // A component freed by other means first is not freed again.
  bool early = false;
  auto* component = new TIdleEventsForm(&early);
  FreeOnIdle(component);
  delete component;
  EXPECT_TRUE(early);
  EXPECT_EQ(IdleEventMulticast(), nullptr);
}

TEST_F(IdleEvents, TheApplicationsOwnIdleHandlerStaysInstalled) {
  int own = 0;
  // This handler is not part of the multicast: it runs in each pass until it is removed by its id,
  // and that must happen before TearDown counts.
  TIdleHandlerId id = AddApplicationIdleHandler([&](TObject*, bool&) { ++own; });
  TIdleEventsForm form;
  bool called = false;
  CallOnIdle(&form, [&](TObject*) { called = true; });
  ApplicationIdle();
  EXPECT_TRUE(called);
  EXPECT_EQ(own, 1);
  ApplicationIdle();
  EXPECT_EQ(own, 2);
  RemoveApplicationIdleHandler(id);
}

TEST_F(IdleEvents, TheEventLoopIsWokenWhenWorkArrives) {
  int wakeUps = 0;
  SetApplicationIdleWakeUp([&] { ++wakeUps; });
  TIdleEventsForm form;
  CallOnIdle(&form, [](TObject*) {});
  CallOnIdle(&form, [](TObject*) {});
  EXPECT_EQ(wakeUps, 1);  // one multicast, installed once
  ApplicationIdle();
  // The wake-up refers to the local wakeUps, so it has to be cleared before that variable goes.
  SetApplicationIdleWakeUp(nullptr);
}

}  // namespace
