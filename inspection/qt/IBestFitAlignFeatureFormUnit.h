#pragma once
// The best-fit alignment: the linked model (or its selected part) fitted
// by iterative closest points onto a reference model node's model,
// starting from where the previous sibling alignment placed it. While the
// form shows, it draws its working copy of the model in place of the model
// node.

#include <memory>

#include "inspection/qt/IAlignFeatureFormUnit.h"

class QCheckBox;
class QGroupBox;
class TAlignmentModelRegistration;
class TPBSpinEdit;
class TPBSuperSpin;
class TvoSelectionHandlerComponentA;

class TIBestFitAlignFeatureForm : public TIAlignFeatureForm {
  Q_OBJECT
  WB_CLASS(TIBestFitAlignFeatureForm, TIAlignFeatureForm)

 public:
  explicit TIBestFitAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TIBestFitAlignFeatureForm() override;

  // The reference model node's feature; null until linked.
  TObject* RefFacetModelFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIBestFitAlignFeatureForm>& p) {
    WB_FIELD(RefFacetModelFeatureForm_SAVELINK);
  }

  // The reference model node's item while it is in the document.
  TFeatureTreeItem* ReferenceItem() const;

  void Rebuild() override;
  // A model node becomes the reference; other items are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t mode) override;

  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA2 = nullptr;  // NOLINT(readability-identifier-naming)
  QGroupBox* GroupBoxSettings = nullptr;
  TPBSuperSpin* SpinEditModelOffset = nullptr;
  TPBSuperSpin* SpinEditErrorThreshold = nullptr;
  TPBSpinEdit* SpinEditMaxIterations = nullptr;
  QCheckBox* CheckBoxRemoveSelection = nullptr;
  // Made by the form from the installed registration; null without one.
  std::unique_ptr<TAlignmentModelRegistration> ICPRegistrationOperation1;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowLinkedNode(bool shown);
};

void RegisterBestFitAlignForm();
