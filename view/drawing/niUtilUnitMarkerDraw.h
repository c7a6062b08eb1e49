#pragma once
// The drawing half of geometry/niUtilUnitMarker: the draggable marker point
// and its label in the 3-D view.

#include <string>

#include "platform/Color.h"

class TniUserControlledPoint;
class TwyOpenGLWindowComponentA;

// A lit sphere of Radius at Position (DragColour while dragging); nothing
// when unset. TniUserControlledPoint::Draw comes here.
void Draw(const TniUserControlledPoint& Marker);
// Text above the marker on the screen, on the near plane so that the
// surface never hides it; nothing when unset.
void DrawLabel(const TniUserControlledPoint& Marker, const std::string& Text, TColor TextColour,
               TwyOpenGLWindowComponentA& View);
