#pragma once
// The triangulate operation form: the feature that meshes the point cloud
// flowing through its place in the tree by one of four methods, on four
// tabs of settings. Both expanding meshes can be stepped by hand ("Reset",
// "Step"); the document draws the point-set triangulation's facets and the
// form the advancing front's edges. In the last-scan edition a normal user
// sees a one-slider panel that sets the triangulation's distances.

#include <string>
#include <vector>

#include "editing/OTriangulateOperationUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QLineEdit;
class TPBNumEdit;
class TPBSuperSpin;

class TOTriangulateFeatureForm : public TOFeatureForm, public ITriangulateOverlay {
  Q_OBJECT
  WB_CLASS(TOTriangulateFeatureForm, TOFeatureForm)

 public:
  explicit TOTriangulateFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOTriangulateFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void OpenGLDraw(int32_t mode) override;
  // With the left button: the pick ray becomes the advancing front's start.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // The settings as the controls hold them.
  TTriangulateSettings Settings() const;
  TOTriangulateOperation& Operation() { return FOperation; }

  // Stepping by hand ("Standard 2") and the front's debug steps ("New").
  void ResetBtnClick();
  void StepBtnClick();
  void Button1Click();
  void BtnDebugResetClick();
  void BtnDebugStepClick();
  // The compact panel.
  void ScrollBarCloseHolesThrChange();
  void btnSorvikSkinApplyClick();
  void btnSorvikSkinDefaultClick();
  void btnAlternativeStartLocationClick();
  void ArrangeCompactPanel(bool compact);
  bool CompactMode() const { return FCompact; }

  // What the document draws of the point-set triangulation.
  bool ShowResult() const override { return FShowSteps; }
  TSysModel* ResultMesh() const override { return FOperation.ResultMesh(); }
  bool ShowEdges() const override;
  TTriangulateEdge EdgeKind(const TSysFacet& facet, int32_t edge) const override;
  bool HasCurrentFrontEdge() const override { return FOperation.HasCurrentFrontEdge(); }
  const std::vector<TVector3f>& FrontPoints(int32_t list) const override { return FOperation.FrontPoints(list); }

  QComboBox* ComboBoxType = nullptr;
  QCheckBox* chboxSkip = nullptr;
  TPBNumEdit* EditPenaltyDistMax = nullptr;
  TPBNumEdit* EditMaxDistToVertex = nullptr;
  TPBNumEdit* EditNearestNaighboorMaxDist = nullptr;
  TPBNumEdit* EditDot1Dot2Min = nullptr;
  TPBNumEdit* EditDot3Max = nullptr;
  QCheckBox* ChBoxUsePointQuality = nullptr;
  QCheckBox* ChBoxHomogeniusDistribution = nullptr;
  TPBNumEdit* EditPlanarFactor = nullptr;
  QCheckBox* ChBoxUseScanNormals = nullptr;
  TPBNumEdit* EditScanNormalDotThreshold = nullptr;
  QCheckBox* ChBoxTriangulateIslands = nullptr;
  TPBNumEdit* PBNumMinFacets = nullptr;
  QCheckBox* ChBoxShowSteps = nullptr;
  QCheckBox* ChBoxShowLines = nullptr;
  TPBNumEdit* EditStepCount = nullptr;
  QPushButton* ResetBtn = nullptr;
  QPushButton* StepBtn = nullptr;
  TPBNumEdit* EditStartX = nullptr;
  TPBNumEdit* EditStartY = nullptr;
  TPBNumEdit* EditStartZ = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* LabelMeasuredScanLineDistance = nullptr;
  TPBSuperSpin* EditMaxGab = nullptr;
  QCheckBox* ChBoxUseScanNormalsNew = nullptr;
  TPBSuperSpin* EditScanNormalDotThresholdNew = nullptr;
  QCheckBox* ChBoxMaxCurvature = nullptr;
  TPBSuperSpin* EditMaxCurvature = nullptr;
  TPBNumEdit* EditXStart = nullptr;
  TPBNumEdit* EditYStart = nullptr;
  TPBNumEdit* EditZStart = nullptr;
  QCheckBox* ChBoxDefinedByMouse = nullptr;
  TPBNumEdit* EditDebugIterations = nullptr;
  QPushButton* BtnDebugReset = nullptr;
  QPushButton* BtnDebugStep = nullptr;
  QCheckBox* ChBoxRemoveLoosePts = nullptr;
  QCheckBox* ChBoxDynamicSmoothing = nullptr;
  TPBNumEdit* EditStereoLevel = nullptr;
  TPBNumEdit* EditSingleLevel = nullptr;
  QCheckBox* ChBoxEnableMaxEdgeLength = nullptr;
  TPBNumEdit* EditFactor = nullptr;
  QLineEdit* EditCalibFileNeighbour = nullptr;
  QPushButton* Button1 = nullptr;
  QWidget* PanelLastTriangulate = nullptr;
  QLabel* ImageLastTriangulate = nullptr;
  QLabel* Label9 = nullptr;
  QScrollBar* ScrollBarCloseHolesThr = nullptr;
  QPushButton* btnSorvikSkinApply = nullptr;
  QPushButton* btnSorvikSkinDefault = nullptr;
  QPushButton* btnAlternativeStartLocation = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void Redraw();

  TOTriangulateOperation FOperation;
  bool FShowSteps = true;
  bool FCompact = false;
};

// Makes the form known to the document's factory and its record (kind
// afOTriangulate) to the tree file.
void RegisterTriangulateForm();
// The stored controls in record order; the records of versions 3 to 7 hold
// the first 18, 19, 22, 26 and 28 of them. Three names have no control on
// the form and are passed over.
const std::vector<std::string>& TriangulateRecordNames();
