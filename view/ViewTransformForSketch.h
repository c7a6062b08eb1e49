#pragma once
// The view's object transform that shows a sketch's plane face-on: the
// sketch's first and second axes along the screen's, its width and height
// fitted to the view, its origin at the camera target. The forms that edit
// in a sketch's plane animate the view to it.

class TObjectTransform;
class TSysSketch;
class TwyOpenGLWindowComponentA;

void ViewTransformForSketch(TwyOpenGLWindowComponentA& View, TObjectTransform& Transform, const TSysSketch& Sketch);
