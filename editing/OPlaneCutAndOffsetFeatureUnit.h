#pragma once
// The plane-cut-and-offset feature is the first step of shell modelling: it
// cuts the ear impression with the plane through three balls (placing them
// itself on the impression's rim when there are none) and offsets the canal
// part that remains with the offset template chosen for the order. It runs
// the automatic plane-cut feature and the template-offset feature as tools
// and keeps the template registration they produce. A failed run is a
// result, not an error message: the feature stays in its rebuilding state.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "model/selection/voSelectionComponentA.h"

class THearingInstrumentMaterialsFile;
class THNItem_Ear;
class TTemplateOffset;
class TvoSliceLayer;

class TOPlaneCutAndOffsetFeature : public TOModelOperationFeature {
  WB_CLASS(TOPlaneCutAndOffsetFeature, TOModelOperationFeature)
 public:
  explicit TOPlaneCutAndOffsetFeature(TAssemblyForm* document = nullptr);
  ~TOPlaneCutAndOffsetFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOPlaneCutAndOffsetFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Plane Cut and Offset"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  // Version 1: the property block, then the balls as a selection stream.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // From another plane-cut-and-offset feature: registration, plane, balls,
  // the cut-only flag, materials and ear, then every published property.
  void Assign(const TOPlaneCutAndOffsetFeature& source);

  // The cut, and unless PlaneCutOnly the offset; false when either failed.
  virtual bool RunPlaneCutAndOffset();
  // Where the section near the first ball is open, the openings of the cut
  // model are bridged so that the offset gets one closed rim. True when
  // nothing needed bridging or the bridging ran; false without a boundary
  // loop.
  static bool BridgeOpenSections(TSysModel* model, const TvoSliceLayer* layer, const TVector3f& normal,
                                 const TVector3f& point);
  // The first template of the materials file that is active, has TemplateID
  // and whose restriction accepts the ear; nil when none does.
  TTemplateOffset* ChosenTemplate() const;
  // Stores the ear; with one, HearingAidSide follows its side.
  void SetEar(const THNItem_Ear* ear);
  const THNItem_Ear* GetEar() const { return EarData; }
  // The registration's second matrix after its first.
  TMatrix4x4f GetTemplateTransform() const;
  // Every output facet grey again, the output in the input's colour.
  void ResetOutputColours();

  // ---- The balls
  TvoSelectionComponentA* GetControlPoints() const { return ControlPoints.get(); }
  int32_t BallCount() const { return ControlPoints->Count; }
  // Nil outside 0 .. BallCount - 1.
  TssaClosestSelection* Ball(int32_t index) const;
  TssaClosestSelection* AddBall(TSysModel& model, const TVector3f& origin, const TVector3f& direction);
  void DeleteBall(int32_t index) { ControlPoints->Delete(index); }
  void ClearBalls() { ControlPoints->ClearSelections(); }

  std::unique_ptr<TvoSelectionComponentA> ControlPoints;
  std::string CanalModel;
  std::string ReferenceModel;
  THearingAidSide HearingAidSide = haSide_Undefined;
  std::string TemplateID;
  // Millimetres.
  float OffsetValue = 0.1f;
  // Triangles after the reduction; 0 for none.
  int32_t ReduceValue = 10000;
  bool SwapCutDirection = false;
  // Millimetres.
  float PlaneOffset = 0.0f;
  bool FixedControlPointRadius = false;
  float ControlPointRadius = 0.0f;
  static void DeclareProperties(TPropertyTable<TOPlaneCutAndOffsetFeature>& p) {
    WB_FIELD_RO(ControlPoints);
    WB_FIELD(CanalModel);
    WB_FIELD(ReferenceModel);
    WB_FIELD(HearingAidSide);
    WB_FIELD(TemplateID);
    WB_FIELD(OffsetValue);
    WB_FIELD(ReduceValue);
    WB_FIELD(SwapCutDirection);
    WB_FIELD(PlaneOffset);
    WB_FIELD(FixedControlPointRadius);
    WB_FIELD(ControlPointRadius);
  }

  // The plane of the last cut.
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{1, 0, 0};
  // The editor's cut preview: the run stops after the cut.
  bool PlaneCutOnly = false;
  // Not owned; set by the shell workflow.
  const THearingInstrumentMaterialsFile* MaterialsFile = nullptr;
  // The registration of the last full run: the model's, then the canal's.
  TMatrix4x4f TemplateRegistration[2]{IdentityMatrix4x4f, IdentityMatrix4x4f};

 private:
  const THNItem_Ear* EarData = nullptr;
};

void RegisterPlaneCutAndOffsetFeature();
