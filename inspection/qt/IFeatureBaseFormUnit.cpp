#include "inspection/qt/IFeatureBaseFormUnit.h"

TIFeatureBaseForm::TIFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  FCountTreeChanges = false;
  setWindowTitle(QStringLiteral("Feature"));
  resize(229, 255);
}
