#pragma once
// The spline extraction: the named curves of a last put on the output
// model, by type: the front and back curves ("centreCrv", "heelCrv"), the
// feather curve ("feathCrv"), a contour ("profileCrv", or "profileCrv_"
// for a contour direction with a Y part) or the sections with the XY
// plane. The first three come from the spline extractor, limited by the
// plane of a linked plane cut or last top cut. The last-scan edition shows
// one of two compact panels with a slider each.

#include <cstdint>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "lasts/ecSplineExtractorComponentA.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class TFeatureTreeItem;
class TPBNumEdit;

class TOSplineExtractionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSplineExtractionFeatureForm, TOFeatureForm)

 public:
  explicit TOSplineExtractionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                         QWidget* window = nullptr);
  ~TOSplineExtractionFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  // A plane cut or a last top cut, taken while the form is hidden or shows
  // its settings with type 0; it replaces a link of the other kind.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void ComboBoxSplineTypeChange();
  void ScrollBarLastBottomSplineCurvatureChange();
  void ScrollBarFrontBackChange();
  void btnSorvikSkinBSApplyClick();     // NOLINT(readability-identifier-naming)
  void btnSorvikSkinFBSApplyClick();    // NOLINT(readability-identifier-naming)
  void btnSorvikSkinBSDefaultClick();   // NOLINT(readability-identifier-naming)
  void btnSorvikSkinFBSDefaultClick();  // NOLINT(readability-identifier-naming)

  // The linked items while they are still in the tree; nil otherwise.
  TFeatureTreeItem* PlaneCutItem() const;
  TFeatureTreeItem* LastTopCutItem() const;
  void ClearLinks();

  TecSplineExtractorComponentA ecSplineExtractorComponentA1;  // NOLINT(readability-identifier-naming)

  QComboBox* ComboBoxSplineType = nullptr;
  QCheckBox* CheckBoxKeepPointCloud = nullptr;
  QWidget* PanelFrontBackSpline = nullptr;
  TPBNumEdit* EditEdgeRadius = nullptr;
  TPBNumEdit* EditTraceRadius = nullptr;
  QListWidget* ListBoxRefPlaneCut = nullptr;
  QListWidget* listboxRefLastTopCut = nullptr;  // NOLINT(readability-identifier-naming)
  QCheckBox* chBoxFindFrontBack = nullptr;      // NOLINT(readability-identifier-naming)
  QWidget* PanelBottomSpline = nullptr;
  TPBNumEdit* EditCurvatureThreshold = nullptr;
  TPBNumEdit* EditFittingRadius = nullptr;
  TPBNumEdit* EditMarkRadius = nullptr;
  TPBNumEdit* EditTraceRadiusBottom = nullptr;
  QRadioButton* RadioButtonHighQuality = nullptr;
  QRadioButton* RadioButtonRobust = nullptr;
  QWidget* PanelContour = nullptr;
  TPBNumEdit* EditContourX = nullptr;
  TPBNumEdit* EditContourY = nullptr;
  TPBNumEdit* EditContourZ = nullptr;
  TPBNumEdit* EditMaxDeviation = nullptr;
  QCheckBox* CheckBoxSketch = nullptr;

  QWidget* PanelSplineExtrBot = nullptr;
  QScrollBar* ScrollBarLastBottomSplineCurvature = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  QPushButton* btnSorvikSkinBSApply = nullptr;    // NOLINT(readability-identifier-naming)
  QPushButton* btnSorvikSkinBSDefault = nullptr;  // NOLINT(readability-identifier-naming)
  QWidget* PanelLastFrontBackSpline = nullptr;
  QScrollBar* ScrollBarFrontBack = nullptr;
  QLabel* Label12 = nullptr;
  QPushButton* btnSorvikSkinFBSApply = nullptr;    // NOLINT(readability-identifier-naming)
  QPushButton* btnSorvikSkinFBSDefault = nullptr;  // NOLINT(readability-identifier-naming)

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refPlaneCut_SAVEREF = 0;    // NOLINT(readability-identifier-naming)
  int64_t refLastTopCut_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOSplineExtractionFeatureForm>& p) {
    WB_FIELD(refPlaneCut_SAVEREF);
    WB_FIELD(refLastTopCut_SAVEREF);
  }

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void EnableApplyButtons();
  void ShowEditionPanels();

  // Taken into the compact panels while they show.
  QWidget* FMethodGroup = nullptr;
  TFormLink FPlaneCut;
  TFormLink FLastTopCut;
  bool FBottomSliderSet = false;
  bool FFrontBackSliderSet = false;
};

// Makes the form known to the document's factory and its record (kind
// afOSplineExtract) to the tree file.
void RegisterSplineExtractionForm();
