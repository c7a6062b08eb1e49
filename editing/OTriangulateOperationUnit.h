#pragma once
// The triangulate operation: the point cloud that flows through its place in
// the tree becomes a triangle mesh, by the expanding mesh of the point-set
// triangulation (plain, or stereo points first), by the advancing front that
// follows the scan normals, or by the scanner's own line order. The form
// that is the feature fills the settings from its controls and calls Run on
// every rebuild; the scanning workflow runs it hidden. Beside the run the
// form steps both expanding meshes by hand, and this class keeps what is
// drawn of them.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/wyTriangulateComponentA.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "scanproc/wyTriangulateComponentB.h"

class TGauge;
class TSysFacet;
class TSysModel;
class TtriFacet;

struct TTriangulateSettings {
  // 0 expanding mesh (standard), 1 expanding mesh (new), 2 expanding mesh
  // with point quality, 3 neighbourhood.
  int32_t Type = 0;
  bool Skip = false;
  // The point-set triangulation.
  float PenaltyDistMax = 5.0f;
  float MaxDistToVertex = 1.5f;
  float NearestNeighbourMaxDist = 1.0f;
  float Dot1Dot2Min = 0.1f;
  float Dot3Max = 0.99f;
  bool UsePointQuality = false;
  float PlanarFactor = 50;
  bool UseScanNormals = true;
  float ScanNormalDotThreshold = 0;
  bool TriangulateIslands = true;
  float MinFacets = 50;
  float StepCount = 1;
  TVector3f FirstFacet{0, -1, 0};
  // The advancing front.
  float MaxGab = 2.0f;
  bool UseScanNormalsNew = false;
  float ScanNormalDotThresholdNew = 0;
  bool UseMaxCurvature = false;
  float MaxCurvature = 1.0f;
  TVector3f StartVector{0, -1, 0};
  // The front's start was picked with the mouse and stays.
  bool DefinedByMouse = false;
  float DebugIterations = -1;
  // The neighbourhood triangulation.
  bool RemoveLoosePoints = false;
  bool DynamicSmoothing = false;
  float StereoLevel = 0.1f;
  float SingleLevel = 0.5f;
  bool EnableMaxEdgeLength = true;
  float Factor = 6;
  std::string CalibrationFile;
};

// What a run asks the form to tell the user.
struct TTriangulateRunReport {
  // The advancing front's times, "Init:%3.3f msec, Step:%3.3f msec".
  std::string Timing;
  // The point-set triangulation (without islands) answered this.
  int32_t PointSetResult = 0;
};

// A front edge of the advancing front as an arrow.
struct TFrontArrow {
  TVector3f From, To;
  bool Current = false;
};
// A candidate apex of the current front edge: End 0 or 1 names the edge's
// end whose neighbour it is, Score what its test left.
struct TFrontCandidate {
  TVector3f Position;
  int32_t End = 0;
  int32_t Index = 0;
  float Score = 0;
};

class TOTriangulateOperation {
 public:
  TOTriangulateOperation();
  ~TOTriangulateOperation();
  TOTriangulateOperation(const TOTriangulateOperation&) = delete;
  TOTriangulateOperation& operator=(const TOTriangulateOperation&) = delete;

  // Meshes Input's points into Output by the settings' type; without Input
  // a copy of Output is the point source. "Skip" copies Input into Output.
  // The advancing front (type 1) works on Output in place; a front that
  // cannot start raises with the component's text, shown to nobody.
  // Failures of the components raise. The point-set triangulation reports
  // on Gauge over ProgressMin to ProgressMax.
  TTriangulateRunReport Run(TSysModel* Input, TSysModel& Output, TGauge* Gauge, int32_t ProgressMin = 0,
                            int32_t ProgressMax = 100);

  // The point-set component's settings, with its gauge and range.
  void ConfigureComponentA(TGauge* Gauge, int32_t ProgressMin = 0, int32_t ProgressMax = 100);
  // The advancing front's start (unless picked with the mouse) and limits.
  void ConfigureComponentB();
  // The compact panel's slider position P: the distances it sets, the
  // penalty distance, the radius it shows, and back from the nearest
  // neighbour distance.
  static double SliderDistance(int32_t P);
  static double SliderPenalty(int32_t P);
  static double SliderCloseHolesRadius(int32_t P);
  static int32_t SliderFromDistance(double NearestNeighbourMaxDist);
  // Three numbers drawn from the clock-seeded generator, normalised; (0, 0, 1)
  // when they are too short to give a direction.
  static TVector3f RandomStartDirection();

  // Stepping by hand: Reset prepares the point-set triangulation of Input
  // (drawn from then on), Step goes on by StepCount steps, CheckMesh reports
  // each fault of the structure through the message sink. False when the
  // structure is not prepared.
  void ManualReset(TSysModel& Input, TSysModel& Output);
  bool ManualStep();
  bool CheckMesh() const;
  bool ManualPrepared() const { return FManualPoints != nullptr; }
  // The facets made by hand so far (rebuilt after each step), and what each
  // of their edges is for the drawing.
  TSysModel* ResultMesh() const { return FResult.get(); }
  enum class TEdgeKind { Other, Marked, CurrentFront, SecondCurrent };
  TEdgeKind EdgeKind(const TSysFacet& Facet, int32_t Edge) const;
  bool HasCurrentFrontEdge() const;
  // The neighbour positions of the current front edge's two ends.
  const std::vector<TVector3f>& FrontPoints(int32_t End) const { return FFrontPoints[End == 0 ? 0 : 1]; }

  // The advancing front's debug steps: Reset copies Input into Output and
  // starts the front there; Step takes DebugIterations steps (none for 0 or
  // fewer) on the model Reset started, as long as nothing else changed it.
  // A run or DebugForget drops the front.
  void DebugReset(TSysModel& Input, TSysModel& Output);
  bool DebugStep(TSysModel& Output);
  bool DebugPrepared() const { return FDebug.Model != nullptr; }
  void DebugForget() { FDebug = {}; }
  // What the form draws of the front: every front edge, and the candidates
  // of the current edge's ends while that edge has at most one facet and
  // fewer than 20 failed tries.
  std::vector<TFrontArrow> FrontArrows() const;
  std::vector<TFrontCandidate> FrontCandidates() const;

  // The compact panel's "Default": its start direction and slider position.
  static constexpr TVector3f kDefaultStart{0, 1, 1};
  static constexpr int32_t kDefaultSlider = 50;
  static constexpr int32_t kSliderStart = 41;

  TTriangulateSettings Settings;
  TwyTriangulateComponentA ComponentA;
  TwyTriangulateComponentB ComponentB;
  TkuTriangulateNeighbourComponentA Neighbour;

 private:
  void RunAdvancingFront(TSysModel& Output, TTriangulateRunReport& Report);
  void RunNeighbourhood(TSysModel* Input, TSysModel& Output);
  void RebuildResult();

  // The model the front's nodes point into, as the last debug step left it:
  // a model rebuilt meanwhile holds other vertices.
  struct TModelStamp {
    const TSysModel* Model = nullptr;
    const void* First = nullptr;
    int32_t Vertices = -1;
    int32_t Facets = -1;
    bool operator==(const TModelStamp&) const = default;
  };
  static TModelStamp StampOf(const TSysModel& Model);

  // The manual triangulation's points, held apart so that the input may
  // change meanwhile.
  std::unique_ptr<TSysModel> FManualPoints;
  std::unique_ptr<TSysModel> FResult;
  std::unordered_map<const TSysFacet*, const TtriFacet*> FResultFacets;
  std::vector<TVector3f> FFrontPoints[2];
  TModelStamp FDebug;
};
