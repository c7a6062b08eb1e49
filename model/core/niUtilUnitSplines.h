#pragma once
// The routines over the control points of splines and models that the core
// itself runs: chaining the points of one spline onto another, the control
// polygon's length and scaling splines and models about the origin.
// geometry/niUtilUnit.h includes this header with the rest of the spline
// routines.

class TSysModel;
class TSysSpline;
class TSysSplineList;

// Appends Source's control points to Target in order: with Move the vertex
// objects themselves change chains (Source ends empty), otherwise Target gets
// new points at their positions.
void AppendSplineVertices(TSysSpline& Target, TSysSpline& Source, bool Move);
// Every control point multiplied by F (about the origin). The curve models
// are dropped: a tube of the old size would be drawn otherwise.
void ScaleSpline(TSysSpline& Spline, float F);
void ScaleSplines(TSysSplineList& List, float F);
// Every vertex and spline control point multiplied by F; normals untouched.
void ScaleModelBy(TSysModel& Model, float F);
// The control polygon's length, with the closing segment of a closed
// spline; 0 for fewer than two points.
float SplineLength(const TSysSpline& Spline);
