#pragma once
// The "Point extraction" inspection feature: points with normals picked on
// the inspected model (each a stored Closest operation of the selection
// box, dragged by a press near it), or matched to the points of a reference
// point feature along the model's open boundary or onto its surface. The
// points are drawn as cones standing on the surface; measures and
// alignments read ExtractedPoints and ExtractedNormals.
//
// A form used as the reference of a boundary match hands its world points
// and the world boundary normals its last rebuild found.

#include <cstdint>
#include <memory>
#include <vector>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class QComboBox;
class QLabel;
class TqePointExtractionComponentA;
class TvoSelectionHandlerComponentA;

class TIPointExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TIPointExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TIPointExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TIPointExtractFeatureForm() override;

  // The reference of the matching methods: another point extraction form.
  TObject* RefFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIPointExtractFeatureForm>& p) { WB_FIELD(RefFeatureForm_SAVELINK); }

  // Model coordinates of the linked model node's model, one normal a point.
  std::vector<TVector3f> ExtractedPoints;
  std::vector<TVector3f> ExtractedNormals;
  // World coordinates, from the last rebuild; empty when the points changed
  // since in number.
  std::vector<TVector3f> ExtractedWorldBoundaryNormals;
  // 2 "Standard", 3 "Best boundary match", 4 "Closest surface match".
  uint8_t MethodCode = 2;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  // The left press and the drag with the pick ray already in the linked
  // model's coordinates.
  void PressWithRay(const TVector3f& origin, const TVector3f& direction);
  void DragWithRay(const TVector3f& origin, const TVector3f& direction);
  void ReleasePress();
  // The operation a press grabbed; -1 for none.
  int32_t ActiveOperation() const { return FActiveOperation; }

  void ComboBoxPointExtractionMethodChange();
  void BtnClearPointRefClick();
  void CollectPickedPoints();
  void UpdatePointLabels();
  // The world points of the form and their world boundary normals (zero
  // where the last rebuild found none), as a reference hands them.
  void WorldPointsAndBoundaryNormals(std::vector<TVector3f>& points, std::vector<TVector3f>& normals) const;

  QComboBox* ComboBoxPointExtractionMethod = nullptr;
  QPushButton* BtnClearPointRef = nullptr;
  QLabel* LabelPoint = nullptr;
  QLabel* LabelSurfaceNormal = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;      // NOLINT(readability-identifier-naming)
  std::unique_ptr<TqePointExtractionComponentA> qePointExtractionComponentA1;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void PrepareComponent();
  void DrawPoints();
  // The hit of the ray on the selection box's input model.
  bool HitOnInputModel(const TVector3f& origin, const TVector3f& direction, TSysFacet*& facet, TVector3f& hit) const;
  TIPointExtractFeatureForm* Reference() const;
  int32_t FActiveOperation = -1;
};

void RegisterPointExtractForm();
