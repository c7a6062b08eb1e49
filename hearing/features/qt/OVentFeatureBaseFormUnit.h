#pragma once
// The vent editor ("Create vent"; "Create sound bore" for a sound-bore
// feature): the user picks the vent or sound bore of the materials file,
// clicks the vent spline onto the shell (a double click ends it), drags its
// points, scales and turns the section at the first and last point from the
// point menu, links model nodes and previews the channel coloured by its
// distance to the surface. With "[NONE]" chosen clicks add no points.
//
// TqeSplineEditVentComponentA is the point editor of the vent spline: the
// curve editor with "Scale", "Rotate" and "Preview" added to its menu.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/features/puSplineEditComponentA.h"

class QCheckBox;
class T2DPrimitivePolyLine;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TOVentFeature;
class TSysModel;
class TSysVertex;
class TVent;
class TqeVentRotateForm;
class TqeVentScaleForm;
class TvoGroup;

class TqeSplineEditVentComponentA : public TpuSplineEditComponentA {
 public:
  TqeSplineEditVentComponentA();
  ~TqeSplineEditVentComponentA() override;

  void RemovePointClick() override;
  void AddPointClick() override;
  // Over a control point the added items are enabled ("Scale" not for an
  // inner point with linear scaling, "Rotate" only while rotation is
  // allowed); elsewhere only "Preview".
  void ShowMenu() override;

  void ScaleClick();
  void RotateClick();
  void ScaleDialogClose();
  void RotateDialogClose();

  // The control point the menu was opened over; nil elsewhere.
  TSysVertex* MenuPoint() const { return FMenuPoint; }
  // For tests and the form: the point under the menu set directly.
  void SetMenuPoint(TSysVertex* Point) { FMenuPoint = Point; }
  TqeVentScaleForm& ScaleDialog() const { return *FScaleDialog; }
  TqeVentRotateForm& RotateDialog() const { return *FRotateDialog; }

  size_t BaseItemCount = 0;
  size_t ScaleItem = 0;
  size_t RotateItem = 0;
  size_t PreviewItem = 0;
  std::function<void(bool Preview)> OnChange;
  bool RotationAllowed = false;
  bool LinearScaling = false;

 private:
  std::unique_ptr<TqeVentRotateForm> FRotateDialog;
  std::unique_ptr<TqeVentScaleForm> FScaleDialog;
  TSysVertex* FMenuPoint = nullptr;
};

class TOVentFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  static constexpr const char* kNoneKey = "Mordana_OVentFeatureBF_strNONE";
  static constexpr const char* kNoneText = "[NONE]";
  static constexpr const char* kDistKey = "Mordana_IDifferenceMapBFBF_DistAtMousePointer";
  static constexpr const char* kDistText = "Distance at mouse pointer:";
  static constexpr const char* kMmKey = "Mordana_IDifferenceMapBFBF_mm";
  static constexpr const char* kMmText = "mm";

  explicit TOVentFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOVentFeatureBaseForm() override;

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void FeatureFormShown() override;
  void OpenGLDraw(int32_t mode) override;
  virtual void PreviewChanged(bool Preview);

  void ComboBoxVentNameChange(bool byUser);
  void BtnInitializeClick(bool fromUser);
  void BtnClearClick();
  void BtnClearLinksClick();
  void BtnAddOuterLinkClick();
  void BtnAddOffsetInnerLinkClick();
  void BtnAddOffsetOuterLinkClick();
  void BtnAddVentModelInnerLinkClick();
  void BtnAutoGenerateClick();
  void BtnPreviewClick();
  void GroupSettingsCollapse();
  void ChBoxFilletStartClick();
  void ChBoxFilletEndClick();
  void ChBox3DStartClick();
  void ChBoxAutoPreviewClick();
  void TBTransparencyChange();
  void TBDragParameterChange();
  void EditFieldsChange() { SetApplyEnabled(true); }

  TOVentFeature* Feature() const;
  TqeSplineEditVentComponentA* SplineEditor() const { return FSplineEditor.get(); }
  // The materials file's items the combo box lists after "[NONE]".
  const std::vector<std::string>& ListedIDs() const { return FIndexList; }
  // While the point menu's scale or rotate dialog shows: the section nearest
  // to the menu's point as the dialog's value would make it, in world
  // coordinates; false otherwise.
  bool PendingSection(std::vector<TVector3f>& Points) const;
  TSysModel* OuterCopy() const { return FOuterCopy.get(); }
  // Made anew for the feature's spline list and models.
  void RemakeSplineEditor();

  bool CompactLayout = false;

  TvoGroup* GroupSettings = nullptr;
  QLabel* LabelVentName = nullptr;
  QComboBox* ComboBoxVentName = nullptr;
  QCheckBox* ChBoxSolidModel = nullptr;
  QCheckBox* ChBoxFilletStart = nullptr;
  QCheckBox* ChBoxFilletEnd = nullptr;
  QCheckBox* ChBox3DStart = nullptr;
  QCheckBox* ChBox3DEnd = nullptr;
  QLabel* lblDistAtMouse = nullptr;  // NOLINT(readability-identifier-naming)
  TvoGroup* GroupVisualization = nullptr;
  QLabel* Label17 = nullptr;
  QSlider* TBTransparency = nullptr;
  QLabel* LabelPointDragging = nullptr;
  QSlider* TBDragParameter = nullptr;
  QCheckBox* ChBoxAutoPreview = nullptr;
  TvoGroup* GroupLinks = nullptr;
  QLabel* LabelRefOuter = nullptr;
  QListWidget* ListBoxOuter = nullptr;
  QPushButton* BtnAddOuterLink = nullptr;
  QLabel* LabelRefInnerOffset = nullptr;
  QListWidget* ListBoxOffsetInner = nullptr;
  QPushButton* BtnAddOffsetInnerLink = nullptr;
  QLabel* LabelRefOuterOffset = nullptr;
  QListWidget* ListBoxOffsetOuter = nullptr;
  QPushButton* BtnAddOffsetOuterLink = nullptr;
  QLabel* LabelRefVentModelInner = nullptr;
  QListWidget* ListBoxVentModelInner = nullptr;
  QPushButton* BtnAddVentModelInnerLink = nullptr;
  QPushButton* BtnClearLinks = nullptr;
  QPushButton* BtnInitialize = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnAutoGenerate = nullptr;
  QPushButton* BtnPreview = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void FillCombo();
  // Both outline editors on the outline model; Snap lays the outlines onto it.
  void SetupOutlineEditors(bool Snap);
  // The input model for a solid vent that is not a tube or without an Outer
  // link, else the Outer link's model.
  TSysModel* OutlineModel() const;
  bool Ray(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  void ChooseTubeModel(const TVector3f& origin, const TVector3f& direction);
  void ClearSketch();
  void ShowSectionSketch(TSysVertex* point);
  T2DPrimitivePolyLine* DraggedPolyline() const;
  void RefreshFilletBoxes();
  void ShowLinks();
  void Redraw();
  bool Offers(const TVent& item) const;

  bool FLoadingSettings = false;
  float FScale = 1.0f;
  std::vector<std::string> FIndexList;
  bool FUpdating = false;
  TSysVertex* FPicked = nullptr;
  bool FPendingPreview = false;
  std::unique_ptr<TSysModel> FOuterCopy;
  TVector3f FLastPosition{0, 0, 0};
  std::unique_ptr<TqeSplineEditVentComponentA> FSplineEditor;
};

void RegisterVentEditor();
