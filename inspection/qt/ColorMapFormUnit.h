#pragma once
// The colour-scale window of distance maps: a small window above the main
// window that colours a model by its vertices' values and shows the scale
// with its value labels. The owner sets the public fields and calls
// UpdateModelColors.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "features/qt/ejStayOnTopForm.h"
#include "inspection/ColorMapUnit.h"

class QLabel;
class TSysModel;

class TColorMapForm : public TStayOnTopForm {
  Q_OBJECT
 public:
  static constexpr int kLabels = 40;

  explicit TColorMapForm(QWidget* window = nullptr);
  ~TColorMapForm() override;

  // Recolours Model (which must be set) and repaints the scale.
  void UpdateModelColors();
  // The rows of the scale drawing.
  int32_t ValueToY(float value) const;
  float YToValue(int32_t y) const;
  // Every label's text, "" for a hidden one (for the tests).
  std::array<QLabel*, kLabels>& Labels() { return FLabels; }
  QWidget* PaintBox1 = nullptr;

  bool AutoRange = false;
  float Tolerance = 0.1f;
  float Range = 0.1f;
  int32_t Scheme = 1;
  TSysModel* Model = nullptr;
  uint32_t ColorAbove = 79;
  uint32_t ColorBelow = 6225983;
  std::function<void()> OnChange;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TColorMapScale Scale() const;
  void PaintBox1Paint();
  // The value labels at the scale's ticks, those off the scale hidden.
  void PlaceLabels();
  void PlaceLabel(QLabel* label, float value);

  // 0 .. 19 the positive side (the first also for 0), 20 .. 39 the
  // negative side.
  std::array<QLabel*, kLabels> FLabels{};
};
