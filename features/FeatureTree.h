#pragma once
// The document's feature tree as a model of its own: items in tree order
// (depth first, each item before its children) with the text, kind image,
// state image, feature object, expansion, selection, focus and style of each.
// Views (the Qt item model of the document window) follow it through the
// change events; computing code and tests use it without a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TFeatureTree;

// What changed on an item.
enum class TTreeItemChange { Text, Image, StateImage, Data, Expanded, Selected, Focused, Style, Colors };

class TFeatureTreeItem : public TObject {
 public:
  TFeatureTreeItem(const TFeatureTreeItem&) = delete;
  TFeatureTreeItem& operator=(const TFeatureTreeItem&) = delete;
  ~TFeatureTreeItem() override;

  TFeatureTree* GetOwner() const { return owner_; }
  TFeatureTreeItem* GetParent() const { return parent_; }
  int32_t ChildrenCount() const { return static_cast<int32_t>(children_.size()); }
  bool HasChildren() const { return !children_.empty(); }
  // Null outside 0 .. ChildrenCount - 1.
  TFeatureTreeItem* GetChild(int32_t index) const;
  TFeatureTreeItem* GetFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  TFeatureTreeItem* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
  // The position among the siblings.
  int32_t Index() const;
  TFeatureTreeItem* GetNextSibling() const;
  TFeatureTreeItem* GetPrevSibling() const;
  // The items before and after this one in tree order, null at the ends.
  TFeatureTreeItem* GetNext() const;
  TFeatureTreeItem* GetPrev() const;
  // The position in tree order; the first top-level item is 0.
  int32_t AbsoluteIndex() const;
  // 0 for top-level items.
  int32_t Level() const;
  // True when Ancestor is this item's parent, grandparent and so on.
  bool IsUnder(const TFeatureTreeItem* ancestor) const;

  const std::string& GetText() const { return text_; }
  void SetText(const std::string& text);
  // The kind of the item's feature, which also selects its icon.
  int32_t GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  // The rebuild-state icon; -1 shows none.
  int32_t GetStateImageIndex() const { return stateImageIndex_; }
  void SetStateImageIndex(int32_t index);
  // The feature on the item (not owned: the document frees it).
  TObject* GetData() const { return data_; }
  void SetData(TObject* data);
  bool GetExpanded() const { return expanded_; }
  void SetExpanded(bool value);
  // Selecting an item of a single-selection tree deselects the others.
  bool GetSelected() const { return selected_; }
  void SetSelected(bool value);
  bool GetFocused() const;
  void SetFocused(bool value);
  bool GetBold() const { return bold_; }
  void SetBold(bool value);
  bool GetItalic() const { return italic_; }
  void SetItalic(bool value);
  // With ParentColors the item uses the tree's colours, else its own.
  bool GetParentColors() const { return parentColors_; }
  void SetParentColors(bool value);
  TColor GetTextColor() const { return textColor_; }
  void SetTextColor(TColor color);
  TColor GetBkColor() const { return bkColor_; }
  void SetBkColor(TColor color);

  // What the tree file could not read of the item's record (a kind this
  // build has no reader for), kept so that saving writes it back unchanged.
  // The item owns it, so it goes with the item. Null for other items.
  TObject* GetUnreadRecord() const { return unreadRecord_.get(); }
  void SetUnreadRecord(std::unique_ptr<TObject> record) { unreadRecord_ = std::move(record); }

 private:
  friend class TFeatureTree;
  TFeatureTreeItem(TFeatureTree* owner, TFeatureTreeItem* parent, std::string text);
  void Changed(TTreeItemChange change);

  TFeatureTree* owner_;
  TFeatureTreeItem* parent_;
  std::vector<std::unique_ptr<TFeatureTreeItem>> children_;
  std::string text_;
  int32_t imageIndex_ = -1;
  int32_t stateImageIndex_ = -1;
  TObject* data_ = nullptr;
  bool expanded_ = false;
  bool selected_ = false;
  bool bold_ = false;
  bool italic_ = false;
  bool parentColors_ = true;
  TColor textColor_ = 0x000000;
  TColor bkColor_ = 0xFFFFFF;
  std::unique_ptr<TObject> unreadRecord_;
  int32_t index_ = 0;                   // among the siblings, kept by the tree
  mutable int32_t absoluteIndex_ = -1;  // valid while the tree's order is
};

class TFeatureTree : public TObject {
 public:
  TFeatureTree();
  ~TFeatureTree() override;
  TFeatureTree(const TFeatureTree&) = delete;
  TFeatureTree& operator=(const TFeatureTree&) = delete;

  // All items.
  int32_t Count() const;
  // The item at an absolute index, null outside the tree.
  TFeatureTreeItem* GetItem(int32_t absoluteIndex) const;
  TFeatureTreeItem* GetFirst() const { return top_.empty() ? nullptr : top_.front().get(); }
  TFeatureTreeItem* GetLast() const;
  int32_t TopCount() const { return static_cast<int32_t>(top_.size()); }
  TFeatureTreeItem* GetTopItem(int32_t index) const;

  // A new last child of Parent, or a new last top-level item without one.
  TFeatureTreeItem* Add(TFeatureTreeItem* parent, const std::string& text);
  // A new item at Index among Parent's children (or the top-level items);
  // Index is clamped to 0 .. count.
  TFeatureTreeItem* Insert(TFeatureTreeItem* parent, int32_t index, const std::string& text);
  // A new sibling directly after or before Item.
  TFeatureTreeItem* InsertAfter(TFeatureTreeItem* item, const std::string& text);
  TFeatureTreeItem* InsertBefore(TFeatureTreeItem* item, const std::string& text);
  // Removes Item with its whole branch. The features on the items are not
  // freed. Focus and selection on the branch are dropped.
  void Delete(TFeatureTreeItem* item);
  void Clear();

  TFeatureTreeItem* GetFocused() const { return focused_; }
  void SetFocused(TFeatureTreeItem* item);
  // The first selected item in tree order, null when none.
  TFeatureTreeItem* GetSelected() const;
  void DeselectAll();
  bool MultiSelect = false;

  // Whether some item carries exactly this text.
  bool HasText(const std::string& text) const { return texts_.count(text) != 0; }
  // Prefix followed by the first number from 1 (in decimal) that makes a
  // text no item carries.
  std::string FirstFreeNumberedText(const std::string& prefix) const;

  // How much work the tree's bookkeeping has done: items placed in the tree
  // order, siblings renumbered and numbered texts tried. Tests read it to
  // see that a load grows with the number of items, not faster.
  int64_t GetWorkCount() const { return work_; }

  // Change events for views. Inserts and deletes are announced before and
  // after the change: OnBeforeInsert(parent, index) and OnAfterInsert(item);
  // OnBeforeDelete(item) and OnAfterDelete(parent, index).
  std::function<void(TFeatureTreeItem* item, TTreeItemChange change)> OnItemChange;
  std::function<void(TFeatureTreeItem* parent, int32_t index)> OnBeforeInsert;
  std::function<void(TFeatureTreeItem* item)> OnAfterInsert;
  std::function<void(TFeatureTreeItem* item)> OnBeforeDelete;
  std::function<void(TFeatureTreeItem* parent, int32_t index)> OnAfterDelete;
  std::function<void()> OnBeforeClear;
  std::function<void()> OnAfterClear;

 private:
  friend class TFeatureTreeItem;
  std::vector<std::unique_ptr<TFeatureTreeItem>>& SiblingsOf(TFeatureTreeItem* parent);
  const std::vector<std::unique_ptr<TFeatureTreeItem>>& SiblingsOf(const TFeatureTreeItem* parent) const;
  const std::vector<TFeatureTreeItem*>& Order() const;
  void OrderChanged() { orderValid_ = false; }
  void Forget(TFeatureTreeItem* item);
  // Siblings from First on take their positions as their indexes.
  void Renumber(std::vector<std::unique_ptr<TFeatureTreeItem>>& siblings, size_t first);
  void TextAdded(const std::string& text);
  void TextRemoved(const std::string& text);

  std::vector<std::unique_ptr<TFeatureTreeItem>> top_;
  TFeatureTreeItem* focused_ = nullptr;
  mutable std::vector<TFeatureTreeItem*> order_;
  mutable bool orderValid_ = true;
  // How many items carry each text.
  std::unordered_map<std::string, int32_t> texts_;
  // Per prefix of FirstFreeNumberedText the number below which every
  // numbered text is known to be taken, so that numbering many items does
  // not try every number again.
  mutable std::unordered_map<std::string, int64_t> freeFrom_;
  mutable int64_t work_ = 0;
};
