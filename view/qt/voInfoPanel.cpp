/*
 * Measures and stacks widgets from top to bottom, with rows and columns that arrange their own
 * children. A request for layout climbs from a row or column through its parents to a panel, which
 * only marks itself pending; its next paint then calls Rebuild. Widths go down from container to
 * item through SetInfoGeometry, and the item's resize handling may change its height in answer, so
 * heights are read after that call. Rows, columns and ratio-sized widgets also resize themselves,
 * and a silent_ counter keeps this from starting their arithmetic again.
 */
#include "view/qt/voInfoPanel.h"

#include <QCheckBox>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "foundation/util/qt/voBasicUtilDrawing.h"

namespace {

// A row that widens itself, or a column that keeps a wider item, asks for
// another pass; widths that never settle stop after this many.
constexpr int kMaxArrangePasses = 8;

bool IsPlatformCheckBox(const QWidget* item) { return qobject_cast<const QCheckBox*>(item) != nullptr; }

// Shown unless hidden on purpose (the Visible property of the item).
bool IsShownItem(const QWidget* item) { return item && !item->isHidden(); }

// A widget without the info interface keeps the height it has, whatever the width.
int32_t RequiredHeightOf(QWidget* item, int32_t width) {
  IInfoInterface* info = InfoInterfaceOf(item);
  return info ? info->GetRequiredHeight(width) : item->height();
}

// Adopts a control: its parent becomes Owner, and it shows unless it was
// hidden on purpose.
void Adopt(QWidget* control, QWidget* owner) {
  // Read before setParent, since Qt hides a widget when its parent changes. The attribute tells a
  // widget hidden by a call from one that was just not shown yet.
  const bool hiddenOnPurpose = control->testAttribute(Qt::WA_WState_ExplicitShowHide) && control->isHidden();
  control->setParent(owner);
  if (!hiddenOnPurpose) control->show();
}

}  // namespace

IInfoInterface* InfoInterfaceOf(QWidget* control) { return dynamic_cast<IInfoInterface*>(control); }

void SetInfoGeometry(QWidget* item, int32_t left, int32_t top, int32_t width, int32_t height) {
  const QSize before = item->size();
  item->setGeometry(left, top, std::max(0, width), std::max(0, height));
  // Qt puts off the resize event of a widget that is not visible, so the arithmetic is run
  // directly; without it the caller would read a stale height. A mere move runs nothing.
  if (item->size() != before && !item->isVisible())
    if (auto* resizable = dynamic_cast<IvoInfoResizable*>(item)) resizable->InfoResize();
}

TColor InfoBrushColor(const QWidget* control) {
  for (const QWidget* w = control; w; w = w->parentWidget()) {
    // The panel test comes first because a panel also sets WA_OpaquePaintEvent and would otherwise
    // answer with its palette colour.
    if (auto* panel = qobject_cast<const TvoInfoPanel*>(w)) return panel->BrushColor();
    if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) || w->isWindow())
      return QColorToColor(w->palette().color(w->backgroundRole()));
  }
  // Reached only for a null control: a widget without a parent is a window and ends the loop.
  return RGBColor(255, 255, 255);
}

void RequestParentLayout(QWidget* control) {
  QWidget* parent = control->parentWidget();
  if (auto* panel = qobject_cast<TvoInfoPanel*>(parent))
    panel->RequestLayout();
  else if (auto* rowColumn = qobject_cast<TejAbstractInfoRowColumn*>(parent))
    rowColumn->RequestLayout();
}

int32_t InfoSizeOf(const QWidget* control) {
  const int32_t max = control->maximumWidth();
  return max >= QWIDGETSIZE_MAX ? 0 : max;
}

void SetInfoSize(QWidget* control, int32_t value) {
  if (value > 0) {
    control->setMinimumWidth(value);
    control->setMaximumWidth(value);
    control->resize(value, control->height());
  } else {
    // Only the limits are lifted; the width stays until a layout sets another.
    control->setMinimumWidth(0);
    control->setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

// The panel ---------------------------------------------------------------------

TvoInfoPanel::TvoInfoPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  // Qt does not erase the background under this attribute, so paintEvent has to fill the whole
  // rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumWidth(0);
  scrollBar_ = new QScrollBar(Qt::Vertical, this);
  scrollBar_->setObjectName(QStringLiteral("ScrollBar"));
  scrollBar_->hide();
  scrollBar_->setSingleStep(1);
  connect(scrollBar_, &QScrollBar::valueChanged, this, [this](int value) { Scroll(value); });
}

TvoInfoPanel::~TvoInfoPanel() {
  // With active_ off, Layout and Rebuild return early if a dying item triggers them, and the swap
  // leaves an empty list. An item already deleted elsewhere reads as null through its QPointer,
  // and deleting null does nothing.
  destroying_ = true;
  active_ = false;
  std::vector<QPointer<QWidget>> items;
  items.swap(items_);
  for (QPointer<QWidget>& item : items) delete item.data();
}

// These setters raise negative values to 0 and ask for no layout, so a new margin or spacing shows
// from the next one.
void TvoInfoPanel::SetHMargin(int32_t value) { hMargin_ = std::max(0, value); }
void TvoInfoPanel::SetVMargin(int32_t value) { vMargin_ = std::max(0, value); }
void TvoInfoPanel::SetHSpacing(int32_t value) { hSpacing_ = std::max(0, value); }
void TvoInfoPanel::SetVSpacing(int32_t value) { vSpacing_ = std::max(0, value); }

QWidget* TvoInfoPanel::Last() const { return items_.empty() ? nullptr : items_.back().data(); }

QWidget* TvoInfoPanel::Item(int32_t index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].data() : nullptr;
}

void TvoInfoPanel::SetColor(TColor color) {
  color_ = color;
  update();
}

// Setting true rebuilds at once, even when the panel is already active.
void TvoInfoPanel::SetActive(bool value) {
  active_ = value;
  if (active_) Rebuild();
}

// Matches the widths Layout gives while no scroll bar shows: at width 200 an item gets 184 and a
// check box 188.
int32_t TvoInfoPanel::MeasureWidth(QWidget* item) const { return width() - (IsPlatformCheckBox(item) ? 12 : 16); }

int32_t TvoInfoPanel::RequiredHeight(QWidget* item, int32_t widthForItem) const {
  return RequiredHeightOf(item, widthForItem);
}

// Each item adds its height and one spacing, and the spacing after the last is taken off again.
// With margin 21, spacing 10 and two items of 20 the result is 21 + 30 + 30 + 21 - 10 = 92. Hidden
// items count too.
int32_t TvoInfoPanel::GetContentHeight() {
  int32_t total = vMargin_;
  for (QPointer<QWidget>& item : items_)
    if (item) total += RequiredHeight(item, MeasureWidth(item)) + vSpacing_;
  return total + vMargin_ - vSpacing_;
}

int32_t TvoInfoPanel::GetVisibleContentHeight() {
  int32_t total = vMargin_;
  for (QPointer<QWidget>& item : items_)
    if (IsShownItem(item)) total += RequiredHeight(item, MeasureWidth(item)) + vSpacing_;
  return total;
}

void TvoInfoPanel::Clear() {
  // Inactive while the items are freed, so no layout runs in between. The panel ends up active
  // even if it was inactive before.
  SetActive(/*value=*/false);
  std::vector<QPointer<QWidget>> former;
  former.swap(items_);
  for (QPointer<QWidget>& item : former) delete item.data();
  SetActive(/*value=*/true);
}

void TvoInfoPanel::Rebuild() {
  // Cleared first, so a request made while rebuilding is kept for the next paint.
  pending_ = false;
  if (!active_) return;
  if (OnResize) OnResize(this);
  // The first layout gives the items their widths, UpdateSize lets them work out their sizes from
  // these, and the second layout places them by the new heights.
  Layout();
  for (QPointer<QWidget>& item : items_)
    if (IInfoInterface* info = item ? InfoInterfaceOf(item) : nullptr) info->UpdateSize();
  Layout();
}

void TvoInfoPanel::RequestLayout() {
  if (pending_) return;
  pending_ = true;
  update();
}

QWidget* TvoInfoPanel::AddControl(QWidget* control) {
  items_.emplace_back(control);
  Adopt(control, this);
  // A new child lies on top of its siblings, so the bar has to be raised above it.
  scrollBar_->raise();
  RequestLayout();
  return control;
}

void TvoInfoPanel::ApplyScrollBar() {
  // Blocked signals keep setRange and setValue from calling Scroll, which would enter Layout
  // again.
  QSignalBlocker quiet(scrollBar_);
  scrollBar_->setRange(0, std::max(0, scrollMax_ - scrollPage_));
  scrollBar_->setPageStep(std::max(1, scrollPage_));
  scrollBar_->setValue(scrollPosition_);
}

void TvoInfoPanel::Layout() {
  if (!active_) return;
  // The second pass runs only after the position was pulled back into range.
  for (int pass = 0; pass < 2; ++pass) {
    int32_t y = vMargin_;
    for (QPointer<QWidget>& item : items_)
      if (IsShownItem(item)) y += RequiredHeight(item, MeasureWidth(item)) + vSpacing_;

    auto* group = dynamic_cast<IvoCollapsibleGroup*>(parentWidget());
    if (group && group->FitsItsPanel()) {
      // This can resize the panel and enter Layout again through resizeEvent, so the height asked
      // for must come from the items and not from the panel's own height.
      group->FitHeight(y + IvoCollapsibleGroup::HeaderHeight + vMargin_ - vSpacing_);
      scrollBar_->hide();
    } else {
      const bool show = height() < y + vMargin_ - vSpacing_;
      if (show && scrollBar_->isHidden()) {
        scrollBar_->show();
        scrollBar_->raise();
      } else if (!show) {
        scrollBar_->hide();
      }
    }
    int32_t reserve = 16;
    if (!scrollBar_->isHidden()) {
      const int32_t page = std::max(10, height());
      // The difference scrollMax_ - scrollPage_ is the overflow, even when a height below 10 makes
      // the page larger than the panel. Content of 400 in a height of 300 gives a maximum of 400
      // and a page of 300, so positions run from 0 to 100.
      scrollMax_ = y + vMargin_ + page - vSpacing_ - height();
      scrollPage_ = page;
      const int32_t barWidth = scrollBar_->sizeHint().width();
      scrollBar_->setGeometry(width() - barWidth, 0, barWidth, height());
      // If that panel grows to 350 while at position 100, the range ends at 50 and the position is
      // pulled back to 50.
      if (scrollMax_ - scrollPage_ < scrollPosition_) {
        scrollPosition_ = std::max(0, scrollMax_ - scrollPage_);
        ApplyScrollBar();
        if (pass == 0) continue;
      }
      ApplyScrollBar();
      // With a bar of 15 and a margin of 12, a panel 300 wide gives its items 261: they end at
      // 273, which is 12 before the bar at 285.
      reserve = barWidth + 2 * hMargin_;
    } else {
      scrollPosition_ = 0;
    }

    int32_t top = vMargin_;
    for (QPointer<QWidget>& item : items_) {
      if (!IsShownItem(item)) continue;
      // A check box reaches 2 further out on both sides.
      if (IsPlatformCheckBox(item))
        SetInfoGeometry(item, hMargin_ - 2, top - scrollPosition_, width() - reserve + 4, item->height());
      else
        SetInfoGeometry(item, hMargin_, top - scrollPosition_, width() - reserve, item->height());
      // Read after SetInfoGeometry, because the item may have changed its height for the new
      // width.
      top += item->height() + vSpacing_;
    }
    break;
  }
  update();
}

void TvoInfoPanel::Scroll(int32_t position) {
  scrollPosition_ = std::clamp(position, 0, std::max(0, scrollMax_ - scrollPage_));
  Layout();
}

void TvoInfoPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // The handler runs before Layout, so what it changes on the items is taken into account at once.
  if (OnResize) OnResize(this);
  Layout();
}

TColor TvoInfoPanel::BrushColor() const {
  QWidget* group = parentWidget();
  // Goes up one level only: it takes the outer panel's own colour, not that panel's BrushColor.
  if (dynamic_cast<IvoCollapsibleGroup*>(group))
    if (auto* outer = qobject_cast<TvoInfoPanel*>(group->parentWidget())) return outer->GetColor();
  return color_;
}

void TvoInfoPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TColor colour = color_;
  if (active_ && !destroying_) {
    // Layout asks for another paint, but Rebuild has cleared pending_, so that paint only fills
    // unless a new request came in.
    if (pending_) Rebuild();
    colour = BrushColor();
  }
  painter.fillRect(rect(), ColorToQColor(colour));
}

// Rows and columns ---------------------------------------------------------------

TejAbstractInfoRowColumn::TejAbstractInfoRowColumn(QWidget* parent) : QWidget(parent) {}

// The items are deleted before ~QWidget runs and leave Qt's child list, so they are not freed
// twice. Nobody else may delete an item while it is in items_.
TejAbstractInfoRowColumn::~TejAbstractInfoRowColumn() { items_.clear(); }

QWidget* TejAbstractInfoRowColumn::Item(int32_t index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void TejAbstractInfoRowColumn::SetHorizontalMargin(int32_t value) { StoreAndUpdate(horizontalMargin_, value); }
void TejAbstractInfoRowColumn::SetHorizontalSpacing(int32_t value) { StoreAndUpdate(horizontalSpacing_, value); }
void TejAbstractInfoRowColumn::SetVerticalMargin(int32_t value) { StoreAndUpdate(verticalMargin_, value); }
void TejAbstractInfoRowColumn::SetVerticalSpacing(int32_t value) { StoreAndUpdate(verticalSpacing_, value); }

// Updates at once, so setting two values in a row arranges the items twice.
void TejAbstractInfoRowColumn::StoreAndUpdate(int32_t& field, int32_t value) {
  field = std::max(0, value);
  UpdateSize();
}

void TejAbstractInfoRowColumn::Clear() {
  items_.clear();
  RequestLayout();
}

void TejAbstractInfoRowColumn::RequestLayout() { RequestParentLayout(this); }

void TejAbstractInfoRowColumn::UpdateSize() {
  // Items go first, so that Arrange reads heights that are up to date.
  for (auto& item : items_)
    if (IInfoInterface* info = InfoInterfaceOf(item.get())) info->UpdateSize();
  InfoResize();
}

void TejAbstractInfoRowColumn::InfoResize() {
  for (int pass = 0; pass < kMaxArrangePasses; ++pass)
    if (Arrange()) break;
  // Called once however many passes ran, also when the widths did not settle.
  if (OnResize) OnResize(this);
}

void TejAbstractInfoRowColumn::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!silent_) InfoResize();
}

void TejAbstractInfoRowColumn::Append(QWidget* control) {
  items_.emplace_back(control);
  Adopt(control, this);
}

void TejAbstractInfoRowColumn::SetOwnWidth(int32_t width) {
  // A visible widget gets its resize event inside resize(), where the raised counter makes
  // resizeEvent skip InfoResize. A hidden one gets it when shown and is then arranged once more.
  ++silent_;
  resize(width, height());
  --silent_;
}

void TejAbstractInfoRowColumn::SetOwnHeight(int32_t height) {
  ++silent_;
  resize(width(), height);
  --silent_;
}

void TejAbstractInfoRowColumn::SetEnabled(bool enabled) {
  setEnabled(enabled);
  // Set on each item itself, so enabling the container also enables an item that had been disabled
  // alone.
  for (auto& item : items_) item->setEnabled(enabled);
}

// Rows -----------------------------------------------------------------------------

TvoInfoRow::TvoInfoRow(QWidget* parent) : TejAbstractInfoRowColumn(parent) {
  // The row shows its parent's background.
  setAutoFillBackground(false);
}

void TvoInfoRow::SetVerticalMargin(int32_t value) {
  verticalMargin_ = std::max(0, value);
  for (auto& item : items_) item->move(item->x(), verticalMargin_);
}

void TvoInfoRow::SetCenter(bool value) {
  center_ = value;
  InfoResize();
}

void TvoInfoRow::SetAlign(TvoInfoAlign value) {
  align_ = value;
  InfoResize();
}

QWidget* TvoInfoRow::AddControl(QWidget* control) {
  Append(control);
  // Arrange keeps an item's top unless center_ is set, so the top margin is applied here.
  control->move(control->x(), verticalMargin_);
  RequestLayout();
  return control;
}

// Gives each item an equal share of the width still left, so what a limited item does not use goes
// to those after it. At width 200 with margin and spacing 5, three free items get 60 each; if the
// first is fixed at 40, the others get 70.
bool TvoInfoRow::Arrange() {
  const int32_t n = Count();
  std::vector<int32_t> slotLeft(static_cast<size_t>(n), 0);
  int32_t x = horizontalMargin_;
  for (int32_t i = 0; i < n; ++i) {
    QWidget* item = items_[static_cast<size_t>(i)].get();
    int32_t w = 0;
    if (x < width() - horizontalMargin_)
      w = std::max(0, (width() - horizontalMargin_ - x - (n - i - 1) * horizontalSpacing_) / (n - i));
    SetInfoGeometry(item, item->x(), item->y(), w, item->height());
    slotLeft[static_cast<size_t>(i)] = x;
    // An item of width 0 takes up no spacing either.
    if (item->width() > 0) x += item->width() + horizontalSpacing_;
    if (center_) item->move(item->x(), (height() - item->height()) / 2);
  }
  if (width() < x + horizontalMargin_ - horizontalSpacing_) {
    // A width the row cannot take (its constraints, or the one it has)
    // places the items as they are.
    const int32_t before = width();
    SetOwnWidth(x);
    if (width() != before) return false;
  }
  for (int32_t i = 0; i < n; ++i) {
    QWidget* item = items_[static_cast<size_t>(i)].get();
    int32_t left = slotLeft[static_cast<size_t>(i)];
    // Three items fixed at 40 in that row leave x at 140. Centred, they move by 30 and start at
    // 35, 80 and 125; aligned right, they move by 60 and end at 195.
    if (align_ == TvoInfoAlign::iaAlignCenter) left += (width() - x) / 2;
    if (align_ == TvoInfoAlign::iaAlignRight) left += width() - x;
    item->move(left, item->y());
  }
  SetOwnHeight(GetRequiredHeight(width()));
  return true;
}

// Repeats the width split of Arrange without touching the items, so the limits that Qt would apply
// in setGeometry are applied by hand. The tallest item decides: heights 20 and 31 with margin 5
// give 41, and a row without height answers 0 with no margins.
int32_t TvoInfoRow::GetRequiredHeight(int32_t width) {
  const int32_t n = Count();
  int32_t x = horizontalMargin_, h = 0;
  for (int32_t i = 0; i < n; ++i) {
    QWidget* item = items_[static_cast<size_t>(i)].get();
    int32_t w = std::max(0, (width - horizontalMargin_ - x - (n - i - 1) * horizontalSpacing_) / (n - i));
    if (item->minimumWidth() > 0) w = std::max(w, item->minimumWidth());
    if (item->maximumWidth() > 0 && item->maximumWidth() < QWIDGETSIZE_MAX) w = std::min(w, item->maximumWidth());
    h = std::max(h, RequiredHeightOf(item, w));
    x += w + horizontalSpacing_;
  }
  return h > 0 ? h + 2 * verticalMargin_ : 0;
}

// Columns --------------------------------------------------------------------------

TvoInfoColumn::TvoInfoColumn(QWidget* parent) : TejAbstractInfoRowColumn(parent) {}

void TvoInfoColumn::SetSize(int32_t value) {
  size_ = std::max(0, value);
  if (size_ > 0) {
    // Qt holds the column to this width even when a parent's layout passes another one.
    setFixedWidth(size_);
  } else {
    setMinimumWidth(0);
    setMaximumWidth(QWIDGETSIZE_MAX);
  }
}

QWidget* TvoInfoColumn::AddControl(QWidget* control) {
  Append(control);
  RequestLayout();
  return control;
}

bool TvoInfoColumn::Arrange() {
  int32_t y = verticalMargin_;
  for (auto& owned : items_) {
    QWidget* item = owned.get();
    if (item->isHidden()) continue;
    const int32_t wanted = width() - 2 * horizontalMargin_;
    SetInfoGeometry(item, horizontalMargin_, y, wanted, item->height());
    // An item that cannot shrink widens the column, and the items are placed afresh. With width
    // 100 and margin 5 an item gets 90; if it stays at 120, the column becomes 130 and the next
    // pass offers 120. If the column cannot change its width, placing goes on.
    if (item->width() > wanted) {
      const int32_t before = width();
      SetOwnWidth(item->width() + 2 * horizontalMargin_);
      if (width() != before) return false;
    }
    y = item->y() + item->height() + verticalSpacing_;
  }
  // y already includes the spacing after the last item, which is taken off. Two items of 20 with
  // margin and spacing 5 give 55 - 5 + 5 = 55.
  SetOwnHeight(items_.empty() ? verticalMargin_ : y - verticalSpacing_ + verticalMargin_);
  return true;
}

int32_t TvoInfoColumn::GetRequiredHeight(int32_t width) {
  int32_t s = 0;
  for (auto& item : items_) s += RequiredHeightOf(item.get(), width - 2 * horizontalMargin_) + verticalSpacing_;
  return s > 0 ? s + 2 * verticalMargin_ - verticalSpacing_ : 0;
}

// Ratio-sized controls ---------------------------------------------------------------

TvoInfoCustomWidget::TvoInfoCustomWidget(QWidget* parent) : QWidget(parent) {
  resize(Control.GetWidth(), Control.GetHeight());
}

void TvoInfoCustomWidget::InfoResize() {
  Control.SetBounds(width(), height());
  // Resize is called only if SetBounds left the control at the widget's size. The next test reads
  // the size after both calls, so the widget follows a change made by either.
  if (Control.GetWidth() == width() && Control.GetHeight() == height()) Control.Resize();
  if (Control.GetWidth() != width() || Control.GetHeight() != height()) {
    ++silent_;
    resize(Control.GetWidth(), Control.GetHeight());
    --silent_;
  }
}

void TvoInfoCustomWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!silent_) InfoResize();
}
