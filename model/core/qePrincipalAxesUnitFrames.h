#pragma once
// Frames built from three axes and an origin, and their inverses, as the
// core's selection figures and the principal-axes fits place them.

#include "foundation/math/wyMath3DUnit.h"

// LocalToWorld has the normalised axes as its first three columns and Origin
// as its fourth, so it maps local (x, y, z) to Origin + x X + y Y + z Z;
// WorldToLocal is its inverse.
void FrameMatricesFromNormalizedAxes(const TVector3f& AxisX, const TVector3f& AxisY, const TVector3f& AxisZ,
                                     const TVector3f& Origin, TMatrix4x4f& LocalToWorld, TMatrix4x4f& WorldToLocal);
void MatrixFromNormalizedAxes(const TVector3f& AxisX, const TVector3f& AxisY, const TVector3f& AxisZ,
                              const TVector3f& Origin, TMatrix4x4f& M);
