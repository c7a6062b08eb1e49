#pragma once
// The drawing half of meshops/wySwapEdgeComponentA: the state of a stepwise
// edge-swap run in the current OpenGL context.

class TwySwapEdgeComponentA;

// The current facet's edges as arrows (yellow shafts, red heads).
void DrawState(const TwySwapEdgeComponentA& Component);
