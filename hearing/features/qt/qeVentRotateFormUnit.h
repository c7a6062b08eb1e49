#pragma once
// The vent profile's turn at one control point: -180 to 180 degrees, in
// whole degrees; Enter closes it as well.

#include "hearing/features/qt/qeVentValueFormUnit.h"

class TqeVentRotateForm : public TqeVentValueForm {
 public:
  explicit TqeVentRotateForm(QWidget* parent = nullptr);

  QLabel* LabelRotation = nullptr;

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
};
