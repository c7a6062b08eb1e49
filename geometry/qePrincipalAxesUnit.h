#pragma once
// The symmetric eigen solver of the geometry toolbox and the small fits on
// it: principal axes of a point list, the best-fit plane normal and the main
// axis of a vertex list with its extreme points; the frames built from three
// axes and an origin come from model/core/qePrincipalAxesUnitFrames.h.
//
// The solver works in the 1-based layout it was written for: the matrix in
// rows and columns 1..N of a 4 x 4 (row and column 0 unused), eigenvalues in
// entries 1..N, eigenvector j in column j (rows 1..N) of the vector matrix.
// Eigenvectors have unit length; eigenvalues come unsorted.

#include <cstdint>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/qePrincipalAxesUnitFrames.h"
#include "platform/PointerList.h"

class TSysVertexCoreList;
class TSysSplineList;

// Cyclic Jacobi rotations with threshold, in single precision. D needs at
// least N + 1 entries and N lies in 1..3. NRot answers the rotations made.
// Raises "Too many iterations in routine qeJacobi." when 50 sweeps leave the
// matrix off its diagonal.
// NOLINTNEXTLINE(readability-identifier-naming)
void qeJacobi(TMatrix4x4f A, int32_t N, std::span<float> D, TMatrix4x4f& V, int32_t& NRot);

// The principal axes of the positions of a list of vertices (TSysVertex):
// the mean, the covariance scaled by 1 / count, axes by falling eigenvalue
// (the lower solver column first on a tie). An empty list gives the origin,
// zero spreads and the coordinate axes.
void CalcPCAOfPointList(const TList& List, TVector3f& Centre, float& L1, float& L2, float& L3, TVector3f& Axis1,
                        TVector3f& Axis2, TVector3f& Axis3);

// The normal of the best-fit plane (the eigenvector of least spread, the
// first column on a tie) through at least two vertices; sums in double.
void PlaneNormalOfVertices(const TSysVertexCoreList& List, TVector3f& Centre, TVector3f& Normal);
// The least-squares plane through the vertices (TSysVertex) of List: the
// mean and the principal axis of least spread. The origin and +z for an
// empty list.
void FitPlaneToVertices(const TList& List, TVector3f& Centre, TVector3f& Normal);
// The unit axis of largest spread, turned towards the first vertex; both
// outputs are zero for fewer than two vertices.
void PrincipalAxisOfVertices(const TSysVertexCoreList& List, TVector3f& Centre, TVector3f& Axis);
// The extreme points of the list along its principal axis: Top on the side
// the axis points to. Both are the origin for fewer than two vertices.
void AxisExtentsOfVertices(const TSysVertexCoreList& List, TVector3f& Top, TVector3f& Bottom);

// The centre and the least-spread axis of every control point of a spline
// list; nothing for a nil or empty list or a first spline without points.
void SplineListPlaneNormal(TSysSplineList* Splines, TVector3f& Centre, TVector3f& Normal);
