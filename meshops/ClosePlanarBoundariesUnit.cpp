/*
 * Finds the boundary loops of a mesh, keeps those that are flat and runs the hole-closing
 * component once for each. FlatLoop measures a loop's centre, normal and mean edge length, which
 * become the plane point, the plane normal and the edge limit of the closing run. The links are
 * rebuilt before each run, since the run before may have added facets, and once more at the end.
 */
#include "meshops/ClosePlanarBoundariesUnit.h"

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr double kPlanarTolerance = 1e-5;

struct TFlatLoop {
  TVector3f Centre;
  // Along the loop's own turning sense (Newell's normal of its points).
  TVector3f Normal;
  float MeanEdge;
};

// The loop's plane when every point lies within the tolerance of it.
bool FlatLoop(const TSysEdgeVertexPtrList& Loop, TFlatLoop& Flat) {
  std::vector<TVector3d> p;
  for (TSysVertex* v : Loop) p.push_back(Vector3fTo3d(v->Position()));
  if (p.size() < 3) return false;
  TVector3d c{}, n{};
  double edges = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const TVector3d& a = p[i];
    const TVector3d& b = p[(i + 1) % p.size()];
    c = VectorAdd3d(c, a);
    n.X += (a.Y - b.Y) * (a.Z + b.Z);
    n.Y += (a.Z - b.Z) * (a.X + b.X);
    n.Z += (a.X - b.X) * (a.Y + b.Y);
    edges += VectorDistance3d(a, b);
  }
  c = VectorScale3d(c, 1.0 / static_cast<double>(p.size()));
  const double len = VectorLength3d(n);
  // The sum's length is twice the loop's area, 2 for a unit square, so points on one line are
  // rejected before the division.
  if (!(len > 1e-20)) return false;
  n = VectorScale3d(n, 1.0 / len);
  for (const TVector3d& a : p)
    if (std::fabs(VectorDot3d(VectorSub3d(a, c), n)) > kPlanarTolerance) return false;
  Flat = {Vector3dTo3f(c), Vector3dTo3f(n), static_cast<float>(edges / static_cast<double>(p.size()))};
  return true;
}

}  // namespace

int32_t ClosePlanarBoundaries(TSysModel* Model) {
  if (Model == nullptr) return 0;
  Model->BuildVertexFacetLinks(true);
  Model->FindBoundaries();
  // Measurements are copied for all loops first, so closing one hole cannot disturb the boundary
  // list being walked.
  std::vector<TFlatLoop> loops;
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
    TFlatLoop flat{};
    if (FlatLoop(*loop, flat)) loops.push_back(flat);
  }
  int32_t closed = 0;
  for (const TFlatLoop& flat : loops) {
    TkuClosePlanarHoleComponentA close;
    close.IModel = nullptr;
    close.OModel = Model;
    close.ProgressGauge = nullptr;
    close.PlanePoint = flat.Centre;
    // A rim that runs with its facets turns against the cap that closes it.
    close.PlaneNormal = VectorNegate3f(flat.Normal);
    close.EdgeLengthStatistics = elsConstantValues;
    close.MaxEgdeLength = flat.MeanEdge > 0 ? flat.MeanEdge : 1.0f;
    close.DontRaiseException = true;
    Model->BuildVertexFacetLinks(true);
    if (close.Execute() == 0) ++closed;
  }
  Model->BuildVertexFacetLinks(true);
  return closed;
}
