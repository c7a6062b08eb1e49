#pragma once
// Conversions between model splines and sketch polylines (which keep only x
// and y, inside their sketch area), the Catmull-Rom smoothing of a polyline,
// and the nearest-point queries on sketches that snap the 2-D cursor.

#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"

class T2DPrimitivePolyLine;
class TSysSketch;
class TSysSketchList;
class TSysSpline;

inline TVector3f FlattenToXY(const TVector3f& V) { return {V.X, V.Y, 0}; }
inline TVector2f Vector3To2(const TVector3f& V) { return {V.X, V.Y}; }

// A new spline of default properties with the polyline's points (z = 0) and
// closed flag.
std::unique_ptr<TSysSpline> PolyLineToSpline(const T2DPrimitivePolyLine& PolyLine);
void CopyPolyLineToSpline(const T2DPrimitivePolyLine& PolyLine, TSysSpline& Spline);
// The spline's control points (x and y) replace the polyline's; points
// outside the sketch area are dropped. The polyline ends complete when it
// has enough points, closed as the spline is.
void SplineToPolyLine(const TSysSpline& Spline, T2DPrimitivePolyLine& PolyLine);
// A new polyline with these settings (the area set before the points, so
// that points outside it are dropped), filled from the spline.
std::unique_ptr<T2DPrimitivePolyLine> SplineToNewPolyLine(const TSysSpline& Spline, TColor Colour, int32_t BandWidth,
                                                          int32_t DrawLineWidth, int32_t AreaWidth, int32_t AreaHeight,
                                                          bool ThinLine, bool OutlineOnly);

// Replaces the points by points Spacing apart along the Catmull-Rom curve
// through them (points outside the area dropped); the closed flag stays. A
// polyline of fewer than two points is left as it is.
void SmoothPolyLineCatmullRom(T2DPrimitivePolyLine& PolyLine, float Spacing);

// The nearest point Q of the polyline's segments to P, the closing segment
// of a closed polyline included; Distance 1000 and Q (0, 0) with fewer than
// two points. The first of equally near feet wins.
void ClosestPointOnPolyLine(const T2DPrimitivePolyLine& PolyLine, const TVector2f& P, float& Distance, TVector2f& Q);
// The same over the polylines of a sketch (other kinds ignored), and over
// every sketch of a list; Distance 10000 and Q (0, 0) when there is none.
void ClosestPointOnSketch(const TSysSketch& Sketch, const TVector2f& P, float& Distance, TVector2f& Q);
void ClosestPointOnSketchesEx(const TSysSketchList& Sketches, const TVector2f& P, float& Distance, TVector2f& Q);
void ClosestPointOnSketches(const TSysSketchList& Sketches, const TVector2f& P, TVector2f& Q);
