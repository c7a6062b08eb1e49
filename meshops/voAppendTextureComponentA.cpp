#include "meshops/voAppendTextureComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/TextureAtlasColumns.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TvoAppendTextureComponentA);

namespace {

// The corners in the facet's own plane: origin the first corner, x along the
// first side, y = normal x x, scaled to texels. A side of zero length or a
// normal that is not set leaves the corners at the origin.
void FlatCorners(const TSysFacet& f, float resolution, TVector2f q[3]) {
  const TVector3f p0 = f.Vertex[0]->Position();
  const TVector3f side = VectorSub3f(f.Vertex[1]->Position(), p0);
  const float length = std::sqrt(VectorSqrLength3f(side));
  q[0] = q[1] = q[2] = {0, 0};
  if (!(length > 0) || !std::isfinite(length)) return;
  const TVector3f x = VectorScale3f(side, 1.0f / length);
  const TVector3f y = VectorCross3f(f.Normal, x);
  for (int k = 1; k < 3; ++k) {
    const TVector3f d = VectorSub3f(f.Vertex[k]->Position(), p0);
    const TVector2f local = {VectorDot3f(d, x) * resolution, VectorDot3f(d, y) * resolution};
    if (std::isfinite(local.X) && std::isfinite(local.Y)) q[k] = local;
  }
}

}  // namespace

int32_t TvoAppendTextureComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) {
    MessageText = "output model is nil";
    return -1;
  }
  bool fitted = true;
  const int32_t result = RunGuarded([&] {
    TSysModel& model = PrepareOutputModel();
    if (model.IsPointCloud()) throw Exception("cannot work on point clouds");
    for (TSysFacet* f : model.Facets) {
      TSysTexture::FreeChain(f->GetTexCoords());
      f->SetTexCoords(new TSysTexture(0, {0, 0}, {0, 0}, {0, 0}));
    }
    CheckAtlasSize(width_, height_);
    TTextureAtlasColumns columns(width_, height_);
    int32_t done = 0;
    for (TSysFacet* f : model.Facets) {
      if ((++done & 1023) == 0) SetProgressPercent(100.0f * done / model.Facets.Count);
      TVector2f q[3];
      FlatCorners(*f, resolution_, q);
      const float minX = std::min({q[0].X, q[1].X, q[2].X}), maxX = std::max({q[0].X, q[1].X, q[2].X});
      const float minY = std::min({q[0].Y, q[1].Y, q[2].Y}), maxY = std::max({q[0].Y, q[1].Y, q[2].Y});
      const float xm = std::floor(minX), ym = std::floor(minY);
      // Patch sizes beyond the atlas are refused by the layout; clamp before
      // the conversion so that a huge facet cannot overflow it.
      const auto span = [](float hi, float lo) {
        return static_cast<int32_t>(std::min(std::ceil(hi) - std::floor(lo) + 2, 1.0e9f));
      };
      int32_t x0 = 0, y0 = 0;
      if (!columns.Place(span(maxX, minX), span(maxY, minY), x0, y0)) {
        fitted = false;
        break;
      }
      for (int k = 0; k < 3; ++k)
        f->GetTexCoords()->UV[k] = {(x0 + 1 + q[k].X - xm) / width_, (y0 + 1 + q[k].Y - ym) / height_};
    }
    if (TextureHandler)
      HandOverAtlas(model, TextureHandler, std::vector<uint8_t>(static_cast<size_t>(width_) * height_ * 4, 255), width_,
                    height_);
    SetProgressPercent(100);
  });
  return AtlasRunResult(result, fitted, MessageText);
}
