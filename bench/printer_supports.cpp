// Printer supports under a scan-like torus floating 20 mm above the platform
// (its whole underside and the bumps on it are overhangs), at about 50 k and
// 500 k facets: the preparation and strand placement, and the meshing of
// strands, links, walls and braces, timed apart and per vertex of the
// input, so that a placement that walks all strands per vertex shows as a
// time per vertex that grows with the model.
//
//   bench_printer_supports --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include "bench/ScanTorus.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

void Supports(benchmark::State& state) {
  TSysModel input;
  benchscan::FillModel(input, benchscan::MakeScanTorus(int(state.range(0)), int(state.range(1))));
  input.Vertices.TranslateXYZ(0, 0, 20);
  input.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
  const double vertices = input.Vertices.Count;
  double placement = 0, geometry = 0;
  size_t strands = 0;
  int32_t facets = 0;
  for (auto _ : state) {
    TSysModel out;
    TvoGeneratePrinterSupportsComponentA c;
    c.IModel = &input;
    c.OModel = &out;
    if (c.Execute() != 0) state.SkipWithError(c.MessageText.c_str());
    placement = c.GetPlacementSeconds();
    geometry = c.GetGeometrySeconds();
    strands = c.GetPlacedStrands().size();
    facets = out.Facets.Count;
  }
  state.counters["facets_in"] = double(input.Facets.Count);
  state.counters["placement_s"] = placement;
  state.counters["geometry_s"] = geometry;
  state.counters["placement_us_per_vertex"] = 1e6 * placement / vertices;
  state.counters["strands"] = double(strands);
  state.counters["support_facets"] = double(facets);
}

BENCHMARK(Supports)->Args({250, 100})->Args({790, 316})->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
