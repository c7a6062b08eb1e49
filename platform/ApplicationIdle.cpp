#include "platform/ApplicationIdle.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

struct TIdleChain {
  struct TLink {
    TIdleHandlerId Id;
    TIdleEvent Handler;
  };
  std::vector<TLink> Links;
  TIdleHandlerId NextId = 1;
  std::function<void()> WakeUp;
};

// Never destroyed: handlers may be removed by objects that are freed during
// program end, after any ordinary static would be gone.
TIdleChain& Chain() {
  static auto* chain = new TIdleChain;
  return *chain;
}

}  // namespace

TIdleHandlerId AddApplicationIdleHandler(TIdleEvent handler) {
  TIdleChain& chain = Chain();
  TIdleHandlerId id = chain.NextId++;
  chain.Links.push_back({id, std::move(handler)});
  if (chain.WakeUp) chain.WakeUp();
  return id;
}

void RemoveApplicationIdleHandler(TIdleHandlerId id) {
  auto& links = Chain().Links;
  links.erase(std::remove_if(links.begin(), links.end(), [id](const auto& l) { return l.Id == id; }), links.end());
}

int32_t ApplicationIdleHandlerCount() { return static_cast<int32_t>(Chain().Links.size()); }

bool ApplicationIdle(TObject* sender) {
  std::vector<TIdleHandlerId> ids;
  for (const auto& link : Chain().Links) ids.push_back(link.Id);
  bool done = true;
  for (TIdleHandlerId id : ids) {
    auto& links = Chain().Links;
    auto it = std::find_if(links.begin(), links.end(), [id](const auto& l) { return l.Id == id; });
    if (it == links.end()) continue;
    // A handler may remove itself while it runs, so it runs from a copy.
    TIdleEvent handler = it->Handler;
    if (handler) handler(sender, done);
  }
  return done;
}

void SetApplicationIdleWakeUp(std::function<void()> wakeUp) { Chain().WakeUp = std::move(wakeUp); }
