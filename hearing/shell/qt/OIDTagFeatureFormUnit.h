#pragma once
// The ID tag form, an operation of the older design whose form is the
// feature: a bar across the inside of a shell between two picked points (or
// two points placed from a template transformation), carrying a plate or a
// locking-device model, with the order's ID text engraved into it or raised
// on it. The geometry is IDTagGeometryUnit's; this form holds the settings,
// the picks (Closest operations of a selection component on a private copy
// of the input), the links, the font and the cached text model.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/IDTagGeometryUnit.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;
class TSysModel;
class TTreeFileReadContext;
class TvoSelectionComponentA;

// The form's font as the tree file stores it.
struct TIDTagFont {
  int16_t Charset = 1;
  int32_t Color = 0;
  int32_t Height = -11;
  std::string Name = "DejaVu Sans";
  int32_t PixelsPerInch = 96;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  int32_t Size = 8;
};

// What the ID tag and text/logo forms share: the three stamp-kind radio
// buttons in a group box ("Trough" checked), the kind they choose, and the
// font dialog of scalable faces on a font as the records keep it (false
// when cancelled).
QWidget* NewStampKindGroup(QWidget* parent, const char* name, QRadioButton*& trough, QRadioButton*& positive,
                           QRadioButton*& negative);
TIDTagTextKind StampKindOf(const QRadioButton* positive, const QRadioButton* negative);
bool RunShellFontDialog(QWidget* parent, TIDTagFont& font);

class TOIDTagFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOIDTagFeatureForm, TOFeatureForm)

 public:
  explicit TOIDTagFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOIDTagFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the locking device, a transform node the template
  // transformation; other items are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // Drops the locking-device link (the upgrade of older trees).
  void ClearLockingDevice();
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // A pick by a ray: with fewer than two points a new point where the ray
  // meets the pick model; with two, the nearest point within a squared
  // distance of 0.25 of the line through Origin along the view direction
  // is taken for dragging. True when a point was added or grabbed.
  bool PickRay(const TVector3f& origin, const TVector3f& direction, const TVector3f& viewDirection);
  // Moves the dragged point to where the ray meets the pick model.
  bool DragRay(const TVector3f& origin, const TVector3f& direction);
  void EndDrag();
  int32_t PickCount() const;
  // The hit points of the picks that hit, in order.
  std::vector<TVector3f> PickPoints() const;
  bool IsDragged(int32_t index) const;
  // With three or more operations, the first one without a hit goes.
  void TrimPicks();

  void BtnClearClick();
  void BtnFontClick();
  void BtnOpenFontFileClick();
  // The font the dialog chose, as the record keeps it.
  void SetTagFont(const TIDTagFont& font);
  const TIDTagFont& GetTagFont() const { return FFont; }
  // The text as it is meshed: line breaks as single spaces.
  std::string GetTagText() const;
  TIDTagGeometrySettings Settings() const;
  void DropTextCache();
  bool HasCachedText() const { return FTextModel != nullptr; }
  // Where the last rebuild laid the tag: P1, P2, the frame and, with a
  // placed locking device, its centre. Empty when it laid none.
  const std::optional<TIDTagPlacement>& GetLastPlacement() const { return FLastPlacement; }

  TFeatureTreeItem* LockingItem() const;
  TFeatureTreeItem* TemplateItem() const;
  // The links a record parked until the tree is read.
  int32_t ParkedTemplate = 0;
  int32_t ParkedLocking = 0;
  void ResolveParkedLinks(const TTreeFileReadContext& context);

  // The last pick's negated facet normal and ray direction: the tag's up
  // direction with and without "Surface Defined Normal".
  TVector3f SurfaceNormal{0, 0, 1};
  TVector3f ViewDirection{0, 0, 1};

  TvoSelectionComponentA& Selection() { return *FSelection; }
  TSysModel& PickModel() { return *FPickModel; }
  const std::string& FontDirectory() const { return FFontDirectory; }
  const std::string& FontRegistryKey() const { return FFontRegistryKey; }

  QWidget* PanelAdvanced = nullptr;
  QWidget* PanelTransformation = nullptr;
  QLineEdit* EditText = nullptr;
  QPushButton* BtnFont = nullptr;
  QRadioButton* RadioBtnTrough = nullptr;
  QRadioButton* RadioBtnPositiveStamp = nullptr;
  QRadioButton* RadioBtnNegativeStamp = nullptr;
  QCheckBox* ChBoxSurfaceNormal = nullptr;
  QCheckBox* ChBoxSwapDirection = nullptr;
  QPushButton* BtnClear = nullptr;
  TPBSuperSpin* PBSSExtraLength = nullptr;
  TPBSuperSpin* PBSSThickness = nullptr;
  TPBSuperSpin* PBSSStickHeight = nullptr;
  TPBSuperSpin* PBSSPlateHeight = nullptr;
  TPBSuperSpin* PBSSTransitionLength = nullptr;
  TPBSpinEdit* SpinEditSubDivisionText = nullptr;
  TPBNumEdit* SpinEditTextDepth = nullptr;
  TPBSpinEdit* SpinEditFontLayers = nullptr;
  QLineEdit* Edit_FontFilePath = nullptr;
  QPushButton* BtnOpenFontFile = nullptr;
  QCheckBox* ChBoxTransformation = nullptr;
  QListWidget* ListBoxTransformationReference = nullptr;
  TPBSuperSpin* PBSSRotation = nullptr;
  TPBSuperSpin* PBSSOffset = nullptr;
  QListWidget* ListBoxLockingReference = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // The two points and the frame of this rebuild; false without a tag.
  bool PlaceTag(TSysModel& shell, const TLockingDeviceExtents& lock, TIDTagPlacement& placement,
                std::unique_ptr<TSysModel>& device);
  void BuildTextModel(const TIDTagMeasures& measures, const TLockingDeviceExtents& lock);
  void FieldChangeAndRebuild();

  std::unique_ptr<TvoSelectionComponentA> FSelection;
  std::unique_ptr<TSysModel> FPickModel;
  std::unique_ptr<TSysModel> FTextModel;
  std::vector<bool> FDragged;
  TFormLink FTemplate;
  TFormLink FLocking;
  std::optional<TIDTagPlacement> FLastPlacement;
  TIDTagFont FFont;
  std::string FFontDirectory;
  std::string FFontRegistryKey;
};

// Makes the form known to the document's factory and its record (kind
// afOIDTag) to the tree file.
void RegisterIDTagForm();
// The record alone.
void RegisterIDTagRecord();
