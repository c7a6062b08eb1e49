#pragma once
// The final placement of a hearing instrument's components in the hollow
// shell: the feature owns the component list (faceplate, main electronics,
// receiver, extra electronics, initial vent, optional parts), keeps one
// display model (the component's look, posed by its placement) and one stage
// model (the shell after the components up to it were applied) per component,
// and on rebuild applies the components in list order: a component's
// additive model is united with the shell and its subtractive model cut out
// of it, optionally only inside or only outside the shell. Beside that it
// keeps the main electronics in its plane, builds the receiver's sound tube
// from the tip fitting, judges the receiver's alignment, takes attached
// parts' frames from the vent, tests the current component for collisions
// with the shell and the other components and pushes it clear.
//
// Tree record: u16 length L (patched), u16 version 8, the published
// properties, s32 count N, then per component a 4-byte code (the type byte,
// the Visible byte, the placed byte, a spare byte) and the component's own
// record. Records before version 7 number the types differently (see
// ComponentClassOfCode). Reading ends at the record's start plus L; a count
// larger than the bytes left can hold, or an unknown code, ends the
// component list there and is named as a problem of the tree file.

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
class TOTipFittingsFeature;
class TOVentFeature;
class TPModelFeature;
class TpuCavityComponentB;
class TpuCollisionDetectionComponentA;
class TpuSmallCollisionItemList;
class TqeCreateSplineCylinderComponentA;
class TSysModel;
class TvoSelectionComponentA;

// The colours of the display models (red in the low byte).
constexpr uint32_t kPlaceHighlightOr = 0x202020;
constexpr uint32_t kPlaceMoveColour = 0x00AA00;
constexpr uint32_t kPlaceHitColour = 0x4040A0;
constexpr uint32_t kPlaceCurrentHitMoveColour = 0x0000A0;
constexpr uint32_t kPlaceWasHitColour = 0x40409F;
constexpr uint32_t kPlaceTubeColour = 0xFF0000;

class TOPlaceComponentsFeature : public TOFeature {
  WB_CLASS(TOPlaceComponentsFeature, TOFeature)
 public:
  using TPlaceComponentsEvent = std::function<void(TOPlaceComponentsFeature*)>;

  static constexpr uint16_t kRecordVersion = 8;
  static constexpr const char* kErrorKey = "OAddRemoveMaterialFeature_str_Error1";
  static constexpr const char* kErrorText = "Unable to add/remove material";
  static constexpr const char* kAuxiliaryError =
      "Auxiliary model could not be created. Further processing not possible.";
  static constexpr const char* kApplyMethodError = "The chosen apply method did not succeed.";
  static constexpr const char* kMainPartError = "Main part of the fixture model not found";
  static constexpr const char* kAdditiveError = "The additive part of the component could not be applied";
  static constexpr const char* kSubtractiveError = "The subtractive part of the component could not be applied";

  explicit TOPlaceComponentsFeature(TAssemblyForm* document = nullptr);
  ~TOPlaceComponentsFeature() override;

  void Initialize(TAssemblyForm* document);
  // The feature never hides its result.
  void SetVisible(bool value) override;
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TOPlaceComponentsFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Place Components"; }
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  // Raises EReadError naming the problem after a count or code it cannot
  // take; what was read before stays.
  void LoadFromStream(TStream& stream) override;
  void ResolveReferences() override;
  void UnlinkFeature(TFeature* feature) override;
  // The display models of the visible components; in a transparency pass
  // (Mode not 0) transparent ones sorted along the view first; then the
  // current stage (or main electronics cut) model while the editor shows.
  void OpenGLDraw(int32_t mode) override;

  // ---- Links: each accepts only its class (false otherwise) and makes this
  // feature a dependant of the linked one.
  bool LinkInnerShell(TFeature* feature);
  bool LinkTipFitting(TFeature* feature);
  bool LinkFillet(TFeature* feature);
  bool LinkOuterShell(TFeature* feature);
  bool LinkLoftModel(TFeature* feature);
  bool LinkVentModel(TFeature* feature);
  bool LinkFacePlate(TFeature* feature);
  bool LinkVent(TFeature* feature);
  TPModelFeature* GetInnerShellLink() const { return FInnerShell; }
  TOTipFittingsFeature* GetTipFittingLink() const { return FTipFitting; }
  TOFilletFeature* GetFilletLink() const { return FFillet; }
  TPModelFeature* GetOuterShellLink() const { return FOuterShell; }
  TPModelFeature* GetLoftModelLink() const { return FLoftModel; }
  TPModelFeature* GetVentModelLink() const { return FVentModel; }
  TPModelFeature* GetFacePlateLink() const { return FFacePlate; }
  TOVentFeature* GetVentLink() const { return FVent; }

  // ---- Published properties
  int32_t GetCurrentComponent() const { return FCurrentComponent; }
  void SetCurrentComponent(int32_t value);
  bool GetCollisionDetection() const { return CollisionDetection; }
  void SetCollisionDetection(bool value) { CollisionDetection = value; }
  bool GetOnlyComponentIntersection() const { return OnlyComponentIntersection; }
  // Also drops the collision environment.
  void SetOnlyComponentIntersection(bool value);
  bool GetHandleAsIntegrated() const { return HandleAsIntegrated; }
  void SetHandleAsIntegrated(bool value) { HandleAsIntegrated = value; }
  // The linked features' tree indices (0 for none); written values wait for
  // ResolveReferences.
  uint16_t GetFeatureLinkInnerShell() const;
  void SetFeatureLinkInnerShell(uint16_t value);
  uint16_t GetFeatureLinkTipFitting() const;
  void SetFeatureLinkTipFitting(uint16_t value);
  uint16_t GetFeatureLinkFillet() const;
  void SetFeatureLinkFillet(uint16_t value);
  uint16_t GetFeatureLinkOuterShell() const;
  void SetFeatureLinkOuterShell(uint16_t value);
  uint16_t GetFeatureLinkLoftModel() const;
  void SetFeatureLinkLoftModel(uint16_t value);
  uint16_t GetFeatureLinkVentModel() const;
  void SetFeatureLinkVentModel(uint16_t value);
  uint16_t GetFeatureLinkFacePlate() const;
  void SetFeatureLinkFacePlate(uint16_t value);
  uint16_t GetFeatureLinkVent() const;
  void SetFeatureLinkVent(uint16_t value);

  // ---- Components and models
  THearingInstrumentComponentList& Components() { return *FComponents; }
  // Nil for an empty list.
  TdovComponent* CurrentComponentObject() const;
  std::vector<std::unique_ptr<TSysModel>>& DisplayModels() { return FDisplayModels; }
  std::vector<std::unique_ptr<TSysModel>>& StageModels() { return FStageModels; }
  TSysModel* DisplayModel(int32_t index) const;
  TSysModel* StageModel(int32_t index) const;
  TSysModel& TubeModel() const { return *FTubeModel; }
  TSysModel* CollisionEnvironment() const { return FCollisionEnvironment.get(); }
  TSysModel* MainElectronicsCutModel() const { return FCutModel.get(); }
  TSysModel* AuxiliaryModel() const { return FAuxiliaryModel.get(); }
  TpuCollisionDetectionComponentA& CollisionComponent() const { return *FCollision; }
  TvoSelectionComponentA& PlanePoints() const { return *FPlanePoints; }
  // The input model as a full model.
  TSysModel* OutputMesh() const;

  // The component list's OnChange: hooks the newest component up and gives
  // it an empty display and stage model.
  void ComponentAdded();
  void ComponentVisualLoaded(TdovComponent* component);
  // Stage model Index := a copy of the input (Index <= 0) or of stage model
  // Index - 1, without attached objects, at the input's transparency.
  TSysModel* ResetStageModel(int32_t index);
  // One display and one stage model per component; surface components'
  // selections run again on their stage model.
  void SyncModelLists();
  void RefreshDisplayModels();
  // Shows or hides the first model node after this feature in the tree.
  void SetOutputNodeVisible(bool value);
  void DropCollisionEnvironment();
  void DropAuxiliaryModel();

  // ---- Applying
  void PlaceAllComponents();
  // Raises the application step's message on failure.
  void ApplyCurrentComponent();
  void BuildMainElectronicsCutModel();
  void CutAtMainElectronicsPlane(TSysModel& model);
  // Failures of single components are passed over.
  void SubtractFromFaceplate();

  // ---- Placement geometry
  void PlaceCurrentComponent();
  // Destination, a copy of Source, posed by M in place.
  static void PoseDisplayModel(TSysModel& source, TSysModel& destination, const TMatrix4x4f& m);
  TMatrix4x4f GetCurrentMatrix() const;
  // The caller owns the answer.
  std::unique_ptr<TObjectTransform> GetCurrentTransform() const;
  void SetCurrentMatrix(const TMatrix4x4f& m);
  // Shows the components whose type ordinal is in the set Types (bit n for
  // ordinal n) and hides the rest; Indices gets the shown ones in order.
  int32_t ShowComponentTypes(uint16_t types, std::vector<int32_t>& indices);
  void StoreMainElectronicsPlane();
  void AlignMainElectronicsToPlane();
  void SurfaceSectionAxis(TVector3f& axis);
  void GetAttachmentFrame(TAttachmentPoint point, TVector3f& position, TVector3f& z, TVector3f& x);
  void TransducerFromTipFitting();
  void DetermineTransducerPlane();
  void EvaluateTransducerAlignment();
  void AutoPlaceTransducer();
  // The model the component at Index (-1: the current one) is tested
  // against; with Tag every facet's Index names the component it came from,
  // -1 for the shell.
  TSysModel* BuildCollisionEnvironment(int32_t index, bool tag);
  void CheckCollisions(int32_t index);
  bool CheckAllCollisions();
  // Pushes the current component out of its collisions, at most 50 steps;
  // answers the steps run.
  int32_t MoveClear();
  void MoveClearStep();
  // One step against the given clusters (mean point and summed direction).
  void MoveClearStep(const TpuSmallCollisionItemList* clusters);
  void OrderPlanePoints();

  static void DeclareProperties(TPropertyTable<TOPlaceComponentsFeature>& p);

  bool CollisionDetection = true;
  bool OnlyComponentIntersection = false;
  bool HandleAsIntegrated = false;
  // The main electronics cut model is shown instead of the stage model.
  bool CutModelCurrent = false;
  // The editor is not in move mode.
  bool HighlightCurrent = true;
  // Placing a floating component applies it too; off while the editor is open.
  bool ApplyOnPlace = true;
  uint8_t ShellTransparency = 75;
  bool DrawStageModel = true;
  TPlaceComponentsEvent OnMainElectronicsMoved;
  TPlaceComponentsEvent OnMainElectronicsChanged;
  TPlaceComponentsEvent OnBeforeFaceplateSubtract;
  // The edition's registry folder name, set by the skin.
  std::string EditionKey;

 private:
  void SetCurrentIndexField(int32_t value) { FCurrentComponent = value; }
  // One display and one stage model per component, nothing run again.
  void FitModelLists();
  int32_t MainElectronicsIndex() const;
  THearingInstrumentMainElectronicsComponent* MainElectronics() const;
  THearingInstrumentTransducerComponent* Receiver() const;
  void PlaceReceiverTube(THearingInstrumentTransducerComponent& receiver);
  void ResetDisplayColours(bool wasHit);
  void SetDisplayColour(int32_t index, uint32_t colour);
  uint32_t DisplayColour(int32_t index) const;
  bool HasVisual(const TdovComponent* c) const;
  uint32_t VisualColour(TdovComponent* c) const;
  void CloseCutInPlace(TSysModel& model, const TVector3f& point, const TVector3f& normal, float maxEdge);
  void ReadComponents(TStream& data, uint16_t version);
  template <class T>
  bool StoreLink(TFeature* feature, T*& slot);
  template <class T>
  void ResolveLink(uint16_t& pending, T*& slot);

  int32_t FCurrentComponent = 0;
  std::unique_ptr<THearingInstrumentComponentList> FComponents;
  std::vector<std::unique_ptr<TSysModel>> FDisplayModels;
  std::vector<std::unique_ptr<TSysModel>> FStageModels;
  std::unique_ptr<TpuCollisionDetectionComponentA> FCollision;
  std::unique_ptr<TvoSelectionComponentA> FPlanePoints;
  std::unique_ptr<TSysModel> FTubeModel;
  std::unique_ptr<TSysModel> FCollisionEnvironment;
  std::unique_ptr<TSysModel> FAuxiliaryModel;
  std::unique_ptr<TSysModel> FCutModel;
  std::unique_ptr<TqeCreateSplineCylinderComponentA> FTube;

  TPModelFeature* FInnerShell = nullptr;
  TOTipFittingsFeature* FTipFitting = nullptr;
  TOFilletFeature* FFillet = nullptr;
  TPModelFeature* FOuterShell = nullptr;
  TPModelFeature* FLoftModel = nullptr;
  TPModelFeature* FVentModel = nullptr;
  TPModelFeature* FFacePlate = nullptr;
  TOVentFeature* FVent = nullptr;
  // Stored tree indices until ResolveReferences.
  uint16_t FPendingInnerShell = 0;
  uint16_t FPendingTipFitting = 0;
  uint16_t FPendingFillet = 0;
  uint16_t FPendingOuterShell = 0;
  uint16_t FPendingLoftModel = 0;
  uint16_t FPendingVentModel = 0;
  uint16_t FPendingFacePlate = 0;
  uint16_t FPendingVent = 0;
};

// The component class a record code stands for at Version (only the low
// byte counts); empty for a code above 8.
std::string ComponentClassOfCode(uint32_t code, uint16_t version);

void RegisterPlaceComponentsFeature();
