#pragma once
// Labels of measured segments and callouts that point at a model point:
// where they go on the screen and their drawing into the 3-D view, and the
// same labels painted on a 2-D canvas for exports. Window positions are
// pixels from the bottom-left of the view (see GLOverlayDrawing.h); the
// context is current.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "geometry/RGBAImageUnit.h"
#include "platform/Color.h"

class TPaintTarget;
class TwyOpenGLWindowComponentA;

// The window anchor of a label of Width x Height pixels for the segment
// whose near-plane window ends are SA and SB. Mode 0 beside the middle,
// 1 beside an end, 2 beyond B. A text's anchor is the left end of its
// baseline; an image's (AsImage) its top-left corner, whose height is not
// shrunk in modes 1 and 2.
TVector2f MeasureLabelAnchor(const TVector3f& SA, const TVector3f& SB, int32_t Width, int32_t Height, int32_t Mode,
                             bool AsImage);

// The segment A-B and its text label. With AsImage the text is drawn as an
// RGBA picture of the label font; nothing at all for a null Text then.
void GLDrawMeasureLabel(const TVector3f& A, const TVector3f& B, const char* Text, TColor LineColour, TColor TextColour,
                        int32_t LineWidth, TwyOpenGLWindowComponentA& View, int32_t Mode, bool AsImage);
// The segment and a ready RGBA picture as its label.
void GLDrawMeasureLabelImage(const TVector3f& A, const TVector3f& B, const TRGBAPixels& Image, int32_t ImageWidth,
                             int32_t ImageHeight, TColor LineColour, TColor TextColour, int32_t LineWidth,
                             TwyOpenGLWindowComponentA& View, int32_t Mode);
// The segment in black (width 1) with the picture beside its middle.
inline void GLDrawMeasureSegment(const TVector3f& A, const TVector3f& B, const TRGBAPixels& Image, int32_t ImageWidth,
                                 int32_t ImageHeight, TwyOpenGLWindowComponentA& View) {
  GLDrawMeasureLabelImage(A, B, Image, ImageWidth, ImageHeight, 0, 0, 1, View, 0);
}

// The segment A-B and its text on a canvas, black on no background, the
// model points mapped as an export maps them: (round((x - Origin.x) Scale),
// -round(Scale (y - Origin.y))). The label goes where the view's label of
// the same Mode goes (as a picture), its cell FontHeight units high and
// about half as wide per character.
void CanvasDrawMeasureLabel(TPaintTarget& Canvas, const TVector3f& A, const TVector3f& B, const std::string& Text,
                            const TVector3f& Origin, float Scale, int32_t PenWidth, int32_t FontHeight, int32_t Mode);

// Where a callout goes, in window positions: the text's lower-left corner
// and the start of its arrow; PixelSize is the model length of one pixel on
// the near plane.
struct TCalloutLayout {
  TVector3f TextCorner{};
  TVector3f ArrowStart{};
  TVector3f TargetScreen{};
  float PixelSize = 0;
};
// The label starts LabelDistance (model units) from Anchor toward Target
// and is pulled back along the line to the target where it would leave the
// view's inner box (10 pixels beside the text's half width, 20 above and
// below); the arrow starts 10 pixels off the text's box.
TCalloutLayout CalloutLabelLayout(const TVector3f& Target, const std::string& Text, float LabelDistance,
                                  const TVector3f& Anchor, TwyOpenGLWindowComponentA& View);
// The text and an arrow from it to Target whose head and shaft keep their
// pixel sizes (HeadLength, ShaftWidth) at every zoom.
void GLDrawCalloutLabel(const TVector3f& Target, const std::string& Text, TColor ArrowColour, TColor TextColour,
                        float LabelDistance, float ShaftWidth, float HeadLength, float HeadAngle,
                        const TVector3f& Anchor, TwyOpenGLWindowComponentA& View);
