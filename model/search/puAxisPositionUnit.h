#pragma once
// Resets an axis-position record before the axes in use are filled in.

#include "model/search/ScanAxisPosition.h"

inline TScanAxisPosition& ClearAxisPositions(TScanAxisPosition& p) {
  p = TScanAxisPosition{};
  return p;
}
