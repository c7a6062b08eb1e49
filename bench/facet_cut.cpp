// Cutting a 1 M-facet scan-like torus along a closed planar curve with the
// facet cut, side by side with CGAL's Polygon_mesh_processing::clip by the
// same plane, both keeping the large side with the cut left open.
//
//   bench_facet_cut [--rounds N]   (release preset; default 6, two turns of
//                                   the three competitors' order)
//
// The curve is the plane x = 48 crossing the torus's tube: one closed loop.
// The curve's points come from the plane section of the mesh, made before
// the timing as CGAL's plane is given to it. Ours then runs as the spline
// cut runs: the trace follows the points across the facets and records the
// pieces, the pieces are readied (ordered, joined, merged), and the cut
// builds the kept side into a new model with its vertex-facet links. It is
// timed whole (trace, readying and cut; the input's vertex-facet links are
// built once beforehand, as CGAL's mesh carries its connectivity), and the
// cut alone from readied records. Neither timer holds the sampling or the
// freeing of the output. CGAL clips a fresh copy of its Surface_mesh in
// place each round: the clip alone is timed against ours, and the copy and
// clip together are shown beside it (ours leaves its input as it is). Every
// round checks that both kept sides have the same area (within 1e-3
// relative); ours also prints its vertex count and a digest of its facets'
// corners.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/clip.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ScanTorus.h"
#include "foundation/containers/CustomObjectList.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"
#include "model/search/SysSearchCubes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

const TVector3f kPlanePoint{48, 0, 0};
const TVector3f kPlaneNormal{1, 0, 0};

// Trace samples along the section, in the order that keeps the side x < 48
// on the left of the curve: the midpoints of the section's pieces, each
// inside the facet the piece crosses (the section's own points lie on facet
// sides, where a sample's facet would be either neighbour).
void MakeSamples(TSysModel& m, bool reversed, TObjectListOf<TSysVertex>& samples) {
  // The trace leaves its mark on the facets it entered; the section takes
  // marked facets for visited ones.
  m.Facets.AndFlags(0x3F);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&m, kPlanePoint, kPlaneNormal));
  TFacetSearchCubeAbstract* cube = m.Facets.GetSearchCube();
  for (const TvoSlice* slice : *layer) {
    std::vector<TVector3f> points;
    for (const TvoSliceVertex* v : *slice) points.push_back(v->Position);
    if (reversed) std::reverse(points.begin(), points.end());
    for (size_t i = 0; i < points.size(); ++i) {
      const TVector3f p = VectorMidpoint3f(points[i], points[(i + 1) % points.size()]);
      auto* s = new TSysVertex(p);
      TSysFacet* f = nullptr;
      TVector3f q;
      cube->FindClosest(p, f, q, 1);
      s->LinkTarget = f;
      samples.Add(s);
    }
  }
}

// Traces the section on the model and readies the pieces for the cut;
// answers whether the trace reached its end.
bool Trace(TSysModel& m, TObjectListOf<TSysVertex>& samples) {
  TSysSpline curve;
  curve.SetClosed(/*Value=*/true);
  TList path;
  TSysVertex* start = nullptr;
  if (!curve.TraceOnModel(&m, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, &samples)) {
    std::fprintf(stderr, "the trace stopped\n");
    return false;
  }
  // The pieces readied: checked, ordered, joined and merged.
  PrepareFacetCurveSegments(&m);
  return true;
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A digest of a model's facets: each facet's corner coordinates in corner
// order hashed, the hashes summed, so that it does not depend on the order
// of the facets (the cut emits its own facets first, then the region copies
// in model order).
uint64_t CornerDigest(const TSysModel& m) {
  uint64_t sum = 0;
  for (const TSysFacet* f : m.Facets) {
    uint64_t h = 1469598103934665603ull;
    for (const TSysVertex* v : f->Vertex)
      for (float c : {v->X, v->Y, v->Z}) {
        uint32_t bits;
        std::memcpy(&bits, &c, sizeof bits);
        h = (h ^ bits) * 1099511628211ull;
      }
    sum += h;
  }
  return sum;
}

// The kept side into Out; the records are freed.
bool Cut(TSysModel& in, TSysModel& out) {
  TpuFacetCutComponentA cut;
  cut.IModel = &in;
  cut.OModel = &out;
  cut.CutMethod = cmLsideUp;
  cut.DeallocIModelDataPtr = dpdAll;
  const int32_t result = cut.Execute();
  if (result != 0) std::fprintf(stderr, "the facet cut answered %d %s\n", result, cut.MessageText.c_str());
  return result == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 6);
  const auto triangles = benchscan::MakeScanTorus(1000, 500);
  TSysModel model;
  benchscan::FillModel(model, triangles);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  TMesh mesh;
  std::vector<TMesh::Vertex_index> index;
  for (const TVector3f& p : triangles.Points) index.push_back(mesh.add_vertex(K::Point_3(p.X, p.Y, p.Z)));
  for (const auto& t : triangles.Triangles) mesh.add_face(index[t[0]], index[t[1]], index[t[2]]);
  const K::Plane_3 plane(1, 0, 0, -48);

  // Which way round the section runs with the kept side on its left.
  bool reversed = false;
  {
    TSysModel probe;
    TObjectListOf<TSysVertex> samples(true);
    MakeSamples(model, /*reversed=*/false, samples);
    const bool traced = Trace(model, samples);
    TpuFacetCutComponentA cut;
    cut.IModel = &model;
    cut.OModel = &probe;
    cut.DeallocIModelDataPtr = dpdAll;
    const int32_t result = traced ? cut.Execute() : -2;
    if (result != 0) {
      std::printf("the facet cut failed on the section: trace %s, cut %d %s\n", traced ? "ok" : "failed", result,
                  cut.MessageText.c_str());
      return 1;
    }
    double x = 0;
    for (TSysVertex* v : probe.Vertices) x += v->X;
    reversed = probe.Vertices.Count == 0 || x / probe.Vertices.Count > 48;
  }
  std::printf("scan torus: %d facets, %d vertices; cut by the plane x = 48, the side x < 48 kept\n", model.Facets.Count,
              model.Vertices.Count);

  double oursArea = 0, cutArea = 0, theirArea = 0;
  size_t theirFacets = 0;
  int oursFacets = 0, oursVertices = 0;
  uint64_t oursDigest = 0;
  // Each run's thread CPU time beside its wall time: on a loaded machine the
  // wall time also holds the waits for a core.
  std::vector<double> wholeCpu, cutCpu, clipCpu, copyClipCpu, copyClipWall;
  auto whole = [&] {
    TSysModel out;
    TObjectListOf<TSysVertex> samples(true);
    MakeSamples(model, reversed, samples);
    benchmeter::TMeter meter;
    const double cpu = ThreadSeconds();
    meter.Start();
    const bool ok = Trace(model, samples) && Cut(model, out);
    meter.Stop();
    wholeCpu.push_back(ThreadSeconds() - cpu);
    oursArea = out.Facets.GetArea();
    oursFacets = out.Facets.Count;
    oursVertices = out.Vertices.Count;
    oursDigest = CornerDigest(out);
    return ok ? meter.Seconds : -1.0;
  };
  auto cutOnly = [&] {
    TSysModel out;
    TObjectListOf<TSysVertex> samples(true);
    MakeSamples(model, reversed, samples);
    if (!Trace(model, samples)) return -1.0;
    benchmeter::TMeter meter;
    const double cpu = ThreadSeconds();
    meter.Start();
    const bool ok = Cut(model, out);
    meter.Stop();
    cutCpu.push_back(ThreadSeconds() - cpu);
    cutArea = out.Facets.GetArea();
    return ok ? meter.Seconds : -1.0;
  };
  // The clip alone is the comparison; the copy is timed beside it, since
  // ours leaves the input as it is and builds the kept side anew, as a clip
  // of a copy does.
  auto cgal = [&] {
    benchmeter::TMeter copying, meter;
    const double cpu0 = ThreadSeconds();
    copying.Start();
    TMesh copy = mesh;
    copying.Stop();
    const double cpu1 = ThreadSeconds();
    meter.Start();
    const bool ok = PMP::clip(copy, plane, CGAL::parameters::clip_volume(false));
    meter.Stop();
    const double cpu2 = ThreadSeconds();
    clipCpu.push_back(cpu2 - cpu1);
    copyClipCpu.push_back(cpu2 - cpu0);
    copyClipWall.push_back(copying.Seconds + meter.Seconds);
    theirArea = CGAL::to_double(PMP::area(copy));
    theirFacets = copy.number_of_faces();
    return ok ? meter.Seconds : -1.0;
  };
  // The order turns by one each round, so that no competitor always runs
  // after the same one: a run right after CGAL's pays the kernel's work on
  // the memory CGAL has just given back (the same cut took two to three
  // times as long there on a loaded machine).
  const std::vector<benchmeter::TCompetitor> competitors = {
      {"trace + facet cut", whole}, {"facet cut of traced records", cutOnly}, {"CGAL PMP::clip", cgal}};
  std::vector<benchmeter::TSeries> series(competitors.size());
  for (size_t i = 0; i < competitors.size(); ++i) series[i].Name = competitors[i].Name;
  for (int round = 0; round < rounds; ++round) {
    std::vector<benchmeter::TCompetitor> turn;
    for (size_t k = 0; k < competitors.size(); ++k) {
      const size_t i = (static_cast<size_t>(round) + k) % competitors.size();
      if (!series[i].Failed) turn.push_back(competitors[i]);
    }
    for (const benchmeter::TSeries& one : benchmeter::Interleave(1, turn))
      for (benchmeter::TSeries& s : series)
        if (s.Name == one.Name) {
          s.Failed = s.Failed || one.Failed;
          s.Seconds.insert(s.Seconds.end(), one.Seconds.begin(), one.Seconds.end());
        }
  }
  series.push_back({"CGAL copy + clip", "", copyClipWall, !series[2].Ok()});
  benchmeter::PrintComparison("cutting a 1 M-facet mesh along a closed planar curve", series,
                              {{"CGAL PMP::clip", "trace + facet cut"},
                               {"CGAL PMP::clip", "facet cut of traced records"},
                               {"CGAL copy + clip", "trace + facet cut"}});
  using benchmeter::Median;
  std::printf("  thread CPU time, medians: trace + cut %.2f ms, cut %.2f ms, CGAL clip %.2f ms, copy + clip %.2f ms\n",
              Median(wholeCpu) * 1e3, Median(cutCpu) * 1e3, Median(clipCpu) * 1e3, Median(copyClipCpu) * 1e3);
  if (Median(wholeCpu) > 0 && Median(cutCpu) > 0)
    std::printf("  CPU ratios: clip / trace + cut %.2f, clip / cut %.2f\n", Median(clipCpu) / Median(wholeCpu),
                Median(clipCpu) / Median(cutCpu));
  std::printf("  kept side: ours %d facets, area %.4f (cut alone %.4f); CGAL %zu facets, area %.4f\n", oursFacets,
              oursArea, cutArea, theirFacets, theirArea);
  std::printf("  ours: %d vertices, corner digest %016llx\n", oursVertices,
              static_cast<unsigned long long>(oursDigest));
  const bool agree =
      std::fabs(oursArea - theirArea) <= 1e-3 * theirArea && std::fabs(cutArea - theirArea) <= 1e-3 * theirArea;
  std::printf("  areas agree within 1e-3: %s\n", agree ? "yes" : "no");
  return agree ? 0 : 1;
}
