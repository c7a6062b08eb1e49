#pragma once
// The colour-scale window: a 2-D drawing window that is the legend of a
// model coloured by the scalar value of each vertex (a distance, a
// deviation). It colours the model through a scale texture (one texture
// coordinate per facet corner) or through the vertex colours, and shows the
// matching scale, which the user stretches by dragging.

#include <cstdint>
#include <vector>

#include "view/ni2DWindowUnit.h"

class TSysModel;
class TTextureHandler;

class TniColorMap : public Tni2DWindow {
 public:
  TniColorMap();

  // The legend in the colours the model gets: the window's scale type and
  // fraction stand in for the ones asked for.
  TColor GetScaleColor(uint8_t ScaleType, float Fraction, float Max, float Tolerance, float Value) override;
  // Colours ColoredModel anew; nothing without a model or a texture handler.
  void UpdateColors();
  // Docks the window at the view's right side, anchored top, right and
  // bottom.
  void PlaceRight();

  // The scale texture: 8 x 2048 RGBA texels, row 2047 - i holding the value
  // M - 2M i / 2047, the tolerance colour transparent.
  std::vector<uint8_t> BuildScaleImage() const;

  bool AutoRange = true;
  TSysModel* ColoredModel = nullptr;
  bool UseTexture = true;
  TTextureHandler* TextureHandler = nullptr;
  uint8_t ScaleType = 0;
  float ScaleFraction = 0.3f;

  static constexpr int32_t kTextureWidth = 8;
  static constexpr int32_t kTextureHeight = 2048;

 private:
  void BuildScaleTexture();
  void SetTextureCoordinates();
  void ColorVertices();
};
