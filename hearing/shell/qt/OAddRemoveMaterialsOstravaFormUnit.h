#pragma once
// The hearing-shell skin's editor of its two add/remove material steps: the
// simple editor that remembers, per step, whether the target area and the
// legend show (per user, under "SOFTWARE\Quorin\Ostrava"), and that shows
// and hides the older design's model nodes with "Show orig." too.

#include <string>

#include "hearing/shell/qt/OAddRemoveMaterialFeatureSimpleFormUnit.h"

class TOAddRemoveMaterialOstravaForm : public TOAddRemoveMaterialFeatureSimpleForm {
  Q_OBJECT
 public:
  explicit TOAddRemoveMaterialOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOAddRemoveMaterialOstravaForm() override;

  void OpenGLDraw(int32_t mode) override;
  void TransparencyTrackBarChange() override;
  void ChBoxShowTargetAreaClick() override;
  void ChBoxShowLegendClick() override;
  void ShowInputModels(bool visible) override;
  void ShowOutputModels(bool visible) override;

  // "First" for the skin's first add/remove material step (its tree node
  // "Add/Remove Material 1"), "Second" for any other.
  std::string StepPrefix() const;
  std::string TargetAreaValueName() const { return StepPrefix() + " Add Remove Material - Show Target Area"; }
  std::string LegendValueName() const { return StepPrefix() + " Add Remove Material - Show Legend"; }

 protected:
  void FormShow() override;

 private:
  void StoreSwitch(const std::string& name, bool value) const;
};

void RegisterAddRemoveMaterialOstravaEditor();
