#pragma once
// Removes the places where objects (components placed in a shell) cut
// through a mesh (the shell). Every closed intersection curve between the
// mesh and an object is imprinted on both, the pieces each side of it are
// cut out, and how deep the object reaches through the mesh there is
// measured by one of four methods; the mesh is then pushed back locally by
// the add/remove-material component, optionally after refining it around
// the place, and measured again, for at most ten passes.
//
// Execute answers 0; 1 with "Unable to remove all intersections between
// objects. Max intersection distance = <d> mm." when some remain; -1 with
// "OModel = nil", "Unable to remove material in
// ivAddRemoveMaterialComponentA" or "Unable to determine closed
// intersections. Try to replace objects.".

#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TpuFacetIntersect;

// One measured intersection.
struct TIntersectionDetails {
  float Depth = 0;
  // The method that measured it.
  int32_t Method = 0;
  // The largest distance from the target point to the curve's points.
  float CurveRadius = 0;
  // On the mesh side.
  TVector3f TargetPoint{};
  // A vertex of the object piece.
  TVector3f DeepestPoint{};
};

class TivAutoCarvingComponentA : public TOperationComponent {
  WB_CLASS(TivAutoCarvingComponentA, TOperationComponent)
  TivAutoCarvingComponentA();
  ~TivAutoCarvingComponentA() override;
  TivAutoCarvingComponentA(const TivAutoCarvingComponentA&) = delete;
  TivAutoCarvingComponentA& operator=(const TivAutoCarvingComponentA&) = delete;

  // Measures the intersections (MaxRemove); copies the input model into the
  // output first when both are set.
  void Prepare();
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float Radius = 4.0f;
  // Facets turned more than this (radians) from the removal direction are
  // left alone.
  float MaxFacetAngle = static_cast<float>(std::numbers::pi / 2);
  bool AutoRadius = true;
  float AutoRadiusFactor = 3.0f;
  float AmplitudeFactor = 1.1f;
  bool RefineMesh = true;
  bool CutFacets = false;
  bool Iterate = false;
  // 0 closest vertex, 1 closest facet, 2 point projected to facet, 3
  // intersection midpoint; other values store 3.
  int32_t GetMethod() const { return method_; }
  void SetMethod(int32_t Value) { method_ = Value >= 0 && Value <= 3 ? Value : 3; }
  // The deepest intersection of the last measure.
  float GetMaxRemove() const { return maxRemove_; }

  // The objects to carve against; not owned.
  std::vector<TSysModel*> ObjectList;
  // Keeps copies of every measured intersection in the debug holders.
  bool DebugKeepPieces = false;
  TSysModel* DebugObjectPieces() const { return debugObjects_.get(); }
  TSysModel* DebugMeshPieces() const { return debugMesh_.get(); }
  const std::vector<TIntersectionDetails>& DebugDetails() const { return debugDetails_; }
  const std::vector<TIntersectionDetails>& Details() const { return details_; }

  static void DeclareProperties(TPropertyTable<TivAutoCarvingComponentA>& p) {
    WB_FIELD(Radius);
    WB_PROPERTY_RO(MaxRemove);
    WB_FIELD(MaxFacetAngle);
    WB_FIELD(AutoRadius);
    WB_FIELD(AutoRadiusFactor);
    WB_FIELD(AmplitudeFactor);
    WB_PROPERTY(Method);
    WB_FIELD(RefineMesh);
    WB_FIELD(CutFacets);
    WB_FIELD(Iterate);
  }

 private:
  using TCurve = std::vector<TpuFacetIntersect*>;

  float Measure(TSysModel& Mesh);
  void MeasureObject(TSysModel& Mesh, TSysModel& Object);
  void MeasureCurve(TSysModel& Mesh, TSysModel& Object, const TCurve& Curve);
  void MeasurePieces(const TSysModel& MeshPiece, const TSysModel& ObjectPiece, const TCurve& Curve);
  void CutAlongAllCurves(TSysModel& Mesh, const std::vector<TCurve>& Curves);
  int32_t Carve(TSysModel& Mesh);
  void RefineAround(TSysModel& Mesh);

  int32_t method_ = 2;
  float maxRemove_ = 0;
  bool prepared_ = false;
  bool allClosed_ = true;
  // Pieces whose cut failed and so measured nothing, in the last measure.
  int32_t failedCuts_ = 0;
  std::vector<TIntersectionDetails> details_;
  std::unique_ptr<TSysModel> debugObjects_, debugMesh_;
  std::vector<TIntersectionDetails> debugDetails_;
};
