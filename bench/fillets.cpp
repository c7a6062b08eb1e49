// The rolling-ball fillet of a closed cylinder's top rim (radius 10, about
// 200 k facets, fillet radius 2), organic and straight, beside OpenVDB's
// level-set opening (erode, then dilate by the radius) at voxel sizes 0.2
// and 0.1 (0.1 already matches the fillet's deviation; 0.05 ran longer than
// 13 minutes), and beside the edge fillet component's loft method. Each
// result's largest and mean distance from the analytic torus over the
// vertices in the quadrant the fillet replaces, and the symmetric Hausdorff
// distance of the whole result from Open CASCADE's fillet of the exact
// cylinder (tessellated within 0.002; its own row gives its time and its
// tessellation's torus figures); times in fresh processes, interleaved.
// The opening rounds every convex edge, the bottom rim too: its distance
// from the exact solid is that rim's (R (sqrt 2 - 1), 0.83).
//
//   bench_fillets [--rounds N] [--size N]   (N segments around; 448 default)

// Before OpenVDB and Open CASCADE, whose macros would clash with CGAL's names.
#include "tests/tools/tools/ExactFillet.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/LevelSetFilter.h>
#include <openvdb/tools/MeshToVolume.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "tools/ijFilletComponentA.h"
#include "tools/puFilletComponentA.h"

namespace {

using benchmeter::TMeter;

constexpr float kRadius = 10, kHeight = 8, kFillet = 2;
// Rings chosen so that neither they nor the refined rings between them fall
// on the contact circles. --size N sets the segments around (448, about
// 200 k facets, by default) and scales the ring step and OpenVDB's voxels
// (0.2 and 0.1 by default) with them.
int gSegments = 448;
float gStep = 0.135f;

// The ring count nearest Span / step, raised until neither a ring nor a
// mid-ring lies on the contact circle at Fraction of the span.
int RingsOffContact(float Span, double Fraction) {
  int rings = static_cast<int>(std::lround(Span / gStep));
  auto onContact = [Fraction](int n) {
    const double halfSteps = 2 * Fraction * n;
    return std::fabs(halfSteps - std::round(halfSteps)) < 0.2;
  };
  while (onContact(rings)) ++rings;
  return rings;
}

// A closed cylinder with its top rim vertices, counter-clockwise from above.
std::vector<TSysVertex*> MakeCylinder(TSysModel& m) {
  const int sideRings = RingsOffContact(kHeight, (kHeight - kFillet) / kHeight);
  const int capRings = RingsOffContact(kRadius, (kRadius - kFillet) / kRadius);
  auto ring = [&](float r, float z) {
    std::vector<TSysVertex*> v;
    for (int j = 0; j < gSegments; ++j) {
      const double a = 2 * std::numbers::pi * j / gSegments;
      v.push_back(m.AddVertex({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), z}));
    }
    return v;
  };
  std::vector<std::vector<TSysVertex*>> rows;
  for (int i = 1; i <= capRings; ++i) rows.push_back(ring(kRadius * i / capRings, 0));
  for (int i = 1; i <= sideRings; ++i) rows.push_back(ring(kRadius, kHeight * i / sideRings));
  for (int i = capRings - 1; i >= 1; --i) rows.push_back(ring(kRadius * i / capRings, kHeight));
  const std::vector<TSysVertex*> rim = rows[static_cast<size_t>(capRings + sideRings - 1)];
  TSysVertex* bottom = m.AddVertex({0, 0, 0});
  TSysVertex* top = m.AddVertex({0, 0, kHeight});
  for (int j = 0; j < gSegments; ++j) {
    const int k = (j + 1) % gSegments;
    m.AddFacet(bottom, rows.front()[k], rows.front()[j]);
    m.AddFacet(top, rows.back()[j], rows.back()[k]);
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      m.AddFacet(rows[i][j], rows[i][k], rows[i + 1][k]);
      m.AddFacet(rows[i][j], rows[i + 1][k], rows[i + 1][j]);
    }
  }
  m.BuildVertexFacetLinks(true);
  m.RecalcNormals(nullptr, true, true);
  return rim;
}

struct TVerdict {
  size_t Facets = 0;
  double Largest = 0;
  double Mean = 0;
  // From Open CASCADE's fillet of the exact cylinder.
  double Exact = 0;
};

exactfillet::TSolid ExactCylinder() {
  exactfillet::TSolid s;
  s.Radius = kRadius;
  s.Height = kHeight;
  return s;
}

exactfillet::TSoup& ExactFillet() {
  static exactfillet::TSoup soup;
  return soup;
}

// The torus distances of the points in the fillet's quadrant.
template <class Points>
TVerdict Judge(const Points& points, size_t facets) {
  TVerdict v;
  v.Facets = facets;
  size_t n = 0;
  double sum = 0;
  for (const TVector3f& p : points) {
    const double rho = std::hypot(double(p.X), double(p.Y));
    if (rho <= kRadius - kFillet + 1e-3 || p.Z <= kHeight - kFillet + 1e-3) continue;
    const double d = std::fabs(std::hypot(rho - (kRadius - kFillet), p.Z - (kHeight - kFillet)) - kFillet);
    v.Largest = std::max(v.Largest, d);
    sum += d;
    ++n;
  }
  v.Mean = n ? sum / static_cast<double>(n) : 0;
  return v;
}

TVerdict JudgeSoup(const exactfillet::TSoup& s) {
  std::vector<TVector3f> points;
  for (const auto& p : s.Points)
    points.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
  TVerdict v = Judge(points, s.Triangles.size());
  // Sampled at 400 points per square millimetre, both ways.
  v.Exact = exactfillet::SymmetricHausdorff(s, ExactFillet(), 400);
  return v;
}

exactfillet::TSoup SoupOf(const TSysModel& m) {
  exactfillet::TSoup s;
  std::unordered_map<const TSysVertex*, int> index;
  for (const TSysVertex* v : m.Vertices) {
    index[v] = static_cast<int>(s.Points.size());
    s.Points.push_back({v->X, v->Y, v->Z});
  }
  for (const TSysFacet* f : m.Facets)
    s.Triangles.push_back({index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]});
  return s;
}

using TRun = std::function<bool(TMeter&, TVerdict*)>;

TRun Ours(bool organic) {
  return [organic](TMeter& meter, TVerdict* verdict) {
    TSysModel in, out;
    TSysEdgeVertexPtrList loop;
    for (TSysVertex* v : MakeCylinder(in)) loop.Add(v);
    loop.SetCircular(true);
    TijFilletComponentA fillet;
    fillet.IModel = &in;
    fillet.OModel = &out;
    fillet.EdgeVertexPtrList = &loop;
    fillet.Radius = kFillet;
    fillet.Organic = organic;
    meter.Start();
    const int32_t result = fillet.Execute();
    meter.Stop();
    if (result != 0) {
      std::fprintf(stderr, "fillet failed: %s\n", fillet.MessageText.c_str());
      return false;
    }
    if (verdict) *verdict = JudgeSoup(SoupOf(out));
    return true;
  };
}

// The edge fillet component's default method: the band cut out and bridged
// by a Hermite loft.
TRun Loft() {
  return [](TMeter& meter, TVerdict* verdict) {
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysModel work;
    TSysEdgeVertexPtrList loop;
    for (TSysVertex* v : MakeCylinder(work)) loop.Add(v);
    loop.SetCircular(true);
    TpuFilletComponentA fillet;
    fillet.OModel = &work;
    fillet.Radius = kFillet;
    fillet.Method = fmLoft;
    fillet.SetEdgeTSysEdge(&loop);
    meter.Start();
    const int32_t result = fillet.Execute();
    meter.Stop();
    if (result != 0) {
      std::fprintf(stderr, "loft fillet failed: %s\n", fillet.MessageText.c_str());
      return false;
    }
    if (verdict) *verdict = JudgeSoup(SoupOf(work));
    return true;
  };
}

// Open CASCADE itself: the exact cylinder built, filleted and tessellated.
TRun Exact() {
  return [](TMeter& meter, TVerdict* verdict) {
    exactfillet::TSoup soup;
    std::string error;
    meter.Start();
    const bool ok = exactfillet::RoundedRim(ExactCylinder(), kFillet, /*Flat=*/false, 0.002, soup, error);
    meter.Stop();
    if (!ok) {
      std::fprintf(stderr, "Open CASCADE: %s\n", error.c_str());
      return false;
    }
    if (verdict) *verdict = JudgeSoup(soup);
    return true;
  };
}

TRun Vdb(double voxel) {
  return [voxel](TMeter& meter, TVerdict* verdict) {
    TSysModel in;
    MakeCylinder(in);
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::unordered_map<const TSysVertex*, uint32_t> index;
    for (const TSysVertex* v : in.Vertices) {
      index[v] = static_cast<uint32_t>(points.size());
      points.emplace_back(v->X, v->Y, v->Z);
    }
    for (const TSysFacet* f : in.Facets)
      triangles.emplace_back(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
    std::vector<openvdb::Vec3s> outPoints;
    std::vector<openvdb::Vec3I> outTriangles;
    std::vector<openvdb::Vec4I> outQuads;
    meter.Start();
    const auto transform = openvdb::math::Transform::createLinearTransform(voxel);
    // The band must hold the radius on both sides of the surface.
    const float halfWidth = static_cast<float>(kFillet / voxel + 3);
    openvdb::FloatGrid::Ptr grid =
        openvdb::tools::meshToLevelSet<openvdb::FloatGrid>(*transform, points, triangles, halfWidth);
    openvdb::tools::LevelSetFilter<openvdb::FloatGrid> filter(*grid);
    filter.offset(kFillet);
    filter.offset(-kFillet);
    openvdb::tools::volumeToMesh(*grid, outPoints, outTriangles, outQuads, 0.0, 0.0);
    meter.Stop();
    if (verdict) {
      exactfillet::TSoup soup;
      for (const openvdb::Vec3s& p : outPoints) soup.Points.push_back({p.x(), p.y(), p.z()});
      auto at = [](unsigned i) { return static_cast<int>(i); };
      for (const openvdb::Vec3I& t : outTriangles) soup.Triangles.push_back({at(t[0]), at(t[1]), at(t[2])});
      for (const openvdb::Vec4I& q : outQuads) {
        soup.Triangles.push_back({at(q[0]), at(q[1]), at(q[2])});
        soup.Triangles.push_back({at(q[0]), at(q[2]), at(q[3])});
      }
      *verdict = JudgeSoup(soup);
    }
    return true;
  };
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 1, {{"--size", benchmeter::TOption::Count}});
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--size") {
      gSegments = std::max(32, std::atoi(argv[i + 1]));
      gStep = 0.135f * 448 / static_cast<float>(gSegments);
    }
  openvdb::initialize();
  {
    std::string error;
    if (!exactfillet::RoundedRim(ExactCylinder(), kFillet, /*Flat=*/false, 0.002, ExactFillet(), error)) {
      std::fprintf(stderr, "Open CASCADE: %s\n", error.c_str());
      return 1;
    }
  }
  struct TSide {
    std::string Name;
    TRun Run;
  };
  std::vector<TSide> sides = {{"organic fillet (ours)", Ours(true)},
                              {"straight fillet (ours)", Ours(false)},
                              {"fmLoft edge fillet (ours)", Loft()},
                              {"Open CASCADE fillet, exact", Exact()}};
  // The voxels scale with the mesh's step: the level set's cost grows with
  // the cube of the voxels per unit, not with the facets.
  const double scale = 448.0 / gSegments;
  for (double voxel : {0.2 * scale, 0.1 * scale})
    sides.push_back({"OpenVDB opening, voxel " + std::to_string(voxel), Vdb(voxel)});
  {
    TSysModel m;
    MakeCylinder(m);
    std::printf("input: %d facets; fillet radius %.1f on the top rim of a cylinder of radius %.0f\n", m.Facets.Count,
                kFillet, kRadius);
  }
  std::printf("%-34s %9s %12s %12s %12s %9s\n", "", "facets", "mean dev", "largest dev", "from exact", "seconds");
  std::vector<benchmeter::TCompetitor> cold;
  for (TSide& s : sides) {
    TVerdict v;
    TMeter meter;
    const bool ok = s.Run(meter, &v);
    std::printf("%-34s %9zu %12.5f %12.5f %12.5f %9.2f%s\n", s.Name.c_str(), v.Facets, v.Mean, v.Largest, v.Exact,
                meter.Seconds, ok ? "" : " (failed)");
    std::fflush(stdout);
    const TRun run = s.Run;
    cold.push_back(benchmeter::Fresh(s.Name, [run](TMeter& m) { run(m, nullptr); }));
  }
  benchmeter::PrintComparison("the fillets in fresh processes", benchmeter::Interleave(rounds, cold));
  return 0;
}
