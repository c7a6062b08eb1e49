#pragma once
// The machine line, the centre lines and the standard alignment of a last,
// found from its closed feather curve (feathCrv, see EnsureFeatherCurve)
// and its top curve (topCrv). Positions are model units in the last frame
// (X along, Y up, Z across); shoe sizes enter as (size - 2) / 5 units.
// Failures raise the project's Exception with the texts given below.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysSpline;
class TniLastMeasurementDefinitions;

// The first two crossings X0, X1 of Curve with the plane: Mid their middle,
// Dir = normalise(X0 - X1). Fewer than two raise "Error: Unable to find
// bottom spline intersections".
void GetBottomCrossingMidpoint(const TSysSpline& Curve, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                               TVector3f& Dir, TVector3f& Mid);
// Among the crossings of Curve with the plane, Far := the one farthest
// along normalise(Far - Near) from PlanePoint and Near := the one least far;
// both unchanged without a crossing.
void GetExtremeCrossings(const TSysSpline& Curve, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                         TVector3f& Near, TVector3f& Far);
// The machine line: the heel and toe ends of the feather curve and the
// normal of the plane through them that halves the feather curve's bottom,
// refined Iterations times.
void FindMachineLine(TSysModel* Model, int32_t Iterations, TVector3f& HeelPoint, float ShoeSize, TVector3f& ToePoint,
                     TVector3f& Normal);
// Moves ToePoint round the feather curve's toe until the feather curve is
// balanced on both sides of it (at most 101 repetitions; Repetitions, when
// given, gets how many ran). Definitions may be nil.
void FindSymmetricFrontCentre(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions,
                              const TVector3f& HeelPoint, TVector3f& ToePoint, TVector3f& Normal,
                              int32_t* Repetitions = nullptr);
// The centre line across the top opening: B on topCrv at its front, A at
// its back, in the plane that halves the leg.
void FindSymmetricCentreLine(TSysModel* Model, int32_t Iterations, const TVector3f& HeelPoint, float ShoeSize,
                             const TVector3f& ToePoint, TVector3f& B, TVector3f& A);
// The machine centre line: the feather curve's supporting line on the
// bottom of the forepart nearest the middle of the last.
void FindMachineCentreLine(TSysModel* Model, const TVector3f& HeelPoint, TVector3f& ToePoint, float ShoeSize,
                           TVector3f& Normal);
// The world-to-local matrix of the machine frame: X from heel to toe, Z the
// machine-line normal, the origin halfway.
void MachineCentreFrame(TSysModel* Model, TMatrix4x4f& Matrix, float ShoeSize);
// The standard alignment from the toe and heel balls and the machine
// centre line. ToeSpringAngle (radians) is found when 1000 or more,
// ToeHeight when negative; both are handed back.
void ComputeLastAlignment(TSysModel* Model, const TVector3f& ToeBall, const TVector3f& HeelBall, float HeelHeight,
                          float& ToeHeight, const TVector3f& MachineLineB, const TVector3f& MachineLineA,
                          float& ToeSpringAngle, float RotationOffset, float ShoeSize, TMatrix4x4f& Matrix);

// The names the last editions call these by.
inline void FindSymmetricCentrePoints(TSysModel* Model, int32_t Iterations, TVector3f& HeelPoint, float ShoeSize,
                                      TVector3f& ToePoint, TVector3f& Normal) {
  FindMachineLine(Model, Iterations, HeelPoint, ShoeSize, ToePoint, Normal);
}
inline void FindMachineCentrePoints(TSysModel* Model, const TVector3f& HeelPoint, TVector3f& ToePoint, float ShoeSize,
                                    TVector3f& Normal) {
  FindMachineCentreLine(Model, HeelPoint, ToePoint, ShoeSize, Normal);
}
inline void FindOpticalCentrePoints(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions,
                                    const TVector3f& HeelPoint, TVector3f& ToePoint, TVector3f& Normal) {
  FindSymmetricFrontCentre(Model, Definitions, HeelPoint, ToePoint, Normal);
}
inline void FindFrontCentrePoints(TSysModel* Model, int32_t Iterations, const TVector3f& HeelPoint, float ShoeSize,
                                  const TVector3f& ToePoint, TVector3f& B, TVector3f& A) {
  FindSymmetricCentreLine(Model, Iterations, HeelPoint, ShoeSize, ToePoint, B, A);
}
