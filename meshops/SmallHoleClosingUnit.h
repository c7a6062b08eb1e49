#pragma once
// Closing the small holes of a mesh by the size of their boundary loops.

#include <cstdint>

class TSysModel;

// Rebuilds the boundary loops (building the vertex-facet links) and closes
// every loop of at most MaxVertices vertices with the patch hole closer,
// corners up to Angle degrees. The boundary list is empty afterwards.
void CloseSmallHoles(TSysModel& Model, int32_t MaxVertices, float Angle);
