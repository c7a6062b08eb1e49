#pragma once
// The drawing half of meshops/puCollisionBaseComponentA: the collision
// segments and the small-collision arrow into the current OpenGL context.

#include <cstdint>

class TpuCollisionBaseComponentA;

// One line strip through the segments, or a tube per segment.
void DrawCollisions(TpuCollisionBaseComponentA& Component, int32_t Colour, bool AsLines, float Width);
// An arrow 4 long pointing at the cluster with the longest summed
// direction, when that is shorter than half of SmallCollisionsLength.
void DrawSmallCollisionArrow(TpuCollisionBaseComponentA& Component, int32_t Colour);
