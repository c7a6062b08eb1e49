#pragma once
// The model's events: a copyable holder of one callable, empty when unset.
// It stands where std::function would, because the model header is included
// nearly everywhere and <functional> would double what it costs to parse.
// Setting an event happens once per operation, calling it once per element,
// so the callable lives on the heap and a call is one virtual call.
//   Model.OnFacetAdded = [&](TSysFacet* F) { ... };
//   if (Model.OnFacetAdded) Model.OnFacetAdded(F);
// A callable that tests false (a nil function pointer, an empty
// std::function) leaves the event empty. Calling an empty event does nothing.

#include <cstddef>
#include <type_traits>
#include <utility>

// What an event of Args... takes: anything callable with them but the event.
template <class F, class Event, class... Args>
inline constexpr bool kSysEventAccepts =
    !std::is_same_v<std::decay_t<F>, Event> && std::is_invocable_v<std::decay_t<F>&, Args...>;

template <class... Args>
class TSysEvent {
 public:
  TSysEvent() = default;
  TSysEvent(std::nullptr_t) {}
  template <class F, std::enable_if_t<kSysEventAccepts<F, TSysEvent, Args...>, int> = 0>
  TSysEvent(F&& Callable) {
    using D = std::decay_t<F>;
    if constexpr (std::is_constructible_v<bool, const D&>)
      if (!static_cast<bool>(Callable)) return;
    target_ = new TTarget<D>(std::forward<F>(Callable));
  }
  TSysEvent(const TSysEvent& Other) : target_(Other.target_ ? Other.target_->Clone() : nullptr) {}
  TSysEvent(TSysEvent&& Other) noexcept : target_(std::exchange(Other.target_, nullptr)) {}
  // By value, so that copying, moving and a new callable all take one path
  // and the old callable goes only once the new one is made.
  TSysEvent& operator=(TSysEvent Other) noexcept {
    std::swap(target_, Other.target_);
    return *this;
  }
  ~TSysEvent() { delete target_; }

  explicit operator bool() const { return target_ != nullptr; }
  void operator()(Args... A) const {
    if (target_) target_->Call(std::forward<Args>(A)...);
  }
  // NOLINTBEGIN(bugprone-forwarding-reference-overload): a target is never copied; Clone copies its callable.
 private:
  struct TTargetBase {
    virtual ~TTargetBase() = default;
    virtual void Call(Args... A) = 0;
    virtual TTargetBase* Clone() const = 0;
  };
  template <class F>
  struct TTarget final : TTargetBase {
    template <class G>
    explicit TTarget(G&& Callable) : Fn(std::forward<G>(Callable)) {}
    void Call(Args... A) override { Fn(std::forward<Args>(A)...); }
    TTargetBase* Clone() const override { return new TTarget(Fn); }
    F Fn;
  };
  // NOLINTEND(bugprone-forwarding-reference-overload)
  TTargetBase* target_ = nullptr;
};
