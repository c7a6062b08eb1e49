#pragma once
// The extract-ear-channel form, an operation of the older design whose form
// is the feature: its output is a copy of its input; what it makes is the
// ear channel traced from a point clicked in the canal
// (hearing/shell/OExtractChannelUnit.h) and, from it, the electronics'
// transform and the placement points of a linked spline cut, fillet,
// transducer exit and vent. Tree items dropped on the "References" tab
// become its eight links.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/HearingShellTransducerUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "hearing/shell/OExtractChannelUnit.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSlider;
class TFeatureTreeItem;
class TGauge;
class TPBSpinEdit;
class TPBSuperSpin;
class TRadioGroup;
class TvoSelectionComponentA;

class TOExtractChannelFeatureForm : public TOFeatureForm, public IHearingShellChannel {
  Q_OBJECT
  WB_CLASS(TOExtractChannelFeatureForm, TOFeatureForm)

 public:
  explicit TOExtractChannelFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOExtractChannelFeatureForm() override;

  static constexpr const char* kFailureText = "Unable to extract auto data.";
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSlices, tabTracing, tabReferences, tabAutoplace, tabManuelPlacement, tabGeneral };
  // The eight references, in the order of their published properties.
  enum TRef : int32_t {
    refTransform,
    refSplineCutLink,
    refFilletLink,
    refShapeBoolLink,
    refVentLink,
    refElectronicModelLink,
    refInnerShellModelLink,
    refEarModelLink,
    refCount
  };

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Acts while the "References" tab shows or the form is hidden.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void ClearReferences();
  // A click on a model list box frees that model reference.
  void ModelListClicked(TRef which);
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // The mouse pick along a view ray on the input model: the start point and
  // trace, or a cleared selection without a hit. Answers whether it hit.
  bool PickStartRay(const TVector3f& origin, const TVector3f& direction);
  bool HasPickedPoint() const;

  TOExtractChannel& Channel() { return FChannel; }
  // For the transform feature.
  bool IsTraced() const override { return FChannel.IsTraced(); }
  void GetChannelPoint(float percent, TVector3f& point, TVector3f& direction) const override {
    FChannel.GetChannelPoint(percent, point, direction);
  }
  // The controls' values into the channel's settings.
  void TakeSettings();

  // The gauge that tracing and placement advance: Gauge1's after creation,
  // a caller's, or (set to nil) a hidden one of the form's own.
  TGauge* GetGauge() const { return FGauge; }
  void SetGauge(TGauge* gauge);

  // The linked item while it is still in the tree; nil otherwise.
  TFeatureTreeItem* ReferenceItem(TRef which) const;

  // Buttons.
  void BtnFindEndPointsClick();
  void BtnResliceClick();
  void BtnInitialPlacementClick();
  void BtnMoveClearClick();
  void BtnDropClick();
  void BtnResetLockClick();
  bool AutoFillSplineCut();
  bool AutoFillFillet();
  bool AutoFillShapeBool();
  bool AutoFillVent();
  void ChkboxBaseTracingOnFilletClick();

  QPushButton* btnFindEndPoints = nullptr;
  QPushButton* btnReslice = nullptr;
  QPushButton* btnFillSplineCut = nullptr;
  QPushButton* btnFillFillet = nullptr;
  QPushButton* btnFillTransExit = nullptr;
  QPushButton* btnFillVentilation = nullptr;
  QPushButton* btnInitialPlacement = nullptr;
  QPushButton* btnMoveClear = nullptr;
  QPushButton* btnDrop = nullptr;
  QPushButton* btnResetLock = nullptr;
  QPushButton* btnAutoPlace = nullptr;
  TPBSpinEdit* SpinEditNumberSteps = nullptr;
  TPBSuperSpin* SuperSpinStepLength = nullptr;
  TPBSpinEdit* SpinEditMaxSampleDistance = nullptr;
  TPBSuperSpin* SuperSpinSliceRadius = nullptr;
  TPBSpinEdit* SpinEditInitialSteps = nullptr;
  TPBSpinEdit* SpinEditNumSamplesDirectionTracing = nullptr;
  QComboBox* ComboBoxFilterType = nullptr;
  TPBSpinEdit* SpinEditFilterWidth = nullptr;
  TPBSpinEdit* SpinEditNumSamplesDirectionRefine = nullptr;
  TPBSuperSpin* SuperSpinChannelMaxRadius = nullptr;
  TPBSuperSpin* SuperSpinMaxSliceChannelAngle = nullptr;
  TPBSuperSpin* SuperSpinElectronicMaxUDTilt = nullptr;
  TPBSuperSpin* SuperSpinElectronicMaxLRTilt = nullptr;
  TPBSuperSpin* SuperSpinVentBottomOffset = nullptr;
  QCheckBox* CheckBoxFlipUpDownVector = nullptr;
  TPBSpinEdit* SpinEditStartStepSamples = nullptr;
  QSlider* TrackBarStartStepSamples = nullptr;
  TPBSpinEdit* SpinEditEndStepSamples = nullptr;
  QSlider* TrackBarEndStepSamples = nullptr;
  TPBSpinEdit* SpinEditStartStepSmooth = nullptr;
  QSlider* TrackBarStartStepSmooth = nullptr;
  TPBSpinEdit* SpinEditEndStepSmooth = nullptr;
  QSlider* TrackBarEndStepSmooth = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* chkboxBaseTracingOnFillet = nullptr;
  TPBSpinEdit* SpinEditMoveClearIterations = nullptr;
  TPBSpinEdit* SpinEditDropIterations = nullptr;
  TPBSpinEdit* SpinEditAutoPlaceIterations = nullptr;
  TRadioGroup* RadioGroupLockOptions = nullptr;
  QCheckBox* CheckBoxAutoPlaceEnabled = nullptr;
  QWidget* Panel1 = nullptr;
  QProgressBar* Gauge1 = nullptr;
  QWidget* PanelTracing = nullptr;
  QWidget* PanelReferences = nullptr;
  QWidget* PanelAutoplace = nullptr;
  QWidget* PanelManuelPlacement = nullptr;
  QListWidget* ListBoxElectronicTransformation = nullptr;
  QListWidget* ListBoxSplineCut = nullptr;
  QListWidget* ListBoxFillet = nullptr;
  QListWidget* ListBoxTransducerExit = nullptr;
  QListWidget* ListBoxVent = nullptr;
  QListWidget* ListBoxElectronicModel = nullptr;
  QListWidget* ListBoxInnerShellModel = nullptr;
  QListWidget* ListBoxEarModel = nullptr;
  QListWidget* ListBoxOf(TRef which) const { return FLists[size_t(which)]; }

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refElectronicTransformation_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  int64_t refSplineCut_SAVEREF = 0;                 // NOLINT(readability-identifier-naming)
  int64_t refFillet_SAVEREF = 0;                    // NOLINT(readability-identifier-naming)
  int64_t refShapeBool_SAVEREF = 0;                 // NOLINT(readability-identifier-naming)
  int64_t refVent_SAVEREF = 0;                      // NOLINT(readability-identifier-naming)
  int64_t refElectronicModel_SAVEREF = 0;           // NOLINT(readability-identifier-naming)
  int64_t refInnerShellModel_SAVEREF = 0;           // NOLINT(readability-identifier-naming)
  int64_t refEarModel_SAVEREF = 0;                  // NOLINT(readability-identifier-naming)
  int64_t& Reference(TRef which);
  static void DeclareProperties(TPropertyTable<TOExtractChannelFeatureForm>& p) {
    WB_FIELD(refElectronicTransformation_SAVEREF);
    WB_FIELD(refSplineCut_SAVEREF);
    WB_FIELD(refFillet_SAVEREF);
    WB_FIELD(refShapeBool_SAVEREF);
    WB_FIELD(refVent_SAVEREF);
    WB_FIELD(refElectronicModel_SAVEREF);
    WB_FIELD(refInnerShellModel_SAVEREF);
    WB_FIELD(refEarModel_SAVEREF);
  }

 protected:
  void FormShow() override;

 private:
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };
  class TLinkAdapters;
  void SetReference(TRef which, TFeatureTreeItem* item);
  bool Dependency(TRef which) const;
  void BuildSettings();
  void BuildReferences();
  void BuildPlacement();
  void ConnectStepPair(TPBSpinEdit* startEdit, QSlider* startBar, TPBSpinEdit* endEdit, QSlider* endBar);
  void ShowChannelSteps();
  void TakeChannelSteps();
  // The channel's links and models bound to the live items.
  void BindChannel();
  // The ray's nearest hit on the model: point and facet normal.
  bool RayHit(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit,
              TVector3f& normal) const;
  // Replaces the picked point by the ray's closest-point operation.
  void StorePick(const TVector3f& origin, const TVector3f& direction);
  // The stored pick applied to Model: true with the hit and inward direction.
  bool ApplyPick(TSysModel& model, TVector3f& hit, TVector3f& inward) const;
  void RedrawChannelView();

  TOExtractChannel FChannel;
  std::array<TLink, refCount> FLinks{};
  std::array<QListWidget*, refCount> FLists{};
  std::unique_ptr<TvoSelectionComponentA> FSelection;
  std::unique_ptr<TGauge> FGauge1;
  std::unique_ptr<TGauge> FHiddenGauge;
  TGauge* FGauge = nullptr;
  std::unique_ptr<TLinkAdapters> FAdapters;
  bool FSyncingSteps = false;
};

// Makes the form known to the document's factory and its record (kind
// afOExtractChannel) to the tree file.
void RegisterExtractChannelForm();
