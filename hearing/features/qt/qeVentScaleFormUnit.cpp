/*
 * Gives the value dialog 490 slider steps of 0.01; scale 1 sits at position 90.
 */
#include "hearing/features/qt/qeVentScaleFormUnit.h"

#include <QLabel>

TqeVentScaleForm::TqeVentScaleForm(QWidget* parent)
    : TqeVentValueForm("Scale:", 1.0f, 0.1f, 5.0f, 100.0f, "%2.2f", parent) {
  LabelScaling = LabelCaption;
  LabelScaling->setObjectName("LabelScaling");
}
