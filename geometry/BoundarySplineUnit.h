#pragma once
// A spline through one boundary loop of a model: the outline of an open
// part (a faceplate's top, say) as a curve that can be placed on another
// model.

class TSysModel;
class TSysSpline;

// Clears Spline and appends the vertices of the model's first boundary loop
// as its control points, in the loop's order; builds the vertex-facet links
// and the boundaries. A closed model leaves the spline empty.
void BoundarySpline(TSysModel& Model, TSysSpline& Spline);
