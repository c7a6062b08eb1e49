#include "foundation/util/IdleEvents.h"

namespace {

TIdleEventMulticast* gMulticast = nullptr;
// Grows with every multicast destroyed, so that a running DoIdle can tell
// that its own multicast has gone.
uint64_t gGeneration = 0;

// Program end frees a multicast that still exists.
struct TIdleEventsFinalizer {
  ~TIdleEventsFinalizer() { delete gMulticast; }
} gFinalizer;

}  // namespace

TComponentNotifier::~TComponentNotifier() { RemoveIdleHandler(this); }

void TComponentNotifier::CallProcOnIdle(TObject*, bool&) {
  TNotifyEvent proc = Proc;
  delete this;
  if (proc) proc(nullptr);
}

void TComponentNotifier::FreeTargetOnIdle(TObject*, bool&) {
  TObject* target = Target ? Target : GetOwner();
  delete this;
  delete target;
}

TIdleEventMulticast::TIdleEventMulticast() : Generation(gGeneration) {
  applicationHandler_ = AddApplicationIdleHandler([this](TObject* sender, bool& done) { DoIdle(sender, done); });
}

TIdleEventMulticast::~TIdleEventMulticast() {
  // Only our own link leaves the chain; other idle handlers stay installed.
  RemoveApplicationIdleHandler(applicationHandler_);
  if (gMulticast == this) gMulticast = nullptr;
  ++gGeneration;
}

void TIdleEventMulticast::DoIdle(TObject* sender, bool& done) {
  const uint64_t generation = Generation;
  // Each handler removes its own entry by moving the last one into its place,
  // so walking down visits every entry present at the start exactly once.
  // Once the last entry has gone this object no longer exists: the generation
  // test comes before any use of a member.
  for (size_t i = Handlers.size(); i-- > 0;) {
    if (generation != gGeneration) return;
    if (i >= Handlers.size()) continue;
    TEntry entry = Handlers[i];
    (entry.Notifier->*entry.Handler)(sender, done);
  }
}

void AddIdleHandler(TComponentNotifier* notifier, TNotifierIdleHandler handler) {
  if (!gMulticast) gMulticast = new TIdleEventMulticast;
  gMulticast->Handlers.push_back({handler, notifier});
}

void RemoveIdleHandler(TComponentNotifier* notifier) {
  if (!gMulticast) return;
  auto& handlers = gMulticast->Handlers;
  for (size_t i = handlers.size(); i-- > 0;) {
    if (handlers[i].Notifier != notifier) continue;
    handlers[i] = handlers.back();
    handlers.pop_back();
    break;
  }
  if (handlers.empty()) delete gMulticast;
}

void CallOnIdle(TComponent* owner, TNotifyEvent proc) {
  auto* notifier = new TComponentNotifier(owner);
  notifier->Proc = std::move(proc);
  AddIdleHandler(notifier, &TComponentNotifier::CallProcOnIdle);
}

void FreeOnIdle(TObject* obj) {
  if (!obj) return;
  TComponentNotifier* notifier;
  if (auto* component = dynamic_cast<TComponent*>(obj)) {
    notifier = new TComponentNotifier(component);
  } else {
    notifier = new TComponentNotifier;
    notifier->Target = obj;
  }
  AddIdleHandler(notifier, &TComponentNotifier::FreeTargetOnIdle);
}

TIdleEventMulticast* IdleEventMulticast() { return gMulticast; }
