#include "features/FeatureTree.h"

#include <algorithm>
#include <cctype>

TFeatureTreeItem::TFeatureTreeItem(TFeatureTree* owner, TFeatureTreeItem* parent, std::string text)
    : owner_(owner), parent_(parent), text_(std::move(text)) {}

TFeatureTreeItem::~TFeatureTreeItem() = default;

TFeatureTreeItem* TFeatureTreeItem::GetChild(int32_t index) const {
  if (index < 0 || index >= ChildrenCount()) return nullptr;
  return children_[static_cast<size_t>(index)].get();
}

int32_t TFeatureTreeItem::Index() const { return index_; }

TFeatureTreeItem* TFeatureTreeItem::GetNextSibling() const {
  const auto& siblings = owner_->SiblingsOf(parent_);
  const size_t i = static_cast<size_t>(index_) + 1;
  return i < siblings.size() ? siblings[i].get() : nullptr;
}

TFeatureTreeItem* TFeatureTreeItem::GetPrevSibling() const {
  const auto& siblings = owner_->SiblingsOf(parent_);
  return index_ > 0 ? siblings[static_cast<size_t>(index_) - 1].get() : nullptr;
}

int32_t TFeatureTreeItem::AbsoluteIndex() const {
  owner_->Order();
  return absoluteIndex_;
}

TFeatureTreeItem* TFeatureTreeItem::GetNext() const { return owner_->GetItem(AbsoluteIndex() + 1); }

TFeatureTreeItem* TFeatureTreeItem::GetPrev() const {
  int32_t i = AbsoluteIndex();
  return i > 0 ? owner_->GetItem(i - 1) : nullptr;
}

int32_t TFeatureTreeItem::Level() const {
  int32_t level = 0;
  for (const TFeatureTreeItem* p = parent_; p; p = p->parent_) ++level;
  return level;
}

bool TFeatureTreeItem::IsUnder(const TFeatureTreeItem* ancestor) const {
  if (!ancestor) return false;
  for (const TFeatureTreeItem* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

void TFeatureTreeItem::Changed(TTreeItemChange change) {
  if (owner_->OnItemChange) owner_->OnItemChange(this, change);
}

void TFeatureTreeItem::SetText(const std::string& text) {
  if (text_ == text) return;
  owner_->TextRemoved(text_);
  text_ = text;
  owner_->TextAdded(text_);
  Changed(TTreeItemChange::Text);
}

void TFeatureTreeItem::SetImageIndex(int32_t index) {
  if (imageIndex_ == index) return;
  imageIndex_ = index;
  Changed(TTreeItemChange::Image);
}

void TFeatureTreeItem::SetStateImageIndex(int32_t index) {
  if (stateImageIndex_ == index) return;
  stateImageIndex_ = index;
  Changed(TTreeItemChange::StateImage);
}

void TFeatureTreeItem::SetData(TObject* data) {
  if (data_ == data) return;
  data_ = data;
  Changed(TTreeItemChange::Data);
}

void TFeatureTreeItem::SetExpanded(bool value) {
  if (expanded_ == value) return;
  expanded_ = value;
  Changed(TTreeItemChange::Expanded);
}

void TFeatureTreeItem::SetSelected(bool value) {
  if (value && !owner_->MultiSelect) {
    for (TFeatureTreeItem* other : owner_->Order())
      if (other != this) other->SetSelected(/*value=*/false);
  }
  if (selected_ == value) return;
  selected_ = value;
  Changed(TTreeItemChange::Selected);
}

bool TFeatureTreeItem::GetFocused() const { return owner_->focused_ == this; }

void TFeatureTreeItem::SetFocused(bool value) {
  if (value)
    owner_->SetFocused(this);
  else if (GetFocused())
    owner_->SetFocused(nullptr);
}

void TFeatureTreeItem::SetBold(bool value) {
  if (bold_ == value) return;
  bold_ = value;
  Changed(TTreeItemChange::Style);
}

void TFeatureTreeItem::SetItalic(bool value) {
  if (italic_ == value) return;
  italic_ = value;
  Changed(TTreeItemChange::Style);
}

void TFeatureTreeItem::SetParentColors(bool value) {
  if (parentColors_ == value) return;
  parentColors_ = value;
  Changed(TTreeItemChange::Colors);
}

void TFeatureTreeItem::SetTextColor(TColor color) {
  if (textColor_ == color) return;
  textColor_ = color;
  Changed(TTreeItemChange::Colors);
}

void TFeatureTreeItem::SetBkColor(TColor color) {
  if (bkColor_ == color) return;
  bkColor_ = color;
  Changed(TTreeItemChange::Colors);
}

// ---------------------------------------------------------------------------

TFeatureTree::TFeatureTree() = default;

TFeatureTree::~TFeatureTree() {
  // Views are not told about the tree's own end.
  OnBeforeClear = nullptr;
  OnAfterClear = nullptr;
  OnItemChange = nullptr;
  Clear();
}

std::vector<std::unique_ptr<TFeatureTreeItem>>& TFeatureTree::SiblingsOf(TFeatureTreeItem* parent) {
  return parent ? parent->children_ : top_;
}

const std::vector<std::unique_ptr<TFeatureTreeItem>>& TFeatureTree::SiblingsOf(const TFeatureTreeItem* parent) const {
  return parent ? parent->children_ : top_;
}

const std::vector<TFeatureTreeItem*>& TFeatureTree::Order() const {
  if (orderValid_) return order_;
  order_.clear();
  // Depth first without recursion, so that deep branches cost no stack.
  std::vector<const std::vector<std::unique_ptr<TFeatureTreeItem>>*> lists{&top_};
  std::vector<size_t> positions{0};
  while (!lists.empty()) {
    const auto& list = *lists.back();
    size_t& at = positions.back();
    if (at == list.size()) {
      lists.pop_back();
      positions.pop_back();
      continue;
    }
    TFeatureTreeItem* item = list[at++].get();
    item->absoluteIndex_ = static_cast<int32_t>(order_.size());
    order_.push_back(item);
    ++work_;
    if (!item->children_.empty()) {
      lists.push_back(&item->children_);
      positions.push_back(0);
    }
  }
  orderValid_ = true;
  return order_;
}

int32_t TFeatureTree::Count() const { return static_cast<int32_t>(Order().size()); }

TFeatureTreeItem* TFeatureTree::GetItem(int32_t absoluteIndex) const {
  const auto& order = Order();
  if (absoluteIndex < 0 || absoluteIndex >= static_cast<int32_t>(order.size())) return nullptr;
  return order[static_cast<size_t>(absoluteIndex)];
}

TFeatureTreeItem* TFeatureTree::GetLast() const {
  const auto& order = Order();
  return order.empty() ? nullptr : order.back();
}

TFeatureTreeItem* TFeatureTree::GetTopItem(int32_t index) const {
  if (index < 0 || index >= TopCount()) return nullptr;
  return top_[static_cast<size_t>(index)].get();
}

TFeatureTreeItem* TFeatureTree::Add(TFeatureTreeItem* parent, const std::string& text) {
  return Insert(parent, static_cast<int32_t>(SiblingsOf(parent).size()), text);
}

TFeatureTreeItem* TFeatureTree::Insert(TFeatureTreeItem* parent, int32_t index, const std::string& text) {
  if (parent && parent->owner_ != this) return nullptr;
  auto& siblings = SiblingsOf(parent);
  index = std::clamp(index, 0, static_cast<int32_t>(siblings.size()));
  if (OnBeforeInsert) OnBeforeInsert(parent, index);
  std::unique_ptr<TFeatureTreeItem> item(new TFeatureTreeItem(this, parent, text));
  TFeatureTreeItem* added = item.get();
  siblings.insert(siblings.begin() + index, std::move(item));
  Renumber(siblings, static_cast<size_t>(index));
  TextAdded(added->text_);
  // An item behind the last one extends the order; anything else makes it
  // again when it is next asked for.
  bool last = orderValid_;
  for (const TFeatureTreeItem* it = added; last && it; it = it->parent_)
    last = static_cast<size_t>(it->index_) + 1 == SiblingsOf(it->parent_).size();
  if (last) {
    added->absoluteIndex_ = static_cast<int32_t>(order_.size());
    order_.push_back(added);
    ++work_;
  } else {
    OrderChanged();
  }
  if (OnAfterInsert) OnAfterInsert(added);
  return added;
}

void TFeatureTree::Renumber(std::vector<std::unique_ptr<TFeatureTreeItem>>& siblings, size_t first) {
  for (size_t i = first; i < siblings.size(); ++i) {
    siblings[i]->index_ = static_cast<int32_t>(i);
    ++work_;
  }
}

TFeatureTreeItem* TFeatureTree::InsertAfter(TFeatureTreeItem* item, const std::string& text) {
  if (!item) return Add(nullptr, text);
  return Insert(item->parent_, item->Index() + 1, text);
}

TFeatureTreeItem* TFeatureTree::InsertBefore(TFeatureTreeItem* item, const std::string& text) {
  if (!item) return Insert(nullptr, 0, text);
  return Insert(item->parent_, item->Index(), text);
}

void TFeatureTree::Forget(TFeatureTreeItem* item) {
  if (focused_ == item) focused_ = nullptr;
  TextRemoved(item->text_);
  for (auto& child : item->children_) Forget(child.get());
}

void TFeatureTree::Delete(TFeatureTreeItem* item) {
  if (!item || item->owner_ != this) return;
  TFeatureTreeItem* parent = item->parent_;
  auto& siblings = SiblingsOf(parent);
  const int32_t index = item->Index();
  if (index < 0 || static_cast<size_t>(index) >= siblings.size() || siblings[static_cast<size_t>(index)].get() != item)
    return;
  if (OnBeforeDelete) OnBeforeDelete(item);
  Forget(item);
  std::unique_ptr<TFeatureTreeItem> removed = std::move(siblings[static_cast<size_t>(index)]);
  siblings.erase(siblings.begin() + index);
  Renumber(siblings, static_cast<size_t>(index));
  OrderChanged();
  removed.reset();
  if (OnAfterDelete) OnAfterDelete(parent, index);
}

void TFeatureTree::Clear() {
  if (OnBeforeClear) OnBeforeClear();
  focused_ = nullptr;
  top_.clear();
  texts_.clear();
  freeFrom_.clear();
  OrderChanged();
  if (OnAfterClear) OnAfterClear();
}

void TFeatureTree::SetFocused(TFeatureTreeItem* item) {
  if (item && item->owner_ != this) return;
  if (focused_ == item) return;
  TFeatureTreeItem* old = focused_;
  focused_ = item;
  if (OnItemChange) {
    if (old) OnItemChange(old, TTreeItemChange::Focused);
    if (item) OnItemChange(item, TTreeItemChange::Focused);
  }
}

TFeatureTreeItem* TFeatureTree::GetSelected() const {
  for (TFeatureTreeItem* item : Order())
    if (item->selected_) return item;
  return nullptr;
}

void TFeatureTree::DeselectAll() {
  for (TFeatureTreeItem* item : Order()) item->SetSelected(/*value=*/false);
}

void TFeatureTree::TextAdded(const std::string& text) { ++texts_[text]; }

void TFeatureTree::TextRemoved(const std::string& text) {
  auto it = texts_.find(text);
  if (it == texts_.end() || --it->second > 0) return;
  texts_.erase(it);
  // A numbered text that is free again may be the first free one of its
  // prefix. Each run of trailing digits without a leading zero may be the
  // number ("Origin12" is Origin 12 or Origin1 2).
  size_t digits = text.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1]))) --digits;
  constexpr size_t kMaxDigits = 18;  // stays inside int64_t
  for (size_t at = std::max(digits, text.size() > kMaxDigits ? text.size() - kMaxDigits : 0); at < text.size(); ++at) {
    if (text[at] == '0') continue;
    auto hint = freeFrom_.find(text.substr(0, at));
    if (hint == freeFrom_.end()) continue;
    const int64_t number = std::stoll(text.substr(at));
    hint->second = std::min(hint->second, number);
  }
}

std::string TFeatureTree::FirstFreeNumberedText(const std::string& prefix) const {
  int64_t& from = freeFrom_.try_emplace(prefix, 1).first->second;
  for (;; ++from) {
    ++work_;
    std::string text = prefix + std::to_string(from);
    if (!HasText(text)) return text;
  }
}
