#pragma once
// The surface curve between two points of a model in a plane: the model is
// cut by the plane through the first point, the section contour holding
// both points is found, and the part of it from the first point to the
// second becomes a new spline. A plane that misses the model, points on two
// contours or an open contour that does not join them give False; Curve is
// then nil, and otherwise a spline the caller owns.

#include "foundation/math/wyMath3DUnit.h"

class TSysModel;
class TSysSpline;

// The shorter way round a closed contour. ByPlaneCut takes the section from
// the border a plane cut leaves, else by walking the facets.
bool SectionCurveBetweenPoints(TSysModel* Model, const TVector3f& StartPoint, const TVector3f& EndPoint,
                               const TVector3f& PlaneNormal, TSysSpline*& Curve, bool ByPlaneCut);
// By walking the facets: the shorter way when Shorter, else the longer one.
bool SectionCurveBetweenPointsByFacets(TSysModel* Model, const TVector3f& StartPoint, const TVector3f& EndPoint,
                                       const TVector3f& PlaneNormal, bool Shorter, TSysSpline*& Curve);
