#pragma once
// The drawing half of geometry/ni2DPrimitiveUnit: the picture primitive (and
// the text primitive, which is a picture) on its textured rectangle, into the
// current OpenGL context. T2DPrimitiveBitmap::Draw comes here through the
// hook that InstallGeometryDrawing (view/drawing/GeometryDrawing.h) sets.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class T2DPrimitiveBitmap;

void Draw(const T2DPrimitiveBitmap& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
