#pragma once
// A labelled measurement line on a 2-D canvas: the text beside the line
// from A to B, placed by Mode (DimensionTextPosition), then the line.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class QPainter;

// Colours are 24-bit with red in the lowest byte. The text goes on a clear
// background; its height and width are the painter font's.
void DrawDimensionLine(const TVector3f& A, const TVector3f& B, const std::string& Text, int32_t PenColour,
                       int32_t FontColour, int32_t PenWidth, QPainter& Canvas, float Scale, const TVector2f& Origin,
                       int32_t Mode);
