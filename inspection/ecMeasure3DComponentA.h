#pragma once
// Flatness and straightness of the selected vertices (flag bit 0) of a
// model: the mean absolute distance from their principal plane, and the
// mean squared distance (mm^2) from their principal line. Both stay 0
// without selected vertices and for a single one.

#include <cstdint>

#include "inspection/InformationComponentUnit.h"
#include "platform/PointerList.h"

WB_ENUM(TMeasureMethod, uint8_t, mmPlaneFlatnessSelected, mmLineStraightnessSelected, mmConcentricity);

class TecMeasure3DComponentA : public TInformationComponent {
  WB_CLASS(TecMeasure3DComponentA, TInformationComponent)
  explicit TecMeasure3DComponentA(TComponent* Owner = nullptr);
  ~TecMeasure3DComponentA() override;

  // -1 with "OModel = nil" without a model, else 0. Concentricity measures
  // nothing and leaves both measures at 0.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  // Appends the model's selected vertices in vertex-list order.
  void CollectSelected(TList& List) const;

  float GetPlaneFlatness() const { return PlaneFlatness_; }
  float GetLineStraightness() const { return LineStraightness_; }

  TMeasureMethod MeasureMethod = mmPlaneFlatnessSelected;

  static void DeclareProperties(TPropertyTable<TecMeasure3DComponentA>& p) {
    WB_FIELD(MeasureMethod);
    WB_PROPERTY_RO(PlaneFlatness);
    WB_PROPERTY_RO(LineStraightness);
  }

 private:
  void MeasurePlaneFlatness();
  void MeasureLineStraightness();

  float PlaneFlatness_ = 0;
  float LineStraightness_ = 0;
};
