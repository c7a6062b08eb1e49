#pragma once
// Meshes with planted defects and checks for the clean-up tests.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace cleanfix {

struct TPassResult {
  bool Result;
  int32_t Found, Removed;
};

// The corner positions of every facet in list order and the vertex count:
// equal snapshots mean an unchanged mesh.
struct TSnapshot {
  int32_t Vertices = 0;
  std::vector<std::array<float, 9>> Facets;
  bool operator==(const TSnapshot&) const = default;
};

inline TSnapshot Snap(TSysModel& m) {
  TSnapshot s;
  s.Vertices = m.Vertices.Count;
  for (TSysFacet* f : m.Facets) {
    std::array<float, 9> c{};
    for (int i = 0; i < 3; ++i) {
      c[3 * i] = f->Vertex[i]->X;
      c[3 * i + 1] = f->Vertex[i]->Y;
      c[3 * i + 2] = f->Vertex[i]->Z;
    }
    s.Facets.push_back(c);
  }
  return s;
}

// The number of facets on each side, keyed by its two vertices.
inline std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> SideUse(TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> use;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* a = f->Vertex[k];
      const TSysVertex* b = f->Vertex[(k + 1) % 3];
      ++use[std::minmax(a, b)];
    }
  return use;
}

// Sides run by two facets in the same direction.
inline int DisagreeingSides(TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> directed;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++directed[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  int n = 0;
  for (auto& [side, count] : directed)
    if (count > 1) ++n;
  return n;
}

// Every side has exactly two facets, run in opposite directions.
inline bool ClosedAndConsistent(TSysModel& m) {
  for (auto& [side, count] : SideUse(m))
    if (count != 2) return false;
  return DisagreeingSides(m) == 0;
}

// Turns a facet over as a file with a wrong winding would bring it: its
// normals agree with its corners.
inline void Reverse(TSysFacet* f) { f->Flip(); }

// Two facets over the side A-B, A at the origin and B at (Length, 0, 0):
// (A, B, T) with T at Height above the middle of A-B and, unless Open,
// (B, A, U) with U at Depth below it.
struct TSideQuad {
  TSideQuad(TSysModel& m, float height, bool open = false, float length = 2, float depth = 1) {
    a = m.AddVertex({0, 0, 0});
    b = m.AddVertex({length, 0, 0});
    t = m.AddVertex({length / 2, height, 0});
    f = m.AddFacet(a, b, t);
    if (!open) {
      u = m.AddVertex({length / 2, -depth, 0});
      g = m.AddFacet(b, a, u);
    }
  }
  TSysVertex *a, *b, *t, *u = nullptr;
  TSysFacet *f, *g = nullptr;
};

// A closed tetrahedron of Apex over the base P, Q, R: the three facets at
// the apex first, the base last (returned).
inline TSysFacet* AddTetrahedron(TSysModel& m, TSysVertex* apex, TSysVertex* p, TSysVertex* q, TSysVertex* r) {
  m.AddFacet(apex, q, p);
  m.AddFacet(apex, r, q);
  m.AddFacet(apex, p, r);
  return m.AddFacet(p, q, r);
}

// A linked sphere (162 vertices, 320 facets, sides about 0.3 long).
inline void MakeLinkedSphere(TSysModel& m) {
  meshfix::MakeSphere(m, 2);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
}

}  // namespace cleanfix
