// The milling layers of a 200 k-facet closed shell turning about z: the
// slicing of its offset beside CGAL's Polygon_mesh_slicer at the same
// heights, and the first rays of the tool-attack correction (attack angle
// 135) beside Embree on the same rays; one thread each.
//
//   bench_milling_layers [--rounds N]   (release preset; default 3)
//
// The offset is made once by the offset chain as the slice component runs
// it, but with the shell's own facet budget (see main); it is prepared as
// the component prepares it (normals, facets turned, links). The slicing
// competitor then does what the component's slicing loop does (a plane-cut
// section per height from z = 0 every 0.5, the largest contour kept);
// CGAL's slicer, made once for the mesh, cuts at the same heights. The rays
// start at every point of the kept contours along the attack direction,
// cast through the correction's ray tree, through the offset's facet search
// cube (which the tree answers for) and by Embree's rtcIntersect1 one at a
// time. Both sides are checked: contours per height, hit distances (within
// 1e-3), and the tree's answers against the cube's (the same distance and
// point). The component's whole runs on the shell, with
// and without the correction, are printed for scale.

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "bench/BenchMeter.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/wyOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/FacetRayTreeUnit.h"
#include "model/search/SysSearchCubes.h"
#include "production/voCreateXYSlicesComponentA.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TMesh = CGAL::Surface_mesh<K::Point_3>;

// A last-like closed shell about z from z 0 to 30: a profile of radius 10
// with flat ends and rims rounded with radius 2 (the offset chain grows its
// surface across smooth turns), swept about z with the radius waving with
// the angle and the height; about Segments x 250 x 2 facets.
void MakeShell(TSysModel& m, int segments) {
  const double pi = std::numbers::pi;
  struct TProfilePoint {
    double R, Z;
  };
  std::vector<TProfilePoint> profile;
  auto line = [&](TProfilePoint a, TProfilePoint b, int n) {
    for (int k = 1; k <= n; ++k) profile.push_back({a.R + (b.R - a.R) * k / n, a.Z + (b.Z - a.Z) * k / n});
  };
  auto arc = [&](double r, double z, double a0, double a1, int n) {
    for (int k = 1; k <= n; ++k) {
      const double a = (a0 + (a1 - a0) * k / n) * pi / 180;
      profile.push_back({r + 2 * std::cos(a), z + 2 * std::sin(a)});
    }
  };
  profile.push_back({0, 0});
  line({0, 0}, {8, 0}, 42);
  arc(8, 2, -90, 0, 17);
  line({10, 2}, {10, 28}, 132);
  arc(8, 28, 0, 90, 17);
  line({8, 30}, {0, 30}, 42);
  std::vector<std::vector<TSysVertex*>> rings;
  for (const TProfilePoint& p : profile) {
    rings.emplace_back();
    if (p.R <= 0) {
      rings.back().push_back(m.AddVertex({0, 0, float(p.Z)}));
      continue;
    }
    for (int j = 0; j < segments; ++j) {
      const double a = 2 * pi * j / segments;
      const double r = p.R * (1 + 0.15 * std::cos(2 * a) + 0.08 * std::sin(3 * a + p.Z / 5));
      rings.back().push_back(m.AddVertex({float(r * std::cos(a)), float(r * std::sin(a)), float(p.Z)}));
    }
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const std::vector<TSysVertex*>&lo = rings[i], &hi = rings[i + 1];
    for (int j = 0; j < segments; ++j) {
      const size_t k = size_t((j + 1) % segments), jj = size_t(j);
      TSysVertex *a = lo[lo.size() == 1 ? 0 : jj], *b = lo[lo.size() == 1 ? 0 : k];
      TSysVertex *c = hi[hi.size() == 1 ? 0 : k], *d = hi[hi.size() == 1 ? 0 : jj];
      if (a != b) m.AddFacet(a, b, c);
      if (c != d) m.AddFacet(a, c, d);
    }
  }
  m.RecalcNormals(nullptr, true, true);
}

std::vector<float> Heights(float top, float spacing) {
  std::vector<float> z;
  for (float h = 0; h <= top; h += spacing) z.push_back(h);
  return z;
}

// As the component slices: the parallel-plane slicer made once for the
// offset (in the timed part, as CGAL's tree is), or with Whole the plane
// cut of the whole offset at every height, which it stands for.
size_t OurSlicing(TSysModel& offset, const std::vector<float>& heights, std::vector<size_t>& contours,
                  TvoSliceLayerList& layers, bool whole = false) {
  contours.clear();
  layers.Clear();
  size_t points = 0;
  const TParallelPlaneSlicer slicer(offset, {0, 0, 1});
  for (float z : heights) {
    std::unique_ptr<TvoSliceLayer> layer(whole ? SliceModelByPlaneCut(&offset, {0, 0, z}, {0, 0, 1})
                                               : slicer.Slice({0, 0, z}));
    contours.push_back(size_t(layer->Count));
    KeepLargestSlice(*layer);
    if (layer->First) points += size_t(layer->First->Count);
    layers.Add(std::move(layer));
  }
  return points;
}

// Heights at which two runs of layers differ in a contour's points.
int DifferingLayers(const TvoSliceLayerList& a, const TvoSliceLayerList& b) {
  int differing = 0;
  for (size_t i = 0; i < a.Items.size() && i < b.Items.size(); ++i) {
    const TvoSlice* s = a.Items[i]->First;
    const TvoSlice* t = b.Items[i]->First;
    bool same = (s == nullptr) == (t == nullptr) && (!s || s->Count == t->Count);
    if (same && s) {
      const TvoSliceVertex* v = s->First;
      const TvoSliceVertex* w = t->First;
      for (; v && w && same; v = v->Next, w = w->Next)
        same = VectorLength3f(VectorSub3f(v->Position, w->Position)) <= 1e-6f;
    }
    differing += same ? 0 : 1;
  }
  return differing + int(a.Items.size() != b.Items.size());
}

void CgalSlicing(const TMesh& mesh, const std::vector<float>& heights, std::vector<size_t>& contours) {
  contours.clear();
  CGAL::Polygon_mesh_slicer<TMesh, K> slicer(mesh);
  for (float z : heights) {
    std::vector<std::vector<K::Point_3>> lines;
    slicer(K::Plane_3(0, 0, 1, -double(z)), std::back_inserter(lines));
    contours.push_back(lines.size());
  }
}

struct TRay {
  TVector3f P, D;
};

// The first ray of every contour point, as the correction casts it.
std::vector<TRay> AttackRays(const TvoSliceLayerList& layers, float attackAngle) {
  std::vector<TRay> rays;
  const double t = (90 - std::fabs(double(attackAngle))) * std::numbers::pi / 180;
  for (const auto& layer : layers.Items)
    for (const TvoSlice* s : *layer)
      for (const TvoSliceVertex* v : *s) {
        const TVector3f flat{v->Position.X, v->Position.Y, 0};
        const TVector3f r = VectorLength3f(flat) < 1e-8f ? TVector3f{1, 0, 0} : VectorNormalize3f(flat);
        rays.push_back({v->Position, VectorNormalize3f({r.X, r.Y, float(std::tan(t))})});
      }
  return rays;
}

class TEmbreeMesh {
 public:
  explicit TEmbreeMesh(TSysModel& m) {
    device_ = rtcNewDevice("threads=1");
    scene_ = rtcNewScene(device_);
    RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    int32_t index = 0;
    for (TSysVertex* v : m.Vertices) v->Tag = index++;
    auto* xyz = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                            3 * sizeof(float), size_t(m.Vertices.Count)));
    for (TSysVertex* v : m.Vertices) {
      *xyz++ = v->X;
      *xyz++ = v->Y;
      *xyz++ = v->Z;
    }
    auto* tri = static_cast<uint32_t*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                               3 * sizeof(uint32_t), size_t(m.Facets.Count)));
    for (TSysFacet* f : m.Facets)
      for (int c = 0; c < 3; ++c) *tri++ = uint32_t(f->Vertex[c]->Tag);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene_, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene_);
  }
  ~TEmbreeMesh() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }
  TEmbreeMesh(const TEmbreeMesh&) = delete;
  TEmbreeMesh& operator=(const TEmbreeMesh&) = delete;

  float Cast(const TRay& r) const {
    RTCRayHit rh{};
    rh.ray.org_x = r.P.X;
    rh.ray.org_y = r.P.Y;
    rh.ray.org_z = r.P.Z;
    rh.ray.dir_x = r.D.X;
    rh.ray.dir_y = r.D.Y;
    rh.ray.dir_z = r.D.Z;
    rh.ray.tnear = 0;
    rh.ray.tfar = std::numeric_limits<float>::infinity();
    rh.ray.mask = 0xFFFFFFFFu;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    rtcIntersect1(scene_, &context, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<float>::infinity() : rh.ray.tfar;
  }

 private:
  RTCDevice device_ = nullptr;
  RTCScene scene_ = nullptr;
};

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  TSysModel shell;
  MakeShell(shell, 400);
  // The offset as the component makes it, but with a facet budget of the
  // shell's own count: under the chain's default budget (10,000) the dense
  // shell's offset falls apart (its triangulation's reach follows the
  // input's edge length, its points the budget).
  TSysModel offset;
  benchmeter::TMeter offsetting;
  {
    TwyOffsetComponentA chain;
    chain.IModel = &shell;
    chain.OModel = &offset;
    chain.Offset = 1.5f;
    chain.TrianglesAfter = shell.Facets.Count;
    offsetting.Start();
    if (chain.Execute() != 0) {
      std::fprintf(stderr, "the offset chain failed: %s\n", chain.MessageText.c_str());
      return 1;
    }
    offsetting.Stop();
  }
  offset.RecalcNormals(nullptr, true, true);
  offset.Facets.FlipFacets();
  offset.BuildVertexFacetLinks(/*UsePool=*/true);
  float top = -1e9f;
  for (const TSysVertex* v : offset.Vertices) top = std::max(top, v->Z);
  const std::vector<float> heights = Heights(top, 0.5f);
  std::printf("shell: %d facets; its offset: %d facets (%.2f s); %zu heights\n", shell.Facets.Count,
              offset.Facets.Count, offsetting.Seconds, heights.size());

  TMesh mesh;
  {
    std::vector<TMesh::Vertex_index> index;
    int32_t i = 0;
    for (TSysVertex* v : offset.Vertices) {
      v->Tag = i++;
      index.push_back(mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z)));
    }
    for (TSysFacet* f : offset.Facets)
      mesh.add_face(index[size_t(f->Vertex[0]->Tag)], index[size_t(f->Vertex[1]->Tag)],
                    index[size_t(f->Vertex[2]->Tag)]);
  }
  std::vector<size_t> ours, theirs;
  TvoSliceLayerList cut, wholeCut;
  {
    benchmeter::TMeter m;
    m.Start();
    OurSlicing(offset, heights, ours, wholeCut, /*whole=*/true);
    m.Stop();
    std::printf("the plane cut of the whole offset at every height, once: %.3f s\n", m.Seconds);
  }
  const auto slicing = benchmeter::Interleave(rounds, {{"slicing loop (parallel-plane slicer)",
                                                        [&] {
                                                          benchmeter::TMeter m;
                                                          m.Start();
                                                          OurSlicing(offset, heights, ours, cut);
                                                          m.Stop();
                                                          return m.Seconds;
                                                        }},
                                                       {"CGAL slicer (tree built once)", [&] {
                                                          benchmeter::TMeter m;
                                                          m.Start();
                                                          CgalSlicing(mesh, heights, theirs);
                                                          m.Stop();
                                                          return m.Seconds;
                                                        }}});
  benchmeter::PrintComparison("slicing the offset at every height", slicing,
                              {{"CGAL slicer (tree built once)", "slicing loop (parallel-plane slicer)"}});
  const int changed = DifferingLayers(cut, wholeCut);
  std::printf("  heights whose largest contour differs from the whole offset's cut: %d of %zu\n", changed,
              heights.size());
  int disagreeing = 0;
  for (size_t i = 0; i < heights.size() && i < ours.size() && i < theirs.size(); ++i)
    // A plane through the offset's flat top cuts it in pieces that each
    // side counts its own way.
    if (ours[i] != theirs[i] && heights[i] < top - 0.05f) {
      ++disagreeing;
      std::printf("  z %.2f: ours %zu contours, CGAL %zu\n", heights[i], ours[i], theirs[i]);
    }
  std::printf("  heights that disagree: %d of %zu\n", disagreeing, heights.size());

  const std::vector<TRay> rays = AttackRays(cut, 135);
  TFacetSearchCubeAbstract* cube = offset.Facets.GetSearchCube();
  const TEmbreeMesh embree(offset);
  std::unique_ptr<TFacetRayTree> tree;
  {
    benchmeter::TMeter m;
    m.Start();
    tree = std::make_unique<TFacetRayTree>(offset.Facets);
    m.Stop();
    std::printf("\nthe correction's ray tree over the offset built in %.1f ms (%d facets)\n", 1e3 * m.Seconds,
                tree->FacetCount());
  }
  struct THit {
    float Distance;
    TSysFacet* Facet;
    TVector3f Point;
  };
  std::vector<THit> cubeHits(rays.size()), treeHits(rays.size());
  std::vector<float> embreeHits(rays.size());
  const auto casting =
      benchmeter::Interleave(rounds, {{"facet search cube",
                                       [&] {
                                         benchmeter::TMeter m;
                                         m.Start();
                                         for (size_t i = 0; i < rays.size(); ++i) {
                                           THit& h = cubeHits[i];
                                           h.Distance = cube->IntersectSegment(rays[i].P, rays[i].D, h.Facet, h.Point);
                                         }
                                         m.Stop();
                                         return m.Seconds;
                                       }},
                                      {"ray tree (the correction's)",
                                       [&] {
                                         benchmeter::TMeter m;
                                         m.Start();
                                         for (size_t i = 0; i < rays.size(); ++i) {
                                           THit& h = treeHits[i];
                                           h.Distance = tree->IntersectSegment(rays[i].P, rays[i].D, h.Facet, h.Point);
                                         }
                                         m.Stop();
                                         return m.Seconds;
                                       }},
                                      {"Embree rtcIntersect1", [&] {
                                         benchmeter::TMeter m;
                                         m.Start();
                                         for (size_t i = 0; i < rays.size(); ++i) embreeHits[i] = embree.Cast(rays[i]);
                                         m.Stop();
                                         return m.Seconds;
                                       }}});
  std::printf("%zu rays at attack angle 135 from the contour points\n", rays.size());
  benchmeter::PrintComparison(
      "the correction's first rays", casting,
      {{"Embree rtcIntersect1", "ray tree (the correction's)"}, {"Embree rtcIntersect1", "facet search cube"}});
  size_t differ = 0, hits = 0, unlike = 0, otherFacet = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    const float ours = treeHits[i].Distance;
    const bool a = std::isfinite(ours), b = std::isfinite(embreeHits[i]);
    hits += a;
    if (a != b || (a && std::fabs(ours - embreeHits[i]) > 1e-3f)) ++differ;
    const THit &t = treeHits[i], &c = cubeHits[i];
    if (t.Distance != c.Distance ||
        (std::isfinite(t.Distance) && (t.Point.X != c.Point.X || t.Point.Y != c.Point.Y || t.Point.Z != c.Point.Z)))
      ++unlike;
    else if (t.Facet != c.Facet)
      ++otherFacet;
  }
  std::printf(
      "  rays that hit: %zu; answers that differ from Embree's: %zu (rays starting on the surface may go "
      "either way)\n",
      hits, differ);
  std::printf(
      "  the tree's answers unlike the cube's (distance or point): %zu; the same crossing on another facet "
      "(a tie): %zu\n",
      unlike, otherFacet);

  // The component's whole runs on the shell, for scale (with its offset
  // chain's default budget).
  double seconds[2] = {};
  int32_t results[2] = {};
  for (int i = 0; i < 2; ++i) {
    TvoCreateXYSlicesComponentA c;
    TSysModel out;
    c.IModel = &shell;
    c.OModel = &out;
    c.MaxHeight = -1;
    c.CorrectSlices = i == 1;
    c.SetAttackAngle(i == 1 ? 135.0f : 0.0f);
    benchmeter::TMeter run;
    run.Start();
    results[i] = c.Execute();
    run.Stop();
    seconds[i] = run.Seconds;
    std::printf("%s component run: result %d, %.2f s, offset %d facets, %d corrected layers, largest correction %.3f\n",
                i == 1 ? "corrected (attack 135)" : "uncorrected", results[i], seconds[i],
                c.GetOffsetModel()->Facets.Count, c.GetCorrectedSlices()->Count(), c.GetLargestCorrection());
    if (results[i] != 0) std::printf("  %s\n", c.MessageText.c_str());
  }
  // Under the chain's default budget the shell's offset falls apart, and
  // the component says so (no layer from a model through the heights): the
  // runs are there for scale, not for the comparison's verdict.
  return disagreeing == 0 && changed == 0 && unlike == 0 ? 0 : 1;
}
