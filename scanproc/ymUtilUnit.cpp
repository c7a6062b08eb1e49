/*
 * Fills an evenly spaced sample table, reads angles from such a table of the arc cosine, and
 * separately recomputes facet normals.
 */
#include "scanproc/ymUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

TymLookupTable::TymLookupTable(int32_t Count, const std::function<double(double)>& Function, double Max, double Min)
    : min_(Min) {
  if (Count < 1 || Min > Max) throw Exception("Input parameter error.");
  step_ = (Max - Min) / Count;
  table_.resize(static_cast<size_t>(Count) + 2);
  for (int32_t i = 0; i <= Count; ++i) table_[static_cast<size_t>(i)] = Function(Min + step_ * i);
  // With Count 4 over [0, 1] the step is 0.25, and Lookup(1) lands on entry 4 but also reads entry
  // 5.
  table_.back() = table_[static_cast<size_t>(Count)];
}

double TableAngle(const TymLookupTable& ArcCos, double D) {
  D = std::clamp(D, -1.0, 1.0);
  // The table covers only [0, 1], so a negative D uses acos(-x) = pi - acos(x): -0.5 gives pi -
  // acos(0.5), about 2.094.
  return D >= 0 ? ArcCos.Lookup(D) : std::numbers::pi - ArcCos.Lookup(-D);
}

void FacetNormal3d(TSysFacet* Facet) {
  const TVector3d c0 = Vector3fTo3d(Facet->Vertex[0]->Position());
  const TVector3d n = VectorCross3d(VectorSub3d(Vector3fTo3d(Facet->Vertex[1]->Position()), c0),
                                    VectorSub3d(Vector3fTo3d(Facet->Vertex[2]->Position()), c0));
  const double len = std::sqrt(VectorDot3d(n, n));
  // The length is twice the facet's area, so collapsed facets leave here before the division.
  if (len <= 1e-8) return;
  Facet->Normal = {static_cast<float>(n.X / len), static_cast<float>(n.Y / len), static_cast<float>(n.Z / len)};
}
