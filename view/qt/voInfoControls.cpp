/*
 * Draws and sizes the small controls of an info panel, from wrapped captions to clickable
 * picture-and-text items. In the caption, link and picture, a size change reaches resizeEvent,
 * which calls InfoResize to work out the control's own size and then call OnResize. Each of them
 * raises a silent_ counter around the resize it makes itself, so that resizeEvent does not start
 * the cycle again. Colours are not cached: painting asks the parent for its brush colour each time
 * and picks the text colour against it. The composite controls watch their inner parts through an
 * event filter, so that pointer and press act on the whole control.
 */
#include "view/qt/voInfoControls.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <algorithm>
#include <cmath>

#include "foundation/util/FileUtils.h"
#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "foundation/util/voBasicUtilUnit.h"
#include "platform/Picture.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr TColor kInfoControlsBlack = RGBColor(0, 0, 0);
constexpr TColor kInfoControlsWhite = RGBColor(255, 255, 255);
constexpr TColor kPanelBlue = RGBColor(98, 117, 214);
constexpr TColor kBoxFace = RGBColor(212, 208, 200);

// Packs the font's style for MeasureTextRect, so that a bold caption is measured as bold and its
// height matches the text painted later.
int32_t StyleBits(const QFont& font) {
  return (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
         (font.strikeOut() ? fsStrikeOut : 0);
}

QFont NamedFont(const char* family, int points, bool bold) {
  QFont font(QString::fromLatin1(family), points);
  font.setBold(bold);
  return font;
}

// A dotted frame along Rect's edges (right and bottom at - 1).
void DrawDottedFrame(QPainter& painter, const QRect& rect, TColor color) {
  painter.save();
  QPen pen(ColorToQColor(color));
  pen.setStyle(Qt::DotLine);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // Qt draws an outline one pixel wider and taller than the rectangle's size. A 100 x 20 control
  // therefore passes 99 x 19, which keeps the right and bottom lines inside the widget.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

void DrawSolidFrame(QPainter& painter, const QRect& rect, TColor color) {
  painter.save();
  painter.setPen(ColorToQColor(color));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

// Wrapped text in the control's font, left-aligned from the top.
void DrawWrapped(QPainter& painter, const QRect& rect, const QFont& font, TColor color, const std::string& text) {
  painter.setFont(font);
  painter.setPen(ColorToQColor(color));
  painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                   QString::fromStdString(text));
}

}  // namespace

// Both far edges count as inside: in a control 100 wide, x from 0 to 100 passes.
// InfoCursorStrictlyInside accepts only 1 to 99.
bool InfoPointInside(const QWidget* w, const QPoint& at) {
  return at.x() >= 0 && at.x() <= w->width() && at.y() >= 0 && at.y() <= w->height();
}

// Reads the cursor's position on screen because a leave event carries none. A cursor resting on
// the border counts as outside, so leaving over an edge ends the hot state.
bool InfoCursorStrictlyInside(const QWidget* w) {
  const QPoint at = w->mapFromGlobal(QCursor::pos());
  return at.x() > 0 && at.x() < w->width() && at.y() > 0 && at.y() < w->height();
}

bool IsInfoLinkKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

QPoint InfoPointInOwner(QObject* watched, QWidget* owner, const QMouseEvent* event) {
  auto* w = qobject_cast<QWidget*>(watched);
  // mapTo() needs Owner to be an ancestor of the watched widget. If Watched is no widget, the
  // position is returned unconverted.
  return w ? w->mapTo(owner, event->position().toPoint()) : event->position().toPoint();
}

QPixmap LoadInfoPicture(const std::string& fileName) {
  QPixmap picture;
  if (fileName.empty() || !FileExists(fileName)) return picture;
  if (!picture.load(QString::fromStdString(fileName))) throw EPictureError("Cannot load the picture " + fileName);
  return picture;
}

TColor InfoTextColor(const QWidget* control, TColor fontColor) {
  const QWidget* parent = control->parentWidget();
  TColor color = fontColor;
  TColor p = 0;
  if (parent) {
    p = InfoBrushColor(parent);
    if (IsDarkColor(p) && IsDarkColor(fontColor))
      color = kInfoControlsWhite;
    else if (IsLightColor(p) && IsLightColor(fontColor))
      color = kInfoControlsBlack;
  }
  // This comes after the contrast choice, so a disabled control mixes the corrected colour, not
  // the raw font colour, with the parent's.
  if (!control->isEnabled()) color = parent ? BlendColors(color, p, 50) : RGBColor(202, 200, 187);
  return color;
}

// ---- Captions

TvoInfoCaption::TvoInfoCaption(QWidget* parent) : QWidget(parent) {
  setFont(NamedFont("Tahoma", 9, /*bold=*/false));
  setAutoFillBackground(false);
}

void TvoInfoCaption::SetCaption(const std::string& caption) {
  caption_ = caption;
  update();
  // A repaint alone would keep the old height. The new text may wrap to a different number of
  // lines, so the parent is asked to lay out again.
  RequestParentLayout(this);
}

std::string TvoInfoCaption::GetHint() const { return toolTip().toStdString(); }
void TvoInfoCaption::SetHint(const std::string& hint) { setToolTip(QString::fromStdString(hint)); }

void TvoInfoCaption::SetFont(const QFont& value) {
  setFont(value);
  update();
}

void TvoInfoCaption::SetFontColor(TColor color) {
  fontColor_ = color;
  update();
}

int32_t TvoInfoCaption::MeasuredHeight(int32_t width, int32_t reserve, int32_t atLeast) const {
  if (minimumWidth() > 0) width = std::max(width, minimumWidth());
  if (InfoSizeOf(this) > 0) width = std::min(width, maximumWidth());
  QRect measured;
  const QFont f = font();
  MeasureTextRect(caption_, f.pointSize(), StyleBits(f), 0, /*rightToLeft=*/false, f.family().toStdString(),
                  width - reserve, measured);
  int32_t h = std::max(atLeast, measured.height());
  if (minimumHeight() > 0) h = std::max(h, minimumHeight());
  if (maximumHeight() < QWIDGETSIZE_MAX) h = std::min(h, maximumHeight());
  return h;
}

int32_t TvoInfoCaption::GetRequiredHeight(int32_t width) { return MeasuredHeight(width, 0, 0); }

// Keeps the width and derives the height from it. GetRequiredHeight is virtual, so the check box
// comes through here with its own reserve and minimum. OnResize fires even when the height was
// already right.
void TvoInfoCaption::InfoResize() {
  const int32_t h = GetRequiredHeight(width());
  if (h != height()) {
    // The counter is up while resize() delivers its event; without it, resizeEvent would call
    // InfoResize again and OnResize would fire twice for one change.
    ++silent_;
    resize(width(), h);
    --silent_;
  }
  if (OnResize) OnResize(this);
}

void TvoInfoCaption::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!silent_) InfoResize();
}

void TvoInfoCaption::PaintCaption(QPainter& painter, const QRect& text) {
  // Fills the whole control, not just the text area, so the check box's strip on the right gets
  // the parent's colour too.
  if (parentWidget()) painter.fillRect(rect(), ColorToQColor(InfoBrushColor(parentWidget())));
  DrawWrapped(painter, text, font(), TextColor(), caption_);
}

void TvoInfoCaption::paintEvent(QPaintEvent*) {
  if (caption_.empty()) return;
  QPainter painter(this);
  PaintCaption(painter, rect());
}

TvoInfoCaptionTitleText::TvoInfoCaptionTitleText(QWidget* parent) : TvoInfoCaption(parent) {
  // Replaces the font set by the base constructor. The colour below is only the preferred one:
  // InfoTextColor can still swap it for black or white against the parent.
  SetFont(NamedFont("Franklin Gothic Medium", 21, /*bold=*/true));
  SetFontColor(RGBColor(214, 223, 245));
}

TvoInfoCaptionBodyText::TvoInfoCaptionBodyText(QWidget* parent) : TvoInfoCaption(parent) {
  SetFont(NamedFont("Franklin Gothic Medium", 14, /*bold=*/false));
  SetFontColor(kInfoControlsWhite);
}

// ---- Check box

TvoInfoCheckBox::TvoInfoCheckBox(QWidget* parent) : TvoInfoCaption(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports moves only while a button is held, and the hot state could not
  // follow the pointer.
  setMouseTracking(true);
}

// Does not call OnClick, so code can set the state without triggering the handler; only Toggle,
// reached from mouse and keyboard, calls it.
void TvoInfoCheckBox::SetChecked(bool value) {
  checked_ = value;
  update();
}

// The text is painted in a width reduced by 18 but measured with 19, so it has one pixel more than
// measured. The minimum of 17 leaves room for the box, whose lowest row is 14.
int32_t TvoInfoCheckBox::GetRequiredHeight(int32_t width) { return MeasuredHeight(width, 19, 17); }

void TvoInfoCheckBox::Toggle() {
  // The state changes before OnClick runs, so the handler reads the new value from GetChecked.
  checked_ = !checked_;
  update();
  if (OnClick) OnClick(this);
}

void TvoInfoCheckBox::SetHot(bool hot) {
  // Mouse moves arrive in quick succession; leaving early avoids a repaint for each one that
  // changes nothing.
  if (hot == hot_) return;
  hot_ = hot;
  update();
}

void TvoInfoCheckBox::SetPressed(bool pressed) {
  if (pressed == pressed_) return;
  pressed_ = pressed;
  update();
}

// The mouse toggles on the press, and the release only lifts the sunken look. Space works the
// other way round: it sinks the box on the press and toggles on the release.
void TvoInfoCheckBox::mousePressEvent(QMouseEvent* event) {
  TvoInfoCaption::mousePressEvent(event);
  SetPressed(/*pressed=*/true);
  Toggle();
}

void TvoInfoCheckBox::mouseReleaseEvent(QMouseEvent* event) {
  TvoInfoCaption::mouseReleaseEvent(event);
  SetPressed(/*pressed=*/false);
}

void TvoInfoCheckBox::mouseMoveEvent(QMouseEvent* event) {
  TvoInfoCaption::mouseMoveEvent(event);
  if (isEnabled()) SetHot(InfoPointInside(this, event->position().toPoint()));
}

void TvoInfoCheckBox::leaveEvent(QEvent* event) {
  TvoInfoCaption::leaveEvent(event);
  SetHot(InfoCursorStrictlyInside(this));
}

void TvoInfoCheckBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Space) return TvoInfoCaption::keyPressEvent(event);
  SetPressed(/*pressed=*/true);
}

void TvoInfoCheckBox::keyReleaseEvent(QKeyEvent* event) {
  // A held key produces releases marked as auto-repeat. Skipping them gives one toggle for each
  // time Space is held, however long.
  if (event->key() != Qt::Key_Space || event->isAutoRepeat()) return TvoInfoCaption::keyReleaseEvent(event);
  SetPressed(/*pressed=*/false);
  Toggle();
}

void TvoInfoCheckBox::focusInEvent(QFocusEvent* event) {
  TvoInfoCaption::focusInEvent(event);
  update();
}

void TvoInfoCheckBox::focusOutEvent(QFocusEvent* event) {
  TvoInfoCaption::focusOutEvent(event);
  update();
}

// All x positions count from the right edge. The four lines form two nested bevels, dark at the
// top left and light at the bottom right, which makes the box look sunken. In a control 100 wide
// they span x 87 to 99, and the field inside covers x 89 to 97 and y 4 to 12.
void TvoInfoCheckBox::PaintPlainBox(QPainter& painter) {
  const int32_t w = width();
  DrawPolyLine(painter, RGBColor(128, 128, 128), {{w - 2, 2}, {w - 13, 2}, {w - 13, 14}});
  DrawPolyLine(painter, kInfoControlsWhite, {{w - 13, 14}, {w - 1, 14}, {w - 1, 1}});
  DrawPolyLine(painter, RGBColor(64, 64, 64), {{w - 3, 3}, {w - 12, 3}, {w - 12, 13}});
  DrawPolyLine(painter, kBoxFace, {{w - 12, 13}, {w - 2, 13}, {w - 2, 2}});
  painter.fillRect(QRect(w - 11, 4, 9, 9), ColorToQColor(!isEnabled() || pressed_ ? kBoxFace : kInfoControlsWhite));
  if (!checked_) return;
  const QColor tick = ColorToQColor(isEnabled() ? kInfoControlsBlack : RGBColor(128, 128, 128));
  const int32_t tops[7] = {7, 8, 9, 8, 7, 6, 5};
  // The tick is seven columns, each one pixel wide and three high. The tops go down from 7 to 9
  // and back up to 5; in a control 100 wide it runs from x 90 to 96, with its lowest column at x
  // 92.
  for (int32_t i = 0; i < 7; ++i) painter.fillRect(QRect(w - 10 + i, tops[i], 1, 3), tick);
}

void TvoInfoCheckBox::paintEvent(QPaintEvent*) {
  // Without a caption nothing is painted, the box included.
  if (GetCaption().empty()) return;
  QPainter painter(this);
  const QRect text = rect().adjusted(0, 0, -18, 0);
  // Has to come first: it fills the whole control and would wipe out the focus frame and the box.
  PaintCaption(painter, text);
  if (hasFocus()) DrawDottedFrame(painter, text, TextColor());
  if (!VisualStylesOn()) return PaintPlainBox(painter);
  QStyleOptionButton option;
  option.initFrom(this);
  option.rect = QRect(std::max(0, width() - 13), 0, 13, 15);
  // initFrom() copies Qt's own focus and hover flags. Both are dropped because the dotted frame
  // shows the focus and hot_ alone decides the hover look.
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.state |= checked_ ? QStyle::State_On : QStyle::State_Off;
  if (pressed_) option.state |= QStyle::State_Sunken;
  if (hot_) option.state |= QStyle::State_MouseOver;
  style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
}

// ---- Radio button

TvoInfoRadiobutton::TvoInfoRadiobutton(QWidget* parent) : QRadioButton(parent) {
  setFont(NamedFont("Tahoma", 9, /*bold=*/false));
  setAutoFillBackground(false);
  // The panel keeps an item's height: a line of text or the glyph.
  resize(width(), std::max(15, QFontMetrics(font()).height()));
  // Unlike toggled, clicked is not emitted when setChecked() is called or when choosing another
  // button unchecks this one.
  connect(this, &QRadioButton::clicked, this, [this] {
    if (OnClick) OnClick(this);
  });
}

void TvoInfoRadiobutton::SetCaption(const std::string& caption) {
  caption_ = caption;
  // The text is passed on for QRadioButton's own use, such as its size hint; paintEvent draws
  // caption_.
  setText(QString::fromStdString(caption));
  update();
}

void TvoInfoRadiobutton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (parentWidget()) painter.fillRect(rect(), ColorToQColor(InfoBrushColor(parentWidget())));
  QStyleOptionButton option;
  option.initFrom(this);
  // The glyph takes the left 15 pixels and the text starts at 18. The text wraps in the height at
  // hand, since GetRequiredHeight returns the current height and does not measure.
  option.rect = QRect(0, 0, 15, 15);
  option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
  option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
  style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter, this);
  const QRect text = rect().adjusted(18, 0, 0, 0);
  const TColor color = InfoTextColor(this, QColorToColor(palette().color(QPalette::WindowText)));
  DrawWrapped(painter, text, font(), color, caption_);
  if (hasFocus()) DrawDottedFrame(painter, text, color);
}

// ---- Link

TvoInfoLink::TvoInfoLink(QWidget* parent) : TvoInfoLinkBehaviour<QWidget>(parent) {
  setMouseTracking(true);
  // A plain widget without a paint method of its own: eventFilter draws the picture into it. It
  // must go on receiving mouse events, since the filter turns a press on it into a press on the
  // link.
  image_ = new QWidget(this);
  image_->move(1, 1);
  image_->resize(0, 0);
  image_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  caption_ = new TvoInfoCaption(this);
  QFont bold = caption_->GetFont();
  bold.setBold(true);
  caption_->SetFont(bold);
  caption_->move(margin_, 1);
  WatchPart(image_);
  WatchPart(caption_);
}

void TvoInfoLink::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  InfoResize();
  update();
}

std::string TvoInfoLink::GetCaption() const { return caption_->GetCaption(); }

void TvoInfoLink::SetCaption(const std::string& caption) {
  caption_->SetCaption(caption);
  update();
}

void TvoInfoLink::SetMargin(int32_t value) {
  margin_ = value;
  InfoResize();
}

void TvoInfoLink::SetLink(TNotifyEvent link) {
  link_ = std::move(link);
  if (link_) setFocusPolicy(Qt::StrongFocus);
  update();
}

void TvoInfoLink::SetCenter(bool value) {
  center_ = value;
  InfoResize();
  update();
}

QFont TvoInfoLink::GetFont() const { return caption_->GetFont(); }
void TvoInfoLink::SetFont(const QFont& value) { caption_->SetFont(value); }
void TvoInfoLink::SetTransparent(bool value) {
  transparent_ = value;
  image_->update();
}

TColor TvoInfoLink::GetFontColor() const { return caption_->GetFontColor(); }
void TvoInfoLink::SetFontColor(TColor color) { caption_->SetFontColor(color); }

// Works out the height without changing anything. The 2 stands for a one-pixel border on both
// sides, which paintEvent uses for its frame. With width 200, margin 5 and a 32 x 32 picture, the
// caption gets 161; if it needs 28, the result is 32 + 2 = 34.
int32_t TvoInfoLink::GetRequiredHeight(int32_t width) {
  const int32_t captionWidth = std::max(0, width - margin_ - picture_.width() - 2);
  return std::max(picture_.height(), caption_->GetRequiredHeight(captionWidth)) + 2;
}

void TvoInfoLink::UpdateSize() {
  // The caption goes first because InfoResize reads its height.
  caption_->UpdateSize();
  InfoResize();
}

void TvoInfoLink::InfoResize() {
  const int32_t pw = picture_.width(), ph = picture_.height();
  // The caption's width is set before anything else, because its height depends on the width and
  // the lines below build on that height.
  SetInfoGeometry(caption_, caption_->x(), caption_->y(), std::max(0, width() - pw - margin_ - 2), caption_->height());
  const int32_t h = std::max(ph, caption_->height()) + 2;
  if (h != height()) {
    ++silent_;
    resize(width(), h);
    --silent_;
  }
  int32_t imageTop = 1, captionTop = 1;
  // Centred, each part is placed on its own: at a height of 34, a 32-pixel picture starts at 1 and
  // a 14-pixel caption at 10. The lower limit of 1 keeps both off the frame.
  if (center_) {
    imageTop = std::max(1, (h - ph) / 2);
    captionTop = std::max(1, (h - caption_->height()) / 2);
  } else {
    // The first text line is centred on the picture.
    captionTop = std::max(1, std::max(0, (ph - QFontMetrics(caption_->GetFont()).height()) / 2));
  }
  image_->setGeometry(1, imageTop, pw, ph);
  // With a picture 32 wide and margin 5, the picture covers x 1 to 32 and the caption starts at
  // 36.
  caption_->move(pw + margin_ - 1, captionTop);
  if (OnResize) OnResize(this);
}

void TvoInfoLink::resizeEvent(QResizeEvent* event) {
  TvoInfoLinkBehaviour<QWidget>::resizeEvent(event);
  if (!silent_) InfoResize();
}

void TvoInfoLink::HotChanged() {
  // Works on a copy of the current font, so only the underline changes and a font given through
  // SetFont survives.
  QFont f = caption_->GetFont();
  f.setUnderline(IsHot());
  caption_->SetFont(f);
  update();
}

// Painting image_ from here is allowed because its own paint event is being handled; returning
// true ends that event. Other events go to the shared behaviour, which handles moves and presses
// on the parts.
bool TvoInfoLink::eventFilter(QObject* watched, QEvent* event) {
  if (watched == image_ && event->type() == QEvent::Paint) {
    QPainter painter(image_);
    if (!transparent_) painter.fillRect(image_->rect(), ColorToQColor(InfoBrushColor(this)));
    painter.drawPixmap(0, 0, picture_);
    return true;
  }
  return TvoInfoLinkBehaviour<QWidget>::eventFilter(watched, event);
}

void TvoInfoLink::changeEvent(QEvent* event) {
  TvoInfoLinkBehaviour<QWidget>::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    // Qt keeps an explicitly disabled child disabled when its parent is enabled again. As the
    // parts are disabled explicitly here, enabling has to be passed on as well.
    image_->setEnabled(isEnabled());
    caption_->setEnabled(isEnabled());
  }
}

void TvoInfoLink::paintEvent(QPaintEvent*) {
  if (!link_) return;
  QPainter painter(this);
  if (hasFocus())
    DrawDottedFrame(painter, rect(), caption_->TextColor());
  else
    DrawSolidFrame(painter, rect(), InfoBrushColor(parentWidget() ? parentWidget() : this));
}

// ---- Picture

TvoInfoImage::TvoInfoImage(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  resize(0, 0);
}

void TvoInfoImage::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  InfoResize();
  update();
}

void TvoInfoImage::SetMargin(int32_t value) { margin_ = std::max(0, value); }

void TvoInfoImage::SetSize(int32_t value) {
  size_ = value;
  InfoResize();
}

// Size 0 only lifts the limits and leaves the geometry to the container. Otherwise the control is
// fixed to the picture's own size or to a scaled one: Size 100 with a 300 x 200 picture gives 100
// x 66, rounded down.
void TvoInfoImage::InfoResize() {
  ++silent_;
  if (size_ == 0) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    int32_t w = picture_.width(), h = picture_.height();
    if (size_ > 0) {
      // An empty picture has no proportions to follow: it takes no height.
      h = w > 0 ? static_cast<int32_t>(std::floor(static_cast<double>(size_) / w * h)) : 0;
      w = size_;
    }
    // The limits of the previous fixed size must go first, or resize() would be clamped to them.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(w, h);
    setFixedSize(w, h);
  }
  --silent_;
  if (OnResize) OnResize(this);
}

void TvoInfoImage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!silent_) InfoResize();
}

void TvoInfoImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull() || width() <= 0 || height() <= 0) return;
  QPainter painter(this);
  QSize size = picture_.size();
  // Proportional counts only together with Stretch: a 200 x 100 picture in a 100 x 100 control
  // then becomes 100 x 50, drawn from y 25. Without Stretch a larger picture gets a negative
  // offset and is cropped evenly: 140 wide in 100 starts at -20.
  if (Stretch) size = Proportional ? picture_.size().scaled(this->size(), Qt::KeepAspectRatio) : this->size();
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  if (!Transparent) painter.fillRect(rect(), palette().color(QPalette::Window));
  painter.drawPixmap(target, picture_);
}

// ---- Picture and text

TvoInfoImageAndText::TvoInfoImageAndText(QWidget* parent) : TvoInfoLinkBehaviour<TvoInfoRow>(parent) {
  image_ = new TvoInfoImage();
  column_ = new TvoInfoColumn();
  caption_ = new TvoInfoCaption();
  text_ = new TvoInfoCaption();
  QFont bold = caption_->GetFont();
  bold.setBold(true);
  caption_->SetFont(bold);
  // The qualified call is needed: this class overrides AddControl to return its argument without
  // adding it, so a plain call would leave the row empty.
  TvoInfoRow::AddControl(image_);
  TvoInfoRow::AddControl(column_);
  column_->AddControl(caption_);
  column_->AddControl(text_);
  setMouseTracking(true);
  // The column is watched as well as the captions in it, so that a pointer over column space not
  // covered by a caption still counts as over the item.
  for (QWidget* part : {static_cast<QWidget*>(image_), static_cast<QWidget*>(column_), static_cast<QWidget*>(caption_),
                        static_cast<QWidget*>(text_)}) {
    part->setMouseTracking(true);
    part->installEventFilter(this);
  }
}

std::string TvoInfoImageAndText::GetCaption() const { return caption_->GetCaption(); }
std::string TvoInfoImageAndText::GetText() const { return text_->GetCaption(); }

void TvoInfoImageAndText::SetCaption(const std::string& caption) {
  caption_->SetCaption(caption);
  update();
}

void TvoInfoImageAndText::SetText(const std::string& text) {
  text_->SetCaption(text);
  update();
}

QPixmap TvoInfoImageAndText::GetPicture() const { return image_->GetPicture(); }
void TvoInfoImageAndText::SetPicture(const QPixmap& picture) { image_->SetPicture(picture); }

void TvoInfoImageAndText::SetLink(TNotifyEvent link) {
  link_ = std::move(link);
  // Clearing the link takes the item out of the tab order again.
  setFocusPolicy(link_ ? Qt::StrongFocus : Qt::NoFocus);
  UpdateCaptionStyle();
  update();
}

void TvoInfoImageAndText::SetUnderline(bool value) {
  underline_ = value;
  UpdateCaptionStyle();
}

void TvoInfoImageAndText::UpdateCaptionStyle() {
  QFont f = caption_->GetFont();
  f.setBold(true);
  // The link is tested because this item tracks the pointer even without one. With the focus the
  // underline gives way to the dotted frame.
  f.setUnderline(link_ && underline_ && IsHot() && !hasFocus());
  // Setting an equal font would only cause a needless repaint.
  if (f != caption_->GetFont()) caption_->SetFont(f);
}

void TvoInfoImageAndText::HotChanged() {
  UpdateCaptionStyle();
  // Without a link paintEvent draws nothing, so a change of the hot state needs no repaint of the
  // item itself.
  if (link_) update();
}

void TvoInfoImageAndText::FocusChanged() {
  UpdateCaptionStyle();
  update();
}

void TvoInfoImageAndText::paintEvent(QPaintEvent*) {
  if (!link_) return;
  QPainter painter(this);
  const TColor brush = InfoBrushColor(parentWidget() ? parentWidget() : this);
  // The focus frame takes precedence over the hot one. With underlining on, the caption shows the
  // hot state and no solid frame is drawn.
  if (hasFocus())
    DrawDottedFrame(painter, rect(), caption_->TextColor());
  else if (IsHot() && !underline_)
    DrawSolidFrame(painter, rect(), brush);
}

// ---- Separator line

TvoInfoSeperatorLine::TvoInfoSeperatorLine(QWidget* parent) : QWidget(parent) { resize(width(), 1); }

void TvoInfoSeperatorLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TColor b = parentWidget() ? InfoBrushColor(parentWidget()) : kPanelBlue;
  // The gradient starts in the parent's colour, so that end blends into the panel. It runs to
  // white on a dark parent and to the panel blue on others, to stay visible against either.
  GradientFillRectR(&painter, rect(), b, IsDarkColor(b) ? kInfoControlsWhite : kPanelBlue, /*vertical=*/false);
}
