/*
 * Paints one spot of colour into the pixel data of a model's first texture, starting from a ray.
 * PaintTextureAtRay finds the facet that is hit, PaintTexelPosition turns the hit point into a
 * position in texels, and BlendPaintTexel mixes the colour into the texels around it. A miss, or a
 * facet without usable coordinates, ends the chain before any pixel changes.
 */
#include "production/PaintTextureUnit.h"

#include <cmath>

#include "model/core/ibSysTexture.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

uint8_t PaintBlendChannel(uint8_t old, double weight, uint8_t colour) {
  // With old 100, colour 200 and weight 0.25 this gives 75 + 50 = 125.
  const double v = std::nearbyint((1.0 - weight) * old + weight * colour);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void BlendPaintTexel(TTextureImage& Image, double Tx, double Ty, uint32_t Color) {
  if (!Image.Data || Image.Width <= 0 || Image.Height <= 0 || !std::isfinite(Tx) || !std::isfinite(Ty)) return;
  const double fa = std::floor(Tx), fb = std::floor(Ty);
  // Far outside the image nothing is painted; the bound also keeps the
  // conversion to integers defined.
  if (fa < -2 || fb < -2 || fa > Image.Width || fb > Image.Height) return;
  const auto a = static_cast<int64_t>(fa), b = static_cast<int64_t>(fb);
  const double fx = Tx - fa, fy = Ty - fb;
  const uint8_t rgb[3] = {static_cast<uint8_t>(Color & 0xFF), static_cast<uint8_t>((Color >> 8) & 0xFF),
                          static_cast<uint8_t>((Color >> 16) & 0xFF)};
  // The weights add up to 1: T = (10.25, 4.5) gives 0.375, 0.125, 0.375 and 0.125. At Tx = -0.5
  // the left column is -1 and gets skipped, while column 0 still takes its half.
  const struct {
    int64_t X, Y;
    double W;
  } texels[4] = {
      {a, b, (1 - fx) * (1 - fy)}, {a + 1, b, fx * (1 - fy)}, {a, b + 1, (1 - fx) * fy}, {a + 1, b + 1, fx * fy}};
  for (const auto& t : texels) {
    // The blend may reach past the last column or row: those texels are
    // skipped, never written beside the image.
    if (t.X < 0 || t.Y < 0 || t.X >= Image.Width || t.Y >= Image.Height) continue;
    // Texels are four bytes each, row after row without padding; the int64_t coordinates keep the
    // product from overflowing.
    uint8_t* texel = Image.Data + (t.Y * Image.Width + t.X) * 4;
    for (int c = 0; c < 3; ++c) texel[c] = PaintBlendChannel(texel[c], t.W, rgb[c]);
  }
}

bool PaintTexelPosition(const TSysModel& Model, const TSysFacet& Facet, const TVector3f& Point, float Resolution,
                        double& Tx, double& Ty) {
  const TSysTexture* coords = Facet.GetTexCoords();
  if (!coords || Model.Textures.empty() || !Model.Textures[0]) return false;
  const TTextureImage& image = *Model.Textures[0];
  const TVector3f c0 = Facet.Vertex[0]->Position(), c1 = Facet.Vertex[1]->Position();
  const TVector3f edge = VectorSub3f(c1, c0);
  // Corners that coincide give no x axis. Written as a negated test, it also turns away NaN.
  if (!(VectorDot3f(edge, edge) > 0)) return false;
  const TVector3f e1 = VectorNormalize3f(edge);
  const TVector3f n = Facet.Normal;
  const TVector3f e2 = VectorCross3f(n, e1);
  TMatrix4x4f toLocal;
  InverseMatrixFromAxes(e1, e2, n, toLocal, c0);
  const TVector3f local = PointTransform4x4f(Point, toLocal);
  // Only corner 0's coordinates are used, so the result relies on a texture laid out along edge 0
  // to 1 with Resolution texels per model unit. Width 512, u 0.5, Resolution 10 and local x 2 give
  // 256 + 20 = 276.
  Tx = static_cast<double>(image.Width) * coords->UV[0].X + static_cast<double>(Resolution) * local.X;
  Ty = static_cast<double>(image.Height) * coords->UV[0].Y + static_cast<double>(Resolution) * local.Y;
  return true;
}

bool PaintTextureAtRay(TSysModel& Model, const TVector3f& Origin, const TVector3f& Direction, float Resolution,
                       uint32_t Color) {
  if (Model.Textures.empty() || !Model.Textures[0] || Model.Facets.Count == 0) return false;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  if (!cube) return false;
  // The null start is what tells a miss from a hit after the search.
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  cube->IntersectSegment(Origin, Direction, facet, hit);
  if (!facet) return false;
  double tx = 0, ty = 0;
  if (!PaintTexelPosition(Model, *facet, hit, Resolution, tx, ty)) return false;
  // The answer is true from here on, even if the position lies outside the image and no texel
  // changes.
  BlendPaintTexel(*Model.Textures[0], tx, ty, Color);
  return true;
}
