#pragma once
// The refine operation of the operation form: the facets of the mesh that
// flows through its place in the tree are subdivided, all of them (or the
// selected ones), or only those with a side longer than a limit, in at most
// two passes. The user's selection survives the second way: it is kept in
// facet bit 7 while bit 0 marks the facets to refine.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TGauge;
class TSysModel;

struct TRefineSettings {
  // 0 every (selected) facet, 1 facets with a side longer than MaxEdgeLength.
  int32_t Type = 0;
  // Sides bent by more than this (degrees) stay creases.
  float MaxEdgeAngle = 180.0f;
  float MaxEdgeLength = 0.2f;
  bool OnlySelected = false;
};

class TORefineOperation {
 public:
  // Refines Output in place and recomputes its normals; the gauge ends at
  // ProgressMax. A failed refinement raises CannotRebuild followed by
  // " kuRefineComponentA1"; the selection is given back first.
  void Run(TSysModel& Output, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax,
           const std::string& CannotRebuild);

  // Clears bit 0 of every facet, then sets it on each facet with a side
  // longer than Limit (only on facets with bit 7 when OnlySelected). Answers
  // the number of such sides, not of facets.
  static int32_t MarkLongEdgeFacets(TSysModel& Model, float Limit, bool OnlySelected);

  TRefineSettings Settings;
  // The progress range of each refinement pass of the last run.
  std::vector<std::pair<int32_t, int32_t>> PassRanges;

 private:
  // One refinement of the marked (or, with Selection off, all) facets.
  int32_t RunPass(TSysModel& Output, TGauge* Gauge, int32_t From, int32_t To, bool Selection);
};
