#pragma once
// The hearing-shell edition's final placement editor: the base editor,
// themed at its first show, its advanced group open only when the order's
// step list asks for it.

#include "hearing/placement/qt/OPlaceComponentsFeatureBaseFormUnit.h"

class TOPlaceComponentsOstravaForm : public TOPlaceComponentsFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOPlaceComponentsOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);

 protected:
  void FormShow() override;
};

void RegisterPlaceComponentsOstravaEditor();
