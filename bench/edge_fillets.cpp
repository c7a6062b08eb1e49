// Rounding the top rim of a box of about 200 k facets (side 20, each face a
// grid of 129 x 129 quads) at radius 2 with the edge fillet component's
// loft method (the band cut out and bridged by the Hermite loft) and its
// smooth method (edge swapping, smoothing and refinement of the band): time
// of the component's Execute on a fresh copy of the box, the facets of the
// result and whether it is closed. The implicit-surface fillet's benchmark
// puts an outside peer beside these figures.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "tests/meshops/OffsetFixtures.h"
#include "tools/puFilletComponentA.h"

namespace {

constexpr int kCells = 129;
constexpr float kHalf = 10.0f;
constexpr float kRadius = 2.0f;

// The rim where the walls meet the top, in order round the z axis.
void TopRim(TSysModel& m, TSysEdgeVertexPtrList& rim) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : m.Vertices)
    if (std::fabs(p->Z - kHalf) < 1e-4f && std::max(std::fabs(p->X), std::fabs(p->Y)) > kHalf - 1e-4f) v.push_back(p);
  std::sort(v.begin(), v.end(),
            [](const TSysVertex* a, const TSysVertex* b) { return std::atan2(a->Y, a->X) < std::atan2(b->Y, b->X); });
  rim.SetCircular(true);
  for (TSysVertex* p : v) rim.Add(p);
}

bool Closed(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  const bool closed = m.Boundaries.Count == 0;
  m.Boundaries.Clear();
  m.FreeVertexFacetLinks();
  return closed;
}

struct TOutcome {
  long Facets = 0;
  bool Closed = false;
};

double Run(TSysModel& box, TSysEdgeVertexPtrList& rim, TFilletMethod method, TOutcome& outcome) {
  TSysModel work;
  work.Assign(box);
  TpuFilletComponentA fillet;
  fillet.OModel = &work;
  fillet.Radius = kRadius;
  fillet.Method = method;
  fillet.SetEdgeTSysEdge(&rim);
  benchmeter::TMeter meter;
  meter.Start();
  const int32_t result = fillet.Execute();
  meter.Stop();
  outcome.Facets = work.Facets.Count;
  outcome.Closed = Closed(work);
  return result == 0 ? meter.Seconds : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TSysModel box;
  offsetfix::MakeGridCube(box, kCells, kHalf);
  box.RecalcNormals(nullptr, true, true);
  TSysEdgeVertexPtrList rim;
  TopRim(box, rim);
  std::printf("box of %d facets, top rim of %d points, radius %.1f\n", box.Facets.Count, rim.Count, kRadius);
  TOutcome loft, smooth;
  const char* kLoft = "fmLoft";
  const char* kSmooth = "fmSmooth";
  const auto series = benchmeter::Interleave(rounds, {{kLoft, [&] { return Run(box, rim, fmLoft, loft); }},
                                                      {kSmooth, [&] { return Run(box, rim, fmSmooth, smooth); }}});
  benchmeter::PrintComparison("rounding the top rim of a 200 k-facet box at radius 2", series);
  std::printf("  facets of the result, closed: %s %ld %s, %s %ld %s\n", kLoft, loft.Facets, loft.Closed ? "yes" : "no",
              kSmooth, smooth.Facets, smooth.Closed ? "yes" : "no");
  return 0;
}
