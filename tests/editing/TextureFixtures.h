#pragma once
// Textured models for the texture features' tests: a flat grid whose
// texture coordinates come from a planar projection, a texture given pixel
// by pixel, and a model carrying a picture sketch.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/TextureCoordUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/PictureFixtures.h"

namespace texfix {

// N x N squares of two facets over [0, Width] x [0, Height] at z = 0, wound
// upwards.
inline void MakeFlatGrid(TSysModel& m, int n, float width, float height) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({width * i / n, height * j / n, 0}));
  const auto at = [&v, n](int i, int j) { return v[static_cast<size_t>(j) * (n + 1) + i]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// A W x H RGBA texture of Handler whose texel (i, j) (j the stored row) is
// Colour(i, j) = {r, g, b}, alpha 255.
template <class F>
TTextureImage* GiveTexture(TSysModel& m, TTextureHandler& handler, int32_t w, int32_t h, F colour) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      uint8_t* p = &px[(static_cast<size_t>(j) * w + i) * 4];
      const std::array<int32_t, 3> c = colour(i, j);
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(c[k]);
      p[3] = 255;
    }
  return m.SetTexture(px.data(), static_cast<int32_t>(px.size()), /*KeepFacetTexCoords=*/true, &handler, w, h);
}

// A new sketch of M holding one primitive.
inline TSysSketch& AddSketchWith(TSysModel& m, std::unique_ptr<T2DPrimitive> primitive) {
  auto* sketch = new TSysSketch();
  sketch->SketchPrimitives->Add(std::move(primitive));
  m.Sketches->Add(sketch);
  return *sketch;
}

// A sketch holding a W x H picture of Handler; answers the picture.
inline T2DPrimitiveBitmap* AddPictureSketch(TSysModel& m, TTextureHandler& handler, int32_t w, int32_t h) {
  auto picture = std::make_unique<T2DPrimitiveBitmap>();
  T2DPrimitiveBitmap* p = picture.get();
  p->SetBitmap(PictureOf(w, h,
                         [](int32_t x, int32_t y) {
                           return std::array<int32_t, 3>{x % 256, y % 256, 90};
                         }),
               &handler, /*UseTransparentColour=*/false, 0);
  AddSketchWith(m, std::move(picture));
  return p;
}

}  // namespace texfix
