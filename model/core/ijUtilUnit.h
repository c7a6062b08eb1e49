#pragma once
// Local frames and placement matrices: frames from three axes or from one
// direction, orthonormal repair, and the text form of a 4 x 4 matrix that
// the order database and the placement files store.
//
// A frame matrix has the three axes as its first three columns and the
// origin as its fourth; its inverse maps world points into the frame.

#include <string>
#include <string_view>

#include "foundation/math/wyMath3DUnit.h"

TMatrix4x4f MakeTranslationMatrix(float X, float Y, float Z);
TMatrix4x4f MakeTranslationMatrixV(const TVector3f& V);
// The axes are used as given (no normalisation).
void MatrixFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, TMatrix4x4f& M, TMatrix4x4f& MInv,
                    const TVector3f& Origin);
void InverseMatrixFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, TMatrix4x4f& MInv,
                           const TVector3f& Origin);
void MatrixFromAxes4x4d(const TVector3d& X, const TVector3d& Y, const TVector3d& Z, TMatrix4x4d& M, TMatrix4x4d& MInv,
                        const TVector3d& Origin);
// M has the columns X, Y, Z and the translation Origin; MInv is its rigid
// inverse (the transposed rotation, the translation -R^T Origin).
void MakeFrameMatrices4x4d(const TVector3d& X, const TVector3d& Y, const TVector3d& Z, TMatrix4x4d& M,
                           TMatrix4x4d& MInv, const TVector3d& Origin);
// Solves A X = B by elimination, pivoting on the larger matrix entries. A
// singular A is not tested for: the answer is then infinite or NaN.
void SolveLinear2x2d(const double (&A)[2][2], const TVector2d& B, TVector2d& X);
// A frame whose second axis is the unit direction D; the third axis is
// perpendicular to D and to the coordinate axis along D's smallest component
// (the lower axis on a tie).
void FrameMatricesFromDirection(const TVector3f& D, const TVector3f& Origin, TMatrix4x4f& M, TMatrix4x4f& MInv);
void FrameMatrixFromDirection(const TVector3f& D, const TVector3f& Origin, TMatrix4x4f& M);
// Three unit vectors perpendicular to A, 120 degrees apart.
void ThreeAxesAround(const TVector3f& A, TVector3f& B, TVector3f& C, TVector3f& D);
// Makes the rotation columns orthonormal and keeps the translation. Mode 0
// keeps the direction of the third axis, modes 1 and 2 that of the first;
// the second axis is always rebuilt.
void OrthonormalizeMatrix(TMatrix4x4f& M, int32_t Mode);
// Every element within 1e-6 of the identity's.
bool IsIdentityMatrix(const TMatrix4x4f& M);

// Sixteen numbers in row order, each followed by "; " but the last, which
// is followed by ";": the identity reads
// "1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;".
void MatrixToString(const TMatrix4x4f& M, std::string& S);
// Reads the matrix text ("." or "," as decimal separator, blanks around the
// numbers, the final ";" optional, anything after the sixteenth ignored).
// False at the first number that is missing or malformed; the elements read
// before it stay in M.
bool StringToMatrix(std::string_view S, TMatrix4x4f& M);
// The same for "x;y;z".
bool StringToVector(std::string_view S, TVector3f& V);
