// Bridging a 5 mm gap around a 200 k-facet capsule (radius 5, cylinder from
// z = -6 to 6 with hemispherical ends, the band between z = -2.5 and 2.5
// cut away) with the Hermite loft (TqeCreateLoftComponentB) and the spline
// loft (TqeCreateLoftComponentA), both with their defaults, side by side
// with CGAL's refine and fair (Polygon_mesh_processing) of a plain strip of
// two triangles per rim edge between the same rims: time of the bridging
// alone (the loft's Execute on a model whose links are built; CGAL's strip,
// refine and fair on its halfedge mesh), the deviation of the result from
// the analytic capsule (largest over every vertex and facet centroid of the
// whole result, mean over those in the gap), the facets added and whether
// the result is closed.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/fair.h>
#include <CGAL/Polygon_mesh_processing/refine.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "tests/tools/LoftFixtures.h"
#include "tools/qeCreateLoftComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

// 336 points a ring make rings 0.093 apart and about 200 k facets before
// the gap is cut.
constexpr int kRing = 336;
constexpr float kGap = 5.0f;
constexpr double kHalfLength = 6.0;  // the cylinder's half length

// The distance from (X, Y, Z) to the analytic capsule.
double CapsuleDistance(double X, double Y, double Z) {
  const double Axis = std::clamp(Z, -kHalfLength, kHalfLength);
  return std::fabs(std::sqrt(X * X + Y * Y + (Z - Axis) * (Z - Axis)) - loftfix::kRadius);
}

struct TDeviation {
  double Max = 0, GapSum = 0;
  long GapCount = 0;
  long Facets = 0;  // facets of the result, less those of the gapped capsule
  bool Closed = false;
  void Add(double X, double Y, double Z) {
    const double d = CapsuleDistance(X, Y, Z);
    Max = std::max(Max, d);
    if (std::fabs(Z) < kGap / 2) {
      GapSum += d;
      ++GapCount;
    }
  }
  void AddTriangle(const TVector3f& a, const TVector3f& b, const TVector3f& c) {
    for (const TVector3f& p : {a, b, c}) Add(p.X, p.Y, p.Z);
    Add((double(a.X) + b.X + c.X) / 3, (double(a.Y) + b.Y + c.Y) / 3, (double(a.Z) + b.Z + c.Z) / 3);
  }
  double GapMean() const { return GapCount ? GapSum / GapCount : 0; }
};

// The gapped capsule with its two rims in angle order (lower, then upper).
struct TGappedCapsule {
  TSysModel Model;
  std::vector<TSysVertex*> Lower, Upper;
  TGappedCapsule() {
    Lower = loftfix::AddCapsuleHalf(Model, kRing, -static_cast<float>(kHalfLength) - loftfix::kRadius, -kGap / 2);
    Upper = loftfix::AddCapsuleHalf(Model, kRing, static_cast<float>(kHalfLength) + loftfix::kRadius, kGap / 2);
  }
};

template <class Loft>
TDeviation RunLoft(benchmeter::TMeter& meter) {
  TGappedCapsule capsule;
  TSysModel& m = capsule.Model;
  const long before = m.Facets.Count;
  // CGAL's mesh has its connectivity before its clock starts; so has ours.
  m.BuildVertexFacetLinks(true);
  Loft loft;
  loft.OModel = &m;
  meter.Start();
  const int32_t result = loft.Execute();
  meter.Stop();
  TDeviation d;
  if (result != 0) {
    std::fprintf(stderr, "loft failed: %s\n", loft.MessageText.c_str());
    d.Max = -1;
    return d;
  }
  for (TSysFacet* f : m.Facets)
    d.AddTriangle(f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position());
  d.Facets = m.Facets.Count - before;
  if (!m.LinksBuilt) m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  d.Closed = m.Boundaries.Count == 0;
  return d;
}

TDeviation RunCgal(benchmeter::TMeter& meter) {
  TGappedCapsule capsule;
  TMesh mesh;
  std::unordered_map<const TSysVertex*, TMesh::Vertex_index> index;
  for (TSysVertex* v : capsule.Model.Vertices) index[v] = mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z));
  for (TSysFacet* f : capsule.Model.Facets)
    mesh.add_face(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
  const long before = static_cast<long>(mesh.number_of_faces());
  TDeviation d;
  meter.Start();
  // The strip: each quad between the rims as two triangles, wound like the
  // capsule's own facets (the lower rim's edges run with the angle there).
  std::vector<TMesh::Face_index> strip;
  for (int i = 0; i < kRing; ++i) {
    const int j = (i + 1) % kRing;
    const auto l0 = index[capsule.Lower[i]], l1 = index[capsule.Lower[j]];
    const auto u0 = index[capsule.Upper[i]], u1 = index[capsule.Upper[j]];
    strip.push_back(mesh.add_face(l0, l1, u1));
    strip.push_back(mesh.add_face(l0, u1, u0));
  }
  if (std::count(strip.begin(), strip.end(), TMesh::null_face())) {
    meter.Stop();
    std::fprintf(stderr, "CGAL: the strip did not fit between the rims\n");
    d.Max = -1;
    return d;
  }
  std::vector<TMesh::Face_index> band;
  std::vector<TMesh::Vertex_index> inner;
  PMP::refine(mesh, strip, std::back_inserter(band), std::back_inserter(inner));
  const bool faired = PMP::fair(mesh, inner);
  meter.Stop();
  if (!faired) std::fprintf(stderr, "CGAL: fair failed\n");
  for (TMesh::Face_index f : mesh.faces()) {
    std::vector<TVector3f> p;
    for (TMesh::Vertex_index v : CGAL::vertices_around_face(mesh.halfedge(f), mesh)) {
      const K::Point_3& q = mesh.point(v);
      p.push_back({static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z())});
    }
    d.AddTriangle(p[0], p[1], p[2]);
  }
  d.Facets = static_cast<long>(mesh.number_of_faces()) - before;
  d.Closed = std::none_of(mesh.halfedges().begin(), mesh.halfedges().end(),
                          [&](TMesh::Halfedge_index h) { return mesh.is_border(h); });
  if (!faired) d.Max = -1;
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  {
    TGappedCapsule capsule;
    TSysModel whole;
    loftfix::MakeGappedCylinder(whole, kRing, kRing, 0.0f);
    std::printf("capsule of %d facets, %d once the gap is cut; rims of %d points %.1f mm apart\n", whole.Facets.Count,
                capsule.Model.Facets.Count, kRing, kGap);
  }
  TDeviation hermite, spline, cgal;
  auto timed = [](TDeviation& out, TDeviation (*run)(benchmeter::TMeter&)) {
    return [&out, run] {
      benchmeter::TMeter meter;
      out = run(meter);
      return out.Max < 0 ? -1.0 : meter.Seconds;
    };
  };
  const char* kHermite = "Hermite loft B";
  const char* kSpline = "spline loft A";
  const char* kCgal = "CGAL refine and fair of a strip";
  const auto series = benchmeter::Interleave(rounds, {{kHermite, timed(hermite, RunLoft<TqeCreateLoftComponentB>)},
                                                      {kSpline, timed(spline, RunLoft<TqeCreateLoftComponentA>)},
                                                      {kCgal, timed(cgal, RunCgal)}});
  benchmeter::PrintComparison("bridging a 5 mm gap in a 200 k-facet capsule", series,
                              {{kCgal, kHermite}, {kCgal, kSpline}});
  std::printf("  deviation from the capsule (max over the result / mean in the gap, mm), facets added, closed:\n");
  const auto show = [](const char* name, const TDeviation& d) {
    std::printf("    %-32s %.4f / %.4f  %7ld  %s\n", name, d.Max, d.GapMean(), d.Facets, d.Closed ? "yes" : "no");
  };
  show(kHermite, hermite);
  show(kSpline, spline);
  show(kCgal, cgal);
  if (cgal.Max > 0) {
    std::printf("  deviation ratios (max): %s / CGAL %.2f, %s / CGAL %.2f\n", kHermite, hermite.Max / cgal.Max, kSpline,
                spline.Max / cgal.Max);
  }
  return hermite.Closed && spline.Closed ? 0 : 1;
}
