#pragma once
// The view's half of the B-spline surface: its drawing through a GLU NURBS
// renderer and what it hands to one as a surface
// (formats/niSysObjectBSplineSurfaceUnit).

// Installs the surface's hooks; the view's start-up runs it
// (InstallKernelDrawing).
void InstallBSplineSurfaceDrawing();
