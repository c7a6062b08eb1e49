#pragma once
// The editor of the fillet feature ("Fillet"): the cut plane is placed on
// the input model with a plane control (a drag across the canal, then the
// ring to tilt it and the rim handle to move it along its normal) or slid
// along the centre line with the slider; the wall plane below and the
// extend plane above follow the main one. A tip fitting presets the loft;
// with "[NONE]" the Advanced settings are the user's. The band the fillet
// will rebuild shows as a translucent preview, and a tip plate's centre and
// rotation are dragged by two handles above the plane. The editor opens on
// the uncut input; Apply fillets it.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TOFilletFeature;
class TPBNumEdit;
class TPBSpinEdit;
class TPlaneControl;
class TSysModel;
class TvoGroup;

// The open dialog's filter of tip plates.
constexpr const char* kTipPlateFilter = "STL binary (*.stl)|*.stl|Quorin compressed (*.z3)|*.z3";

class TOFilletFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOFilletFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOFilletFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Every settings control's change: the side planes and the preview
  // follow, Apply is enabled.
  virtual void EditFieldsChange();
  virtual void ComboBoxTipFittingChange();
  void TntTrackBar1Change();
  // Browse: the open dialog from the present tip plate; OK takes its file.
  void TntButton1Click();
  void SetTipPlateFile(const std::string& fileName);
  void ChboxAutomaticScaleClick();
  void BtnClearClick();
  // The groups stacked 5 apart, the form as high as the lowest shown one.
  void Relayout();
  void UpdateSidePlanes();
  // Turns the main plane's normal away from most of the input, once.
  void OrientPlane();
  // The tip-plate handles and the band the fillet will rebuild.
  void UpdatePreview();
  // "[NONE]" (or its translation), then the fittings on offer; the current
  // one selected, else "[NONE]".
  void FillTipFittingCombo();

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  TPlaneControl& MainPlane() const { return *FMainPlane; }
  TPlaneControl& WallPlane() const { return *FWallPlane; }
  TPlaneControl& ExtendPlane() const { return *FExtendPlane; }
  const TSysModel* PreviewModel() const { return FPreviewModel.get(); }
  bool PlaneOriented() const { return FPlaneOriented; }
  const TVector3f& CentreHandle() const { return FCentreHandle; }
  const TVector3f& RotationHandle() const { return FRotationHandle; }
  const std::string& TipPlateFile() const { return FTipPlate; }
  const TVector2f& TipPlateCentre() const { return FTipPlateCenter; }
  float TipPlateTurn() const { return FTipPlateRotation; }
  // The slider position that shows a slide distance.
  static int SliderPosition(float slideDist);

  TvoGroup* GroupTipFitting = nullptr;
  QComboBox* ComboBoxTipFitting = nullptr;
  QSlider* TntTrackBar1 = nullptr;
  QLabel* TntLabelSlideDist = nullptr;
  TvoGroup* GroupSettings = nullptr;
  TPBNumEdit* PBSpinEditPlateauDistance = nullptr;
  TPBNumEdit* PBSpinEditWallDistance = nullptr;
  TPBNumEdit* EditExtend = nullptr;
  TPBSpinEdit* EditSubDivisions = nullptr;
  QCheckBox* ChBoxPostProcess = nullptr;
  QCheckBox* CheckBoxSwap = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QLabel* LabelTipPlate = nullptr;
  QPushButton* TntButton1 = nullptr;
  TPBNumEdit* EditWeightFactorTop = nullptr;
  TPBNumEdit* EditWeightFactorBottom = nullptr;
  TPBSpinEdit* EditMethod = nullptr;
  QCheckBox* ChBoxRefineDecimate = nullptr;
  TPBNumEdit* EditScaleAlong = nullptr;
  TPBNumEdit* EditScaleAcross = nullptr;
  QCheckBox* ChboxAutomaticScale = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOFilletFeature* Feature() const;

 private:
  void Redraw();
  void SetSlideLabel(float slideDist);
  void EnableAdvanced(bool enabled);
  // The pick ray of a view pixel in the input model's coordinates.
  bool PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void DrawTipPlateHandles() const;
  void DrawPreview() const;

  std::string FTipPlate;
  TVector2f FTipPlateCenter{0, 0};
  float FTipPlateRotation = 0;
  std::unique_ptr<TSysModel> FPreviewModel;
  std::unique_ptr<TPlaneControl> FMainPlane;
  std::unique_ptr<TPlaneControl> FWallPlane;
  std::unique_ptr<TPlaneControl> FExtendPlane;
  bool FPlaneOriented = false;
  bool FDraggingCentre = false;
  bool FDraggingRotation = false;
  bool FShownOnce = false;
  TVector3f FCentreHandle{0, 0, 0};
  TVector3f FRotationHandle{0, 0, 0};
  TVector3f FArrowTips[4] = {};
  TVector3f FRotationArrowTips[2] = {};
  // The plate's frame at the handles, and its inverse with the centre
  // removed, which maps a drag into the plate's own axes.
  TMatrix4x4f FHandleFrame{};
  TMatrix4x4f FHandleToPlate{};
  std::string FNoneText = "[NONE]";
};

void RegisterFilletEditor();
