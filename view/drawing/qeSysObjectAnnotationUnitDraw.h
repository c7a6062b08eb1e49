#pragma once
// The view's half of the annotation labels: the box, its text and the
// leader line drawn with OpenGL, the point annotation's marker, and the
// screen position of a point of the label's window for its popup menu,
// installed as the classes' hooks (geometry/qeSysObjectAnnotationUnit).

// Installs the hooks; the view's start-up runs it (InstallKernelDrawing).
void InstallAnnotationDrawing();
