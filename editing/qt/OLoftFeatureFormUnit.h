#pragma once
// The loft operation form: the feature that bridges the gap between two
// open rims of the model flowing through its place in the tree, with the
// spline loft or the Hermite surface. On the tab "Ref. models" up to two
// model nodes dropped on it (an ear, then a faceplate) steer the loft.

#include <cstdint>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OLoftOperationUnit.h"
#include "editing/OperationFormLinksUnit.h"
#include "features/HearingShellFormServicesUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TFeatureTreeItem;
class TPBNumEdit;
class TPBSpinEdit;
class TTreeFileReadContext;

class TOLoftFeatureForm : public TOFeatureForm, public IHearingShellLoft {
  Q_OBJECT
  WB_CLASS(TOLoftFeatureForm, TOFeatureForm)

 public:
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabReference };

  explicit TOLoftFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOLoftFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // A model node, on the tab "Ref. models" or while the form is hidden,
  // becomes the first and then the second reference; a third is ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // The opaque pass draws with face culling off and lighting on.
  void OpenGLDraw(int32_t mode) override;
  void TC1Change(int index);
  void BtnClearClick();
  void ComboBoxLoftTypeChange();
  void ChBoxEquidistantBoundaryClick();
  void ChBoxPostProcessClick();
  void ChBoxAutoMinLengthClick();
  void ChBoxRefineDecimateClick();
  void EditTopWeightTrackBarChange();
  void EditBottomWeightTrackBarChange();

  TLoftSettings Settings() const;
  // IHearingShellLoft: ChBoxOptimize, and the outcome of the loft type's
  // component.
  void SetOptimizeLoft(bool value) override;
  bool GetOptimizeLoft() const override;
  bool GetBoundaryPointsAboveFaceplate() const override;
  TOLoftOperation& Operation() { return FOperation; }
  float WeightFactorTop() const { return FWeightTop; }
  float WeightFactorBottom() const { return FWeightBottom; }

  // The references while their items are still in the tree; nil otherwise.
  TFeatureTreeItem* FirstReferenceItem() const;
  TFeatureTreeItem* SecondReferenceItem() const;

  // The tree file's stored references, parked until the whole tree is read.
  int32_t ParkedFirstReference = 0;
  int32_t ParkedSecondReference = 0;
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  QComboBox* ComboBoxLoftType = nullptr;
  QGroupBox* GroupBoxLoftParameters = nullptr;
  QCheckBox* ChBoxEquidistantBoundary = nullptr;
  TPBNumEdit* EditOffSetEquidistant = nullptr;
  TPBNumEdit* EditOffSetMin = nullptr;
  TPBNumEdit* EditOffSetMax = nullptr;
  TPBNumEdit* EditOffsetFactorBoundary = nullptr;
  TPBNumEdit* EditOffsetFactorMiddle = nullptr;
  QSlider* EditTopWeightTrackBar = nullptr;
  QSlider* EditBottomWeightTrackBar = nullptr;
  TPBSpinEdit* EditSubDivisions = nullptr;
  TPBSpinEdit* EditHermiteSubDivisions = nullptr;
  QCheckBox* ChBoxPostProcess = nullptr;
  QCheckBox* ChBoxAutoMinLength = nullptr;
  TPBNumEdit* EditMinLoftEdgeLength = nullptr;
  QCheckBox* ChBoxRefineDecimate = nullptr;
  TPBSpinEdit* EditDecimateRefine = nullptr;
  TPBSpinEdit* EditDecimatePercentage = nullptr;
  TPBSpinEdit* EditExtendSelection = nullptr;
  QCheckBox* ChBoxSwapEdges = nullptr;
  QGroupBox* GroupBoxSmooth = nullptr;
  QCheckBox* ChBoxSmooth = nullptr;
  TPBSpinEdit* EditIterations = nullptr;
  TPBNumEdit* EditLevel = nullptr;
  QCheckBox* ChBoxCloseHole = nullptr;
  TPBSpinEdit* EditAverage1 = nullptr;
  TPBSpinEdit* EditAverage2 = nullptr;
  QWidget* PanelReference = nullptr;
  QCheckBox* ChBoxOptimize = nullptr;
  QCheckBox* ChBoxOptimizeFacePlate = nullptr;
  QListWidget* ListBoxRefModel = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;

 private:
  QLabel* LabelOf(const QWidget* control) const;
  // In the hearing-shell edition, the skin's intersection cut; null
  // elsewhere or when the skin's tree has none.
  IHearingShellStepVentCut* SkinStepVentCut() const;

  TOLoftOperation FOperation;
  TFormLink FFirstReference;
  TFormLink FSecondReference;
  float FWeightTop = 2.0f;
  float FWeightBottom = 2.0f;
};

// Makes the form known to the document's factory and its record (kind
// afOLoft) to the tree file.
void RegisterLoftForm();
