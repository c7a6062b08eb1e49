#pragma once
// The view's drawing of a selection component's picks
// (model/selection/voSelectionComponentA) in the current OpenGL context.

#include "platform/Color.h"

class TvoSelectionComponentA;

// Draws the hit point of every operation of the component as a lit sphere,
// the first, the middle and the last in their colours; a highlighted end
// (the first only when there are several) in HighlightColour.
void DrawStoredPoints(const TvoSelectionComponentA& Component, bool HighlightFirst, bool HighlightLast,
                      TColor FirstColour, TColor LastColour, TColor MiddleColour, TColor HighlightColour, float Radius);
