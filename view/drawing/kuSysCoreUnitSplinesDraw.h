#pragma once
// The view's half of the spline (model/core/kuSysCoreUnitSplines): the
// curve drawn as its tube model or as a line of pixels, its control points
// as spheres and its control polygon as a line, installed as the spline's
// hooks.

// Installs the hooks; the view's start-up runs it (InstallKernelDrawing).
void InstallSplineDrawing();
