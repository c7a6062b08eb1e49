#pragma once
// Bending a last in its side view (the XY plane): every point moves along Y
// by an amount that depends on its X and on how high it lies between the
// lower and the upper outline of the last there. Three offset curves over X
// give the displacement of the upper outline, of the lower outline and of
// every point; two contour curves hold the outlines (the highest and lowest
// Y of the last's cross-section at X). The twist form edits the curves.

#include <cstdint>

#include "lasts/Spline2DUnit.h"

class TSysModel;
class TSysSpline;

struct TLastTwistCurves {
  TSpline2D TopOffsetCurve;
  TSpline2D BottomOffsetCurve;
  TSpline2D CommonOffsetCurve;
  TSpline2D TopContour;
  TSpline2D BottomContour;

  // 0 the top, 1 the bottom, 2 the common offset curve; nil otherwise.
  TSpline2D* OffsetCurve(int32_t Index);
};

// The new Y of a point at (X, Y): with b the lower and h the height of the
// outline at X, t = (Y - b) / h (0 when h <= 0, not clamped), plus
// top(X) t + bottom(X) (1 - t) + common(X).
float TwistedY(const TLastTwistCurves& Curves, float X, float Y);

// Every vertex and every spline control point of Model moved by TwistedY,
// normals recomputed; nothing while the bottom offset curve has no point.
void TwistModel(TSysModel& Model, const TLastTwistCurves& Curves);

// The three offset curves reset to eleven points (MinX + i D / 6, 0) for
// i = -2 .. 8, D = MaxX - MinX, and solved.
void GenerateTwistOffsets(TLastTwistCurves& Curves, float MinX, float MaxX);

// The contours from 75 sections of Model across X, extended beyond both
// ends by the first and last lower outline value, and solved. A model
// without extent in X leaves them empty.
void BuildTwistContours(TSysModel& Model, TLastTwistCurves& Curves);

// The control point of Spline with the sharpest turn (the smallest dot
// product of the unit vectors into and out of it, the first of equal ones);
// -1 for a spline of fewer than four points.
int32_t SharpestTurnIndex(const TSysSpline& Spline);

// The bottom offset curve made of every tenth control point of Spline,
// walking from Heel towards its first point (Heel counting as the first),
// and solved.
void SampleTwistHeelStandard(TLastTwistCurves& Curves, const TSysSpline& Spline, int32_t Heel);

// Where a control point dragged to X may go: strictly between its
// neighbours' X (a hundredth of the gap away from either), so that the
// curve's points stay sorted and solvable.
float ClampTwistDragX(const TSpline2D& Curve, int32_t Index, float X);
