#pragma once
// The remove-self-intersections operation of its form: the mesh flowing
// through its place in the tree is cut along the curves where it crosses
// itself and the piece holding the first facet is kept. Besides the
// rebuild it can count the crossings without changing anything, and step
// through the search one facet at a time, the facet under examination
// painted, for diagnosis.

#include <cstdint>
#include <memory>

class TpuSelfIntersectComponentA;
class TSysFacet;
class TSysModel;

class TORemoveSelfIntersectOperation {
 public:
  // The painted colour of the facet a debug step examines next.
  static constexpr uint32_t kDebugFacetColour = 0xFF0000;

  TORemoveSelfIntersectOperation();
  ~TORemoveSelfIntersectOperation();
  TORemoveSelfIntersectOperation(const TORemoveSelfIntersectOperation&) = delete;
  TORemoveSelfIntersectOperation& operator=(const TORemoveSelfIntersectOperation&) = delete;

  // The removal from Input into Output (Output a copy of Input when the mesh
  // does not cross itself). With CheckWatertight an open input warns before
  // the removal, and an open result after a failed one; warnings only.
  // Answers the component's result (-1 failed).
  int32_t Run(TSysModel& output, TSysModel& input, bool checkWatertight);

  // Searches Input for crossings, keeping the segments for drawing and
  // changing no model; answers their number.
  int32_t Show(TSysModel& input, TSysModel& output);

  // Debug stepping. A step without a debug facet starts afresh at Input's
  // first facet (count 0); each step examines the debug facet, adds its
  // segments to the drawn list, counts one and moves on (past the last
  // facet the next step starts afresh). DebugSteps repeats while Target is
  // not below the count (a fresh start puts Target back to 0), so an
  // unchanged counter examines one more facet and a larger one runs on to
  // that facet. Input is drawn with facet colours.
  void DebugSteps(TSysModel& input, TSysModel& output, int32_t target);
  // Forgets the debug facet (the form shown again).
  void ResetDebug() { FDebugFacet = nullptr; }
  TSysFacet* DebugFacet() const { return FDebugFacet; }
  int32_t DebugCount() const { return FDebugCount; }

  // The segments found by the last search or steps.
  int32_t SegmentCount() const;
  TpuSelfIntersectComponentA& Component() { return *FComponent; }

 private:
  // True when it started afresh.
  bool DebugStep(TSysModel& input, TSysModel& output);

  std::unique_ptr<TpuSelfIntersectComponentA> FComponent;
  TSysFacet* FDebugFacet = nullptr;
  // The model the debug facet belongs to; compared, never read.
  const TSysModel* FDebugModel = nullptr;
  int32_t FDebugCount = 0;
};
