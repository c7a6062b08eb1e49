// Scan-like clouds triangulated with the settings the offset pipelines use
// (radii of four point spacings) into closed meshes of the surface's genus,
// checked by outside tools: Open3D's manifold and orientability tests and
// its distances for the Hausdorff distance to the sampled surface (Debian's
// python3-open3d), and CGAL's self-intersection test (the
// cgal_surface_check tool).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "TriangulateFixtures.h"
#include "meshops/wyTriangulateComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Prints: edge-manifold (rims allowed), vertex-manifold, orientable, then
// the largest distance from the mesh to the true surface (over samples of
// the mesh against the dense surface samples) and from the surface samples
// to the mesh.
constexpr const char* kTriangulateInteropOpen3dCheck = R"(
import sys, numpy, open3d
m = open3d.io.read_triangle_mesh(sys.argv[1])
truth = numpy.fromfile(sys.argv[2], dtype=numpy.float32).reshape(-1, 3).astype(numpy.float64)
print(int(m.is_edge_manifold(allow_boundary_edges=True)), int(m.is_vertex_manifold()), int(m.is_orientable()))
samples = m.sample_points_uniformly(number_of_points=4 * len(m.triangles))
surface = open3d.geometry.PointCloud(open3d.utility.Vector3dVector(truth))
out = numpy.asarray(samples.compute_point_cloud_distance(surface)).max()
scene = open3d.t.geometry.RaycastingScene()
scene.add_triangles(open3d.t.geometry.TriangleMesh.from_legacy(m))
back = scene.compute_distance(open3d.core.Tensor(truth.astype(numpy.float32))).numpy().max()
print(out, back)
)";

struct TCloud {
  const char* Name;
  // The points with their scan directions, and the spacing they have.
  std::function<float(TSysVertexList&)> Make;
  // Dense samples of the true surface.
  std::function<std::vector<TVector3f>()> Truth;
  // The outward direction of the true surface near a point.
  std::function<TVector3f(const TVector3f&)> Outward;
  // V - E + F of the closed surface: 2 for a sphere, 0 round one handle.
  int Euler;
};

std::vector<TVector3f> SphereTruth() {
  TSysVertexList l;
  trifix::MakeSphereCloud(l, 400000, 10, 0);
  std::vector<TVector3f> p;
  for (TSysVertex* v : l) p.push_back(v->Position());
  return p;
}

std::vector<TVector3f> TorusTruth() {
  std::vector<TVector3f> p;
  const int around = 2400, across = 900;
  for (int i = 0; i < around; ++i)
    for (int j = 0; j < across; ++j) {
      const TVector3d q = trifix::TorusPoint(2 * std::numbers::pi * i / around, 2 * std::numbers::pi * j / across);
      p.push_back({float(q.X), float(q.Y), float(q.Z)});
    }
  return p;
}

TVector3f TorusOutward(const TVector3f& q) {
  const double u = std::atan2(double(q.Y), double(q.X));
  return VectorSub3f(q, {float(40 * std::cos(u)), float(40 * std::sin(u)), 0});
}

TEST(TriangulateInterop, ScanCloudsBecomeManifoldOrientedMeshesNearTheSurface) {
  const std::string cgal = testsupport::ToolPath("cgal_surface_check");
  const std::vector<TCloud> clouds = {
      {"sphere, 10 k points",
       [](TSysVertexList& l) {
         trifix::MakeSphereCloud(l, 10000, 10, 0.01f);
         return float(std::sqrt(4 * std::numbers::pi * 100 / 10000));
       },
       SphereTruth, [](const TVector3f& q) { return q; }, 2},
      {"bumpy torus, 40 k points",
       [](TSysVertexList& l) {
         trifix::MakeTorusCloud(l, 327, 122, 0.01f);
         return float(2 * std::numbers::pi * 15 / 122);
       },
       TorusTruth, TorusOutward, 0},
  };
  for (const TCloud& cloud : clouds) {
    SCOPED_TRACE(cloud.Name);
    TSysVertexList points;
    const float m = cloud.Make(points);
    TSysModel out;
    TwyTriangulateComponentA c;
    c.IVertexList = &points;
    c.OModel = &out;
    c.NeighbourRadius = 4 * m;
    c.MaxDistToVertex = 4 * m;
    c.PlanarFactor = 20;
    c.PenaltyDistMax = 12 * m + 2;
    ASSERT_EQ(c.Execute(), 0);
    const trifix::TTopology t = trifix::Topology(out);
    EXPECT_EQ(t.Overfull + t.SameDirection, 0);
    // Closed, round the torus's handle too.
    EXPECT_EQ(t.Rim, 0);
    EXPECT_EQ(t.Euler(), cloud.Euler);
    EXPECT_GT(t.Vertices, points.Count * 99 / 100);
    int turned = 0;
    for (TSysFacet* f : out.Facets) {
      const TVector3f q = VectorScale3f(
          VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
          1.0f / 3);
      turned += VectorDot3f(f->Normal, cloud.Outward(q)) <= 0;
    }
    EXPECT_EQ(turned, 0) << "every facet faces out";

    TTempDir dir;
    const std::string off = dir.File("mesh.off"), truth = dir.File("truth.f32"), script = dir.File("check.py");
    holefix::WriteOff(out, off);
    if (!cgal.empty()) {
      EXPECT_EQ(testsupport::RunCommand("'" + cgal + "' '" + off + "'"), "0\n") << "CGAL finds no facets crossing";
    }
    if (!meshopsfix::HaveOpen3d()) {
      ADD_FAILURE() << "needs Debian's python3-open3d (scripts/install-deps)";
      continue;
    }
    {
      const std::vector<TVector3f> samples = cloud.Truth();
      std::ofstream f(truth, std::ios::binary);
      for (const TVector3f& p : samples) f.write(reinterpret_cast<const char*>(&p), sizeof p);
    }
    std::ofstream(script) << kTriangulateInteropOpen3dCheck;
    std::istringstream answer(
        testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + off + "' '" + truth + "'"));
    int edgeManifold = -1, vertexManifold = -1, orientable = -1;
    double toSurface = -1, toMesh = -1;
    answer >> edgeManifold >> vertexManifold >> orientable >> toSurface >> toMesh;
    EXPECT_EQ(edgeManifold, 1);
    EXPECT_EQ(vertexManifold, 1);
    EXPECT_EQ(orientable, 1);
    EXPECT_GE(toSurface, 0);
    EXPECT_LE(toSurface, 2 * m) << "mesh to surface, spacing " << m;
    EXPECT_GE(toMesh, 0);
    EXPECT_LE(toMesh, 2 * m) << "surface to mesh, spacing " << m;
  }
}

}  // namespace
