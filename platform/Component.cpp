/*
 * Keeps both sides of ownership in step: a component is in an owner's list as long as its owner_
 * points there. InsertComponent and RemoveComponent are where both change together.
 */
#include "platform/Component.h"

#include <algorithm>

WB_REGISTER_CLASS(TComponent);

TComponent::TComponent(TComponent* owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->RemoveComponent(this);
}

TComponent* TComponent::Components(int32_t index) const {
  if (index < 0 || index >= ComponentCount()) return nullptr;
  return components_[static_cast<size_t>(index)];
}

void TComponent::InsertComponent(TComponent* component) {
  if (!component || component->owner_ == this) return;
  // Otherwise the former owner would keep the pointer and free the component as well.
  if (component->owner_) component->owner_->RemoveComponent(component);
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it == components_.end()) return;
  components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::DestroyComponents() {
  // A component's destructor may free further components of this owner, so
  // the list is read afresh after each one.
  while (!components_.empty()) {
    TComponent* last = components_.back();
    // Detached before the delete, so the component's destructor finds no owner to report to.
    RemoveComponent(last);
    delete last;
  }
}
