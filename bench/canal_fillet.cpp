// The canal fillet (second loft) of a 200 k-facet ear-like tube beside
// CGAL's triangulate_refine_and_fair_hole filling the rim of the same wall
// cut: time of each, and the largest dihedral angle (degrees between the
// normals of two facets sharing an edge) in the band of 0.3 mm about the
// height of the old rim, where the new surface meets the wall. Runs
// interleaved; the fillet's time includes its cuts and plateau, CGAL's only
// the hole filling.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/triangulate_hole.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "tests/tools/TubeFixtures.h"
#include "tools/voFilletComponentA.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

constexpr float kWallDistance = 1.5f;
const TVector3f kPlanePoint{0, -2, 0}, kPlaneNormal{0, 1, 0}, kDirection{1, 0, 0.05f};
// The wall cut's height; the band measured lies about it.
constexpr float kRimY = -2 - kWallDistance;
constexpr float kBand = 0.3f;

// The ear-like tube of the fillet tests, finer: an oval canal bending into a
// wide bowl.
void MakeEar(TSysModel& m) {
  tubefix::TTube t;
  t.Length = 34;
  t.Around = 360;
  t.Spacing = 0.13;
  t.Centre = [](double s) {
    if (s < 12) return TVector3f{0, float(-s), 0};
    const double a = (s - 12) / 25;
    return TVector3f{float(25 * (1 - std::cos(a))), float(-12 - 25 * std::sin(a)), 0};
  };
  const auto open = [](double s, double r, double wide) {
    return s < 18 ? r : r + (wide - r) * std::min(1.0, (s - 18) / 12);
  };
  t.RadiusA = [open](double s) { return open(s, 3.2, 9); };
  t.RadiusB = [open](double s) { return open(s, 2.6, 6); };
  tubefix::MakeTube(m, t);
}

double Angle(const TVector3f& a, const TVector3f& b) {
  const double c = std::clamp(double(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b))), -1.0, 1.0);
  return std::acos(c) * 180 / 3.14159265358979323846;
}

TVector3f Normal(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
  return VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a));
}

// The largest dihedral angle over the edges whose middle lies in the band.
double BandAngle(const std::vector<TVector3f>& points, const std::vector<std::array<uint32_t, 3>>& triangles) {
  std::map<std::pair<uint32_t, uint32_t>, std::vector<size_t>> edges;
  for (size_t t = 0; t < triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) edges[std::minmax(triangles[t][k], triangles[t][(k + 1) % 3])].push_back(t);
  double worst = 0;
  int steep = 0, measured = 0, slivers = 0;
  TVector3f at{};
  for (const auto& [e, faces] : edges) {
    if (faces.size() != 2) continue;
    const float y = (points[e.first].Y + points[e.second].Y) / 2;
    if (std::fabs(y - kRimY) > kBand) continue;
    const auto n = [&](size_t t) {
      return Normal(points[triangles[t][0]], points[triangles[t][1]], points[triangles[t][2]]);
    };
    // Needle and sliver facets have no meaningful normal.
    const TVector3f n0 = n(faces[0]), n1 = n(faces[1]);
    const auto sliver = [&](size_t t, const TVector3f& nt) {
      double longest = 0;
      for (int k = 0; k < 3; ++k)
        longest =
            std::max(longest, double(VectorDistance3f(points[triangles[t][k]], points[triangles[t][(k + 1) % 3]])));
      return VectorLength3f(nt) < 0.02 * longest * longest;  // height below 2 % of the longest side
    };
    if (sliver(faces[0], n0) || sliver(faces[1], n1)) {
      ++slivers;
      continue;
    }
    const double a = Angle(n0, n1);
    ++measured;
    steep += a > 30;
    if (a > worst) {
      worst = a;
      at = points[e.first];
    }
  }
  std::printf(
      "    (%d edges in the band, %d above 30 degrees, the largest at %.2f %.2f %.2f; %d at slivers left out)\n",
      measured, steep, at.X, at.Y, at.Z, slivers);
  return worst;
}

double BandAngle(TSysModel& m) {
  std::vector<TVector3f> points;
  std::map<const TSysVertex*, uint32_t> index;
  for (TSysVertex* v : m.Vertices) {
    index[v] = uint32_t(points.size());
    points.push_back(v->Position());
  }
  std::vector<std::array<uint32_t, 3>> triangles;
  for (TSysFacet* f : m.Facets) triangles.push_back({index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]});
  return BandAngle(points, triangles);
}

double BandAngle(const TMesh& mesh) {
  std::vector<TVector3f> points;
  for (TMesh::Vertex_index v : mesh.vertices()) {
    const auto& p = mesh.point(v);
    points.push_back({float(p.x()), float(p.y()), float(p.z())});
  }
  std::vector<std::array<uint32_t, 3>> triangles;
  for (TMesh::Face_index f : mesh.faces()) {
    std::array<uint32_t, 3> t{};
    int k = 0;
    for (TMesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) t[k++ % 3] = uint32_t(v);
    triangles.push_back(t);
  }
  return BandAngle(points, triangles);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  TSysModel ear;
  MakeEar(ear);
  // The wall cut that both fill: the mesh below the plane's local cut.
  TSysModel cut;
  cut.Assign(ear);
  {
    TvoLocalPlaneCutComponentA c;
    c.OModel = &cut;
    c.PlaneNormal = kPlaneNormal;
    c.PickPoint = kPlanePoint;
    c.RayDirection = kDirection;
    c.Offset = -kWallDistance;
    if (c.Execute() != 0) {
      std::fprintf(stderr, "the wall cut failed: %s\n", c.MessageText.c_str());
      return 1;
    }
  }
  std::printf("ear-like tube: %d facets; wall cut %d facets\n", ear.Facets.Count, cut.Facets.Count);
  double ourAngle = 0, theirAngle = 0;
  int ourFacets = 0, theirFacets = 0;
  auto runOurs = [&] {
    TSysModel m;
    m.Assign(ear);
    TvoFilletComponentA f;
    f.OModel = &m;
    f.PlanePoint = kPlanePoint;
    f.PlaneNormal = kPlaneNormal;
    f.LocalDirection = kDirection;
    f.SetWallDistance(kWallDistance);
    f.SetMethodVersion(1);
    benchmeter::TMeter meter;
    meter.Start();
    const int32_t r = f.Execute();
    meter.Stop();
    if (r != 0) return -1.0;
    ourAngle = BandAngle(m);
    ourFacets = m.Facets.Count;
    return meter.Seconds;
  };
  auto runCgal = [&] {
    TMesh mesh;
    std::map<const TSysVertex*, TMesh::Vertex_index> index;
    for (TSysVertex* v : cut.Vertices) index[v] = mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z));
    for (TSysFacet* f : cut.Facets) mesh.add_face(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
    // The hole is the border loop nearest to the plane.
    TMesh::Halfedge_index rim;
    double best = 1e30;
    for (TMesh::Halfedge_index h : mesh.halfedges())
      if (mesh.is_border(h)) {
        const double d = std::fabs(mesh.point(mesh.target(h)).y() - kRimY);
        if (d < best) {
          best = d;
          rim = h;
        }
      }
    std::vector<TMesh::Face_index> patch;
    std::vector<TMesh::Vertex_index> vertices;
    benchmeter::TMeter meter;
    meter.Start();
    const bool ok = std::get<0>(
        PMP::triangulate_refine_and_fair_hole(mesh, rim, std::back_inserter(patch), std::back_inserter(vertices)));
    meter.Stop();
    if (!ok) return -1.0;
    theirAngle = BandAngle(mesh);
    theirFacets = int(mesh.number_of_faces());
    return meter.Seconds;
  };
  const auto series = benchmeter::Interleave(
      rounds, {{"canal fillet (loft B)", runOurs}, {"CGAL triangulate_refine_and_fair_hole", runCgal}});
  benchmeter::PrintComparison("rounding off the canal of a 200 k-facet ear-like tube", series,
                              {{"CGAL triangulate_refine_and_fair_hole", "canal fillet (loft B)"}});
  std::printf("  largest dihedral angle within %.1f mm of the old rim (degrees):\n", kBand);
  std::printf("    canal fillet: %.2f (%d facets)\n", ourAngle, ourFacets);
  std::printf("    CGAL:         %.2f (%d facets)\n", theirAngle, theirFacets);
  return 0;
}
