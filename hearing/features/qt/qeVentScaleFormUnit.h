#pragma once
// The vent profile's scale at one control point: 0.1 to 5, in hundredths.

#include "hearing/features/qt/qeVentValueFormUnit.h"

class TqeVentScaleForm : public TqeVentValueForm {
 public:
  explicit TqeVentScaleForm(QWidget* parent = nullptr);

  QLabel* LabelScaling = nullptr;
};
