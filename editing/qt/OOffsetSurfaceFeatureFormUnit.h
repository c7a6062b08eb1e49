#pragma once
// The offset-surface operation form: the model that flows through its place
// in the tree becomes a surface offset along its normals, by the type chosen
// (see editing/OOffsetSurfaceOperationUnit.h). After a template-based offset
// the result is coloured by its distance to the input and a colour scale
// stands to the right of the view.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/OOffsetSurfaceOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class TColorMapForm;
class TPBNumEdit;
class TPBSuperSpin;

class TOOffsetSurfaceFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOOffsetSurfaceFeatureForm, TOFeatureForm)

 public:
  explicit TOOffsetSurfaceFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOOffsetSurfaceFeatureForm() override;

  void Rebuild() override;
  void FormShow() override;
  void FormHide() override;
  TOffsetSurfaceSettings Settings() const;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateLanguage() override;

  void ComboBoxTypeChange();
  void ChBoxAutoCalcReductionRadiusClick();
  void ChBoxPostSmoothingClick();
  // Present only while the form is shown.
  TColorMapForm* ColorScale() const { return FColorScale.get(); }

  QComboBox* ComboBoxType = nullptr;
  QGroupBox* GroupBoxNormal = nullptr;
  TPBNumEdit* EditOffset = nullptr;
  QCheckBox* ChBoxCleanBadTriangles = nullptr;
  QGroupBox* GroupBoxTemplate = nullptr;
  QComboBox* ComboBoxTemplate = nullptr;
  QCheckBox* ChBoxMirror = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QCheckBox* ChBoxAutoCalcReductionRadius = nullptr;
  TPBNumEdit* EditReductionRadius = nullptr;
  QCheckBox* ChBoxPostCloseHoles = nullptr;
  QCheckBox* ChBoxPostSmoothing = nullptr;
  TPBNumEdit* EditPostSmoothingAccuracy = nullptr;
  QCheckBox* ChBoxReduce = nullptr;
  TPBSuperSpin* EditReduce = nullptr;

  // Stored with the tree; the rebuild does not read the template entries.
  std::string Template_SAVE = "[NONE]";  // NOLINT(readability-identifier-naming)
  int32_t TemplateID_SAVE = -1;          // NOLINT(readability-identifier-naming)
  std::string EKSkinFileName_SAVE;       // NOLINT(readability-identifier-naming)
  int32_t EKSkinFacets_SAVE = 0;         // NOLINT(readability-identifier-naming)
  bool ManualReg_SAVE = false;           // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOOffsetSurfaceFeatureForm>& p) {
    WB_FIELD(Template_SAVE);
    WB_FIELD(TemplateID_SAVE);
    WB_FIELD(EKSkinFileName_SAVE);
    WB_FIELD(EKSkinFacets_SAVE);
    WB_FIELD(ManualReg_SAVE);
  }

  // The template registration of the last automatic run (or as read).
  TMatrix4x4f CurrentRegistration;
  TMatrix4x4f SavedRegistration;

 private:
  void ColourDisplay(bool on);

  TOOffsetSurfaceOperation FOperation;
  std::unique_ptr<TColorMapForm> FColorScale;
};

// Makes the form known to the document's factory and its record (kind
// afOOffsetFa) to the tree file.
void RegisterOffsetSurfaceForm();
