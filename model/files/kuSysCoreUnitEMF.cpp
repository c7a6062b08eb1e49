// The model's splines as an enhanced metafile: model X and Y in hundredths
// (Y down), a margin of 100 round the splines, polylines and polygons in a
// black pen of width 1.

#include <cmath>
#include <limits>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

int32_t Hundredths(float V) {
  const double h = std::nearbyint(100.0 * V);
  // Margins and frame sizes must still fit the file's 32-bit fields.
  constexpr double kLimit = 1e9;
  if (!(std::fabs(h) <= kLimit)) throw Exception("Spline point out of the metafile's range");
  return static_cast<int32_t>(h);
}

}  // namespace

void TSysModel::SaveToEMF(const std::string& FileName) {
  // The frame is bounded by the points of the splines that are drawn (two
  // points or more), so no spline falls outside it and an empty model
  // gives the bare margin.
  std::vector<std::vector<TPaintPoint>> polys;
  std::vector<bool> closed;
  bool any = false;
  int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (TSysSpline* s : *Splines) {
    if (s->PointCount < 2) continue;
    std::vector<TPaintPoint> pts;
    for (const TSysVertex* v : s->Points()) {
      const TPaintPoint p{Hundredths(v->X), -Hundredths(v->Y)};
      if (!any) {
        minX = maxX = p.X;
        minY = maxY = p.Y;
        any = true;
      }
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
      pts.push_back(p);
    }
    polys.push_back(std::move(pts));
    closed.push_back(s->GetClosed());
  }
  const int64_t width64 = int64_t(maxX) - minX + 200;
  const int64_t height64 = int64_t(maxY) - minY + 200;
  if (width64 > std::numeric_limits<int32_t>::max() || height64 > std::numeric_limits<int32_t>::max())
    throw Exception("Splines too large for a metafile");
  const auto width = static_cast<int32_t>(width64);
  const auto height = static_cast<int32_t>(height64);

  TEnhancedMetafileWriter emf(width, height);
  emf.SetMapModeAnisotropic();
  emf.SetWindowOrg(0, 0);
  emf.SetWindowExt(width, height);
  // One logical unit is 0.01 mm on the reference device.
  auto viewport = [](int32_t extent, int32_t size, int32_t res) {
    return static_cast<int32_t>(std::nearbyint(extent / (100.0 * size / res)));
  };
  emf.SetViewportExt(viewport(width, TEnhancedMetafileWriter::kHorzSize, TEnhancedMetafileWriter::kHorzRes),
                     viewport(height, TEnhancedMetafileWriter::kVertSize, TEnhancedMetafileWriter::kVertRes));
  emf.SetPolyFillModeWinding();
  emf.SetBkModeTransparent();
  emf.SetBkColor(0xFFFFFF);
  emf.SelectNullBrush();
  emf.SelectSolidPen(0x000000, 1);
  for (size_t i = 0; i < polys.size(); ++i) {
    for (TPaintPoint& p : polys[i]) {
      p.X = p.X - minX + 100;
      p.Y = p.Y - minY + 100;
    }
    if (closed[i])
      emf.Polygon(polys[i]);
    else
      emf.Polyline(polys[i]);
  }
  const std::vector<uint8_t> bytes = emf.Finish();
  try {
    WriteWholeFile(FileName, bytes);
  } catch (const std::exception& e) {
    // A metafile that was not written must not look saved.
    throw Exception(std::string("Unable to close metafile (") + e.what() + ")");
  }
}
