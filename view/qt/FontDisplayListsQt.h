#pragma once
// The bitmap-font display lists that text in the 3-D view is drawn with:
// the characters 32 to 254 of Windows-1252 rasterised from the view font
// into glBitmap lists of the current context.

#include <QFont>
#include <cstdint>

// The view font of this system: DejaVu Sans, 8 points.
QFont ViewTextFont();
// Builds the 223 lists in the current context and answers the first one's
// name (the list of character 32); 0 when no names could be reserved.
uint32_t BuildFontDisplayLists(const QFont& font);
// Measures label text in Font for the label layout of computing code.
void InstallFontTextMeasurer(const QFont& font);
