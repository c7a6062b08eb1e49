#pragma once
// Closing the flat holes of a mesh: every boundary loop whose points all lie
// within 1e-5 of the loop's mean plane is closed by the close-planar-hole
// component in that plane; holes that are not flat stay open.

#include <cstdint>

class TSysModel;

// Builds the links and the boundaries; answers the number of loops closed.
// Nothing for nil.
int32_t ClosePlanarBoundaries(TSysModel* Model);
