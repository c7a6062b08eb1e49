#pragma once
// Gives an untextured mesh a blank white texture in which every facet owns
// its own patch, the facet drawn flat at a fixed number of texels per model
// unit, so that the user can paint on the model afterwards. Patches are
// stacked in columns, each facet one texel in from its patch's left and top
// edges.
//
// Execute answers 0, or -1 with "output model is nil", "cannot work on point
// clouds" or "not enough texture memory" (the texture and the coordinates
// laid out so far are still handed over).

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TTextureHandler;

class TvoAppendTextureComponentA : public TOperationComponent {
  WB_CLASS(TvoAppendTextureComponentA, TOperationComponent)
  TvoAppendTextureComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Texels per model unit; a value that is not positive sets 200.
  float GetResolution() const { return resolution_; }
  void SetResolution(float Value) { resolution_ = Value > 0 ? Value : 200.0f; }
  // A size that is not positive sets 1024.
  int32_t GetTextureWidth() const { return width_; }
  void SetTextureWidth(int32_t Value) { width_ = Value > 0 ? Value : 1024; }
  int32_t GetTextureHeight() const { return height_; }
  void SetTextureHeight(int32_t Value) { height_ = Value > 0 ? Value : 1024; }

  // Receives the texture; not owned. Nil: the facets get coordinates only.
  TTextureHandler* TextureHandler = nullptr;

  static void DeclareProperties(TPropertyTable<TvoAppendTextureComponentA>& p) {
    WB_PROPERTY(Resolution);
    WB_PROPERTY(TextureWidth);
    WB_PROPERTY(TextureHeight);
  }

 private:
  float resolution_ = 200.0f;
  int32_t width_ = 1024;
  int32_t height_ = 1024;
};
