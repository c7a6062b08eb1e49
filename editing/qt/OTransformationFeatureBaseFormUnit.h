#pragma once
// The editors of the transformation feature (translation and rotation, each
// group with a Reset) and of the scale feature (three factors, optionally
// grouped into one).

#include <initializer_list>
#include <memory>

#include "features/FeatureEditor.h"
#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TFeatureEditorForm;
class TFloatEdit;
class TOScaleFeature;
class TOTransformationFeature;
class TPBNumEdit;
class TvoGroup;

// A row of Grid: Caption's label, then Edit (named Name); for the editors of
// this folder.
TPBNumEdit* AddNumEditRow(QWidget* parent, QGridLayout& grid, int row, const char* name, const char* caption,
                          const char* labelName);

// The client of Form follows its groups' heights.
void FitEditorToGroups(QWidget* client, QWidget* form);

// A change by the user to one of the edits or boxes enables Apply; what the
// form writes while it loads its settings does not.
void EnableApplyOnChange(TFeatureEditorForm* form, std::initializer_list<TFloatEdit*> edits,
                         std::initializer_list<QCheckBox*> boxes = {});

// Makes the editor TForm known under its class name.
template <class TForm>
void RegisterEditingEditor(const char* className) {
  RegisterFeatureEditorClass(className, [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TForm>(document);
  });
}

class TOTransformationFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTransformationFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void ResetTransButtonClick();
  void ResetRotButtonClick();
  void GroupTransCollapse();

  TvoGroup* GroupTrans = nullptr;
  TvoGroup* GroupRot = nullptr;
  TPBNumEdit* EditTransX = nullptr;
  TPBNumEdit* editTransY = nullptr;
  TPBNumEdit* editTransZ = nullptr;
  TPBNumEdit* editRotX = nullptr;
  TPBNumEdit* editRotY = nullptr;
  TPBNumEdit* editRotZ = nullptr;
  QPushButton* ResetTransButton = nullptr;
  QPushButton* ResetRotButton = nullptr;

 protected:
  // Theme on the first show, the inherited show, then a rebuild at once.
  void FormShow() override;

 private:
  TOTransformationFeature* Feature() const;
};

class TOScaleFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOScaleFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // Grouped, Y and Z follow X and cannot be edited.
  void TntCheckBoxGroupClick();
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBNumEditScaleX = nullptr;
  TPBNumEdit* PBNumEditScaleY = nullptr;
  TPBNumEdit* PBNumEditScaleZ = nullptr;
  QCheckBox* TntCheckBoxGroup = nullptr;

 protected:
  void FormShow() override;

 private:
  TOScaleFeature* Feature() const;
};

// The editor registry's classes of the two editors.
void RegisterTransformationEditors();
