#pragma once
// Moves its input model onto a destination model node by one of nine
// registration kinds and keeps the rigid transform it applied. A second,
// auxiliary model node can be carried along by the same transform (the
// other half of a cast pair, the superstructure on its cast). Both nodes are
// linked by dropping their tree items on the feature: the first drop sets
// the destination, the second the auxiliary node, every further one
// replaces the destination.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/OModelLinkFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "model/curves/puTypeDefUnit.h"

class TOperationComponent;
class TpuVector;
class TSysVertexList;

class TORegisterFeature : public TOModelLinkFeature, public IXMLPropertyHooks {
  WB_CLASS(TORegisterFeature, TOModelLinkFeature)
 public:
  explicit TORegisterFeature(TAssemblyForm* document = nullptr);
  ~TORegisterFeature() override;

  // Missing output or destination: no success and the output untouched.
  // Failures raise "Register error:" + the caught message.
  void Rebuild() override;
  std::string FormClass() const override { return "TORegisterFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Register"; }

  // A dropped model node becomes the destination while none is linked or
  // an auxiliary node is, else the auxiliary node. A node linked already
  // in either role is not linked twice.
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  void ResolveReferences() override;

  TPModelFeature* GetAuxFeature() const;
  // Replaces the auxiliary link (nil clears it). False when the link would
  // close a cycle or the node is the destination; nothing is linked then.
  bool SetAuxFeature(TPModelFeature* node);
  TSysModel* AuxModel() const;
  uint16_t GetFeatureLinkAux() const;
  void SetFeatureLinkAux(uint16_t value);

  // The block after the inherited data: length, version 2, the published
  // properties, the destination's and the auxiliary node's tree indices.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // The "DestMatchPoint" and "InputMatchPoint" vectors.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // One pick of the editor: the ray met the input at InputHit and the
  // destination at DestHit, at those distances (1e8 for a miss). With both
  // hit the input point moves only when strictly nearer; a miss of both
  // changes nothing.
  void ApplyPick(const TVector3f& InputHit, float InputDistance, const TVector3f& DestHit, float DestDistance);
  // The editor's Reset: no points, the output a copy of the input and the
  // auxiliary model as it was before the last transform.
  void ResetRegistration();

  // Published.
  bool DrawSteps = false;
  int32_t iICPLoops = 40;  // NOLINT(readability-identifier-naming)
  bool OnlySelectedFacets = false;
  float Radius = 5.0f;
  float MatchPercentage = 50.0f;
  TRegisterTransformType TransformType = trtPointMatch;
  TRoughRegistrationType RoughRegType = trrDefault;

  float RegisterError = 0;
  // (0, 0, 0): not picked.
  TVector3f InputMatchPoint{};
  TVector3f DestMatchPoint{};
  TVector3f TransformedInputPoint{};
  TMatrix4x4f LastTransform = IdentityMatrix4x4f;
  // Set by the scanning workflow: kinds 5, 7 and 8 then leave the input
  // where it is.
  bool SkipRegistration = false;
  bool CastAligned = false;
  std::unique_ptr<TSysModel> AuxModelBackup;
  double CylinderOffset = 0;
  float MaxPtPlaneDist = 0;
  float MinZValue = 0;
  float DotProdThresh = 0;
  std::vector<std::unique_ptr<TpuVector>> StepVectors;
  TSysModel* DestinationModel = nullptr;
  std::unique_ptr<TSysVertexList> BackPlaneOutline;
  std::unique_ptr<TSysVertexList> SidePlaneOutline;
  TVector3f ContactPoint{};
  TVector3f ContactNormal{};
  std::string InfoImageFileName;

  // Called with each registration component right before it runs, after
  // its settings are made; the workflow and the tests look at them here.
  std::function<void(TOperationComponent& component)> OnExecute;

  static void DeclareProperties(TPropertyTable<TORegisterFeature>& p);

 private:
  void Register(TSysModel& Output);
  void RegisterImpression(TSysModel& Output);
  void RunComponent(TOperationComponent& component);
  TPModelFeature* FAux = nullptr;
  uint16_t FPendingAuxIndex = 0;
};

void RegisterRegisterFeature();
