#pragma once
// Scan-like meshes for the mesh operations and the checks their results must
// pass: our own link consistency, Open3D's manifold tests, admesh's closed
// verdict and the orientation against the input surface.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Gauge.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace meshopsfix {

// An icosphere of radius about Radius with bumps and a little jitter, like a
// scanned impression; closed.
inline void MakeBumpySphere(TSysModel& m, int levels, float radius = 10.0f) {
  meshfix::MakeSphere(m, levels);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> jitter(-0.003f, 0.003f);
  for (TSysVertex* v : m.Vertices) {
    const TVector3f p = v->Position();
    const float r =
        radius * (1 + 0.08f * std::sin(5 * p.X) * std::cos(4 * p.Y) + 0.03f * std::sin(11 * p.Z) + jitter(rng));
    v->SetPosition(VectorScale3f(p, r));
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

// The part of a bumpy sphere below the plane z = Cut: an open cap with one
// rim.
inline void MakeBumpyCap(TSysModel& m, int levels, float cut = 3.0f) {
  MakeBumpySphere(m, levels);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > cut || f->Vertex[1]->Z > cut || f->Vertex[2]->Z > cut)
      m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

// Runs the component from Input into Out with a gauge and expects success
// with the gauge at its end.
inline void ExpectRunsToTheEnd(TOperationComponent& c, TSysModel& input, TSysModel& out) {
  c.IModel = &input;
  c.OModel = &out;
  TGauge gauge;
  c.ProgressGauge = &gauge;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 100);
  c.ProgressGauge = nullptr;
}

// A gauge that cancels, with Message, once the work passes a position.
class TCancellingGauge : public TGauge {
 public:
  explicit TCancellingGauge(int32_t At, std::string Message = "Operation aborted")
      : at_(At), message_(std::move(Message)) {}
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    if (value >= at_) throw EAbort(message_);
  }

 private:
  int32_t at_;
  std::string message_;
};

// Positions as exact triples, for "this vertex is still there" checks.
using TPositionSet = std::set<std::array<float, 3>>;
inline std::array<float, 3> Key(const TSysVertex* v) { return {v->X, v->Y, v->Z}; }

// The positions of the vertices on a one-facet side.
inline TPositionSet RimPositions(TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++sides[std::minmax<const TSysVertex*>(f->Vertex[k], f->Vertex[(k + 1) % 3])];
  TPositionSet rim;
  for (auto& [side, n] : sides)
    if (n == 1) rim.insert(Key(side.first)), rim.insert(Key(side.second));
  return rim;
}

inline void WriteObj(TSysModel& m, const std::string& file) {
  std::ofstream out(file);
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index[v] = static_cast<int>(index.size()) + 1;
    out << "v " << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
  }
  for (TSysFacet* f : m.Facets)
    out << "f " << index[f->Vertex[0]] << ' ' << index[f->Vertex[1]] << ' ' << index[f->Vertex[2]] << '\n';
}

inline bool HaveOpen3d() {
  static const bool have = !testsupport::RunCommand("/usr/bin/python3 -c 'import open3d' && echo yes").empty();
  return have;
}

struct TOpen3dVerdict {
  int EdgeManifold = -1, VertexManifold = -1, Triangles = -1;
};

// Open3D's edge-manifold (rims allowed) and vertex-manifold tests.
inline TOpen3dVerdict Open3dVerdict(TSysModel& m) {
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print(int(m.is_edge_manifold(allow_boundary_edges=True)), int(m.is_vertex_manifold()), "
                           "len(m.triangles))\n";
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  TOpen3dVerdict v;
  answer >> v.EdgeManifold >> v.VertexManifold >> v.Triangles;
  return v;
}

// Expects Open3D to find the mesh edge- and vertex-manifold; nothing
// without Debian's python3-open3d.
inline void ExpectOpen3dManifold(TSysModel& m, const std::string& what = "") {
  if (!HaveOpen3d()) return;
  const TOpen3dVerdict v = Open3dVerdict(m);
  EXPECT_EQ(v.Triangles, m.Facets.Count) << what;
  EXPECT_EQ(v.EdgeManifold, 1) << what;
  EXPECT_EQ(v.VertexManifold, 1) << what;
}

// Open3D's watertightness verdict; true without Debian's python3-open3d.
inline bool Open3dWatertight(TSysModel& m) {
  if (!HaveOpen3d()) return true;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "print(int(open3d.io.read_triangle_mesh(sys.argv[1]).is_watertight()))\n";
  return testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'") == "1\n";
}

// Admesh's report on the mesh saved as binary STL; empty without admesh.
inline std::string AdmeshReport(TSysModel& m) {
  if (!testsupport::HaveTool("admesh")) return {};
  TTempDir dir;
  const std::string stl = dir.File("mesh.stl");
  m.SaveToSTLFile(stl, nullptr);
  return testsupport::RunCommand("admesh '" + stl + "'");
}

// Expects admesh to find the mesh closed and consistently wound: nothing to
// connect, fill or turn.
inline void ExpectAdmeshClosed(TSysModel& m) {
  const std::string r = AdmeshReport(m);
  if (r.empty()) return;
  ASSERT_EQ(testsupport::AdmeshFigure(r, "Number of facets", false), m.Facets.Count) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 1) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Total disconnected facets", true), 0) << r;
}

// The genus of a closed mesh of one piece from its Euler characteristic
// V - E + F, counting the vertices that facets use.
inline int ClosedGenus(TSysModel& m) {
  std::set<const TSysVertex*> used;
  for (TSysFacet* f : m.Facets) used.insert(f->Vertex, f->Vertex + 3);
  const int euler = int(used.size()) - m.Facets.Count / 2;
  return (2 - euler) / 2;
}

// Expects the mesh closed three ways: no boundary loop of our own tracing,
// admesh's report and Open3D's watertightness.
inline void ExpectClosedEverywhere(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  EXPECT_EQ(m.Boundaries.Count, 0);
  m.Boundaries.Clear();
  ExpectAdmeshClosed(m);
  EXPECT_TRUE(Open3dWatertight(m));
}

// The facets of Result whose normal points against the normal of the facet
// of Input nearest to their centroid.
inline int CountTurnedFacets(TSysModel& input, TSysModel& result) {
  TSearch3D search;
  search.BuildForFacets(input, /*SelectedOnly=*/false, nullptr, 0, 100);
  int turned = 0;
  for (TSysFacet* f : result.Facets) {
    TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    TSysFacet* near = nullptr;
    search.FindClosestFacet(c, 20, near);
    TVector3f n;
    CalcFacetNormalPrecise(f, n);
    if (!near || VectorDot3f(n, near->Normal) <= 0) ++turned;
  }
  return turned;
}

// Every side runs once each way: closed, and every facet wound like its
// neighbours.
inline bool ClosedAndWoundAlike(const TSysModel& m) {
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int> sides;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k) ++sides[{f->Vertex[k], f->Vertex[(k + 1) % 3]}];
  for (const auto& [side, count] : sides) {
    const auto back = sides.find({side.second, side.first});
    if (count != 1 || back == sides.end() || back->second != 1) return false;
  }
  return true;
}

}  // namespace meshopsfix
