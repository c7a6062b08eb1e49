// The surface reduction of a turntable scan of a sphere from our scan-server
// simulator (two cameras: stereo, single-camera and disputed points): the
// new points are evenly spaced on the sphere and their mesh is
// edge-manifold by Open3D and faces the scanner.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanproc/MeshEdgeChecks.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/ijSurfaceReduceComponentA.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

constexpr double kRadius = 12;
constexpr double kNoise = 0.01;

void WriteOff(const TSysModel& m, const std::string& name) {
  std::ofstream f(name);
  std::map<const TSysVertex*, int32_t> index;
  f << "OFF\n" << m.Vertices.Count << " " << m.Facets.Count << " 0\n";
  for (TSysVertex* v : m.Vertices) {
    index[v] = int32_t(index.size());
    f << v->X << " " << v->Y << " " << v->Z << "\n";
  }
  for (TSysFacet* t : m.Facets)
    f << "3 " << index[t->Vertex[0]] << " " << index[t->Vertex[1]] << " " << index[t->Vertex[2]] << "\n";
}

TEST(SurfaceReductionSimulator, SphereScanBecomesAnEvenManifoldOnTheSphere) {
  TTempDir dir;
  const std::string work = dir.Path().string();
  const std::string out = scantest::RunSimulatorScan(work, kRadius, kNoise);
  TSysModel scan;
  ASSERT_TRUE(scantest::LoadScanPoints(work + "/points.txt", scan)) << out;
  int32_t single = 0;
  for (TSysVertex* v : scan.Vertices)
    if (const float q = ExtendedScanDataOf(v)->ScanQuality; q > 5 && q < 30) ++single;
  ASSERT_GT(single, 0) << "the scan should hold single-camera points";

  const float r = 0.6f;
  TSysModel reduced;
  TijSurfaceReduceComponentA c;
  c.CalibrationFile = work + "/Calibration.xml";
  c.IModel = &scan;
  c.OModel = &reduced;
  c.PointDistance = r;
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_GT(reduced.Vertices.Count, 500);
  EXPECT_LT(reduced.Vertices.Count, scan.Vertices.Count / 3);

  // On the sphere: the scan noise, the STL's chords, and the weighted mean's
  // pull towards the centre over 2 r (about r^2 / R / 2 at most).
  const double pull = double(r) * r / kRadius / 2;
  int32_t off = 0;
  for (TSysVertex* v : reduced.Vertices)
    if (std::fabs(VectorLength3d(Vector3fTo3d(v->Position())) - kRadius) > 4 * kNoise + 0.03 + pull) ++off;
  EXPECT_EQ(off, 0);

  std::vector<TVector3d> p;
  for (TSysVertex* v : reduced.Vertices) p.push_back(Vector3fTo3d(v->Position()));
  double closest = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j) closest = std::min(closest, VectorLength3d(VectorSub3d(p[i], p[j])));
  EXPECT_GE(closest, 0.8 * r * 0.95);

  EXPECT_EQ(scantest::CheckEdges(reduced).NonManifold, 0);
  EXPECT_GT(reduced.Facets.Count, reduced.Vertices.Count);
  int32_t away = 0;
  for (TSysFacet* f : reduced.Facets) {
    const TVector3d n =
        VectorCross3d(VectorSub3d(Vector3fTo3d(f->Vertex[1]->Position()), Vector3fTo3d(f->Vertex[0]->Position())),
                      VectorSub3d(Vector3fTo3d(f->Vertex[2]->Position()), Vector3fTo3d(f->Vertex[0]->Position())));
    for (TSysVertex* v : f->Vertex)
      if (VectorDot3d(n, Vector3fTo3d(static_cast<const TScanData*>(v->Data)->ScanDirection)) <= 0) ++away;
  }
  EXPECT_EQ(away, 0);

  const std::string mesh = work + "/reduced.off";
  WriteOff(reduced, mesh);
  const std::string answer = testsupport::RunCommand(
      "/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/mesh_manifold.py") + "' '" + mesh + "' 2>&1");
  EXPECT_EQ(answer.substr(0, 1), "1") << "edge-manifold by Open3D (needs python3-open3d): " << answer;
}

}  // namespace
