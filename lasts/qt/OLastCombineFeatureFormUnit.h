#pragma once
// The last combine: the form's input last (the body last) joined with a
// second last (the toe last, a model node dropped on the form) across the
// band between two boundary polylines of the side view. A template places
// the boundaries, the user may drag their points and move or turn the body
// last with two markers; while the form shows, the view holds cut-away
// previews of both lasts, the translucent curtains over the boundaries and
// the combined outline, and the output is only a placeholder that keeps the
// view's bounds. Apply combines (lasts/LastCombineBlendUnit.h) and may map
// the result's distances to both lasts.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "geometry/niUtilUnitMarker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class TColorMapForm;
class TFeatureTreeItem;
class TLastMeasureForm;
class TPBNumEdit;
class TStream;
class TSysModel;
class TSysSketch;
class T2DPrimitivePolyLine;
class TecSplineExtractorComponentA;
class TwyDifferenceMapComponentA;

class TOLastCombineFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastCombineFeatureForm, TOFeatureForm)

 public:
  static constexpr const char* kInvalidBlendArea = "Invalid blend area placement. Please select another blend area.";

  explicit TOLastCombineFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOLastCombineFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the toe last; other kinds are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The mouse handlers' work with a view ray.
  void PressAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction);
  // False when nothing took the move (no redraw then).
  bool MoveAtRay(TShiftState shift, const TVector3f& origin, const TVector3f& direction);
  // False when nothing took the release.
  bool ReleaseAtRay(TMouseButton button, TShiftState shift, const TVector3f& origin, const TVector3f& direction);

  // The template list's change: the sender ComboBoxTemplate itself also
  // rebuilds the previews; another sender (the skin) only places the
  // boundaries.
  void ComboBoxTemplateChange(QObject* sender);
  void btnResetClick();                           // NOLINT(readability-identifier-naming)
  void btnLockSketchClick();                      // NOLINT(readability-identifier-naming)
  void btnShowMeasuresClick();                    // NOLINT(readability-identifier-naming)
  void btnShowDifference1Click(QObject* sender);  // NOLINT(readability-identifier-naming)

  // Clears the blend sketch and adds the two default boundaries.
  void ResetBlendArea();
  // A new polyline of the blend sketches' settings appended to Sketch.
  static T2DPrimitivePolyLine* NewBlendPolyLine(TSysSketch& sketch, TColor colour, float drawWidth);
  // Rebuild: the moved input copy made again from the input and the
  // placement; ReleaseToe: the toe last's facet search cube freed.
  void ApplyMoveToInputCopy(bool rebuild, bool releaseToe);
  void UpdateOutlinePreview(TGauge* gauge, int32_t start, int32_t end);
  void UpdatePreviewModels(TGauge* gauge, int32_t start, int32_t end);
  void SetPlaceholderOutput();
  // Exactly two boundaries of at least two points, the first wholly on the
  // positive side of the second and the second nowhere on the positive
  // side of the first.
  bool IsBlendAreaValid() const;
  void ShowDifferenceColours();
  // The side view's contour of Model appended to Sketch, in the world's XY.
  void AddSideContour(TSysModel& model, TSysSketch& sketch, TGauge* gauge, int32_t start, int32_t end);

  // Version 2 of the record: eight points, two each for the first four
  // boundaries (nothing unless the sketch holds more than three).
  void SetOldBlendLines(const std::array<TVector2f, 8>& points);

  TSysModel* ToeLast() const;
  TFeatureTreeItem* ToeLastItem() const;
  void ClearToeLast();
  TSysSketch& BlendSketch() { return *FBlendSketch; }
  TSysSketch& ContourSketch() { return *FContourSketch; }
  TSysSketch& OutlineSketch() { return *FOutlineSketch; }
  const T2DPrimitivePolyLine* Boundary(int32_t index) const;
  TSysModel* Preview(int32_t index) const { return index == 0 ? FPreview1.get() : FPreview2.get(); }
  TSysModel* MovedInputCopy() const { return FMovedInput.get(); }
  const TMatrix4x4f& Placement() const { return FPlacement; }
  TniUserControlledPoint& MoveMarker() { return FMoveMarker; }
  TniUserControlledPoint& RotateMarker() { return FRotateMarker; }
  const TVector3f& RotationCentre() const { return FRotationCentre; }
  const TVector3f& TranslationPlaneNormal() const { return FPlaneNormal; }
  // The plane normal the view direction chooses (the largest component, X
  // before Y before Z on ties).
  static TVector3f PlaneNormalForView(const TVector3f& viewDirection);
  float FloorHeight() const { return FFloorHeight; }
  const std::vector<float>& DifferenceRow(int32_t row) const { return FDifference[static_cast<size_t>(row)]; }
  TLastMeasureForm* LastMeasures() const { return FMeasures.get(); }
  TColorMapForm* ColourScale() const { return FColorMap.get(); }

  // The blend sketch's first two boundaries as the tree file holds them;
  // reading clears the sketch first. ReadPolyLine raises "Unable to load 2D
  // primitive" for a record that holds no polyline.
  void WriteBoundaries(TStream& stream) const;
  void ReadBoundaries(TStream& stream);

  QListWidget* listboxToeLast = nullptr;          // NOLINT(readability-identifier-naming)
  TPBNumEdit* editMorphParameterA = nullptr;      // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditMorphParameterB = nullptr;      // NOLINT(readability-identifier-naming)
  QCheckBox* chboxHomogeniousMesh = nullptr;      // NOLINT(readability-identifier-naming)
  QCheckBox* chboxUseDifferenceMaps = nullptr;    // NOLINT(readability-identifier-naming)
  QWidget* panelSorvikLastCombineSkin = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* Image1 = nullptr;
  QComboBox* ComboBoxTemplate = nullptr;
  QPushButton* btnLastApply = nullptr;        // NOLINT(readability-identifier-naming)
  QPushButton* btnReset = nullptr;            // NOLINT(readability-identifier-naming)
  QToolButton* btnLockSketch = nullptr;       // NOLINT(readability-identifier-naming)
  QToolButton* btnShowDifference1 = nullptr;  // NOLINT(readability-identifier-naming)
  QToolButton* btnShowDifference2 = nullptr;  // NOLINT(readability-identifier-naming)
  QToolButton* btnMoveLastModel = nullptr;    // NOLINT(readability-identifier-naming)
  QToolButton* btnShowMeasures = nullptr;     // NOLINT(readability-identifier-naming)

  // The dropped toe last: its identity while linked, the stored tree
  // position right after a read.
  int64_t refToeLastModel_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOLastCombineFeatureForm>& p) { WB_FIELD(refToeLastModel_SAVEREF); }

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowSkinPanel();
  void EnableApply(bool enabled);
  void Redraw();
  bool PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void UpdateDifferenceMap(int32_t row, TGauge* gauge, int32_t progressTo, int32_t progressFrom);
  void DrawBlendCurtain(const T2DPrimitivePolyLine& boundary) const;
  void PreviewCutter(TSysModel& cutter, const T2DPrimitivePolyLine& boundary, float side) const;
  void Operate(TSysModel& output, TGauge* gauge);

  std::unique_ptr<TecSplineExtractorComponentA> ecSplineExtractorComponentA1;
  std::unique_ptr<TwyDifferenceMapComponentA> wyDifferenceMapComponentA1;
  TFormLink FToeLast;
  std::unique_ptr<TSysModel> FMovedInput;
  TMatrix4x4f FPlacement{};
  TMatrix4x4f FPlacementAtDragStart{};
  std::unique_ptr<TSysSketch> FBlendSketch;
  std::unique_ptr<TSysSketch> FContourSketch;
  std::unique_ptr<TSysSketch> FOutlineSketch;
  std::unique_ptr<TSysModel> FPreview1;
  std::unique_ptr<TSysModel> FPreview2;
  TniUserControlledPoint FMoveMarker;
  TVector3f FMoveStart{20, 20, 0};
  bool FTranslating = false;
  TniUserControlledPoint FRotateMarker;
  TVector3f FRotateStart{20, 10, 0};
  TVector3f FRotationCentre{0, 10, 0};
  TVector3f FRotationAxis{0, 0, 1};
  float FRotationRadius = 20.0f;
  bool FRotating = false;
  TVector3f FPlaneNormal{0, 0, 1};
  TVector3f FPlanePoint{20, 20, 0};
  bool FSketchDragged = false;
  float FFloorHeight = -9;
  std::array<std::vector<float>, 2> FDifference;
  std::unique_ptr<TLastMeasureForm> FMeasures;
  std::unique_ptr<TColorMapForm> FColorMap;
};

// Makes the form known to the document's factory and its record (kind
// afOLastCombine) to the tree file.
void RegisterLastCombineForm();
