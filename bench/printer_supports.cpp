// Printer supports under a scan-like torus floating 20 mm above the platform
// (its whole underside and the bumps on it are overhangs), at about 50 k and
// 500 k facets: the preparation and strand placement, and the meshing of
// strands, links, walls and braces, timed apart. Each size runs in fresh
// processes of its own beside warm runs in this one; the placement time per
// vertex of the input shows whether placement grows with the model or
// faster (a walk over all strands per vertex would).
//
// Then the joining of the foundation parts alone, for 1,000, 4,000 and
// 16,000 parts of three linked platform strands on a jittered grid, with a
// digest of the bridges made (equal digests: the same bridges).
//
//   bench_printer_supports [--rounds N] [--merge]   (release preset; default
//                                                   3 rounds; --merge: only
//                                                   the joining)

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "meshops/voGeneratePrinterSupportsRun.h"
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

// Parts groups of three strands 1.5 apart, one group per cell of a square
// grid of 6 mm, each moved by up to a millimetre.
void MakeParts(int parts, std::vector<TVector3f>& xy, std::vector<std::vector<TvoLinkEnds>>& out) {
  uint32_t seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) - 0.5f;
  };
  const int side = static_cast<int>(std::ceil(std::sqrt(double(parts))));
  xy.clear();
  out.clear();
  for (int k = 0; k < parts; ++k) {
    const float x = 6.0f * float(k % side) + 2 * jitter(), y = 6.0f * float(k / side) + 2 * jitter();
    const auto first = static_cast<int32_t>(xy.size());
    xy.push_back({x, y, 0});
    xy.push_back({x + 1.5f, y, 0});
    xy.push_back({x + 0.75f, y + 1.3f, 0});
    out.push_back({{first, first + 1}, {first, first + 2}, {first + 1, first + 2}});
  }
}

uint64_t BridgesDigest(const std::vector<TvoLinkEnds>& bridges) {
  uint64_t h = 1469598103934665603ull;
  for (const TvoLinkEnds& b : bridges)
    for (int32_t v : {b.A, b.B}) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
  return h;
}

double MergeOnce(const std::vector<TVector3f>& xy, const std::vector<std::vector<TvoLinkEnds>>& parts,
                 uint64_t& digest) {
  benchmeter::TMeter meter;
  meter.Start();
  const std::vector<TvoLinkEnds> bridges = BridgeFoundationParts(xy, parts);
  meter.Stop();
  digest = BridgesDigest(bridges);
  return meter.Seconds;
}

int FreshMerge(int count) {
  std::vector<TVector3f> xy;
  std::vector<std::vector<TvoLinkEnds>> parts;
  MakeParts(count, xy, parts);
  freshprocess::TResult r;
  r.Start = freshprocess::ResidentMiB();
  uint64_t digest = 0;
  r.Seconds = MergeOnce(xy, parts, digest);
  r.Loaded = r.Dropped = r.Idle = freshprocess::ResidentMiB();
  freshprocess::PrintFresh(r);
  return 0;
}

void BenchMerge(int rounds) {
  std::vector<freshprocess::TRow> rows;
  std::vector<uint64_t> digests;
  std::vector<int> counts = {1000, 4000, 16000};
  for (int count : counts) {
    std::vector<TVector3f> xy;
    std::vector<std::vector<TvoLinkEnds>> parts;
    MakeParts(count, xy, parts);
    freshprocess::TRow row;
    row.Name = std::to_string(count) + " parts";
    row.FreshRuns = freshprocess::MedianOfFresh(rounds, "merge", {std::to_string(count)});
    std::vector<double> warm;
    uint64_t digest = 0;
    for (int i = 0; i < rounds; ++i) warm.push_back(MergeOnce(xy, parts, digest));
    row.WarmSeconds = benchmeter::Median(warm);
    rows.push_back(row);
    digests.push_back(digest);
  }
  freshprocess::PrintTable("Foundation parts joined by the shortest bridges", rows, rounds);
  for (size_t i = 0; i < rows.size(); ++i)
    std::printf("\n  %d parts: %.3f us per part (warm), bridges digest %016llx", counts[i],
                rows[i].WarmSeconds * 1e6 / counts[i], static_cast<unsigned long long>(digests[i]));
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--fresh") == 0) return Fresh(std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0 && std::strcmp(argv[2], "merge") == 0)
    return FreshMerge(std::atoi(argv[3]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {{"--merge", benchmeter::TOption::None}});
  bool mergeOnly = false;
  for (int i = 1; i < argc; ++i) mergeOnly = mergeOnly || std::strcmp(argv[i], "--merge") == 0;
  if (mergeOnly) {
    BenchMerge(rounds);
    return 0;
  }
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
  BenchMerge(rounds);
  return 0;
}
