#pragma once
// The registration a camera picture's file name carries: the scanner names
// its pictures "_<camera>_<count>_<rotation>_<position>_..." (rotation in
// degrees and position in mm, both with "," as the decimal point), so that
// a picture added to a list knows where it was taken. The name comes from
// outside: the reading stays inside it and stops at the first character
// that does not fit, keeping the defaults for every field not reached.

#include <cstdint>
#include <string>
#include <string_view>

struct TRegisteredPictureName {
  int32_t Camera = 0;
  // Radians.
  float Rotation = 0;
  // mm.
  float Position = 0;
};

// The file name without folder ("/" or "\" separated) and extension.
std::string_view PictureBaseName(std::string_view FileName);
// The registration read from FileName's base name; defaults for a name that
// does not follow the convention or a camera above 32.
TRegisteredPictureName ReadRegisteredPictureName(std::string_view FileName);
