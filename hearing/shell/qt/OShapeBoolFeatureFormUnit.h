#pragma once
// The shape boolean form, an operation of the older design whose form is
// the feature: the shell combined with a transducer exit, a logo, a unique
// ID, an electronics lock or a sticker recess at one control point picked
// and dragged on the surface (hearing/shell/OShapeBoolOperationUnit.h does
// the geometry). Tree items dropped on the form become its links: model
// nodes the outer shell or the lock's bounding model, transform items the
// sticker base, the lock template, the phone-exit placement or the visual
// cut's plane.

#include <cstdint>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "hearing/shell/OShapeBoolOperationUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class TAdvancedTransducerExitForm;
class TAssemblyForm;
class TFeatureTreeItem;
class TPBNumEdit;
class TRadioGroup;
class TSysModel;

class TOShapeBoolFeatureForm : public TOFeatureForm, public IHearingShellSticker {
  Q_OBJECT
  WB_CLASS(TOShapeBoolFeatureForm, TOFeatureForm)

 public:
  explicit TOShapeBoolFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TOShapeBoolFeatureForm() override;

  static constexpr const char* kFailureText = "Unable to perform shape boolean (%s), try to replace control point";

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  // The placement's items are Front, Rear, Left, Right: a side is set by
  // what it names, not by its number. The offset is TrackBarXOffset's.
  void SetStickerSide(int32_t side) override;
  int32_t GetStickerOffset() const override;
  void SetStickerOffset(int32_t position) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  // The visual-cut model, drawn beside the tree's models, while it exists.
  TFeatureModelList* GetModelList() override;

  // The view's pick ray, as the mouse handlers use it: without a control
  // point one is picked (and the drag starts when it hit); with one, the
  // drag starts when the ray passes within 0.5 mm of it.
  bool PressRay(const TVector3f& origin, const TVector3f& direction);
  bool DragRay(const TVector3f& origin, const TVector3f& direction);
  // Ends a drag and rebuilds; false when none was going on.
  bool ReleaseDrag();
  bool IsDragging() const { return FDragging; }
  // The control point replaced by one along the ray, stored, not applied.
  void SetControlPointRay(const TVector3f& origin, const TVector3f& direction);
  // "&Clear": the control point deleted, no sticker side, rebuilt.
  void Button2Click();
  void ComboBoxTypeChange();
  // The advanced transducer-exit dialog, made on first use, shown (not
  // modally).
  void BtnAdvancedClick();
  TAdvancedTransducerExitForm* AdvancedDialog() const { return FAdvancedDialog.get(); }
  // Loads a model file into the type's source model and lists its name;
  // Which: 0 logo, 1 ID, 2 lock outer, 3 lock inner. False when the file
  // gives no facets.
  bool LoadSourceModel(int32_t which, const std::string& fileName);
  void BtnBrowseClick(int32_t which);

  // The settings as the controls hold them.
  TOShapeBoolSettings Settings() const;
  TOShapeBoolOperation& Operation() { return FOperation; }
  TvoSelectionComponentA& Selection() { return FOperation.ControlPoints(); }
  // Transparency of the output: the track bar's position times 10.
  static uint8_t TransparencyOf(int32_t position) { return static_cast<uint8_t>(position * 10); }
  // The hearing-shell edition's steps this form may be (by the skin's node
  // names): the transducer exit, "Finalize" (the sticker indent, whose
  // panel drives the ID tag) and the two volume-control steps.
  static constexpr const char* kTransducerExitNode = "transducer Exit";
  static constexpr const char* kFinalizeNode = "Sticker Indent";
  static constexpr const char* kVolumeControlNode = "Volume Control";
  static constexpr const char* kVolumeControlShellNode = "Volume Control Shell";
  static constexpr const char* kIDTagNode = "ID Tag";
  static constexpr const char* kTextLogoNode = "Text/Logo";
  bool IsSkinStep(const char* nodeName) const;
  void SetupSkinPanels();
  // In the hearing-shell edition the "Finalize" panel's advanced button is
  // enabled only while the main window's super-user button is down.
  void FormPaint();
  // In the hearing-shell edition, the shown volume-control step passes its
  // placement (control point stored, not applied) to the other one and
  // rebuilds it.
  void HandOverVolumeControl();
  // The ID tag's inside ray from the sticker base and the side; false (and
  // none) without either.
  bool UpdateInsideTagMarker();
  bool HasInsideRay() const { return FHasInsideRay; }
  const TVector3f& InsideRayOrigin() const { return FInsideOrigin; }
  const TVector3f& InsideRayDirection() const { return FInsideDirection; }
  // The "Finalize" step's ID-tag text into the skin's ID-tag and text-logo
  // forms (with the pick along the inside ray when WithSelection).
  void PassIDTag(bool withSelection);
  bool IDTagChanged() const { return FIDTagChanged; }

  // The visual-cut model while one exists.
  TSysModel* VisualCutModel() const { return FVisualCut.get(); }

  // The linked items while they are still in the tree; nil otherwise.
  TFeatureTreeItem* StickerBaseItem() const;
  TFeatureTreeItem* PhoneExitItem() const;
  TFeatureTreeItem* VisualCutItem() const;
  TFeatureTreeItem* OuterModelItem() const;
  TFeatureTreeItem* ELockTemplateItem() const;
  TFeatureTreeItem* ELockBoundingItem() const;
  // Type 5: the transforms that place the component, its cavity and the
  // plane that trims what is subtracted (the third is not saved).
  TFeatureTreeItem* ReferenceTransformItem() const;
  TFeatureTreeItem* CavityTransformItem() const;
  TFeatureTreeItem* CutTransformItem() const;
  void ClearLinks();
  // ---- Type 5, the volume control's placement (the tilting and slide
  // points live in the saved fields between uses).
  TVolumeControlPlacement& VolumeControl() { return FOperation.VolumeControl; }
  // "C&lear All": the three transform links and their list cleared.
  void BtnClearClick();
  // "Clear": no control point, the tilting and slide points at 0, d = 2.
  void BtnOstravaVolumeControClearClick();
  void ChBoxVolumeControlFixedAngleClick();
  // Whether the axis is fixed to the cut transform's Y axis.
  bool FixedAngle() const;
  // The links as the record's reference pass makes them from the stored
  // references (the order of the type's links).
  void ResolveStoredReferences(const std::function<TFeatureTreeItem*(int64_t)>& itemAt);

  QComboBox* ComboBoxType = nullptr;
  QStackedWidget* PanelTypes = nullptr;
  QWidget* PanelAdvanced = nullptr;
  TPBNumEdit* EditExitInnerDiameter = nullptr;
  TPBNumEdit* EditExitOuterDiameter = nullptr;
  TPBNumEdit* EditExitHeight = nullptr;
  TPBNumEdit* EditExitInnerHeightFactor = nullptr;
  TPBNumEdit* EditExitFilletRadius = nullptr;
  TPBNumEdit* EditExitInnerAccuracy = nullptr;
  TPBNumEdit* EditExitOuterAccuracy = nullptr;
  TPBNumEdit* EditExitInnerStartOffset = nullptr;
  TPBNumEdit* EditExitOuterStartOffset = nullptr;
  TPBNumEdit* EditExitTrapDiameter = nullptr;
  TPBNumEdit* EditExitTrapDepth = nullptr;
  TPBNumEdit* EditExitTrapAccuracy = nullptr;
  TPBNumEdit* EditExitTrapStartOffset = nullptr;
  QCheckBox* ChBoxFilledTip = nullptr;
  QCheckBox* ChBoxHideVaxTrap = nullptr;
  QCheckBox* ChBoxPhoneExitModelTransform = nullptr;
  QListWidget* ListBoxOuterModel = nullptr;
  QListWidget* ListBoxPhoneExitTransform = nullptr;
  QListWidget* ListBoxVisualCutTransform = nullptr;
  QPushButton* BtnAdvanced = nullptr;
  QRadioButton* RadioBtnTrough = nullptr;
  QRadioButton* RadioBtnPositiveStamp = nullptr;
  QRadioButton* RadioBtnNegativeStamp = nullptr;
  QPushButton* BtnBrowseLogoFile = nullptr;
  QListWidget* ListBoxLogoFile = nullptr;
  QPushButton* BtnBrowseIDFile = nullptr;
  QListWidget* ListBoxIDFile = nullptr;
  QPushButton* BtnBrowseELockOuter = nullptr;
  QListWidget* ListBoxELockOuter = nullptr;
  QPushButton* BtnBrowseELockInner = nullptr;
  QListWidget* ListBoxELockInner = nullptr;
  QListWidget* ListBoxELockTemplate = nullptr;
  QListWidget* ListBoxELockBounding = nullptr;
  TPBNumEdit* EditStickerHeight = nullptr;
  TPBNumEdit* EditStickerWidth = nullptr;
  TPBNumEdit* EditStickerDepth = nullptr;
  TRadioGroup* RadioGroupPlacement = nullptr;
  TPBNumEdit* EditStickerOffsetX = nullptr;
  TPBNumEdit* EditStickerOffsetY = nullptr;
  QListWidget* ListBoxStickerBase = nullptr;
  QSlider* TBTransparency = nullptr;
  QPushButton* Button2 = nullptr;
  // The hearing-shell and Kestrel editions' panels.
  QWidget* PanelEKSkin = nullptr;
  QCheckBox* ChBoxEKSkinFilledTip = nullptr;
  QSlider* TBEKSkinTransparency = nullptr;
  QPushButton* BtnEKSkinAdvanced = nullptr;
  QPushButton* BtnHelp2 = nullptr;
  QWidget* PanelEKSkinSticker = nullptr;
  QLabel* LabelIDTag = nullptr;
  QLineEdit* EditIDTag = nullptr;
  QCheckBox* ChBoxInsideShell = nullptr;
  QCheckBox* CheckBoxFront = nullptr;
  QCheckBox* CheckBoxRear = nullptr;
  QCheckBox* CheckBoxLeft = nullptr;
  QCheckBox* CheckBoxRight = nullptr;
  QSlider* TrackBarXOffset = nullptr;
  QSlider* TrackBarTextHeight = nullptr;
  QSlider* TBEKSkinTransparency2 = nullptr;
  QPushButton* ButtonStickerAdvanced = nullptr;
  QWidget* PanelEKSkinVolumeControl = nullptr;
  QCheckBox* ChBoxVolumeControlFixedAngle = nullptr;
  QPushButton* BtnOstravaVolumeControClear = nullptr;
  QWidget* PanelKestrelSkin = nullptr;
  QPushButton* BtnKestrelClear = nullptr;
  QPushButton* BtnKestrelHelp = nullptr;
  QListWidget* ListBoxModelSubtract = nullptr;
  QPushButton* BtnClear = nullptr;

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refStickerTransformationBase_SAVEREF = 0;              // NOLINT(readability-identifier-naming)
  int64_t refModelSuctractTransformationBase_SAVEREF = 0;        // NOLINT(readability-identifier-naming)
  int64_t refModelSuctractCavityTransformationBase_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  int64_t refPhoneExitModelTransformation_SAVEREF = 0;           // NOLINT(readability-identifier-naming)
  int64_t refVisualCutTransformation_SAVEREF = 0;                // NOLINT(readability-identifier-naming)
  int64_t refOuterModel_SAVEREF = 0;                             // NOLINT(readability-identifier-naming)
  // The tilting and slide points of the model subtraction.
  float ptTiltingX_SAVE = 0, ptTiltingY_SAVE = 0, ptTiltingZ_SAVE = 0;  // NOLINT(readability-identifier-naming)
  float ptSlideX_SAVE = 0, ptSlideY_SAVE = 0, ptSlideZ_SAVE = 0;        // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOShapeBoolFeatureForm>& p) {
    WB_FIELD(refStickerTransformationBase_SAVEREF);
    WB_FIELD(refModelSuctractTransformationBase_SAVEREF);
    WB_FIELD(refModelSuctractCavityTransformationBase_SAVEREF);
    WB_FIELD(refPhoneExitModelTransformation_SAVEREF);
    WB_FIELD(refVisualCutTransformation_SAVEREF);
    WB_FIELD(refOuterModel_SAVEREF);
    WB_FIELD(ptTiltingX_SAVE);
    WB_FIELD(ptTiltingY_SAVE);
    WB_FIELD(ptTiltingZ_SAVE);
    WB_FIELD(ptSlideX_SAVE);
    WB_FIELD(ptSlideY_SAVE);
    WB_FIELD(ptSlideZ_SAVE);
  }

 protected:
  void FormShow() override;
  void FormHide() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  void SetLink(TLink& link, QListWidget* list, int64_t* reference, TFeatureTreeItem* item);
  // The operation given the links' matrices and models for this rebuild.
  void PrepareOperation();
  void PlaceTransformItem(const TVector3f& p, const TVector3f& direction, TFeatureTreeItem* item);
  void TakeAxesFromView();
  void RebuildVisualCut();
  // The model node that follows the item shown or hidden in the view.
  void ShowNodeAfter(TFeatureTreeItem* item, bool visible);
  void ClearModelSubtractLinks();
  void ListModelSubtractLinks();
  // The saved tilting and slide points into the placement and back.
  void LoadVolumeControlPoints();
  void StoreVolumeControlPoints();
  // Both transforms placed at Q facing Direction.
  void PlaceVolumeControl(const TVector3f& q, const TVector3f& direction);
  // The axis for a control point at its present ray: the cut transform's
  // Y axis with "Fixed Angle", else the hit facet's normal; false when the
  // ray finds no shell (and no fixed axis exists).
  bool VolumeControlAxis(TVector3f& axis);
  // The model the rebuild subtracts, after placing the transforms.
  TSysModel* PlaceModelSubtract();
  bool PressVolumeControl(const TVector3f& origin, const TVector3f& direction);
  void DragVolumeControl(const TVector3f& origin, const TVector3f& direction);
  void DrawVolumeControl();

  TOShapeBoolOperation FOperation;
  TLink FStickerBase;
  TLink FPhoneExit;
  TLink FVisualCutLink;
  TLink FOuterModel;
  TLink FELockTemplate;
  TLink FELockBounding;
  TLink FModelReference;
  TLink FModelCavity;
  TLink FModelCut;
  std::unique_ptr<TSysModel> FVisualCut;
  std::unique_ptr<TAdvancedTransducerExitForm> FAdvancedDialog;
  std::unique_ptr<TFeatureModelList> FModelList;
  bool FDragging = false;
  bool FDragMoved = false;
  // While a placed transform item rebuilds: its dependants' rebuild would
  // come back into this form's rebuild, which is already placing them.
  bool FPlacingTransform = false;
  bool FIDTagChanged = false;
  bool FHasInsideRay = false;
  TVector3f FInsideOrigin{};
  TVector3f FInsideDirection{};
  TVector3f FInsideUp{};
  void SideBoxClicked(int32_t side, bool checked);
};

// The first model node that follows the item in the tree, and its model;
// nil when none does.
TFeatureTreeItem* ModelNodeAfterItem(TFeatureTreeItem* item);
TSysModel* ModelAfterItem(TAssemblyForm* document, TFeatureTreeItem* item);

// Makes the form known to the document's factory and its record (kind
// afOShapeBool) to the tree file.
void RegisterShapeBoolForm();
// The record alone.
void RegisterShapeBoolRecord();
