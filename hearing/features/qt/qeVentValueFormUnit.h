#pragma once
// The common body of the two one-slider vent profile dialogs (scale and
// turn of the profile at one control point): a frameless window with a
// caption, the value and its limits, and a slider. It opens up and left of
// the cursor and closes when the user clicks elsewhere. The owner sets Value
// (and, if it wishes, the limits) before showing it and reads Value and
// Changed in its change and close handlers.

#include <QDialog>
#include <functional>

class QLabel;
class QSlider;

class TqeVentValueForm : public QDialog {
 public:
  // Steps is the slider's steps per unit of the value; Format the printf
  // format of the labels.
  TqeVentValueForm(const QString& caption, float value, float minValue, float maxValue, float steps, const char* format,
                   QWidget* parent = nullptr);

  // The slider's maximum for the current limits.
  int TrackBarMaximum() const;
  QString FormatValue(float value) const;

  QLabel* LabelCaption = nullptr;
  QLabel* LabelValue = nullptr;
  QLabel* LabelMin = nullptr;
  QLabel* LabelMax = nullptr;
  QSlider* TrackBarValue = nullptr;

  // The form finished opening; the slider was moved since.
  bool Shown = false;
  bool Changed = false;
  float Value = 0;
  float MinValue = 0;
  float MaxValue = 0;
  std::function<void(TqeVentValueForm& sender)> OnValueChange;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FormShow();
  void TrackBarValueChange(int position);

  float FSteps;
  const char* FFormat;
};
