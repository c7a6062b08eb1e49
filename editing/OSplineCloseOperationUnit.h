#pragma once
// The Hole Close operation: the holes of a scanned mesh are chosen (all but
// the longest, one or several clicked, one framed by a screen rectangle, or
// those touching a selection), counted and measured, and closed: long holes
// by the grid closer, short ones (and those the grid closer gives up on) by
// cutting corners, or all of them by the closing-and-fairing component. The
// share of surface the closing added is kept for the scanning workflow.
//
// The form that is the feature fills the settings from its controls and the
// picks from the view; the scanning workflow drives it without a window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "model/selection/voSelectionComponentA.h"

class ISelectionHandlerBox;
class TGauge;
class TSysBoundaryList;
class TSysEdgeVertexPtrList;
class TSysModel;

// Rays and boundary points the operation keeps at most: one more click or
// boundary is refused with kHoleCloseTooManyPoints.
constexpr int32_t kHoleCloseMaxPoints = 20001;
constexpr const char* kHoleCloseTooManyPoints = "At most 20001 holes can be chosen; the others are left out.";
constexpr const char* kHoleCloseNoSelection = "No selection is defined. All vertices are selected.";
// A rectangle corner that was never set.
constexpr float kHoleCloseUnset = -10000.0f;

// The closing settings as the form's controls give them, enabled states
// already applied (a switch that is off or disabled is false).
struct TSplineCloseSettings {
  // 0 all, 1 one clicked, 2 several clicked, 3 rectangle, 4 selection.
  int32_t Mode = 0;
  // 0 grid ("Spline Closing"), 1 "Curvature Minimizing".
  int32_t Method = 0;
  bool SkipLargest = true;
  bool SmoothGrid = true;
  int32_t SmoothGridWindow = 3;
  bool ConnectBoundaries = true;
  bool SmoothSelection = false;
  int32_t SmoothSelectionIterations = 10;
  bool ExtendSelection = true;
  int32_t NumExtendSelection = 2;
  bool DecimateSelection = true;
  int32_t DecimatePercentage = 25;
  bool RefineSelection = true;
  int32_t NumDecimateRefine = 1;
  // A boundary shorter than this is a short boundary.
  float MinBoundaryLength = 5;
  bool AddVertices = true;
  int32_t Iterations = -1;
  // Curvature method: longer boundaries stay open.
  float MaxBoundaryLength = 65;
  bool UnselectAll = true;
  bool ConsiderIslands = false;
  bool StrongWeightGrid = true;
  float PercentageEdgeLength = 100;
  bool ColorAddedFacets = false;
};

// What the statistics labels show.
struct TSplineCloseStatistics {
  int32_t Boundaries = 0;
  int32_t Selected = 0;
  int32_t Short = 0;
};

class TOSplineCloseOperation {
 public:
  TOSplineCloseOperation();
  ~TOSplineCloseOperation();
  TOSplineCloseOperation(const TOSplineCloseOperation&) = delete;
  TOSplineCloseOperation& operator=(const TOSplineCloseOperation&) = delete;

  // ---- Picks (the settings' mode decides what a pick does)
  // Mode 1 replaces ray 0, mode 2 appends; false (nothing changed) in other
  // modes and, with a message, when the arrays are full.
  bool AddRay(const TVector3f& origin, const TVector3f& direction);
  // The three unprojected rectangle corners and the view direction.
  void SetRectangle(const TVector3f& p1, const TVector3f& p2, const TVector3f& p3, const TVector3f& viewDirection);
  // Forgets the rays (the point count becomes 0).
  void ClearPoints() { PointCount = 0; }

  // ---- The work
  // Output becomes a copy of Input with its loops found; the loops the
  // mode chooses are highlighted and counted. Mode 4 takes the selection
  // over from SelectionHandler (every vertex without one, with a message).
  TSplineCloseStatistics ShowBoundaryStatistics(TSysModel& output, TSysModel& input);
  // False in mode 1 before a ray and mode 3 before a rectangle: a rebuild
  // then changes nothing.
  bool CanRebuild() const;
  // The rebuild's work after the output was restored from Input: the
  // statistics, the closing by the chosen method, the closed share and the
  // final unselecting. Progress gets whole percentages; Gauge goes to the
  // fairing component. Raises on a failure.
  TSplineCloseStatistics Close(TSysModel& output, TSysModel& input, TGauge* gauge,
                               const std::function<void(int32_t)>& progress);
  // (A1 - A0) / A1; 0 for an output without area.
  static float ClosedShare(double areaBefore, double areaAfter);

  // The corner closer on one loop of Model: true when the loop has no
  // vertex left afterwards.
  static bool CloseSingleHole(TSysModel& model, TSysEdgeVertexPtrList* loop);

  TSplineCloseSettings Settings;
  // Set by the scanning workflow to its scan form's handler; not owned.
  ISelectionHandlerBox* SelectionHandler = nullptr;
  // Told what the operation refuses (more than kHoleCloseMaxPoints) once
  // per run; ShowMessageWide when empty.
  std::function<void(const std::string&)> OnMessage;

  // ---- State kept with the form in the feature-tree file
  // Ray origins (modes 1 and 2) or one point per chosen boundary (modes 0
  // and 4); the first PointCount entries are used.
  std::vector<TVector3f> BoundaryPoints;
  std::vector<TVector3f> RayDirections;
  int32_t PointCount = 0;
  TVector3f P1{kHoleCloseUnset, kHoleCloseUnset, kHoleCloseUnset};
  TVector3f P2{kHoleCloseUnset, kHoleCloseUnset, kHoleCloseUnset};
  TVector3f P3{kHoleCloseUnset, kHoleCloseUnset, kHoleCloseUnset};
  TVector3f ViewDirection{};
  bool RectangleSet = false;
  bool RaySet = false;
  // The mode of the last statistics.
  uint8_t Mode = 0;
  bool ModeChanged = false;
  // The share of the final surface the last rebuild added.
  float PercentageClosed = 0;

  TqeCloseHolesComponentC HoleCloser;
  // Bound to the input and the output; only unselects after closing.
  TvoSelectionComponentA FacetSelection;

 private:
  void Tell(const std::string& text);
  // Appends a point (and a direction); false, with the message, when full.
  bool AppendPoint(const TVector3f& point, const TVector3f& direction);
  void TakeOverSelection(TSysModel& output);
  // The loop nearest to ray I (origin and direction).
  TSysEdgeVertexPtrList* LoopNearRay(TSysModel& model, int32_t i) const;
  TSysEdgeVertexPtrList* LoopNearRectangle(TSysModel& model) const;
  TSysEdgeVertexPtrList* LoopNearPoint(TSysModel& model, int32_t i) const;
  bool IsShort(TSysEdgeVertexPtrList* loop) const;
  void ConfigureHoleCloser(TSysModel& output);
  // One Execute of the grid closer; true on success.
  bool RunGridCloser();
  void CloseBySpline(TSysModel& output, const std::function<void(int32_t)>& progress);
  void CloseByPoints(TSysModel& output, const std::function<void(int32_t)>& progress);
  void CloseByRays(TSysModel& output, const std::function<void(int32_t)>& progress);
  void CloseOne(TSysModel& output);
  void CloseByCurvature(TSysModel& output, TGauge* gauge);
  // The copies of the loops of Model the curvature method closes.
  void ChooseCurvatureLoops(TSysModel& model, TSysBoundaryList& chosen,
                            const std::vector<TVector3f>& selectedPoints) const;

  bool FToldFull = false;
  // The handler's input while it replays onto the output.
  std::unique_ptr<TSysModel> FHandlerInput;
};
