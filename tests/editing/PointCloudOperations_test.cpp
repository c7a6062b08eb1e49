// The point-cloud operations of the triangulate, reduce and noise-reduction
// forms, without windows: a scanned sphere meshed by the expanding meshes
// (checked by Open3D), stepped by hand, the seven reductions (spacing
// checked by scipy's cKDTree), and stray points planted on a plane found,
// recoloured and removed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "editing/ONoiseReductionOperationUnit.h"
#include "editing/OReduceOperationUnit.h"
#include "editing/OTriangulateOperationUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/PlaneFixtures.h"
#include "meshops/TriangulateFixtures.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanproc/ScanLineFixtures.h"
#include "scanproc/ijReduceComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr float kSphereRadius = 25.0f;

// The scan of a sphere: points spread evenly, each with its outward
// direction as scan direction and the stereo quality.
void SphereScan(TSysModel& m, int points, float radius = kSphereRadius) {
  trifix::MakeSphereCloud(m.Vertices, points, radius, 0);
  for (TSysVertex* v : m.Vertices) v->SetScanData(VectorScale3f(v->Position(), 1 / radius), 30);
}

double TriangleArea(const TSysFacet* f) {
  const TVector3f c = VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                    VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position()));
  return 0.5 * std::sqrt(double{c.X} * c.X + double{c.Y} * c.Y + double{c.Z} * c.Z);
}

using TCloudPoint = std::tuple<float, float, float>;
std::set<TCloudPoint> Positions(TSysModel& m) {
  std::set<TCloudPoint> s;
  for (TSysVertex* v : m.Vertices) s.insert({v->X, v->Y, v->Z});
  return s;
}

bool HaveScipy() {
  static const bool have =
      !testsupport::RunCommand("/usr/bin/python3 -c 'import scipy.spatial' 2>/dev/null && echo yes").empty();
  return have;
}

// scipy's cKDTree: the mean distance from each point to its nearest other
// point; -1 without scipy.
double MeanNearestDistance(TSysModel& m) {
  if (!HaveScipy()) return -1;
  TTempDir dir;
  const std::string points = dir.File("points.bin"), script = dir.File("nearest.py");
  {
    std::ofstream out(points, std::ios::binary);
    for (TSysVertex* v : m.Vertices) {
      const float p[3] = {v->X, v->Y, v->Z};
      out.write(reinterpret_cast<const char*>(p), sizeof p);
    }
  }
  std::ofstream(script) << "import sys, numpy\n"
                           "from scipy.spatial import cKDTree\n"
                           "p = numpy.fromfile(sys.argv[1], dtype=numpy.float32).reshape(-1, 3).astype(float)\n"
                           "d, _ = cKDTree(p).query(p, k=2)\n"
                           "print(repr(float(d[:, 1].mean())))\n";
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + points + "'"));
  double mean = -1;
  answer >> mean;
  return mean;
}

}  // namespace

// ---- Triangulate

// Both expanding meshes turn a 100 k point sphere scan into a surface of the
// scanned points that Open3D finds edge-manifold and that covers the sphere.
TEST(TriangulateOperation, ExpandingMeshesCoverTheScannedSphereWithItsOwnPoints) {
  TSysModel scan;
  SphereScan(scan, 100000);
  const std::set<TCloudPoint> input = Positions(scan);
  const double sphere = 4 * std::numbers::pi * kSphereRadius * kSphereRadius;
  for (int32_t type : {0, 2}) {
    SCOPED_TRACE(type);
    TOTriangulateOperation op;
    op.Settings.Type = type;
    TSysModel mesh;
    TGauge gauge;
    const TTriangulateRunReport report = op.Run(&scan, mesh, &gauge);
    EXPECT_EQ(report.PointSetResult, 0);
    EXPECT_TRUE(report.Timing.empty());
    ASSERT_GT(mesh.Facets.Count, 0);
    for (TSysVertex* v : mesh.Vertices) ASSERT_TRUE(input.count({v->X, v->Y, v->Z})) << "a vertex that was no point";
    double area = 0;
    for (TSysFacet* f : mesh.Facets) area += TriangleArea(f);
    EXPECT_GE(area, 0.95 * sphere) << mesh.Facets.Count << " facets";
    std::printf("type %d: %d facets over %d points, %.4f of the sphere's area\n", type, mesh.Facets.Count,
                mesh.Vertices.Count, area / sphere);
    if (meshopsfix::HaveOpen3d()) {
      const meshopsfix::TOpen3dVerdict verdict = meshopsfix::Open3dVerdict(mesh);
      EXPECT_EQ(verdict.Triangles, mesh.Facets.Count);
      EXPECT_EQ(verdict.EdgeManifold, 1);
    }
  }
}

// "Skip" hands the cloud on unchanged; without an input of its own the
// operation meshes the points the output holds.
TEST(TriangulateOperation, SkipPassesTheCloudAndAMissingInputMeshesTheOutput) {
  TSysModel scan;
  SphereScan(scan, 4000, 8);
  TOTriangulateOperation op;
  op.Settings.Skip = true;
  TSysModel out;
  op.Run(&scan, out, nullptr);
  EXPECT_EQ(out.Facets.Count, 0);
  EXPECT_EQ(Positions(out), Positions(scan));

  op.Settings.Skip = false;
  op.Settings.TriangulateIslands = false;
  op.Run(nullptr, out, nullptr);
  EXPECT_GT(out.Facets.Count, 4000) << "meshed in place";
}

// By hand, each "Step" goes on with the same front; the structure stays
// consistent (its check reports nothing).
TEST(TriangulateOperation, StepsByHandAddFacetsAndTheCheckFindsNoFault) {
  TSysModel scan, out;
  SphereScan(scan, 3000, 8);
  TOTriangulateOperation op;
  EXPECT_FALSE(op.ManualStep()) << "not prepared";
  op.Settings.StepCount = 40;
  op.ManualReset(scan, out);
  ASSERT_TRUE(op.ManualPrepared());
  int32_t facets = op.ResultMesh()->Facets.Count;
  EXPECT_EQ(facets, 1) << "the seed facet";
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  for (int step = 0; step < 3; ++step) {
    ASSERT_TRUE(op.ManualStep());
    const int32_t now = op.ResultMesh()->Facets.Count;
    EXPECT_GT(now, facets) << "step " << step;
    EXPECT_LE(now, facets + 40);
    facets = now;
    EXPECT_TRUE(op.HasCurrentFrontEdge());
    EXPECT_FALSE(op.FrontPoints(0).empty());
  }
  EXPECT_NE(op.ComponentA.StatisticsText.find("Rule="), std::string::npos);
  // The edges of the facets made so far: the current front edge is one.
  int current = 0;
  for (TSysFacet* f : op.ResultMesh()->Facets)
    for (int e = 0; e < 3; ++e) current += op.EdgeKind(*f, e) == TOTriangulateOperation::TEdgeKind::CurrentFront;
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(op.CheckMesh());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_EQ(out.Vertices.Count, 0) << "stepping draws; it leaves the output alone";
}

// The advancing front meshes in place and times itself; its debug steps go
// on only on the model they started on.
TEST(TriangulateOperation, AdvancingFrontTimesItsRunAndStepsOnlyOnItsOwnModel) {
  TSysModel scan;
  SphereScan(scan, 3000, 8);
  TOTriangulateOperation op;
  op.Settings.Type = 1;
  op.Settings.UseScanNormalsNew = true;
  TSysModel out;
  out.Assign(scan);
  const TTriangulateRunReport report = op.Run(&scan, out, nullptr);
  EXPECT_GT(out.Facets.Count, 1000);
  EXPECT_EQ(report.Timing.rfind("Init:", 0), 0u) << report.Timing;
  EXPECT_NE(report.Timing.find(" msec, Step:"), std::string::npos);
  EXPECT_EQ(report.Timing.substr(report.Timing.size() - 5), " msec");

  op.Settings.DebugIterations = 25;
  op.DebugReset(scan, out);
  ASSERT_TRUE(op.DebugPrepared());
  const int32_t seed = out.Facets.Count;
  EXPECT_EQ(seed, 1);
  EXPECT_TRUE(op.DebugStep(out));
  EXPECT_GT(out.Facets.Count, seed);
  const std::vector<TFrontArrow> arrows = op.FrontArrows();
  ASSERT_FALSE(arrows.empty());
  EXPECT_EQ(std::count_if(arrows.begin(), arrows.end(), [](const TFrontArrow& a) { return a.Current; }), 1);
  // Another model, or this one rebuilt, holds other vertices.
  TSysModel other;
  other.Assign(scan);
  EXPECT_FALSE(op.DebugStep(other));
  EXPECT_FALSE(op.DebugPrepared());
}

// The neighbourhood type takes its switches from the settings and meshes a
// scan by its lines; without a calibration it fails with the reason.
TEST(TriangulateOperation, NeighbourhoodTypeMeshesByScanLines) {
  auto calibration = scantest::MakeCalibration();
  TSysModel sweep;
  scantest::AddLinearSweep(sweep, *calibration, 30, 40, 0);
  TOTriangulateOperation op;
  op.Settings.Type = 3;
  op.Settings.EnableMaxEdgeLength = false;
  op.Settings.RemoveLoosePoints = true;
  op.Settings.DebugIterations = -1;
  TSysModel out;
  EXPECT_THROW(op.Run(&sweep, out, nullptr), Exception);
  op.Neighbour.Calibration = calibration.get();
  op.Run(&sweep, out, nullptr);
  EXPECT_FALSE(op.Neighbour.AdaptiveThresholds);
  EXPECT_TRUE(op.Neighbour.DeleteIsolatedPoints);
  EXPECT_GT(out.Facets.Count, 29 * 39);
  op.Neighbour.Calibration = nullptr;
}

// "Enable Max Edge Length" on limits the rungs to Factor line spacings, so
// a 3 mm gap in every line (lines and points 0.5 apart) stays open at
// Factor 2 and closes at Factor 8; off, nothing limits them and the gap
// closes, also right after a limited run.
TEST(TriangulateOperation, NeighbourhoodMaxEdgeLengthSwitch) {
  auto calibration = scantest::MakeCalibration();
  TSysModel sweep;
  scantest::AddLinearSweep(sweep, *calibration, 12, 30, 0, 0.5, false,
                           [](int32_t, int32_t k) { return k < 10 || k > 14; });
  auto longestSide = [](TSysModel& m) {
    double longest = 0;
    for (TSysFacet* f : m.Facets)
      for (int i = 0; i < 3; ++i)
        longest =
            std::max(longest, double(VectorDistance3f(f->Vertex[i]->Position(), f->Vertex[(i + 1) % 3]->Position())));
    return longest;
  };
  struct TCase {
    bool Enable;
    float Factor;
    bool Bridged;
  } const cases[] = {{true, 2, false}, {false, 2, true}, {true, 8, true}, {true, 2, false}, {false, 8, true}};
  TOTriangulateOperation op;
  op.Settings.Type = 3;
  op.Settings.DebugIterations = -1;
  op.Neighbour.Calibration = calibration.get();
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "enabled " << c.Enable << ", factor " << c.Factor);
    op.Settings.EnableMaxEdgeLength = c.Enable;
    op.Settings.Factor = c.Factor;
    TSysModel out;
    op.Run(&sweep, out, nullptr);
    EXPECT_EQ(op.Neighbour.AdaptiveThresholds, c.Enable);
    ASSERT_GT(out.Facets.Count, 0);
    if (c.Bridged)
      EXPECT_GT(longestSide(out), 2.9);
    else
      EXPECT_LT(longestSide(out), 1.0);
  }
  op.Neighbour.Calibration = nullptr;
}

TEST(TriangulateOperation, CompactSliderMapping) {
  // Position 41: distances 0.992, penalty 4.05, radius 4.96.
  EXPECT_NEAR(TOTriangulateOperation::SliderDistance(41), 0.992, 1e-12);
  EXPECT_NEAR(TOTriangulateOperation::SliderPenalty(41), 4.05, 1e-12);
  EXPECT_NEAR(TOTriangulateOperation::SliderCloseHolesRadius(41), 4.96, 1e-12);
  EXPECT_EQ(TOTriangulateOperation::SliderFromDistance(0.992), 41);
  EXPECT_EQ(TOTriangulateOperation::SliderFromDistance(0.1), 0);
  EXPECT_EQ(TOTriangulateOperation::SliderFromDistance(5), 100);
  const TVector3f d = TOTriangulateOperation::RandomStartDirection();
  EXPECT_NEAR(VectorLength3f(d), 1, 1e-5);
}

// ---- Reduce

namespace {

struct TReduceCase {
  int32_t Type;
  // sphere: a quality-30 sphere scan; patch: a flat grid of plain points;
  // sweep: a scan with extended data; cloud: a scan-data point cloud.
  const char* Fixture;
  float PointDistance = 0.6f;
};

void ReduceFixture(TSysModel& m, const std::string& kind, TkuCalibrationComponentA& calibration) {
  if (kind == "sphere") {
    SphereScan(m, 20000, 10);
  } else if (kind == "patch") {
    planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 61, 0.1f);
  } else if (kind == "sweep") {
    scantest::AddLinearSweep(m, calibration, 60, 60, 0);
  } else {
    auto* cloud = new TSysObjectPointCloudScanData();
    TSysModel sphere;
    SphereScan(sphere, 20000, 10);
    for (TSysVertex* v : sphere.Vertices)
      AddScanDataPoint(*cloud, v->Position(), 30, VectorScale3f(v->Position(), 0.1f));
    m.SysObjects->Add(cloud);
  }
}

int32_t PointsOf(TSysModel& m) {
  int32_t n = m.Vertices.Count;
  for (TSysObject* o : *m.SysObjects)
    if (auto* c = dynamic_cast<TSysObjectPointCloudScanData*>(o)) n += c->Count();
  return n;
}

}  // namespace

// Every type thins its kind of cloud; the cluster means and the optimal
// reduction keep their points at least the set distance apart on average.
TEST(ReduceOperation, EveryTypeThinsTheCloud) {
  auto calibration = scantest::MakeCalibration();
  const TReduceCase cases[] = {{0, "sphere"}, {1, "sphere"}, {2, "sphere"},     {3, "patch"},
                               {4, "cloud"},  {5, "sphere"}, {6, "sweep", 1.5f}};
  std::vector<std::set<TCloudPoint>> byType(7);
  for (const TReduceCase& c : cases) {
    SCOPED_TRACE(c.Type);
    TSysModel in, out;
    ReduceFixture(in, c.Fixture, *calibration);
    out.Assign(in);
    TOReduceOperation op;
    op.Calibration = calibration.get();
    op.Settings.Type = c.Type;
    op.Settings.PointDistance = c.PointDistance;
    op.Settings.MinClusterSize = 1;
    op.Settings.MinPointDistance = 0.2f;
    TGauge gauge;
    op.Run(&in, out, &gauge);
    const int32_t before = PointsOf(in), after = PointsOf(out);
    EXPECT_GT(after, 0);
    EXPECT_LT(after, before / 2) << before << " to " << after;
    std::printf("type %d: %d points to %d\n", c.Type, before, after);
    byType[size_t(c.Type)] = Positions(out);
    if (c.Type == 0 || c.Type == 1 || c.Type == 5) {
      const double mean = MeanNearestDistance(out);
      if (mean >= 0) {
        EXPECT_GE(mean, c.PointDistance) << "mean nearest-neighbour distance";
        std::printf("type %d: mean nearest-neighbour distance %.4f\n", c.Type, mean);
      }
    }
  }
  EXPECT_EQ(byType[0], byType[1]) << "point distance and interval are the same run";
  EXPECT_NE(byType[0], byType[2]);
  EXPECT_NE(byType[0], byType[4]);
}

// Without a scan-data point cloud, the enhanced type is the quality
// reduction without its quality limit and without the optimal choice.
TEST(ReduceOperation, EnhancedWithoutScanDataCloudIsThePlainQualityReduction) {
  TSysModel in, out, expected;
  SphereScan(in, 5000, 10);
  TOReduceOperation op;
  op.Settings.Type = 4;
  op.Settings.PointDistance = 0.8f;
  op.Settings.MinClusterSize = 2;
  op.Run(&in, out, nullptr);
  TijReduceComponentA plain;
  plain.IModel = &in;
  plain.OModel = &expected;
  plain.PointDistance = 0.8f;
  plain.MinClusterSize = 2;
  plain.Execute();
  ASSERT_GT(expected.Vertices.Count, 0);
  EXPECT_EQ(Positions(out), Positions(expected));
}

// An empty cloud fails with the component's own reason, and a reduction
// with no input of its own thins what the output holds.
// The form gives the mesh-orthogonal type no calibration: it meshes through
// the scanner's default calibration file, the one the settings store names;
// where that names none and the shipped file is missing, the run fails.
TEST(ReduceOperation, MeshOrthogonalWithoutACalibrationTakesTheScannersDefault) {
  TTempDir dir;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
  // The fixture's calibration, complete enough to load from its file.
  auto calibration = scantest::MakeCalibration();
  calibration->CameraModels[0]->Valid = true;
  calibration->CameraModels[0]->LaserUsedForCalibration = 0;
  calibration->LinearAxis->Valid = calibration->RotationLag->Valid = calibration->LinearLag->Valid =
      calibration->SwingAxis->Valid = true;
  ASSERT_TRUE(calibration->IsValid());
  std::string file;
  calibration->SaveToFile(dir.File("Scanner.xml"), file);
  TSysModel sweep;
  scantest::AddLinearSweep(sweep, *calibration, 60, 60, 0);
  auto reduce = [&] {
    TSysModel out;
    out.Assign(sweep);
    TOReduceOperation op;
    op.Settings.Type = 6;
    op.Settings.PointDistance = 1.5f;
    op.Settings.MinClusterSize = 1;
    op.Run(&sweep, out, nullptr);
    return out.Vertices.Count;
  };
  EXPECT_THROW(reduce(), Exception) << "no stored calibration, no shipped file";
  {
    TRegistry store(TRegistryRoot::rrCurrentUser);
    ASSERT_TRUE(store.OpenKey(kScannerSettingsKey, /*CanCreate=*/true));
    store.WriteString(kDefaultCalibrationFileValue, file);
  }
  EXPECT_EQ(DefaultCalibrationFileSetting(), file);
  const int32_t after = reduce();
  EXPECT_GT(after, 0);
  EXPECT_LT(after, sweep.Vertices.Count / 2);
  if (saved)
    ::setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ReduceOperation, EmptyCloudFailsWithTheComponentsReason) {
  TSysModel in, out;
  TOReduceOperation op;
  try {
    op.Run(&in, out, nullptr);
    ADD_FAILURE() << "no failure";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No points pressent.");
  }
  SphereScan(out, 5000, 10);
  op.Settings.PointDistance = 0.8f;
  op.Run(nullptr, out, nullptr);
  EXPECT_GT(out.Vertices.Count, 0);
  EXPECT_LT(out.Vertices.Count, 2500);
}

TEST(ReduceOperation, CompactSliderMapping) {
  EXPECT_NEAR(TOReduceOperation::SliderPointDistance(60), 0.3, 1e-12);
  EXPECT_NEAR(TOReduceOperation::SliderMinPointDistance(60), 0.1, 1e-12);
  EXPECT_NEAR(TOReduceOperation::SliderAverageDistance(60), 1.1, 1e-12);
  EXPECT_EQ(TOReduceOperation::SliderFromDistances(0.3, 0.1), 60);
  EXPECT_EQ(TOReduceOperation::SliderFromDistances(0.6, 0.16), 240);
}

// ---- Noise reduction

namespace {

// A flat grid of 80 x 80 points 0.1 apart in z = 0 and Outliers stray
// points scattered above it, each far from the others.
void PlaneWithOutliers(TSysModel& m, int outliers) {
  planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 80, 0.1f);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> across(0, 7.9f), up(2, 40);
  for (int i = 0; i < outliers; ++i) m.AddVertex({across(random), across(random), up(random)});
}

int32_t RedCount(TSysModel& m) {
  int32_t n = 0;
  for (TSysVertex* v : m.Vertices) n += v->VertexColor == 0xFF;
  return n;
}

}  // namespace

// 500 stray points above a plane are red at threshold 10 and counted; a new
// threshold recolours from the stored figures; removal leaves the plane.
TEST(NoiseReductionOperation, PlantedOutliersAreRedCountedRecolouredAndRemoved) {
  TSysModel in, out;
  PlaneWithOutliers(in, 500);
  TONoiseReductionOperation op;
  op.Settings.Threshold = 10;
  op.Run(&in, out, /*Remove=*/false, nullptr);
  EXPECT_EQ(out.Vertices.Count, in.Vertices.Count);
  EXPECT_EQ(op.NoiseCount(), 500);
  EXPECT_EQ(RedCount(out), 500);
  for (TSysVertex* v : out.Vertices) ASSERT_TRUE(v->Z < 1 || v->VertexColor == 0xFFu) << "a stray point not red";

  // Threshold 0: nothing is noise; the figures are reused, not recomputed.
  op.Settings.Threshold = 0;
  for (TSysVertex* v : out.Vertices) v->Flags |= 0x100;
  EXPECT_EQ(op.ShowNoise(out), 0);
  EXPECT_EQ(RedCount(out), 0);
  op.Settings.Threshold = 10;
  EXPECT_EQ(op.ShowNoise(out), 500);

  op.Run(&in, out, /*Remove=*/true, nullptr);
  EXPECT_EQ(out.Vertices.Count, 80 * 80);
  for (TSysVertex* v : out.Vertices) ASSERT_LT(v->Z, 1e-6f);
  TONoiseReductionOperation::ClearFigures(out);
  for (TSysVertex* v : out.Vertices) {
    ASSERT_EQ(v->Tag, 0);
    ASSERT_EQ(v->VertexColor, 0u);
    ASSERT_EQ(v->Flags & 0xC0u, 0u);
  }
}

// The least-squares method: at T = 100 the rating limit is 0, so every
// point with a positive rating is noise.
TEST(NoiseReductionOperation, LeastSquaresThresholdHundredTakesEveryRatedPoint) {
  TSysModel in, out;
  PlaneWithOutliers(in, 20);
  TONoiseReductionOperation op;
  op.Settings.Method = 1;
  op.Settings.PointClusterDistance = 0.3f;
  op.Settings.Threshold = 100;
  EXPECT_FLOAT_EQ(TONoiseReductionOperation::LSEThreshold(100), 0);
  EXPECT_FLOAT_EQ(TONoiseReductionOperation::LSEThreshold(10), 9);
  op.Run(&in, out, false, nullptr);
  int32_t rated = 0;
  for (TSysVertex* v : out.Vertices) rated += v->Value > 0;
  EXPECT_EQ(op.NoiseCount(), rated);
  EXPECT_GT(rated, 0);
}

TEST(NoiseReductionOperation, AMeshOrAnEmptyModelIsNoPointCloud) {
  TSysModel mesh, out;
  planefix::MakeGridMesh(mesh, 4, 1.0f, [](float, float) { return 0.0f; });
  TONoiseReductionOperation op;
  for (TSysModel* in : {&mesh, static_cast<TSysModel*>(nullptr)}) {
    TSysModel empty;
    try {
      op.Run(in, in ? out : empty, false, nullptr);
      ADD_FAILURE() << "no failure";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "model is not a point cloud");
    }
  }
}

// The experimental resampling replaces a smooth patch by samples of its
// local fits, near the patch.
TEST(NoiseReductionOperation, ResamplingKeepsThePointsOnTheSurface) {
  TSysModel m;
  planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 80, 0.1f);
  TONoiseReductionOperation::ResamplePatches(m);
  ASSERT_GT(m.Vertices.Count, 0);
  for (TSysVertex* v : m.Vertices) ASSERT_NEAR(v->Z, 0, 0.06) << v->X << " " << v->Y;
}
