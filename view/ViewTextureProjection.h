#pragma once
// Texture coordinates projected through the 3-D view: a picture of the
// view's size placed at (OffsetX, OffsetY) window pixels maps onto the model
// as the view shows it.

#include <cstdint>

class TSysModel;
class TwyOpenGLWindowComponentA;

// Every facet (a record made where missing, index 0) gets per corner
// ((wx - OffsetX) / W, (wy - OffsetY) / H) from the corner's window position
// (wx, wy) and the size W x H of the model's first texture image. Nothing
// for a model without a texture image or a view without a context; the GL
// matrices and matrix mode are as before afterwards.
void ProjectViewTextureCoordinates(TSysModel& Model, int32_t OffsetX, int32_t OffsetY, TwyOpenGLWindowComponentA& View);
