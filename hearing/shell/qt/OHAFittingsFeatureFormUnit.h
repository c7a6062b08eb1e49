#pragma once
// The O-ring form, an operation of the older design whose form is the
// feature: three points picked on the shell without offset (the first
// linked reference model) define the fitting plane, and the rebuild cuts an
// O-ring seat into the shell there with the HA fitting component. Five
// model nodes are linked as references (none, inner, outer, new-none,
// new-inner, in that order); a linked transform feature gives the plane of
// a preview of the output cut at the shell's top. Normal users of the
// hearing-shell edition get a small panel with the radius and transparency
// in place of the tabs.

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TFeatureTreeItem;
class TPBSuperSpin;
class TSelectionListBoxQt;
class TSysModel;
class TSysSketch;
class TTreeFileReadContext;
class TecSketchFromPlaneIntersectionComponentA;
class TqeHAFittingComponentA;
class TssaClosestSelection;
class TvoGroup;
class TvoSelectionComponentA;

class TOHAFittingsFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOHAFittingsFeatureForm, TOFeatureForm)

 public:
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabAdvanced };
  static constexpr int32_t kReferenceCount = 5;

  explicit TOHAFittingsFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOHAFittingsFeatureForm() override;

  void Rebuild() override;
  // A model node becomes the next of the five references (a sixth is
  // ignored); a transform feature replaces the top transform.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // Picking by view rays (the mouse handlers' work): a press grabs the
  // picked point nearest to the ray's line (squared distance below 0.25)
  // or, with fewer than three, adds one where the ray meets the none model;
  // a move takes the grabbed point to the new hit; a release lets go. Down
  // and Move answer whether a point was added, grabbed or moved.
  bool PickDown(const TVector3f& origin, const TVector3f& direction);
  bool PickMove(const TVector3f& origin, const TVector3f& direction);
  void PickUp();
  int32_t PickCount() const;
  TssaClosestSelection* Pick(int32_t index) const;
  bool IsGrabbed(int32_t index) const;

  void BtnClearRefModelsClick();
  void BtnClearSelectionsClick();
  // The fitting method from the combo box. ByUser: the user chose the item
  // on the visible form, and only then is an unbuilt method reported.
  void ComboBoxApplicationChange(bool byUser = false);
  void TC1Change(int index);
  void TrackBarOstravaTransparancyChange();
  void TrackBarOstravaSizeChange();
  void GroupSettingsClick();
  void BtnOstravaORingHelpClick();

  // The plane through the three picks and its section of the none model
  // (all zero and no section with other than three picks).
  void UpdatePlaneAndSection();
  // Every pick moved to where its ray meets the none model now.
  void ReprojectPicks();

  int32_t ReferenceCount() const;
  // The live link of slot 0 .. 4; nil when empty or gone.
  TFeatureTreeItem* ReferenceItem(int32_t slot) const;
  TSysModel* ReferenceModel(int32_t slot) const;
  TFeatureTreeItem* TopTransformItem() const;
  TqeHAFittingComponentA& Fitting() { return *FFitting; }
  TvoSelectionComponentA& Selection() { return *FSelection; }
  const TSysSketch* PreviewSketch() const { return FPreviewSketch.get(); }
  TSysModel* TopCutPreview() const { return FTopCutPreview.get(); }

  TVector3f PlaneCenter{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
  TVector3f PlaneDirection{0, 0, 0};

  // The tree file's stored references, parked until the whole tree is read.
  int32_t ParkedReferences[kReferenceCount] = {0, 0, 0, 0, 0};
  void ResolveParkedReferences(const TTreeFileReadContext& context);
  // After a record's selection was read.
  void SelectionRead();

  QComboBox* ComboBoxApplication = nullptr;
  QWidget* GroupBoxInterior = nullptr;
  QWidget* GroupBoxExterior = nullptr;
  TPBSuperSpin* PBSuperSpinOuterRadiusInterior = nullptr;
  TPBSuperSpin* PBSuperSpinOuterOffsetInterior = nullptr;
  TPBSuperSpin* PBSuperSpinInnerRadiusInterior = nullptr;
  TPBSuperSpin* PBSuperSpinInnerOffsetInterior = nullptr;
  TPBSuperSpin* PBSuperSpinRadiusExterior = nullptr;
  TPBSuperSpin* PBSuperSpinOffsetExterior = nullptr;
  QListWidget* ListBoxRefModel = nullptr;
  QListWidget* ListBoxTopTransform = nullptr;
  QPushButton* BtnClearRefModels = nullptr;
  QListWidget* ListBoxSelectionItems = nullptr;
  QPushButton* BtnClearSelections = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QCheckBox* ChBoxImplicitSurfaceSpline = nullptr;
  QCheckBox* ChBoxRefineSpline = nullptr;
  QCheckBox* ChBoxDecimateSpline = nullptr;
  TPBSuperSpin* PBSuperSpinRefineCount = nullptr;
  TPBSuperSpin* PBSuperSpinImplicitEdgeLength = nullptr;
  // The hearing-shell edition's panel.
  QWidget* OstravaORingSkinPanel = nullptr;
  QPushButton* BtnApplyOstravaOring = nullptr;
  QPushButton* BtnClearOstravaOring = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QSlider* TrackBarOstravaTransparancy = nullptr;
  QSlider* TrackBarOstravaSize = nullptr;
  QLabel* LabelOstravaRadius = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void BuildSettingsTab();
  void BuildGeneralTab();
  void BuildAdvancedTab();
  void BuildEditionPanel();
  void ShowEditionPanel(bool show);
  void RedrawView();
  bool MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const;
  // The output cut at the top transform's plane, the node after this one
  // hidden; none without a top transform or an output.
  void RefreshTopCutPreview();
  // New-none := none, new-inner := inner, where linked.
  void RestoreNewReferences();
  void RunFitting(TSysModel& output, TGauge* gauge);

  std::unique_ptr<TecSketchFromPlaneIntersectionComponentA> FPreviewSketchComponent;
  std::unique_ptr<TqeHAFittingComponentA> FFitting;
  std::unique_ptr<TvoSelectionComponentA> FSelection;
  std::unique_ptr<TSelectionListBoxQt> FSelectionListBox;
  std::unique_ptr<TSysSketch> FPreviewSketch;
  std::unique_ptr<TSysModel> FTopCutPreview;
  TFormLink FReferences[kReferenceCount];
  TFormLink FTopTransform;
  std::vector<bool> FGrabbed;
  bool FShownOnce = false;
};

// Makes the form known to the document's factory and its record (kind
// afOHAFittings) to the tree file.
void RegisterHAFittingsForm();
