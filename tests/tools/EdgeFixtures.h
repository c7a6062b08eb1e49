#pragma once
// Solids with a sharp rim for the edge components: a box remeshed as a grid
// of half-unit quads and a cylinder cut flat at the top (its top a disc of
// rings), each with its top rim as a closed chain of its own vertices; and
// the cross-checks that measure a selected band against the edge in numpy.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/SectionFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/PythonCheck.h"
#include "tools/SolidChecks.h"

namespace edgefix {

constexpr float kHalf = 5.0f;  // the box runs from -5 to 5
constexpr float kCylRadius = 5.0f, kCylHeight = 8.0f;

inline void MakeOutward(TSysModel& m) {
  if (solidfix::Volume(m) < 0) m.FlipNormals();
  m.RecalcNormals(nullptr, true, true);
}

// 20 x 20 quads a face.
inline void MakeBox(TSysModel& m) {
  offsetfix::MakeGridCube(m, 20, kHalf);
  MakeOutward(m);
}

// 17 rings up the side (0.5 apart), 8 rings across the top disc to its
// centre, 48 points a ring, a fan at the bottom.
inline void MakeCutCylinder(TSysModel& m) {
  constexpr int side = 17, disc = 8, around = 48;
  const TVector3f bottom{0, 0, 0}, top{0, 0, kCylHeight};
  sectionfix::MakeRingMesh(
      m, side + disc - 1, around,
      [&](int i, int j) {
        const double ph = 2 * std::numbers::pi * j / around;
        const double r = i < side ? kCylRadius : kCylRadius * (1.0 - double(i - side + 1) / disc);
        const double z = i < side ? kCylHeight * i / (side - 1) : kCylHeight;
        return TVector3f{float(r * std::cos(ph)), float(r * std::sin(ph)), float(z)};
      },
      &bottom, &top);
  MakeOutward(m);
}

// The vertices of M at height Z on the outer wall (the rim where the wall
// meets the top), in order round the z axis, as a closed chain.
inline std::unique_ptr<TSysEdgeVertexPtrList> TopRim(TSysModel& m, float Z, bool Box) {
  std::vector<TSysVertex*> rim;
  for (TSysVertex* v : m.Vertices) {
    if (std::fabs(v->Z - Z) > 1e-4f) continue;
    const bool wall =
        Box ? std::max(std::fabs(v->X), std::fabs(v->Y)) > kHalf - 1e-4f : std::hypot(v->X, v->Y) > kCylRadius - 1e-3f;
    if (wall) rim.push_back(v);
  }
  std::sort(rim.begin(), rim.end(),
            [](const TSysVertex* a, const TSysVertex* b) { return std::atan2(a->Y, a->X) < std::atan2(b->Y, b->X); });
  auto chain = std::make_unique<TSysEdgeVertexPtrList>();
  chain->SetCircular(true);
  for (TSysVertex* v : rim) chain->Add(v);
  return chain;
}

// Numbers for the numpy checks: a count and then the points.
inline void AppendPoints(std::vector<double>& out, const std::vector<TVector3f>& points) {
  out.push_back(double(points.size()));
  for (const TVector3f& p : points) out.insert(out.end(), {p.X, p.Y, p.Z});
}

// The polyline distance in numpy, for each listed facet the largest of its
// corners' distances: answers the largest over the selected facets and the
// smallest over their unselected side neighbours.
inline std::vector<double> BandDistances(TSysModel& m, const std::vector<TVector3f>& edge) {
  std::vector<TVector3f> selected, neighbours;
  for (TSysFacet* f : m.Facets) {
    if (!(f->Flags & 1u)) continue;
    for (TSysVertex* c : f->Vertex) selected.push_back(c->Position());
    for (TSysFacet* g : NeighboursOf(f))
      if (!(g->Flags & 1u))
        for (TSysVertex* c : g->Vertex) neighbours.push_back(c->Position());
  }
  std::vector<double> input;
  AppendPoints(input, edge);
  AppendPoints(input, selected);
  AppendPoints(input, neighbours);
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
def block():
    n = int(num())
    return np.array([[num(), num(), num()] for _ in range(n)]).reshape(-1, 3)
edge, sel, nb = block(), block(), block()
a, b = edge[:-1], edge[1:]
def dist(p):
    d = b - a
    t = np.clip(((p[:, None, :] - a[None]) * d[None]).sum(-1) / np.maximum((d * d).sum(-1), 1e-30)[None], 0, 1)
    q = a[None] + t[..., None] * d[None]
    return np.sqrt(((p[:, None, :] - q) ** 2).sum(-1)).min(1)
sd = dist(sel).reshape(-1, 3).max(1) if len(sel) else np.array([0.0])
nd = dist(nb).reshape(-1, 3).max(1) if len(nb) else np.array([1e9])
print(sd.max(), nd.min(), len(sel) // 3)
)";
  TTempDir dir;
  return testsupport::RunPythonNumbers(dir, script, input);
}

inline std::vector<TVector3f> Positions(const TSysEdgeVertexPtrList& chain) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : chain) p.push_back(v->Position());
  if (chain.Circular && chain.First) p.push_back(chain.First->Vertex->Position());
  return p;
}

}  // namespace edgefix
