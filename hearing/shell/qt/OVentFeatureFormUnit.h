#pragma once
// The Vent operation form: markers clicked on a reference model (dropped on
// the form) become a spline along its surface, which the rebuild turns into
// a ventilation channel through the shell flowing through the form's place
// in the tree (TOVentOperation does the work). A double click, or a click
// on the last marker, finishes the path; its control points can then be
// dragged along the surface and added or removed from the right-click menu.
// The hearing-shell edition shows its own panel to normal users and hands
// the channel to the skin's vent nodes; the ear-channel form places markers
// through ClearMarkers and AddMarker.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "hearing/shell/OVentOperationUnit.h"
#include "model/core/kuSysCoreUnit.h"

class QComboBox;
class TAdvancedVentForm;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class TFeatureTreeItem;
class TPBNumEdit;
class TTreeFileReadContext;
class TivRightClickTSysSplineComponentA;
class TvoGroup;

class TOVentFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOVentFeatureForm, TOFeatureForm)

 public:
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabAdvanced, tabDebug };

  explicit TOVentFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOVentFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the reference model, then the outer shell (a
  // third is ignored); a transform form the top transform. Only on the
  // "Advanced" tab or while the form is hidden.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;

  void BtnClearRefModelsClick();
  // The advanced dialog, made at the first click (no control calls it).
  void BtnAdvancedClick();
  TAdvancedVentForm* AdvancedForm() const { return FAdvancedForm.get(); }
  // For the ear-channel form.
  void ClearMarkers() { FOperation.ClearMarkers(); }
  void AddMarker(const TVector3f& point, const TVector3f& direction) { FOperation.AddMarker(point, direction); }
  // The markers' spline, built or not yet.
  void BuildSplineFromMarkers();

  // The path finished on a double click or a click on the last marker
  // (two or more markers); a marker added otherwise. False without a
  // reference model (a message says so).
  bool ClickAt(const TVector3f& origin, const TVector3f& direction, bool doubleClick);

  void EditSplineControlPointClearClick();
  void BtnPreviewClick() { Rebuild(); }
  void ChBoxAddExtraControlPointsClick();
  void BtnEKSkinAddExtraControlPointsClick();
  void TBTransparencyChange();
  void TC1Change(int index);
  // Either edition group folded or unfolded.
  void GroupSettingsCollapse();

  TOVentSettings Settings() const;
  TOVentOperation& Operation() { return FOperation; }
  TFeatureTreeItem* ReferenceModelItem() const;
  TFeatureTreeItem* OuterShellItem() const;
  TFeatureTreeItem* TopTransformItem() const;
  bool OverLastMarker() const { return FOverLastMarker; }
  // Nil without a linked top transform.
  TSysModel* TopCutPreview() const { return FTopCutPreview.get(); }

  // The tree file's stored references, parked until the whole tree is read.
  int32_t ParkedReferences[3] = {0, 0, 0};
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  QComboBox* ComboBoxType = nullptr;
  TPBNumEdit* EditVentOuterDiameter = nullptr;
  TPBNumEdit* EditVentInnerDiameter = nullptr;
  TPBNumEdit* EditVentOuterOffsetFromSurface = nullptr;
  TPBNumEdit* EditVentInnerOffsetFromSurface = nullptr;
  TPBNumEdit* EditVentFilletRadius = nullptr;
  TPBNumEdit* EditContourShapeFactor = nullptr;
  QRadioButton* RadioInnerVent = nullptr;
  QRadioButton* RadioHalfInnerVent = nullptr;
  QRadioButton* RadioOuterVent = nullptr;
  QRadioButton* RadioContourShapeVent = nullptr;
  QCheckBox* ChBoxFilletStart = nullptr;
  QCheckBox* ChBoxFilletEnd = nullptr;
  QComboBox* ComboBoxContour = nullptr;
  QLineEdit* EditContourID = nullptr;
  QCheckBox* CheckBoxContourRotate = nullptr;
  TPBNumEdit* EditVentPrecision = nullptr;
  TPBNumEdit* EditSplinePointDistance = nullptr;
  TPBNumEdit* EditSplineDragParameter = nullptr;
  QCheckBox* ChBoxAddExtraControlPoints = nullptr;
  TPBNumEdit* EditLengthBetweenControlPoints = nullptr;
  TPBNumEdit* EditHalfVentFixedLength = nullptr;
  QSlider* TBTransparency = nullptr;
  QListWidget* ListBoxRefFacetmodels = nullptr;
  QListWidget* ListBoxTopTransform = nullptr;
  QPushButton* BtnClearRefModels = nullptr;
  QPushButton* BtnClearMarkers = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QWidget* PanelDebug = nullptr;
  QCheckBox* ChBoxDEBUG = nullptr;
  QCheckBox* ChBoxDEBUGDisplay = nullptr;
  QCheckBox* ChBoxDEBUGspline1 = nullptr;
  QCheckBox* ChBoxDEBUGspline2 = nullptr;
  QCheckBox* ChBoxDEBUGspline3 = nullptr;
  QCheckBox* ChBoxDEBUGspline4 = nullptr;
  QCheckBox* ChBoxDEBUGOuterCylinder = nullptr;
  QCheckBox* ChBoxDEBUGInnerCylinder = nullptr;
  QCheckBox* ChBoxDEBUGInputModel = nullptr;
  QCheckBox* ChBoxDEBUGNotRebuild = nullptr;
  // The hearing-shell edition's panel.
  QWidget* PanelEKSkin = nullptr;
  QPushButton* ButtonApply = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* BtnEKSkinAddExtraControlPoints = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QCheckBox* ChBoxEKFilletStart = nullptr;
  QCheckBox* ChBoxEKFilletEnd = nullptr;
  QCheckBox* CheckBoxOstravaContourRotate = nullptr;
  QCheckBox* ChBoxEK3DStart = nullptr;
  QCheckBox* ChBox3DEnd = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QSlider* TBEKSkinDragParameter = nullptr;
  QSlider* TBEKSkinTransparency = nullptr;
  TPBNumEdit* EditVentOuterDiameterAdvanced = nullptr;
  TPBNumEdit* EditVentInnerDiameterAdvanced = nullptr;
  TPBNumEdit* EditVentOuterOffsetFromSurfaceAdvanced = nullptr;
  TPBNumEdit* EditVentInnerOffsetFromSurfaceAdvanced = nullptr;
  TPBNumEdit* EditHalfVentFixedLengthAdvanced = nullptr;
  QPushButton* BtnInitialize = nullptr;
  QPushButton* BtnPreview = nullptr;
  // The Kestrel edition's panel.
  QWidget* PanelKestrelSkin = nullptr;
  QPushButton* BtnKestrelHelp = nullptr;
  QPushButton* BtnKestrelApply = nullptr;
  QPushButton* BtnKestrelClear = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void BuildSettingsTab();
  void BuildAdvancedTab();
  void BuildDebugTab();
  void BuildEditionPanels();
  void ConnectHandlers();
  void ShowEditionPanel(QWidget* panel);
  // The edition panel's groups from its top, the advanced one 5 pixels
  // below the settings one.
  void PlaceEKSkinGroups();
  // The edition panel at that height, its buttons at their distances from
  // its bottom.
  void PlaceEKSkinPanel(int32_t panelHeight);
  void SetApplyButtonsEnabled(bool enabled);
  // Apply enabled by a change while the form shows.
  void Changed();
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  // The operation's models and the skin's hooks for this rebuild.
  void BindOperation();
  // The preview of the output cut at the top transform's plane, shown in
  // place of the output while a top transform is linked.
  void RefreshTopCutPreview();
  void ShowTopCutPreview(bool show);

  TOVentOperation FOperation;
  std::unique_ptr<TivRightClickTSysSplineComponentA> FRightClick;
  std::unique_ptr<TAdvancedVentForm> FAdvancedForm;
  TFormLink FReferenceModel;
  TFormLink FOuterShell;
  TFormLink FTopTransform;
  std::unique_ptr<TSysModel> FTopCutPreview;
  bool FOverLastMarker = false;
  bool FDragging = false;
  bool FHidOutputForPreview = false;
  bool FShownOnce = false;
};

// Makes the form known to the document's factory and its record (kind
// afOVent) to the tree file.
void RegisterVentForm();
