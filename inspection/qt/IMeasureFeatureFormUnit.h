#pragma once
// The base of the distance and angle measures: the inspection form with its
// Display and report tabs shown (Settings, Display, Report, Instant report,
// Trend report), picked by its label: the pick draws the box of the last
// billboard under the linked model's placement.

#include "inspection/qt/IFeatureFormUnit.h"

class TIMeasureFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIMeasureFeatureForm, TIFeatureForm)

 public:
  explicit TIMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TIMeasureFeatureForm() override;

  void DrawForPick() override;
};
