/*
 * A frameless dialog edits one float with an integer slider. Each showing places the slider from
 * Value; after that every slider move recomputes Value, refreshes the label and calls
 * OnValueChange, so the listener can follow the drag live. There are no buttons: losing activation
 * closes the dialog, and Value keeps what was last set.
 */
#include "hearing/features/qt/qeVentValueFormUnit.h"

#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

TqeVentValueForm::TqeVentValueForm(const QString& caption, float value, float minValue, float maxValue, float steps,
                                   const char* format, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Value(value),
      MinValue(minValue),
      MaxValue(maxValue),
      FSteps(steps),
      FFormat(format) {
  auto* bevel = new QFrame(this);
  bevel->setFrameShape(QFrame::Panel);
  bevel->setFrameShadow(QFrame::Raised);
  auto* outer = new QGridLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(bevel, 0, 0);
  auto* grid = new QGridLayout(bevel);
  LabelCaption = new QLabel(caption, bevel);
  LabelValue = new QLabel(bevel);
  LabelValue->setObjectName("LabelValue");
  LabelMin = new QLabel(bevel);
  LabelMin->setObjectName("LabelMin");
  LabelMax = new QLabel(bevel);
  LabelMax->setObjectName("LabelMax");
  LabelMax->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  TrackBarValue = new QSlider(Qt::Horizontal, bevel);
  TrackBarValue->setObjectName("TrackBarValue");
  TrackBarValue->setToolTip("Set point dragging");
  TrackBarValue->setMinimumWidth(200);
  grid->addWidget(LabelCaption, 0, 0);
  grid->addWidget(LabelValue, 0, 1);
  grid->addWidget(TrackBarValue, 1, 0, 1, 3);
  grid->addWidget(LabelMin, 2, 0);
  grid->addWidget(LabelMax, 2, 2);
  connect(TrackBarValue, &QSlider::valueChanged, this, [this](int position) { TrackBarValueChange(position); });
}

// FSteps is slider positions per unit: 0.1 to 5 with 100 gives 490.
int TqeVentValueForm::TrackBarMaximum() const { return static_cast<int>(std::lround((MaxValue - MinValue) * FSteps)); }

QString TqeVentValueForm::FormatValue(float value) const { return QString::asprintf(FFormat, value); }

void TqeVentValueForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TqeVentValueForm::FormShow() {
  // Changed starts afresh at each showing, so it tells only of moves made since then.
  Shown = false;
  Changed = false;
  LabelMin->setText(FormatValue(MinValue));
  LabelMax->setText(FormatValue(MaxValue));
  LabelValue->setText(FormatValue(Value));
  // The offset puts the pointer just inside the dialog's corner.
  move(QCursor::pos() - QPoint(10, 10));
  {
    // Setting the slider up is no change of the user's.
    const QSignalBlocker quiet(TrackBarValue);
    // At least one position, so neither division by the maximum can hit zero.
    const int maximum = std::max(TrackBarMaximum(), 1);
    TrackBarValue->setRange(0, maximum);
    const float step = (MaxValue - MinValue) / static_cast<float>(maximum);
    // Inverse of TrackBarValueChange: scale 1 gives (1 - 0.1) / 0.01 = 90. With signals blocked,
    // Value itself is not rounded to a slider step.
    TrackBarValue->setValue(step != 0 ? static_cast<int>(std::lround((Value - MinValue) / step)) : 0);
  }
  Shown = true;
}

void TqeVentValueForm::TrackBarValueChange(int position) {
  const int maximum = std::max(TrackBarValue->maximum(), 1);
  // Position 0 gives MinValue and the maximum gives MaxValue; for -180 to 180, position 270 of 360
  // gives 90.
  Value = MinValue + static_cast<float>(position) / static_cast<float>(maximum) * (MaxValue - MinValue);
  LabelValue->setText(FormatValue(Value));
  if (Shown) Changed = true;
  // Called last, so the listener sees the new Value and Changed.
  if (OnValueChange) OnValueChange(*this);
}

// Activation also changes when the dialog gains focus or hides; the extra tests leave those cases
// alone.
void TqeVentValueForm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A click anywhere else dismisses the dialog.
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) close();
}
