#pragma once
// The hearing-shell skin's canal-tip fillet editor: the compact fillet
// editor that remembers, per user under "SOFTWARE\Quorin\Ostrava", the tilt
// method ("FilletTiltMethod") and whether it applies by itself
// ("AutoApplyFillet"); its Advanced group starts open when the order's
// customization step of the fillet asks for it.

#include "hearing/shell/qt/OHearingInstrumentFilletFeatureBaseFormUnit.h"

class TOFilletFeatureOstravaForm : public TOHearingInstrumentFilletFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOFilletFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOFilletFeatureOstravaForm() override;

  void ComboBoxTiltMethodChange() override;
  void ChBoxAutoApplyClick() override;

 protected:
  void FormShow() override;

 private:
  bool FOstravaShownOnce = false;
};

void RegisterFilletOstravaEditor();
