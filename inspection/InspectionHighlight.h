#pragma once
// The highlight state of an inspection item that other items set on it (a
// measure or an alignment marks the features it references while it is
// open), and the colours its drawings take from it. The ordinals are stored
// in feature-tree files.

#include <cstdint>

#include "platform/Reflection.h"

enum THighLightType : uint8_t {
  hlt_none = 0,
  hlt_active = 1,
  hlt_hover = 2,
  hlt_selected_low = 3,
  hlt_selected_medium = 4,
};
WB_ENUM_NAMES(THighLightType, 0, "hlt_none", "hlt_active", "hlt_hover", "hlt_selected_low", "hlt_selected_medium");

struct TInspectionColour {
  uint8_t R, G, B, A;
};

// An inspection drawing's fill colour, alpha 128.
constexpr TInspectionColour InspectionDrawColour(THighLightType h) {
  switch (h) {
    case hlt_selected_low:
      return {96, 192, 192, 128};
    case hlt_selected_medium:
      return {160, 255, 255, 128};
    default:
      return {32, 128, 128, 128};
  }
}

// Outlines: light grey while the item is selected in the tree, else black.
constexpr TInspectionColour InspectionOutlineColour(bool itemSelected) {
  return itemSelected ? TInspectionColour{192, 192, 192, 255} : TInspectionColour{0, 0, 0, 255};
}
