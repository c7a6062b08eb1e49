// The adjustments of a model's texture image: shading compensation,
// cropping and shrinking to a requested size, and the power-of-two rebuild.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/TextureCoordUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr int32_t GL_CLAMP_VALUE = 0x2900;
constexpr int32_t GL_NEAREST_VALUE = 0x2600;

// The three edge cross products do not have opposite signs: inside or on an
// edge.
bool PointInTriangleSigns2D(const double (&p)[2], const double (&a)[2], const double (&b)[2], const double (&c)[2]) {
  // Twice the signed area of s, e and p; its sign tells the side of the edge p is on. Only mixed
  // signs are rejected, so both windings work. For (0, 0), (4, 0), (0, 4) the point (1, 1) gives
  // 4, 8, 4 and is inside; (5, 5) gives 20, -24, 20 and is outside.
  auto cross = [&](const double(&s)[2], const double(&e)[2]) {
    return (e[0] - s[0]) * (p[1] - s[1]) - (e[1] - s[1]) * (p[0] - s[0]);
  };
  const double d0 = cross(a, b), d1 = cross(b, c), d2 = cross(c, a);
  const bool negative = d0 < 0 || d1 < 0 || d2<0, positive = d0> 0 || d1 > 0 || d2 > 0;
  return !(negative && positive);
}

// Floor of a texel position cut to [Lo, Hi]; the cut comes first so that a
// wild coordinate cannot overflow the conversion.
int32_t ClampedFloor(double x, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(std::floor(std::clamp(x, static_cast<double>(lo), static_cast<double>(hi))));
}

// Trunc(x) cut to the int32 range before the conversion.
int64_t SafeTrunc(double x) { return static_cast<int64_t>(std::trunc(std::clamp(x, -2.0e9, 2.0e9))); }

// The facet's corner normals meant at a texel centre, weighted by the
// inverse distances to the corners' texel positions.
TVector3f NormalAtTexel(const TSysFacet& f, const double (&centre)[2], const double (&corner)[3][2]) {
  // Corners at distances 1, 2 and 2 weigh 1, 0.5 and 0.5; divided by w = 2 their shares are 50, 25
  // and 25 percent.
  double w = 0, n[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const double d = std::hypot(centre[0] - corner[k][0], centre[1] - corner[k][1]);
    // At a corner the weight would grow without bound, so that corner's normal is taken as it is.
    if (d < 1e-7) return f.CornerNormals[k];
    w += 1 / d;
    n[0] += f.CornerNormals[k].X / d;
    n[1] += f.CornerNormals[k].Y / d;
    n[2] += f.CornerNormals[k].Z / d;
  }
  return {static_cast<float>(n[0] / w), static_cast<float>(n[1] / w), static_cast<float>(n[2] / w)};
}

}  // namespace

// Works in two steps: the facets are first rasterised in texel space into a shade value per texel,
// then each pixel is scaled by its shade. The old image is only read until its replacement exists.
void CompensateTextureShading(TSysModel& Model, const TVector3f& LightDirection, float Strength) {
  if (!Model.TextureHandler || Model.Textures.empty()) return;
  TTextureImage* old = Model.Textures[0];
  if (old->Format != GL_RGBA_VALUE || !old->Data || old->Width <= 0 || old->Height <= 0) return;
  const int32_t w = old->Width, h = old->Height;
  const TVector3f l = VectorNormalize3f(LightDirection);
  // 0 stands for a texel that no facet has covered yet.
  std::vector<float> shade(static_cast<size_t>(w) * h, 0.0f);
  for (const TSysFacet* f : Model.Facets) {
    if (!f->GetTexCoords()) continue;
    double corner[3][2];
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      // Fractions become texel positions: u = 0.5 in an image 256 wide is 128.
      corner[k][0] = double{f->GetTexCoords()->UV[k].X} * w;
      corner[k][1] = double{f->GetTexCoords()->UV[k].Y} * h;
      finite = finite && std::isfinite(corner[k][0]) && std::isfinite(corner[k][1]);
    }
    // A NaN would pass through the clamp, and converting it to an integer is undefined.
    if (!finite) continue;
    const double minX = std::min({corner[0][0], corner[1][0], corner[2][0]});
    const double maxX = std::max({corner[0][0], corner[1][0], corner[2][0]});
    const double minY = std::min({corner[0][1], corner[1][1], corner[2][1]});
    const double maxY = std::max({corner[0][1], corner[1][1], corner[2][1]});
    if (maxX < 0 || maxY < 0 || minX >= w || minY >= h) continue;
    // The facet's bounding box cut to the image: minX = -3.2 and maxX = 10.7 give columns 0 to 10.
    const int32_t i0 = ClampedFloor(minX, 0, w - 1), i1 = ClampedFloor(maxX, 0, w - 1);
    const int32_t j0 = ClampedFloor(minY, 0, h - 1), j1 = ClampedFloor(maxY, 0, h - 1);
    for (int32_t j = j0; j <= j1; ++j)
      for (int32_t i = i0; i <= i1; ++i) {
        float& s = shade[static_cast<size_t>(j) * w + i];
        // Where facets overlap in the image, the first one to give a shade other than 0 keeps the
        // texel.
        if (s != 0) continue;
        const double centre[2] = {i + 0.5, j + 0.5};
        if (!PointInTriangleSigns2D(centre, corner[0], corner[1], corner[2])) continue;
        const TVector3f n = NormalAtTexel(*f, centre, corner);
        // LightDirection points from the light towards the surface, hence the minus: normal (0, 0,
        // 1) under light (0, 0, -1) gives 1. Surfaces turned away come out negative.
        s = -(n.X * l.X + n.Y * l.Y + n.Z * l.Z);
      }
  }
  const size_t texels = shade.size();
  auto* pixels = new uint8_t[texels * 4];
  for (size_t t = 0; t < texels; ++t) {
    // Uncovered texels and those turned away or edge-on to the light get k = 0, which also avoids
    // dividing by almost nothing.
    const double k = shade[t] < 1e-6 ? 0.0 : 1.0 / shade[t];
    // Blends between 1 and k. A shade of 0.5 gives k = 2, so the factor is 2 at Strength 1 and 1.5
    // at 0.5; with k = 0 and Strength 0.25 it is 0.75.
    const double factor = (k - 1) * Strength + 1;
    for (int c = 0; c < 3; ++c)
      pixels[4 * t + c] = static_cast<uint8_t>(std::clamp(std::nearbyint(factor * old->Data[4 * t + c]), 0.0, 255.0));
    pixels[4 * t + 3] = 255;
  }
  TTextureImage* image = Model.TextureHandler->CreateImage2D(pixels, w, h, GL_RGBA8_VALUE);
  Model.TextureHandler->ReleaseImage(old);
  // The new image takes slot 0, so the texture indices in the facets stay right.
  Model.Textures[0] = image;
}

void ReduceTextureSize(TSysModel& Model, int32_t RequestedWidth, int32_t RequestedHeight, int32_t ProgressFrom,
                       TGauge* Gauge, int32_t ProgressTo) {
  if (!Model.TextureHandler || Model.Textures.empty()) return;
  const TTextureImage* old = Model.Textures[0];
  // Copied because the remapping at the end needs the old size after SetTexture has replaced the
  // image.
  const int32_t w = old->Width, h = old->Height;
  if (!old->Data || w <= 0 || h <= 0) return;
  float minU, maxU, minV, maxV;
  TextureCoordBounds(Model.Facets, minU, maxU, minV, maxV);
  // The texel range in use, one texel wider at the upper end and cut to the image. For w = 256,
  // minU = 0.25 and maxU = 0.5 this gives x0 = 64, x1 = 129 and 66 columns.
  const int64_t x0 = std::max<int64_t>(SafeTrunc(static_cast<double>(w) * minU), 0);
  const int64_t x1 = std::min<int64_t>(SafeTrunc(static_cast<double>(w) * maxU) + 1, w - 1);
  const int64_t y0 = std::max<int64_t>(SafeTrunc(static_cast<double>(h) * minV), 0);
  const int64_t y1 = std::min<int64_t>(SafeTrunc(static_cast<double>(h) * maxV) + 1, h - 1);
  const int64_t cols = x1 - x0 + 1, rows = y1 - y0 + 1;
  // Without any texture coordinates the reversed bounds make cols negative, so a positive request
  // raises here too.
  if (cols < RequestedWidth) throw Exception("Requested texture width is too large");
  if (rows < RequestedHeight) throw Exception("Requested texture height is too large");
  const double sx = static_cast<double>(RequestedWidth) / cols, sy = static_cast<double>(RequestedHeight) / rows;
  TPicture bitmap = RGBAToBitmap(old->Data, w, h, static_cast<int32_t>(x0), static_cast<int32_t>(cols),
                                 static_cast<int32_t>(y0), static_cast<int32_t>(rows));
  ShrinkGraphic(&bitmap, ProgressFrom, Gauge, sx, sy, ProgressTo);
  TRGBAPixels buffer;
  int32_t w2 = 0, h2 = 0;
  bool hasAlpha = false;
  GraphicToTextureRGBA(bitmap, buffer, w2, h2, hasAlpha);
  TTextureImage* image = Model.SetTexture(buffer.data(), static_cast<int32_t>(buffer.size()),
                                          /*KeepFacetTexCoords=*/true, Model.TextureHandler, w2, h2);
  image->InternalFormat = GL_RGBA8_VALUE;
  // Old texel u * w, less x0, times RequestedWidth / cols is the new texel; divided by the padded
  // width w2 it is a fraction again. With w = 256, x0 = 64, cols = 66, RequestedWidth = 33 and w2
  // = 64, su is 2 and u = 0.5 becomes (0.5 - 0.25) * 2 = 0.5, texel 32.
  const double su = static_cast<double>(RequestedWidth) * w / (static_cast<double>(cols) * w2);
  const double sv = static_cast<double>(RequestedHeight) * h / (static_cast<double>(rows) * h2);
  const double u0 = static_cast<double>(x0) / w, v0 = static_cast<double>(y0) / h;
  for (TSysFacet* f : Model.Facets) {
    if (!f->GetTexCoords()) continue;
    for (TVector2f& uv : f->GetTexCoords()->UV)
      uv = {static_cast<float>((uv.X - u0) * su), static_cast<float>((uv.Y - v0) * sv)};
  }
}

void RebuildModelTexture(TSysModel& Model) {
  if (!Model.TextureHandler || Model.Textures.empty()) return;
  const TTextureImage* old = Model.Textures[0];
  TPicture bitmap = RGBAToBitmap(old->Data, old->Width, old->Height, 0, -1, 0, -1);
  TRGBAPixels buffer;
  int32_t w2 = 0, h2 = 0;
  bool hasAlpha = false;
  GraphicToTextureRGBA(bitmap, buffer, w2, h2, hasAlpha);
  TTextureHandler* handler = Model.TextureHandler;
  // The pixels are in buffer by now, so old is no longer read once its image is released; the
  // handler was put aside above to be passed to SetTexture.
  Model.ClearTextures(/*KeepFacetTexCoords=*/true);
  TTextureImage* image = Model.SetTexture(buffer.data(), static_cast<int32_t>(buffer.size()),
                                          /*KeepFacetTexCoords=*/true, handler, w2, h2);
  // Set on the new image, as the settings of the old one are not carried over here.
  image->InternalFormat = GL_RGBA8_VALUE;
  image->WrapMode = GL_CLAMP_VALUE;
  image->MinFilter = GL_NEAREST_VALUE;
  image->MagFilter = GL_NEAREST_VALUE;
}
