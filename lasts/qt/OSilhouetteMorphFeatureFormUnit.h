#pragma once
// The silhouette morph: the output model's outline seen along the
// direction is extracted into a sketch; the user drags the points of an
// editable copy in the 3-D view and Apply bends the model in the sketch
// plane so that the outline follows (lasts/SilhouetteMorphUnit.h).

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureFormUnit.h"

class QPushButton;
class QToolButton;
class TniSketchPopup;
class TPBNumEdit;
class TSysSketch;

constexpr int32_t kSilhouetteMorphEdition = 27;

class TOSilhouetteMorphFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSilhouetteMorphFeatureForm, TOFeatureForm)

 public:
  explicit TOSilhouetteMorphFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOSilhouetteMorphFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void ExtractSilhouette();
  void ResetSketches();
  void SetApplyEnabled(bool enabled);
  void SetSmoothingSpacing(TSysSketch& sketch, float spacing);
  void MorphToSketch();
  void btnResetClick();        // NOLINT(readability-identifier-naming)
  void btnLockToPlaneClick();  // NOLINT(readability-identifier-naming)
  void PopupChanged();

  TSysSketch& SourceSketch() { return *FSourceSketch; }
  TSysSketch& TargetSketch() { return *FTargetSketch; }
  TniSketchPopup& Popup() { return *FPopup; }

  TPBNumEdit* editDirectionX = nullptr;   // NOLINT(readability-identifier-naming)
  TPBNumEdit* editDirectionY = nullptr;   // NOLINT(readability-identifier-naming)
  TPBNumEdit* editDirectionZ = nullptr;   // NOLINT(readability-identifier-naming)
  QPushButton* btnReset = nullptr;        // NOLINT(readability-identifier-naming)
  QWidget* panelOsmarSkin = nullptr;      // NOLINT(readability-identifier-naming)
  QToolButton* btnLockToPlane = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnOsmarReset = nullptr;   // NOLINT(readability-identifier-naming)
  QPushButton* btnOsmarApply = nullptr;   // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowEditionPanel();
  void RedrawView();
  bool PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;

  std::unique_ptr<TSysSketch> FSourceSketch;
  std::unique_ptr<TSysSketch> FTargetSketch;
  std::unique_ptr<TniSketchPopup> FPopup;
};

// Makes the form known to the document's factory and its record (kind
// afOSilhouetteMorph) to the tree file.
void RegisterSilhouetteMorphForm();
