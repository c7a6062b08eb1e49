// Plane sections of a 1 M-facet scan-like torus: SliceModelByPlane beside
// CGAL's Polygon_mesh_slicer on the same triangles, one plane per call as
// the features call them.
//
//   bench_plane_sections [--rounds N]   (release preset; default 5)
//
// Each round cuts the mesh with eight planes, one call each, through the
// torus at different heights and tilts (two contours each). CGAL's slicer
// is made anew for every plane, so its AABB tree of the mesh's edges is
// built in every call, as a caller that slices once would build it; the
// Surface_mesh itself is made once, outside the timing. Ours runs twice:
// with the model's vertex-facet links already built (the callers build them
// once and keep them) and with the links built inside the call, which is
// the like-with-like figure beside CGAL's tree build. Every round checks
// that both found the same number of contours with the same total length
// (within 1e-4 relative).

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;

struct TPlane {
  TVector3f Q, N;
};

struct TSection {
  size_t Contours = 0;
  double Length = 0;
};

std::vector<TPlane> Planes() {
  std::vector<TPlane> planes;
  for (int i = 0; i < 8; ++i) {
    const float tilt = 0.05f * i;
    planes.push_back({{0, 0, -10.0f + 2.5f * i}, VectorNormalize3f({tilt, 0.5f * tilt, 1})});
  }
  return planes;
}

TSection Ours(TSysModel& m, const TPlane& p) {
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&m, p.Q, p.N));
  TSection s;
  for (const TvoSlice* slice : *layer) {
    ++s.Contours;
    s.Length += slice->Length();
    if (slice->Closed) s.Length += std::sqrt(VectorSqrDistance3f(slice->Last->Position, slice->First->Position));
  }
  return s;
}

TSection Cgal(const TMesh& mesh, const TPlane& p) {
  CGAL::Polygon_mesh_slicer<TMesh, K> slicer(mesh);
  std::vector<std::vector<K::Point_3>> lines;
  slicer(K::Plane_3(p.N.X, p.N.Y, p.N.Z, -(double(p.N.X) * p.Q.X + double(p.N.Y) * p.Q.Y + double(p.N.Z) * p.Q.Z)),
         std::back_inserter(lines));
  TSection s;
  for (const auto& line : lines) {
    ++s.Contours;
    for (size_t i = 1; i < line.size(); ++i) s.Length += std::sqrt(CGAL::squared_distance(line[i - 1], line[i]));
  }
  return s;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5);
  const auto triangles = benchscan::MakeScanTorus(1000, 500);
  TSysModel model;
  benchscan::FillModel(model, triangles);
  TMesh mesh;
  std::vector<TMesh::Vertex_index> index;
  for (const TVector3f& p : triangles.Points) index.push_back(mesh.add_vertex(K::Point_3(p.X, p.Y, p.Z)));
  for (const auto& t : triangles.Triangles) mesh.add_face(index[t[0]], index[t[1]], index[t[2]]);
  const std::vector<TPlane> planes = Planes();
  std::printf("scan torus: %d facets, %d vertices; %zu planes per round, one call each\n", model.Facets.Count,
              model.Vertices.Count, planes.size());

  std::vector<TSection> ours(planes.size()), theirs(planes.size());
  auto withLinks = [&] {
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    benchmeter::TMeter meter;
    meter.Start();
    for (size_t i = 0; i < planes.size(); ++i) ours[i] = Ours(model, planes[i]);
    meter.Stop();
    return meter.Seconds;
  };
  auto linksInside = [&] {
    benchmeter::TMeter meter;
    for (const TPlane& p : planes) {
      model.FreeVertexFacetLinks();
      meter.Start();
      Ours(model, p);
      meter.Stop();
    }
    return meter.Seconds;
  };
  auto cgal = [&] {
    benchmeter::TMeter meter;
    meter.Start();
    for (size_t i = 0; i < planes.size(); ++i) theirs[i] = Cgal(mesh, planes[i]);
    meter.Stop();
    return meter.Seconds;
  };
  const auto series = benchmeter::Interleave(rounds, {{"SliceModelByPlane (links built)", withLinks},
                                                      {"SliceModelByPlane (links in the call)", linksInside},
                                                      {"CGAL slicer (tree in the call)", cgal}});
  benchmeter::PrintComparison("plane sections of a 1 M-facet mesh, all planes of a round", series,
                              {{"CGAL slicer (tree in the call)", "SliceModelByPlane (links built)"},
                               {"CGAL slicer (tree in the call)", "SliceModelByPlane (links in the call)"}});
  int disagreeing = 0;
  for (size_t i = 0; i < planes.size(); ++i)
    if (ours[i].Contours != theirs[i].Contours ||
        std::fabs(ours[i].Length - theirs[i].Length) > 1e-4 * theirs[i].Length) {
      ++disagreeing;
      std::printf("  plane %zu: ours %zu contours, %.4f long; CGAL %zu contours, %.4f long\n", i, ours[i].Contours,
                  ours[i].Length, theirs[i].Contours, theirs[i].Length);
    }
  std::printf("  sections that disagree: %d of %zu\n", disagreeing, planes.size());
  return disagreeing == 0 ? 0 : 1;
}
