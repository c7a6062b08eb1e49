#pragma once
// The last spline cut: the user picks curves of the last in the view; when
// the form is closed with OK (or rebuilt while hidden) a chain of curve
// operations runs on the picked ones (rename, type, parameter, smoothing,
// reversing, simplifying, surface polylines), the last's top part may be
// cut off, the mesh may be cut along the picked curves when they form one
// closed loop, and the picked or all curves may be deleted. Reversing also
// runs while the form is open.

#include <cstdint>
#include <string>
#include <vector>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPBNumEdit;
class TSysModel;

class TOLastSplineCutFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastSplineCutFeatureForm, TOFeatureForm)

 public:
  explicit TOLastSplineCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOLastSplineCutFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  // The output back to the input, then the base cancel.
  void BtnCancelClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t /*mode*/) override {}

  // The output curve nearest to the ray is picked, or unpicked when it was.
  void PickAtRay(const TVector3f& origin, const TVector3f& direction);
  void btnAllClick();     // NOLINT(readability-identifier-naming)
  void btnClearClick();   // NOLINT(readability-identifier-naming)
  void btnDeleteClick();  // NOLINT(readability-identifier-naming)

  // Every curve without a name gets "Unnamed " and a counter from 1; then,
  // while a curve has a later one of the same name, the first such curve
  // gets "_" appended.
  static void NameUnnamedCurves(TSysModel& model);
  void ShowPickedList();
  void MarkPickedCurves();

  // The picked curves' names, in picking order (stored in the tree file).
  std::vector<std::string> PickedNames;

  QListWidget* ListBoxSplines = nullptr;
  QPushButton* btnAll = nullptr;     // NOLINT(readability-identifier-naming)
  QPushButton* btnClear = nullptr;   // NOLINT(readability-identifier-naming)
  QPushButton* btnDelete = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxRename = nullptr;  // NOLINT(readability-identifier-naming)
  QLineEdit* EditSplineName = nullptr;
  QCheckBox* chboxChangeSplineType = nullptr;       // NOLINT(readability-identifier-naming)
  QComboBox* comboboxSplineType = nullptr;          // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSetSplineParameter = nullptr;     // NOLINT(readability-identifier-naming)
  TPBNumEdit* editSplineParameter = nullptr;        // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSmooth = nullptr;                 // NOLINT(readability-identifier-naming)
  TPBNumEdit* editSmoothParameter = nullptr;        // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSwapSplineDirections = nullptr;   // NOLINT(readability-identifier-naming)
  QCheckBox* chboxSimplify = nullptr;               // NOLINT(readability-identifier-naming)
  TPBNumEdit* editSimplifySmoothness = nullptr;     // NOLINT(readability-identifier-naming)
  TPBNumEdit* editMaxPointDistance = nullptr;       // NOLINT(readability-identifier-naming)
  QCheckBox* chboxConvertToPolylines = nullptr;     // NOLINT(readability-identifier-naming)
  QCheckBox* chboxCutLastTopPart = nullptr;         // NOLINT(readability-identifier-naming)
  QCheckBox* chboxLastTopPartHasBeenCut = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxCutFacetModel = nullptr;          // NOLINT(readability-identifier-naming)
  QCheckBox* chboxDeleteSplines = nullptr;          // NOLINT(readability-identifier-naming)
  QCheckBox* chboxDeleteAllSplines = nullptr;       // NOLINT(readability-identifier-naming)

  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;

 protected:
  void FormShow() override;

 private:
  void Operate(TSysModel& output);
  void EnableEdits();
  bool FOkPressed = false;
};

// Makes the form known to the document's factory and its record (kind
// afOLastSplineCut) to the tree file.
void RegisterLastSplineCutForm();
