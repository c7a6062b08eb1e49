#pragma once
// The view's half of the point, line, arc and trimmed-surface objects
// (formats/niSysObjectMiscUnit): their OpenGL drawing, the trimming curves
// the line and the arc hand to a GLU NURBS renderer, and the trimmed
// surface drawn through GLU with its trim loops.

// Installs the objects' hooks; the view's start-up runs it
// (InstallKernelDrawing).
void InstallCurveObjectDrawing();
