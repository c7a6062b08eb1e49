#pragma once
// The base of the operation forms of the older design, which are the
// feature. An operation reads the model node above it and writes the one
// below; while the form shows, its output starts as a copy of its input, so
// the preview never builds on itself. The second and later operations of a
// segment have no input of their own: the form then keeps a private copy of
// the output as it stood, freed when the form hides.

#include <functional>
#include <memory>

#include "features/qt/FeatureFormUnit.h"

class QCheckBox;
class QGroupBox;
class TSysModel;

class TOFeatureForm : public TFeatureForm, public IOperationFormModels {
  Q_OBJECT
  WB_CLASS(TOFeatureForm, TFeatureForm)

 public:
  explicit TOFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOFeatureForm() override;

  // The document's model flow; a private input copy stays until the form
  // hides.
  void AssignFormModels(TSysModel* input, TSysModel* output) override;
  TSysModel* GetInputModel() const { return FInputModel; }
  TSysModel* GetOutputModel() const { return FOutputModel; }
  bool OwnsInput() const { return FOwnsInput; }

  // Unless FKeepRebuildState, the framework's end of a rebuild; the output's
  // render data are stale in every case.
  void EndRebuild(uint8_t mode) override;

  void AcceptForm() override { BtnOKClick(); }
  void CancelForm() override { BtnCancelClick(); }
  // With Apply enabled, rebuilds with the user interface locked; then hides
  // and, when the rebuild succeeded, rebuilds the dependants.
  virtual void BtnOKClick();
  // A failed rebuild leaves the state rsRebuilding.
  virtual void BtnApplyClick();
  virtual void BtnCancelClick();

  bool GetKeyFeature() const { return FKeyFeature; }
  // The operation gets (or loses) a model node of its own in the document.
  void SetKeyFeature(bool value);
  bool GetShowGauge() const { return FShowGauge; }
  void SetShowGauge(bool value);
  bool GetOnlySelected() const { return FOnlySelected; }
  void SetOnlySelected(bool value);
  void ChBoxKeyFeatureClick();

  static void DeclareProperties(TPropertyTable<TOFeatureForm>& p);

  QWidget* PanelGeneral = nullptr;
  QGroupBox* GroupGeneral = nullptr;
  QCheckBox* ChBoxKeyFeature = nullptr;
  QCheckBox* ChBoxShowGauge = nullptr;
  QCheckBox* ChBoxOnlySelected = nullptr;

  // Set by concrete forms that end their rebuild themselves.
  bool FKeepRebuildState = false;
  bool FSavedRendererEnabled = false;
  // After OK.
  std::function<void()> OnEditorClosed;

 protected:
  void FormShow() override;
  void FormHide() override;

  TSysModel* FInputModel = nullptr;
  TSysModel* FOutputModel = nullptr;
  bool FOwnsInput = false;

 private:
  void FreePrivateInput();

  std::unique_ptr<TSysModel> FPrivateInput;
  bool FKeyFeature = false;
  bool FShowGauge = true;
  bool FOnlySelected = false;
};
