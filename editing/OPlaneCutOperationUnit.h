#pragma once
// The plane-cut operation form's computation: the plane through three balls
// picked on the model, the section lines it shows, and the rebuild that cuts
// (whole, locally or as a tip fill), closes crossing holes and the cut, and
// can leave the section as "planecut" splines. An electronics dummy linked to
// the form stands on the plane: its pose follows the balls, a shift in the
// plane and a turn about the normal, and the balls can be placed around the
// dummy where it stands. The searches that move the dummy or the balls clear
// of the shell and the ear are in OPlaneCutPlacement.cpp.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"

class TGauge;
class TkuClosePlanarHoleComponentA;
class TpuCollisionDetectionComponentA;
class TssaClosestSelection;
class TSysModel;
class TvoLocalPlaneCutComponentA;
class TvoSelectionComponentA;
class TvoSliceLayer;
class TwyDifferenceMapComponentA;

// The form's settings that the computation reads, copied from its controls.
struct TPlaneCutFormSettings {
  // Millimetres along the plane normal.
  float Offset = 0;
  bool SwapCutDirection = false;
  // The last-scan edition's own swap box, honoured only where it shows.
  bool LastSwapCutDirection = false;
  float ContractEdgeDist = 0;
  bool Local = false;
  bool HAFillTipCut = false;
  bool CloseCut = true;
  bool CutPreview = true;
  bool ClosePreview = false;
  bool CreateSplines = false;
  bool CloseIntersectedHoles = false;
  bool DoNothing = false;
  bool AutoPlaceBalls = false;
  bool EnableIntersectTest = false;
  bool ShowEarIntersect = false;
  bool ShowEar = false;
  // The "Auto" tab.
  bool AutoPanEarCollision = true;
  bool AutoPanShellCollision = true;
  float ShellOffset = 0.6f;
  float EarPenaltyFactor = 1.0f;
  float ShellPenaltyFactor = 2.0f;
  int32_t MaxIterations = 4;
  float InitialStepSize = 0.3f;
  bool AutoPlaceEarCollision = false;
  float AutoPlaceEarCost = 0.01f;
  float AutoPlaceShellCost = 1000.0f;
  // Degrees.
  float MaxRotate = 90.0f;
};

// The dummy linked to the form (a transform form or a transformation
// feature): its model in its own frame (y up, y = 0 its base), the placed
// output, and its placement, which the form reads, writes and rebuilds.
struct TPlaneCutDummy {
  TSysModel* Model = nullptr;
  TSysModel* Output = nullptr;
  std::function<TMatrix4x4f()> GetMatrix;
  std::function<void(const TMatrix4x4f&)> SetMatrix;
  std::function<void()> Rebuild;
  bool Linked() const { return Model != nullptr; }
};

// What one rebuild knows of the form and the tree.
struct TPlaneCutRebuildContext {
  // The form's input model (the private copy while it shows).
  TSysModel* Input = nullptr;
  // A document rebuild of the hidden form.
  bool Hidden = true;
  bool FullRebuild = false;
  // The hearing-shell edition: the hidden form places missing balls itself.
  bool ShellEdition = false;
  const TPlaneCutDummy* Dummy = nullptr;
  TSysModel* Ear = nullptr;
  TGauge* Gauge = nullptr;
};

// What the searches ask of the form while they run.
struct TPlaneCutSearchHost {
  std::function<void()> Redraw;
  std::function<void(bool full)> Rebuild;
  // "Iteration nr.: %d" and "Step size: %3.3f".
  std::function<void(int32_t count, float step)> Progress;
  std::function<void(float penalty)> Penalty;
  // The gauge's position (0 to 100) and whether it runs on white.
  std::function<void(int32_t percent, bool white)> Gauge;
};

class TOPlaneCutOperation {
 public:
  TOPlaneCutOperation();
  ~TOPlaneCutOperation();
  TOPlaneCutOperation(const TOPlaneCutOperation&) = delete;
  TOPlaneCutOperation& operator=(const TOPlaneCutOperation&) = delete;

  // ---- The balls
  TvoSelectionComponentA& Balls() { return *FBalls; }
  // The model the balls were last shot at; nil before.
  TSysModel* BoundModel() const;
  int32_t BallCount() const;
  // Ball Index's ray and last hit; nil outside 0 .. BallCount - 1.
  TssaClosestSelection* Ball(int32_t index) const;
  // A ball shot at once at Model (unselecting the facet it hits); nil, and
  // no ball added, when it misses.
  TssaClosestSelection* AddBall(TSysModel& model, const TVector3f& origin, const TVector3f& direction);
  void ClearBalls();
  // Every ball shot again at Model; false when the selection fails.
  bool ApplyBalls(TSysModel& model);
  // Drops the balls whose last shot missed.
  void DropMissedBalls();
  // The balls' hit facets are forgotten (their hit points stay): the model
  // they pointed into was replaced.
  void ForgetHitFacets();
  // The second and third ball change places, which turns the plane round.
  void SwapLastBalls();

  // ---- The plane
  // With exactly three balls: the normal unit((P2 - P0) x (P2 - P1)), turned
  // round when a swap is asked for, and the point at the balls' centre
  // moved by the offset along it; while the form shows, the dummy's handles
  // follow and the section of LinesModel (when given) is traced again.
  // False, nothing changed, with another number of balls.
  bool ComputeFormPlane(bool visible, TSysModel* linesModel);
  // The section of Model with the plane through the first ball's offset
  // point: the closed loops of a cut when ClosedOnly, else the contour
  // walk; only the line nearest to that point with a local cut. Emptied
  // without three balls. CutRadius takes in every line vertex.
  void UpdateCutLines(TSysModel& model, bool closedOnly);
  // Output := Input, the balls shot again at the output (missed ones
  // dropped), the plane and the section of the input.
  void RefreshFromInput(TSysModel& input, TSysModel& output, bool visible);

  // ---- The rebuild, on the output that already holds the input's copy.
  // Raises the failure's text.
  void Rebuild(TSysModel& output, const TPlaneCutRebuildContext& context);
  // The statistics the closing uses while the form shows, taken at show.
  void TakeEdgeStatistics(TSysModel& model);

  // ---- The dummy
  // Rz(-angle about N) x (turn of the dummy's z onto the in-plane direction
  // to the third ball) x (turn of y onto N), with the translation
  // PlanePoint + DummyShift + Shift.
  TMatrix4x4f ComputeDummyTransform() const { return ComputeDummyTransform(DummyAngle, {0, 0, 0}); }
  TMatrix4x4f ComputeDummyTransform(float angle, const TVector3f& shift) const;
  void UpdateHandles();
  // Where the balls stand around the dummy: three rays in its base plane,
  // shot at Bound; with all three hits the plane and the dummy fields so
  // that the dummy transform gives the dummy's own pose. A dummy without
  // facets places nothing and leaves the balls as they are.
  void AutoPlaceBalls(TSysModel& bound, const TPlaneCutDummy& dummy);
  // The plane of the opening of Model (the input, else the output) into
  // EarPlanePoint and EarPlaneNormal; false without one.
  bool FindEarPlane(TSysModel* model);
  // Three balls on rays in the ear plane from 200 mm outside, ordered so
  // that the cut normal agrees with the plane's. False without an ear
  // plane.
  bool AutoEarPlaneCut(TSysModel& input, TSysModel& output);

  // ---- The searches (OPlaneCutPlacement.cpp)
  void AutoPanByCollision(TSysModel& input, TSysModel& output, const TPlaneCutDummy& dummy,
                          const TPlaneCutSearchHost& host);
  void AutoPanByDistance(TSysModel& input, TSysModel& output, const TPlaneCutDummy& dummy, TSysModel* ear,
                         const TPlaneCutSearchHost& host);
  void AutoMoveBallsDown(TSysModel& input, const TPlaneCutSearchHost& host);
  // Auto Place: a coordinate search over seven placement values. Does
  // nothing without its models; raises "cannot rebuild wyPlaneCutComponentA3"
  // when the simplified dummy cannot be cut.
  void AutoPlace(TSysModel& input, const TPlaneCutDummy& dummy, TSysModel& simplified, TSysModel* ear,
                 const TPlaneCutSearchHost& host);

  // Auto Place's steps, public for their tests; valid between
  // BeginPlacement and EndPlacement.
  using TPlacement = std::array<float, 7>;
  bool BeginPlacement(TSysModel& input, const TPlaneCutDummy& dummy, TSysModel& simplified, TSysModel* ear);
  void EndPlacement();
  bool ApplyPlacement(const TPlacement& p);
  float PlacementCost(const TPlacement& p);
  struct TLineResult {
    float Cost = 0;
    float Forward = 0;
    float Backward = 0;
  };
  TLineResult LineSearch(const TPlacement& p, int32_t index, float step);
  float CoordinateSearch(TPlacement& p, const TPlacement& steps, float target);
  bool UpdateDummyCollisions();
  // How often the collision update may fail before a placement costs as a
  // miss, and how many equal-cost steps a line search walks.
  static constexpr int32_t kMaxNudges = 1000;
  static constexpr int32_t kMaxPlateauSteps = 100;
  static constexpr float kMissCost = 1000000.0f;
  // The length of a collision: its segments' lengths summed.
  static float CollisionLength(TpuCollisionDetectionComponentA& collision);

  TPlaneCutFormSettings Settings;
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f PlanePoint{0, 0, 0};
  std::unique_ptr<TvoSliceLayer> CutLines;
  float CutRadius = 0;
  float EdgeMean = 0;
  float EdgeDeviation = 0;
  // The ear model cut by the plane (its part on the removed side), made by
  // a rebuild that shows the ear.
  std::unique_ptr<TSysModel> EarCopy;
  TMatrix4x4f DummyMatrix = IdentityMatrix4x4f;
  TVector3f EarPlanePoint{0, 0, 0};
  TVector3f EarPlaneNormal{0, 0, 1};
  float DummyHeight = 0;
  float DummyHandleLength = 0;
  TVector3f DummyShift{0, 0, 0};
  float DummyAngle = 0;
  TVector3f DummyAnchor{0, 0, 0};
  TVector3f DummyHandle{0, 0, 0};
  // What the left button (or a search) holds.
  bool DraggingDummy = false;
  bool RotatingDummy = false;
  bool DraggingBall = false;
  bool AnyDrag() const { return DraggingDummy || RotatingDummy || DraggingBall; }

  // The collision components: A1 shell, A2 ear (the rebuild and pan by
  // collision), A3 input, A4 ear (Auto Place).
  std::array<std::unique_ptr<TpuCollisionDetectionComponentA>, 4> Collisions;
  TpuCollisionDetectionComponentA& Collision(int32_t i) { return *Collisions[static_cast<size_t>(i)]; }
  std::unique_ptr<TwyDifferenceMapComponentA> DifferenceMap;
  std::unique_ptr<TkuClosePlanarHoleComponentA> PlanarHole;
  std::unique_ptr<TvoLocalPlaneCutComponentA> LocalCut;

  // Auto Place's start and its models while it runs; the whole twin is
  // drawn meanwhile.
  struct TSavedPlacement {
    std::array<TVector3f, 3> Origins{};
    TVector3f Normal{0, 0, 1};
    TVector3f Shift{0, 0, 0};
    float Angle = 0;
  };
  TSavedPlacement SavedPlacement;
  std::unique_ptr<TSysModel> CutSimplified;
  std::unique_ptr<TSysModel> CutTwin;
  std::unique_ptr<TSysModel> WholeTwin;
  TSysModel* PlacementInput = nullptr;
  TSysModel* PlacementSimplified = nullptr;
  TSysModel* PlacementEar = nullptr;
  const TPlaneCutDummy* PlacementDummy = nullptr;
  const TPlaneCutSearchHost* PlacementHost = nullptr;

 private:
  void CutOutput(TSysModel& output, const TPlaneCutRebuildContext& context);
  void CloseOutput(TSysModel& output, const TPlaneCutRebuildContext& context);

  std::unique_ptr<TvoSelectionComponentA> FBalls;
};

// The plane-cut component on Model (the normal's side removed), merge
// distance Merge; the component's result.
int32_t CutModelByPlane(TSysModel& model, const TVector3f& normal, const TVector3f& point, float merge,
                        bool fillTip = false);
// Twin's facets and vertices rewritten from Part through M (corner normals
// turned, vertices moved); both must hold the same elements in order.
void RewriteTwin(const TSysModel& part, TSysModel& twin, const TMatrix4x4f& m);
