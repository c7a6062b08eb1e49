#pragma once
// The drawing half of meshops/wyRemoveSliversComponentA: the state of a
// stepwise sliver-removal run in the current OpenGL context.

class TwyRemoveSliversComponentA;

// With a current vertex: the current facet's edges (yellow shafts, red
// heads), the neighbour's (yellow, blue heads), a dark-green sphere at the
// vertex.
void DrawState(const TwyRemoveSliversComponentA& Component);
