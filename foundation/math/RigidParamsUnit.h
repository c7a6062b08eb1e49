#pragma once
// Six rigid parameters (AngleX, AngleY, AngleZ, TX, TY, TZ) as the fitting
// code optimises them: the rotation Rz * Ry * Rx of EulerToMatrix4x4d with
// the translation in the last column.

#include "foundation/math/wyMath3DTypes.h"

TMatrix4x4d RigidParamsToMatrix4x4d(const double* params);
// The derivatives by each of the six parameters: the angle derivatives of
// Rz * Ry * Rx with a zero translation column, and for a translation the
// zero matrix with 1 in that axis' translation element.
void RigidParamsDerivatives4x4d(const double* params, TMatrix4x4d (&derivatives)[6]);
