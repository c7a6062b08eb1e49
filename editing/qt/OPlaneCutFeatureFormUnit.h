#pragma once
// The plane-cut operation form: the feature that cuts the model flowing
// through its place in the tree with the plane through three balls picked on
// its surface, whole or locally, optionally closing the cut and the holes
// the plane crosses. An electronics dummy linked from a transform stands on
// the plane and follows the balls; the mouse drags the balls, the dummy and
// its turn handle, and the "Auto" tab's searches move the dummy or the balls
// clear of the shell and the ear. The hearing-shell, last-scan and
// quick-shell editions show compact panels of their own for normal users.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/OPlaneCutOperationUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/qt/OFeatureFormUnit.h"

class IHearingShellSticker;

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QToolButton;
class TFeatureTreeItem;
class TPBNumEdit;
class TPBSpinEdit;
class TSelectionListBoxQt;
class TTreeFileReadContext;
class TvoGroup;

class TOPlaneCutFeatureForm : public TOFeatureForm, public IViewInputEditor {
  Q_OBJECT
  WB_CLASS(TOPlaneCutFeatureForm, TOFeatureForm)

 public:
  explicit TOPlaneCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOPlaneCutFeatureForm() override;

  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabDummy, tabAdvanced, tabAuto };

  void Rebuild() override;
  // A rebuild with closing and splines, as OK and the end of a drag run it.
  void FullRebuild();
  void BtnOKClick() override;
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateForUserLevel(int32_t userLevel) override;

  // The settings the computation reads, from the controls.
  TPlaneCutFormSettings FormSettings() const;
  TOPlaneCutOperation& Operation() { return FOperation; }
  // The plane of the controls' balls, as the form shows it.
  void ComputeFormPlane();
  void RefreshFromInput();
  void ArrangeForEdition();

  // ---- Links
  TFeatureTreeItem* DummyItem() const;
  TFeatureTreeItem* SimplifiedDummyItem() const;
  TFeatureTreeItem* EarModelItem() const;
  // The dummy as the computation sees it (no model without a link).
  TPlaneCutDummy Dummy() const;
  TSysModel* EarModel() const;
  TSysModel* SimplifiedDummyModel() const;
  // A link dropped with its list line and the dependency it made.
  void ClearDummyModel();
  void ClearSimplifiedDummyModel();
  // The tree file's stored references, parked until the whole tree is read.
  int32_t ParkedFirst = 0, ParkedSecond = 0, ParkedThird = 0;
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  // ---- Control handlers
  void ChBoxSwapCutDirrectionClick();
  void SpinOffset(bool up);
  void EditOffsetEKSkinChange();
  void ChBoxLocalClick();
  void ChBoxShowEarClick();
  void BtnClearClick();
  void BtnOstravaAutoClick();
  void BtnAutoPanDummy1Click();
  void BtnAutoPanDummy2Click();
  void BtnAutoMoveUpDownClick();
  void AutoPlaceClick();
  void SideBoxClick(QCheckBox* box);
  void TrackBarXOffsetChange();
  void SyncSkinSide();
  // At show in the hearing-shell edition the offset follows the skin's
  // sticker, and is enabled while a side is chosen.
  void TakeSkinStickerOffset();
  void ScrollBarLastOffsetChange();
  void CheckBoxLastSwapCutDirClick();
  void BtnHelpClick();
  void GroupSettingsCollapse();
  // Whether the form had an edition panel arranged as its client.
  QWidget* ShownEditionPanel() const;

  // ---- The view (OPlaneCutFeatureFormView.cpp)
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool HandleMouseWheel(int32_t delta) override;
  void OpenGLDraw(int32_t mode) override;
  // The ball shot and dragged: on the third, the plane's side is checked.
  void OrientBallsToSmallerPart();

  // ---- Controls (the tree file stores several by name)
  // Settings tab.
  TPBNumEdit* EditOffset = nullptr;
  QToolButton* SpinBtnOffsetUp = nullptr;
  QToolButton* SpinBtnOffsetDown = nullptr;
  TPBNumEdit* EditContractEdgeDist = nullptr;
  QGroupBox* GroupSelectionItems = nullptr;
  QListWidget* ListBoxSelectionItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QCheckBox* ChBoxSwapCutDirrection = nullptr;
  QCheckBox* ChBoxLocal = nullptr;
  QCheckBox* ChBoxHAFillTipCut = nullptr;
  // General tab.
  QCheckBox* ChBoxCloseCut = nullptr;
  QCheckBox* ChBoxCutPreview = nullptr;
  QCheckBox* ChBoxClosePreview = nullptr;
  QCheckBox* ChBoxOnlyOnMouseRelease = nullptr;
  QCheckBox* ChBoxShowBalls = nullptr;
  QCheckBox* ChBoxShowCuttingPlane = nullptr;
  QCheckBox* ChBoxAutoPlaceBalls = nullptr;
  QCheckBox* chboxCreateSplines = nullptr;
  QCheckBox* chboxCloseIntersectedHoles = nullptr;
  QCheckBox* ChBoxDoNothing = nullptr;
  // Dummy tab.
  QWidget* PanelDummy = nullptr;
  QCheckBox* ChBoxShowIntersectLines = nullptr;
  QCheckBox* ChBoxEnIntersectTest = nullptr;
  QListWidget* ListBoxDummyModel = nullptr;
  QListWidget* ListBoxSimplifiedDummyModel = nullptr;
  // Advanced tab.
  QWidget* PanelAdvanced = nullptr;
  TPBNumEdit* EditSmallCollisions = nullptr;
  QListWidget* ListBoxEarModel = nullptr;
  QCheckBox* ChBoxShowEarIntersect = nullptr;
  QCheckBox* ChBoxShowEar = nullptr;
  QCheckBox* ChBoxShowCutLines = nullptr;
  // Auto tab.
  QWidget* PanelAuto = nullptr;
  QCheckBox* ChBoxAutoPanEarCollision = nullptr;
  QCheckBox* ChBoxAutoPanShellCollision = nullptr;
  // Kept by the tree file; no step reads it.
  QCheckBox* ChBoxKeepAngle = nullptr;
  QToolButton* BtnAutoPanDummy1 = nullptr;
  QToolButton* BtnAutoPanDummy2 = nullptr;
  QToolButton* BtnAutoMoveUpDown = nullptr;
  TPBNumEdit* EditShellOffset = nullptr;
  TPBNumEdit* EditEarPenaltyFactor = nullptr;
  TPBNumEdit* EditShellPenaltyFactor = nullptr;
  TPBSpinEdit* EditMaxIterations = nullptr;
  TPBNumEdit* EditInitialStepSize = nullptr;
  QLabel* LabelIterationNr = nullptr;
  QLabel* LabelStepSize = nullptr;
  QLabel* Label7 = nullptr;
  QProgressBar* GaugeIteration = nullptr;
  QCheckBox* chboxAutoPlaceEarColl = nullptr;
  TPBNumEdit* PBAutoPlaceEarCost = nullptr;
  TPBNumEdit* PBAutoPlaceShellCost = nullptr;
  TPBNumEdit* PBMaxRot = nullptr;
  QPushButton* AutoPlace = nullptr;
  // Edition 1, "Plane Cut Ear".
  QWidget* PanelEKSkin = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* BtnOstravaAuto = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QLabel* Label11 = nullptr;
  TPBNumEdit* EditOffsetEKSkin = nullptr;
  QToolButton* SpinButton1Up = nullptr;
  QToolButton* SpinButton1Down = nullptr;
  QCheckBox* ChBoxSwapCutDirectionEKSkin = nullptr;
  // Edition 1, "Final Placement".
  QWidget* PanelEKSkinFinal = nullptr;
  QCheckBox* ChBoxEKSkinShowCutLines2 = nullptr;
  QPushButton* BtnEKSkinAutoPlace = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Image4 = nullptr;
  QLabel* Label12 = nullptr;
  QWidget* EditIDTag = nullptr;
  QLabel* Label18 = nullptr;
  QCheckBox* CheckBoxFront = nullptr;
  QCheckBox* CheckBoxRear = nullptr;
  QCheckBox* CheckBoxRight = nullptr;
  QCheckBox* CheckBoxLeft = nullptr;
  QSlider* TrackBarXOffset = nullptr;
  // Edition 7.
  QWidget* PanelLastPlaneCut = nullptr;
  QLabel* Label16 = nullptr;
  QCheckBox* CheckBoxLastSwapCutDir = nullptr;
  QScrollBar* ScrollBarLastOffset = nullptr;
  QPushButton* ButtonClear = nullptr;
  QLabel* ImageLastPlaneCut = nullptr;
  // Edition 15.
  QWidget* PanelKestrelSkin = nullptr;
  QPushButton* BtnHelp = nullptr;
  QCheckBox* ChBoxKestrelSwap = nullptr;
  QPushButton* BtnKestrelClear = nullptr;

  // The side the sticker sits on (0 front .. 3 left, -1 none), as the last
  // sync sent it; the hearing-shell skin's sticker form takes it when the
  // skin has one.
  int32_t StickerSide = -1;
  int32_t StickerOffset = 0;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The hearing-shell skin's sticker form in that edition; null otherwise.
  IHearingShellSticker* SkinSticker() const;
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };
  void BuildSettingsTab();
  void BuildGeneralTab();
  void BuildOtherTabs();
  void BuildEditionPanels();
  void ConnectControls();
  QWidget* NewTab(const char* name, const char* caption);
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  void SetLink(TLink& link, QListWidget* list, TFeatureTreeItem* item);
  bool IsTab(TTab tab) const;
  void Redraw();
  // A rebuild while the form shows and "Cut preview" is on.
  void PreviewRebuild(bool full);
  void MirrorOffset();
  void ShowEditionPanel(QWidget* panel);
  TPlaneCutSearchHost SearchHost();
  TPlaneCutRebuildContext RebuildContext() const;
  // The model the balls are shot at while the form shows.
  TSysModel* BallModel() const;
  void DrawDummy(const TVector3f& viewDirection, bool ownWindow);

  TOPlaneCutOperation FOperation;
  std::unique_ptr<TSelectionListBoxQt> FBallList;
  bool FFullRebuild = false;
  bool FSideUpdating = false;
  bool FThemeApplied = false;
  TVector3f FGrabOffset{0, 0, 0};
  TLink FDummy;
  TLink FSimplifiedDummy;
  TLink FEarModel;
  // A copy of the input drawn see-through while the form shows.
  std::unique_ptr<TSysModel> FDisplayModel;
  QWidget* FEditionPanel = nullptr;
};

// Makes the form known to the document's factory and its record (kind
// afOPlaneCut) to the tree file.
void RegisterPlaneCutForm();
// The record alone.
void RegisterPlaneCutRecord();
