// Replaying a selection of ten operations (two circles, two squares, a paint
// stroke, a plane, a stored point, extend, reduce, invert) on closed bumpy
// tori of 250 k to 1 M facets, reported per operation. The surface
// grows with the facet count at a constant facet size, and the figures, the
// paint radius and the grid cell grow with it, so that each operation takes
// the same share of the model at every size: time per facet should stay flat.
// The whole rebuild (copy of the input model, the ten operations, normals)
// is timed warm and in a fresh process of its own.
//
// Run: build/release/bench/bench_selection [--rounds N] (release preset).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A closed bumpy torus of about Facets facets around the z axis whose ring
// radius grows with the square root of the count (50 mm at 1 M facets), the
// tube 0.4 of it: seen from above, the tube hides parts of itself.
double AddSurface(TSysModel& m, int facets) {
  const int around = std::max(8, static_cast<int>(std::lround(std::sqrt(facets / 4.0))));
  const int along = 2 * around;
  const double radius = 50 * std::sqrt(facets / 1e6), tube = 0.4 * radius;
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, radius * 1e-4);
  std::vector<TSysVertex*> v;
  v.reserve(static_cast<size_t>(along) * around);
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      const double p = 2 * kPi * i / along, q = 2 * kPi * j / around;
      const double t = tube * (1 + 0.05 * std::sin(9 * p) * std::cos(5 * q)) + noise(rng);
      const double ring = radius + t * std::cos(q);
      v.push_back(m.AddVertex({static_cast<float>(ring * std::cos(p)), static_cast<float>(ring * std::sin(p)),
                               static_cast<float>(t * std::sin(q))}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>((i % along) * around + (j % around))]; };
  for (int i = 0; i < along; ++i)
    for (int j = 0; j < around; ++j) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return radius;
}

struct TOperation {
  const char* Name;
  std::function<void(TvoSelectionComponentA&)> Add;
};

// The ten operations, scaled to a torus of ring radius R; all look at it
// from above, one circle at a slant.
std::vector<TOperation> Operations(double R) {
  const float r = static_cast<float>(R), far = 3 * r;
  const TVector3f down{0, 0, -1}, slant{0.4f, -0.3f, -1};
  return {
      {"circle through all",
       [=](TvoSelectionComponentA& s) {
         s.MarkCircle(/*Unselect=*/false, {r, 0, far}, down, 0.3f * r, 0, {}, ssase_ThroughAll, ssaef_Facets);
       }},
      {"circle front face",
       [=](TvoSelectionComponentA& s) {
         s.MarkCircle(/*Unselect=*/false, {-1.9f * r, 1.6f * r, far}, slant, 0.45f * r, 0, {}, ssase_FrontFace,
                      ssaef_Facets);
       }},
      {"square volume",
       [=](TvoSelectionComponentA& s) {
         s.MarkSquare(/*Unselect=*/true, {-0.4f * r, -1.3f * r, far}, {0.4f * r, -0.7f * r, far},
                      {-0.4f * r, -0.7f * r, far}, down, 0.2f * r, {}, ssase_Volume, ssaef_Facets);
       }},
      {"square front face",
       [=](TvoSelectionComponentA& s) {
         s.MarkSquare(/*Unselect=*/false, {-0.3f * r, 0.6f * r, far}, {0.3f * r, 1.4f * r, far},
                      {-0.3f * r, 1.4f * r, far}, down, 0, {}, ssase_FrontFace, ssaef_Facets);
       }},
      {"paint, 20 strokes",
       [=](TvoSelectionComponentA& s) {
         const float radius = 0.05f * r;
         TssaSelectionPtr* op = s.MarkPaint(/*Unselect=*/false, {0.7f * r, -0.7f * r, far}, down, radius, ssaef_Facets);
         auto* paint = op->DataAs<TssaPaintSelection>();
         for (int i = 1; i < 20; ++i)
           paint->AddStroke(/*Unselect=*/false, {(0.7f + 0.01f * i) * r, (-0.7f + 0.01f * i) * r, far}, down, radius,
                            ssaef_Facets);
       }},
      {"plane",
       [=](TvoSelectionComponentA& s) {
         s.MarkPlane(/*Unselect=*/false, {-r, 0.05f * r, far}, 0.95f, down, ssaef_Facets);
       }},
      {"stored point",
       [=](TvoSelectionComponentA& s) {
         s.StoreClosest({0.1f * r, -r, far}, down);
       }},
      {"extend", [](TvoSelectionComponentA& s) { s.AddExtend(ssaef_Facets); }},
      {"reduce", [](TvoSelectionComponentA& s) { s.AddReduce(ssaef_Facets); }},
      {"invert", [](TvoSelectionComponentA& s) { s.AddInvert(ssaef_Facets); }},
  };
}

struct TSize {
  int Facets = 0;
  int Selected = 0;
  std::vector<std::vector<double>> Seconds;  // per operation, per round
  std::vector<double> Replay;                // the whole rebuild, per round
};

int CountSelected(const TSysModel& m) {
  int n = 0;
  for (const TSysFacet* f : m.Facets) n += (f->Flags & vfSelected) ? 1 : 0;
  return n;
}

// The cell of the figures' grid: a few facets across, whatever the size.
constexpr float kCellPerRadius = 0.01f;

void RunSize(TSize& size, int rounds) {
  TSysModel input;
  const double radius = AddSurface(input, size.Facets);
  size.Facets = input.Facets.Count;
  const std::vector<TOperation> ops = Operations(radius);
  size.Seconds.assign(ops.size(), {});
  for (int round = 0; round < rounds; ++round) {
    TSysModel output;
    TvoSelectionComponentA sel;
    sel.GridSize = kCellPerRadius * static_cast<float>(radius);
    sel.IModel = &input;
    sel.OModel = &output;
    if (sel.Execute() != 0) std::fprintf(stderr, "copy failed: %s\n", sel.MessageText.c_str());
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    for (size_t i = 0; i < ops.size(); ++i) {
      benchmeter::TMeter meter;
      meter.Start();
      ops[i].Add(sel);
      meter.Stop();
      size.Seconds[i].push_back(meter.Seconds);
    }
    size.Selected = CountSelected(output);
    benchmeter::TMeter meter;
    meter.Start();
    if (sel.Execute() != 0) std::fprintf(stderr, "replay failed: %s\n", sel.MessageText.c_str());
    meter.Stop();
    size.Replay.push_back(meter.Seconds);
    if (CountSelected(output) != size.Selected)
      std::fprintf(stderr, "%d facets: the replay selected %d facets, adding them %d\n", size.Facets,
                   CountSelected(output), size.Selected);
  }
}

// The whole rebuild of the ten operations in a fresh process: every page new.
double FreshReplay(int facets) {
  return benchmeter::FreshRun([facets](benchmeter::TMeter& meter) {
           TSysModel input, output;
           const double radius = AddSurface(input, facets);
           TvoSelectionComponentA sel;
           sel.GridSize = kCellPerRadius * static_cast<float>(radius);
           for (const TOperation& op : Operations(radius)) op.Add(sel);
           sel.IModel = &input;
           sel.OModel = &output;
           meter.Start();
           const int32_t result = sel.Execute();
           meter.Stop();
           if (result != 0) std::fprintf(stderr, "fresh replay failed: %s\n", sel.MessageText.c_str());
         })
      .first;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  std::vector<TSize> sizes;
  for (int facets : {250000, 500000, 1000000}) {
    sizes.emplace_back();
    sizes.back().Facets = facets;
    RunSize(sizes.back(), rounds);
  }
  const std::vector<TOperation> names = Operations(1);

  std::printf("\nselection operations, median of %d rounds: ms (ns per facet)\n  %-20s", rounds, "");
  for (const TSize& s : sizes) std::printf(" %22d", s.Facets);
  std::printf("\n");
  auto row = [&](const char* name, const std::function<double(const TSize&)>& seconds) {
    std::printf("  %-20s", name);
    for (const TSize& s : sizes) {
      const double t = seconds(s);
      std::printf(" %10.2f ms (%6.1f ns)", t * 1e3, t * 1e9 / s.Facets);
    }
    std::printf("\n");
  };
  for (size_t i = 0; i < names.size(); ++i)
    row(names[i].Name, [i](const TSize& s) { return benchmeter::Median(s.Seconds[i]); });
  row("whole rebuild", [](const TSize& s) { return benchmeter::Median(s.Replay); });
  std::printf("  facets selected at the end:");
  for (const TSize& s : sizes) std::printf(" %d", s.Selected);
  std::printf("\n");

  std::vector<double> fresh;
  for (int round = 0; round < rounds; ++round) fresh.push_back(FreshReplay(sizes.back().Facets));
  std::printf("  whole rebuild of %d facets in a fresh process: %.2f ms (median of %d)\n", sizes.back().Facets,
              benchmeter::Median(fresh) * 1e3, rounds);
  return 0;
}
