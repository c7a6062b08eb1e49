#pragma once
// Drawing into the current OpenGL context with the current modelview matrix,
// in model coordinates: the one routine that draws a mesh model or point
// cloud, and the manipulator and annotation glyphs.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Color.h"

class TSysModel;
class TSysVertexPtrList;
class TvoSlice;
class TvoSliceLayer;
class TCoreRenderer;
class TObjectTransform;
class TwyOpenGLWindowComponentA;

// Draws Model in Pass (0 the opaque models, 1 the transparent ones; callers
// draw every model in both). Through Renderer when it is a usable, fast
// renderer and the display settings ask for acceleration; directly
// otherwise. ViewDir is the viewing direction in model coordinates.
void DrawSysModel(TSysModel* Model, const TVector3f& ViewDir, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                  TCoreRenderer* Renderer, bool Lighting, float Brightness);
// Whether DrawSysModel draws through Renderer (a usable, fast renderer with
// acceleration asked for), which keeps depth-sorted chains of its own for
// transparent models.
bool DrawsThroughRenderer(const TCoreRenderer* Renderer);

// Multiplies the current OpenGL matrix by the placement T.
void MultGLMatrix(const TObjectTransform& T);

// A colour byte scaled by Brightness, rounded and kept within 0 .. 255.
uint8_t BrightenByte(uint8_t Byte, float Brightness);

// An arrow from From to To: a shaft cylinder closed by a backward disc, and a
// cone of HeadLength whose base radius is HeadLength * arctan(HeadAngle in
// radians), closed by a backward disc too. Nothing for a zero-length arrow.
void DrawArrow3D(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                 float HeadLength, float ShaftRadius);

// The same arrow with both discs facing forwards.
void GLWindowDrawArrow(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                       float HeadLength, float ShaftRadius);

// The cone base radius DrawArrow3D uses.
double ArrowHeadRadius(float HeadAngle, float HeadLength);

// An arrow whose head and shaft keep their pixel sizes on the screen: both
// points are first moved along -D onto the plane at distance 199.
void DrawScreenArrow3D(TwyOpenGLWindowComponentA& View, const TVector3f& From, const TVector3f& To, const TVector3f& D,
                       TColor ShaftColor, TColor HeadColor, float HeadAngle, float HeadPixels, float RadiusPixels);

// A curved arrow from P around the axis through Centre: Segments tube pieces
// along the arc, then a cone head (when HeadLength > 0).
void DrawArcArrow3D(const TVector3f& P, const TVector3f& Centre, const TVector3f& Axis, TColor HeadColor,
                    TColor TubeColor, int32_t Segments, float HeadAngle, float HeadLength, float TubeRadius,
                    float ArcLength);

// A filled sphere with Slices slices and as many stacks.
void DrawSphere3D(const TVector3f& Centre, TColor Colour, int32_t Slices, float Radius);
// A 20 x 20 sphere in the opaque colour.
void GLWindowDrawSphere(const TVector3f& Centre, TColor Colour, float Radius);
// A filled disc facing along Normal (20 slices).
void DrawDisc3D(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius);
void GLWindowDrawDisc(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius);
// An open cylinder from From to To (20 slices).
void DrawCylinder3D(const TVector3f& From, const TVector3f& To, TColor Colour, float Radius);
// The parallelogram A, B, C, A - C + B as two filled triangles.
void DrawParallelogram3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour);
// The prism over that parallelogram, Thickness along the unit Direction, blended, unlit and not culled.
void DrawBoxVolume3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour,
                     const TVector3f& Direction, float Thickness);
// The prism's two parallelogram outlines.
void DrawBoxOutline3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour,
                      const TVector3f& Direction, float Thickness);
// A circle of Segments points about Normal, starting along the normal's
// perpendicular. Nothing for a negative radius or width or no segments.
void DrawCircle3D(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius, float LineWidth,
                  int32_t Segments);
// The points of DrawCircle3D's loop.
std::vector<TVector3f> CirclePoints3D(const TVector3f& Centre, const TVector3f& Normal, float Radius, int32_t Segments);
// A line A -> B; nothing for a negative width.
void DrawLine3D(const TVector3f& A, const TVector3f& B, TColor Colour, float LineWidth);
// One polygon through the vertices' positions.
void DrawPolygon3D(const TSysVertexPtrList& Vertices);
// A slice as a line loop when closed, a line strip when open; every slice
// of a layer so. Blending, culling and lighting off; nothing for a negative
// width.
void DrawSlice3D(const TvoSlice& Slice, TColor Colour, float LineWidth);
void DrawSliceLayer3D(const TvoSliceLayer& Layer, TColor Colour, float LineWidth);

// Text --------------------------------------------------------------------
// Text is drawn with the bitmap-font display lists whose base the display
// settings hold (characters 32 .. 254, made by the document window for its
// view's font); nothing is drawn while no base is set. UTF-8 text is drawn
// in Windows-1252; characters it lacks show as '?'.
void DrawText3D(const TVector3f& P, const std::string& Text);
// The single-byte text DrawText3D sends to the lists.
std::string TextForFontLists(const std::string& Text);

// Measures text in the view's font (pixels); false when it cannot.
using TTextMeasurer = std::function<bool(const std::string& Text, float& Width, float& Height)>;
// Installed by the window side; empty restores "cannot measure".
void SetTextMeasurer(TTextMeasurer Measurer);
// 0 x 0 when the text cannot be measured.
void GetTextExtent(const std::string& Text, TwyOpenGLWindowComponentA& View, float& Width, float& Height);
void GetTextExtentInt(const std::string& Text, TwyOpenGLWindowComponentA& View, int32_t& Width, int32_t& Height);

// The box of a label of Lines placed OffsetX, OffsetY pixels from Anchor,
// in front of the model: its corners, its edges Right and Up in model
// units, and in Anchor the point where the text is drawn. The view's
// matrices are the current ones.
void ComputeLabelBox(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                     TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                     TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY);
// The same with the lines measured as their 8-bit text, as they are drawn.
void ComputeLabelBoxW(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                      TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                      TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY);
// ComputeLabelBoxW that also gives the box's window rectangle, Y counted
// from the top of the view.
void ComputeLabelBoxEx(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                       TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                       TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY, int32_t& RectLeft,
                       int32_t& RectTop, int32_t& RectRight, int32_t& RectBottom);
// The box of an annotation label, its lines measured in the font that
// TextToRGBAImage draws them in (the widest line plus 5 pixels wide, the
// lines' heights plus 5 pixels each high), its lower-left corner OffsetX,
// OffsetY pixels (Y upwards) from Anchor's window position. ScreenMin and
// ScreenMax are its top-left and bottom-right window corners with Y counted
// from the top (mouse positions), Z the anchor's depth; the four corners lie
// in space at that depth, and Anchor becomes the point where text starts.
void PlaceAnnotationLabel(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                          int32_t OffsetY, int32_t OffsetX, TVector3f& ScreenMax, TVector3f& ScreenMin,
                          TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft);
// The same for a box of Width x Height pixels.
void ComputeLabelBoxSized(TwyOpenGLWindowComponentA& View, float Width, float Height, TVector3f& Anchor,
                          TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                          TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY);

// A label OffsetPixels above Point, with an arrow from near the label to
// the point sized by the offset's world length times the factors.
void DrawLeaderLabel3D(TwyOpenGLWindowComponentA& View, const TVector3f& Point, const std::string& Text, TColor Colour,
                       float HeadAngle, float HeadFactor, float RadiusFactor, float OffsetPixels, TColor TextColour);
// A measurement between A and B in front of the models: the text in a gap
// in the middle and arrows from the gap to both ends; no arrows when the
// line is too short for the gap.
void DrawDimension3D(TwyOpenGLWindowComponentA& View, const TVector3f& A, const TVector3f& B, const std::string& Text,
                     float HeadAngle, float HeadFactor, float RadiusFactor, float SizePixels, TColor Colour);
