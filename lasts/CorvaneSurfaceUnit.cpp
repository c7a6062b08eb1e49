// The Corvane cloud's surface function, its mesh and its triangulation.

#include "lasts/CorvaneSurfaceUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niSurfaceUnit.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

void TniCorvaneSurfaceFunction::LoadFromPointCloud(const TSysModel& Model) {
  std::vector<TVector3f> pts;
  for (TSysVertex* v : Model.Vertices) pts.push_back(v->Position());
  if (pts.empty()) throw Exception("Invalid Corvane point cloud.");
  // The first run alone sets the slice length; later slices are checked by count, not by their X.
  // With X values 0, 0, 0, 5, 5, 5 the run is 3, 6 divides by 3, and two slices result.
  size_t perSlice = 1;
  while (perSlice < pts.size() && pts[perSlice].X == pts[0].X) ++perSlice;
  if (pts.size() % perSlice != 0) throw Exception("Invalid Corvane point cloud. Some slices are not complete");
  PointsPerSlice = int32_t(perSlice);
  SliceCount = int32_t(pts.size() / perSlice);
  Rows.assign(size_t(SliceCount) + 1, {});
  for (size_t i = 0; i < size_t(SliceCount); ++i) {
    std::vector<TVector3f>& row = Rows[i];
    row.assign(pts.begin() + std::ptrdiff_t(i * perSlice), pts.begin() + std::ptrdiff_t((i + 1) * perSlice));
    // At S = 1 Evaluate has k = PointsPerSlice and also reads k + 1, so a row needs both repeats:
    // the first closes the slice, the second keeps that read inside the row.
    row.push_back(row.front());
    row.push_back(row.front());
  }
  // At T = 1 Evaluate reads the row after the last slice; this copy supplies it.
  Rows.back() = Rows[size_t(SliceCount) - 1];
}

TVector3f TniCorvaneSurfaceFunction::Evaluate(float S, float T) const {
  if (Rows.empty() || SliceCount < 1 || PointsPerSlice < 1) return {0, 0, 0};
  S = std::clamp(S, 0.0f, 1.0f);
  T = std::clamp(T, 0.0f, 1.0f);
  // With 3 slices of 4 points, S = 0.625 and T = 0.25 give r = 0.5 and q = 2.5. So i = 0, k = 2,
  // both fractions are 0.5, and the points 2 and 3 of the first two slices count a quarter each.
  const float r = float(SliceCount - 1) * T, q = float(PointsPerSlice) * S;
  // The clamps keep a rounding at S or T = 1 on the grid.
  const int32_t i = std::min(int32_t(r), SliceCount - 1), k = std::min(int32_t(q), PointsPerSlice);
  const float fr = r - float(i), fc = q - float(k);
  const std::vector<TVector3f>&a = Rows[size_t(i)], &b = Rows[size_t(i) + 1];
  const float w00 = (1 - fr) * (1 - fc), w01 = (1 - fr) * fc, w10 = fr * (1 - fc), w11 = fr * fc;
  TVector3f p = VectorScale3f(a[size_t(k)], w00);
  p = VectorAdd3f(p, VectorScale3f(a[size_t(k) + 1], w01));
  p = VectorAdd3f(p, VectorScale3f(b[size_t(k)], w10));
  return VectorAdd3f(p, VectorScale3f(b[size_t(k) + 1], w11));
}

namespace {

// The surface closed round S: four squares side by side in S, the last
// one's far edge linked to the first one's near edge and sharing its
// corners, so that refinement on either side of the seam shares the seam's
// vertices; T stays open.
void TessellateClosedInS(TSysModel& Model, const TSurfaceEvalMethod& Eval, float Tol) {
  constexpr int32_t kStrips = 4;
  Model.Clear();
  TSysVertex* bottom[kStrips];
  TSysVertex* top[kStrips];
  for (int32_t k = 0; k < kStrips; ++k) {
    TVector3f p;
    Eval(p, float(k) / kStrips, 0);
    bottom[k] = Model.AddVertex(p);
    Eval(p, float(k) / kStrips, 1);
    top[k] = Model.AddVertex(p);
  }
  std::unique_ptr<TniSubdividedSquare> squares[kStrips];
  for (int32_t k = 0; k < kStrips; ++k) {
    // The last square takes the first one's corners but keeps S up to 1, where Evaluate gives the
    // same points as at S = 0.
    const int32_t n = (k + 1) % kStrips;
    squares[k] = std::make_unique<TniSubdividedSquare>(bottom[k], bottom[n], top[n], top[k], float(k) / kStrips,
                                                       float(k + 1) / kStrips, 0.0f, 1.0f);
  }
  // The links have to stand before the first Refine, and the squares are triangulated after all
  // are refined, since refining one may still add vertices to an edge its neighbour shares.
  for (int32_t k = 0; k < kStrips; ++k) squares[k]->SetNeighbour(1, squares[(k + 1) % kStrips].get());
  int32_t made = kStrips;
  for (auto& s : squares) s->Refine(&Model, Tol, Eval, 0, made, kDefaultMaxSquares);
  for (auto& s : squares) s->Triangulate(&Model);
}

}  // namespace

void BuildCorvaneSurface(const TSysModel& PointCloud, TSysModel& Output, float Tolerance) {
  TniCorvaneSurfaceFunction f;
  f.LoadFromPointCloud(PointCloud);
  TSysModel mesh;
  TessellateClosedInS(
      mesh, [&f](TVector3f& P, float S, float T) { P = f.Evaluate(S, T); }, Tolerance);
  mesh.RecalcNormals(nullptr, true, true);
  // The cloud has been read by now, so Output may be the same model as PointCloud.
  Output.Assign(mesh);
}

int32_t TriangulateCorvaneCloud(TSysModel& PointCloud, TGauge* Gauge) {
  TSysModel copy;
  // The triangulation reads its vertices from this copy while it writes into PointCloud; the copy
  // also holds the splines that are put back at the end, whatever the result.
  copy.Assign(PointCloud);
  TwyTriangulateComponentA tri;
  tri.IVertexList = &copy.Vertices;
  tri.OModel = &PointCloud;
  tri.ProgressGauge = Gauge;
  tri.NeighbourRadius = 1.1f;
  tri.PenaltyDistMax = 4.5f;
  tri.MaxDistToVertex = 1.1f;
  tri.PlanarFactor = 20.0f;
  tri.StartDirection = {0, 1, 1};
  tri.UseScanNormals = false;
  tri.UsePointQuality = false;
  tri.UseStartPoint = false;
  tri.StartAtDensestPoint = false;
  const int32_t result = tri.Execute();
  PointCloud.Splines->Assign(*copy.Splines, /*CopyModels=*/true);
  return result;
}
