#pragma once
// The hole extraction inspection feature: the circular hole inside the
// vertices the user selected on the inspected model, drawn as its centre,
// its rim discs and a cylinder along its axis. Hole features are not kept
// in tree files.

#include <cstdint>
#include <memory>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class TecHoleExtractionComponentA;
class TvoSelectionHandlerComponentA;

class TIHoleExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TIHoleExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TIHoleExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TIHoleExtractFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;

  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;    // NOLINT(readability-identifier-naming)
  std::unique_ptr<TecHoleExtractionComponentA> ecHoleExtractionComponentA1;  // NOLINT(readability-identifier-naming)
};

// The hole of the component's last run in the current matrices: a purple
// centre sphere, dark green rim discs facing both ways at the centre and
// 0.1 along the axis either side, and a red cylinder of the hole's radius
// from one axis length below the centre to one above.
void DrawHoleResult(const TecHoleExtractionComponentA& hole);

void RegisterHoleExtractForm();
