#pragma once
// Overlay drawing that feature forms and model objects share, into the
// current OpenGL context in model coordinates.

#include "platform/Color.h"

class TSysSpline;

// The control polygon as a line loop (closed spline) or strip, with
// blending, face culling and lighting off (and left off).
void GLDrawSplinePolygon(const TSysSpline& Spline, TColor Colour, float Width);
