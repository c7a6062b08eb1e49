#pragma once
// The drawing helpers of the basic utilities for the controls: a two-colour
// gradient fill and the measurement of word-wrapped text. The device context
// of the controls is a QPainter.

#include <QRect>
#include <string>

#include "platform/Color.h"

class QColor;
class QPainter;

// The Qt colour of a colour value and back (the alpha is dropped).
QColor ColorToQColor(TColor color);
TColor QColorToColor(const QColor& color);

// Font style bits, by the ordinals of the font style set.
enum : int32_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Fills (X1, Y1) .. (X2, Y2), right and bottom edges excluded, with a
// gradient from ColorStart at the first corner to ColorEnd at the second:
// along Y when Vertical, else along X. Answers 0 (and draws nothing) without
// a painter to draw with, 1 otherwise.
int32_t GradientFillRect(QPainter* dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor colorStart,
                         TColor colorEnd, bool vertical);
int32_t GradientFillRectR(QPainter* dc, const QRect& rect, TColor colorStart, TColor colorEnd, bool vertical);

// The rectangle, from (0, 0), that Text needs drawn word-wrapped with tabs
// expanded in the font (name, size in points, style bits) within MaxWidth
// pixels, or half the screen's width when MaxWidth < 1. The character set
// and the reading direction do not change the size of Unicode text here.
// Needs the application object of the windows.
void MeasureTextRect(const std::string& text, int32_t fontSize, int32_t fontStyle, int32_t charset, bool rightToLeft,
                     const std::string& fontName, int32_t maxWidth, QRect& rect);
