#pragma once
// The text/logo form, an operation of the older design whose form is the
// feature: a text meshed from a TrueType font, or a logo model, laid flat
// at one picked and dragged point of the model and cut in ("Trough"),
// raised ("Positive Stamp") or sunk ("Negative Stamp"). The frames it lays
// the stamp by are recomputed only while the user drags on the shown form;
// other steps (the shape boolean's ID-tag step) set the pick and the
// surface frame A, B themselves and confirm the form.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPBNumEdit;
class TPBSpinEdit;
class TSysModel;
class TvoSelectionComponentA;

class TOTextLogoFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOTextLogoFeatureForm, TOFeatureForm)

 public:
  explicit TOTextLogoFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOTextLogoFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // Without a pick, a Closest pick of the ray on the model and dragging
  // starts; with one, dragging starts when its point lies within a squared
  // distance of 0.25 of the ray.
  bool PickRay(const TVector3f& origin, const TVector3f& direction);
  bool DragRay(const TVector3f& origin, const TVector3f& direction);
  bool IsDragging() const { return FDragging; }
  void SetDragging(bool dragging) { FDragging = dragging; }
  bool HasPick() const;
  TVector3f PickPoint() const;

  void DropCache();
  bool HasCache() const { return FStamp != nullptr; }
  bool CacheIsText() const { return FStampIsText; }
  // The text as it is meshed: line breaks as single spaces.
  std::string GetStampText() const;
  void SetStampFont(const TIDTagFont& font) { FFont = font; }
  const TIDTagFont& GetStampFont() const { return FFont; }
  void BtnFontClick();
  void BtnBrowseClick();
  void KestrelSync();

  TvoSelectionComponentA& Selection() { return *FSelection; }
  // The view frame (screen right and up in the world) and the surface
  // frame of the last drag.
  TVector3f ViewRight{1, 0, 0};
  TVector3f ViewUp{0, 1, 0};
  TVector3f A{1, 0, 0};
  TVector3f B{0, 1, 0};
  // The text height of the last text pass.
  double LastTextHeight = 0;

  QWidget* PanelAdvanced = nullptr;
  QRadioButton* RadioBtnText = nullptr;
  QLineEdit* EditText = nullptr;
  QPushButton* BtnFont = nullptr;
  QRadioButton* RadioBtnLogo = nullptr;
  QLineEdit* EditLogo = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QCheckBox* ChBoxSurfaceNormal = nullptr;
  QRadioButton* RadioBtnTrough = nullptr;
  QRadioButton* RadioBtnPositiveStamp = nullptr;
  QRadioButton* RadioBtnNegativeStamp = nullptr;
  TPBSpinEdit* SpinEditSubDivisionText = nullptr;
  TPBNumEdit* SpinEditTextDepth = nullptr;
  TPBSpinEdit* SpinEditFontLayers = nullptr;
  QCheckBox* CheckBoxBoundingBox = nullptr;
  TPBNumEdit* PBNumEditTextMaxWidth = nullptr;
  TPBNumEdit* PBNumEditTextMaxHeight = nullptr;
  TPBNumEdit* EditLogoDepth = nullptr;
  QWidget* KestrelSkinPanel = nullptr;
  QLineEdit* KestrelEditText = nullptr;
  TPBNumEdit* KestrelEditTextMaxWidth = nullptr;
  TPBNumEdit* KestrelEditTextMaxHeight = nullptr;
  QRadioButton* KestrelRadioBtnTrough = nullptr;
  QRadioButton* KestrelRadioBtnPositive = nullptr;
  QRadioButton* KestrelRadioBtnNegative = nullptr;
  QPushButton* BtnKestrelApply = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ChangeAndDropCache();
  void RecomputeFrames(const TSysModel& shell, const TVector3f& normal);
  void BuildTextCache(const std::string& text);

  std::unique_ptr<TvoSelectionComponentA> FSelection;
  std::unique_ptr<TSysModel> FStamp;
  bool FStampIsText = false;
  bool FDragging = false;
  TIDTagFont FFont;
  std::string FFontDirectory;
  std::string FFontRegistryKey;
};

// Makes the form known to the document's factory and its record (kind
// afOTextLogo) to the tree file.
void RegisterTextLogoForm();
// The record alone.
void RegisterTextLogoRecord();
