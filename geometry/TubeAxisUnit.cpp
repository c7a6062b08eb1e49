/*
 * Measures tube-like mesh parts in two unrelated ways: a breadth-first walk over facet neighbours
 * that keeps the highest vertex above a plane, and a principal-axis fit whose ends come from
 * projecting the points onto the axis. The walk keeps its visited set locally, so it needs no
 * marks on the mesh. The fit works on temporary vertices of its own.
 */
#include "geometry/TubeAxisUnit.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "geometry/lyPCAUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/PointerList.h"

TSysVertex* FindExtremeVertex(TSysModel& Model, const TVector3f& Point, const TVector3f& Direction) {
  TSysVertex* start = nullptr;
  float nearest = 0;
  for (TSysVertex* v : Model.Vertices) {
    const float d = VectorDistance3f(v->Position(), Point);
    if (!start || d < nearest) {
      start = v;
      nearest = d;
    }
  }
  if (!start) return nullptr;
  const auto height = [&](const TSysVertex* v) { return VectorDot3f(VectorSub3f(v->Position(), Point), Direction); };
  // The start enters without the height test, so a nearest vertex on or behind the plane can still
  // lead to neighbours in front of it.
  std::unordered_set<const TSysVertex*> seen{start};
  std::vector<TSysVertex*> queue{start};
  TSysVertex* best = nullptr;
  float top = 0;
  for (size_t i = 0; i < queue.size(); ++i) {
    TSysVertex* v = queue[i];
    const float h = height(v);
    if (h > 0 && (!best || h > top)) {
      best = v;
      top = h;
    }
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* w : f->Vertex)
        if (!seen.contains(w) && height(w) > 0) {
          seen.insert(w);
          queue.push_back(w);
        }
  }
  return best;
}

void FitAxisSegment(const std::vector<TVector3f>& Points, TVector3f& End1, TVector3f& End2) {
  End1 = End2 = {0, 0, 0};
  if (Points.empty()) return;
  std::vector<std::unique_ptr<TSysVertex>> own;
  TList list;
  for (const TVector3f& p : Points) {
    own.push_back(std::make_unique<TSysVertex>(p));
    list.Add(own.back().get());
  }
  TVector3f centre{}, axis{1, 0, 0}, a2{}, a3{};
  float e1 = 0, e2 = 0, e3 = 0;
  CalcPCAOfPointsDouble(list, centre, e1, e2, e3, axis, a2, a3);
  // Both begin at 0, the centroid's own projection, so the segment contains the centroid even
  // after rounding: projections -2, 1 and 1 give lo -2 and hi 1.
  float lo = 0, hi = 0;
  for (const TVector3f& p : Points) {
    const float t = VectorDot3f(VectorSub3f(p, centre), axis);
    lo = std::min(lo, t);
    hi = std::max(hi, t);
  }
  End1 = VectorAdd3f(centre, VectorScale3f(axis, hi));
  End2 = VectorAdd3f(centre, VectorScale3f(axis, lo));
}
