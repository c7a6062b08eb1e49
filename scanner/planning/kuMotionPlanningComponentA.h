#pragma once
// The motion planner of adaptive scanning: it owns the scanner calibration
// that the scan form fills from the scan server, and the settings that the
// scan form and the motion-planning form give it (the scanner's axes, limits
// and speeds, its cameras and lasers, how the bottom of a scan and its
// largest hole are treated). Iterations counts the planning passes of a
// scan; a scan starts by setting it to 0.
//
// A pass (Execute, which runs Plan) triangulates a point cloud, cuts off
// the open bottom, keeps the holes worth scanning, makes one motion per hole
// (AddMotion), chooses for each the camera and laser configuration and the
// axis position that see and light the hole best (PlanConfigurations),
// orders the motions into a path (PlanPath), writes them as the scan
// server's script (WriteSequenceFile) and times the path
// (ComputePathTimes). Inside a pass failures are exceptions with the user's
// text; Execute turns them into its result.
// Internal linear positions are the negated scanner axis positions (what
// the calibration's LinearPositionForPoint answers); path planning turns
// them into the scanner's sign.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/operations/OperationComponentUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/planning/PlanningScanProcessingUnit.h"
#include "scanner/planning/ibVisibilityCalculator.h"
#include "scanner/planning/kuMotionPlanningUnit.h"

class TSysEdgeVertexPtrList;
class TSysVertex;
class ISelectionHandlerBox;
class TwyReduceComponentA;
class TwyTriangulateComponentA;

// Which cameras and lasers see a hole-loop vertex, found by ray casting.
struct TkuOcclusion {
  std::array<uint8_t, kMotionCameraCount> CameraVisible{};
  std::array<uint8_t, kMotionLaserCount> LaserVisible{};
};

class TkuMotionPlanningComponentA : public TOperationComponent {
  WB_CLASS(TkuMotionPlanningComponentA, TOperationComponent)
  TkuMotionPlanningComponentA();
  ~TkuMotionPlanningComponentA() override;
  TkuMotionPlanningComponentA(const TkuMotionPlanningComponentA&) = delete;
  TkuMotionPlanningComponentA& operator=(const TkuMotionPlanningComponentA&) = delete;

  // One planning pass on OModel (in place; a missing IModel is stood in for
  // by a copy of OModel, which a failed bottom cut is restored from). 0 a
  // sequence was planned; 1 nothing to plan (no points, or no hole left to
  // scan); -1 with the reason in MessageText ("No valid calibration
  // files." among others). The ray-cast records and the stand-in copy go on
  // every path.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }
  // The steps of a pass; raises on failure. Iterations grows by one when
  // it completes.
  void Plan();
  // Appends the plan's report: per hole its configurations, then the path.
  void ReportMotions(std::vector<std::string>& list) const;
  // The calibration from the file the settings name (value
  // "DefaultCalibrationFile" of the scanner key; a stored path).
  void LoadDefaultCalibration();
  static std::string DefaultCalibrationFile();

  TkuCalibrationComponentA& Calibration() { return FCalibration; }
  const TkuCalibrationComponentA& Calibration() const { return FCalibration; }
  bool GetValidCalibration() const { return FCalibration.IsValid(); }
  // Judges how well a planned view sees its hole; it works with the
  // planner's calibration, and the scan form points it at the 3-D view and
  // the renderer of its document.
  TibVisibilityCaculator& VisibilityCalculator() { return *FVisibility; }

  int32_t GetIterations() const { return FIterations; }
  // Only 0 is accepted: "The number of iterations must only be set to zero!"
  // otherwise.
  void SetIterations(int32_t value);

  // A scanner information axis speed: rotation (0) and swing (2) axes in
  // revolutions per minute become degrees per second, the linear axis (1)
  // per minute becomes per second; any other axis raises "Try to set max
  // speed for undefined axes!".
  void SetMaxSpeed(int32_t axis, double value);

  bool SplitBadHoles = false;
  bool UseSubscanAlignment = false;
  bool ReduceWithQuality = false;
  // 0 every hole, 1 skip the largest hole, 2 cut the bottom off first.
  uint8_t HandleLargestHole = 2;
  // 0 the plane of the largest boundary loop, 1 that of the lowest one.
  uint8_t BottomEstimation = 0;
  float BottomClearance = 2.0f;
  float BottomHoleMaxAngle = 0.3490658f;  // 20 degrees
  float MinBoundaryLength = 5.0f;
  float MinPlaneBoundaryLength = 5.0f;
  float LinearMargin = 0.5f;
  bool SkipBottomHoles = false;
  double BottomHoleNormalThreshold = 0.7;
  bool CheckVisibilityForRotationCentre = false;
  int32_t AxisCount = 3;
  // Rotation, linear, swing.
  std::array<bool, 3> AxisEnabled{true, false, false};
  std::array<double, 3> AxisMin{-1e12, -32.5, 0.0};
  std::array<double, 3> AxisMax{1e12, 32.5, 1.0471976};
  // Degrees per second, length per second, degrees per second.
  std::array<double, 3> MaxSpeed{120.0, 6.1666667, 120.0};
  std::array<bool, 6> CameraEnabled{true, true, false, true, true, false};
  std::array<bool, 3> LaserEnabled{true, true, false};
  // Rotation (725 degrees), linear, swing.
  std::array<double, 3> StartPosition{12.653637076958889, 0.0, 0.0};
  double RotationReference = 12.653637076958889;
  float ScanSpeed = 100.0f;  // per minute
  bool BoundingBoxes = true;
  bool BacklashApproach = true;
  bool Stereo = false;
  uint8_t GrabMode = 3;
  // 0 sorted by angle, 1 minimum spanning tree, 2 nearest neighbour.
  uint8_t PathPlanning = 0;

  // Results of the path: 2n + 1 entries for n motions (rotation in
  // degrees, linear positions in the scanner's sign, times in seconds).
  std::vector<double> PathRotation, PathLinear, PathTime;
  double TravelTime = 0;
  double ScanTime = 0;

  // The motions of this pass and those of earlier passes of the scan.
  std::vector<std::unique_ptr<TkuMotion>> Motions;
  std::vector<std::unique_ptr<TkuMotion>> OldMotions;

  // The scan server's script of the plan, one line per entry; rewritten by
  // each pass (a pass that fails while writing leaves what it wrote).
  std::vector<std::string> SequenceFile;
  // The bottom plane of the last pass (the normal points out of the part
  // kept) and whether the bottom was cut at it.
  TVector3f BottomPoint{};
  TVector3f BottomNormal{};
  bool BottomCut = false;

  // The parts a pass works with; their settings are the planner's. The
  // sub-scan alignment and the quality reduction are the scan processing's
  // (PlanningScanProcessingUnit.h): null when it is not built in.
  TPlanningSubscanAlignmentPtr SubscanAlignment{nullptr, nullptr};
  std::unique_ptr<TwyReduceComponentA> PointReducer;
  TPlanningQualityReducerPtr QualityReducer{nullptr, nullptr};
  std::unique_ptr<TwyTriangulateComponentA> Triangulator;
  TpuStopWatch ReductionWatch;
  TpuStopWatch TriangulationWatch;
  // The selection handler box of the form that plans (not owned; may stay
  // null): with Selection on, its list is replayed onto a model the pass
  // triangulated, so that the pass keeps to the selected part.
  ISelectionHandlerBox* SelectionHandler = nullptr;

  // After a first pass the motions become old ones; with Iterations 0 both
  // lists are freed. The visibility calculator judges the output model.
  // Old motions keep no loop: theirs went with the model of their pass.
  void ResetMotions();
  // A motion for a boundary loop of the output model (links built): centre,
  // height range, the loop's normal (its vertices' area-weighted normals,
  // each weighted by the length of the loop around it) and its length.
  TkuMotion* AddMotion(TSysEdgeVertexPtrList* loop);
  // Refills a motion from a loop (a motion whose loop was split).
  void BuildMotion(TkuMotion& motion, TSysEdgeVertexPtrList* loop);

  // For every motion: the initial axis position, the candidate
  // configurations with their first evaluation, the local search and the
  // finalisation, after which its first configuration is its best.
  void PlanConfigurations();
  void InitialAxisPositions();
  // Raises "No active combinations of cameras and lasers" when every
  // candidate uses a disabled camera or laser.
  void CreateConfigurations(TkuMotion& motion);
  void LocalSearch(TkuMotion& motion);
  // The steps of the local search for one configuration. Directions are
  // -1, 0 (the axis is done) or +1 per axis, in steps of 3 degrees.
  // Each enabled axis tried from the motion's axis position at growing
  // distances until one side is better.
  void SearchDirections(TkuMotion& motion, TkuEvalOcclusion& c, std::array<int32_t, 3>& directions);
  // From the best position along the directions while the criterion does
  // not fall, stopping once the hole is fully seen.
  void HillClimb(TkuMotion& motion, TkuEvalOcclusion& c, const std::array<int32_t, 3>& directions);
  // For a fully seen hole judged by ray casting: on while the hole stays
  // fully seen and grows in the camera's picture.
  void RefineArea(TkuMotion& motion, TkuEvalOcclusion& c);
  void FinaliseMotion(TkuMotion& motion);
  // Judges the configuration at its axis position, by rendering or (when
  // rendering sees nothing of the hole, from then on) by ray casting.
  void Evaluate(TkuMotion& motion, TkuEvalOcclusion& configuration);
  // The configuration's linear range for its rotation and swing with its
  // first laser.
  void ComputeLinearRange(TkuMotion& motion, TkuEvalOcclusion& configuration);
  // Best first; a total order, so that the same configurations in any
  // order give the same ranking. Ranks are set from 0.
  static void SortConfigurations(TkuMotion& motion);
  static bool ConfigurationBefore(const TkuEvalOcclusion& a, const TkuEvalOcclusion& b);

  // Orders the motions by PathPlanning and gives each best configuration
  // its linear start and end in the scanner's sign; raises "Unknown path
  // planning strategy." for an unknown strategy.
  void PlanPath();
  // The path arrays, TravelTime and ScanTime of the planned motions.
  void ComputePathTimes();
  // Frees the ray-cast records of the hole loops and what the visibility
  // calculator made in the view; the planner calls it at the end of every
  // pass (also a failed one).
  void FreeOcclusionRecords();
  // The ray-cast record of a hole-loop vertex (made when missing).
  TkuOcclusion& OcclusionOf(const TSysVertex* vertex);

  // The steps of Plan, public for the tests. Triangulate meshes the output
  // model's points in place.
  void Triangulate();
  // Cuts the output model at the bottom plane when one is found and
  // accepted; a failed cut gives back the input model.
  void CutBottom();
  // Filters the output model's boundary loops and makes one motion per
  // loop that is left.
  void SelectHoles();
  // Splits the loops of long holes in two (SplitBadHoles).
  void SplitLongHoles();
  // Drops holes that face downward (SkipBottomHoles).
  void SkipBottomHoleMotions();
  // The script of the planned motions (after PlanPath) into SequenceFile.
  void WriteSequenceFile();
  // The turn, in degrees [0, 360), between the rotation reference and the
  // start rotation that the script's rotations are given with.
  double RotationOffset() const;
  // Camera I's picture of a motion's hole at its best rotation and swing,
  // as pixel corners X0, Y0, X1, Y1 widened by the margin.
  std::array<double, 4> ImageBoundingBox(const TkuMotion& motion, int32_t camera);
  // Whether the hole loop is one cut out of a loop along the bottom plane.
  bool IsPlaneHole(const TSysEdgeVertexPtrList* loop) const { return FPlaneHoles.count(loop) != 0; }

  static void DeclareProperties(TPropertyTable<TkuMotionPlanningComponentA>& p) {
    WB_PROPERTY_RO(ValidCalibration);
    WB_FIELD(SplitBadHoles);
    WB_PROPERTY(Iterations);
  }

 private:
  void EvaluateByRendering(TkuMotion& motion, TkuEvalOcclusion& configuration);
  void EvaluateByRayCasting(TkuMotion& motion, TkuEvalOcclusion& configuration);
  // Whether the model hides Viewpoint (scanner coordinates) from the object
  // point P at the configuration's rotation and swing.
  bool Occluded(const TVector3f& p, const TVector3d& viewpoint, const TkuEvalOcclusion& configuration);
  double CameraProjectedArea(const TkuMotion& motion, const TkuEvalOcclusion& configuration, int32_t camera);
  double LaserProjectedArea(const TkuMotion& motion, const TkuEvalOcclusion& configuration, int32_t laser);
  // Clamps the limited axes (the first AxisCount).
  void ClampToLimits(std::array<double, 3>& position) const;
  void Climb(TkuMotion& motion, TkuEvalOcclusion& c, const std::array<int32_t, 3>& directions, bool byArea);
  bool CameraUsable(int32_t i) const;
  bool LaserUsable(int32_t i) const;
  // Tries one split of a motion's loop; false when the loop is not split.
  bool SplitMotion(TkuMotion& motion);
  // Whether the segment from A to B crosses a facet of the output model.
  bool SegmentCrossesModel(const TVector3f& a, const TVector3f& b);

  TkuCalibrationComponentA FCalibration;
  std::unique_ptr<TibVisibilityCaculator> FVisibility = std::make_unique<TibVisibilityCaculator>();
  int32_t FIterations = 0;
  std::unordered_set<const TSysEdgeVertexPtrList*> FPlaneHoles;
  std::unordered_map<const TSysVertex*, std::unique_ptr<TkuOcclusion>> FOcclusion;
};
