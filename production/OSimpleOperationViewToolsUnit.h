#pragma once
// The view, texture and transform tools of the simple-operation form, apart
// from the form: the typed 4 x 4 matrix and the marker coordinates read from
// their texts, the combination of picked transforms with its memo, the
// transparency level of the scroll bar, a picture put on the model as its
// texture (projected through the face scanner's x-y plane) and the text
// model built from a TrueType font.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TPicture;
class TSysModel;
class TTextureHandler;

// The numbers of Lines joined by blanks and split at blanks and commas
// (empty pieces skipped): exactly 16 fill M row by row (translation in the
// last column). False, with M unchanged, for another count or a piece that
// is not a number.
bool SimpleOpReadMatrixText(const std::vector<std::string>& Lines, TMatrix4x4f& M);
// Row Row of M as "%.6f %.6f %.6f %.6f".
std::string SimpleOpMatrixRowText(const TMatrix4x4f& M, int32_t Row);
// The text split at blanks and commas: exactly three numbers set P (true);
// false, with P unchanged, for another count. Raises EConvertError for a
// piece that is not a number.
bool SimpleOpReadCoordinates(const std::string& Text, TVector3f& P);

// Identity times each picked transform in pick order (the one picked last
// acts first), inverted with Invert (a singular product stays as the
// inversion leaves it).
TMatrix4x4f SimpleOpCombineTransforms(const std::vector<TMatrix4x4f>& Picked, bool Invert);
// "Rotation angles (x,y,z)[deg]:", the three Euler angles of M in degrees,
// "Translation:" and M's translation, a line each, the numbers in the
// default scientific text.
std::vector<std::string> SimpleOpTransformMemoLines(const TMatrix4x4f& M);

// The transparency level of a scroll-bar position of 0 to 100.
uint8_t SimpleOpTransparencyLevel(int32_t Position);

// The picture copied into a power-of-two texture buffer and set as the
// model's only texture through Handler (GL_RGBA8, clamped, linear
// filters); Wt and Ht receive the buffer's size. Raises for a picture the
// buffer cannot take; nothing but the sizes without a handler.
void SimpleOpSetPictureTexture(TSysModel& Model, const TPicture& Picture, TTextureHandler* Handler, int32_t& Wt,
                               int32_t& Ht);
// The face scanner's texture: the picture as above, every facet corner's
// texture coordinates from its x and y scaled by Scale and offset so that
// the picture's centre lies on the model's origin.
void SimpleOpApplyFaceScannerTexture(TSysModel& Model, const TPicture& Picture, float Scale, TTextureHandler* Handler);

// The output emptied and filled with Text in the TrueType font of FontFile
// (a stored path: "c:\..." lies below the data root), Depth deep, PointSize
// tall, Spacing added after each character. Raises "Font file not found:
// <FontFile>" when the file is missing (the output stays empty); an empty
// text or a depth or size that is not positive builds nothing.
void SimpleOpTextToModel(TSysModel& Output, const std::string& FontFile, const std::string& Text, float Depth,
                         float PointSize, float Spacing);
