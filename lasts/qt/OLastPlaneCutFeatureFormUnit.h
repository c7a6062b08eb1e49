#pragma once
// The last plane cut: up to ten selection balls on the last, each the point
// of a section plane; the sections of the last with those planes go into
// the output as splines "planecut1", "planecut2" ... (a section of several
// loops gives several splines of one name). The mesh is not changed. Balls
// 1 to 3 cut across X; later ones across the heel-to-toe direction of the
// inner feather curve. "Auto place" puts four balls from the shoe size.

#include <array>
#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/selection/voSelectionComponentA.h"

class QLabel;
class QPushButton;
class TPBNumEdit;
class TvoSliceLayer;

class TOLastPlaneCutFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOLastPlaneCutFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kMaxPlanes = 10;

  explicit TOLastPlaneCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TOLastPlaneCutFeatureForm() override;

  void Rebuild() override;
  void BtnOKClick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The view's input as rays (the mouse handlers call these).
  void RayDown(const TVector3f& origin, const TVector3f& direction);
  void RayMove(const TVector3f& origin, const TVector3f& direction);
  void RayUp();

  void btnAutoPlaceClick();  // NOLINT(readability-identifier-naming)
  void btnClearClick();      // NOLINT(readability-identifier-naming)
  void EditNumberOfPlaneCutsChange();

  // N: the integer part of the edit clamped to 0 .. 10.
  int32_t NumberOfPlanes() const { return FN; }
  TvoSelectionComponentA& Balls() { return FBalls; }
  int32_t DraggedBall() const { return FDragged; }
  // The plane of ball I as the last rebuild (or drag) stored it.
  const TVector3f& PlanePoint(int32_t i) const { return FPlanes[static_cast<size_t>(i)].Point; }
  const TVector3f& PlaneNormal(int32_t i) const { return FPlanes[static_cast<size_t>(i)].Normal; }
  // The progress range of the rebuild (the modelling edition sets it).
  int32_t ProgressStart = 0;
  int32_t ProgressEnd = 100;

  TPBNumEdit* EditNumberOfPlaneCuts = nullptr;
  QPushButton* Button1 = nullptr;
  QWidget* PanelSorvikModellingSkin = nullptr;
  QLabel* ImageCrossSections = nullptr;
  TPBNumEdit* editShoeSize = nullptr;   // NOLINT(readability-identifier-naming)
  QPushButton* btnClear = nullptr;      // NOLINT(readability-identifier-naming)
  QPushButton* btnAutoPlace = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;

 private:
  struct TPlane {
    TVector3f Point{};
    TVector3f Normal{1, 0, 0};
    std::unique_ptr<TvoSliceLayer> Section;
  };
  void RefreshPlanes();
  void StorePlane(int32_t i);
  void SectionPlane(int32_t i);
  void FreeSections();
  void ShowEditionPanel();

  TvoSelectionComponentA FBalls;
  std::array<TPlane, kMaxPlanes> FPlanes;
  int32_t FN = 3;
  int32_t FDragged = -1;
  TVector3f FPickOffset{};
};

// Makes the form known to the document's factory and its record (kind
// afOLastPlaneCut) to the tree file.
void RegisterLastPlaneCutForm();
