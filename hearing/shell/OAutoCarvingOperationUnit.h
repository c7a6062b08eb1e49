#pragma once
// The work of the auto carving form, without a window: the shell (the
// output model) is carved back where up to five reference models (placed
// components) poke through it, but only when the deepest intersection is no
// deeper than the allowed depth. A reference placed by a transform is first
// cut at the transform's plane (its part behind the plane stays out) and
// closed there. The removed material can be measured as a difference map
// against the model as it was.
//
// The operation owns the four components the form sets up when it is
// created and the temporary references of the last carving.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;
class TivAutoCarvingComponentA;
class TkuClosePlanarHoleComponentA;
class TwyDifferenceMapComponentA;
class TwyPlaneCutComponentA;

// The form's settings as its controls hold them.
struct TAutoCarvingSettings {
  float Radius = 4.0f;
  bool AutoRadius = true;
  float AutoRadiusFactor = 3.0f;
  float AmplitudeFactor = 1.1f;
  // The deepest intersection (mm) that may be carved.
  float MaxRemove = 1.0f;
  float MaxAngleDegrees = 90.0f;
  bool CutFacets = false;
  bool Iterate = true;
  // Values outside 0..3 become 3.
  int32_t Method = 3;
  bool RefineMesh = false;
  // Measure only.
  bool DoNotCarve = false;
  bool Debug = false;
  bool DiffMapDetailed = true;
  float AcceptDistance = 0.1f;
  float MaxDistance = 0.5f;
  float LimitDistance = 2.0f;
};

// A reference model and, when placed by a transform node, that node's
// matrix.
struct TAutoCarvingReference {
  TSysModel* Model = nullptr;
  bool HasTransform = false;
  TMatrix4x4f Matrix{};
};

// What a carving did.
struct TAutoCarvingOutcome {
  // The carving step was reached (whether or not the model changed).
  bool HasBeenCarved = false;
  // The deepest intersection measured before carving.
  float MaxRemove = 0;
  // The component's answer (0 without a run).
  int32_t Result = 0;
  // The text a visible form shows; empty for none.
  std::string Message;
};

class TOAutoCarvingOperation {
 public:
  TOAutoCarvingOperation();
  ~TOAutoCarvingOperation();
  TOAutoCarvingOperation(const TOAutoCarvingOperation&) = delete;
  TOAutoCarvingOperation& operator=(const TOAutoCarvingOperation&) = delete;

  // The text shown when the intersections are deeper than allowed.
  static std::string TooDeepMessage(float maxRemove);

  // Measures Output against Reference: the vertices' values become their
  // signed distances to it (flag bit $40 of every facet and vertex cleared
  // first).
  void RunDifferenceMap(TSysModel& output, TSysModel& reference, const TAutoCarvingSettings& settings);
  // The difference map's settings alone (for the form's check boxes).
  void TakeDifferenceMapSettings(const TAutoCarvingSettings& settings);

  // Carves Output around References. The gauge (nil: none) runs From..To.
  // A component answer of -1 raises Exception with the component's text;
  // an answer of 1 keeps the carved model and gives the component's text as
  // the message; intersections deeper than Settings.MaxRemove leave the
  // model as it was, with TooDeepMessage. The temporary references are
  // freed at the end.
  TAutoCarvingOutcome Carve(TSysModel& output, const std::vector<TAutoCarvingReference>& references,
                            const TAutoCarvingSettings& settings, TGauge* gauge, int32_t progressFrom,
                            int32_t progressTo);

  // The reference made for a transform: a copy of Model cut by the plane
  // through M x (0, -0.05, 0) with normal R x (0, 1.0001, 0) and closed in
  // that plane.
  std::unique_ptr<TSysModel> CutReference(TSysModel& model, const TMatrix4x4f& matrix);

  TivAutoCarvingComponentA& Carving() const { return *FCarving; }
  TwyDifferenceMapComponentA& DifferenceMap() const { return *FDifferenceMap; }
  TwyPlaneCutComponentA& PlaneCut() const { return *FPlaneCut; }
  TkuClosePlanarHoleComponentA& ClosePlanarHole() const { return *FClosePlanarHole; }
  // The temporary references that still exist (after a failed carving).
  const std::vector<std::unique_ptr<TSysModel>>& TemporaryReferences() const { return FTemporary; }
  void FreeTemporaryReferences();

 private:
  std::unique_ptr<TkuClosePlanarHoleComponentA> FClosePlanarHole;
  std::unique_ptr<TivAutoCarvingComponentA> FCarving;
  std::unique_ptr<TwyPlaneCutComponentA> FPlaneCut;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
  std::vector<std::unique_ptr<TSysModel>> FTemporary;
};
