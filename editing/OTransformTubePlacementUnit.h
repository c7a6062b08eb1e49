#pragma once
// Where the transducer of a hearing shell goes: at the inner end of the
// sound tube that leaves the shell through the tip fitting. The exit data
// comes from the fitting; "Auto place" puts the transducer the optimal tube
// length beyond the fitting's own tube, the centre line of the channel
// gives a second placement, and the bent-tube search turns and bends a tube
// of two straight halves from the exit until the transducer at its end
// collides least. The form (editing/qt) supplies the fast apply with its
// collision test; nothing here needs a window.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/HearingShellTransducerUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"

class TSysModel;
class TvoSlice;

// A placement of the bent-tube search that could not be applied, or an exit
// without a section.
WB_DECLARE_EXCEPTION(ETubePlacementError, Exception);

// The exit data of the transducer form, zero until prepared.
struct TTransducerExit {
  bool ExitAvailable = false;
  TVector3f ExitPoint{};
  TVector3f ExitNormal{};
  TVector3f TubeEnd{};
  float TopY = 0;
  // Largest coordinates of the last model measured (the transducer, then
  // the outer exit model when there is one).
  TVector3f Max{};
};

// Prepares Exit from the fitting and the transducer model (the form's input
// copy). When the exit direction is too short to use or its ray misses the
// fitting, the points and TopY keep what they had. A missing or unreadable
// outer exit file counts as none.
void PrepareTransducerExit(const TTipFittingExitInput& fitting, TSysModel* transducer, TTransducerExit& exit);

// The pose of "Auto place": y axis along -ExitNormal, origin the optimal
// tube length plus TopY beyond the tube end.
TMatrix4x4f AutoPlaceTransducerMatrix(const TTransducerExit& exit, float optimalTubeLength);

// The pose at point Q of the centre line with unit direction D there: y
// along D, the origin moved back along D by the transducer's smallest y
// (never forward).
TMatrix4x4f CenterLineMatrix(const TVector3f& q, const TVector3f& d, float smallestY);

// The parameters of a bent tube: the bend between its halves and the turn of
// the bend about the exit axis (radians), the length of each half, and the
// exit's offsets across the exit.
enum TTubeParameter : int32_t { tpBend, tpTurn, tpHalf, tpShiftU, tpShiftV };
using TTubeParameters = std::array<double, 5>;

// The transducer's pose at the end of the tube: turned half a turn about
// its y axis, 4.6 + Half down the second half, bent about x, Half down the
// first half, turned about the tube axis and carried from -y onto
// ExitNormal at ExitPoint.
TMatrix4x4f BentTubeMatrix(const TVector3f& exitPoint, const TVector3f& exitNormal, double bend, double turn,
                           double half);

// The tip fitting's section just inside the exit: its longest loop (the
// first of equal ones), owned by the caller. Raises ETubePlacementError
// "cannot find phone exit slice" when the plane meets no loop.
std::unique_ptr<TvoSlice> FindPhoneExitSlice(TSysModel* fittingModel, const TVector3f& exitPoint,
                                             const TVector3f& exitNormal);

// The starting bend and turn of the search: a straight tube.
std::array<double, 2> InitialTubeAngles(const TTransducerExit& exit);

class TBentTubeSearch {
 public:
  // A fast apply that keeps failing is retried this often, with the turn
  // raised by kRetryTurn each time, before the placement gives up.
  static constexpr int32_t kPlaceTries = 100;
  static constexpr double kRetryTurn = 1e-4;
  // A cost at or above this ends a line search at once.
  static constexpr double kHopeless = 10000;
  static constexpr double kInvalidPositionCost = 1e6;

  // Puts the transducer where M says and tests it for collisions; false
  // when the apply failed (the output then equals the input).
  std::function<bool(const TMatrix4x4f& m)> ApplyAndCollide;
  // The summed lengths of the last test's facet-intersection segments.
  std::function<double()> CollisionLength;

  TVector3f ExitPoint{};
  TVector3f ExitNormal{0, 1, 0};
  // The exit frame: its origin and two unit vectors across the exit.
  TVector3f FrameOrigin{};
  TVector3f U{1, 0, 0};
  TVector3f V{0, 0, 1};
  // The wanted tube length d and the cost evaluations allowed.
  double SplineLength = 2.0;
  int32_t MaxIterations = 1000;

  bool PositionValid = true;
  int32_t EvaluationCount = 0;
  // The pose of the last placement.
  TMatrix4x4f Placed{};

  // The exit frame at the exit point, U and V across ExitNormal.
  void SetExitFrame();
  // Applies the pose of Q; raises ETubePlacementError after kPlaceTries
  // failed applies.
  void PlaceOnBentTube(const TTubeParameters& q);
  // Collisions first, then the bend, then the halves' deviation from d / 2;
  // 1e6 for an invalid exit position; once more than MaxIterations costs
  // were taken, EvaluationCount + 1e6.
  double TubePlacementCost(const TTubeParameters& q);
  // Steps parameter I of Q by S forward (and backward when forward found
  // nothing better) while the cost does not rise; Lower and Upper are the
  // ends of the best plateau. For the turn a plateau stops growing once it
  // spans more than a full turn. Answers the best cost.
  double TubeLineSearch(const TTubeParameters& q, int32_t i, double s, double& lower, double& upper);
  // Line searches over the parameters with a non-zero step, moving a
  // parameter to the middle of its plateau when that is more than a step
  // away, until a pass changes nothing or the cost is at most Threshold.
  double TubeCoordinateDescent(TTubeParameters& q, const TTubeParameters& steps, double threshold);
};
