#include "features/FeatureMenu.h"

#include <algorithm>

void TFeatureMenuItem::Click() {
  if (OnClick) OnClick(this);
}

TFeatureMenuItem* TFeatureMenu::Add(std::unique_ptr<TFeatureMenuItem> item) {
  if (!item) return nullptr;
  items_.push_back(std::move(item));
  return items_.back().get();
}

TFeatureMenuItem* TFeatureMenu::Add(const std::string& name, const std::string& caption, TNotifyEvent onClick) {
  return Add(std::make_unique<TFeatureMenuItem>(name, caption, std::move(onClick)));
}

TFeatureMenuItem* TFeatureMenu::Insert(int32_t index, const std::string& name, const std::string& caption,
                                       TNotifyEvent onClick) {
  const auto at = static_cast<size_t>(std::clamp(index, 0, Count()));
  auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at),
                          std::make_unique<TFeatureMenuItem>(name, caption, std::move(onClick)));
  return it->get();
}

TFeatureMenuItem* TFeatureMenu::GetItem(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

TFeatureMenuItem* TFeatureMenu::Find(const std::string& name) const {
  for (const auto& item : items_)
    if (item->Name == name) return item.get();
  return nullptr;
}

TFeatureMenuItem* TFeatureMenu::GetDefaultItem() const {
  for (const auto& item : items_)
    if (item->Default) return item.get();
  return nullptr;
}
