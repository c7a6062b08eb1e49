#pragma once
// The tabbed editors of the two scan containers. The triangulate
// container's editor has a tab per processing step, shown only while the
// step's switch on the Overview tab is on; the hole-close container's
// editor previews, as it opens, which boundaries of the input are short
// enough to extend.

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TOHoleCloseContainerFeature;
class TOTriangulateContainerFeature;
class TPBSuperSpin;

class TOTriangulateContainerFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTriangulateContainerFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  // Each step's tab shows while its switch is on; Overview and Resolution
  // always show.
  void UpdateTabVisibility();
  // A switch was clicked: Triangulate and Average subscans are tied (no
  // averaging without triangulation), then the tabs follow.
  void SwitchClick(QCheckBox* sender);
  void ChBoxEnableMaxEdgeLengthClick();
  void ChBoxUseDynamicSmoothingClick();
  // Puts the chosen calibration file into the "Default Calib File" edit.
  void BtnBrowseCalibFileClick();

  QTabWidget* PageControl = nullptr;
  QWidget* TabOverview = nullptr;
  QWidget* TabNeighbourhood = nullptr;
  QWidget* TabAlignSubscans = nullptr;
  QWidget* TabCheckOcclusion = nullptr;
  QWidget* TabSwapEdges = nullptr;
  QWidget* TabTriangulate = nullptr;
  QWidget* TabAverageSubscans = nullptr;
  QWidget* TabResolution = nullptr;

  QCheckBox* ChBoxTriangulateNeighbourhood = nullptr;
  QCheckBox* ChBoxAlignSubscans = nullptr;
  QCheckBox* ChBoxCheckOcclusion = nullptr;
  QCheckBox* ChBoxSwapEdges = nullptr;
  QCheckBox* ChBoxTriangulate = nullptr;
  QCheckBox* ChBoxAverageSubscans = nullptr;

  QCheckBox* ChBoxEnableMaxEdgeLength = nullptr;
  TPBSuperSpin* EditNeighbourhoodFactor = nullptr;
  QCheckBox* ChBoxRemoveLoosePts = nullptr;
  QCheckBox* ChBoxUseDynamicSmoothing = nullptr;
  QLabel* lblDynamicLevelStereo = nullptr;
  TPBSuperSpin* EditDynamicLevelStereo = nullptr;
  QLabel* lblDynamicLevelSingle = nullptr;
  TPBSuperSpin* EditDynamicLevelSingle = nullptr;
  QLineEdit* EditCalibFile = nullptr;
  QPushButton* BtnBrowseCalibFile = nullptr;
  TPBSuperSpin* EditNeighbourhoodIterations = nullptr;

  TPBSuperSpin* EditSubscanAlignMaxIterations = nullptr;
  TPBSuperSpin* EditPtsPerSubscan = nullptr;
  QCheckBox* ChBoxAllPts = nullptr;
  TPBSuperSpin* EditCutOff = nullptr;
  QCheckBox* ChBoxOnlyUseStereoPts = nullptr;
  QCheckBox* ChBoxAxisBasedAlignment = nullptr;

  TPBSuperSpin* EditLaserHalfWidth = nullptr;
  TPBSuperSpin* EditNumOfGoodVeInFa = nullptr;
  TPBSuperSpin* EditOcclusionCheckInitStep = nullptr;
  TPBSuperSpin* EditOcclusionCheckDotProdThresh = nullptr;
  QCheckBox* ChBoxOcclusionCheckKeepFacets = nullptr;
  QPushButton* BtnBrowseCalibFile2 = nullptr;
  // The file the Neighbourhood tab's edit holds, shown read-only beside the
  // second Browse button so that this tab says which file the check reads.
  QLineEdit* EditCalibFileShown = nullptr;

  TPBSuperSpin* EditEdgeSwapIterations = nullptr;
  TPBSuperSpin* EditEdgeSwapLevel = nullptr;
  QCheckBox* ChBoxOnlyEdgeSwap = nullptr;

  TPBSuperSpin* EditMu = nullptr;
  TPBSuperSpin* EditMaxTriangulateRadius = nullptr;
  TPBSuperSpin* EditRadiusForFlatness = nullptr;
  TPBSuperSpin* EditStepsForFlatness = nullptr;
  TPBSuperSpin* EditBadFlatessVerticesPercent = nullptr;
  TPBSuperSpin* EditMinNeighbourVeDotProd = nullptr;
  TPBSuperSpin* EditHoleCloseMaxBoundaryLength = nullptr;
  TPBSuperSpin* EditTriangulateIterations = nullptr;
  QCheckBox* ChBoxColorSelectedNeighbours = nullptr;
  QCheckBox* ChBoxCloseSmallHoles = nullptr;

  TPBSuperSpin* EditSubscanAverMaxDistThresh = nullptr;
  TPBSuperSpin* EditAverageSubscansIterations = nullptr;
  TPBSuperSpin* EditAverageSubscansStepLength1 = nullptr;
  TPBSuperSpin* EditAverageSubscansStepLength2 = nullptr;
  TPBSuperSpin* EditAverageSubscansStepLength3 = nullptr;
  QCheckBox* ChBoxClearSelections = nullptr;
  QCheckBox* ChBoxUseSubscanBoundWeight = nullptr;

  QComboBox* ComboReduceType = nullptr;
  TPBSuperSpin* EditReducePointDist = nullptr;
  TPBSuperSpin* EditReduceMinClusterSize = nullptr;
  TPBSuperSpin* EditRefineIterations = nullptr;
  TPBSuperSpin* EditDecimatePercent = nullptr;

 protected:
  void FormShow() override;

 private:
  TOTriangulateContainerFeature* Feature() const;
  void BuildOverview();
  void BuildNeighbourhood();
  void BuildAlignSubscans();
  void BuildCheckOcclusion();
  void BuildSwapEdges();
  void BuildTriangulate();
  void BuildAverageSubscans();
  void BuildResolution();
};

class TOHoleCloseContainerFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOHoleCloseContainerFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  // The tabs of the two operations enabled by their switches; the extension
  // counts enabled as far as the iterations reach while extension is on.
  void UpdateEnabling();
  // A change of "Max boundary length" goes to the feature at once and the
  // preview shows the boundaries it selects.
  void EditHoleExtendMaxBoundaryLengthChange();

  QTabWidget* PageControl = nullptr;
  QWidget* TabOverview = nullptr;
  QWidget* TabExtendHoles = nullptr;
  QWidget* TabCloseHoles = nullptr;

  TPBSuperSpin* EditIterations = nullptr;
  QCheckBox* ChBoxExtendHoles = nullptr;
  QCheckBox* ChBoxCloseHoles = nullptr;
  TPBSuperSpin* EditIteration1Extensions = nullptr;
  TPBSuperSpin* EditIteration2Extensions = nullptr;

  TPBSuperSpin* EditHoleExtendMaxBoundaryLength = nullptr;
  QCheckBox* ChBoxContractSplit = nullptr;
  QCheckBox* ChBoxCurvatureCheck = nullptr;
  TPBSuperSpin* EditIslandThreshold = nullptr;
  QCheckBox* ChBoxDeleteLoops = nullptr;
  QLabel* lblBoundaryCount = nullptr;
  QLabel* lblBoundarySelected = nullptr;

  QCheckBox* ChBoxSkipLargest = nullptr;
  QCheckBox* ChBoxAddVertices = nullptr;
  TPBSuperSpin* EditRefineSmoothIterations = nullptr;
  TPBSuperSpin* EditHoleCloseSteps = nullptr;
  TPBSuperSpin* EditHoleCloseMaxBoundaryLength = nullptr;
  QCheckBox* ChBoxConsiderIslands = nullptr;
  QCheckBox* ChBoxUnselectNewFacets = nullptr;

 protected:
  void FormShow() override;

 private:
  TOHoleCloseContainerFeature* Feature() const;
  void ShowCounters();
};

// The editors' classes for the editor registry.
void RegisterScanContainerEditors();
