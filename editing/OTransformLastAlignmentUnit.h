#pragma once
// The transform form's alignment types that take their matrix from points
// on the model itself: a shoe last from a toe and a heel point (with shoe
// size, heel and toe spring and a turn of the heel), an ear impression from
// six landmarks, a last from its centre and heel curves, and a last aligned
// automatically. The last system sits above this folder: it registers its
// services here at start (RegisterLastSystemServices); without them the two
// last types leave the matrix at the identity.

#include <array>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TvoSelectionComponentA;

// What the last alignment hands the last system. Lengths are model units.
struct TLastAlignmentRequest {
  TSysModel* Model = nullptr;
  // The picked toe and heel points.
  TVector3f Toe{}, Heel{};
  float ShoeSize = 38;
  // The turn of the heel (radians).
  float HeelAngle = 0;
  // The toe-spring angle; 10000 asks the last system to find it.
  float Angle = 10000;
  // The ends of the machine centre line (the picks without such a curve).
  TVector3f MachineToe{}, MachineHeel{};
  // The toe spring; negative asks the last system to find it.
  float ToeSpring = 0;
  float HeelSpring = 0;
};

struct TLastAlignmentAnswer {
  TMatrix4x4f Matrix{};
  float ToeSpring = 0;
  float Angle = 10000;
};

// The four reference points on the last's curves "inFeathCrv" (F1, F2) and
// "inTopCrv" (T1, T2).
struct TLastDefaultPoints {
  TVector3f F1{}, F2{}, T1{}, T2{};
};

class ILastSystemServices {
 public:
  virtual ~ILastSystemServices() = default;
  virtual TLastAlignmentAnswer AlignLast(const TLastAlignmentRequest& request) = 0;
  // The alignment matrix of a last of the given shoe size; raises on a last
  // without the curves it needs.
  virtual TMatrix4x4f AutomaticLastAlignment(TSysModel& model, float shoeSize) = 0;
  // False when the last lacks the curves.
  virtual bool DefaultAlignmentPoints(TSysModel& model, TLastDefaultPoints& points) = 0;
  virtual void RecordLandmarks(const std::string& parentText, const std::array<TVector3f, 6>& landmarks) = 0;
};

// The registered services (not owned); nil until the last system starts.
void RegisterLastSystemServices(ILastSystemServices* services);
ILastSystemServices* LastSystemServices();

// LastAngle's value for "not found yet".
constexpr float kLastAngleUnset = 10000;

// The type-8 state the form keeps between rebuilds.
struct TLastAlignmentState {
  float ShoeSize = 38;
  // Millimetres, as the edits show them (five per model unit).
  float HeelSpringMM = 35, ToeSpringMM = 15;
  bool ToeSpringUnknown = false;
  bool RecomputeToe = true;
  float HeelAngle = 0;
  float LastAngle = kLastAngleUnset;
};

// The heel frame of two aligned points (toe, heel): the heel axis A, the
// pivot K, the handle G and the plane normal B.
struct THeelFrame {
  TVector3f A{}, K{}, G{}, B{};
};
THeelFrame ComputeHeelFrame(const TVector3f& toe, const TVector3f& heel, float shoeSize, float heelAngle);

// The damped heel angle of a turn: the ray's hit on the plane (K, A)
// measured about A from normalise(A x z), half of the change since the turn
// started. False (angle unchanged) when the ray runs in the plane.
bool HeelTurnAngle(const THeelFrame& frame, const TVector3f& rayOrigin, const TVector3f& rayDirection, float startAngle,
                   float& heelAngle);
// Where the ray meets the plane through K with normal A, when it does and
// lies within 0.5 of G: a heel turn may start there.
bool HitsHeelHandle(const THeelFrame& frame, const TVector3f& rayOrigin, const TVector3f& rayDirection,
                    TVector3f& spot);

// Of Points, the index of the one nearest to the ray within squared
// distance 0.25 (the first of equals); -1 when none.
int NearestPointToRay(const std::vector<TVector3f>& points, const TVector3f& rayOrigin, const TVector3f& rayDirection);

// The probe rays ("Default") of the toe and the heel from the last's four
// reference points: each a point 1000 back along its unit direction. The
// heel at the back of the heel, or at the heel ball (shoe size - 2) / 5
// along the feather curve from F2.
struct TLastProbe {
  TVector3f Point{}, Direction{};
};
void DefaultAlignmentProbes(const TLastDefaultPoints& points, float shoeSize, bool heelBack, TLastProbe& toe,
                            TLastProbe& heel);

// The alignment selection replayed on Model (in place): operations whose
// ray missed are deleted, the hit points of the Closest ones answered in
// picking order.
std::vector<TVector3f> RefreshAlignmentPicks(TvoSelectionComponentA& selection, TSysModel& model);

// Type 8: with exactly two picks (toe, heel) the last system's alignment,
// the state's toe spring and angle updated from its answer; otherwise, or
// without the last system, the identity.
TMatrix4x4f LastAlignmentMatrix(TSysModel& input, const std::vector<TVector3f>& picks, TLastAlignmentState& state);

// Type 9: the world-to-local frame of six landmarks (bubble, opposite side
// of the bubble, tragus, left and right of the tragus, antitragus) with the
// tragus at the origin.
TMatrix4x4f LandmarkFrameMatrix(const std::array<TVector3f, 6>& landmarks);

// Type 10: the frame of the input's curves "centreCrv" and "heelCrv";
// raises "Front spline not found" or "Back spline not found".
TMatrix4x4f DimensionsLastAlignmentMatrix(const TSysModel& input);
