#pragma once
// Mouse buttons and the modifier state of mouse and key events, as window
// code hands them to computing code (views, documents, editors).

#include <cstdint>

#include "platform/Reflection.h"

WB_ENUM(TMouseButton, uint8_t, mbLeft, mbRight, mbMiddle);

// Keys and buttons held during an event; ssDouble marks a double click.
WB_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
using TShiftState = TSet<TShiftStateItem>;
