#pragma once
// The simple-operation form: an operation feature of the older design whose
// form is the feature, offering one utility operation from a list
// (ComboBoxOperation). The chosen operation runs on the output model, which
// every rebuild first restores from the input, whenever the feature
// rebuilds. Each operation's parameters sit on its own page of the settings
// panel's page control; the controls are the stored parameters.
//
// The scanning workflow's post-processing uses "Align subscans" and "Check
// Occlusion"; the skin hands their components the scan's calibration. The
// other operations of the list are not part of this build: choosing one
// makes the rebuild fail with a message that says so, except for those
// whose rebuild leaves the model as it came.

#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TPBNumEdit;
class TPBSuperSpin;
class TewSubscanAlignmentComponentA;
class TkuCalibrationComponentA;
class TocCheckOcclusionComponentA;

class TOSimpleOperationFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSimpleOperationFeatureForm, TOFeatureForm)

 public:
  explicit TOSimpleOperationFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOSimpleOperationFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Shows the page of the chosen operation; hides the page control for an
  // operation without one.
  void ComboBoxOperationChange();
  // Writes the chosen file into the calibration edit of the chosen
  // operation ("Align subscans" or "Check Occlusion").
  void ButtonCalibrationFileBrowseClick();
  // The calibration file edits only with "Axis based alignment".
  void ActivateCalibrationFileStuff();
  // "Points per subscan" only without "All points".
  void ActivateNumberOfPoints();

  // The calibration the scanning workflow hands over for the alignment and
  // the occlusion check; not owned. Null: each reads its calibration file.
  void SetCalibration(TkuCalibrationComponentA* calibration);
  TewSubscanAlignmentComponentA& SubscanAlignment() { return *FSubscanAlignment; }
  TocCheckOcclusionComponentA& OcclusionCheck() { return *FOcclusionCheck; }
  // The caption of the chosen operation.
  std::string OperationCaption() const;

  QComboBox* ComboBoxOperation = nullptr;
  QTabWidget* PageControl = nullptr;
  // Page "45", Align subscans.
  TPBSuperSpin* PBMaxIterations = nullptr;
  QLabel* LabelPointsPerSubscan = nullptr;
  TPBSuperSpin* PBPointsPerSubscan = nullptr;
  QCheckBox* ChBoxAllPoints = nullptr;
  TPBSuperSpin* PBCutOff = nullptr;
  QCheckBox* ChBoxStereoPoints = nullptr;
  QCheckBox* ChBoxAxisBased = nullptr;
  QLabel* LabelCalibrationFile = nullptr;
  QLineEdit* EditCalibrationFile = nullptr;
  QPushButton* ButtonCalibrationFileBrowse = nullptr;
  // Page "50", Check Occlusion.
  TPBSuperSpin* PBLaserHalfWidth = nullptr;
  QLineEdit* EditCalibFileOcclusion = nullptr;
  QPushButton* ButtonCalibFileOcclusionBrowse = nullptr;
  TPBSuperSpin* PBNumOfGoodVeInFa = nullptr;
  TPBSuperSpin* PBInitStep = nullptr;
  TPBSuperSpin* PBIterations = nullptr;
  TPBSuperSpin* PBSteps = nullptr;
  TPBSuperSpin* PBDotProdThresh = nullptr;

 protected:
  void FormShow() override;

 private:
  void AlignSubscans(TSysModel& output, TGauge* gauge);
  void CheckOcclusion(TSysModel& output, TGauge* gauge);

  std::unique_ptr<TewSubscanAlignmentComponentA> FSubscanAlignment;
  std::unique_ptr<TocCheckOcclusionComponentA> FOcclusionCheck;
};

// Makes the form known to the document's factory and its record (kind
// afOSimpleOperation) to the tree file.
void RegisterSimpleOperationForm();
