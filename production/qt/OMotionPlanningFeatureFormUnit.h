#pragma once
// The motion-planning form: an operation feature of the older design whose
// form is the feature. It plans an adaptive scan of a prescanned model with
// the scanner's motion planner, which it owns, and lets the user browse each
// planned hole and each candidate configuration of it, look through any
// camera or laser of the scanner at any axis position, and count the pixels
// of a hole that a camera sees while a laser lights it. The plan lives in
// the planner; the output is the model the planner worked on (the input
// with the turntable's centre column removed, meshed and its bottom cut).

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TkuEvalOcclusion;
class TkuMotion;
class TkuMotionPlanningComponentA;
class TPBNumEdit;
class TPBSpinEdit;

class TOMotionPlanningFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOMotionPlanningFeatureForm, TOFeatureForm)

 public:
  explicit TOMotionPlanningFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOMotionPlanningFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t pass) override;
  void BtnApplyClick() override;

  // Hole browsing (both spin edits of the settings page).
  void EditPlaneNumberChange();
  void RadioButtonCamViewClick();
  // The camera-views combo and the three object spin edits.
  void ComboBoxCameraViewChange();
  void UpdateVisCalc();
  // The path-planning and the scanner-type combos.
  void ComboBoxPathPanningChange();
  void ButtonSaveParsClick();
  void Button_SelectOutputFileClick();
  void TC1Change(int index);

  // The planner's report, one line per list entry, into FileName.
  void SaveReport(const std::string& fileName);
  // Loads a calibration into the planner (raises when it cannot) and shows
  // its name.
  void LoadCalibrationFile(const std::string& fileName);

  TkuMotionPlanningComponentA& Planner() { return *FPlanner; }
  bool GetFullRebuild() const { return FFullRebuild; }
  // The text file that every rebuild writes the plan's report to.
  static std::string DiagnosticLogFile();
  // The axis position the view's object transform was last placed at.
  const TScanAxisPosition& Placement() const { return FPlacement; }

  // Settings.
  TPBSpinEdit* EditPlaneNumber = nullptr;
  TPBSpinEdit* PBSpinEval = nullptr;
  QRadioButton* RadioButtonCamView = nullptr;
  QRadioButton* RadioButtonLaserView = nullptr;
  QLabel* LabelLength = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* LabelOptSwing = nullptr;
  QLabel* LabelStartLinear = nullptr;
  QLabel* LabelProjArea = nullptr;
  QLabel* LabelLaserProjArea = nullptr;
  QLabel* LabelMaxAngle = nullptr;
  QLabel* LabelInitRank = nullptr;
  QLabel* LabelCompTime = nullptr;
  QLabel* LabelOptCriterion = nullptr;
  QLabel* LabelOptValue = nullptr;
  QLabel* LabelScanTime = nullptr;
  QPushButton* ButtonSavePars = nullptr;
  // Camera views.
  QWidget* PanelCameraViews = nullptr;
  QComboBox* ComboBoxCameraView = nullptr;
  TPBSpinEdit* SpinEditObjectRotation = nullptr;
  TPBSpinEdit* SpinEditObjectTranslation = nullptr;
  TPBSpinEdit* SpinEditObjectSwing = nullptr;
  TPBSpinEdit* SpinEditVisHole = nullptr;
  TPBSpinEdit* SpinEditVisCamera = nullptr;
  TPBSpinEdit* SpinEditVisLaser = nullptr;
  QLabel* LabelTotalPixelsCamera = nullptr;
  QLabel* LabelVisiblePixelsCamera = nullptr;
  QLabel* LabelLaserPixelsCamera = nullptr;
  QLabel* LabelTotalPixelsLaser = nullptr;
  QLabel* LabelVisiblePixelsLaser = nullptr;
  // General.
  QCheckBox* EditShowPlane = nullptr;
  QComboBox* ComboBoxHandleLargestHole = nullptr;
  QComboBox* ComboBoxPathPanning = nullptr;
  QComboBox* ComboBoxScannerType = nullptr;
  TPBNumEdit* EditStartAngle = nullptr;
  QCheckBox* CheckBoxSplitHoles = nullptr;
  QCheckBox* CheckBox_SubScansAlignment = nullptr;
  QCheckBox* CheckBoxSkipBottomHoles = nullptr;
  TPBNumEdit* PBEditBottomHoleNormalThresh = nullptr;
  QCheckBox* CheckBoxCheckVisibilityForRotCentre = nullptr;
  QLineEdit* EditCalibrationFile = nullptr;
  QPushButton* Button_SelectOutputFile = nullptr;

 protected:
  void FormShow() override;

 private:
  const TkuMotion* CurrentHole() const;
  const TkuEvalOcclusion* CurrentCandidate() const;
  void FillResultLabels();
  // Looks through the first camera (or laser) the current candidate uses
  // and places the object for its axis position.
  void SetViewForCandidate();
  // The view looks through camera I (or from laser I) of the calibration;
  // nothing for one the calibration lacks.
  void LookThrough(bool camera, int32_t i);
  void PlaceObject(const TScanAxisPosition& at);
  // Whether the loop is still one of the output's boundary loops (a model
  // assigned since the plan leaves the motions' loops dangling).
  bool LoopAlive(const void* loop) const;

  std::unique_ptr<TkuMotionPlanningComponentA> FPlanner;
  bool FFullRebuild = false;
  TScanAxisPosition FPlacement{};
};

// Makes the form known to the document's factory and its record (kind
// afOMotionPlanning) to the tree file.
void RegisterMotionPlanningForm();
