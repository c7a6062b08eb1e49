#pragma once
// The drawing half of meshops/wyOptimiseMeshComponentA: the state of a
// stepwise mesh-optimisation run in the current OpenGL context.

class TwyOptimiseMeshComponentA;

// A red sphere at the current vertex, the current facet's edges (grey
// shafts, red heads) and the split preview of the current facet, which it
// makes (SplitNeedle with Preview) and the component keeps.
void DrawState(TwyOptimiseMeshComponentA& Component);
