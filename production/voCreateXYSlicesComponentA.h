#pragma once
// The milling layers of a model that turns about the z axis: the model is
// offset outward by the tool head's radius (the surface the head's centre
// travels on), the offset is cut by horizontal planes into layers of closed
// contours (Slices), and each layer is cleaned, optionally pushed outward
// where the tool, coming in along its attack direction, would hit the
// offset or the layers already milled, and turned counter-clockwise from
// its +x crossing with vertices on the four half-axes (CorrectedSlices).
// The G-code writer and the milling forms read the two lists.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/operations/OperationComponentUnit.h"
#include "platform/ClassIdentity.h"

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"

class TFacetRayTree;
class TSysFacet;
class TvoSlice;
class TvoSliceLayer;

// An ordered list of slice layers that owns them.
class TvoSliceLayerList : public TObject {
  WB_CLASS(TvoSliceLayerList, TObject)
  TvoSliceLayerList();
  ~TvoSliceLayerList() override;
  TvoSliceLayerList(const TvoSliceLayerList&) = delete;
  TvoSliceLayerList& operator=(const TvoSliceLayerList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Unchecked: 0 <= Index < Count.
  TvoSliceLayer* Get(int32_t Index) const { return Items[static_cast<size_t>(Index)].get(); }
  void Add(std::unique_ptr<TvoSliceLayer> Layer);
  // Frees every layer.
  void Clear();

  std::vector<std::unique_ptr<TvoSliceLayer>> Items;
};

class TvoCreateXYSlicesComponentA : public TOperationComponent {
  WB_CLASS(TvoCreateXYSlicesComponentA, TOperationComponent)
  TvoCreateXYSlicesComponentA();
  ~TvoCreateXYSlicesComponentA() override;

  // 0, or -1 with MessageText: "OModel = nil", "failed to rebuild offset
  // surface component", a correction that found no free position within
  // the offset's reach, or no layer at all from a model that reaches
  // through a slicing height. Exceptions of the plane cuts and the slicing pass
  // through; the lists are then empty.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Frees every layer of Slices and CorrectedSlices.
  void ClearSlices();

  // Lengths in millimetres, angles in degrees. A setter given a value out
  // of its range stores the default (AttackAngle: 0; RemoveSharpEdges: 0.99
  // outside [0, 1)).
  float GetHeadRadius() const { return HeadRadius_; }
  void SetHeadRadius(float Value) { HeadRadius_ = Value <= 0 ? 1.5f : Value; }
  float GetProbeRadius() const { return ProbeRadius_; }
  void SetProbeRadius(float Value) { ProbeRadius_ = Value <= 0 ? 1.5f : Value; }
  // Stored with the settings; nothing reads them.
  float GetProbeLength() const { return ProbeLength_; }
  void SetProbeLength(float Value) { ProbeLength_ = Value <= 0 ? 20.0f : Value; }
  float GetShoulderLength() const { return ShoulderLength_; }
  void SetShoulderLength(float Value) { ShoulderLength_ = Value <= 0 ? 10.0f : Value; }
  float GetArmRadius() const { return ArmRadius_; }
  void SetArmRadius(float Value) { ArmRadius_ = Value <= 0 ? 1.5f : Value; }
  TvoSliceLayerList* GetSlices() const { return Slices_.get(); }
  TSysModel* GetOffsetModel() const { return OffsetModel_.get(); }
  float GetSliceDistance() const { return SliceDistance_; }
  void SetSliceDistance(float Value) { SliceDistance_ = Value <= 0 ? 0.5f : Value; }
  // 0 attacks straight up, 90 horizontally outward, 180 straight down; the
  // sign is ignored.
  float GetAttackAngle() const { return AttackAngle_; }
  void SetAttackAngle(float Value) { AttackAngle_ = Value > 180 || Value < -180 ? 0.0f : Value; }
  TvoSliceLayerList* GetCorrectedSlices() const { return CorrectedSlices_.get(); }
  bool GetObjectCorrected() const { return ObjectCorrected_; }
  float GetLargestCorrection() const { return LargestCorrection_; }
  float GetCorrectionStep() const { return CorrectionStep_; }
  void SetCorrectionStep(float Value) { CorrectionStep_ = Value <= 0 ? 0.005f : Value; }
  float GetSimplifyDistance() const { return SimplifyDistance_; }
  void SetSimplifyDistance(float Value) { SimplifyDistance_ = Value <= 0 ? 0.02f : Value; }
  float GetSmoothDistance() const { return SmoothDistance_; }
  void SetSmoothDistance(float Value) { SmoothDistance_ = Value <= 0 ? 0.1f : Value; }
  // The smallest cosine of the turn allowed at a contour point.
  float GetRemoveSharpEdges() const { return RemoveSharpEdges_; }
  void SetRemoveSharpEdges(float Value) { RemoveSharpEdges_ = Value >= 0 && Value < 1 ? Value : 0.99f; }

  bool RemoveSelfIntersections = false;
  // The height up to which the model is milled; negative: no cap.
  float MaxHeight = 4;
  // False: every layer keeps only its slice with the most vertices.
  bool AllowMultipleSlices = false;
  bool SimplifySlices = true;
  bool SmoothSlices = true;
  bool CorrectSlices = false;

  static void DeclareProperties(TPropertyTable<TvoCreateXYSlicesComponentA>& p) {
    WB_PROPERTY(HeadRadius);
    WB_PROPERTY(ProbeRadius);
    WB_PROPERTY(ProbeLength);
    WB_PROPERTY(ShoulderLength);
    WB_PROPERTY(ArmRadius);
    WB_PROPERTY_RO(Slices);
    WB_PROPERTY_RO(OffsetModel);
    WB_PROPERTY(SliceDistance);
    WB_PROPERTY(AttackAngle);
    WB_PROPERTY_RO(CorrectedSlices);
    WB_PROPERTY_RO(ObjectCorrected);
    WB_FIELD(RemoveSelfIntersections);
    WB_FIELD(MaxHeight);
    WB_FIELD(AllowMultipleSlices);
    WB_PROPERTY_RO(LargestCorrection);
    WB_PROPERTY(CorrectionStep);
    WB_FIELD(SimplifySlices);
    WB_PROPERTY(SimplifyDistance);
    WB_FIELD(SmoothSlices);
    WB_PROPERTY(SmoothDistance);
    WB_PROPERTY(RemoveSharpEdges);
    WB_FIELD(CorrectSlices);
  }

 private:
  void Run();
  // The first height of the slicing sequence (up to the cap) strictly
  // inside the model's z range; NaN when there is none, or the model has no
  // facets.
  float FirstHeightWithinModel(const TSysModel& Model) const;
  void CorrectLayer(TvoSliceLayer& Layer);
  void CleanSlice(TvoSlice& Slice) const;
  TVector3f AttackDirection(const TVector3f& Radial) const;
  // The nearest crossing of the ray from P along D with the offset; nil
  // when none.
  TSysFacet* CastRay(const TVector3f& P, const TVector3f& D, TVector3f& Hit) const;
  // The unit normal of F turned to the outside of the offset.
  TVector3f OutsideNormal(const TSysFacet* F) const;
  bool IsEnclosedByCorrectedLayers(const TVector3f& Q, const TVector3f& D) const;
  TVector3f CorrectPoint(const TVector3f& P, const TVector3f& Radial, const TVector3f& D);

  float HeadRadius_ = 1.5f;
  float ProbeRadius_ = 1.5f;
  float ProbeLength_ = 20;
  float ShoulderLength_ = 10;
  float ArmRadius_ = 1.5f;
  float SliceDistance_ = 0.5f;
  float AttackAngle_ = 0;
  bool ObjectCorrected_ = false;
  float LargestCorrection_ = 0;
  float CorrectionStep_ = 0.005f;
  float SimplifyDistance_ = 0.02f;
  float SmoothDistance_ = 0.1f;
  float RemoveSharpEdges_ = 0.99f;

  std::unique_ptr<TSysModel> OffsetModel_;
  std::unique_ptr<TvoSliceLayerList> Slices_;
  std::unique_ptr<TvoSliceLayerList> CorrectedSlices_;
  // The offset's facets for the correction's rays, made once the offset is
  // final (it does not change while the layers are corrected).
  std::unique_ptr<TFacetRayTree> RayTree_;
  // The offset's vertex heights, measured in each run.
  float HighestZ_ = -100000;
  float LowestZ_ = 100000;
  // How far the correction may step before it gives up (see CorrectPoint).
  float CorrectionReach_ = 0;
  bool LayerCorrected_ = false;
  // +1 when the offset's facets (as the run leaves them) face outward.
  float OutsideSign_ = 1;
};
