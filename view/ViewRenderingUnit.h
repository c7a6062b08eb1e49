#pragma once
// Helpers that act on a whole 3-D view or its OpenGL context.

#include <cstdint>
#include <string_view>

// The major and minor numbers at the start of the current context's
// GL_VERSION string; 0 and 0 without a context or without a ".". Raises
// EConvertError when the digits are not a number.
void GetGLVersion(int32_t& Major, int32_t& Minor);
// The same for a given version string.
void ParseGLVersion(std::string_view Version, int32_t& Major, int32_t& Minor);

#include "foundation/math/wyMath3DTypes.h"

class TObjectTransform;
class TwyOpenGLWindowComponentA;

// Moves the view's transform so that what lies under window position From
// (pixels from the bottom-left) comes under To, at the depth of the
// transform's origin.
void PanViewByScreenPoints(const TVector2f& From, const TVector2f& To, TwyOpenGLWindowComponentA& View);
// The same pan with the scale set to Scale on all axes, animated over half a
// second: what lay under From lies under To at the new scale.
void PanAndZoomView(const TVector2f& From, const TVector2f& To, TwyOpenGLWindowComponentA& View, float Scale);
// Into Out the view's transform that fills the view with the box P1-P2
// widened by Margin times its projected extent on each side, seen as from
// Base (the view's own transform when null). A box shorter than 1e-5 from
// its middle to a corner gives the view's current transform.
void ComputeZoomToBox(TwyOpenGLWindowComponentA& View, TObjectTransform& Out, const TVector3f& P1, const TVector3f& P2,
                      float Margin, const TObjectTransform* Base);
// The same applied to the view at once.
void ZoomViewToBox(TwyOpenGLWindowComponentA& View, const TVector3f& P1, const TVector3f& P2, float Margin,
                   const TObjectTransform* Base);

// The error callback of the GLU NURBS renderers. GLU calls it in the middle
// of its own C code, which an exception must not cross: it notes the error,
// and the caller raises it with RaiseGLUNurbsError once the GLU call is back.
void GLUNurbsErrorCallback(unsigned int Code);
// Raises "GLUNurbs error: " and GLU's text of the error noted since the last
// check (and forgets it); nothing when none was.
void RaiseGLUNurbsError();
