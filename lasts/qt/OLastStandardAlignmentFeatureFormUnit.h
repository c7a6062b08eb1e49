#pragma once
// The standard compare: a last's 2-D profile curves (its splines in the XY
// plane) placed against a standard last. A plane through the dropped
// standard (three picked points, or placed by the heel or heel-stick rule)
// sections it; the profile is placed in the plane's frame by an offset and
// an angle that the user drags in a 2-D window or that a curve best fit or a
// non-intersecting pattern search finds. The rebuild maps the input's curves
// into the standard's plane. The standard-compare edition shows a compact
// panel.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnitSplines.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QCheckBox;
class TFeatureTreeItem;
class TPBNumEdit;
class TRadioGroup;
class TStream;
class TSysModel;
class TSysSketch;
class Tni2DWindow;

class TOLastStandardAlignmentFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastStandardAlignmentFeatureForm, TOFeatureForm)

 public:
  explicit TOLastStandardAlignmentFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                              QWidget* window = nullptr);
  ~TOLastStandardAlignmentFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the standard; other kinds are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  // The 2-D window as a metafile, while the form or its model shows.
  bool Draw2D(TMetafile*& picture) override;
  void GetFormState(TFeatureFormState& state) override;
  void SetFormState(TFeatureFormState& state) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Hides the form without a rebuild: every change rebuilt at once.
  void BtnOKClick() override;

  // Handlers
  void btnClearClick();  // NOLINT(readability-identifier-naming)
  void ScrollBarOffsetChange();
  void btnDefaultPlaneClick();         // NOLINT(readability-identifier-naming)
  void btnAutoPlaceClick();            // NOLINT(readability-identifier-naming)
  void btnAutoplacePatternClick();     // NOLINT(readability-identifier-naming)
  void btnSorvikSkinAutoplaceClick();  // NOLINT(readability-identifier-naming)

  // The placement and the plane: the placed and section curves, the curve
  // sketch (kept when KeepSketch) and the standard matrix.
  void UpdateAlignment(bool KeepSketch);
  void UpdateDifferencePlot();
  // The pattern search's cost of the placement (offset X, offset Y, angle)
  // at evaluation E.
  float NonIntersectingCost(const std::vector<float>& Parameters, int32_t E);
  // Evaluations of the last pattern search.
  int32_t PatternEvaluations() const { return FPatternEvaluations; }

  // Drags in the 2-D window: by pixel, and by the point of the plane z = 0
  // under the mouse.
  bool BeginCurveDrag(TShiftState shift, int32_t x, int32_t y);
  bool DragCurves(int32_t x, int32_t y);
  bool EndCurveDrag();
  bool BeginCurveDragAt(TShiftState shift, const TVector3f& point);
  bool DragCurvesTo(const TVector3f& point);
  void DrawHoverMeasure();

  TFeatureTreeItem* StandardItem() const;
  TSysModel* StandardModel() const;
  void ClearStandard();
  TSysSpline& PickSpline() { return FPickSpline; }
  TSysSplineList& PlacedCurves() { return FPlacedCurves; }
  TSysSplineList& SectionCurves() { return FSectionCurves; }
  const TVector3f& PlanePoint() const { return FPlanePoint; }
  const TVector3f& PlaneNormal() const { return FPlaneNormal; }
  float SectionRadius() const { return FSectionRadius; }
  const TMatrix4x4f& StandardMatrix() const { return FStandardMatrix; }
  TSysSketch& CurveSketch() { return *FCurveSketch; }
  TSysSketch* PlotSketch() const { return FPlotSketch.get(); }
  Tni2DWindow& Window2D() { return *FWindow2D; }
  bool Hovering() const { return FHover; }

  // The 2-D window's state as the tree file holds it (59 bytes, format 1);
  // Read ends at the stored size whatever the format.
  void WriteWindowState(TStream& stream) const;
  void ReadWindowState(TStream& stream);

  // Settings page
  QLabel* Label10 = nullptr;
  QListWidget* ListBox3DModel = nullptr;
  QLabel* lblOffset = nullptr;  // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarOffset = nullptr;
  QPushButton* btnClear = nullptr;             // NOLINT(readability-identifier-naming)
  QComboBox* comboboxStandardPlane = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnDefaultPlane = nullptr;      // NOLINT(readability-identifier-naming)
  QPushButton* btnAutoPlace = nullptr;         // NOLINT(readability-identifier-naming)
  QPushButton* btnAutoplacePattern = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* editShoeSize = nullptr;          // NOLINT(readability-identifier-naming)
  QCheckBox* chboxZoom3DView = nullptr;        // NOLINT(readability-identifier-naming)
  TRadioGroup* RadioGroupDiffPlot2 = nullptr;
  // Edition panel
  QWidget* PanelSorvikStdCompareSkin = nullptr;
  QLabel* ImageStdAlign = nullptr;
  QComboBox* comboboxSorvikstandardplane = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* lblSorvikOffset = nullptr;                 // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarSorvikOffset = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* btnSorvikSkinAutoplace = nullptr;  // NOLINT(readability-identifier-naming)
  QRadioButton* rbDiffNone = nullptr;             // NOLINT(readability-identifier-naming)
  QRadioButton* rbDiffDiff = nullptr;             // NOLINT(readability-identifier-naming)
  QRadioButton* rbDiffWisker = nullptr;           // NOLINT(readability-identifier-naming)
  QRadioButton* rbCurveBestFit = nullptr;         // NOLINT(readability-identifier-naming)
  QRadioButton* rbNonintersecting = nullptr;      // NOLINT(readability-identifier-naming)

  // The standard's model node (identity while linked, the stored tree
  // position right after a read), the angle (radians) and the offsets.
  int64_t ref3DModel_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  float StandardAngle_SAVE = 0;    // NOLINT(readability-identifier-naming)
  float StandardOffsetX_SAVE = 0;  // NOLINT(readability-identifier-naming)
  float StandardOffsetY_SAVE = 0;  // NOLINT(readability-identifier-naming)
  float StandardOffsetZ_SAVE = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOLastStandardAlignmentFeatureForm>& p) {
    WB_FIELD(ref3DModel_SAVEREF);
    WB_FIELD(StandardAngle_SAVE);
    WB_FIELD(StandardOffsetX_SAVE);
    WB_FIELD(StandardOffsetY_SAVE);
    WB_FIELD(StandardOffsetZ_SAVE);
  }

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowSkinPanel();
  void Redraw();
  // The 2-D window's model: copies of the plot and the curve sketches.
  void FillWindowModel();
  // The point of the plane z = 0 under a 2-D window pixel.
  bool WindowPoint(int32_t x, int32_t y, TVector3f& point);
  void ApplyFitStep(int32_t iteration, const TMatrix4x4f& step, const TMatrix4x4f& start);

  TFormLink FStandard;
  TSysSpline FPickSpline;
  TVector3f FPlanePoint{};
  TVector3f FPlaneNormal{0, 0, 1};
  float FSectionRadius = 0;
  TMatrix4x4f FStandardMatrix;
  TSysSplineList FPlacedCurves;
  TSysSplineList FSectionCurves;
  std::unique_ptr<TSysSketch> FCurveSketch;
  std::unique_ptr<TSysSketch> FPlotSketch;
  std::unique_ptr<TSysModel> FWindowModel;
  std::unique_ptr<Tni2DWindow> FWindow2D;
  bool FTranslating = false;
  bool FRotating = false;
  TVector3f FGrabPoint{};
  TVector3f FGrabVector{};
  bool FHover = false;
  TVector3f FHoverP{};
  TVector3f FHoverQ{};
  int32_t FPatternEvaluations = 0;
};

// Makes the form known to the document's factory and its record (kind
// afOLastStandardAlignment) to the tree file.
void RegisterLastStandardAlignmentForm();
