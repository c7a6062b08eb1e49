#pragma once
// The editor of the modify-silhouette feature: the outline of the output as
// seen in the view is drawn; hovering within a few pixels of it shows the
// radius of influence on the surface, and a left drag from there moves the
// outline, previewing the deformed model and outline until the button goes
// up and the drag becomes an item. Turning the view during a drag cancels it.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QLabel;
class QPushButton;
class QSlider;
class TModifySilhouetteItem;
class TOModifySilhouetteFeature;
class TSysModel;
class TSysSplineList;
class TvoGroup;

class TOModifySilhouetteFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOModifySilhouetteFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOModifySilhouetteFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void ViewChanged() override;
  void ViewReset() override;

  // Drop the silhouettes, rebuild, find them again.
  virtual void RefreshSilhouettes();
  void TrackBarRadiusChange();
  void btnClearClick();  // NOLINT(readability-identifier-naming)
  // The radius the track bar's position stands for.
  float TrackRadius() const;

  bool Hovering() const { return FHover; }
  bool Dragging() const { return FDragItem != nullptr; }
  const TSysSplineList* Silhouettes() const { return FSilhouettes.get(); }

  TvoGroup* GroupSettings = nullptr;
  QLabel* lblRadius = nullptr;  // NOLINT(readability-identifier-naming)
  QSlider* TrackBarRadius = nullptr;
  QPushButton* btnClear = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;
  TOModifySilhouetteFeature* Feature() const;

 private:
  void DropDrag();
  void DropAll();
  void Redraw();
  void SetCursor(bool sizeAll);
  TVector3f ViewDirection() const;
  // The distance in pixels between two points as the view shows them.
  float ScreenDistance(const TVector3f& a, const TVector3f& b) const;
  // The part of the output's surface inside the sphere, in transparent blue.
  void DrawRadiusSphere(const TVector3f& centre, float radius) const;

  std::unique_ptr<TSysSplineList> FSilhouettes;
  bool FHover = false;
  TVector3f FHoverPoint{};
  std::unique_ptr<TModifySilhouetteItem> FDragItem;
  std::unique_ptr<TSysSplineList> FDragSilhouettes;
  std::unique_ptr<TSysSplineList> FDisplaySilhouettes;
  std::unique_ptr<TSysModel> FSnapshot;
  TVector3f FGrabbed{};
};

void RegisterModifySilhouetteFeatureEditor();
