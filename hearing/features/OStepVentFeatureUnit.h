#pragma once
// The step vent: a short stepped opening near the canal tip, a cylinder or a
// CAD model of the materials file, placed relative to the cut plane of a
// linked fillet feature, subtracted from the shell and its cut edge rounded.
//
// The placement is Position (the model's origin), Direction (its X axis,
// kept across the fillet normal N), Tilt (degrees, turning the axis from N
// towards Direction) and YScale (along the model's own Y, its height). The
// model's +Y runs into the shell along -T, T being N turned by Tilt towards
// Direction. The step vent counts as placed when vnStepVentSel (minus N) is
// longer than 0.9 squared.
//
// Tree record: u16 record length (patched), u16 version 1, the published
// properties (FeatureLinkFillet, StepVentID, YScale, Tilt), then Position,
// Direction, ptStepVentSel and vnStepVentSel, three f32 each. Reading ends
// at the record's start plus its length whatever the version says.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TOFilletFeature;
class TStepVent;
class TSysModel;

class TOStepVentFeature : public TOFeature, public IXMLPropertyHooks {
  WB_CLASS(TOStepVentFeature, TOFeature)
 public:
  static constexpr uint16_t kRecordVersion = 1;
  static constexpr const char* kErrorKey = "OStepVentFeature_str_Error";
  static constexpr const char* kErrorText = "Step vent failed";
  static constexpr const char* kCadMissingKey = "OStepVentFeature_str_ErrorMessage1";
  static constexpr const char* kCadMissingText = "Step vent CAD file not found!";
  static constexpr const char* kOpenLoopKey = "OStepVentFeature_str_ErrorMessage2";
  static constexpr const char* kOpenLoopText = "Invalid step vent position. Try moving or rotating it.";

  explicit TOStepVentFeature(TAssemblyForm* document = nullptr);
  ~TOStepVentFeature() override;

  // The construction's state again: no ear, no materials file, not editing.
  void Initialize(TAssemblyForm* document);
  bool QueryFlag() override { return true; }
  std::string FormClass() const override { return "TOStepVentFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Step vent"; }
  // The output becomes a copy of the input; a placed step vent is cut into
  // it unless Editing. A failure reports "Step vent failed" with the reason
  // on a line of its own and leaves the output equal to the input; it is
  // not raised further.
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  void ResolveReferences() override;
  // A fillet feature dropped on the feature becomes its fillet link.
  void LinkFeature(TFeature* feature) override { SetFilletLink(feature); }
  void UnlinkFeature(TFeature* feature) override;
  // "Position", "Direction", "ptStepVentSel", "vnStepVentSel"; a missing
  // element leaves its vector unchanged.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // Only a fillet feature is taken; this feature then depends on it.
  void SetFilletLink(TFeature* feature);
  TOFilletFeature* GetFilletLink() const { return FFillet; }
  // The linked fillet's tree index; 0 without link or document.
  uint16_t GetFeatureLinkFillet() const;
  // Kept until ResolveReferences.
  void SetFeatureLinkFillet(uint16_t value) { FPendingFillet = value; }

  const std::string& GetStepVentID() const { return StepVentID; }
  // A new ID forgets the cached step vent and both models; an empty one also
  // clears the placement.
  void SetStepVentID(const std::string& value);
  float GetYScale() const { return YScale; }
  void SetYScale(float value) { YScale = value; }
  float GetTilt() const { return Tilt; }
  void SetTilt(float value) { Tilt = value; }

  // The materials file's step vent with StepVentID, cached; nil when none.
  TStepVent* GetStepVent();
  // Built once: in the materials file's order, the step vents that are
  // active (or the current one while placed) and allowed for the ear; each
  // with its name.
  const std::vector<std::pair<std::string, TStepVent*>>& GetOfferedStepVents();
  // The offered list is built again at its next use.
  void ForgetOfferedStepVents() { FOfferedBuilt = false; }
  int32_t IndexOfOffered(const std::string& id);
  // Not placed any more; the output goes back to the input.
  void ClearStepVent();
  bool IsPlaced() const;

  // The fillet frame from the linked fillet; nothing without a link.
  void ComputeFilletFrame();
  // The step vent in its own coordinates; limits YScale and Tilt to the
  // step vent's. Raises "Step vent CAD file not found!" for a missing file.
  void BuildStepVentModel();
  // The step-vent model scaled, tilted and moved into place.
  void PlaceStepVentModel();
  // Subtracts the placed model from Shell and rounds the cut edge.
  void CutStepVent(TSysModel& shell);

  // The fillet frame's Y axis (the fillet plane's normal) and origin.
  TVector3f FrameNormal() const;
  TVector3f FrameOrigin() const;
  // The step vent's axis: N turned by Tilt towards Direction.
  TVector3f AxisT() const;

  TSysModel* OutputMesh() const;
  TSysModel* GetStepVentModel() const { return FStepVentModel.get(); }
  TSysModel* GetPlacedModel() const { return FPlacedModel.get(); }

  static void DeclareProperties(TPropertyTable<TOStepVentFeature>& p);

  float Tilt = 0;
  float YScale = 0;
  TMatrix4x4f FilletFrame = IdentityMatrix4x4f;
  TVector3f Position{0, 0, 0};
  TVector3f Direction{1, 0, 0};
  TVector3f ptStepVentSel{0, 0, 0};  // NOLINT(readability-identifier-naming)
  TVector3f vnStepVentSel{0, 0, 0};  // NOLINT(readability-identifier-naming)
  // Set by the feature's owner; not owned.
  const THearingInstrumentMaterialsFile* MaterialsFile = nullptr;
  const THNItem_Ear* Ear = nullptr;
  // While the editor opens the feature: the rebuild then does not cut.
  bool Editing = false;
  // The edition's registry key name; empty outside the hearing-shell edition.
  std::string EditionKey;

 private:
  std::string StepVentID;
  TStepVent* FCurrent = nullptr;
  std::unique_ptr<TSysModel> FStepVentModel;
  std::unique_ptr<TSysModel> FPlacedModel;
  std::vector<std::pair<std::string, TStepVent*>> FOffered;
  bool FOfferedBuilt = false;
  TOFilletFeature* FFillet = nullptr;
  uint16_t FPendingFillet = 0;
};

void RegisterStepVentFeature();
