// A million scanned points carried from scanner-head into object
// coordinates by the calibration component (an order-2 linear axis read
// from its tables, a swing axis with drift terms, the turn of the object
// table), beside Eigen applying the equivalent composed 4 x 4 matrix of
// each point's axis position to the same points.
//
//   bench_calibration_maps [--rounds N]   (release preset; default 5)
//
// The scan: 1,000 camera frames of 1,000 points each; the points of a frame
// share its axis position (as the points of one laser line do), and the
// frames step along the linear axis and turn the table, so that every frame
// brings a new position. Eigen's matrices are composed before its timing
// starts; the component works out everything from the positions. A third
// line shows the component's own matrix form applied per point with the
// matrix built once per frame.

#include <Eigen/Dense>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "tests/scanner/calibration/AxisFixtures.h"

namespace {

constexpr int kFrames = 1000;
constexpr int kPointsPerFrame = 1000;

struct TScan {
  std::vector<TVector3d> Points;
  std::vector<TScanAxisPosition> Positions;  // one per frame
};

const TScan& Scan() {
  static const TScan scan = [] {
    TScan s;
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-60, 60);
    s.Points.reserve(size_t(kFrames) * kPointsPerFrame);
    for (int f = 0; f < kFrames; ++f) {
      s.Positions.push_back({0.0063f * static_cast<float>(f), -35 + 0.07f * static_cast<float>(f),
                             0.3f - 0.0004f * static_cast<float>(f), 0});
      for (int i = 0; i < kPointsPerFrame; ++i) s.Points.push_back({-100 + u(rng) / 10, u(rng), u(rng)});
    }
    return s;
  }();
  return scan;
}

TkuCalibrationComponentA& Calibration() {
  static TkuCalibrationComponentA* c = [] {
    auto* k = new TkuCalibrationComponentA();
    *k->LinearAxis = calibtest::CurvedLinearAxis(2);
    *k->SwingAxis = calibtest::DriftingSwingAxis(2);
    return k;
  }();
  return *c;
}

std::vector<TVector3d>& Output() {
  static std::vector<TVector3d> out(size_t(kFrames) * kPointsPerFrame);
  return out;
}

// FNV-1a over the mapped points' bits: two builds that print the same digest
// mapped every point alike.
std::string DigestText(const std::vector<TVector3d>& points) {
  uint64_t h = 1469598103934665603ull;
  for (const TVector3d& p : points)
    for (double c : {p.X, p.Y, p.Z}) {
      const uint64_t word = std::bit_cast<uint64_t>(c);
      for (int k = 0; k < 8; ++k) h = (h ^ ((word >> (8 * k)) & 0xff)) * 1099511628211ull;
    }
  char text[32];
  std::snprintf(text, sizeof text, "digest %016llx", static_cast<unsigned long long>(h));
  return text;
}

// Every point of every frame: Frame(position) answers the map of its points.
template <class FrameMap>
void MapAllPoints(benchmark::State& state, FrameMap frame) {
  const TScan& scan = Scan();
  std::vector<TVector3d>& out = Output();
  for (auto _ : state) {
    size_t at = 0;
    for (int f = 0; f < kFrames; ++f) {
      auto map = frame(scan.Positions[static_cast<size_t>(f)]);
      for (int i = 0; i < kPointsPerFrame; ++i, ++at) map(scan.Points[at], out[at]);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(DigestText(out));
}

void BM_ScannerToObject_Component(benchmark::State& state) {
  TkuCalibrationComponentA& c = Calibration();
  MapAllPoints(state, [&](const TScanAxisPosition& pos) {
    return [&c, pos](const TVector3d& p, TVector3d& q) { c.ScannerToObject(p, pos, q); };
  });
}

void BM_ScannerToObject_ComponentMatrix(benchmark::State& state) {
  TkuCalibrationComponentA& c = Calibration();
  MapAllPoints(state, [&](const TScanAxisPosition& pos) {
    TMatrix4x4d m;
    c.ScannerToObjectMatrix4x4d(pos, m);
    return [m](const TVector3d& p, TVector3d& q) { q = PointTransform4x4d(p, m); };
  });
}

void BM_ScannerToObject_Eigen(benchmark::State& state) {
  const TScan& scan = Scan();
  TkuCalibrationComponentA& c = Calibration();
  std::vector<Eigen::Matrix4d> matrices(kFrames);
  for (int f = 0; f < kFrames; ++f) {
    TMatrix4x4d m;
    c.ScannerToObjectMatrix4x4d(scan.Positions[static_cast<size_t>(f)], m);
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) matrices[static_cast<size_t>(f)](r, k) = m[r][k];
  }
  std::vector<Eigen::Vector4d> points;
  points.reserve(scan.Points.size());
  for (const TVector3d& p : scan.Points) points.emplace_back(p.X, p.Y, p.Z, 1);
  std::vector<Eigen::Vector4d> out(points.size());
  for (auto _ : state) {
    size_t at = 0;
    for (int f = 0; f < kFrames; ++f) {
      const Eigen::Matrix4d& m = matrices[static_cast<size_t>(f)];
      for (int i = 0; i < kPointsPerFrame; ++i, ++at) out[at].noalias() = m * points[at];
    }
    benchmark::DoNotOptimize(out.data());
  }
  // The same numbers as the component's maps.
  TVector3d q;
  c.ScannerToObject(scan.Points.back(), scan.Positions.back(), q);
  state.SetLabel(std::abs(out.back()(0) - q.X) < 1e-6 ? "agrees" : "DIFFERS");
}

BENCHMARK(BM_ScannerToObject_Component)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScannerToObject_ComponentMatrix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScannerToObject_Eigen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunRoundsAndCompare(argc, argv, 5, "1 M points, scanner to object coordinates (1,000 frames)",
                                  {{"BM_ScannerToObject_Eigen", "BM_ScannerToObject_Component"},
                                   {"BM_ScannerToObject_Eigen", "BM_ScannerToObject_ComponentMatrix"}});
  return 0;
}
