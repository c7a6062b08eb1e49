/*
 * Draws a vector as an arrow between its end points; Scale changes only head and shaft.
 */
#include "view/drawing/puUtilUnitDraw.h"

#include "model/search/puUtilUnit.h"
#include "view/voOpenGLUtilUnit.h"

void DrawVector(const TpuVector& Vector, int32_t Color, float Scale) {
  DrawArrow3D(Vector.FromPoint, Vector.ToPoint, Color, Color, 30.0f, Scale * 0.05f, Scale * 0.01f);
}
