#pragma once
// Deferred calls at idle time: run a method once when the current event
// handling is over, or free an object once nothing on the call stack still
// uses it. Each action belongs to an owner component and is dropped when the
// owner is destroyed first. The pending actions run through the application's
// idle event (platform/ApplicationIdle.h), newest first, at the first idle
// time after their registration. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/ApplicationIdle.h"
#include "platform/Component.h"

class TComponentNotifier;

// An idle handler of a notifier, with the signature of the idle event.
using TNotifierIdleHandler = void (TComponentNotifier::*)(TObject* sender, bool& done);

// Carries one postponed action. It is owned by (and goes with) the owner
// component the action belongs to; its destruction cancels the action.
class TComponentNotifier : public TComponent {
 public:
  explicit TComponentNotifier(TComponent* owner = nullptr) : TComponent(owner) {}
  ~TComponentNotifier() override;

  TObject* Target = nullptr;  // the object to free; nil means the owner
  TNotifyEvent Proc;          // the method to call

  // Destroys the notifier, then calls Proc with a nil sender.
  void CallProcOnIdle(TObject* sender, bool& done);
  // Destroys the notifier, then frees Target (or the owner when Target is nil).
  void FreeTargetOnIdle(TObject* sender, bool& done);
};

// The pending idle handlers. At most one exists: the first registration
// creates it and adds it to the application's idle event, the last removal
// takes it out again and frees it.
class TIdleEventMulticast : public TObject {
 public:
  struct TEntry {
    TNotifierIdleHandler Handler;
    TComponentNotifier* Notifier;
  };

  TIdleEventMulticast();
  ~TIdleEventMulticast() override;
  TIdleEventMulticast(const TIdleEventMulticast&) = delete;
  TIdleEventMulticast& operator=(const TIdleEventMulticast&) = delete;

  // Runs the handlers present at the start, from the last to the first.
  void DoIdle(TObject* sender, bool& done);

  std::vector<TEntry> Handlers;
  uint64_t Generation;  // the unit's counter when this multicast was made

 private:
  TIdleHandlerId applicationHandler_;
};

// Calls Proc at the next idle time unless Owner is destroyed first.
void CallOnIdle(TComponent* owner, TNotifyEvent proc);
// Frees Obj at the next idle time. A component that is destroyed meanwhile
// takes the action with it; a plain object must stay alive until then.
void FreeOnIdle(TObject* obj);

void AddIdleHandler(TComponentNotifier* notifier, TNotifierIdleHandler handler);
// Removes the last registered entry of Notifier; frees the multicast when no
// entry remains.
void RemoveIdleHandler(TComponentNotifier* notifier);

// The current multicast, nil while nothing is pending.
TIdleEventMulticast* IdleEventMulticast();
