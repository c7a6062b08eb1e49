#pragma once
// A popup menu that computing code owns: captioned items with their
// handlers. Computing code never opens a window; the user interface installs
// a presenter that shows the items at a screen position and, when the user
// picks one, calls back through the menu's token so that a menu freed while
// it was open is never touched. Without a presenter a popup shows nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TMenuItem {
  std::string Caption;
  std::function<void()> OnClick;
  // A disabled item shows greyed and does not fire.
  bool Enabled = true;
  // Shown with a check mark.
  bool Checked = false;
  // A line between items; it has no caption and never fires.
  bool Separator = false;
  // A sub-menu's items; an item with them opens the sub-menu.
  std::vector<TMenuItem> SubItems;
};

class TPopupMenu {
 public:
  TPopupMenu() = default;
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  void Clear() { Items.clear(); }
  void Add(std::string Caption, std::function<void()> OnClick);
  // Shows the menu at the screen position (X, Y) through the presenter.
  void Popup(int32_t X, int32_t Y);
  // Fires the handler of item Index; nothing for an index outside the items
  // or a disabled item.
  void Click(size_t Index) const;
  // Fires the handler of sub-item Sub of item Index, with the same rules.
  void ClickSub(size_t Index, size_t Sub) const;
  // Expires when the menu is freed; presenters hold it while the menu shows.
  std::weak_ptr<const TPopupMenu*> Token() const { return token_; }

  std::vector<TMenuItem> Items;

 private:
  std::shared_ptr<const TPopupMenu*> token_ = std::make_shared<const TPopupMenu*>(this);
};

using TPopupMenuPresenter = std::function<void(const TPopupMenu& Menu, int32_t X, int32_t Y)>;
// Installed by window code; empty removes it.
void SetPopupMenuPresenter(TPopupMenuPresenter Presenter);
