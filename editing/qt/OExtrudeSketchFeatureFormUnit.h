#pragma once
// The extrude-sketch operation form: the feature that turns the sketches of
// the model flowing through its place in the tree into walls standing
// straight up from them, closing the closed contours flat at the bottom and
// the top when asked, and by default dropping the sketches it extruded.

#include <string>

#include "editing/OSmallOperationsUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "tools/qeSketchExtrudeComponentA.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class TPBSpinEdit;
class TPBSuperSpin;
class TRadioGroup;

class TOExtrudeSketchFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOExtrudeSketchFeatureForm, TOFeatureForm)

 public:
  explicit TOExtrudeSketchFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOExtrudeSketchFeatureForm() override;

  void Rebuild() override;
  // Shows the group of the chosen method.
  void ComboBoxExtrudeSketchMethodChange();
  TExtrudeSketchSettings Settings() const;

  QComboBox* ComboBoxExtrudeSketchMethod = nullptr;
  QGroupBox* GroupBoxStraightExtrude = nullptr;
  QGroupBox* GroupBoxSplineExtrude = nullptr;
  TPBSuperSpin* SpinEditExtrudeHeight = nullptr;
  TPBSpinEdit* SpinEditNumLayers = nullptr;
  QCheckBox* ChBoxCloseBottom = nullptr;
  QCheckBox* ChBoxCloseTop = nullptr;
  TRadioGroup* RadioGroupCloseBottom = nullptr;
  TRadioGroup* RadioGroupCloseTop = nullptr;
  QCheckBox* ChBoxClearSketchListOnExit = nullptr;
  TqeSketchExtrudeComponentA qeSketchExtrudeComponentA1;
};

// Makes the form known to the document's factory, and its record (kind
// afOExtrudeSketch, which has no file code: a record of the program's own)
// to the tree file.
void RegisterExtrudeSketchForm();
