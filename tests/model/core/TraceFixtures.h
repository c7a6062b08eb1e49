#pragma once
// Meshes that splines are traced and cut on: flat squares (with a hole for
// an open border inside), balls and a scan-like closed body, and the check
// that a trace's records form one path.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/puUtilUnit.h"

namespace tracefix {

// A flat square of N x N quads in z = 0 from (0, 0) to (Size, Size); with
// Hole the quads of the middle third are left out.
inline void MakeSquare(TSysModel& m, int n, float size, bool hole = false) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) v.push_back(m.AddVertex({size * i / n, size * j / n, 0}));
  auto at = [&](int i, int j) { return v[j * (n + 1) + i]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      if (hole && i >= n / 3 && i < n - n / 3 && j >= n / 3 && j < n - n / 3) continue;
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

inline void MakeBall(TSysModel& m, int levels = 3) {
  meshfix::MakeSphere(m, levels);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// A closed body like a scanned impression: a sphere stretched into an egg,
// its surface rippled and its vertices shifted unevenly along the surface,
// so that facets differ in size and shape.
inline void MakeScanLikeBody(TSysModel& m) {
  meshfix::MakeSphere(m, 4);
  uint32_t seed = 12345;
  auto rnd = [&]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
  };
  for (TSysVertex* v : m.Vertices) {
    TVector3f p = v->Position();
    p = VectorAdd3f(p, {0.02f * rnd(), 0.02f * rnd(), 0.02f * rnd()});
    const float ripple = 1.0f + 0.05f * std::sin(5 * p.X) * std::cos(4 * p.Y) + 0.03f * std::sin(7 * p.Z);
    p = VectorScale3f(VectorNormalize3f(p), ripple);
    v->SetPosition({p.X * 1.4f, p.Y, p.Z * 0.8f});
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

inline TpuFacetIntersectList* Records(const TSysFacet* f) { return FacetIntersections(f); }

// Every record lies in its facet with its sides where it says, and in path
// order each record that leaves by a side is followed by one that starts at
// its exit point on the facet across that side.
inline void ExpectChained(const std::vector<TpuFacetIntersect*>& order) {
  for (size_t i = 0; i < order.size(); ++i) {
    const TpuFacetIntersect* r = order[i];
    SCOPED_TRACE(testing::Message() << "record " << i);
    const TSysFacet* f = r->FacetA;
    ASSERT_NE(f, nullptr);
    for (int end = 0; end < 2; ++end) {
      const int side = end == 0 ? r->StartEdge : r->EndEdge;
      if (side < 0) continue;
      EXPECT_TRUE(PointOnSegmentTol(r->GetEndPoint(end), f->Vertex[side]->Position(),
                                    f->Vertex[(side + 1) % 3]->Position(), 1e-5f))
          << "end " << end << " on side " << side;
    }
    if (r->EndEdge < 0 || i + 1 == order.size()) continue;
    const TpuFacetIntersect* next = order[i + 1];
    EXPECT_EQ(next->FacetA, r->NeighbourFacet(1)) << "goes on across the exit side";
    EXPECT_LT(VectorDistance3d(next->StartPoint, r->EndPoint), 1e-9);
    EXPECT_GE(next->StartEdge, 0);
  }
}

// All records of the path's lists.
inline std::vector<TpuFacetIntersect*> AllRecords(const TList& path) {
  std::vector<TpuFacetIntersect*> all;
  for (int32_t i = 0; i < path.Count(); ++i) {
    auto* list = static_cast<TpuFacetIntersectList*>(path.Get(i));
    for (int32_t k = 0; k < list->Count(); ++k) all.push_back(list->GetItem(k));
  }
  return all;
}

// The records put back into path order from the first record of the first
// list: each next one starts where the last ended, on the facet across its
// exit side (or on the same facet after a stretch that ends at a sample).
inline std::vector<TpuFacetIntersect*> PathOrder(const TList& path) {
  std::vector<TpuFacetIntersect*> left = AllRecords(path), order;
  if (left.empty()) return order;
  order.push_back(left.front());
  left.erase(left.begin());
  while (!left.empty()) {
    const TpuFacetIntersect* r = order.back();
    const TSysFacet* want = r->EndEdge >= 0 ? r->NeighbourFacet(1) : r->FacetA;
    auto it = left.begin();
    for (; it != left.end(); ++it)
      if ((*it)->FacetA == want && VectorDistance3d((*it)->StartPoint, r->EndPoint) < 1e-9) break;
    if (it == left.end()) break;
    order.push_back(*it);
    left.erase(it);
  }
  return order;
}

// Directed sides without a reverse (the border), sides used twice in one
// direction, and the loops the border forms.
struct TBorder {
  int Open = 0;
  int Doubled = 0;
  int Loops = 0;
};

inline TBorder BorderOf(const TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++sides[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  TBorder b;
  std::map<const TSysVertex*, const TSysVertex*> next;
  for (auto& [side, n] : sides) {
    if (n > 1) ++b.Doubled;
    if (!sides.count({side.second, side.first})) {
      ++b.Open;
      next[side.first] = side.second;
    }
  }
  std::set<const TSysVertex*> seen;
  for (auto& [from, to] : next) {
    if (seen.count(from)) continue;
    ++b.Loops;
    for (const TSysVertex* v = from; v && !seen.count(v);) {
      seen.insert(v);
      auto it = next.find(v);
      v = it == next.end() ? nullptr : it->second;
    }
  }
  return b;
}

}  // namespace tracefix
