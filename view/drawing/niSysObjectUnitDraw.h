#pragma once
// The view's half of the model's further objects: the drawing of the object
// that wraps a whole model (model/core/niSysObjectUnit).

// Installs the hook; the view's start-up runs it (InstallKernelDrawing).
void InstallSysModelObjectDrawing();
