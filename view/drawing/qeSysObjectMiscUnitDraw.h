#pragma once
// The view's half of the piecewise-linear curve: its drawing as an open line
// strip and what it hands to a GLU NURBS renderer as a trimming curve
// (formats/qeSysObjectMiscUnit).

// Installs the curve's hooks; the view's start-up runs it
// (InstallKernelDrawing).
void InstallPwlCurveDrawing();
