#pragma once
// The difference map operation: an operation feature of the older design
// whose form is the feature. It colours the model flowing through it by the
// signed distance of every vertex to up to five reference model nodes
// dropped on it (merged into one reference), or by a wall-thickness
// measure, shows the colour scale as a window of its own or inside the 3-D
// view, reports mean, deviation and RMS, shows the distance under the
// mouse, can refine the mesh along the colour bands' edges so that the
// bands show crisply, and saves a picture of the view. The QA, last-compare
// and last-demo editions show a compact panel instead of the full form.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class TAssemblyForm;
class TColorMapForm;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;
class TSysFacet;
class TSysVertex;
class TTreeFileReadContext;
class TwyDifferenceMapComponentA;

class TODiffMapFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TODiffMapFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kReferenceSlots = 5;

  explicit TODiffMapFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TODiffMapFeatureForm() override;

  // "Linear scale": the distances to the merged references, their
  // statistics, the colours and, with Refine, the band-edge refinement;
  // "Thickness": the wall thickness. No reference (or none with facets)
  // computes nothing and succeeds.
  void Rebuild() override;
  // A model node (kinds 6 and 13) dropped while the settings tab is active
  // takes the first free slot, once; a sixth is ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The in-view scale first; else the distance under the mouse into the
  // three labels ("-.--" off the model). Never reports handling otherwise.
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void BtnApplyClick() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // ---- Form methods and handlers
  void ApplyColors();
  // The label text of a distance under the mouse: "%2.2f" of it (scaled
  // with "Scale models"), "-.--" for no hit.
  std::string MeasuredDifferenceText(bool hit, float distance) const;
  // The distance shown for a ray through the view: false when it misses.
  bool DistanceUnderRay(const TVector3f& origin, const TVector3f& direction, float& distance);
  void ShowMeasuredDifference(const std::string& text);
  void ColorMapRangeChanged();
  // Saves the view without the form as the picture file named in
  // EditImageCapture (PNG for a ".png" name, else a bitmap); false after
  // "Unable to save image " was shown.
  bool ImageCaptureButtonClick();
  void chboxUse2DWindowClick();      // NOLINT(readability-identifier-naming)
  void cbUseGrayColorClick();        // NOLINT(readability-identifier-naming)
  void btnEKSkinVerifyApplyClick();  // NOLINT(readability-identifier-naming)
  void CheckBoxEKSkinVerifyAutoScaleClick();
  void EditEKSkinVerifyAcceptableDiffChange();
  void EditEKSkinVerifyMaxDiffChange();
  void CheckBoxEKVerifyUseBandsClick();
  void btnEKSkinVerifySetAsDefaultsClick();        // NOLINT(readability-identifier-naming)
  void checkboxSorvikSkinCompareAutoScaleClick();  // NOLINT(readability-identifier-naming)
  void checkboxLastUseBandsClick();                // NOLINT(readability-identifier-naming)
  void ScrollBarLastMaxDifferenceChange();
  void ScrollBarLastAcceptableDiffChange();
  // The edition panels as the edition and the user level ask.
  void ShowEditionPanels();

  // ---- Band-edge refinement
  // Splits the output's edges where the band changes, pass after pass until
  // nothing splits; new vertices get their own distance. Answers the passes
  // run.
  int32_t RefineBandEdges(TSysModel& model, TGauge* gauge);
  uint32_t BandOf(float value) const;
  // Whether facet's step split an edge.
  bool RefineFacet(TSysModel& model, TSysFacet* facet);
  bool RefineEdge(TSysModel& model, TSysVertex* a, TSysVertex* b);

  // ---- What the record, the report and the tests read
  TFeatureTreeItem* ReferenceItem(int32_t slot) const;
  int32_t ReferenceCount() const;
  TwyDifferenceMapComponentA& DifferenceMap() { return *FDifferenceMap; }
  TColorMapForm& ColorMap() { return *FColorMap; }
  // The colour-scale window, in the view or on its own as the form's box
  // says; the skins show it while their difference view is on.
  void ShowColorScale();
  void HideColorScale();
  const TSysModel* ReferenceModel() const { return FReferenceModel.get(); }
  // Links parked by the record reader until the tree is read.
  std::array<int32_t, kReferenceSlots> ParkedReferences{};
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  uint8_t FCapturing = 0;
  uint8_t FUseGrey = 0;
  float FAcceptable = 0, FMaxDifference = 0, FRefineSize = 0;
  int32_t FBands = 0;
  int32_t FEdgeChecks = 0;
  float FSplits = 0;
  // Facets before and after the last refinement (0 when none ran).
  int64_t FacetsBeforeRefine = 0, FacetsAfterRefine = 0;
  // A failed capture's message goes here too, for the callers that test it.
  std::string LastCaptureError;

  // Settings
  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditAcceptDist = nullptr;
  TPBNumEdit* EditMaxDist = nullptr;
  QCheckBox* ChBoxDetailed = nullptr;
  QCheckBox* chboxBand = nullptr;  // NOLINT(readability-identifier-naming)
  TPBSpinEdit* EditBands = nullptr;
  QCheckBox* chboxRefine = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditRefineSize = nullptr;
  QCheckBox* ChBoxAutoScale = nullptr;
  QCheckBox* cbUseGrayColor = nullptr;  // NOLINT(readability-identifier-naming)
  QListWidget* ListBoxReferenceModels = nullptr;
  QLabel* LabelMeasuredDifference = nullptr;
  TPBNumEdit* EditMean = nullptr;
  TPBNumEdit* EditStd = nullptr;
  TPBNumEdit* EditRMS = nullptr;
  // Advanced
  QWidget* PanelAdvanced = nullptr;
  TPBNumEdit* EditSearchCubeGridSize = nullptr;
  TPBNumEdit* EditLimitDist = nullptr;
  QCheckBox* ChBoxShowCube = nullptr;
  QLineEdit* EditImageCapture = nullptr;
  QPushButton* ImageCaptureButton = nullptr;
  QCheckBox* CheckBoxUseTexture = nullptr;
  QCheckBox* chboxScaleModels = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* editScaleFactor = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chboxUse2DWindow = nullptr;  // NOLINT(readability-identifier-naming)
  // The QA edition's panel
  QWidget* PanelEKSkinVerify = nullptr;
  TPBSuperSpin* EditEKSkinVerifyAcceptableDiff = nullptr;
  TPBSuperSpin* EditEKSkinVerifyMaxDiff = nullptr;
  QPushButton* btnEKSkinVerifyApply = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* CheckBoxEKSkinVerifyAutoScale = nullptr;
  QCheckBox* CheckBoxEKVerifyUseBands = nullptr;
  QLabel* ImageEKSkinVerify = nullptr;
  QLabel* LabelEKSkinCompareMeasuredDifference = nullptr;
  QPushButton* btnEKSkinVerifySetAsDefaults = nullptr;  // NOLINT(readability-identifier-naming)
  // The last-compare and last-demo editions' panel
  QWidget* PanelSorvikSkinCompare = nullptr;
  QLabel* Image1 = nullptr;
  QLabel* LabelSorvikSkinCompareMeasuredDifference = nullptr;
  QLabel* lblAcceptDist = nullptr;  // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarLastAcceptableDiff = nullptr;
  QLabel* lblMaxDist = nullptr;  // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarLastMaxDifference = nullptr;
  QCheckBox* checkboxSorvikSkinCompareAutoScale = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* checkboxLastUseBands = nullptr;                // NOLINT(readability-identifier-naming)
  QPushButton* Button1 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void OperateLinear(TSysModel& output, TGauge* gauge);
  void OperateThickness(TSysModel& output);
  void SplitAt(TSysModel& model, TSysVertex* a, TSysVertex* b, const TVector3f& p);
  float ScaleFactor() const;
  void RedrawView();

  std::array<TFormLink, kReferenceSlots> FReferences{};
  std::unique_ptr<TSysModel> FReferenceModel;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
  std::unique_ptr<TColorMapForm> FColorMap;
  bool FShownBefore = false;
  bool FRangeBusy = false;
};

// Makes the form known to the document's factory and its record (kind
// afODiffMap) to the tree file.
void RegisterDiffMapOperationForm();

// Where the compact panels of the last-system editions sit: the form's left
// edge 60 pixels right of the document's view's left edge, its bottom 30
// pixels below the view's bottom. Nothing without a view.
void PlaceFormAtViewBottomLeft(QWidget& form, TAssemblyForm* document);
