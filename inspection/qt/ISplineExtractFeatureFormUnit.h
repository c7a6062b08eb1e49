#pragma once
// The spline extraction inspection feature: a curve drawn with the
// selection box's spline tool, its control points laid onto the inspected
// model's surface at each rebuild and shown as a chain of spheres. The
// feature alignment reads these curves as contours.

#include <cstdint>
#include <vector>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class TSysSpline;
class TssaSelectionPtr;
class TvoSelectionHandlerComponentA;

class TISplineExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TISplineExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TISplineExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TISplineExtractFeatureForm() override;

  // The first operation of the selection at the last rebuild; compared
  // with the selection's operations before it is followed.
  TssaSelectionPtr* FirstOperation = nullptr;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  void DrawSpline();
  // The curves of the operations from FirstOperation on, in their order;
  // empty when the selection changed since the rebuild.
  std::vector<TSysSpline*> Splines() const;

  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;  // NOLINT(readability-identifier-naming)
};

void RegisterSplineExtractForm();
