#pragma once
// The drawing of what the mesh kernel and the exchange formats hold
// (splines, sketches, annotations, exact curves and surfaces, point clouds,
// embedded models, and the geometry's sketch primitives and marker points):
// the kernel's classes leave it to hooks, which the view installs here, so
// that without a window the kernel draws nothing.

// Installs every hook, once; later calls do nothing. The window component,
// the renderer and the model drawing run it before anything is drawn.
void InstallKernelDrawing();
