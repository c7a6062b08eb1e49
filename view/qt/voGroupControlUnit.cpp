/*
 * Draws a group box by hand and folds it to its header on a left click. Mouse events update the
 * hot flag, a press on the hot header goes to SetCollapsed, and that resizes the box, repaints it
 * and fires OnCollapse. The expanded height is stored apart from the widget's actual height, and
 * the size hints choose between it and the header height. Painting does the body first, then the
 * header gradient, the icon, the caption and the fold button. The free drawing functions work
 * pixel by pixel and leave the painter's pen alone.
 */
#include "view/qt/voGroupControlUnit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "foundation/util/qt/voBasicUtilDrawing.h"

namespace {

// One process-wide flag behind both the getter and the setter. Changing it repaints nothing by
// itself.
bool& VisualStylesFlag() {
  static bool on = true;
  return on;
}

constexpr TColor kHeaderEnd = RGBColor(198, 210, 240);
constexpr TColor kWhite = RGBColor(255, 255, 255);
constexpr int32_t kHeaderTop = 7;
constexpr int32_t kFoldButtonWidth = 28;

// The x offsets (counted back from the right edge) of the chevron rows 0 .. 3.
constexpr int32_t kChevronRows[4][4] = {{16, 0, 0, 0}, {17, 16, 15, 0}, {18, 17, 15, 14}, {19, 18, 14, 13}};

}  // namespace

void DrawPixel(QPainter& painter, int32_t x, int32_t y, TColor color) {
  painter.fillRect(QRect(x, y, 1, 1), ColorToQColor(color));
}

void DrawPolyLine(QPainter& painter, TColor color, std::initializer_list<QPoint> points) {
  const QColor c = ColorToQColor(color);
  const QPoint* previous = nullptr;
  for (const QPoint& p : points) {
    if (previous) {
      const QPoint a = *previous;
      // The step is the sign of each difference, so a segment must be horizontal, vertical or
      // exactly diagonal for q to land on p. From (0, 0) to (3, 0) it paints x = 0, 1, 2; the next
      // segment starts by painting 3, and the list's last point stays unpainted.
      const int dx = (p.x() > a.x()) - (p.x() < a.x()), dy = (p.y() > a.y()) - (p.y() < a.y());
      for (QPoint q = a; q != p; q += QPoint(dx, dy)) painter.fillRect(QRect(q, QSize(1, 1)), c);
    }
    previous = &p;
  }
}

bool VisualStylesOn() { return VisualStylesFlag(); }
void SetVisualStylesOn(bool value) { VisualStylesFlag() = value; }

void DrawFoldChevrons(QPainter& painter, int32_t right, int32_t headerTop, bool expanded, TColor color) {
  // Rows run away from the tip, and m % 4 restarts the shape for the second chevron. Expanded, the
  // tips lie at headerTop + 8 and + 12; folded, at + 15 and + 11. Both cover rows 8 to 15. A zero
  // in the table is padding and is skipped.
  const int32_t d = expanded ? 8 : 15;
  const int32_t e = expanded ? 1 : -1;
  for (int32_t m = 0; m < 8; ++m)
    for (int32_t back : kChevronRows[m % 4])
      if (back) DrawPixel(painter, right - back, headerTop + d + e * m, color);
}

TvoCustomGroup::TvoCustomGroup(QWidget* parent) : QGroupBox(parent) {
  // Without tracking, move events arrive only while a button is held, and the header would not
  // light up on hover.
  setMouseTracking(true);
  setAutoFillBackground(false);
  // The fixed vertical policy makes a layout take the height from sizeHint.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Called for its side effect of setting the font.
  GetFont();
  ApplyClientMargins();
  resize(185, 200);
}

std::string TvoCustomGroup::GetCaption() const { return title().toStdString(); }

void TvoCustomGroup::SetCaption(const std::string& caption) {
  setTitle(QString::fromStdString(caption));
  ApplyClientMargins();
  update();
}

std::string TvoCustomGroup::GetHint() const { return toolTip().toStdString(); }
void TvoCustomGroup::SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

void TvoCustomGroup::ApplyClientMargins() {
  const QMargins wanted(1, kHeaderHeight, 1, 1);
  // setContentsMargins sends an event that comes back through event() to this method; by then the
  // margins match and the round ends.
  if (contentsMargins() != wanted) setContentsMargins(wanted);
}

bool TvoCustomGroup::event(QEvent* event) {
  const bool handled = QGroupBox::event(event);
  // The group box recomputes its margins for its own title frame on style,
  // font and title changes; ours stay.
  ApplyClientMargins();
  return handled;
}

// Leaves expandedHeight_ alone, so folding can use it without losing the height to return to.
void TvoCustomGroup::ResizeSilently(int32_t h) {
  resize(width(), h);
  updateGeometry();
}

// On a folded group, SetHeight(300) leaves the box at 32 pixels, and the next unfolding gives it
// 300.
void TvoCustomGroup::SetHeight(int32_t value) {
  expandedHeight_ = value;
  if (!collapsed_) ResizeSilently(value);
  updateGeometry();
}

void TvoCustomGroup::SetCollapsed(bool value) {
  // canCollapse_ blocks unfolding as well as folding.
  if (value == collapsed_ || !canCollapse_) return;
  // The fold's own height is not remembered. The state changes first, so a
  // height that the contents ask for during the resize counts as the
  // expanded one.
  collapsed_ = value;
  ResizeSilently(value ? kHeaderHeight : expandedHeight_);
  update();
  if (OnCollapse) OnCollapse(this);
}

void TvoCustomGroup::SetCanCollapse(bool value) {
  // Has to run before the flag is cleared, since SetCollapsed does nothing once folding is
  // disallowed. The unfolding fires OnCollapse as usual.
  if (!value && collapsed_) SetCollapsed(/*value=*/false);
  canCollapse_ = value;
  update();
}

void TvoCustomGroup::SetImageIcon(const QImage& picture) {
  imageIcon_ = picture;
  update();
}

void TvoCustomGroup::SetImageBackground(const QImage& picture) {
  imageBackground_ = picture;
  update();
}

QFont TvoCustomGroup::GetFont() {
  QFont font(QStringLiteral("Verdana"), 8);
  setFont(font);
  // The caller gets a copy, so PaintHeader can make it bold without changing the widget's font.
  return font;
}

QSize TvoCustomGroup::sizeHint() const {
  const QSize base = QGroupBox::sizeHint();
  return QSize(base.isValid() ? base.width() : width(), collapsed_ ? kHeaderHeight : expandedHeight_);
}

QSize TvoCustomGroup::minimumSizeHint() const {
  // The same height as sizeHint, so a layout short of space cannot squeeze the group below it.
  return QSize(QGroupBox::minimumSizeHint().width(), sizeHint().height());
}

// ---- Pointer

void TvoCustomGroup::SetHot(bool hot) {
  if (hot == hot_) return;
  hot_ = hot;
  update(HeaderRect());
}

void TvoCustomGroup::UpdateHot(const QPoint& at) {
  // Both ends count: y from 7 to 32. The strip above the header, y from 0 to 6, is not hot.
  SetHot(at.x() >= 0 && at.x() <= width() && at.y() >= kHeaderTop && at.y() <= kHeaderHeight);
}

void TvoCustomGroup::mouseMoveEvent(QMouseEvent* event) {
  QGroupBox::mouseMoveEvent(event);
  if (isEnabled()) UpdateHot(event->position().toPoint());
}

void TvoCustomGroup::mousePressEvent(QMouseEvent* event) {
  QGroupBox::mousePressEvent(event);
  if (!isEnabled() || event->button() != Qt::LeftButton) return;
  // The pointer stands where its last move put it.
  UpdateHot(event->position().toPoint());
  if (hot_) SetCollapsed(!collapsed_);
}

void TvoCustomGroup::leaveEvent(QEvent* event) {
  QGroupBox::leaveEvent(event);
  // No move events arrive once the pointer is outside, so the highlight has to be cleared here.
  SetHot(/*hot=*/false);
}

// ---- Painting

QRect TvoCustomGroup::HeaderRect() const { return QRect(0, kHeaderTop, width(), kHeaderHeight - kHeaderTop); }

TColor TvoCustomGroup::HeaderTextColor() const {
  return QColorToColor(palette().color(hot_ ? QPalette::Highlight : QPalette::Link));
}

void TvoCustomGroup::DrawCaption(QPainter& painter, const QFont& font, TColor color) {
  if (title().isEmpty()) return;
  const QRect header = HeaderRect();
  const int32_t left = imageIcon_.isNull() ? 13 : imageIcon_.width() + 1;
  // QRect's right and bottom are one less than the true edges, hence the + 1. In a box 185 wide
  // without an icon, the text gets x = 13, y = 14, width 172 and height 18.
  const QRect text(left, header.top() + 7, header.right() + 1 - left, header.bottom() + 1 - header.top() - 7);
  painter.setFont(font);
  painter.setPen(ColorToQColor(color));
  painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, title());
}

void TvoCustomGroup::DrawIcon(QPainter& painter) {
  if (!imageIcon_.isNull()) painter.drawImage(QPoint(0, 0), imageIcon_);
}

void TvoCustomGroup::PaintHeader(QPainter& painter) {
  QFont font = GetFont();
  font.setBold(true);
  const TColor color = HeaderTextColor();
  DrawCaption(painter, font, color);
  if (!VisualStylesOn() || !canCollapse_) return;
  // The fold button: a round knob with the chevrons of the fold direction.
  const QRect header = HeaderRect();
  const int32_t right = header.right() + 1;
  // Keeps antialiasing to the knob; the chevrons drawn after the restore need sharp pixels.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ColorToQColor(hot_ ? kHeaderEnd : RGBColor(172, 188, 230)), 1));
  painter.setBrush(ColorToQColor(kWhite));
  // At width 185 the circle spans x = 160.5 to 177.5, so its centre is 169, the column of the
  // chevron tips (185 - 16).
  painter.drawEllipse(QRectF(right - kFoldButtonWidth + 3.5, header.top() + 3.5, 17, 17));
  painter.restore();
  DrawFoldChevrons(painter, right, header.top(), !collapsed_, color);
}

void TvoCustomGroup::PaintGroupBox(QPainter& painter) {
  const int32_t w = width(), h = height();
  const QRect header = HeaderRect();
  if (!collapsed_) {
    painter.save();
    // Keeps the body off the header's rectangle, although its fill starts at y = 20.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(header)));
    painter.fillRect(QRect(0, 20, w, h - 20), ColorToQColor(kWhite));
    // Inset by one pixel, which leaves the white fill showing as a border at the sides and bottom.
    painter.fillRect(QRect(1, 21, w - 2, h - 22), ColorToQColor(GetColor()));
    if (!imageBackground_.isNull())
      painter.drawImage(QPoint(w - 1 - imageBackground_.width(), h - 1 - imageBackground_.height()), imageBackground_);
    painter.restore();
  }
  // Cuts off an icon taller than the header; the clip also holds while PaintHeader runs.
  painter.setClipRect(QRect(0, 0, w, kHeaderHeight));
  painter.fillRect(QRect(0, 0, w, 9), palette().color(QPalette::Button));
  GradientFillRect(&painter, 2, header.top(), w - 2, kHeaderHeight, kWhite, kHeaderEnd, /*vertical=*/false);
  // The side strips start two rows below the header's top, and the single pixels below fill one
  // more step. At the left, row 7 keeps the button colour at x = 0 and 1, row 8 at x = 0, and from
  // row 9 on it is white: a rounded corner, mirrored at the right.
  painter.fillRect(QRect(0, header.top() + 2, 2, kHeaderHeight - header.top() - 2), ColorToQColor(kWhite));
  painter.fillRect(QRect(w - 2, header.top() + 2, 2, kHeaderHeight - header.top() - 2), ColorToQColor(kHeaderEnd));
  DrawPixel(painter, 1, header.top() + 1, kWhite);
  DrawPixel(painter, w - 2, header.top() + 1, kHeaderEnd);
  DrawIcon(painter);
  PaintHeader(painter);
}

// The base class's paintEvent is not called, so the style's own frame and title do not appear.
void TvoCustomGroup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGroupBox(painter);
}
