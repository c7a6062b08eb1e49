#pragma once
// A tree with tri-state check marks: each node's image is its check state
// (0 unchecked, 1 checked, 2 partly checked: some children checked). A left
// click on an item toggles it with its whole branch, and parents follow.

#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"

class TvoCheckTreeView;

class TvoCheckTreeViewNode : public QTreeWidgetItem {
 public:
  TvoCheckTreeViewNode();

  int32_t GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t index);
  int32_t GetSelectedIndex() const { return selectedIndex_; }
  void SetSelectedIndex(int32_t index) { selectedIndex_ = index; }
  // Kept when the node moves within the tree.
  int32_t StateIndex = -1;
  void* Data = nullptr;

  // True when the image is above 0. Setting checks or unchecks the node,
  // with its parents following, when it belongs to a check tree.
  bool GetChecked() const { return imageIndex_ > 0; }
  void SetChecked(bool checked);

  std::function<void(TvoCheckTreeViewNode* node)> OnStateChanged;

  TvoCheckTreeView* View() const;
  TvoCheckTreeViewNode* ParentNode() const;
  TvoCheckTreeViewNode* ChildNode(int index) const;

 private:
  int32_t imageIndex_ = 0;
  int32_t selectedIndex_ = 0;
};

class TvoCheckTreeView : public QTreeWidget, public TObject {
  Q_OBJECT
 public:
  explicit TvoCheckTreeView(QWidget* parent = nullptr);

  // The pictures of the three states, loaded again whenever one is set; a
  // missing file gives an empty picture.
  std::string GetImageCheckedFile() const { return imageCheckedFile_; }
  void SetImageCheckedFile(const std::string& fileName);
  std::string GetImageUncheckedFile() const { return imageUncheckedFile_; }
  void SetImageUncheckedFile(const std::string& fileName);
  std::string GetImagePartialFile() const { return imagePartialFile_; }
  void SetImagePartialFile(const std::string& fileName);
  virtual void LoadCheckImages();
  // Unchecked, checked and partial, in this order.
  const std::vector<QPixmap>& Images() const { return images_; }

  // Set the node (and its branch) checked or unchecked, then, with
  // UpdateParents, the states of its parents.
  virtual void CheckNode(TvoCheckTreeViewNode* node, bool updateParents);
  virtual void UncheckNode(TvoCheckTreeViewNode* node, bool updateParents);
  // The node's state from its children (2 when some are checked and some
  // not), then its parent's, up to the root. Nothing for null.
  virtual void UpdateParentState(TvoCheckTreeViewNode* node);
  // The first node in tree order with that data; null for null data.
  virtual TvoCheckTreeViewNode* FindNodeByData(const void* data) const;
  virtual bool IsDataChecked(const void* data) const;

  // A new node after the last sibling of Relative, as Relative's first
  // sibling, or as Relative's last child (top level without Relative).
  TvoCheckTreeViewNode* AddCheckNode(TvoCheckTreeViewNode* relative, const std::string& text, int32_t stateIndex,
                                     void* data);
  TvoCheckTreeViewNode* AddCheckNodeFirst(TvoCheckTreeViewNode* relative, const std::string& text, int32_t stateIndex,
                                          void* data);
  TvoCheckTreeViewNode* AddCheckChild(TvoCheckTreeViewNode* relative, const std::string& text, int32_t stateIndex,
                                      void* data);

  // A selection made with the left button held toggles the node like a click.
  void Select(TvoCheckTreeViewNode* node, TShiftState shift);
  // Unchecks a checked or partial node, checks an unchecked one, parents
  // following; the node becomes current and stays selected.
  void ToggleNode(TvoCheckTreeViewNode* node);

  // The node whose label, icon or state icon is at a point of the viewport.
  TvoCheckTreeViewNode* NodeHitAt(QPoint point) const;

  std::function<void(TObject* sender, TvoCheckTreeViewNode* node)> OnNodeStateChanged;
  std::function<void(TObject* sender, TvoCheckTreeViewNode* node)> OnChange;
  std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseDown;

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  friend class TvoCheckTreeViewNode;
  void SetNodeState(TvoCheckTreeViewNode* node, int32_t image);
  // The node, then its branch through the virtual operations, then its parents.
  void ApplyCheck(TvoCheckTreeViewNode* node, int32_t image, bool updateParents);
  void NodeStateChanged(TvoCheckTreeViewNode* node);
  TvoCheckTreeViewNode* NewNode(const std::string& text, int32_t stateIndex, void* data);

  std::string imageCheckedFile_;
  std::string imageUncheckedFile_;
  std::string imagePartialFile_;
  std::vector<QPixmap> images_;
  bool toggling_ = false;
};
