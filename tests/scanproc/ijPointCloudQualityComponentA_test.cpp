/*
 * Checks signed point distances to a mesh, to planes, to spheres and to rounded edges, and the
 * statistics built from them. Some tests write Distances by hand and call ComputeStatistics or
 * SetHistLimit; the others set the inputs and a Mode, and let Execute fill Distances before the
 * results are read. Expected values come from NumPy, from Open3D or from geometry simple enough to
 * work out by hand. Models and extraction objects are handed over as plain pointers to locals, so
 * they have to outlive the calls that use them.
 */
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SolidFixtures.h"
#include "platform/StringList.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "scanproc/quality/ijPointQualityUtilUnit.h"
#include "support/PythonCheck.h"

namespace {

// Replaces the distance list without touching the statistics, so a test still has to trigger the
// computation itself. An empty valid or tags list means every entry is valid or has tag 0; a list
// that is given must be at least as long as d, since it is indexed without a check. The vertex
// pointer stays null, so these entries suit only code that does not follow it.
void SetDistances(TijPointCloudQualityComponentA& c, const std::vector<float>& d,
                  const std::vector<uint8_t>& valid = {}, const std::vector<int16_t>& tags = {}) {
  c.Distances.clear();
  for (size_t i = 0; i < d.size(); ++i)
    c.Distances.push_back({d[i], valid.empty() ? uint8_t(1) : valid[i], tags.empty() ? int16_t(0) : tags[i], nullptr});
}

}  // namespace

TEST(PointCloudQuality, StatisticsEqualNumpy) {
  TijPointCloudQualityComponentA c;
  c.MaxDistance = 0.5;
  const std::vector<float> d{0.1f, -0.2f, 0.05f, 0.3f, -0.45f, 0.0f, 0.2f, 0.6f, -0.1f};
  const std::vector<uint8_t> valid{1, 1, 1, 1, 1, 0, 1, 1, 1};
  SetDistances(c, d, valid);
  // Seven of the nine values count. Sorted they are -0.45, -0.2, -0.1, 0.05, 0.1, 0.2, 0.3, so the
  // median is the one at index 3, 0.05.
  c.ComputeStatistics();
  // Counted: valid and below MaxDistance (0.0 invalid, 0.6 over).
  TTempDir dir;
  // Only the values expected to count are passed, so the script needs no filter of its own. They
  // go through float32 and back to double because the entries store floats; without that step the
  // tight tolerances below would meet the rounding of 0.1f. NumPy's std divides by n, not n - 1.
  const auto want = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
v = np.array(data, dtype=np.float32).astype(np.float64)
print(v.mean(), v.std(), np.abs(v).mean(), np.sort(v)[int(np.round((len(v) - 1) / 2))])
)",
                                                  {0.1f, -0.2f, 0.05f, 0.3f, -0.45f, 0.2f, -0.1f});
  ASSERT_EQ(want.size(), 4u);
  EXPECT_NEAR(c.GetMean(), want[0], 1e-12);
  EXPECT_NEAR(c.Std, want[1], 1e-9);
  EXPECT_NEAR(c.GetMeanAbs(), want[2], 1e-12);
  EXPECT_DOUBLE_EQ(c.GetMedian(), want[3]);
  EXPECT_EQ(c.GetPointsInHist(), 7);
  EXPECT_FLOAT_EQ(float(c.GetMinValue()), -0.45f);
  EXPECT_FLOAT_EQ(float(c.GetMaxValue()), 0.3f);
  EXPECT_FLOAT_EQ(float(c.GetMaxDistanceFound()), 0.45f);
  EXPECT_EQ(c.GetHistLimit(), 0.5);
  ASSERT_TRUE(c.GetPDF());
  EXPECT_EQ(c.GetPDF()->Rows(), 100);
  // The 100 rows cover -0.5 .. 0.5, so a bin is 0.01 wide and column 0 of the first row holds its
  // centre, -0.495.
  EXPECT_DOUBLE_EQ(c.GetPDF()->GetValue(0, 0), -0.5 + 0.005);

  // The index filter and count-all.
  SetDistances(c, {1, 2, 3, 4}, {1, 1, 1, 1}, {0, 1, 1, 2});
  c.MaxDistance = 10;
  // Tags are 0, 1, 1, 2, so filter 1 keeps the values 2 and 3, with mean 2.5.
  c.IndexFilter = 1;
  c.ComputeStatistics();
  EXPECT_EQ(c.GetPointsInHist(), 2);
  EXPECT_DOUBLE_EQ(c.GetMean(), 2.5);
  c.IndexFilter = -1;
  SetDistances(c, {1, 2, 3, 4}, {1, 0, 1, 0});
  // With this switch on, the two entries marked invalid count as well, giving 4 instead of 2. The
  // median of an even count is a real entry, not an average: (4 - 1) / 2 = 1.5 rounds to index 2,
  // which holds 3.
  c.UsePartnerPlanes = true;
  c.ComputeStatistics();
  EXPECT_EQ(c.GetPointsInHist(), 4);
  EXPECT_DOUBLE_EQ(c.GetMedian(), 3);
}

TEST(PointCloudQuality, HistLimitSmallerThanSpread) {
  TijPointCloudQualityComponentA c;
  c.MaxDistance = 5;
  std::vector<float> d;
  for (int i = 0; i <= 40; ++i) d.push_back(-2.0f + 0.1f * float(i));  // -2 .. 2
  SetDistances(c, d);
  // The limit is far below the spread of the data, yet all 41 values must count and the fractions
  // must not be clipped to 0.5. No ComputeStatistics call is needed, as setting a new limit
  // computes them. The 2.5 % fraction falls on index 0.025 * 40 = 1, which is -1.9, and the 97.5 %
  // one on index 39, which is 1.9.
  c.SetHistLimit(0.5);
  EXPECT_EQ(c.GetPointsInHist(), 41);
  EXPECT_NEAR(c.GetMedian(), 0.0, 1e-6);
  EXPECT_NEAR(c.GetFrac2_5(), -1.9, 1e-6);
  EXPECT_NEAR(c.GetFrac97_5(), 1.9, 1e-6);
  EXPECT_NEAR(c.GetMinValue(), -2.0, 1e-6);
  EXPECT_NEAR(c.GetMaxValue(), 2.0, 1e-6);
  // The second histogram spans [smallest, largest].
  ASSERT_TRUE(c.GetPDF());
  // A span of 4 over 100 bins makes each 0.04 wide, so the outer centres lie 0.02 inside the
  // extremes.
  EXPECT_NEAR(c.GetPDF()->GetValue(0, 0), -2.0 + 0.02, 1e-6);
  EXPECT_NEAR(c.GetPDF()->GetValue(99, 0), 2.0 - 0.02, 1e-6);

  // Writing the same value again changes nothing; another recomputes.
  c.Distances.clear();
  // The list is emptied first so that a recomputation would show: the count stays 41 for the same
  // limit and drops to 0 for a new one.
  c.SetHistLimit(0.5);
  EXPECT_EQ(c.GetPointsInHist(), 41);
  c.SetHistLimit(1.0);
  EXPECT_EQ(c.GetPointsInHist(), 0);
}

TEST(PointCloudQuality, NoCountedEntryGivesZeros) {
  TijPointCloudQualityComponentA c;
  // One entry is valid but beyond the default MaxDistance, the other is within it but invalid.
  // Nothing is left to divide by, so the results must be plain zeros and there is no PDF.
  SetDistances(c, {0.7f, 0.2f}, {1, 0});
  c.ComputeStatistics();
  EXPECT_EQ(c.GetPointsInHist(), 0);
  EXPECT_EQ(c.GetMean(), 0);
  EXPECT_EQ(c.Std, 0);
  EXPECT_EQ(c.GetMeanAbs(), 0);
  EXPECT_EQ(c.GetMedian(), 0);
  EXPECT_FALSE(c.GetPDF());
  EXPECT_FALSE(std::isnan(c.GetMean()));
}

// Mode 0 against Open3D's distances to the same closed mesh; the side is known
// from how each point was placed (Open3D 0.16's signed distance reports
// points inside this mesh as outside).
TEST(PointCloudQuality, ReferenceSurfaceDistancesAgreeWithOpen3D) {
  solidfix::TSolid solid;
  solidfix::MakeLPrism(solid);
  TSysModel cloud;
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> offset(-0.8f, 0.8f), w(0.1f, 0.8f);
  std::vector<float> offs;  // along each facet's outward normal
  for (TSysFacet* f : solid.Model.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), cc = f->Vertex[2]->Position();
    const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(cc, a)));
    for (int k = 0; k < 6; ++k) {
      float u = w(rng), v = w(rng);
      // Folds the weights back into the triangle: 0.7 and 0.6 become 0.2 and 0.3. The third
      // weight, 1 - u - v, thus stays at about 0.1 or more, which keeps the foot point off the
      // facet's edges.
      if (u + v > 0.9f) u = 0.9f - u, v = 0.9f - v;
      u = std::fabs(u), v = std::fabs(v);
      const TVector3f p =
          VectorAdd3f(a, VectorAdd3f(VectorScale3f(VectorSub3f(b, a), u), VectorScale3f(VectorSub3f(cc, a), v)));
      const float o = offset(rng);
      // Stored in the order the points are added; the sign check below relies on entry i, point i
      // and offset i belonging together.
      offs.push_back(o);
      cloud.Vertices.Add(VectorAdd3f(p, VectorScale3f(n, o)));
    }
  }
  TijPointCloudQualityComponentA c;
  c.OModel = &solid.Model;
  c.PointCloudReference = &cloud;
  c.MaxDistance = 0.5;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(c.Distances.size(), size_t(cloud.Vertices.Count));

  // A flat number stream: three counts, vertex coordinates, facet corners as indices into solid.V,
  // then the points. The script reads it in exactly this order, so both sides have to change
  // together.
  std::vector<double> input{double(solid.V.size()), double(solid.Model.Facets.Count), double(cloud.Vertices.Count)};
  for (TSysVertex* v : solid.V) input.insert(input.end(), {v->X, v->Y, v->Z});
  for (TSysFacet* f : solid.Model.Facets)
    for (TSysVertex* v : f->Vertex)
      input.push_back(double(std::find(solid.V.begin(), solid.V.end(), v) - solid.V.begin()));
  for (TSysVertex* v : cloud.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const auto want = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nf, npnt = int(num()), int(num()), int(num())
V = np.array([[num(), num(), num()] for _ in range(nv)], dtype=np.float64)
F = np.array([[int(num()), int(num()), int(num())] for _ in range(nf)], dtype=np.int32)
P = np.array([[num(), num(), num()] for _ in range(npnt)], dtype=np.float32)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(V.astype(np.float32)), o3d.core.Tensor(F.astype(np.uint32)))
d = scene.compute_distance(o3d.core.Tensor(P)).numpy()
print(' '.join('%.9g' % x for x in d))
)",
                                                  input);
  ASSERT_EQ(want.size(), c.Distances.size());
  int valid = 0, over = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    const TDistanceEntry& e = c.Distances[i];
    // Open3D's distance is unsigned and decides here which points lie beyond MaxDistance; those
    // keep an entry, but an invalid one.
    if (std::fabs(want[i]) > 0.5) {
      EXPECT_FALSE(e.Valid) << i;
      ++over;
      continue;
    }
    ASSERT_TRUE(e.Valid) << i;
    EXPECT_NEAR(std::fabs(e.Distance), want[i], 1e-5) << i;
    EXPECT_EQ(e.Distance < 0, offs[i] < 0) << i;
    ++valid;
  }
  // Guards against a run in which nearly all points fall on one side of the limit and the loop
  // proves little.
  EXPECT_GT(valid, 50);
  EXPECT_GT(over, 20);
  EXPECT_EQ(c.GetPointsInHist(), valid);
}

// An open square: points over its border facets and far away get no valid
// entry; colours follow validity.
TEST(PointCloudQuality, ReferenceSurfaceRulesOnAnOpenMesh) {
  TSysModel m;
  std::vector<TSysVertex*> g;
  for (int y = 0; y <= 4; ++y)
    for (int x = 0; x <= 4; ++x) g.push_back(m.AddVertex({float(x), float(y), 0}));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      TSysVertex* a = g[size_t(y * 5 + x)];
      // Both triangles share the diagonal from a to the corner one step up in x and y, and run
      // counter-clockwise seen from +z, so all facets face the same way.
      m.AddFacet(a, g[size_t(y * 5 + x + 1)], g[size_t(y * 5 + x + 6)]);
      m.AddFacet(a, g[size_t(y * 5 + x + 6)], g[size_t(y * 5 + x + 5)]);
    }
  TSysModel cloud;
  cloud.Vertices.Add({2.0f, 2.0f, 0.3f});                     // inner facet: valid
  cloud.Vertices.Add({2.0f, 2.0f, -0.2f});                    // behind: valid, negative
  cloud.Vertices.Add({0.5f, 0.5f, 0.1f});                     // border facet: flagged
  cloud.Vertices.Add({2.0f, 2.0f, 0.7f});                     // over the limit
  TSysVertex* far = cloud.Vertices.Add({2.0f, 2.0f, 40.0f});  // no facet in reach
  TijPointCloudQualityComponentA c;
  c.OModel = &m;
  c.PointCloudReference = &cloud;
  ASSERT_EQ(c.Execute(), 0);
  ASSERT_EQ(c.Distances.size(), 5u);
  const bool valid[5] = {true, true, false, false, false};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bool(c.Distances[size_t(i)].Valid), valid[i]) << i;
  const float d0 = c.Distances[0].Distance, d1 = c.Distances[1].Distance;
  EXPECT_NEAR(std::fabs(d0), 0.3f, 1e-6f);
  EXPECT_NEAR(std::fabs(d1), 0.2f, 1e-6f);
  // Only opposite signs are required for the two sides, not which side is positive.
  EXPECT_LT(d0 * d1, 0);
  EXPECT_EQ(c.GetPointsInHist(), 2);

  int flagged = 0;
  // The border marks stay on the mesh itself after Execute, as bit 0x40 of the facet flags. The
  // outer ring of 12 squares gives 24 marked facets.
  for (TSysFacet* f : m.Facets) flagged += (f->Flags & 0x40) != 0;
  EXPECT_EQ(flagged, 32 - 8);  // only the inner 2 x 2 squares have no border corner

  c.ColourByDistance(0.5f, 0.05f);
  TSysVertex* v = cloud.Vertices.First;
  EXPECT_NE(v->VertexColor, 0xFFFFFFu);
  EXPECT_EQ(v->Next->Next->VertexColor, 0xFFFFFFu);
  EXPECT_EQ(far->VertexColor, 0xFFFFFFu);
}

// Unlike mode 0, these modes list only points that belong to exactly one surface. Points near none
// or near several are left out, and the entry's Tag is the index of the surface.
TEST(PointCloudQuality, PlaneAndSphereModesAndTheirErrors) {
  TSysModel cloud;
  cloud.Vertices.Add({1, 2, 0.1f});     // plane 0
  cloud.Vertices.Add({3, 1, -0.2f});    // plane 0
  cloud.Vertices.Add({0.1f, 5, 5});     // plane 1
  cloud.Vertices.Add({0.1f, 3, 0.1f});  // near both: no entry
  cloud.Vertices.Add({9, 9, 9});        // near none
  TecPlaneExtractionComponentA planes;
  planes.Planes = {{{0, 0, 0}, {0, 0, 1}, 0}, {{0, 0, 0}, {1, 0, 0}, 0}};
  TijPointCloudQualityComponentA c;
  c.PointCloudReference = &cloud;
  c.Mode = 1;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "No planes assigned or estimated.");
  c.PlaneExtraction = &planes;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(c.Distances.size(), 3u);
  EXPECT_FLOAT_EQ(c.Distances[0].Distance, 0.1f);
  EXPECT_FLOAT_EQ(c.Distances[1].Distance, -0.2f);
  EXPECT_EQ(c.Distances[2].Tag, 1);
  // The fourth point is 0.1 from both planes, so it cannot be assigned and its own Tag becomes -1.
  EXPECT_EQ(cloud.Vertices.First->Next->Next->Next->Tag, -1);

  TSysModel empty;
  c.PointCloudReference = &empty;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "No points in the planes.");

  TSysModel balls;
  TSysVertex* first = balls.Vertices.Add({10.2f, 0, 0});  // 0.2 off sphere 0
  balls.Vertices.Add({0, 9.9f, 0});                       // -0.1 off sphere 0
  balls.Vertices.Add({12, 0, 0.1f});                      // about -0.2 off sphere 1 only
  balls.Vertices.Add({8.05f, 2, 0});                      // near neither
  TewSphereExtraction spheres(&balls);
  c.PointCloudReference = &balls;
  c.Mode = 4;
  EXPECT_EQ(c.Execute(), 1);
  // A missing sphere extraction is reported with the same text as missing planes.
  EXPECT_EQ(c.MessageText, "No planes assigned or estimated.");
  auto s0 = std::make_unique<TewSphere>();
  s0->Radius = 10;
  auto s1 = std::make_unique<TewSphere>();
  s1->Radius = 2;
  s1->Centre = {13.8f, 0, 0};
  spheres.Spheres.push_back(std::move(s0));
  spheres.Spheres.push_back(std::move(s1));
  c.SphereExtraction = &spheres;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  ASSERT_EQ(c.Distances.size(), 3u);
  EXPECT_NEAR(c.Distances[0].Distance, 0.2f, 1e-5f);
  EXPECT_NEAR(c.Distances[1].Distance, -0.1f, 1e-5f);
  EXPECT_EQ(c.Distances[2].Tag, 1);
  EXPECT_NEAR(c.Distances[2].Distance, std::sqrt(1.8 * 1.8 + 0.1 * 0.1) - 2, 1e-5);

  // Sphere 1 moved so that the first point lies in both bands: no entry.
  spheres.Spheres[1]->Centre = {11.9f, 0, 0};
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(first->Tag, -1);
  for (const TDistanceEntry& e : c.Distances) EXPECT_NE(e.Vertex, first);

  c.PointCloudReference = &empty;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "No points in the spheres.");
}

// A 1 mm rounded convex edge where the planes x = 0 and y = 0 meet, the
// solid lying at x < 0 and y < 0; a third plane z = 0 gives two more edges
// that the points near the corner are also close to.
TEST(PointCloudQuality, EdgeModeFitsRoundedEdge) {
  TSysModel cloud;
  for (int k = 0; k < 30; ++k) {
    // The layers start at z = 3, beyond MaxDistance = 2 from the plane z = 0, so these points are
    // near the first two planes only.
    const float z = 3.0f + 0.1f * float(k);
    for (int i = 0; i <= 20; ++i) {
      // A quarter circle of radius 1 about (-1, -1), from (0, -1) to (-1, 0), where it meets both
      // planes tangentially.
      const double t = std::numbers::pi / 2 * i / 20;
      cloud.Vertices.Add({float(-1 + std::cos(t)), float(-1 + std::sin(t)), z});
    }
    for (int i = 1; i <= 10; ++i) {
      // The flat parts reach out to -1.9, still within 2 of the other plane, so they take part in
      // the edge as well.
      cloud.Vertices.Add({-1.0f - 0.09f * float(i), 0.0f, z});
      cloud.Vertices.Add({0.0f, -1.0f - 0.09f * float(i), z});
    }
  }
  // Within 2 of all three planes and therefore close to more than one edge; it must end up as the
  // only point without an entry.
  TSysVertex* corner = cloud.Vertices.Add({-0.2f, -0.2f, 0.1f});
  TecPlaneExtractionComponentA planes;
  planes.Planes = {{{0, -3, 4}, {1, 0, 0}, 0}, {{-3, 0, 4}, {0, 1, 0}, 0}, {{-3, -3, 0}, {0, 0, 1}, 0}};
  TijPointCloudQualityComponentA c;
  c.PointCloudReference = &cloud;
  c.Mode = 5;
  c.MaxDistance = 2;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "No planes assigned or estimated.");
  c.PlaneExtraction = &planes;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  // One edge for each pair of planes; the first belongs to planes 0 and 1, the only pair with a
  // rounding sampled here.
  ASSERT_EQ(c.Edges.size(), 3u);
  EXPECT_NEAR(c.Edges[0]->Radius, 1.0f, 0.01f);
  EXPECT_NEAR(c.Edges[0]->Angle, float(std::numbers::pi / 2), 1e-6f);
  EXPECT_EQ(corner->Tag, -1);
  EXPECT_EQ(c.Distances.size(), size_t(cloud.Vertices.Count - 1));
  EXPECT_LT(c.GetMeanAbs(), 0.01);
}

TEST(PointCloudQuality, HelpersPrintAndCopySubscans) {
  TijPointCloudQualityComponentA c;
  SetDistances(c, {0.1f, 0.3f});
  c.ComputeStatistics();
  TStringList lines;
  PrintQualityStatistics(c, lines);
  ASSERT_EQ(lines.Count(), 1);
  // The whole line is compared, which fixes column widths, four decimals and the order of the
  // figures. A deviation of 0.1 for 0.1 and 0.3 again means division by n.
  EXPECT_EQ(lines[0], "Mean         :   0.2000, Std          :   0.1000, MeanAbs      :   0.2000");

  TSysModel scan, out;
  for (int i = 0; i < 6; ++i) {
    TSysVertex* v = scan.Vertices.Add({float(i), 0, 0});
    // Sub-scan i % 2, scan line i: only the sub-scan number may choose.
    v->SetExtendedScanData({0, 0, 1}, {}, 0, 0, int16_t(i % 2), int16_t(i), 30);
  }
  CopySubscanPoints(&scan.Vertices, 1, &out);
  // Points 1, 3 and 5 have sub-scan number 1. Choosing by scan line would give just one point.
  ASSERT_EQ(out.Vertices.Count, 3);
  EXPECT_EQ(out.Vertices.First->X, 1.0f);
  TSysModel plain, out2;
  plain.Vertices.Add({0, 0, 0});
  // A point without scan data has no sub-scan number and must not pass for sub-scan 0.
  CopySubscanPoints(&plain.Vertices, 0, &out2);
  EXPECT_EQ(out2.Vertices.Count, 0);
}

TEST(PointCloudQuality, ExtractQualityPlanesRepeatsAndTurnsNormalsOutwards) {
  TSysModel m;
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) {
      // Two patches of 900 points each, at least 8 apart, so neither can supply points to the
      // other's plane.
      m.Vertices.Add({float(i) * 0.5f, float(j) * 0.5f, 10.0f});          // z = 10
      m.Vertices.Add({-8.0f, float(i) * 0.5f, float(j) * 0.5f - 20.0f});  // x = -8
    }
  std::vector<TecPlane> first;
  for (int run = 0; run < 2; ++run) {
    TecPlaneExtractionComponentA pe;
    ExtractQualityPlanes(pe, &m, 2.4, 0.1f);
    ASSERT_EQ(pe.Planes.size(), 2u);
    // Outwards means away from the origin: +z for the plane z = 10 and -x for the plane x = -8.
    for (const TecPlane& p : pe.Planes) EXPECT_GE(VectorDot3f(VectorNormalize3f(p.Point), p.Normal), 0);
    if (run == 0) {
      first = pe.Planes;
      continue;
    }
    for (size_t k = 0; k < 2; ++k) {
      // Compared exactly, without a tolerance: a second run on the same points has to give the
      // same planes in the same order.
      EXPECT_EQ(pe.Planes[k].Normal.X, first[k].Normal.X);
      EXPECT_EQ(pe.Planes[k].Point.Z, first[k].Point.Z);
    }
  }
}
