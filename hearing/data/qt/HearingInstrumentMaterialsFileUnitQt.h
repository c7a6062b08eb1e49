#pragma once
// Drawing a catalogue colour as an entry of an owner-drawn list (the colour
// choices of the material selection): the name beside a framed swatch. The
// entry's owner-draw state is Qt's: State_Selected, State_HasFocus, and
// State_Enabled missing for a disabled entry.

#include <QGuiApplication>
#include <QPalette>
#include <QRect>
#include <QStyle>
#include <string>

class QPainter;
class THearingInstrumentColor;
class THearingInstrumentColorList;

// Paints Color into Rect. The background is the highlight colour when the
// entry is selected, else the button colour when it has the focus, else the
// painter's brush; a disabled entry's text and frame take the disabled text
// colour, otherwise the painter's pen. Leaves the painter's brush black.
void DrawHearingInstrumentColor(const THearingInstrumentColor& color, QPainter& canvas, const QRect& rect,
                                QStyle::State state, const QPalette& palette = QGuiApplication::palette());

// Draws the colour of that ID, or the translated "<Unspecified>" with the
// default shell colour when the list has none.
void DrawColor(const THearingInstrumentColorList& colors, const std::string& id, QPainter& canvas, QStyle::State state,
               const QRect& rect, const QPalette& palette = QGuiApplication::palette());
