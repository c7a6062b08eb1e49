/*
 * Adapts Qt editors and pickers to the info panels. Constructors give each control its starting
 * size and connect Qt's signals to handler members such as OnChange, which are read when the
 * signal arrives, so callers may attach them at any time after construction. Some signals also
 * fire on programmatic changes, so a starting value belongs before its handler. The colour picker
 * and RunColorDialog share one process-wide dialog runner, with Qt's dialog as the fallback. The
 * ratio panel leaves its measurements to its Control member and copies the result to the widget.
 */
#include "view/qt/voInfoWrappedControls.h"

#include <QAction>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "foundation/util/qt/voBasicUtilDrawing.h"
#include "platform/DateText.h"

namespace {

// Starting Size of the wide controls; being positive, it fixes their width until a caller sets
// another.
constexpr int32_t kWideSize = 213;

// Fires Event with Sender when it is set.
void Fire(const TNotifyEvent& event, TObject* sender) {
  if (event) event(sender);
}

// One runner for the whole process, created on first use. It is returned by reference so that
// SetColorDialogRunner can replace it in place.
TColorDialogRunner& ColorDialogSlot() {
  static TColorDialogRunner runner;
  return runner;
}

// Qt's dialog over its process-wide custom colours, which the picker's own
// list fills before and takes back after.
bool QtColorDialog(TColor& color, std::vector<TColor>& custom) {
  const int count = QColorDialog::customCount();
  // Slots beyond the picker's own list turn white, so colours left by another picker do not show.
  // With three colours in custom, slots 0 to 2 take them and the rest are white.
  for (int i = 0; i < count; ++i)
    QColorDialog::setCustomColor(i, i < static_cast<int>(custom.size()) ? ColorToQColor(custom[i]) : QColor(Qt::white));
  const QColor chosen = QColorDialog::getColor(ColorToQColor(color));
  // An invalid colour is Qt's sign for cancel. Leaving here keeps both color and custom as they
  // were.
  if (!chosen.isValid()) return false;
  color = QColorToColor(chosen);
  custom.clear();
  for (int i = 0; i < count; ++i) custom.push_back(QColorToColor(QColorDialog::customColor(i)));
  return true;
}

}  // namespace

TvoInfoEdit::TvoInfoEdit(QWidget* parent) : TvoInfoWrapped<QLineEdit>(parent) {
  SetSize(kWideSize);
  // textChanged also reports setText, so SetText with a different text fires OnChange just as
  // typing does.
  connect(this, &QLineEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

void TvoInfoEdit::SetAlignment(TAlignment value) {
  const int start = selectionStart(), length = selectionLength();
  alignment_ = value;
  const Qt::Alignment horizontal = value == TAlignment::taRightJustify ? Qt::AlignRight
                                   : value == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
  setAlignment(horizontal | Qt::AlignVCenter);
  // selectionStart is -1 when nothing is selected; the call is then skipped.
  if (start >= 0) setSelection(start, length);
}

TvoPasswordInfoEdit::TvoPasswordInfoEdit(QWidget* parent) : TvoInfoEdit(parent) { setEchoMode(QLineEdit::Password); }

// Derives from the program's numeric edit instead of TvoInfoWrapped, so font and starting size are
// repeated here.
TvoInfoNumEdit::TvoInfoNumEdit(QWidget* parent) : TPBNumEdit(parent) {
  setFont(QFont(QStringLiteral("Tahoma"), 9));
  SetMinValue(0);
  // Only the minimum is bounded.
  SetMaxValue(1e9);
  SetDecimals(2);
  // One step changes the last of the two decimals shown.
  SetIncrement(0.01L);
  resize(sizeHint());
  SetSize(60);
  // Forwards the base's event, so handlers get this control as sender.
  OnChangeValue = [this](TObject*) { Fire(OnChange, this); };
}

TvoInfoCombobox::TvoInfoCombobox(QWidget* parent) : TvoInfoWrapped<QComboBox>(parent) {
  setEditable(false);
  SetSize(kWideSize);
  connect(this, &QComboBox::activated, this, [this] { Fire(OnChange, this); });
  // Qt selects the first item put into an empty box; undone right after.
  connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { noSelection_ = currentIndex() < 0; });
  // By now Qt has already selected an item, so the state noted before the insertion decides. In an
  // empty box the index goes from -1 to 0 and back to -1; if item 2 was selected, the flag is
  // false and the selection stays.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
    if (noSelection_) setCurrentIndex(-1);
  });
}

TvoInfoListBox::TvoInfoListBox(QWidget* parent) : TvoInfoWrapped<QListWidget>(parent) {
  resize(width(), 200);
  SetSize(kWideSize);
  connect(this, &QListWidget::itemClicked, this, [this] { Fire(OnClick, this); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Fire(OnDblClick, this); });
}

TvoInfoCheckListBox::TvoInfoCheckListBox(QWidget* parent) : TvoInfoWrapped<QListWidget>(parent) {
  resize(width(), 200);
  SetSize(kWideSize);
  // itemChanged reports any change to an item, not just its check mark, so code that alters items
  // must block signals as AddItem and SetChecked do.
  connect(this, &QListWidget::itemChanged, this, [this] { Fire(OnClickCheck, this); });
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Fire(OnDblClick, this); });
}

QListWidgetItem* TvoInfoCheckListBox::AddItem(const std::string& text, bool checked) {
  // Setting flags and check state would each emit itemChanged and so fire OnClickCheck. Only the
  // list's own signals are blocked; its model still updates the view.
  QSignalBlocker quiet(this);
  auto* item = new QListWidgetItem(QString::fromStdString(text), this);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

bool TvoInfoCheckListBox::GetChecked(int32_t index) const {
  // Qt answers null for an index out of range, which reads as unchecked here and is ignored by
  // SetChecked.
  const QListWidgetItem* it = item(index);
  return it && it->checkState() == Qt::Checked;
}

void TvoInfoCheckListBox::SetChecked(int32_t index, bool checked) {
  if (QListWidgetItem* it = item(index)) {
    QSignalBlocker quiet(this);
    it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

TvoInfoMemo::TvoInfoMemo(QWidget* parent) : TvoInfoWrapped<QPlainTextEdit>(parent) {
  SetSize(kWideSize);
  resize(width(), 100);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

TvoInfoRichEdit::TvoInfoRichEdit(QWidget* parent) : TvoInfoWrapped<QTextEdit>(parent) {
  SetSize(kWideSize);
  resize(width(), 100);
  connect(this, &QTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

TvoInfoDateTimePicker::TvoInfoDateTimePicker(QWidget* parent) : TvoInfoWrapped<QDateTimeEdit>(parent) {
  SetSize(kWideSize);
  setCalendarPopup(true);
  // Applies the display format that belongs to the initial kind_.
  SetKind(TDateTimeKind::dtkDate);
}

void TvoInfoDateTimePicker::SetKind(TDateTimeKind kind) {
  kind_ = kind;
  setDisplayFormat(kind == TDateTimeKind::dtkDate ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("HH:mm:ss"));
}

// Noon on 1 January 1900 gives 2.5: two days after 30 December 1899, plus half a day.
double TvoInfoDateTimePicker::GetDateTime() const {
  const QDateTime value = dateTime();
  const QDate d = value.date();
  const QTime t = value.time();
  return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec()).Value;
}

void TvoInfoDateTimePicker::SetDateTime(double value) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDateTime(TDateTime{value}, year, month, day, hour, minute, second, ms);
  // Qt ignores an invalid date and time, which leaves the field as it was.
  setDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms)));
}

TvoInfoTrackBar::TvoInfoTrackBar(QWidget* parent) : TvoInfoWrapped<QSlider>(parent) {
  setOrientation(Qt::Horizontal);
  resize(width(), 26);
  connect(this, &QSlider::valueChanged, this, [this] { Fire(OnChange, this); });
}

// ---- Colour picker

TColorDialogRunner SetColorDialogRunner(TColorDialogRunner runner) {
  // The old runner is handed back so that a caller can install it again afterwards.
  TColorDialogRunner previous = std::move(ColorDialogSlot());
  ColorDialogSlot() = std::move(runner);
  return previous;
}

TvoInfoColorPicker::TvoInfoColorPicker(QWidget* parent) : TvoInfoWrapped<QFrame>(parent) {
  setFrameShape(QFrame::Box);
  SetSize(24);
}

void TvoInfoColorPicker::SetColor(TColor color) {
  color_ = color;
  update();
}

// Hides the non-virtual SetSize of TvoInfoWrapped, so a call through that base type would set the
// width only.
void TvoInfoColorPicker::SetSize(int32_t value) {
  SetInfoSize(this, value);
  if (value > 0) {
    setFixedHeight(value);
  } else {
    // setFixedHeight pins both minimum and maximum, so both must be released when the size is 0 or
    // less.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
}

bool RunColorDialog(TColor& color, std::vector<TColor>& custom) {
  // The runner works on a copy, so color changes only on success. custom is passed straight
  // through.
  TColor chosen = color;
  const TColorDialogRunner& runner = ColorDialogSlot();
  if (!(runner ? runner(chosen, custom) : QtColorDialog(chosen, custom))) return false;
  color = chosen;
  return true;
}

void TvoInfoColorPicker::Pick() {
  TColor color = color_;
  std::vector<TColor> custom = custom_;
  const TColorDialogRunner& runner = ColorDialogSlot();
  if (!(runner ? runner(color, custom) : QtColorDialog(color, custom))) return;
  // Picker state changes only after confirmation, and before OnChange, so the handler already sees
  // the new colour. Confirming the same colour fires too.
  custom_ = std::move(custom);
  SetColor(color);
  Fire(OnChange, this);
}

void TvoInfoColorPicker::mousePressEvent(QMouseEvent* event) {
  TvoInfoWrapped<QFrame>::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) Pick();
}

void TvoInfoColorPicker::paintEvent(QPaintEvent* event) {
  {
    // The block ends this painter before the base class paints, as Qt allows one active painter
    // per widget. Filling first keeps the frame visible on top.
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(color_));
  }
  TvoInfoWrapped<QFrame>::paintEvent(event);
}

// ---- Button

TvoInfoButton::TvoInfoButton(QWidget* parent) : TvoInfoWrapped<QPushButton>(parent) { resize(width(), 20); }

void TvoInfoButton::SetCaption(const std::string& caption) {
  setText(QString::fromStdString(caption));
  update();
}

void TvoInfoButton::UpdateSize() {
  // Leaves an explicit Size alone, and measures only once the button has a parent.
  if (!parentWidget() || GetSize() != 0) return;
  QRect measured;
  const QFont f = font();
  MeasureTextRect(text().toStdString(), f.pointSize(), f.bold() ? fsBold : 0, 0, /*rightToLeft=*/false,
                  f.family().toStdString(), 0, measured);
  // A caption 50 wide gives Size 70.
  SetSize(measured.width() + 20);
}

int32_t TvoInfoButton::GetRequiredHeight(int32_t) {
  UpdateSize();
  return height();
}

void TvoInfoButton::BindAction(QAction* action) {
  SetCaption(action->text().toStdString());
  setToolTip(action->toolTip());
  Link = [action](TObject*) { action->trigger(); };
}

void TvoInfoButton::mousePressEvent(QMouseEvent* event) {
  TvoInfoWrapped<QPushButton>::mousePressEvent(event);
  // Fires on the press, not the release, and for any mouse button.
  Fire(Link, this);
}

void TvoInfoButton::keyPressEvent(QKeyEvent* event) {
  TvoInfoWrapped<QPushButton>::keyPressEvent(event);
  // Return is the main key and Enter the one on the keypad; Qt reports them separately.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
    Fire(Link, this);
}

// ---- Panel

TvoInfoTntPanel::TvoInfoTntPanel(QWidget* parent) : TvoInfoCustomWidget(parent) {
  // The height goes into Control before SetSize resizes the widget to Control's measurements.
  Control.SetHeight(200);
  SetSize(kWideSize);
}

void TvoInfoTntPanel::SetRatio(float value) {
  Control.SetRatio(value);
  resize(Control.GetWidth(), Control.GetHeight());
}

void TvoInfoTntPanel::SetHeight(int32_t value) {
  // Passes on the widget's current width first, since a layout may have changed it without Control
  // knowing.
  Control.SetBounds(width(), Control.GetHeight());
  Control.SetHeight(value);
  resize(Control.GetWidth(), Control.GetHeight());
}

void TvoInfoTntPanel::SetSize(int32_t value) {
  Control.SetSize(value);
  // Uses the Size that Control kept, not the raw argument, so both agree.
  SetInfoSize(this, Control.GetSize());
  resize(Control.GetWidth(), Control.GetHeight());
}
