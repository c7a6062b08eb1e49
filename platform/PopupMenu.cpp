/*
 * Keeps one presenter for the whole process and routes popups to it, while picks come back through
 * Click or ClickSub to the item's handler. A mutex guards the presenter, and Popup works on its
 * own copy.
 */
#include "platform/PopupMenu.h"

#include <mutex>

namespace {

std::mutex& PresenterLock() {
  static std::mutex lock;
  return lock;
}
TPopupMenuPresenter& Presenter() {
  static TPopupMenuPresenter presenter;
  return presenter;
}

}  // namespace

void SetPopupMenuPresenter(TPopupMenuPresenter APresenter) {
  std::lock_guard<std::mutex> guard(PresenterLock());
  Presenter() = std::move(APresenter);
}

void TPopupMenu::Add(std::string Caption, std::function<void()> OnClick) {
  TMenuItem item;
  item.Caption = std::move(Caption);
  item.OnClick = std::move(OnClick);
  Items.push_back(std::move(item));
}

void TPopupMenu::Popup(int32_t X, int32_t Y) {
  TPopupMenuPresenter presenter;
  {
    // The lock covers the copy alone. The mutex is not recursive, so a presenter that installed
    // another one while showing would otherwise deadlock.
    std::lock_guard<std::mutex> guard(PresenterLock());
    presenter = Presenter();
  }
  if (presenter) presenter(*this, X, Y);
}

void TPopupMenu::Click(size_t Index) const {
  if (Index >= Items.size() || !Items[Index].OnClick || !Items[Index].Enabled || Items[Index].Separator) return;
  // A handler may free the menu's owner, and the menu with it.
  const std::function<void()> handler = Items[Index].OnClick;
  handler();
}

void TPopupMenu::ClickSub(size_t Index, size_t Sub) const {
  if (Index >= Items.size()) return;
  const std::vector<TMenuItem>& subItems = Items[Index].SubItems;
  // Sub is checked against the sub-items of this one item; the parent's own Enabled flag is not
  // consulted.
  if (Sub >= subItems.size() || !subItems[Sub].OnClick || !subItems[Sub].Enabled || subItems[Sub].Separator) return;
  const std::function<void()> handler = subItems[Sub].OnClick;
  handler();
}
