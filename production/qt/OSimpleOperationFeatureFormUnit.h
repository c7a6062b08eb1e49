#pragma once
// The simple-operation form: an operation feature of the older design whose
// form is the feature, offering one utility operation from a list
// (ComboBoxOperation). The chosen operation runs on the output model, which
// every rebuild first restores from the input, whenever the feature
// rebuilds. Each operation's parameters sit on its own page of the settings
// panel's page control; the controls are the stored parameters.
//
// The scanning workflow's post-processing uses "Align subscans" and "Check
// Occlusion"; the skin hands their components the scan's calibration.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"
#include "production/OSimpleOperationScanToolsUnit.h"

class QComboBox;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabWidget;
class TOperationComponent;
class TTextureHandler;
class TSFileFeatureForm;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;
class TRadioGroup;
class TewSubscanAlignmentComponentA;
class TkuCalibrationComponentA;
class TkuClosePlanarHoleComponentA;
class TocCheckOcclusionComponentA;
class TvoCreateSafety2DContourComponentA;
class TvoGeneratePrinterSupportsComponentA;
class TwyPlaneCutComponentA;
class TwyRemoveSliversComponentA;
class TwySwapEdgeComponentA;
struct TMotionProgramPath;

class TOSimpleOperationFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSimpleOperationFeatureForm, TOFeatureForm)

 public:
  explicit TOSimpleOperationFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOSimpleOperationFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t mode) override;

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

  // Page "6": the safety contour of a new rebuild written as DXF to the
  // chosen file (the dialog's answer given for a test).
  void BtnCreateSafetyContourSaveDXFClick();
  void SaveSafetyContourDXF(const std::string& fileName);
  void EditPrinterSupportAngleChange();
  void BtnInspectDMCFileBrowseClick();
  void PBSpinEditScanSplineIndexChange();
  // Pages "26" and "27": Reset makes a step component on the restored
  // output; Step advances it one step (nothing, said in the status, before
  // the first Reset and after a rebuild, which drops the step components).
  void BtnRemoveSliversResetClick();
  void BtnRemveSliversStepClick();
  void BtnSwapEdgesResetClick();
  void BtnSwapEdgesStepClick();
  // Page "28": the batch over the folder of a chosen file.
  void BtnRepairModelsBrowseClick();
  void RepairModels(const std::string& folder);
  // Page "29": which camera list was entered last, shown in colour.
  void ListBoxDotPlateCamEnter(int camera);
  void ListBoxDotPlateCamExit(int camera);
  // Page "57": the vector edits with "Draw vector", the radius with "Draw
  // ball".
  void CheckBoxDrawVectorClick();
  void CheckBoxDrawBallClick();

  // The scanner service tools (OSimpleOperationScanUnit.cpp). Page "46":
  // the shown subscan and scan line, also after a change of either spin
  // edit; the scan-line display of the labels of pages "49", "50" and "53";
  // page "55": the dot-plate comparison, also after a change of the image.
  void ExtractSubscanScanLine();
  void TntLabel11Click();
  void CompareDotplatePointSets();
  void PBImageChange();
  // The calibration the scanner calibration tools work with and show.
  TkuCalibrationComponentA& Calibration();
  const std::vector<TSimpleOpArrowPair>& ArrowPairs() const { return FArrowPairs; }
  // The models picked for the dot-plate cameras (29), the point cloud edit
  // (37), the dot-plate comparison (64) and the second scan of the lags
  // (23, 24); nil when none.
  TSysModel* DotPlateModel(int camera) const;
  TSysModel* PointCloudReference() const;
  TSysModel* DotplateReference() const;
  TSysModel* LagSecondScan() const;

  // The view, texture and transform tools (OSimpleOperationViewUnit.cpp).
  // Page "33": the background picture's file and its transparency; "34":
  // the picked transforms emptied; "39": the face scanner's picture file;
  // "56": the typed matrix read (also by a rebuild after a change); "57":
  // the marker's coordinates read and its colour chosen.
  void btnBrowseBackgroundImageClick();
  void ScrollBarTransparencyChange();
  void ButtonClearTransformationsClick();
  void ButtonOsmarBrowseClick();
  void ButtonReadTransformMatrixClick();
  void MemoTransformMatrixChange();
  void ButtonDrawSimpleVectorColourClick();
  void ButtonDrawSimpleVectorClick();
  // Operation 61's worker: the merge preparation against the picked second
  // impression.
  void MergeImpressions();
  // The background picture (RGBA, bottom row first) and its size.
  const std::vector<uint8_t>& BackgroundPicture() const { return FBackground; }
  int32_t BackgroundWidth() const { return FBackgroundWidth; }
  int32_t BackgroundHeight() const { return FBackgroundHeight; }
  const TMatrix4x4f& TypedMatrix() const { return FTypedMatrix; }
  bool TypedMatrixValid() const { return FTypedMatrixValid; }
  bool TypedMatrixRead() const { return FTypedMatrixRead; }
  bool MarkerValid() const { return FMarkerValid; }
  const TVector3f& MarkerPoint() const { return FMarkerPoint; }
  const TVector3f& MarkerDirection() const { return FMarkerDirection; }
  TColor VectorColour() const { return FVectorColour; }
  int32_t LinkedTransformCount() const { return static_cast<int32_t>(FLinkedTransforms.size()); }
  TSysModel* SecondImpression() const;

  TwyRemoveSliversComponentA* SliverStepper() const { return FSliverStepper.get(); }
  TwySwapEdgeComponentA* SwapStepper() const { return FSwapStepper.get(); }
  const TMotionProgramPath* DMCInspection() const { return FDMCInspection.get(); }
  TvoGeneratePrinterSupportsComponentA& PrinterSupports() { return *FPrinterSupports; }
  TvoCreateSafety2DContourComponentA& SafetyContour() { return *FSafetyContour; }
  // The file feature picked for the z3 conversion; nil when none.
  TFeatureTreeItem* FileLoadItem() const;
  // The messages of operations that show one (volume, spline lengths).
  std::vector<std::string> ShownMessages;

  // The verify-DMC edition's panel (edition 14): the two Browse buttons
  // and Update, which loads the milling geometry (else "default.stl" of the
  // program folder) into the skin's file feature, applies it and then this
  // form.
  void BtnDMCVerifyBrowse1Click();
  void BtnDMCVerifyBrowse2Click();
  void BtnSkinDMCVerifyUpdateClick();
  // The file feature of the verify-DMC skin, installed by that skin; empty:
  // Update applies this form alone.
  std::function<TSFileFeatureForm*()> SkinFileFeature;
  static constexpr int32_t kDMCVerifyEdition = 14;

  QWidget* PanelSkinDMCVerify = nullptr;
  QLineEdit* EditSkinDMCVerifyFileName = nullptr;
  QLineEdit* EditSkinDMCVerifyGeometryFileName = nullptr;
  QPushButton* BtnDMCVerifyBrowse1 = nullptr;
  QPushButton* BtnDMCVerifyBrowse2 = nullptr;
  QPushButton* BtnSkinDMCVerifyUpdate = nullptr;

  QComboBox* ComboBoxOperation = nullptr;
  QTabWidget* PageControl = nullptr;
  // Page "4".
  TPBSuperSpin* EditSplitLongEdgesMaxDist = nullptr;
  TPBSuperSpin* EditSplitLongEdgesMaxNormalChange = nullptr;
  // Page "5".
  QListWidget* ListBoxFileLoad = nullptr;
  // Page "6".
  TPBSuperSpin* EditCreateSafetyContourMinRadius = nullptr;
  QCheckBox* ChBoxSafetyContourCenterBox = nullptr;
  QPushButton* BtnCreateSafetyContourSaveDXF = nullptr;
  // Page "7".
  TPBNumEdit* EditOX = nullptr;
  TPBNumEdit* EditOY = nullptr;
  TPBNumEdit* EditOZ = nullptr;
  TPBNumEdit* EditDX = nullptr;
  TPBNumEdit* EditDY = nullptr;
  TPBNumEdit* EditDZ = nullptr;
  // Page "8".
  TPBSuperSpin* EditPrinterSupportAngle = nullptr;
  // Page "9,22,23,24".
  TPBNumEdit* EditMaxDist2Plane = nullptr;
  QRadioButton* RadioPlaneColour = nullptr;
  QRadioButton* RadioErrorColour = nullptr;
  QCheckBox* CheckBoxOutputOptPts = nullptr;
  QCheckBox* CheckBoxOutputRefPts = nullptr;
  QLabel* LabelMeanError = nullptr;
  QLabel* LabelNoScans = nullptr;
  QCheckBox* CheckBoxLagTwoScans = nullptr;
  QListWidget* ListBoxLagSecondScan = nullptr;
  TPBNumEdit* EditLagVelocity1 = nullptr;
  TPBNumEdit* EditLagVelocity2 = nullptr;
  // Page "10".
  QLineEdit* EditInspectDMCFile = nullptr;
  QPushButton* BtnInspectDMCFileBrowse = nullptr;
  // Page "11".
  QComboBox* ComboBoxSimplePlaneCutAxis = nullptr;
  TPBNumEdit* EditSimplePlaneCutOffset = nullptr;
  QCheckBox* ChBoxSimplePlaneCutSwap = nullptr;
  // Page "13".
  TPBNumEdit* editSliceDistance = nullptr;
  TPBNumEdit* editPointsPerSlice = nullptr;
  TPBNumEdit* editHeelAreaSize = nullptr;
  TPBNumEdit* editSliceDistanceHeel = nullptr;
  // Page "14".
  QLineEdit* EditAngle = nullptr;
  QLineEdit* EditWidth = nullptr;
  QLineEdit* EditBorder = nullptr;
  // Page "16".
  TPBSuperSpin* PBSuperSpinScanSplineParameter = nullptr;
  QComboBox* ComboBoxScanSplineType = nullptr;
  TPBSpinEdit* PBSpinEditScanSplineIndex = nullptr;
  // Page "17".
  TPBNumEdit* editCorvaneMaxError = nullptr;
  // Page "26".
  TPBSuperSpin* EditRemoveSliversIterations = nullptr;
  TPBSuperSpin* EditRemoveSliversMaxOneFacetAngle = nullptr;
  TPBSuperSpin* EditRemoveSliversMaxNormalChange = nullptr;
  TPBSuperSpin* EditRemoveSliversMaxTwoFacetAngle = nullptr;
  QPushButton* BtnRemoveSliversReset = nullptr;
  QPushButton* BtnRemoveSliversStep = nullptr;
  QLabel* LabelRemoveSliversStatus = nullptr;
  // Page "27".
  TPBSuperSpin* EditSwapEdgesMaxNormalChange = nullptr;
  QPushButton* BtnSwapEdgesReset = nullptr;
  QPushButton* BtnSwapEdgesStep = nullptr;
  QLabel* LabelSwapEdgesStatus = nullptr;
  // Page "28".
  QPlainTextEdit* MemoRepairModels = nullptr;
  QPushButton* BtnRepairModelsBrowse = nullptr;
  QCheckBox* ChBoxRepairModelsOverwrite = nullptr;
  // Page "29".
  QListWidget* ListBoxDotPlateCam0 = nullptr;
  QListWidget* ListBoxDotPlateCam1 = nullptr;
  // Page "30".
  TPBNumEdit* editShoeSizeBefore = nullptr;
  TPBNumEdit* EditShoeSizeAfter = nullptr;
  // Page "33".
  QLineEdit* editImageFilename = nullptr;
  QPushButton* btnBrowseBackgroundImage = nullptr;
  QScrollBar* ScrollBarTransparency = nullptr;
  QCheckBox* chboxBackgroundImageApplyTexture = nullptr;
  // Page "34".
  QListWidget* ListBoxTransformations = nullptr;
  QPushButton* ButtonClearTransformations = nullptr;
  QCheckBox* CheckBoxInvertTransformation = nullptr;
  QPlainTextEdit* MemoAverageTransformation = nullptr;
  // Page "37".
  QListWidget* ListBoxPointCloudEdit = nullptr;
  TRadioGroup* RadioGroupEditPointCloud = nullptr;
  TPBSuperSpin* EditPointCloudDistance = nullptr;
  QCheckBox* CheckBoxApplyPrevMarkedPoints = nullptr;
  QCheckBox* CheckBoxRemoveCloseVertices = nullptr;
  // Page "39".
  QLineEdit* EditOsmarFilename = nullptr;
  QPushButton* ButtonOsmarBrowse = nullptr;
  TPBNumEdit* editOsmarScale = nullptr;
  // Page "40".
  TPBNumEdit* editLightIntensity = nullptr;
  // Page "42".
  QLineEdit* EditTTFTextString = nullptr;
  QLineEdit* EditTTFFontFile = nullptr;
  TPBSuperSpin* PBSuperSpinTTFPointSize = nullptr;
  TPBSuperSpin* PBSuperSpinTTFDepth = nullptr;
  TPBSuperSpin* PBSuperSpinTTFSubDivisions = nullptr;
  // Page "43".
  TPBSuperSpin* PBSuperSpinMaxCurvature = nullptr;
  TPBSuperSpin* PBSuperSpinMinCurvature = nullptr;
  // Page "44".
  QComboBox* ComboBoxThreshRemovePtsWithLowQual = nullptr;
  // Page "46".
  TPBSuperSpin* PBSuperSpinSubScan = nullptr;
  TPBSuperSpin* PBSuperSpinScanLine = nullptr;
  QCheckBox* CheckBoxFastVisSubScan = nullptr;
  QCheckBox* chBoxColorPtsByCam = nullptr;
  QLabel* TntLabelSubscan = nullptr;
  QLabel* TntLabelScanLine = nullptr;
  // Page "47".
  TPBSuperSpin* PBSmoothIterations = nullptr;
  TPBSuperSpin* PBPointToPointDistance = nullptr;
  // Page "49".
  TPBSuperSpin* PBRemoveCamPts = nullptr;
  // Page "52".
  QListWidget* ListBoxOtherModel = nullptr;
  // Page "53".
  TPBSuperSpin* PBMaxDistThresh = nullptr;
  // Page "54".
  TPBSuperSpin* PBEditSubscanToExtract = nullptr;
  QLabel* LabelSubscanCount = nullptr;
  // Page "55".
  QListWidget* TntListBoxReference = nullptr;
  TPBSuperSpin* PBImage = nullptr;
  TPBNumEdit* PBNumEditScale = nullptr;
  QLabel* TntLabelAxisPos = nullptr;
  // Page "56".
  QPlainTextEdit* MemoTransformMatrix = nullptr;
  QPushButton* ButtonReadTransformMatrix = nullptr;
  QLabel* LabelTransformMatrixLine[4] = {};
  // Page "57".
  QLineEdit* EditDrawSimpleVectorPoint = nullptr;
  QLineEdit* EditDrawSimpleVectorDirection = nullptr;
  TPBSuperSpin* PBEditVectorLength = nullptr;
  TPBSuperSpin* PBEditVectorWidth = nullptr;
  TPBSuperSpin* PBEditVectorHeadLength = nullptr;
  TPBSuperSpin* PBEditVectorHeadAngle = nullptr;
  TPBSuperSpin* PBEditBallRadius = nullptr;
  QCheckBox* CheckBoxDrawVector = nullptr;
  QCheckBox* CheckBoxDrawBall = nullptr;
  QLabel* LabelVectorColour = nullptr;
  QPushButton* ButtonDrawSimpleVectorColour = nullptr;
  QPushButton* ButtonDrawSimpleVector = nullptr;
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
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The pages of the operations other than "45" and "50"
  // (OSimpleOperationPagesUnit.cpp).
  void BuildOperationPages();
  void ConnectOperationPages();
  // The seven components' settings of a new form.
  void SetUpComponents();
  QWidget* NewPage(const char* caption, QGridLayout*& grid);
  void AlignSubscans(TSysModel& output, TGauge* gauge);
  void CheckOcclusion(TSysModel& output, TGauge* gauge);
  // The operations this form runs itself (OSimpleOperationRunUnit.cpp);
  // false for an index it has no branch for.
  bool RunOperation(int32_t index, TSysModel& output, TGauge* gauge);
  void InspectDMCFile();
  // The scanner service tools' branches, tree picks and overlay; false for
  // an index or pick they do not take.
  bool RunScanOperation(int32_t index, TSysModel& output, TGauge* gauge);
  bool AddScanFeatureLink(TFeatureTreeItem* item, int32_t index);
  void DrawScanOverlay(int32_t index, int32_t pass);
  void ShowSubscan(TSysModel* input, TSysModel& output);
  void CompareDotplates(TSysModel& output);
  void ConnectScanPages();
  void CalibrateAxisOperation(TSysModel& output, int32_t method, int32_t passes);
  void LagFromTwoScansOperation(TSysModel& output, bool rotation);
  TSysModel* LinkedModel(const TFormLink& link) const;
  void RedrawScanView();
  void StepDone(QLabel* status, const char* text);
  void ShowOperationMessage(const std::string& text);
  // "could not determine largest area" in the document's language.
  std::string LargestAreaText() const;

  std::unique_ptr<TewSubscanAlignmentComponentA> FSubscanAlignment;
  std::unique_ptr<TocCheckOcclusionComponentA> FOcclusionCheck;
  std::unique_ptr<TvoCreateSafety2DContourComponentA> FSafetyContour;
  std::unique_ptr<TkuClosePlanarHoleComponentA> FClosePlanarHole;
  std::unique_ptr<TwyPlaneCutComponentA> FPlaneCut;
  std::unique_ptr<TvoGeneratePrinterSupportsComponentA> FPrinterSupports;
  std::unique_ptr<TkuCalibrationComponentA> FCalibration;
  std::unique_ptr<TwyRemoveSliversComponentA> FSliverStepper;
  std::unique_ptr<TwySwapEdgeComponentA> FSwapStepper;
  std::unique_ptr<TMotionProgramPath> FDMCInspection;
  TFormLink FFileLoad;
  // Which dot-plate list was entered last (0 or 1).
  int FDotPlateCamera = 0;
  TFormLink FDotPlateCam[2];
  TFormLink FPointCloudReference;
  TFormLink FDotplateReference;
  TFormLink FLagSecondScan;
  std::vector<TSimpleOpArrowPair> FArrowPairs;
  std::unique_ptr<QObject> FScanLabelClicks;

  // The view, texture and transform tools; false for an index or pick they
  // do not take.
  bool RunViewOperation(int32_t index, TSysModel& output);
  bool AddViewFeatureLink(TFeatureTreeItem* item, int32_t index);
  void DrawViewOverlay(int32_t index, int32_t pass);
  void ConnectViewPages();
  void BackgroundImage(TSysModel& output);
  void CombineTransformations(TSysModel& output);
  TTextureHandler* ViewTextureHandler() const;
  std::vector<uint8_t> FBackground;
  int32_t FBackgroundWidth = 0;
  int32_t FBackgroundHeight = 0;
  std::vector<TFormLink> FLinkedTransforms;
  TFormLink FSecondImpression;
  TMatrix4x4f FTypedMatrix{};
  bool FTypedMatrixValid = false;
  bool FTypedMatrixRead = false;
  TVector3f FMarkerPoint{};
  TVector3f FMarkerDirection{};
  bool FMarkerValid = false;
  TColor FVectorColour = 0x0000FF;
  std::vector<TColor> FCustomColours;
};

// Runs C from Input (nil, or the output itself: in place) into Output with
// the gauge over 0 to 100; answers Execute's result. The component keeps no
// model or gauge afterwards.
int32_t RunSimpleOperationComponent(TOperationComponent& c, TSysModel* input, TSysModel& output, TGauge* gauge);

// Makes the form known to the document's factory and its record (kind
// afOSimpleOperation) to the tree file.
void RegisterSimpleOperationForm();
