#pragma once
// The remove-self-intersections operation form (two feature kinds share
// it): the mesh flowing through its place in the tree is cut where it
// passes through itself. "&Show" in place of Apply counts and draws the
// crossings without changing anything; "Debug step" walks the search one
// facet at a time.

#include <string>

#include "editing/ORemoveSelfIntersectOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class QPushButton;
class TPBNumEdit;
class TPBSuperSpin;

class TORemoveSelfIntersectFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TORemoveSelfIntersectFeatureForm, TOFeatureForm)

 public:
  explicit TORemoveSelfIntersectFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                            QWidget* window = nullptr);
  ~TORemoveSelfIntersectFeatureForm() override;

  void Rebuild() override;
  // "&Show": no rebuild, only the search.
  void BtnApplyClick() override;
  void DebugStepClick();
  void OpenGLDraw(int32_t mode) override;

  TORemoveSelfIntersectOperation& Operation() { return FOperation; }

  QCheckBox* CheckBox_watertight = nullptr;      // NOLINT(readability-identifier-naming)
  TPBSuperSpin* PBSuperSpin_PipeSize = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* CheckBox_DrawCube = nullptr;        // NOLINT(readability-identifier-naming)
  QLabel* Label_SelfIntCount = nullptr;          // NOLINT(readability-identifier-naming)
  TPBNumEdit* PBNumEdit_count = nullptr;         // NOLINT(readability-identifier-naming)
  QPushButton* DebugStep = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TORemoveSelfIntersectOperation FOperation;
};

// Makes the form known to the document's factory. Its kinds have no code
// in the tree file: they keep records of the program's own there.
void RegisterRemoveSelfIntersectForm();
