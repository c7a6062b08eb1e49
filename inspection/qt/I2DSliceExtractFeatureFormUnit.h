#pragma once
// The 2-D slice extraction inspection feature: three points picked on the
// inspected model define a cutting plane (moved along its normal by the
// offset bar); the input and the reference model are cut by it, both
// sections shown in a 2-D window inside the 3-D view, where two points on
// the curves measure a distance, and the plane as a translucent disc. The
// difference map reads the two sections and the window's placement.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class QGroupBox;
class QLabel;
class QScrollBar;
class TRadioGroup;
class TSysSketch;
class TSysSpline;
class TSysSplineList;
class TSysVertex;
class Tni2DWindow;
class TvoSelectionHandlerComponentA;

class TI2DSliceExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TI2DSliceExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TI2DSliceExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TI2DSliceExtractFeatureForm() override;

  // The reference model node (a model node under the reference file).
  TObject* RefFacetModelFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  // The 2-D window's last placement in view pixels; -1 until it was shown.
  int32_t i2DWindow_Top_SAVE = -1;     // NOLINT(readability-identifier-naming)
  int32_t i2DWindow_Left_SAVE = -1;    // NOLINT(readability-identifier-naming)
  int32_t i2DWindow_Height_SAVE = -1;  // NOLINT(readability-identifier-naming)
  int32_t i2DWindow_Width_SAVE = -1;   // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TI2DSliceExtractFeatureForm>& p) {
    WB_FIELD(RefFacetModelFeatureForm_SAVELINK);
    WB_FIELD(i2DWindow_Top_SAVE);
    WB_FIELD(i2DWindow_Left_SAVE);
    WB_FIELD(i2DWindow_Height_SAVE);
    WB_FIELD(i2DWindow_Width_SAVE);
  }

  // The hits of the picked rays on the working model, world coordinates,
  // and the normals of the facets hit.
  std::vector<TVector3f> PickedPoints;
  std::vector<TVector3f> PickedNormals;
  TVector3f SliceOrigin{};
  TVector3f SliceNormal{0, 0, 1};
  // The largest distance of a section point from SliceOrigin.
  float SliceRadius = 0;
  TQuaternion SliceRotation{0, 0, 0, 0};
  // The section curves in the plane's 2-D coordinates: of every sliced
  // model, of the input and of the reference model.
  std::unique_ptr<TSysSplineList> AllSections;
  std::unique_ptr<TSysSplineList> InputSections;
  std::unique_ptr<TSysSplineList> ReferenceSections;
  std::unique_ptr<TSysSketch> SectionSketch;
  // At most two points that the clicks in the 2-D window add.
  std::unique_ptr<TSysSpline> MeasureSpline;
  TSysVertex* DraggedPoint = nullptr;
  TVector3f DragOffset{};
  bool ModelsLoaded = false;
  bool HasPoints = false;
  bool HasSlice = false;
  // The distance label of the last 2-D drawing ("%2.2f mm"); empty with
  // fewer than two measuring points.
  std::string MeasureLabel;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;

  void ScrollBarOffsetChange();
  void btnClearMeasureClick();  // NOLINT(readability-identifier-naming)
  void UpdateRefFeatureLinks();
  void LoadModels();
  void CollectPickedPoints();
  void BuildSlice();
  void DrawSliceDisc();

  // ---- The 3-D view's picking with a world ray (what MouseDown and the
  // move hand on): near a picked point it starts dragging that one,
  // otherwise, with fewer than three, adds a point where the ray hits.
  void PressWithRay(const TVector3f& origin, const TVector3f& direction);
  void DragWithRay(const TVector3f& origin, const TVector3f& direction);
  void ReleasePress();
  int32_t ActiveOperation() const { return FActiveOperation; }

  // ---- The 2-D window's handlers (Y from the window's top) and what they
  // do at a point of the plane's 2-D coordinates.
  bool Form2DMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseMove(TShiftState shift, int32_t x, int32_t y);
  bool Form2DMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void Form2DKeyDown() {}
  void Form2DOpenGLDraw();
  void MeasureDownAt(const TVector3f& p);
  void MeasureMoveAt(const TVector3f& p);
  void MeasureUpAt();
  // The point of the curves in AllSections nearest to P; false without one.
  bool SnapToSections(const TVector3f& p, TVector3f& q) const;

  // The stored placement on the window when all four values are positive.
  void ApplyStoredPlacement();
  Tni2DWindow& Window2D() { return *FWindow2D; }
  TFeatureTreeItem* ReferenceModelItem() const;

  QGroupBox* GroupBox5 = nullptr;
  QLabel* lblOffset = nullptr;  // NOLINT(readability-identifier-naming)
  QScrollBar* ScrollBarOffset = nullptr;
  QPushButton* btnClearMeasure = nullptr;  // NOLINT(readability-identifier-naming)
  TRadioGroup* RadioGroupSketch = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  bool HitWorkingModel(const TVector3f& origin, const TVector3f& direction, TSysFacet*& facet, TVector3f& hit) const;
  void SliceModelNode(TFeatureTreeItem* item, TFeatureTreeItem* input, TFeatureTreeItem* reference,
                      const struct TSliceFrame& frame);
  void PanViewBy(bool towardsWindow);

  std::unique_ptr<TSysModel> FWindow2DModel;
  std::unique_ptr<Tni2DWindow> FWindow2D;
  int32_t FActiveOperation = -1;
};

void Register2DSliceExtractForm();
