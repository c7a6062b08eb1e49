#pragma once
// The initial placement of a hearing instrument's components in the ear
// impression, before the shell is finished: the feature shares the very
// component objects of the place-components feature (its list owns none),
// keeps one coloured display model per component (the visual model posed by
// the component's placement), tests the current component for collisions
// with the inner shell and the other components, and offers the placement
// operations the editor and the edition call: dropping the main electronics
// into the canal, pushing it clear, laying it onto a picked or the plane-cut
// plane, holding it in its initial plane, the transducer at the fillet's tip
// or on the canal centre line, the faceplate on its model, and the initial
// vent built as a tube. Its output model is a plain copy of its input.
//
// Tree record: the property block of version 1 (u16 length L, patched, u16
// version, the published properties CurrentComponent, CollisionDetection,
// AutomaticCallBack and the four links, each a 4-byte value); reading ends
// at the record's start plus L. The components are not part of it: they
// belong to the place-components feature.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"

class TObjectTransform;
class TOFilletFeature;
class TOPlaneCutAndOffsetFeature;
class TPModelFeature;
class TpuCenterSplineComponentA;
class TpuCollisionDetectionComponentA;
class TpuSmallCollisionItemList;
class TSysModel;
class TvoSelectionComponentA;

// The display colours (red in the low byte).
constexpr uint32_t kInitialHighlightOr = 0x202020;
constexpr uint32_t kInitialMoveColour = 0x00AA00;
constexpr uint32_t kInitialHitColour = 0x4040A0;
constexpr uint32_t kInitialCurrentHitColour = 0x0000A0;
constexpr uint32_t kInitialWasHitColour = 0x40409F;
constexpr uint32_t kInitialVentColour = 0xFF0000;
constexpr uint32_t kInitialFaceplateColour = 0xFFFF00;

class TOInitialPlacementFeature : public TOFeature {
  WB_CLASS(TOInitialPlacementFeature, TOFeature)
 public:
  using TInitialPlacementEvent = std::function<void(TOInitialPlacementFeature*)>;
  using TInitialPlacementNotify = std::function<void(TObject*)>;

  static constexpr uint16_t kRecordVersion = 1;
  static constexpr const char* kErrorKey = "OAddRemoveMaterialFeature_str_Error1";
  static constexpr const char* kErrorText = "Unable to add/remove material";
  static constexpr float kDropStep = 0.05f;
  static constexpr int32_t kDropSteps = 50;
  static constexpr int32_t kMoveClearSteps = 50;

  explicit TOInitialPlacementFeature(TAssemblyForm* document = nullptr);
  ~TOInitialPlacementFeature() override;

  void Initialize(TAssemblyForm* document);
  // The feature never hides.
  void SetVisible(bool value) override;
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TOInitialPlacementFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Place Components"; }
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void ResolveReferences() override;
  void UnlinkFeature(TFeature* feature) override;
  void OpenGLDraw(int32_t mode) override;
  // One display model per component: empty ones added at the end, the first
  // ones dropped.
  virtual void SyncDisplayModels();

  // ---- Published properties
  int32_t GetCurrentComponent() const { return FCurrentComponent; }
  // Recolours the display models and selects Value limited to the list.
  void SetCurrentComponent(int32_t value);
  bool GetCollisionDetection() const { return CollisionDetection; }
  void SetCollisionDetection(bool value) { CollisionDetection = value; }
  bool GetAutomaticCallBack() const { return AutomaticCallBack; }
  void SetAutomaticCallBack(bool value) { AutomaticCallBack = value; }
  // The linked features' tree indices; 0 for none and without a document.
  // Written values wait for ResolveReferences.
  uint16_t GetFeatureLinkInnerShell() const;
  void SetFeatureLinkInnerShell(uint16_t value);
  uint16_t GetFeatureLinkFillet() const;
  void SetFeatureLinkFillet(uint16_t value);
  uint16_t GetFeatureLinkPlaneCut() const;
  void SetFeatureLinkPlaneCut(uint16_t value);
  uint16_t GetFeatureLinkFaceplate() const;
  void SetFeatureLinkFaceplate(uint16_t value);

  // ---- Links: each accepts only its class and makes this feature a
  // dependant of the linked one; false for another class.
  bool AddFeatureLinkInnerShell(TFeature* feature);
  bool AddFeatureLinkFillet(TFeature* feature);
  bool AddFeatureLinkPlaneCut(TFeature* feature);
  bool AddFeatureLinkFaceplate(TFeature* feature);
  TPModelFeature* GetInnerShellLink() const { return FInnerShell; }
  TOFilletFeature* GetFilletLink() const { return FFillet; }
  TOPlaneCutAndOffsetFeature* GetPlaneCutLink() const { return FPlaneCut; }
  TPModelFeature* GetFaceplateLink() const { return FFaceplate; }

  // ---- Components and display models
  THearingInstrumentComponentList& GetComponents() { return *Components; }
  // Nil when CurrentComponent is not below the count.
  TdovComponent* CurrentComponentItem() const;
  TSysModel* DisplayModel(int32_t index) const;
  // The current component's matrix when it is floating, else the identity.
  void GetCurrentMatrix(TMatrix4x4f& m) const;
  // A copy the caller owns: the floating current component's transform,
  // else an identity.
  std::unique_ptr<TObjectTransform> GetCurrentTransform() const;
  void SetCurrentMatrix(const TMatrix4x4f& m);
  // After every move of the current component: fixed components follow
  // their reference, the display models follow, faceplates are placed again
  // and, while the editor shows, the collision test colours the models.
  void UpdateCurrentComponent();
  void UpdateAllComponents();
  void RefreshDisplayModels();
  // Display, whose lists run in step with Source's, takes Source's geometry
  // moved by M.
  static void CopyTransformedGeometry(TSysModel& source, TSysModel& display, const TMatrix4x4f& m);
  // The inner shell (facet tags -1, normals flipped) and the other
  // components (tagged by index) as the first model of Collision.
  void BuildObstacleModel();
  void BuildFaceplateDisplayModel();
  // Shows the components whose type ordinal is in Types (bit n for ordinal
  // n), hides the rest; Indexes gets the shown ones.
  int32_t FilterComponents(uint16_t types, std::vector<int32_t>& indexes);
  void FirePlacementChanged();

  // ---- Placement operations (each does nothing when its precondition
  // fails)
  void DropDown();
  void MoveClear();
  void MoveClearStep();
  // One step against the given clusters (mean point and summed direction).
  void MoveClearStep(const TpuSmallCollisionItemList* clusters);
  void StoreXZPlane();
  void ApplyXZPlaneLock(int32_t index);
  void AlignToPickedPlane();
  void CheckPlacementOrientation(int32_t index);
  void SwapLastPickedPoints();
  void RotatePickedPoints();
  void PlaceByPickedPoints();
  void LockToInitialPlaneCut();
  void ComputeTransducerTip();
  void ClassifyTransducerTip();
  // A centre line that fails, raises or holds fewer than two samples is
  // freed.
  void BuildCenterLine();
  void PlaceTransducerOnCenterLine(float fraction);
  void GetSurfaceMainAxis(int32_t index, TVector3f& axis);
  void PlaceSurfaceComponent(int32_t index);
  void BuildInitialVent();
  void ClearInitialVent();
  void AutoGenerateVentPoints(float step);
  // The faceplate display model and every faceplate component moved by
  // NewM x OldM^-1 (the editor's drags and undo move the module).
  void FaceplateFollows(const TMatrix4x4f& oldM, const TMatrix4x4f& newM);

  static void DeclareProperties(TPropertyTable<TOInitialPlacementFeature>& p);

  // ---- Fields, in the order of the design
  // Does not own its components.
  std::unique_ptr<THearingInstrumentComponentList> Components;
  std::vector<std::unique_ptr<TSysModel>> DisplayModels;
  bool CollisionDetection = true;
  std::unique_ptr<TpuCollisionDetectionComponentA> Collision;
  std::unique_ptr<TvoSelectionComponentA> PickedPoints;
  TInitialPlacementNotify OnInitialVentChanged;
  bool AutomaticCallBack = false;
  bool HighlightCurrent = false;
  bool ShowEar = true;
  std::vector<bool> CollisionFlags;
  TInitialPlacementEvent OnPlacementChanged;
  float GlobalThickness = 0;
  float VentLength = 0;
  bool DrawComponents = true;
  std::unique_ptr<TSysModel> ObstacleModel;
  std::unique_ptr<TSysModel> FaceplateDisplayModel;
  std::unique_ptr<TpuCenterSplineComponentA> CenterLine;
  bool FirstRebuild = true;
  std::string RegistryKeyName;

 private:
  TSysModel* OutputMesh() const;
  int32_t MainElectronicsIndex() const;
  THearingInstrumentMainElectronicsComponent* MainElectronics() const;
  int32_t TransducerIndex() const;
  bool HasVisual(TdovComponent* c) const;
  uint32_t VisualColour(TdovComponent* c) const;
  void SetDisplayColour(int32_t index, uint32_t colour);
  uint32_t DisplayColour(int32_t index) const;
  // The display model at Index refreshed from its visual model by M.
  void PoseDisplay(int32_t index, const TMatrix4x4f& m);
  void RunCollisionTest(int32_t index, const TMatrix4x4f& m);
  void PlaceAllFaceplates();
  void RedrawNow();
  void RequestRedraw();
  template <class T>
  bool StoreLink(TFeature* feature, T*& slot, uint16_t& pending);
  template <class T>
  void ResolveLink(uint16_t& pending, T*& slot);

  int32_t FCurrentComponent = 0;
  TPModelFeature* FInnerShell = nullptr;
  TOFilletFeature* FFillet = nullptr;
  TOPlaneCutAndOffsetFeature* FPlaneCut = nullptr;
  TPModelFeature* FFaceplate = nullptr;
  // Stored tree indices until ResolveReferences.
  uint16_t FPendingInnerShell = 0;
  uint16_t FPendingFillet = 0;
  uint16_t FPendingPlaneCut = 0;
  uint16_t FPendingFaceplate = 0;
};

void RegisterInitialPlacementFeature();
