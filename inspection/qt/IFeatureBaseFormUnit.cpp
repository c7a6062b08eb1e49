/*
 * Sets up the inspection editors' window, excludes them from counting tree changes, and refits the
 * form after its groups fold.
 */
#include "inspection/qt/IFeatureBaseFormUnit.h"

#include <QLayout>

TIFeatureBaseForm::TIFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  FCountTreeChanges = false;
  setWindowTitle(QStringLiteral("Feature"));
  resize(229, 255);
}

void TIFeatureBaseForm::FitToGroups() {
  // Inner layout first: the outer one and adjustSize build on its size.
  if (QLayout* client = ClientPanel->layout()) client->activate();
  ClientPanel->updateGeometry();
  if (QLayout* own = layout()) own->activate();
  adjustSize();
}
