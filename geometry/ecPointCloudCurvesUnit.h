#pragma once
// The point-cloud detectors of the last-curve extractor: the rim points of
// an open cloud and each point's curvature value. Neighbourhoods come from a
// vertex search cube; a neighbourhood of more than kMaxCloudNeighbours points
// (a cloud far denser than its radius, or points piled on one spot) raises
// instead of running for hours.
//
// Bit 0x80 of a vertex's flags marks a rim point; bit 0x40 is the routines'
// scratch and clear again on return, however they return.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TGauge;
class TVertexSearchCubeAbstract;
class TSysModel;
class TSysVertexList;

constexpr int32_t kMaxCloudNeighbours = 20000;

// The cube's vertices within Radius of P into a cleared List, in no
// particular order; raises "The point cloud is too
// dense for a search radius of R (more than 20000 points)" past the limit.
void CloudNeighbours(const TVector3f& P, TList& List, TVertexSearchCubeAbstract& Cube, float Radius);

// Marks with 0x80 the points on the rim of the cloud: seen in the plane of
// least spread of its neighbours within Radius, a rim point has an empty run
// of at least seven of the sixteen 22.5-degree sectors around it. A second
// pass with Radius + 0.1 keeps only the points that are rim points there
// too, which drops points that an uneven spacing left alone. With
// RestrictToHalfSpace, points P with unit(P - RestrictPoint) . Direction > 0
// are not marked. Every vertex's 0x80 bit is cleared first. The gauge runs
// 0 to 100.
void MarkPointCloudEdgePoints(TSysModel* Model, TGauge* Gauge, const TVector3f& RestrictPoint, bool RestrictToHalfSpace,
                              const TVector3f& RestrictDirection, float EdgeRadius);

// Every vertex's Value becomes the curvature value max(|k1|, |k2|) of the
// quadric fitted to the neighbours within FittingRadius of the first point
// whose fit reached it (a fit gives its value to its neighbours within
// MarkRadius), or -1 where the fit had 5 or fewer points or failed. Cube
// holds List. The gauge runs from ProgressFrom to ProgressTo.
void CurvatureOfPointCloud(TSysVertexList& List, TVertexSearchCubeAbstract& Cube, float FittingRadius, float MarkRadius,
                           TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);

// The curvature value of one neighbourhood (k1, k2 twice the quadric's
// square coefficients in the points' principal frame at Origin); false when
// the quadric cannot be fitted.
bool LocalCurvatureValue(const TList& Points, const TVector3f& Origin, float& Value);
