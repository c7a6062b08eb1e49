#pragma once
// A feature's popup menu as a model: the items in order with caption, check
// mark, default flag, picture file and click handler. The window that pops it
// up builds its own menu from it and calls Click on the chosen item.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

class TFeatureMenu;

class TFeatureMenuItem : public TObject {
 public:
  TFeatureMenuItem() = default;
  TFeatureMenuItem(std::string name, std::string caption, TNotifyEvent onClick)
      : Name(std::move(name)), Caption(std::move(caption)), OnClick(std::move(onClick)) {}

  // Runs OnClick with the item as sender.
  void Click();
  // A caption of "-" makes the item a separator.
  bool IsSeparator() const { return Caption == "-"; }

  // Identifies the item (and names the window's menu entry).
  std::string Name;
  std::string Caption;
  bool Checked = false;
  // Shown when the pointer rests on the item.
  std::string Hint;
  // The default item is drawn bold.
  bool Default = false;
  // The item's picture; set only when the file exists.
  std::string PictureFile;
  // A disabled item is shown greyed and cannot be chosen.
  bool Enabled = true;
  // A hidden item is left out of the shown menu.
  bool Visible = true;
  // The entries of the item's sub-menu; none for a plain item.
  std::shared_ptr<TFeatureMenu> SubMenu;
  TNotifyEvent OnClick;
};

class TFeatureMenu : public TObject {
 public:
  TFeatureMenuItem* Add(std::unique_ptr<TFeatureMenuItem> item);
  TFeatureMenuItem* Add(const std::string& name, const std::string& caption, TNotifyEvent onClick);
  // Before the item at Index (clamped to 0 .. Count).
  TFeatureMenuItem* Insert(int32_t index, const std::string& name, const std::string& caption, TNotifyEvent onClick);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Null outside 0 .. Count - 1.
  TFeatureMenuItem* GetItem(int32_t index) const;
  // The first item of that name; null when none.
  TFeatureMenuItem* Find(const std::string& name) const;
  // The default item; null when none is.
  TFeatureMenuItem* GetDefaultItem() const;

 private:
  std::vector<std::unique_ptr<TFeatureMenuItem>> items_;
};
