#pragma once
// Horizontal text alignment of edit controls; the ordinals are stored with forms.

#include <cstdint>

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
