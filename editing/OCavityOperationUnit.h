#pragma once
// The cavity operation: the model flowing through its place in the tree is
// combined with up to five other models of the document, one after the
// other, by a Boolean of the cavity cut ("And", "Or" or "Sub"); optionally
// the cut only reaches below a plane set by a placed top model. Cutting
// models that are not closed are reported, not refused.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"

class TpuCavityComponentB;
class TSysModel;

struct TCavitySettings {
  // The type combo's item: 0 "And", 1 "Or", 2 "Sub"; any other value keeps
  // the method of the last run.
  int32_t TypeIndex = 0;
  bool CheckWatertight = false;
  bool CleanAfterCavity = false;
  bool EnableCuttingLimits = false;
  // Millimetres above the top model's lowest point.
  float ExtraMargin = 0.05f;
};

// The top model of the cut limits as its transform places it.
struct TCavityTopModel {
  // The transform's input model; nil when it has none.
  TSysModel* Model = nullptr;
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

// The plane the cut stays below: Direction is the y axis turned by M (not
// normalised again), Point the top model's lowest vertex by y (the first of
// equal ones) placed by M and moved Margin along Direction. False when the
// model has no vertex below 1,000,000.
bool CavityCutLimitPlane(const TSysModel& top, const TMatrix4x4f& M, float margin, TVector3f& direction,
                         TVector3f& point);

class TOCavityOperation {
 public:
  static constexpr int32_t kSlots = 5;

  TOCavityOperation();
  ~TOCavityOperation();
  TOCavityOperation(const TOCavityOperation&) = delete;
  TOCavityOperation& operator=(const TOCavityOperation&) = delete;

  // Runs the Boolean steps on Output for the occupied slots of Cutting (nil: free), in
  // slot order: the first reads Input (nil or Output itself: a copy of
  // Output), every later one the result so far. Top, when given, limits
  // the cuts (with EnableCuttingLimits). Normals are recomputed, the mesh
  // cleaned when asked and Input's attached objects copied to Output.
  // Raises the cut's text (or "cannot rebuild cavity") when a step fails,
  // and when limits are asked for a top model without vertices.
  void Run(TSysModel& output, TSysModel* input, const std::array<TSysModel*, kSlots>& cutting,
           const TCavityTopModel* top);

  TpuCavityComponentB& Component() { return *FComponent; }

  TCavitySettings Settings;

 private:
  std::unique_ptr<TpuCavityComponentB> FComponent;
};
