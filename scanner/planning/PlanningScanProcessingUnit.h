#pragma once
// What a planning pass asks of the scan processing to mesh its prescan: the
// sub-scan alignment that moves the sub-scans onto each other, the
// reduction that thins the points by their quality, and the triangulation
// of the thinned points. They are the scan processing's, which registers
// here how the planner makes and runs them; a planner made without them has
// no alignment and no quality reduction, and a pass that needs one of them
// fails with an error that says so. The planner holds the components by
// their own types, so that the forms and the workflow that set them up see
// all their settings.

#include <functional>
#include <memory>

class TewSubscanAlignmentComponentA;
class TijReduceComponentA;
class TkuCalibrationComponentA;
class TSysModel;
class TwyTriangulateComponentA;

// Owners that free through the scan processing, which alone knows the
// types; null ones free nothing.
using TPlanningSubscanAlignmentPtr =
    std::unique_ptr<TewSubscanAlignmentComponentA, void (*)(TewSubscanAlignmentComponentA*)>;
using TPlanningQualityReducerPtr = std::unique_ptr<TijReduceComponentA, void (*)(TijReduceComponentA*)>;

struct TPlanningSubscanAlignment {
  // A new alignment with the planner's settings against Calibration.
  std::function<TPlanningSubscanAlignmentPtr(TkuCalibrationComponentA* calibration)> Create;
  // Aligns the sub-scans of Model in place against Calibration; a failed
  // alignment leaves the points where they were.
  std::function<void(TewSubscanAlignmentComponentA& alignment, TSysModel& model, TkuCalibrationComponentA* calibration)>
      Align;
};

struct TPlanningPointProcessing {
  // A new quality reduction with the planner's settings.
  std::function<TPlanningQualityReducerPtr()> CreateQualityReducer;
  // The points of Model thinned by their quality into Points.
  std::function<void(TijReduceComponentA& reducer, TSysModel& model, TSysModel& points)> ReduceByQuality;
  // Whether the quality reduction keeps to the selected facets.
  std::function<void(TijReduceComponentA& reducer, bool selection)> SetQualitySelection;
  // Meshes Points into Model with Triangulator, trying other start
  // directions while the mesh has fewer facets than a tenth of the points.
  std::function<void(TSysModel& points, TSysModel& model, TwyTriangulateComponentA& triangulator)> Triangulate;
};

// Each replaces what was registered before.
void RegisterPlanningSubscanAlignment(TPlanningSubscanAlignment alignment);
void RegisterPlanningPointProcessing(TPlanningPointProcessing processing);
// What is registered; empty functions when nothing is.
const TPlanningSubscanAlignment& PlanningSubscanAlignment();
const TPlanningPointProcessing& PlanningPointProcessing();
