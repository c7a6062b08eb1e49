#pragma once
// The 3-point alignment: an alignment with nothing of its own to compute;
// it has no file code and is not stored with the tree.

#include "inspection/qt/IAlignFeatureFormUnit.h"

class TI3PointsAlignFeatureForm : public TIAlignFeatureForm {
  Q_OBJECT
  WB_CLASS(TI3PointsAlignFeatureForm, TIAlignFeatureForm)

 public:
  explicit TI3PointsAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TI3PointsAlignFeatureForm() override;
};

void Register3PointsAlignForm();
