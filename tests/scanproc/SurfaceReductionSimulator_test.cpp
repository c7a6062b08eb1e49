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
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

constexpr double kSurfaceReductionSimulatorRadius = 12;
constexpr double kSurfaceReductionSimulatorNoise = 0.01;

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
  const std::string out =
      scantest::RunSimulatorScan(work, kSurfaceReductionSimulatorRadius, kSurfaceReductionSimulatorNoise);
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
  const double pull = double(r) * r / kSurfaceReductionSimulatorRadius / 2;
  int32_t off = 0;
  for (TSysVertex* v : reduced.Vertices)
    if (std::fabs(VectorLength3d(Vector3fTo3d(v->Position())) - kSurfaceReductionSimulatorRadius) >
        4 * kSurfaceReductionSimulatorNoise + 0.03 + pull)
      ++off;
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
      if (VectorDot3d(n, Vector3fTo3d(static_cast<const TScanData*>(v->Data.Get())->ScanDirection)) <= 0) ++away;
  }
  EXPECT_EQ(away, 0);

  const std::string mesh = work + "/reduced.off";
  WriteOff(reduced, mesh);
  const std::string answer = testsupport::RunCommand(
      "/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/mesh_manifold.py") + "' '" + mesh + "' 2>&1");
  EXPECT_EQ(answer.substr(0, 1), "1") << "edge-manifold by Open3D (needs python3-open3d): " << answer;
}

// Each new point is a noisy work point moved along its normal to the
// weighted mean of its neighbourhood. The mean of a neighbourhood out to 2 r
// lies inside a surface of curvature radius R by about 0.6 r^2 / R (the
// weights' mean square distance is 1.2 r^2), so the points keep within the
// scan's noise of the scanned STL where r^2 is small beside noise x R, and
// sit that far inside it otherwise.
TEST(SurfaceReductionSimulator, NewPointsLieWithinTheNoiseOfTheScannedSurface) {
  TTempDir dir;
  const std::string work = dir.Path().string();
  const std::string out =
      scantest::RunSimulatorScan(work, kSurfaceReductionSimulatorRadius, kSurfaceReductionSimulatorNoise);
  TSysModel scan;
  ASSERT_TRUE(scantest::LoadScanPoints(work + "/points.txt", scan)) << out;
  // Open3D's distances to the STL: mean, root mean square, largest, and the
  // share within one noise width.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
mesh = o3d.t.geometry.TriangleMesh.from_legacy(o3d.io.read_triangle_mesh(")" +
                             work + R"(/sphere.stl"))
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(mesh)
d = scene.compute_distance(o3d.core.Tensor(np.array(data, dtype=np.float32).reshape(-1, 3))).numpy()
print(np.mean(d), np.sqrt(np.mean(d * d)), np.max(d), np.mean(d <= )" +
                             std::to_string(kSurfaceReductionSimulatorNoise) + R"())
)";
  struct TCase {
    float R;
    bool WithinNoise;
  };
  for (const TCase& t : {TCase{0.3f, true}, TCase{0.6f, false}}) {
    SCOPED_TRACE(t.R);
    TSysModel reduced;
    TijSurfaceReduceComponentA c;
    c.CalibrationFile = work + "/Calibration.xml";
    c.IModel = &scan;
    c.OModel = &reduced;
    c.PointDistance = t.R;
    c.Triangulate = false;
    ASSERT_EQ(c.Execute(), 0);
    ASSERT_GT(reduced.Vertices.Count, 1000);
    std::vector<double> input;
    for (TSysVertex* v : reduced.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
    const std::vector<double> d = testsupport::RunPythonNumbers(dir, script, input);
    ASSERT_EQ(d.size(), 4u);
    const double pull = 0.6 * t.R * t.R / kSurfaceReductionSimulatorRadius;
    if (t.WithinNoise) {
      EXPECT_LT(d[1], kSurfaceReductionSimulatorNoise) << "rms";
      EXPECT_GT(d[3], 0.9) << "share within one noise width";
      EXPECT_LT(d[2], 3 * kSurfaceReductionSimulatorNoise) << "largest";
    } else {
      EXPECT_GT(d[0], kSurfaceReductionSimulatorNoise);
    }
    EXPECT_NEAR(d[0], pull, 0.25 * pull + 0.002) << "mean";
  }
}

}  // namespace
