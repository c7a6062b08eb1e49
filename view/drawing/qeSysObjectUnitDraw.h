#pragma once
// The view's half of the B-spline curve (formats/qeSysObjectUnit): its
// drawing through a GLU NURBS renderer with its control points, and what it
// hands to a renderer as a trimming curve; and the NURBS renderers that
// every exact curve and surface object draws with.

struct GLUnurbs;
class TSysObjectNurbsRenderer;

// A GLU NURBS renderer set up as every curve and surface object draws
// with it (errors noted by GLUNurbsErrorCallback, fill mode); nil when GLU
// cannot make one. The caller deletes it with gluDeleteNurbsRenderer.
GLUnurbs* NewObjectNurbsRenderer();
// The object's renderer, made with NewObjectNurbsRenderer the first time
// (and freed with the object); nil when GLU cannot make one.
GLUnurbs* ObjectNurbsRenderer(TSysObjectNurbsRenderer& Nurbs);

// Installs the curve's hooks; the view's start-up runs it
// (InstallKernelDrawing).
void InstallBSplineCurveDrawing();
