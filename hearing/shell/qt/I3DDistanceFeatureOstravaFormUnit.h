#pragma once
// The hearing-shell edition's face of the 3-D distance editor: a borderless
// strip with the distance text and Clear. The base's own controls stay,
// hidden; the strip mirrors its text and drives its Clear.

#include "inspection/qt/I3DDistanceFeatureBaseFormUnit.h"

class QLabel;
class QPushButton;
class QWidget;

class TI3DDistanceFeatureOstravaForm : public TI3DDistanceFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TI3DDistanceFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The base's text, then the same in LabelOstravaDistance.
  void UpdateDistanceLabel() override;

  QWidget* Panel = nullptr;
  QLabel* LabelOstravaDistance = nullptr;
  QPushButton* BtnOstravaClear = nullptr;
};

void RegisterI3DDistanceFeatureOstravaEditor();
