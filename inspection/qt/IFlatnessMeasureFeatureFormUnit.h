#pragma once
// The flatness measure: the flatness of the selected vertices of the linked
// model (their mean absolute distance from their principal plane). The
// label shows the value of the last Apply only; rebuilds the tree starts
// measure without showing. The kind is not stored in tree files.

#include <memory>

#include "inspection/qt/IFeatureFormUnit.h"

class QLabel;
class TecMeasure3DComponentA;

class TIFlatnessMeasureFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIFlatnessMeasureFeatureForm, TIFeatureForm)

 public:
  explicit TIFlatnessMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TIFlatnessMeasureFeatureForm() override;

  // Fails with "Unable to measure (model is nil)" without a linked model.
  void Rebuild() override;
  void BtnApplyClick();

  QLabel* LabelPlaneFlatness = nullptr;
  std::unique_ptr<TecMeasure3DComponentA> ecMeasure3DComponentA1;  // NOLINT(readability-identifier-naming)
};

void RegisterFlatnessMeasureForm();
