// A turntable scan of a sphere from our scan-server simulator (taken by a
// small python3 client), meshed by the neighbourhood triangulation: every
// facet lies in one sub-scan and two neighbouring scan lines, faces the
// scanner, keeps its sides within the rung limit and lies on the sphere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "support/TempDir.h"

namespace {

constexpr double kRadius = 12;
constexpr double kNoise = 0.01;

TEST(SimulatorScan, TurntableScanOfASphereIsMeshedPerSubscan) {
  TTempDir dir;
  const std::string work = dir.Path().string();
  const std::string out = scantest::RunSimulatorScan(work, kRadius, kNoise);
  TSysModel model;
  ASSERT_TRUE(scantest::LoadScanPoints(work + "/points.txt", model)) << out;
  ASSERT_GT(model.Vertices.Count, 5000);
  TkuTriangulateNeighbourComponentA c;
  c.CalibrationFile = work + "/Calibration.xml";
  c.OModel = &model;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_GT(model.Facets.Count, model.Vertices.Count / 2);
  std::map<int32_t, int32_t> perSubscan;
  int32_t far = 0, away = 0;
  for (TSysFacet* f = model.Facets.First; f != nullptr; f = f->Next) {
    const TExtendedScanData* d[3] = {ExtendedScanDataOf(f->Vertex[0]), ExtendedScanDataOf(f->Vertex[1]),
                                     ExtendedScanDataOf(f->Vertex[2])};
    int32_t lo = 1 << 30, hi = -1;
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(SubscanOf(*d[k]), SubscanOf(*d[0]));
      lo = std::min<int32_t>(lo, ScanLineOf(*d[k]));
      hi = std::max<int32_t>(hi, ScanLineOf(*d[k]));
    }
    EXPECT_EQ(hi - lo, 1);
    double facing = 0;
    for (int32_t k = 0; k < 3; ++k) facing += VectorDot3d(Vector3fTo3d(d[k]->ScanDirection), Vector3fTo3d(f->Normal));
    if (facing <= 0) ++away;
    ++perSubscan[SubscanOf(*d[0])];
    const TVector3d centroid = VectorScale3d(
        VectorAdd3d(VectorAdd3d(Vector3fTo3d(f->Vertex[0]->Position()), Vector3fTo3d(f->Vertex[1]->Position())),
                    Vector3fTo3d(f->Vertex[2]->Position())),
        1.0 / 3);
    // The STL is a polyhedron inside the sphere: allow for its chords.
    if (std::fabs(std::sqrt(VectorSqrLength3d(centroid)) - kRadius) > 4 * kNoise + 0.03) ++far;
  }
  EXPECT_EQ(perSubscan.size(), 8u);
  EXPECT_EQ(far, 0);
  EXPECT_EQ(away, 0);
  for (auto [k, n] : perSubscan) EXPECT_GT(n, 2000) << k;
  // Edge-manifold: no side is shared by more than two facets.
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int32_t> sides;
  for (TSysFacet* f = model.Facets.First; f != nullptr; f = f->Next)
    for (int32_t k = 0; k < 3; ++k) {
      const TSysVertex* a = f->Vertex[k];
      const TSysVertex* b = f->Vertex[(k + 1) % 3];
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  int32_t shared = 0;
  for (const auto& side : sides) shared = std::max(shared, side.second);
  EXPECT_LE(shared, 2);
}

}  // namespace
