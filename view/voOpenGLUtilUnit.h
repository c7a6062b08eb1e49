#pragma once
// Glyphs drawn into the current OpenGL context with the current modelview
// matrix, in model coordinates.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Color.h"

// An arrow from From to To: a shaft cylinder closed by a backward disc, and a
// cone of HeadLength whose base radius is HeadLength * arctan(HeadAngle in
// radians), closed by a backward disc too. Nothing for a zero-length arrow.
void DrawArrow3D(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                 float HeadLength, float ShaftRadius);

// The cone base radius DrawArrow3D uses.
double ArrowHeadRadius(float HeadAngle, float HeadLength);

// A filled sphere with Slices slices and as many stacks.
void DrawSphere3D(const TVector3f& Centre, TColor Colour, int32_t Slices, float Radius);

class TSysModel;
class TRenderer;

// Draws a model with its transform, its splines (when the settings show
// curves), sketches and objects. Pass 0 draws the opaque facets, pass 1 the
// transparent ones. This build draws directly; the renderer is handed on to
// the splines and objects only.
void DrawSysModel(TSysModel& Model, const TVector3f& ViewDir, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                  TRenderer* Renderer, bool Lighting, float Brightness);
