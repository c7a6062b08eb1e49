#pragma once
// Scan-like meshes with planted needles and slivers for the local repair
// components, and their quality as numpy measures it.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "SmoothFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "support/PythonCheck.h"

namespace sliverfix {

// Needles: every Every-th facet's first edge split close to its first end,
// which leaves a facet with an angle of a degree or two opposite the short
// piece on each side of the edge.
inline void PlantNeedles(TSysModel& m, int every, float at = 0.03f) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<std::pair<TSysVertex*, TSysVertex*>> edges;
  int i = 0;
  for (TSysFacet* f : m.Facets)
    if (i++ % every == 0) edges.emplace_back(f->Vertex[0], f->Vertex[1]);
  for (auto [a, b] : edges) {
    if (!VerticesShareFacet(b, a)) continue;
    m.SplitEdge(a, b, VectorAdd3f(a->Position(), VectorScale3f(VectorSub3f(b->Position(), a->Position()), at)),
                /*UpdateNormals=*/false);
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Slivers: every Every-th facet split at a point just inside the midpoint of
// its first edge, which leaves a flat facet with an angle near 180 degrees.
inline void PlantSlivers(TSysModel& m, int every, int offset = 1) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> picks;
  int i = 0;
  for (TSysFacet* f : m.Facets)
    if (i++ % every == offset) picks.push_back(f);
  for (TSysFacet* f : picks) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    const TVector3f mid = VectorScale3f(VectorAdd3f(a, b), 0.5f);
    SplitFacetAtPoint(&m, f, VectorAdd3f(mid, VectorScale3f(VectorSub3f(c, mid), 0.02f)));
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// Needle pairs: for every Every-th facet F = (V, W, X), with G = (W, V, Y)
// across V-W, the edges W-X and W-Y are split close to W. F and G become
// (V, W, U) and (W, V, K), both a degree or two wide at V.
inline void PlantNeedlePairs(TSysModel& m, int every, float at = 0.05f) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> picks;
  int i = 0;
  for (TSysFacet* f : m.Facets)
    if (i++ % every == 0) picks.push_back(f);
  auto near = [&](TSysVertex* w, TSysVertex* x) {
    return VectorAdd3f(w->Position(), VectorScale3f(VectorSub3f(x->Position(), w->Position()), at));
  };
  for (TSysFacet* f : picks) {
    TSysVertex *v = f->Vertex[0], *w = f->Vertex[1], *x = f->Vertex[2];
    const auto* across = FindNeighbourFacet(f, v, w);
    if (across == nullptr) continue;
    TSysFacet* g = across->Facet;
    TSysVertex* y = g->Vertex[(g->IndexOfVertex(v) + 1) % 3];
    // Pairs planted before may have moved these corners away.
    if (y == w || !VerticesShareFacet(x, w) || !VerticesShareFacet(y, w)) continue;
    m.SplitEdge(w, x, near(w, x), /*UpdateNormals=*/false);
    m.SplitEdge(w, y, near(w, y), /*UpdateNormals=*/false);
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// A bumpy sphere (closed) with both kinds planted.
inline void MakeNeedledSphere(TSysModel& m, int levels = 3) {
  meshopsfix::MakeBumpySphere(m, levels);
  PlantNeedles(m, 9);
  PlantSlivers(m, 11);
}

// A scan-like closed mesh: a torus laid out as a grid of squares split in
// two, as a range scan triangulates its rows, with a little noise and both
// kinds planted. Its facets are right-angled, so its mean quality is lower
// than that of the sphere.
inline void MakeNeedledTorus(TSysModel& m) {
  smoothfix::MakeTorus(m, 60, 24, 10.0f, 3.5f);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> jitter(-0.02f, 0.02f);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {jitter(rng), jitter(rng), jitter(rng)}));
  PlantNeedles(m, 9);
  PlantSlivers(m, 11);
}

// The bumpy sphere with its cap above z = Cut cut off and the hole closed
// by a fan from one rim vertex, as a quick hole filler leaves it: long thin
// facets meet at the fan's apex.
inline void MakeFanClosedSphere(TSysModel& m, float cut = 6.0f) {
  meshopsfix::MakeBumpySphere(m, 3);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> cap;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > cut && f->Vertex[1]->Z > cut && f->Vertex[2]->Z > cut) cap.push_back(f);
  for (TSysFacet* f : cap) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
  std::map<std::pair<TSysVertex*, TSysVertex*>, int> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++sides[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  std::map<TSysVertex*, TSysVertex*> next;
  for (const auto& [side, count] : sides)
    if (!sides.count({side.second, side.first})) next[side.first] = side.second;
  ASSERT_FALSE(next.empty());
  // The fan's apex is picked by position, not by address: the map's order
  // follows the heap, so the mesh would change with what ran before.
  TSysVertex* apex = next.begin()->first;
  for (const auto& [v, to] : next) {
    const TVector3f p = v->Position(), a = apex->Position();
    if (std::tie(p.X, p.Y, p.Z) < std::tie(a.X, a.Y, a.Z)) apex = v;
  }
  std::vector<TSysVertex*> rim{apex};
  for (TSysVertex* v = next[rim[0]]; v != rim[0] && rim.size() <= next.size(); v = next[v]) rim.push_back(v);
  ASSERT_EQ(rim.size(), next.size()) << "one rim";
  for (size_t i = 1; i + 1 < rim.size(); ++i) m.AddFacet(rim[0], rim[i + 1], rim[i]);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

struct TQuality {
  double MinAngle = 0;     // degrees
  double MeanQuality = 0;  // 4 sqrt(3) area / sum of squared sides
};

// The smallest corner angle and the mean facet quality, from numpy.
inline TQuality NumpyQuality(TSysModel& m) {
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
nv, nt = int(num()), int(num())
a = np.array(data[2:])
V = a[:3 * nv].reshape(-1, 3)
T = a[3 * nv:3 * nv + 3 * nt].reshape(-1, 3).astype(int)
P = V[T]
def angle(i, j, k):
    u = P[:, j] - P[:, i]
    w = P[:, k] - P[:, i]
    c = (u * w).sum(1) / np.linalg.norm(u, axis=1) / np.linalg.norm(w, axis=1)
    return np.degrees(np.arccos(np.clip(c, -1, 1)))
ang = np.stack([angle(0, 1, 2), angle(1, 2, 0), angle(2, 0, 1)])
area = 0.5 * np.linalg.norm(np.cross(P[:, 1] - P[:, 0], P[:, 2] - P[:, 0]), axis=1)
sides = ((P[:, 1] - P[:, 0]) ** 2).sum(1) + ((P[:, 2] - P[:, 1]) ** 2).sum(1) + ((P[:, 0] - P[:, 2]) ** 2).sum(1)
print(repr(float(ang.min())), repr(float((4 * np.sqrt(3) * area / sides).mean())))
)";
  const std::vector<double> r = testsupport::RunPythonNumbers(dir, script, smoothfix::MeshNumbers(m));
  TQuality q;
  if (r.size() == 2) q = {r[0], r[1]};
  return q;
}

}  // namespace sliverfix

namespace sliverfix {

// The corners of every facet in list order, as positions: two meshes with
// equal snapshots are the same mesh.
inline std::vector<float> Snapshot(TSysModel& m) {
  std::vector<float> s;
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) s.insert(s.end(), {v->X, v->Y, v->Z});
  return s;
}

// Expects the result to be manifold to Open3D and, where the input was
// closed, closed to us and to admesh.
inline void ExpectSoundResult(TSysModel& input, TSysModel& result) {
  meshopsfix::ExpectOpen3dManifold(result);
  if (IsModelClosed(&input)) {
    EXPECT_TRUE(IsModelClosed(&result));
    meshopsfix::ExpectAdmeshClosed(result);
  }
}

// Expects both numpy measures to have risen.
inline void ExpectBetter(TSysModel& input, TSysModel& result) {
  const TQuality before = NumpyQuality(input), after = NumpyQuality(result);
  EXPECT_GT(after.MinAngle, before.MinAngle);
  EXPECT_GT(after.MeanQuality, before.MeanQuality);
}

}  // namespace sliverfix
