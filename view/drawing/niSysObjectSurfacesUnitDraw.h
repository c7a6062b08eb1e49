#pragma once
// The view's half of the parametric surfaces: the drawing of a surface's
// tessellation with its knot lines (formats/niSysObjectSurfacesUnit).

// Installs the surfaces' hook; the view's start-up runs it
// (InstallKernelDrawing).
void InstallSurfaceDrawing();
