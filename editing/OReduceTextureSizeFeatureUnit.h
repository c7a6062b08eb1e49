#pragma once
// The reduce-texture-size feature crops the texture image of the model that
// flows through its place in the tree to the part its facets use and scales
// that part down to a requested size, chosen by hand or derived from the
// used size at every rebuild.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TOReduceTextureSizeFeature : public TOModelOperationFeature {
  WB_CLASS(TOReduceTextureSizeFeature, TOModelOperationFeature)
 public:
  explicit TOReduceTextureSizeFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TOReduceTextureSizeFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Reduce texture size"; }
  // The settings are kept in the tree; a record without a block (as older
  // trees have) loads with the defaults.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // The sizes below are those of the feature's input model, or of its
  // output model when it works in place without one; 0 x 0 without a model
  // or a texture image.
  // The first texture image's size.
  void CurrentTextureSize(int32_t& width, int32_t& height) const;
  // The rectangle of the first texture image that the facets' texture
  // coordinates cover: columns trunc(W umin) to trunc(W umax) inclusive,
  // within the image; rows likewise.
  void UsedTextureSize(int32_t& width, int32_t& height) const;
  // The new size from the used size, one side at a time (AutomaticSide).
  void AutomaticTextureSize();
  // The power of two below Used when that is nearer to it than the power of
  // two at or above it (at least 2), else Used itself: 5 gives 4, 6 and 7
  // stay, 1100 gives 1024.
  static int32_t AutomaticSide(int32_t used);

  int32_t NewTextureWidth = 256;
  int32_t NewTextureHeight = 256;
  bool AutomaticSize = true;
  static void DeclareProperties(TPropertyTable<TOReduceTextureSizeFeature>& p) {
    WB_FIELD(NewTextureWidth);
    WB_FIELD(NewTextureHeight);
    WB_FIELD(AutomaticSize);
  }

 private:
  TSysModel* SizeModel() const;
};

void RegisterReduceTextureSizeFeature();
