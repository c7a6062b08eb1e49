#pragma once
// The view's drawing of the geometry objects that draw themselves: the sketch
// primitives (polylines, ellipses, pictures and texts) and the draggable
// marker point. Their Draw methods hand over to hooks that start empty, so
// that geometry draws nothing without a window; the view installs its
// drawing here.

// Sets every hook; later calls do nothing. Each 3-D view runs it as it is
// made, so anything that draws into a view finds the hooks set.
void InstallGeometryDrawing();
