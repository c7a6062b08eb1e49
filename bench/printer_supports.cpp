// Printer supports under a scan-like torus floating 20 mm above the platform
// (its whole underside and the bumps on it are overhangs), at about 50 k and
// 500 k facets: the preparation and strand placement, and the meshing of
// strands, links, walls and braces, timed apart. Each size runs in fresh
// processes of its own beside warm runs in this one; the placement time per
// vertex of the input shows whether placement grows with the model or
// faster (a walk over all strands per vertex would).
//
//   bench_printer_supports [--rounds N]   (release preset; default 3 rounds)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

struct TSize {
  int Around, Across;
};
constexpr TSize kSizes[] = {{250, 100}, {790, 316}};

void MakeInput(TSysModel& m, const TSize& s) {
  benchscan::FillModel(m, benchscan::MakeScanTorus(s.Around, s.Across));
  m.Vertices.TranslateXYZ(0, 0, 20);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/false);
}

struct TTimes {
  double Placement = -1, Geometry = -1;
  size_t Strands = 0;
  int32_t Facets = 0;
};

TTimes RunOnce(TSysModel& input) {
  TSysModel out;
  TvoGeneratePrinterSupportsComponentA c;
  c.IModel = &input;
  c.OModel = &out;
  TTimes t;
  if (c.Execute() != 0) return t;
  t.Placement = c.GetPlacementSeconds();
  t.Geometry = c.GetGeometrySeconds();
  t.Strands = c.GetPlacedStrands().size();
  t.Facets = out.Facets.Count;
  return t;
}

int Fresh(int around, int across) {
  TSysModel input;
  MakeInput(input, {around, across});
  freshprocess::TResult r;
  r.Start = freshprocess::ResidentMiB();
  const TTimes t = RunOnce(input);
  if (t.Placement < 0) return 1;
  r.Seconds = t.Placement;
  r.Loaded = r.Dropped = r.Idle = freshprocess::ResidentMiB();
  freshprocess::PrintFresh(r);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--fresh") == 0) return Fresh(std::atoi(argv[3]), std::atoi(argv[4]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  std::vector<freshprocess::TRow> rows;
  std::vector<double> perVertex, geometry, vertices, facets;
  std::vector<TTimes> last;
  for (const TSize& s : kSizes) {
    TSysModel input;
    MakeInput(input, s);
    freshprocess::TRow row;
    row.Name = "placement " + std::to_string(input.Facets.Count / 1000) + " k";
    row.FreshRuns =
        freshprocess::MedianOfFresh(rounds, "supports", {std::to_string(s.Around), std::to_string(s.Across)});
    std::vector<double> warm, meshing;
    TTimes t;
    for (int i = 0; i < rounds; ++i) {
      t = RunOnce(input);
      if (t.Placement < 0) break;
      warm.push_back(t.Placement);
      meshing.push_back(t.Geometry);
    }
    row.WarmSeconds = benchmeter::Median(warm);
    rows.push_back(row);
    vertices.push_back(input.Vertices.Count);
    facets.push_back(input.Facets.Count);
    perVertex.push_back(row.WarmSeconds * 1e6 / input.Vertices.Count);
    geometry.push_back(benchmeter::Median(meshing));
    last.push_back(t);
  }
  freshprocess::PrintTable("Printer supports: preparation and strand placement", rows, rounds);
  for (size_t i = 0; i < rows.size(); ++i)
    std::printf("\n  %.0f facets: placement %.2f us per vertex (warm), meshing %.4f s, %zu strands, %d support facets",
                facets[i], perVertex[i], geometry[i], last[i].Strands, last[i].Facets);
  if (perVertex.size() == 2 && perVertex[0] > 0)
    std::printf("\n  placement per vertex, 500 k over 50 k: %.2f (target at most 1.5)\n", perVertex[1] / perVertex[0]);
  return 0;
}
