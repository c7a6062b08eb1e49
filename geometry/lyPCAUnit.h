#pragma once
// Principal component analysis of point sets and models: the centre, the
// axes by falling variance and their variances, the matrix that moves a
// model onto its axes and the half turns that give an aligned model a fixed
// orientation.
//
// The sort keeps the axes a right-handed frame whenever the solver's vector
// matrix is a rotation: an odd reordering of the solver's columns negates
// the third axis, and its variance with it, so the third eigenvalue can be
// negative; callers that want the variance take its absolute value.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TSysVertex;
class TSysModel;

// Three unit axes, the largest variance first.
using TPCAAxes = std::array<TVector3f, 3>;

// PCA of a list of TSysVertex: the centre (summed in double with
// DoubleCentre, else in single), the covariance in single precision scaled by
// 1 / (n - 1), axes sorted as above. One point gives its position, zero
// eigenvalues and the coordinate axes; an empty list the origin as well.
// When the solver answers values that do not compare (NaN), everything but
// the centre is left as it was.
void CalcPCAOfPoints(const TList& Points, TVector3f& Centre, float& Eig1, float& Eig2, float& Eig3, TVector3f& Axis1,
                     TVector3f& Axis2, TVector3f& Axis3, bool DoubleCentre);
// The same with the centre and the covariance accumulated in double.
void CalcPCAOfPointsDouble(const TList& Points, TVector3f& Centre, float& Eig1, float& Eig2, float& Eig3,
                           TVector3f& Axis1, TVector3f& Axis2, TVector3f& Axis3);
// PCA of all vertices of the model; raises "lyTPCA.CalcPCA(): 3D model is
// empty" for fewer than two vertices.
void CalcPCA(TSysModel& Model, TVector3f& Centre, TPCAAxes& Axes, TVector3f& EigenValues);

// The vertices of the ring from First on, in ring order (nil gives an empty
// list).
std::unique_ptr<TList> VertexRingToList(TSysVertex* First);

// R x T: T moves Centre to the origin, R has the axes as its rows, so the
// axes turn onto X, Y and Z.
void AlignToAxesMatrix(const TPCAAxes& Axes, const TVector3f& Centre, TMatrix4x4f& M);
// M2 is M followed by up to two half turns: about Y when the model's wider
// end (its spread in Y near the X extremes) lies towards +X, then about X
// when the vertex at the +X extreme lies below the X axis.
void OrientAlignedFrame(const TSysModel& Model, const TMatrix4x4f& M, TMatrix4x4f& M2);
