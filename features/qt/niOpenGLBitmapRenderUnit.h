#pragma once
// One model drawn into a picture with OpenGL and no window: each render
// makes an off-screen view of the picture's size (larger when oversampled),
// draws the model with the ordinary model drawing and keeps the picture.
// Thumbnails of the open dialog's preview and of component buttons.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TGauge;
class TPicture;
class TSysModel;

class TniOpenGLBitmapRender : public TObject {
 public:
  // Draws Model into Bitmap, fitted to the model's bounding box. Bitmap
  // keeps its size and becomes 24 bits per pixel; an empty one is left
  // alone. Raises EOpenGLError when no off-screen context can be made.
  void RenderModel(TPicture& Bitmap, TSysModel* Model);
  // Loads the file into a model of its own and draws it; raises "Unable to
  // load file " + the name when the file cannot be loaded (the bitmap is 24
  // bits then too).
  void RenderFile(TPicture& Bitmap, const std::string& FileName, bool ACenterModel, TGauge* Gauge);

  float Zoom = 1.0f;
  TVector3f ViewDirection{1, 0, 0};
  TColor BackgroundColor = 0xFFFFFF;
  // The camera's perspective switch, used only without AutoFit.
  int32_t Perspective = 0;
  // 2 or more: rendered that many times larger and shrunk.
  int32_t Oversampling = 1;
  bool AutoFit = true;
  bool CenterModel = false;
  // How many off-screen contexts the renders made (one per render), and the
  // size the last one drew at.
  int32_t ContextsMade = 0;
  int32_t RenderedWidth = 0;
  int32_t RenderedHeight = 0;
};
