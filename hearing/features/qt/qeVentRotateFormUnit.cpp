/*
 * Sets the value dialog up for an angle: 360 slider steps of one degree, opening in the middle at
 * 0.
 */
#include "hearing/features/qt/qeVentRotateFormUnit.h"

#include <QKeyEvent>
#include <QLabel>

TqeVentRotateForm::TqeVentRotateForm(QWidget* parent)
    : TqeVentValueForm("Rotate:", 0.0f, -180.0f, 180.0f, 1.0f, "%2.1f", parent) {
  LabelRotation = LabelCaption;
  LabelRotation->setObjectName("LabelRotation");
}

void TqeVentRotateForm::keyReleaseEvent(QKeyEvent* event) {
  // The keypad's Enter has its own key code.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    close();
    return;
  }
  TqeVentValueForm::keyReleaseEvent(event);
}
