#pragma once
// The plane-cut feature cuts the model with the plane through three balls
// picked on its surface, removes what lies on the side the plane normal
// points to and can close the opening with a flat cap. The balls are rays
// kept in an owned selection: at every rebuild they are shot again at that
// rebuild's model, so the plane follows changes upstream. It can cut only
// the surface piece around the first ball, first close holes the plane
// crosses, keep the open cut when closing fails, and keep the facet
// selection through the operation. The automatic variant places the balls
// itself on the rim of the model's opening.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/selection/voSelectionComponentA.h"

class TOPlaneCutFeature : public TOModelOperationFeature {
  WB_CLASS(TOPlaneCutFeature, TOModelOperationFeature)
 public:
  explicit TOPlaneCutFeature(TAssemblyForm* document = nullptr);
  ~TOPlaneCutFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOPlaneCutFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Plane Cut"; }
  // The base keys, the error key, then the editor's keys (an editor is made
  // for the purpose when the feature has none).
  void RegisterLanguageKeys(const std::string& filter) override;
  // Version 2: the property block, then the balls as a selection stream. A
  // version-1 block loads without balls.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // ---- The balls
  TvoSelectionComponentA* GetControlPoints() const { return ControlPoints.get(); }
  int32_t BallCount() const;
  // Ball Index's ray and last hit; nil outside 0 .. BallCount - 1.
  TssaClosestSelection* Ball(int32_t index) const;
  // Appends a ball with the ray, shot at once at Model (the balls are bound
  // to it from then on); answers it.
  TssaClosestSelection* AddBall(TSysModel& model, const TVector3f& origin, const TVector3f& direction);
  void DeleteBall(int32_t index);
  void ClearBalls();
  // The balls' hit facets are dropped (their hit points stay): the model
  // they pointed into has changed.
  void ForgetHitFacets();

  // ---- The steps of the rebuild
  // With exactly three balls, all hit: the plane through their hit points,
  // the normal (P1 - P0) x (P2 - P0), shifted by Offset, then turned round
  // with SwapCutDirection. Otherwise the plane stays.
  void ComputePlane();
  // The balls shot at Output; with three hits the plane is computed and the
  // normal's side cut away (whole or locally); with fewer nothing is cut. A
  // ball that misses is kept, and is shot again at the next rebuild.
  void CutByPlane(TSysModel& output);
  // Pinched loops removed, then the opening in the plane capped.
  void CloseCutOpening(TSysModel& output);
  // Closes, one by one, the boundary loops that the plane crosses.
  void CloseHolesCrossingPlane(TSysModel& output) { CloseHolesCrossing(output, PlanePoint, PlaneNormal); }
  bool AnyHoleCrossesPlane(TSysModel& output) { return AnyHoleCrosses(output, PlanePoint, PlaneNormal); }
  // The same for any plane; the loops and the facet selection are cleared
  // afterwards.
  static void CloseHolesCrossing(TSysModel& output, const TVector3f& point, const TVector3f& normal);
  static bool AnyHoleCrosses(TSysModel& output, const TVector3f& point, const TVector3f& normal);
  // Where a boundary loop touches itself or another at one vertex, the
  // smallest loop through that vertex is cut free of it: the facets around
  // its other vertices go, so that the opening becomes one simple loop.
  static void RemovePinchedLoops(TSysModel& model);
  // The selected bit of every facet into bit 0x20, and back.
  static void SaveFacetSelection(TSysModel& model);
  static void RestoreFacetSelection(TSysModel& model);

  void SetOffset(float value) { Offset = value; }
  void SetContractEdgeDist(float value) { ContractEdgeDist = value; }

  std::unique_ptr<TvoSelectionComponentA> ControlPoints;
  bool CloseIntersectedHoles = false;
  bool Local = false;
  // Millimetres.
  float ContractEdgeDist = 0.0f;
  float Offset = 0.0f;
  bool CloseCut = false;
  bool CloseCutLarge = false;
  bool RepeatTryClose = false;
  float MaxEdgeLengthLargeCut = -1.0f;
  bool SwapCutDirection = false;
  bool FixedControlPointRadius = false;
  float ControlPointRadius = 1.0f;
  bool CutIfCloseFails = false;
  bool RestoreSelectedFacets = false;
  std::string ErrorMsg;
  bool CloseFailed = false;
  bool DontRebuild = false;
  static void DeclareProperties(TPropertyTable<TOPlaneCutFeature>& p) {
    WB_FIELD_RO(ControlPoints);
    WB_FIELD(CloseIntersectedHoles);
    WB_FIELD(Local);
    WB_FIELD(ContractEdgeDist);
    WB_FIELD(Offset);
    WB_FIELD(CloseCut);
    WB_FIELD(CloseCutLarge);
    WB_FIELD(RepeatTryClose);
    WB_FIELD(MaxEdgeLengthLargeCut);
    WB_FIELD(SwapCutDirection);
    WB_FIELD(FixedControlPointRadius);
    WB_FIELD(ControlPointRadius);
    WB_FIELD(CutIfCloseFails);
    WB_FIELD(RestoreSelectedFacets);
    WB_FIELD(ErrorMsg);
    WB_FIELD(CloseFailed);
    WB_FIELD(DontRebuild);
  }

  // The plane of the last cut: the removed side is where the unit normal
  // points.
  TVector3f PlaneNormal{0, 1, 0};
  TVector3f PlanePoint{};
  // The output right after the cut, kept when CutIfCloseFails.
  std::unique_ptr<TSysModel> CutBackup;
  // Whether the last CutByPlane cut and filled CutBackup: one that stopped
  // before cutting leaves the backup of an earlier cut, or none.
  bool CutBackupFilled = false;

 protected:
  // Before the cut, on the output that holds the input's copy.
  virtual void BeforeCut(TSysModel& /*output*/) {}
  // The cut and, with CloseCut, the cap.
  virtual void CutAndClose(TSysModel& output);
  // After a cut that raised nothing.
  virtual void AfterCut(TSysModel& /*output*/) {}

 private:
  std::vector<TssaClosestSelection*> HitBalls() const;
};

void RegisterPlaneCutFeature();
