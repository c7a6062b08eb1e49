#pragma once
// The base of objects that live as long as an owner: forms, their helpers and
// anything else that should go when its owner goes. An owner frees the
// components it owns when it is destroyed, the newest first; a component that
// is destroyed earlier leaves its owner's list, so nothing is freed twice.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Reflection.h"

class TComponent;

// An event that tells a handler who sent it.
using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TPersistent {
  WB_CLASS(TComponent, TPersistent)
 public:
  explicit TComponent(TComponent* owner = nullptr);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* GetOwner() const { return owner_; }
  int32_t ComponentCount() const { return static_cast<int32_t>(components_.size()); }
  // Nil for an index outside 0 .. ComponentCount - 1.
  TComponent* Components(int32_t index) const;

  // Takes Component into this owner's care (leaving its former owner).
  void InsertComponent(TComponent* component);
  // Gives Component up without freeing it; it then has no owner.
  void RemoveComponent(TComponent* component);
  // Frees every owned component, the newest first.
  void DestroyComponents();

 private:
  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
};
