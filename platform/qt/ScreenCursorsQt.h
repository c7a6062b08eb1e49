#pragma once
// The program's numbered screen cursors: a cursor file can be loaded under a
// number, and the screen cursor (the one shown over every window of the
// program) set to a number or back to the arrow. Numbers nothing was loaded
// under show the arrow.

#include <cstdint>
#include <string>

class QCursor;

// True when the file (a ".cur" or ".ico" picture, its first image) was read.
bool LoadScreenCursor(int32_t index, const std::string& fileName);
bool HasScreenCursor(int32_t index);
QCursor ScreenCursorOf(int32_t index);
// The screen cursor becomes the numbered one; 0 is the arrow.
void SetScreenCursor(int32_t index);
// The number shown now, 0 for the arrow.
int32_t GetScreenCursor();
