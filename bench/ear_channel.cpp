// The ear channel's trace and end search on a 200 k-facet canal-like body
// (a bent tube of elliptical section that narrows along its 40 mm, with
// bulges), beside CGAL's Polygon_mesh_slicer cutting the same planes.
//
//   bench_ear_channel [--rounds N]   (release preset; default 5)
//
// A first run traces from the entry cap and finds the channel's ends; the
// planes it sliced are taken from its samples (each slice point is the last
// one plus the sample direction times the step length, and one more where
// the trace stopped) and its filtered steps (one plane each, and the up
// vector's plane at the end step). Each round then runs, one thread each:
// ours, TraceChannel plus FindChannelEnds with the vertex-facet links freed
// before, so that they are built inside as the trace builds them; CGAL's
// slicer made once per round (its AABB tree built inside the timing) and
// cutting every plane; and our slicing alone on the same planes with the
// links kept (TPlaneSlicer, as the trace slices, its tree built inside the
// timing), for the share of slicing in ours; its layers are checked against
// SliceModelByPlane's, which walks every facet for each plane. The up vector's
// plane cut of the whole model is part of ours only.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/shell/OExtractChannelUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;

struct TPlane {
  TVector3f Q, N;
};

constexpr double kCanalArc = 25, kCanalAngle = 1.6;

// The canal: rings along an arc of radius 25 over 1.6 radians, the
// section's half axes 4 x 3 narrowing to 3 x 2.2, a gentle bulge pattern;
// flat caps at both ends. Rings x Segments x 2 facets on the wall.
void MakeCanal(TSysModel& m, int rings, int segments) {
  std::vector<TSysVertex*> v;
  auto ringPoint = [&](int i, int k, double scale) {
    const double u = double(i) / (rings - 1), t = kCanalAngle * u, phi = 2 * M_PI * k / segments;
    const double a = (4 - u) * scale, b = (3 - 0.8 * u) * scale;
    const double bulge = 1 + 0.06 * std::sin(3 * phi + 9 * u) + 0.04 * std::cos(5 * phi - 13 * u);
    const double cx = kCanalArc * (1 - std::cos(t)), cy = kCanalArc * std::sin(t);
    const double nx = std::cos(t), ny = -std::sin(t);
    const double r1 = a * bulge * std::cos(phi), r2 = b * bulge * std::sin(phi);
    return TVector3f{float(cx + r1 * nx), float(cy + r1 * ny), float(r2)};
  };
  for (int i = 0; i < rings; ++i)
    for (int k = 0; k < segments; ++k) v.push_back(m.AddVertex(ringPoint(i, k, 1)));
  auto at = [&](int i, int k) { return v[size_t(i * segments + (k % segments))]; };
  for (int i = 0; i + 1 < rings; ++i)
    for (int k = 0; k < segments; ++k) {
      m.AddFacet(at(i, k), at(i + 1, k), at(i + 1, k + 1));
      m.AddFacet(at(i, k), at(i + 1, k + 1), at(i, k + 1));
    }
  for (int end = 0; end < 2; ++end) {
    const int i = end == 0 ? 0 : rings - 1;
    TVector3f c{};
    for (int k = 0; k < segments; ++k) c = VectorAdd3f(c, at(i, k)->Position());
    TSysVertex* centre = m.AddVertex(VectorScale3f(c, 1.0f / float(segments)));
    for (int k = 0; k < segments; ++k)
      if (end == 0)
        m.AddFacet(at(i, k), at(i, k + 1), centre);
      else
        m.AddFacet(at(i, k + 1), at(i, k), centre);
  }
  m.BuildVertexFacetLinks(true);
  m.RecalcNormals(nullptr, true, true);
}

// The planes of one trace and end search, from its lists.
std::vector<TPlane> TracePlanes(const TOExtractChannel& c) {
  std::vector<TPlane> planes;
  TVector3f p = c.TraceStartPoint;
  for (const TVector3f& d : c.SampleDirections) {
    p = VectorAdd3f(p, VectorScale3f(d, c.Settings.StepLength));
    planes.push_back({p, d});
  }
  if (int32_t(c.ChannelSamples.size()) <= c.Settings.NumberSteps && !c.SampleDirections.empty())
    planes.push_back(
        {VectorAdd3f(p, VectorScale3f(c.SampleDirections.back(), c.Settings.StepLength)), c.SampleDirections.back()});
  for (size_t i = 0; i < c.FilteredCentres.size(); ++i)
    planes.push_back({c.FilteredCentres[i], VectorNormalize3f(c.DirectionAt(int32_t(i)))});
  const int32_t e = c.ClampToFiltered(c.GetEndStep());
  if (!c.FilteredCentres.empty()) planes.push_back({c.FilteredCentres[size_t(e)], VectorNormalize3f(c.DirectionAt(e))});
  return planes;
}

size_t CgalContours(CGAL::Polygon_mesh_slicer<TMesh, K>& slicer, const TPlane& p) {
  std::vector<std::vector<K::Point_3>> lines;
  slicer(K::Plane_3(p.N.X, p.N.Y, p.N.Z, -(double(p.N.X) * p.Q.X + double(p.N.Y) * p.Q.Y + double(p.N.Z) * p.Q.Z)),
         std::back_inserter(lines));
  return lines.size();
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5);
  TSysModel model;
  MakeCanal(model, 500, 200);
  TMesh mesh;
  {
    std::vector<TMesh::Vertex_index> index;
    int32_t n = 0;
    for (TSysVertex* v : model.Vertices) {
      v->Tag = n++;
      index.push_back(mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z)));
    }
    for (const TSysFacet* f : model.Facets)
      mesh.add_face(index[size_t(f->Vertex[0]->Tag)], index[size_t(f->Vertex[1]->Tag)],
                    index[size_t(f->Vertex[2]->Tag)]);
  }
  const TVector3f start{0.2f, 0, 0.1f}, inward{0, 1, 0};
  TOExtractChannel first;
  first.TraceFromStart(model, start, inward, 0, 0);
  const std::vector<TPlane> planes = TracePlanes(first);
  std::printf("canal: %d facets, %d vertices; trace of %zu samples, %zu filtered steps, end step %d; %zu planes\n",
              model.Facets.Count, model.Vertices.Count, first.ChannelSamples.size(), first.FilteredCentres.size(),
              first.GetEndStep(), planes.size());

  size_t oursContours = 0, cgalContours = 0;
  auto ours = [&] {
    TOExtractChannel c;
    c.TraceStartPoint = start;
    c.TraceStartDirection = inward;
    model.FreeVertexFacetLinks();
    benchmeter::TMeter meter;
    meter.Start();
    c.TraceChannel(model, 0);
    c.FindChannelEnds(model, 0);
    meter.Stop();
    if (c.ChannelSamples.size() != first.ChannelSamples.size() || c.GetEndStep() != first.GetEndStep()) return -1.0;
    return meter.Seconds;
  };
  auto slicesAlone = [&] {
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    benchmeter::TMeter meter;
    size_t contours = 0;
    meter.Start();
    TPlaneSlicer slicer(model);
    for (const TPlane& p : planes) {
      const std::unique_ptr<TvoSliceLayer> layer(slicer.Slice(p.Q, p.N));
      contours += size_t(layer->Count);
    }
    meter.Stop();
    oursContours = contours;
    return meter.Seconds;
  };
  auto cgal = [&] {
    benchmeter::TMeter meter;
    size_t contours = 0;
    meter.Start();
    CGAL::Polygon_mesh_slicer<TMesh, K> slicer(mesh);
    for (const TPlane& p : planes) contours += CgalContours(slicer, p);
    meter.Stop();
    cgalContours = contours;
    return meter.Seconds;
  };
  const auto series = benchmeter::Interleave(rounds, {{"trace + ends (ours)", ours},
                                                      {"CGAL slicer (tree in the round)", cgal},
                                                      {"slicing alone (links kept)", slicesAlone}});
  benchmeter::PrintComparison("ear channel trace and end search, all planes of a run", series,
                              {{"CGAL slicer (tree in the round)", "trace + ends (ours)"}});
  const benchmeter::TSeries* o = benchmeter::Find(series, "trace + ends (ours)");
  const benchmeter::TSeries* s = benchmeter::Find(series, "slicing alone (links kept)");
  if (o && s && o->Ok() && s->Ok() && o->Median() > 0)
    std::printf("  share of slicing in ours: %.0f %%\n", 100 * s->Median() / o->Median());
  std::printf("  contours per run: ours %zu, CGAL %zu\n", oursContours, cgalContours);
  {
    TPlaneSlicer slicer(model);
    size_t same = 0;
    for (const TPlane& p : planes) {
      const std::unique_ptr<TvoSliceLayer> fast(slicer.Slice(p.Q, p.N)), plain(SliceModelByPlane(&model, p.Q, p.N));
      bool equal = fast->Count == plain->Count;
      for (const TvoSlice *a = fast->First, *b = plain->First; equal && a && b; a = a->Next, b = b->Next) {
        equal = a->Count == b->Count && a->Closed == b->Closed;
        for (const TvoSliceVertex *x = a->First, *y = b->First; equal && x && y; x = x->Next, y = y->Next)
          equal = x->Position.X == y->Position.X && x->Position.Y == y->Position.Y && x->Position.Z == y->Position.Z;
      }
      same += equal ? 1 : 0;
    }
    std::printf("  layers equal to SliceModelByPlane's, slice for slice: %zu of %zu planes\n", same, planes.size());
  }
  return (o && o->Ok()) ? 0 : 1;
}
