#pragma once
// The hearing-shell edition's initial placement editor: the base editor,
// themed at its first show, its advanced group open only when the order's
// step list asks for it; in that edition the initial vent's spline drags
// as the order's step list says, and the placed component models follow the
// components when the editor hides.

#include "hearing/placement/qt/OInitialPlacementFeatureBaseFormUnit.h"

class TOInitialPlacementOstravaForm : public TOInitialPlacementFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOInitialPlacementOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

 protected:
  void FormShow() override;
  void FormHide() override;
};

void RegisterInitialPlacementOstravaEditor();
