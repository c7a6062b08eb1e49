/*
 * Keeps an info panel inside a collapsible group and draws the group's header by hand. Sizes flow
 * both ways: a resize of the group sets the panel's geometry, and the panel's layout sets the
 * group's height through FitHeight. When the group sits in another info panel, that outer panel
 * asks GetRequiredHeight for its height, gives the frame its colour and is told to lay out again
 * after a fold.
 */
#include "view/qt/voInfoGroup.h"

#include <QPainter>
#include <QResizeEvent>

#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "foundation/util/voBasicUtilUnit.h"

namespace {

constexpr int32_t kInfoGroupHeaderTop = 7;

}  // namespace

TvoGroupInfo::TvoGroupInfo(QWidget* parent) : TvoGroup(parent) {
  panel_ = new TvoInfoPanel(this);
  panel_->SetColor(GetColor());
  panel_->SetVSpacing(4);
  panel_->SetHMargin(12);
  panel_->SetVMargin(10);
  panel_->setGeometry(contentsRect());
}

TvoGroupInfo::~TvoGroupInfo() {
  // panel_ is cleared before the delete, so a resize that arrives while the panel goes away finds
  // null in resizeEvent.
  TvoInfoPanel* panel = panel_;
  panel_ = nullptr;
  delete panel;
}

void TvoGroupInfo::resizeEvent(QResizeEvent* event) {
  TvoGroup::resizeEvent(event);
  if (!panel_) return;
  const QRect client = contentsRect();
  panel_->setGeometry(client.x(), client.y(), std::max(0, client.width()), std::max(0, client.height()));
}

// ---- The info group

TvoInfoGroup::TvoInfoGroup(QWidget* parent) : TvoGroupInfo(parent) {}

// The width is ignored because the inner panel measures its items from its own width.
int32_t TvoInfoGroup::GetRequiredHeight(int32_t) {
  if (GetCollapsed()) return height();
  return Panel()->GetContentHeight() + kHeaderHeight;
}

void TvoInfoGroup::SetCollapsed(bool value) {
  const bool before = GetCollapsed();
  TvoGroupInfo::SetCollapsed(value);
  // Compared after the base call, so setting the same state again asks for no layout.
  if (GetCollapsed() != before)
    if (auto* outer = qobject_cast<TvoInfoPanel*>(parentWidget())) outer->RequestLayout();
}

TColor TvoInfoGroup::FrameColor() const {
  if (auto* outer = qobject_cast<TvoInfoPanel*>(parentWidget())) return outer->GetColor();
  return Panel()->GetColor();
}

void TvoInfoGroup::PaintHeader(QPainter& painter) {
  const TColor color = IsHot() ? ColorHighlight : ColorText;
  DrawCaption(painter, GetFont(), color);
  DrawFoldChevrons(painter, width(), kInfoGroupHeaderTop, !GetCollapsed(), color);
}

void TvoInfoGroup::paintEvent(QPaintEvent* event) {
  if (ClassicLook) return TvoGroupInfo::paintEvent(event);
  QPainter painter(this);
  const int32_t w = width(), h = height();
  const int32_t top = kInfoGroupHeaderTop, bottom = kHeaderHeight;
  const TColor f = FrameColor(), d = ColorDark, lt = ColorLight;
  DrawPolyLine(painter, f, {{0, kHeaderHeight}, {0, h - 1}, {w - 1, h - 1}, {w - 1, kHeaderHeight - 1}});
  // Clipping starts after the frame lines, which reach down to the group's bottom; what follows
  // stays inside the header.
  painter.setClipRect(QRect(0, 0, w, kHeaderHeight));
  // Fills rows 0 to 8 in the frame colour; the gradient takes over at row 7 + 2 = 9.
  painter.fillRect(QRect(0, 0, w, 9), ColorToQColor(f));
  GradientFillRect(&painter, 2, top + 2, w - 2, bottom, BlendColors(lt, f, 20), f, /*vertical=*/true);
  DrawPolyLine(painter, lt, {{4, top + 1}, {w - 4, top + 1}});
  DrawPolyLine(painter, d, {{4, top}, {w - 4, top}});
  // The rounded corners: each pixel at the left and mirrored at the right.
  const struct {
    int32_t dx, dy;
    TColor color;
  } corners[] = {
      {2, 0, BlendColors(d, f, 75)},  {3, 0, BlendColors(d, f, 25)},  {1, 1, BlendColors(d, f, 35)},
      {2, 1, BlendColors(d, lt, 50)}, {3, 1, BlendColors(d, lt, 75)}, {0, 2, BlendColors(d, f, 75)},
      {1, 2, BlendColors(d, lt, 50)}, {2, 2, BlendColors(d, lt, 75)}, {0, 3, BlendColors(d, f, 25)},
      {1, 3, BlendColors(d, lt, 75)},
  };
  for (const auto& c : corners) {
    DrawPixel(painter, c.dx, top + c.dy, c.color);
    DrawPixel(painter, w - 1 - c.dx, top + c.dy, c.color);
  }
  const struct {
    int32_t x;
    TColor from;
  } edges[] = {{0, d}, {1, lt}, {w - 1, d}, {w - 2, lt}};
  // The corner pixels cover the rows from top to top + 3, so the side lines start at top + 4 = 11.
  for (const auto& e : edges) GradientFillRect(&painter, e.x, top + 4, e.x + 1, bottom, e.from, f, /*vertical=*/true);
  DrawIcon(painter);
  PaintHeader(painter);
}
