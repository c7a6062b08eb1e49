#pragma once
// The column layout of texture atlases: patches are stacked top to bottom in
// a column as wide as its widest patch, and a new column starts to the right
// when the next patch would reach the atlas's bottom. Once a patch does not
// fit, the layout is full. Also the hand-over of a finished atlas as a
// model's only texture.

#include <cstdint>
#include <string>
#include <vector>

class TSysModel;
class TTextureHandler;

class TTextureAtlasColumns {
 public:
  TTextureAtlasColumns(int32_t Width, int32_t Height) : width_(Width), height_(Height) {}

  // The top-left texel of a patch of W x H texels; false when it does not
  // fit (also for a patch as tall as the atlas, which no column can hold).
  bool Place(int32_t W, int32_t H, int32_t& X0, int32_t& Y0) {
    if (y_ + H >= height_) {
      y_ = 0;
      x_ += columnWidth_;
      columnWidth_ = 0;
    }
    if (H >= height_) return false;
    if (W > columnWidth_) {
      if (x_ + W > width_) return false;
      columnWidth_ = W;
    }
    X0 = x_;
    Y0 = y_;
    y_ += H;
    return true;
  }

 private:
  int32_t width_, height_;
  int32_t x_ = 0, y_ = 0, columnWidth_ = 0;
};

// Raises when an atlas of W x H RGBA texels is beyond what a texture holds.
void CheckAtlasSize(int32_t W, int32_t H);
// Rgba (W x H texels) becomes the model's only texture in Handler, as RGBA8;
// nothing without a handler. The facets keep their coordinates.
void HandOverAtlas(TSysModel& Model, TTextureHandler* Handler, const std::vector<uint8_t>& Rgba, int32_t W, int32_t H);
// The result of a run that laid out an atlas: Result when the run failed,
// -1 with "not enough texture memory" when the patches stopped fitting, else 0.
int32_t AtlasRunResult(int32_t Result, bool Fitted, std::string& MessageText);
