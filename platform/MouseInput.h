#pragma once
// Mouse buttons and the modifier state of mouse and key events, as window
// code hands them to computing code (views, documents, editors).

#include <cstdint>
#include <functional>

#include "platform/Reflection.h"

WB_ENUM(TMouseButton, uint8_t, mbLeft, mbRight, mbMiddle);

// Keys and buttons held during an event; ssDouble marks a double click.
WB_ENUM(TShiftStateItem, uint8_t, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);
using TShiftState = TSet<TShiftStateItem>;

class TObject;

// Mouse events of a control: the sender, the button that changed (not for
// moves), the state and the position in pixels with Y counted downwards.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int32_t x, int32_t y)>;
