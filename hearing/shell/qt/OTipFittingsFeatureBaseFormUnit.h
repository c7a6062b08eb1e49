#pragma once
// The editor of the tip fitting ("Transducer Exit"): the fitting's sizes
// and model files, and three handles in the view: the fitting point P on
// the model, the direction handle H 4 mm out along the axis and the offset
// handle G (OffsetHeight + 2) out; H and G only while the axis may tilt.
// Dragging on the second linked model turns the fitting about its axis.
// Releasing after a drag applies the feature.
//
// The handle work takes the view ray as origin and unit direction, so that
// it runs without a window; the view's mouse input is turned into rays.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TOTipFittingsFeature;
class TPBNumEdit;
class TSysModel;
class TvoGroup;

constexpr const char* kTransducerExitFilter = "STL binary (*.stl)|*.stl|Quorin compressed (*.z3)|*.z3";

class TOTipFittingsFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  enum THandle : int32_t { thNone = 0, thPoint = 1, thDirection = 2, thOffset = 3, thRotation = 4 };

  explicit TOTipFittingsFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOTipFittingsFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void AcceptForm() override;
  void FeatureFormShown() override;

  void UpdateGUIState();
  void ChBoxFillTipClick();
  void BtnBrowseInnerTransducerExitClick();
  void BtnBrowseOuterTransducerExitClick();
  // A chosen file for the inner or the outer fitting; nothing for a file
  // that does not exist.
  void SetTransducerExitFile(bool inner, const std::string& fileName);
  void BtnClearClick();
  void EditFieldsChange();

  // The handles with the view ray (unit direction) and the view direction.
  void PressRay(const TVector3f& origin, const TVector3f& direction, const TVector3f& viewDirection);
  virtual void MoveRay(const TVector3f& origin, const TVector3f& direction);
  void Release();
  // The handle a press on the ray takes; thNone for none.
  THandle HandleOnRay(const TVector3f& origin, const TVector3f& direction) const;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  bool HasPoint() const { return FHasPoint; }
  const TVector3f& Point() const { return FPoint; }
  // The fitting axis at the point; (0, 0, 0) without one.
  TVector3f Axis() const;
  TVector3f DirectionHandle() const;
  TVector3f OffsetHandle() const;
  bool HandlesShown() const;
  THandle Dragged() const { return FDragged; }
  const TSysModel* WorkModel() const { return FWorkModel.get(); }
  static std::string& LastFolder();

  TvoGroup* GroupSettings = nullptr;
  QCheckBox* ChBoxFillTip = nullptr;
  QPushButton* BtnBrowseInnerTransducerExit = nullptr;
  QLabel* LabelInnerTransducerExit = nullptr;
  QPushButton* BtnBrowseOuterTransducerExit = nullptr;
  QLabel* LabelOuterTransducerExit = nullptr;
  TPBNumEdit* EditDepth = nullptr;
  TPBNumEdit* EditInnerDiameter = nullptr;
  TPBNumEdit* EditOuterDiameter = nullptr;
  TPBNumEdit* EditFilletRadius = nullptr;
  QPushButton* BtnClear = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOTipFittingsFeature* Feature() const;
  // Hands the feature the ray of the picked point.
  void StoreRay();
  // The fitting is rebuilt and Apply disabled.
  virtual void ApplyFitting();
  void Browse(bool inner);
  // Both model file names as they stand (a missing file makes the fitting
  // a cylinder), shown by their file names.
  void SetTransducerExitFiles(const std::string& inner, const std::string& outer);

 private:
  bool PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction, TVector3f& viewDirection) const;
  bool HitWorkModel(const TVector3f& origin, const TVector3f& direction, TVector3f& point, TVector3f& normal) const;
  void Redraw();

  std::unique_ptr<TSysModel> FWorkModel;
  std::string FInnerFile;
  std::string FOuterFile;
  bool FHasPoint = false;
  TVector3f FPoint{0, 0, 0};
  TVector3f FRayOrigin{0, 0, 0};
  TVector3f FRayDirection{0, 0, 0};
  THandle FDragged = thNone;
  bool FConfined = false;
  TVector3f FGuideAxis{0, 0, 0};
  TVector3f FViewDirection{0, 0, -1};
  TVector3f FLastRadial{0, 0, 0};
};

void RegisterTipFittingsEditor();
