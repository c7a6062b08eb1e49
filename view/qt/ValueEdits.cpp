#include "view/qt/ValueEdits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "platform/FormatFloat.h"
#include "platform/NumberText.h"
#include "view/ExpressionEval.h"

// --- the spin button ---------------------------------------------------------------

namespace {

// A small triangle, black on transparent, pointing up or down.
QImage ArrowGlyph(bool up) {
  QImage glyph(7, 4, QImage::Format_ARGB32);
  glyph.fill(Qt::transparent);
  for (int row = 0; row < 4; ++row) {
    int y = up ? row : 3 - row;
    for (int x = 3 - row; x <= 3 + row; ++x) glyph.setPixel(x, y, qRgb(0, 0, 0));
  }
  return glyph;
}

// The disabled form of a glyph: every black pixel grey, its right neighbour
// white where it is not black, which reads as engraved.
QImage DisabledGlyph(const QImage& glyph) {
  QImage out = glyph.copy();
  auto black = [&glyph](int x, int y) { return qAlpha(glyph.pixel(x, y)) != 0 && (glyph.pixel(x, y) & 0xFFFFFF) == 0; };
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x) {
      if (!black(x, y)) continue;
      out.setPixel(x, y, qRgb(128, 128, 128));
      if (x + 1 < glyph.width() && !black(x + 1, y)) out.setPixel(x + 1, y, qRgb(255, 255, 255));
    }
  return out;
}

// One half of the spin button: a raised face with its glyph, sunk while
// pressed.
class TSpinHalf : public QAbstractButton {
 public:
  TSpinHalf(QWidget* parent, bool up) : QAbstractButton(parent), normal_(ArrowGlyph(up)) {
    disabled_ = DisabledGlyph(normal_);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().button());
    const bool down = isDown();
    const QColor light = down ? palette().dark().color() : palette().light().color();
    const QColor dark = down ? palette().light().color() : palette().dark().color();
    p.setPen(light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    const QImage& glyph = isEnabled() ? normal_ : disabled_;
    const int shift = down ? 1 : 0;
    p.drawImage((r.width() - glyph.width()) / 2 + shift, (r.height() - glyph.height()) / 2 + shift, glyph);
  }

 private:
  QImage normal_, disabled_;
};

}  // namespace

class TValueEditSpinButton : public QWidget {
 public:
  explicit TValueEditSpinButton(TValueEdit* edit)
      : QWidget(edit), up_(new TSpinHalf(this, true)), down_(new TSpinHalf(this, false)) {
    setFocusPolicy(Qt::NoFocus);
    resize(TValueEdit::kSpinWidth, TValueEdit::kSpinHeight);
    QObject::connect(up_, &QAbstractButton::clicked, edit, [edit] { edit->StepUp(); });
    QObject::connect(down_, &QAbstractButton::clicked, edit, [edit] { edit->StepDown(); });
    setCursor(Qt::ArrowCursor);
  }
  QAbstractButton* Up() const { return up_; }
  QAbstractButton* Down() const { return down_; }

 protected:
  // The up half takes the upper half, the down half starts one pixel above
  // its bottom edge.
  void resizeEvent(QResizeEvent*) override {
    const int upHeight = (height() + 1) / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    down_->setGeometry(0, upHeight - 1, width(), height() - upHeight + 1);
  }

 private:
  TSpinHalf* up_;
  TSpinHalf* down_;
};

// --- TValueEdit --------------------------------------------------------------------

TValueEdit::TValueEdit(QWidget* parent) : QLineEdit(parent) { ConnectTextChanged(); }

TValueEdit::~TValueEdit() = default;

void TValueEdit::ConnectTextChanged() {
  textChanged_ = connect(this, &QLineEdit::textChanged, this, [this] { TextChanged(); });
}

QWidget* TValueEdit::SpinButton() const { return spin_; }

void TValueEdit::SetAlignment(TAlignment value) {
  alignment_ = value;
  Qt::Alignment horizontal = value == taRightJustify ? Qt::AlignRight
                             : value == taCenter     ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
  setAlignment(horizontal | Qt::AlignVCenter);
}

void TValueEdit::SetInvalidTextColor(TColor value) {
  invalidTextColor_ = value;
  if (!textValid_) SetTextState(false);
}

void TValueEdit::ChangeValue() {
  if (OnChangeValue) OnChangeValue(this);
}

void TValueEdit::UpdateText() {
  disconnect(textChanged_);
  if (!textValid_) SetTextState(true);
  setText(QString::fromStdString(ValueText()));
  ConnectTextChanged();
}

void TValueEdit::SetTextState(bool valid) {
  QPalette p = palette();
  p.setColor(QPalette::Text,
             valid ? QApplication::palette(this).color(QPalette::Text)
                   : QColor(ColorRed(invalidTextColor_), ColorGreen(invalidTextColor_), ColorBlue(invalidTextColor_)));
  setPalette(p);
  SetEditRect();
  textValid_ = valid;
}

bool TValueEdit::Evaluate(const std::string& text, long double& result) const {
  try {
    result = EvaluateExpression(text, SymbolTable, /*valueRequired=*/true);
    return true;
  } catch (const std::exception&) {
    result = 0;
    return false;
  }
}

// The user's text: invalid turns the text colour and announces the change
// once; out of range takes the nearer bound (announced when it changed the
// value); within range stores the value and announces it always. A
// QLineEdit keeps its caret in view by itself.
void TValueEdit::TextChanged() {
  long double result = 0;
  if (!ParseText(text().toStdString(), result)) {
    if (textValid_) {
      SetTextState(false);
      ChangeValue();
    }
    return;
  }
  if (int where = RangeOf(result); where != 0) {
    if (textValid_) SetTextState(false);
    if (TakeBound(where < 0)) ChangeValue();
    return;
  }
  if (!textValid_) SetTextState(true);
  StoreValue(result);
  ChangeValue();
}

// The text ends before the spin button; a QLineEdit's text margins are its
// edit rectangle.
void TValueEdit::SetEditRect() { setTextMargins(0, 0, spin_ ? kSpinWidth + 2 : 0, 0); }

void TValueEdit::SetSpinPresent(bool present) {
  if (present == (spin_ != nullptr)) return;
  if (present) {
    spin_ = new TValueEditSpinButton(this);
    spin_->show();
    PlaceSpinButton();
  } else {
    delete spin_;
    spin_ = nullptr;
  }
  SetEditRect();
}

// At the right edge inside the frame.
void TValueEdit::PlaceSpinButton() {
  if (!spin_) return;
  if (hasFrame()) {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    spin_->setGeometry(width() - frame - kSpinWidth, frame, kSpinWidth, height() - 2 * frame);
  } else {
    spin_->setGeometry(width() - 1 - kSpinWidth, 1, kSpinWidth, height() - 3);
  }
}

void TValueEdit::Stepped() {
  end(/*mark=*/false);
  ChangeValue();
}

void TValueEdit::keyPressEvent(QKeyEvent* event) {
  if (spin_ && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    if (event->key() == Qt::Key_Up)
      StepUp();
    else
      StepDown();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Only on focus: a selection made when the window is created would show
// highlighted in every edit of a form, where it was meant to be invisible
// until the edit is entered.
void TValueEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (AutoSelect && !hasSelectedText()) selectAll();
}

void TValueEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceSpinButton();
  SetEditRect();
}

// --- the range ----------------------------------------------------------------------

template <class T>
void TRangeEdit<T>::SetValue(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (value == value_ && TextValid()) return;
  }
  if (!(value <= max_))
    value = max_;
  else if (value < min_)
    value = min_;
  value_ = value;
  UpdateText();
}

template <class T>
void TRangeEdit<T>::SetMinValue(T value) {
  min_ = value;
  if (value_ < min_) {
    value_ = min_;
    UpdateText();
  }
}

template <class T>
void TRangeEdit<T>::SetMaxValue(T value) {
  max_ = value;
  if (value_ > max_) {
    value_ = max_;
    UpdateText();
  }
}

template <class T>
void TRangeEdit<T>::SetIncrement(T value) {
  increment_ = value;
  SetSpinPresent(value != 0);
}

template <class T>
void TRangeEdit<T>::Step(long double delta) {
  // In extended, so that an integer step past the 32-bit range clamps
  // instead of wrapping.
  long double next = static_cast<long double>(value_) + delta;
  if (!(next <= max_))
    next = max_;
  else if (next < min_)
    next = min_;
  SetValue(static_cast<T>(next));
  Stepped();
}

template <class T>
void TRangeEdit<T>::StepUp() {
  Step(increment_);
}

template <class T>
void TRangeEdit<T>::StepDown() {
  Step(-static_cast<long double>(increment_));
}

template <class T>
int TRangeEdit<T>::RangeOf(long double value) const {
  if (value < min_) return -1;
  return value <= max_ ? 0 : 1;
}

template <class T>
bool TRangeEdit<T>::TakeBound(bool lower) {
  T bound = lower ? min_ : max_;
  if (bound == value_) return false;
  value_ = bound;
  return true;
}

template <class T>
void TRangeEdit<T>::StoreValue(long double value) {
  value_ = static_cast<T>(value);
}

template class TRangeEdit<int32_t>;
template class TRangeEdit<long double>;

// --- TIntegerEdit ------------------------------------------------------------------

TIntegerEdit::TIntegerEdit(QWidget* parent) : TRangeEdit(parent) { UpdateText(); }

std::string TIntegerEdit::ValueText() const { return IntToStr(GetValue()); }

bool TIntegerEdit::ParseText(const std::string& text, long double& result) const {
  if (SimpleValue) {
    std::optional<int64_t> v = ParseInt(text);
    if (!v) return false;
    result = static_cast<long double>(*v);
    return true;
  }
  if (!Evaluate(text, result)) return false;
  const long double nearest = std::nearbyint(result);
  const bool integral = std::fabs(result - nearest) <= 1e-4L;  // false for infinities and NaN
  result = nearest;
  return integral;
}

// --- TFloatEdit --------------------------------------------------------------------

TFloatEdit::TFloatEdit(QWidget* parent) : TRangeEdit(parent) { UpdateText(); }

void TFloatEdit::SetFormatString(const std::string& value) {
  formatString_ = value;
  UpdateText();
}

int32_t TFloatEdit::GetDecimals() const {
  size_t point = formatString_.find('.');
  if (point == std::string::npos || point == 0) return -1;
  std::string after = formatString_.substr(point + 1);
  if (after.find_first_not_of('0') != std::string::npos) return -1;
  return static_cast<int32_t>(after.size());
}

void TFloatEdit::SetDecimals(int32_t value) {
  if (value == 0)
    SetFormatString("0");
  else if (value > 0)
    SetFormatString("0." + std::string(static_cast<size_t>(value), '0'));
}

std::string TFloatEdit::ValueText() const { return FormatFloat(formatString_, GetValue()); }

bool TFloatEdit::ParseText(const std::string& text, long double& result) const {
  if (!SimpleValue) return Evaluate(text, result);
  std::string number = text;
  if (size_t comma = number.find(','); comma != std::string::npos) number[comma] = '.';
  std::optional<long double> v = ParseExtended(number);
  if (!v) return false;
  result = *v;
  return true;
}
