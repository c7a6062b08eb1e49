#pragma once
// Rounding off the end of a tube-like part of a mesh (the canal tip of a
// shell): the mesh is cut a little below the plane, a plateau (a flat patch
// inset from the section, or a prepared tip plate read from a file) is put
// on top, and a loft fills the gap between the cut rim and the plateau's rim
// so that both meet the surface smoothly.
//
// Set OModel (and IModel to work on a copy of it), the plane with its normal
// pointing out of the tube towards the tip, and LocalDirection, a direction
// in the plane along which the tube's wall lies from PlanePoint.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TvoSlice;

class TvoFilletComponentA : public TOperationComponent {
  WB_CLASS(TvoFilletComponentA, TOperationComponent)
  TvoFilletComponentA() = default;

  // 0 (also when the plane meets no closed section near the wall: the model
  // stays as it was), or -1 with the reason (a failed loft's own). The model
  // keeps what was done before a failure. A tip plate that cannot be read,
  // is empty or, to be scaled, has no extent gives way to the flat plateau;
  // the result is 0 and the message says why.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float GetWallDistance() const { return WallDistance; }
  void SetWallDistance(float v) { WallDistance = v <= 0 ? 10.0f : v; }
  float GetPlateauDistance() const { return PlateauDistance; }
  void SetPlateauDistance(float v) { PlateauDistance = v <= 0 ? 10.0f : v; }
  int32_t GetSubDivisions() const { return SubDivisions; }
  void SetSubDivisions(int32_t v) { SubDivisions = v < 0 ? 3 : v; }
  float GetLoftEdgeLength() const { return LoftEdgeLength; }
  void SetLoftEdgeLength(float v) { LoftEdgeLength = v <= 0 ? 0.2f : v; }
  float GetLoftOffset() const { return LoftOffset; }
  void SetLoftOffset(float v) { LoftOffset = v < 0 ? 0.2f : v; }
  float GetLoftMiddleOffset() const { return LoftMiddleOffset; }
  void SetLoftMiddleOffset(float v) { LoftMiddleOffset = v < 0 ? 0.4f : v; }
  int32_t GetMethodVersion() const { return MethodVersion; }
  void SetMethodVersion(int32_t v) { MethodVersion = v < 0 || v > 2 ? 1 : v; }

  bool PostProcessLoft = false;
  bool RefineDecimate = true;
  int32_t NumDecimateRefine = 2;
  // How far the section, and the plateau with it, moves along the normal.
  float Extend = 0;
  // A model file put on top instead of the flat plateau when it exists.
  std::string TipPlate;
  // Radians about the plate's own up axis.
  float TipPlateRotation = 0;
  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;
  // With a tip plate: ScaleAlong and ScaleAcross are measured from the
  // section instead of taken as given.
  bool AutomaticScaling = false;
  // With a tip plate of one rim: the plate is bent so that its rim follows
  // the section.
  bool Morph = false;
  // The tip plate's scale along the section's main axis and across it; come
  // back rounded to one decimal, or measured with AutomaticScaling.
  float ScaleAlong = 1.0f;
  float ScaleAcross = 1.0f;

  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f LocalDirection{1, 0, 0};
  // The tip plate's shift in its own plane.
  TVector2f TipPlateCenter{0, 0};
  // The centroid of the (extended) section of the last run.
  TVector3f SliceCentroid{0, 0, 0};

  static void DeclareProperties(TPropertyTable<TvoFilletComponentA>& p) {
    WB_PROPERTY(WallDistance);
    WB_PROPERTY(PlateauDistance);
    WB_PROPERTY(SubDivisions);
    WB_PROPERTY(LoftEdgeLength);
    WB_FIELD(PostProcessLoft);
    WB_PROPERTY(LoftOffset);
    WB_PROPERTY(LoftMiddleOffset);
    WB_FIELD(RefineDecimate);
    WB_FIELD(NumDecimateRefine);
    WB_FIELD(Extend);
    WB_PROPERTY(MethodVersion);
    WB_FIELD(TipPlate);
    WB_FIELD(TipPlateRotation);
    WB_FIELD(WeightFactorTop);
    WB_FIELD(WeightFactorBottom);
    WB_FIELD(AutomaticScaling);
    WB_FIELD(Morph);
    WB_FIELD(ScaleAlong);
    WB_FIELD(ScaleAcross);
  }

 private:
  void Run(TSysModel& model);
  // The plateau that goes on top of the cut: the tip plate placed on the
  // section, or the flat patch filling the inset contour.
  TSysModel* MakePlateau(const TvoSlice& contour, const TvoSlice& copy, const TVector3f& s, const TVector3f& e);
  // The tip plate as read, or nil with the reason in PlateNote.
  std::unique_ptr<TSysModel> LoadTipPlate();
  void PlaceTipPlate(TSysModel& plate, const TvoSlice& copy);
  void MorphTipPlate(TSysModel& plate, const TvoSlice& copy, const TVector3f& axis);
  // The reference the loft is drawn towards: the model cut at the plane
  // with its cut rim grown on beyond the plane.
  TSysModel* MakeReference(TSysModel& model, const TVector3f& s) const;
  void LocalCut(TSysModel& model, float offset) const;
  void Loft(TSysModel& model, TSysModel& reference, const TVector3f& s, const TVector3f& e);

  float WallDistance = 1.0f;
  float PlateauDistance = 1.0f;
  int32_t SubDivisions = 3;
  float LoftEdgeLength = 0.2f;
  float LoftOffset = 0.2f;
  float LoftMiddleOffset = 0.4f;
  int32_t MethodVersion = 1;
  std::string PlateNote;
};
