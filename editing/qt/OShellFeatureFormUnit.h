#pragma once
// The shell operation form: the model that flows through its place in the
// tree becomes a wall of the given thickness, optionally followed by hole
// closing, smoothing and decimation.

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OShellOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class TPBSuperSpin;

class TOShellFeatureForm : public TOFeatureForm, public IHearingShellTipPlane {
  Q_OBJECT
  WB_CLASS(TOShellFeatureForm, TOFeatureForm)

 public:
  explicit TOShellFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOShellFeatureForm() override;

  void Rebuild() override;
  TShellSettings Settings() const;
  // Stores a thickness that differs from the stored one and shows it; the
  // oldest records hand theirs over this way.
  void SetWallThickness(float value);
  // The hearing-shell skin keeps the canal tip open through this plane.
  void SetTipPlane(const TVector3f& point, const TVector3f& normal) override;
  float GetTipPlaneWallThickness() const override;

  TPBSuperSpin* EditWallThickness = nullptr;
  TPBSuperSpin* EditReduceFactor = nullptr;
  QCheckBox* ChBoxPostCloseHoles = nullptr;
  QCheckBox* ChBoxOffsetOnly = nullptr;
  QCheckBox* ChBoxPostSmooth = nullptr;
  TPBSuperSpin* EditPostSmoothIterations = nullptr;
  TPBSuperSpin* EditPostSmoothFactor = nullptr;
  QCheckBox* ChBoxPostDecimate = nullptr;
  TPBSuperSpin* EditPostDecimateAccuracy = nullptr;

 private:
  float FWallThickness = 0.0f;
  // The component's tip cut; only the hearing-shell skin sets it.
  TVector3f FCutPlanePoint{0, 0, 0};
  TVector3f FCutPlaneNormal{0, 0, 0};
};

// Makes the form known to the document's factory and its record (kind
// afOShell) to the tree file.
void RegisterShellForm();
