#pragma once
// The drawing half of model/core/vo2DPrimitiveUnit: the sketch polylines and
// ellipses and their handles, into the current OpenGL context. Each kind's
// Draw and DrawHandles come here through the hooks that
// InstallGeometryDrawing (view/drawing/GeometryDrawing.h) sets.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class T2DPrimitive;
class T2DPrimitiveElipse;
class T2DPrimitivePolyLine;

// Line colour and the fixed state every kind draws its outline with.
void BeginDraw(const T2DPrimitive& Self, uint8_t Alpha);
void DrawHandle(const T2DPrimitive& Self, const TVector3f& P);
void DrawSelectedHandle(const T2DPrimitive& Self, const TVector3f& P);

void Draw(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
void DrawHandles(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
void Draw(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
void DrawHandles(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
