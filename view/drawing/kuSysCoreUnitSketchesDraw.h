#pragma once
// The view's half of the sketch (model/core/kuSysCoreUnitSketches): its
// primitives, border and grid drawn with OpenGL in the 3-D view, installed
// as the sketch's hook.

// Installs the hook; the view's start-up runs it (InstallKernelDrawing).
void InstallSketchDrawing();
