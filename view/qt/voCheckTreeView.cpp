/*
 * Keeps each node's check state as an image index and spreads a change through the tree. A click,
 * or a selection with the left button, leads to ToggleNode, which calls CheckNode or UncheckNode;
 * both meet in ApplyCheck, which sets the node, descends into its children through the same
 * virtual methods and then lets UpdateParentState recompute the ancestors. Icons come from
 * images_, whose order matches the state numbers, so a node must be in the tree before it can get
 * one. A flag stops the callbacks fired on the way from starting a second toggle.
 */
#include "view/qt/voCheckTreeView.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPixmap>
#include <QTreeWidgetItemIterator>

namespace {

constexpr int kImageSize = 16;

QPixmap EmptyPicture() {
  QPixmap picture(kImageSize, kImageSize);
  // A new pixmap's pixels are undefined until it is filled.
  picture.fill(Qt::transparent);
  return picture;
}

QPixmap PictureFrom(const std::string& fileName) {
  QString name = QString::fromStdString(fileName);
  QPixmap picture;
  // An empty name, a missing file and an unreadable picture all end in the blank picture, so the
  // image list keeps its three entries and the state numbers stay valid indexes.
  if (!name.isEmpty() && QFileInfo(name).isFile() && picture.load(name)) return picture;
  return EmptyPicture();
}

TShiftState ShiftOf(const QMouseEvent& event) {
  TShiftState shift;
  if (event.modifiers() & Qt::ShiftModifier) shift.Include(ssShift);
  if (event.modifiers() & Qt::ControlModifier) shift.Include(ssCtrl);
  if (event.modifiers() & Qt::AltModifier) shift.Include(ssAlt);
  // During a press, buttons() already includes the button that went down, so a left press yields
  // ssLeft.
  if (event.buttons() & Qt::LeftButton) shift.Include(ssLeft);
  if (event.buttons() & Qt::RightButton) shift.Include(ssRight);
  if (event.buttons() & Qt::MiddleButton) shift.Include(ssMiddle);
  return shift;
}

}  // namespace

// Nodes -----------------------------------------------------------------------

TvoCheckTreeViewNode::TvoCheckTreeViewNode() : QTreeWidgetItem(UserType) {}

// Null until the node has been added to a tree, which SetImageIndex and SetChecked rely on to tell
// the two cases apart.
TvoCheckTreeView* TvoCheckTreeViewNode::View() const { return dynamic_cast<TvoCheckTreeView*>(treeWidget()); }

// Null for a top-level node, which is what ends the climb in UpdateParentState.
TvoCheckTreeViewNode* TvoCheckTreeViewNode::ParentNode() const { return dynamic_cast<TvoCheckTreeViewNode*>(parent()); }

TvoCheckTreeViewNode* TvoCheckTreeViewNode::ChildNode(int index) const {
  return dynamic_cast<TvoCheckTreeViewNode*>(child(index));
}

void TvoCheckTreeViewNode::SetImageIndex(int32_t index) {
  // The index is stored even when there is no view or no picture for it; the icon is then empty.
  // The selected index, the parents and the callbacks are not touched here.
  imageIndex_ = index;
  TvoCheckTreeView* view = View();
  if (view && index >= 0 && static_cast<size_t>(index) < view->Images().size())
    setIcon(0, QIcon(view->Images()[static_cast<size_t>(index)]));
  else
    setIcon(0, QIcon());
}

void TvoCheckTreeViewNode::SetChecked(bool checked) {
  TvoCheckTreeView* view = View();
  if (!view) {
    // Outside a tree just this node's two indexes change: no icon, no children, no callbacks.
    imageIndex_ = selectedIndex_ = checked ? 1 : 0;
    return;
  }
  if (checked)
    view->CheckNode(this, /*updateParents=*/true);
  else
    view->UncheckNode(this, /*updateParents=*/true);
}

// The view --------------------------------------------------------------------

TvoCheckTreeView::TvoCheckTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(kImageSize, kImageSize));
  // Fills the image list before any node exists. Called from the constructor, it runs this class's
  // version even if a derived class overrides it.
  LoadCheckImages();
  connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
    // When the tree loses its current item, the handler receives a null node.
    if (OnChange) OnChange(this, dynamic_cast<TvoCheckTreeViewNode*>(current));
  });
}

void TvoCheckTreeView::SetImageCheckedFile(const std::string& fileName) {
  imageCheckedFile_ = fileName;
  LoadCheckImages();
}

void TvoCheckTreeView::SetImageUncheckedFile(const std::string& fileName) {
  imageUncheckedFile_ = fileName;
  LoadCheckImages();
}

void TvoCheckTreeView::SetImagePartialFile(const std::string& fileName) {
  imagePartialFile_ = fileName;
  LoadCheckImages();
}

void TvoCheckTreeView::LoadCheckImages() {
  images_.clear();
  // The push order is the state numbering: 0 unchecked, 1 checked, 2 partial.
  images_.push_back(PictureFrom(imageUncheckedFile_));
  images_.push_back(PictureFrom(imageCheckedFile_));
  images_.push_back(PictureFrom(imagePartialFile_));
  // Each item holds its own icon, so existing nodes are given their unchanged index again to pick
  // up the new pictures.
  for (QTreeWidgetItemIterator it(this); *it; ++it)
    if (auto* node = dynamic_cast<TvoCheckTreeViewNode*>(*it)) node->SetImageIndex(node->GetImageIndex());
}

void TvoCheckTreeView::NodeStateChanged(TvoCheckTreeViewNode* node) {
  if (OnNodeStateChanged) OnNodeStateChanged(this, node);
}

// Notifies even when the node was already in this state.
void TvoCheckTreeView::SetNodeState(TvoCheckTreeViewNode* node, int32_t image) {
  node->SetImageIndex(image);
  node->SetSelectedIndex(image);
  NodeStateChanged(node);
}

// The order of notifications follows from the steps: the view's handler for the node, then for its
// branch, then for its ancestors, and last the node's own OnStateChanged. Ancestors changed
// through UpdateParentState get the view's notification but not their own OnStateChanged.
void TvoCheckTreeView::ApplyCheck(TvoCheckTreeViewNode* node, int32_t image, bool updateParents) {
  if (!node) return;
  SetNodeState(node, image);
  for (int i = 0; i < node->childCount(); ++i)
    if (TvoCheckTreeViewNode* child = node->ChildNode(i)) {
      // Children do not update parents, as the topmost call does that once, after the whole branch
      // is set. Otherwise every descendant would climb to the root and report half-finished
      // states.
      if (image > 0)
        CheckNode(child, /*updateParents=*/false);
      else
        UncheckNode(child, /*updateParents=*/false);
    }
  if (updateParents) UpdateParentState(node->ParentNode());
  if (node->OnStateChanged) node->OnStateChanged(node);
}

void TvoCheckTreeView::CheckNode(TvoCheckTreeViewNode* node, bool updateParents) { ApplyCheck(node, 1, updateParents); }

void TvoCheckTreeView::UncheckNode(TvoCheckTreeViewNode* node, bool updateParents) {
  ApplyCheck(node, 0, updateParents);
}

// A partial child counts on both sides, so it alone makes its parent partial. Children 1 and 0
// give 2, children 1 and 1 give 1, children 0 and 2 give 2. The climb goes on to the root even
// when a state stays the same, and notifies at each level.
void TvoCheckTreeView::UpdateParentState(TvoCheckTreeViewNode* node) {
  for (; node; node = node->ParentNode()) {
    bool someChecked = false, someUnchecked = false;
    for (int i = 0; i < node->childCount(); ++i) {
      TvoCheckTreeViewNode* child = node->ChildNode(i);
      if (!child) continue;
      int32_t image = child->GetImageIndex();
      if (image == 1 || image == 2) someChecked = true;
      if (image == 0 || image == 2) someUnchecked = true;
    }
    // With no children neither flag is set, and the node keeps its image.
    if (someChecked && someUnchecked)
      node->SetImageIndex(2);
    else if (someChecked)
      node->SetImageIndex(1);
    else if (someUnchecked)
      node->SetImageIndex(0);
    node->SetSelectedIndex(node->GetImageIndex());
    NodeStateChanged(node);
  }
}

TvoCheckTreeViewNode* TvoCheckTreeView::FindNodeByData(const void* data) const {
  // Nodes created without data hold null, so a null search would otherwise match the first of
  // them.
  if (!data) return nullptr;
  for (QTreeWidgetItemIterator it(const_cast<TvoCheckTreeView*>(this)); *it; ++it)
    if (auto* node = dynamic_cast<TvoCheckTreeViewNode*>(*it); node && node->Data == data) return node;
  return nullptr;
}

bool TvoCheckTreeView::IsDataChecked(const void* data) const {
  TvoCheckTreeViewNode* node = FindNodeByData(data);
  // A partly checked node counts as checked; data that no node carries counts as unchecked.
  return node && node->GetImageIndex() > 0;
}

// The node belongs to no tree yet; the caller has to insert it, and the tree then owns it.
TvoCheckTreeViewNode* TvoCheckTreeView::NewNode(const std::string& text, int32_t stateIndex, void* data) {
  auto* node = new TvoCheckTreeViewNode();
  node->setText(0, QString::fromStdString(text));
  node->Data = data;
  node->StateIndex = stateIndex;
  return node;
}

TvoCheckTreeViewNode* TvoCheckTreeView::AddCheckNode(TvoCheckTreeViewNode* relative, const std::string& text,
                                                     int32_t stateIndex, void* data) {
  TvoCheckTreeViewNode* node = NewNode(text, stateIndex, data);
  if (relative && relative->parent())
    relative->parent()->addChild(node);
  else
    addTopLevelItem(node);
  // Comes after the insertion, because the icon is taken from the view's images. The parent's
  // state is not recomputed, so a checked parent stays at 1 until UpdateParentState runs.
  node->SetImageIndex(0);
  return node;
}

TvoCheckTreeViewNode* TvoCheckTreeView::AddCheckNodeFirst(TvoCheckTreeViewNode* relative, const std::string& text,
                                                          int32_t stateIndex, void* data) {
  TvoCheckTreeViewNode* node = NewNode(text, stateIndex, data);
  if (relative && relative->parent())
    relative->parent()->insertChild(0, node);
  else
    insertTopLevelItem(0, node);
  node->SetImageIndex(0);
  return node;
}

TvoCheckTreeViewNode* TvoCheckTreeView::AddCheckChild(TvoCheckTreeViewNode* relative, const std::string& text,
                                                      int32_t stateIndex, void* data) {
  TvoCheckTreeViewNode* node = NewNode(text, stateIndex, data);
  if (relative)
    relative->addChild(node);
  else
    addTopLevelItem(node);
  node->SetImageIndex(0);
  return node;
}

void TvoCheckTreeView::ToggleNode(TvoCheckTreeViewNode* node) {
  // setCurrentItem and the state changes below fire callbacks. A handler that calls Select or
  // ToggleNode would otherwise toggle again and could undo this click.
  if (!node || toggling_) return;
  toggling_ = true;
  if (currentItem() != node) setCurrentItem(node);
  // Needed separately, as a node that is already current skips the call above and may be
  // deselected.
  node->setSelected(true);
  if (node->GetImageIndex() != 0)
    UncheckNode(node, /*updateParents=*/true);
  else
    CheckNode(node, /*updateParents=*/true);
  node->SetSelectedIndex(node->GetImageIndex());
  viewport()->update();
  toggling_ = false;
}

void TvoCheckTreeView::Select(TvoCheckTreeViewNode* node, TShiftState shift) {
  if (!node) return;
  if (shift.Contains(ssLeft))
    ToggleNode(node);
  else
    setCurrentItem(node);
}

TvoCheckTreeViewNode* TvoCheckTreeView::NodeHitAt(QPoint point) const {
  auto* node = dynamic_cast<TvoCheckTreeViewNode*>(itemAt(point));
  if (!node) return nullptr;
  QRect row = visualItemRect(node);
  // The label ends after the icon and the text; the space right of it and
  // the indentation with the expand button are not the item.
  int labelRight = row.left() + iconSize().width() + fontMetrics().horizontalAdvance(node->text(0)) + 12;
  // With the row starting at 20, a 16-pixel icon and 50 pixels of text, the label ends at 20 + 16
  // + 50 + 12 = 98: x = 98 still hits, 99 and 19 do not.
  if (point.x() < row.left() || point.x() > labelRight) return nullptr;
  return node;
}

void TvoCheckTreeView::mousePressEvent(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  TvoCheckTreeViewNode* node = NodeHitAt(at);
  // A left press on a label bypasses the base class, whose own selection handling would compete
  // with ToggleNode. Presses on the expand button, on blank space or with other buttons go to the
  // base class.
  if (event->button() == Qt::LeftButton && node)
    ToggleNode(node);
  else
    QTreeWidget::mousePressEvent(event);
  // Runs after the toggle, so the handler sees the new state. Any button other than right or
  // middle is reported as left.
  if (OnMouseDown) {
    TMouseButton button = event->button() == Qt::RightButton    ? mbRight
                          : event->button() == Qt::MiddleButton ? mbMiddle
                                                                : mbLeft;
    OnMouseDown(this, button, ShiftOf(*event), at.x(), at.y());
  }
}
