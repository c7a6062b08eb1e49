// Plane extraction: the planes of a scanned box by RANSAC (against the true
// planes and Open3D's segment_plane), parallel faces kept apart or merged,
// the box method, growing from a selection over a cloud and a mesh, seeded
// automatic planes, outlines, and the helpers around them.

#include "meshops/ecPlaneExtractionComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "meshops/PlaneFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

const TVector3f kBox{10, 8, 6};

int32_t Extract(TecPlaneExtractionComponentA& c, TSysModel& m, TGauge* gauge = nullptr) {
  c.OModel = &m;
  c.ProgressGauge = gauge;
  return c.Execute();
}

// RANSAC settings for the box scan's noise and face sizes.
void SetUpForBoxScan(TecPlaneExtractionComponentA& c, TExtractionMethod method) {
  c.ExtractionMethod = method;
  c.MaxAlowedPointPlaneDist = 0.1f;
  c.SetMinPointsInPlane(100);
}

void ExpectBoxPlanes(const std::vector<TecPlane>& planes, size_t count) {
  ASSERT_EQ(planes.size(), count);
  for (const TecPlane& p : planes) {
    double angle, offset;
    planefix::MatchPlane(p.Point, p.Normal, planefix::BoxPlanes(kBox), angle, offset);
    EXPECT_LT(angle, 0.5);
    EXPECT_LT(offset, 0.05);
  }
}

TEST(PlaneExtraction, RansacFindsTheSixFacesOfAScannedBox) {
  TSysModel m;
  planefix::MakeBoxScan(m, kBox, 20, 0.02, 300);
  TecPlaneExtractionComponentA c;
  SetUpForBoxScan(c, emAutomaticRANSAC);
  TGauge gauge;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  ASSERT_EQ(Extract(c, m, &gauge), 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 100);
  ExpectBoxPlanes(c.Planes, 6);
  // The faces hold nearly all points; each point in one plane only, marked.
  int32_t taken = 0;
  for (TSysVertex* v : m.Vertices) taken += (v->Flags & 0x04) ? 1 : 0;
  EXPECT_EQ(taken, c.GetNumberOfInliers());
  EXPECT_GT(c.GetNumberOfInliers(), m.Vertices.Count * 9 / 10);
  // The same seed gives the same planes.
  TSysModel again;
  planefix::MakeBoxScan(again, kBox, 20, 0.02, 300);
  TecPlaneExtractionComponentA d;
  SetUpForBoxScan(d, emAutomaticRANSAC);
  ASSERT_EQ(Extract(d, again), 0);
  ASSERT_EQ(d.Planes.size(), c.Planes.size());
  for (size_t k = 0; k < c.Planes.size(); ++k) EXPECT_EQ(d.Planes[k].Normal.X, c.Planes[k].Normal.X);
  EXPECT_EQ(sink.Count(), 0u);
}

// The planes an outside program prints for the box scan, one "nx ny nz d"
// line each (n . p + d = 0 when DSign is 1, n . p = d when it is -1), against
// ours: every plane of ours has a twin among theirs.
void ExpectPeerPlanes(const std::string& command, const std::string& pointsFile, double dSign, TSysModel& m) {
  std::istringstream answer(testsupport::RunCommand(command));
  std::vector<planefix::TTruePlane> theirs;
  double a, b, cc, d;
  while (answer >> a >> b >> cc >> d) theirs.push_back({{float(a), float(b), float(cc)}, -dSign * d});
  ASSERT_EQ(theirs.size(), 6u) << command;
  TecPlaneExtractionComponentA c;
  SetUpForBoxScan(c, emAutomaticRANSAC);
  ASSERT_EQ(Extract(c, m), 0);
  ASSERT_EQ(c.Planes.size(), 6u);
  for (const TecPlane& p : c.Planes) {
    double angle, offset;
    planefix::MatchPlane(p.Point, p.Normal, theirs, angle, offset);
    EXPECT_LT(angle, 0.5) << pointsFile;
    EXPECT_LT(offset, 0.05) << pointsFile;
  }
}

std::string WritePoints(TSysModel& m, TTempDir& dir) {
  const std::string points = dir.File("box.xyz");
  std::ofstream out(points);
  out.precision(9);
  for (TSysVertex* v : m.Vertices) out << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
  return points;
}

// Open3D's plane segmentation, applied six times to what is left, and CGAL's
// efficient RANSAC (shape detection) find the same planes as ours.
TEST(PlaneExtraction, RansacAgreesWithOpen3dAndCgal) {
  TSysModel m;
  planefix::MakeBoxScan(m, kBox, 20, 0.02, 300);
  TTempDir dir;
  const std::string points = WritePoints(m, dir);
  if (meshopsfix::HaveOpen3d()) {
    const std::string script = dir.File("planes.py");
    std::ofstream(script)
        << "import sys, numpy, open3d\n"
           "p = open3d.geometry.PointCloud(open3d.utility.Vector3dVector(numpy.loadtxt(sys.argv[1])))\n"
           "for k in range(6):\n"
           "    plane, inliers = p.segment_plane(0.1, 3, 500)\n"
           "    print(*plane)\n"
           "    p = p.select_by_index(inliers, invert=True)\n";
    ExpectPeerPlanes("/usr/bin/python3 '" + script + "' '" + points + "'", points, 1, m);
  }
  ExpectPeerPlanes("'" + std::string(testsupport::ToolPath("cgal_planes")) + "' '" + points + "' 0.1 100", points, -1,
                   m);
}

TEST(PlaneExtraction, EdgeCases) {
  struct TCase {
    const char* Name;
    float Gap;       // parallel sheets this far apart; 0 for none
    int32_t Points;  // a small cloud instead
    TExtractionMethod Method;
    size_t Planes;
    const char* Message;  // what the user is shown, "" for nothing
  } cases[] = {
      {"sheets 1.0 apart", 1.0f, 0, emAutomaticRANSAC, 2, ""},
      {"sheets 0.7 apart", 0.7f, 0, emAutomaticRANSAC, 1, ""},
      {"fewer points than a plane needs", 0, 15, emAutomaticRANSAC, 0, ""},
      {"box method without planes", 0, 15, emExtractBox, 0, "Error in ExtractBox: no planes found."},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    if (t.Gap > 0) {
      planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 20, 0.25f);
      planefix::MakePatch(m, {0, 0, t.Gap}, {1, 0, 0}, {0, 1, 0}, 20, 0.25f);
    } else {
      planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 1);
      for (int32_t k = 1; k < t.Points; ++k) m.AddVertex({float(k), float(k % 3), 0});
    }
    TecPlaneExtractionComponentA c;
    c.ExtractionMethod = t.Method;
    TGauge gauge;
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    ASSERT_EQ(Extract(c, m, &gauge), 0) << c.MessageText;
    EXPECT_EQ(c.Planes.size(), t.Planes);
    EXPECT_EQ(gauge.GetProgress(), 100);
    EXPECT_EQ(sink.LastText(), t.Message);
  }
}

TEST(PlaneExtraction, TooFewSelectedPointsShowTheMessageAndLeaveNoPlane) {
  for (TExtractionMethod method : {emUseSelectedOnly, emExpandFromSelected}) {
    TSysModel m;
    planefix::MakePatch(m, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 5, 0.2f);
    m.Vertices.First->Flags |= 1;
    m.Vertices.First->Next->Flags |= 1;
    TecPlaneExtractionComponentA c;
    c.ExtractionMethod = method;
    c.MaxAlowedPointPointDist = 0.3f;
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    ASSERT_EQ(Extract(c, m), 0);
    EXPECT_EQ(sink.LastText(), "Not enough points to calculate plane, choose at least 3 points");
    EXPECT_EQ(c.GetMaxPointPlaneDistance(), 0);
    EXPECT_EQ(c.GetPlaneFlatness(), 0);
  }
}

TEST(PlaneExtraction, MinimumPlaneSizeBelowThreeCountsAsThree) {
  TecPlaneExtractionComponentA c;
  for (int32_t n : {-5, 0, 2}) {
    c.SetMinPointsInPlane(n);
    EXPECT_EQ(c.MinPointsInPlane(), 3);
  }
  // Two points and a plane size of 0: RANSAC must not draw from them.
  TSysModel m;
  m.AddVertex({0, 0, 0});
  m.AddVertex({1, 0, 0});
  c.SetMinPointsInPlane(0);
  c.ExtractionMethod = emAutomaticRANSAC;
  ASSERT_EQ(Extract(c, m), 0);
  EXPECT_TRUE(c.Planes.empty());
  // Collinear points give no plane and no endless search.
  for (int k = 2; k < 30; ++k) m.AddVertex({float(k), 0, 0});
  ASSERT_EQ(Extract(c, m), 0);
  EXPECT_TRUE(c.Planes.empty());
}

TEST(PlaneExtraction, BoxMethodKeepsParallelAndPerpendicularFaces) {
  TSysModel m;
  planefix::MakeBoxScan(m, kBox, 20, 0.02, 0);
  TecPlaneExtractionComponentA c;
  SetUpForBoxScan(c, emExtractBox);
  ASSERT_EQ(Extract(c, m), 0);
  EXPECT_EQ(c.MaxNumberOfPlanes, 5);
  ExpectBoxPlanes(c.Planes, 5);
}

TEST(PlaneExtraction, GrowsASelectionOverACloudWithoutCrossingTheEdge) {
  TSysModel m;
  planefix::MakeFloorAndWall(m, 30, 0.1f);
  int32_t k = 0;
  for (TSysVertex* v : m.Vertices)
    if (v->Z == 0 && v->X > 1.35f && v->X < 1.65f && v->Y > 1.35f && v->Y < 1.65f) v->Flags |= 1, ++k;
  ASSERT_GE(k, 3);
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emExpandFromSelected;
  c.MaxAlowedPointPointDist = 0.15f;
  c.MaxAlowedPointPlaneDist = 0.05f;
  c.MaxNormalChange = 0.1f;
  ASSERT_EQ(Extract(c, m), 0);
  // Points near the wall get tilted normals and may hold back a few of
  // their floor neighbours; no wall point joins.
  EXPECT_GT(c.PlanePointList.size(), 850u);
  EXPECT_LE(c.PlanePointList.size(), 900u);
  for (TSysVertex* v : c.PlanePointList) EXPECT_EQ(v->Z, 0);
  EXPECT_NEAR(std::fabs(c.ResultNormal.Z), 1, 1e-5);
  EXPECT_LT(c.GetMaxPointPlaneDistance(), 1e-5);
  EXPECT_EQ(c.GetPlaneFlatness(), -1);
  // The outline is the square's hull.
  c.FitPlanes();
  ASSERT_EQ(c.Outlines.size(), 1u);
  float minX = 1e9f, maxX = -1e9f;
  for (TSysVertex* v : *c.Outlines[0]) minX = std::min(minX, v->X), maxX = std::max(maxX, v->X);
  EXPECT_LT(minX, 0.5f);
  EXPECT_NEAR(maxX, 2.9f, 1e-4);
}

TEST(PlaneExtraction, GrowsASelectionOverAMeshUpToTheBend) {
  TSysModel m;
  // Flat for x below 2, then rising at 45 degrees.
  planefix::MakeGridMesh(m, 41, 0.1f, [](float x, float) { return x > 2.05f ? x - 2 : 0.0f; });
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->X < 0.3f && f->Vertex[0]->Y < 0.3f) f->Flags |= 1;
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emExpandFromSelected;
  c.MaxAlowedPointPlaneDist = 0.05f;
  c.MaxNormalChange = 0.05f;
  ASSERT_EQ(Extract(c, m), 0);
  ASSERT_FALSE(c.PlaneFacetList.empty());
  for (TSysVertex* v : c.PlanePointList) EXPECT_LE(v->X, 2.15f);
  float maxX = 0;
  for (TSysVertex* v : c.PlanePointList) maxX = std::max(maxX, v->X);
  EXPECT_GE(maxX, 1.9f);
  EXPECT_NEAR(std::fabs(c.ResultNormal.Z), 1, 1e-4);
}

TEST(PlaneExtraction, AutomaticCloudSeedsOnePlanePerFace) {
  TSysModel m;
  planefix::MakeFloorAndWall(m, 30, 0.1f);
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emAutomatic;
  c.MaxAlowedPointPointDist = 0.15f;
  c.MaxAlowedPointPlaneDist = 0.05f;
  c.MaxNormalChange = 0.1f;
  TGauge gauge;
  ASSERT_EQ(Extract(c, m, &gauge), 0);
  EXPECT_EQ(gauge.GetProgress(), 100);
  ASSERT_EQ(c.Planes.size(), 2u);
  EXPECT_TRUE(c.MultiPlane);
  EXPECT_EQ(c.Seeds.size(), 2u);
  for (const TecPlane& p : c.Planes) EXPECT_NEAR(std::fabs(p.Normal.X) + std::fabs(p.Normal.Z), 1, 1e-4);
  EXPECT_GE(c.GetNumberOfInliers(), 1700);
  // Thinned, the planes keep a subset of their points and the rest leave the
  // model once the walk is done.
  TSysModel thin;
  planefix::MakeFloorAndWall(thin, 30, 0.1f);
  const int32_t before = thin.Vertices.Count;
  c.ReducePlanePoints = true;
  ASSERT_EQ(Extract(c, thin), 0);
  ASSERT_EQ(c.Planes.size(), 2u);
  EXPECT_LT(thin.Vertices.Count, before / 2);
  for (const auto& list : c.PlanePointLists)
    for (TSysVertex* v : list) EXPECT_LT(std::min(std::fabs(v->X), std::fabs(v->Z)), 1e-5f);
}

TEST(PlaneExtraction, AutomaticMeshSeedsOnFlatVertices) {
  TSysModel m;
  planefix::MakeGridMesh(m, 41, 0.1f, [](float x, float) { return x > 2.05f ? x - 2 : 0.0f; });
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emAutomatic;
  c.MaxAlowedPointPlaneDist = 0.05f;
  c.MaxNormalChange = 0.05f;
  ASSERT_EQ(Extract(c, m), 0);
  ASSERT_EQ(c.Planes.size(), 2u);
  EXPECT_EQ(c.PlaneFacetLists.size(), 2u);
}

TEST(PlaneExtraction, ReferencePlanePicksTheFacetsNearIt) {
  TSysModel m;
  planefix::MakeGridMesh(m, 41, 0.1f, [](float x, float) { return x > 2.05f ? x - 2 : 0.0f; });
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emExpandFromReference;
  c.SetReferencePlane({1, 1, 0.05f}, {0, 0, 1});
  c.MaxRefPlanePointDistance = 0.1f;
  c.MaxRefPlaneCoMPointDistance = 0.5f;
  c.MaxRefPlaneNormalDifference = 5;
  ASSERT_EQ(Extract(c, m), 0);
  ASSERT_GE(c.PlanePointList.size(), 3u);
  for (TSysVertex* v : c.PlanePointList) EXPECT_LT(std::hypot(v->X - 1, v->Y - 1), 0.75f);
  EXPECT_NEAR(std::fabs(c.ResultNormal.Z), 1, 1e-5);
}

// The reference plane is given where the view shows the model: the facets'
// corners and normals are both placed by the model's transform, so the flat
// part under the reference is found though the placement turns it.
TEST(PlaneExtraction, ReferencePlaneMeetsThePlacedModel) {
  TSysModel m;
  planefix::MakeGridMesh(m, 41, 0.1f, [](float x, float) { return x > 2.05f ? x - 2 : 0.0f; });
  // Placed, a model point (x, y, z) shows at (x, z, -y): the flat part lies
  // in the plane y = 0, its normal along +Y.
  m.Transform->Rotation = QuaternionFromAxisAngle({1, 0, 0}, static_cast<float>(std::numbers::pi / 2));
  TecPlaneExtractionComponentA c;
  c.ExtractionMethod = emExpandFromReference;
  c.SetReferencePlane({1, 0, -1}, {0, 1, 0});
  c.MaxRefPlanePointDistance = 0.1f;
  c.MaxRefPlaneCoMPointDistance = 0.5f;
  c.MaxRefPlaneNormalDifference = 5;
  ASSERT_EQ(Extract(c, m), 0);
  ASSERT_GE(c.PlanePointList.size(), 3u);
  for (TSysVertex* v : c.PlanePointList) EXPECT_LT(std::hypot(v->X - 1, v->Y - 1), 0.75f);
}

TEST(PlaneExtraction, WithoutOutputModel) {
  TecPlaneExtractionComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

TEST(PlaneExtraction, AssignsDistancesAndRefitsPlanes) {
  TecPlaneExtractionComponentA c;
  c.Planes = {{{0, 0, 0}, {0, 0, 1}, 0}, {{0, 0, 5}, {0, 0, 1}, 0}};
  TSysVertexList list;
  list.Add({0, 0, 0.05f});
  list.Add({0, 0, 4.9f});
  list.Add({0, 0, 2.5f});
  int32_t count = 0;
  std::vector<int32_t> perPlane;
  AssignPointsToPlanes(c, &list, count, 0.2f, perPlane);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(perPlane, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(list.First->Tag, 0);
  EXPECT_EQ(list.Last->Tag, -1);
  TSysVertexList empty;
  for (TSysVertexList* l : {&empty, static_cast<TSysVertexList*>(nullptr)}) {
    try {
      AssignPointsToPlanes(c, l, count, 0.2f, perPlane);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "No points in the planes.");
    }
  }
  // A plane below the origin fitted to its points points away from it.
  TSysModel m;
  planefix::MakePatch(m, {-1, -1, -3}, {1, 0, 0}, {0, 1, 0}, 5, 0.5f);
  c.Planes = {{{0, 0, 0}, {0, 0, 1}, 0}};
  c.PlanePointLists = {{}};
  for (TSysVertex* v : m.Vertices) c.PlanePointLists[0].push_back(v);
  StorePlaneDistances(c);
  EXPECT_FLOAT_EQ(m.Vertices.First->Value, -3);
  RefitPlanes(c);
  EXPECT_NEAR(c.Planes[0].Normal.Z, -1, 1e-6);
  EXPECT_NEAR(c.Planes[0].Point.Z, -3, 1e-6);
}

TEST(PlaneExtraction, NormalSpreadIsZeroWhereFlat) {
  TSysModel flat, bent;
  planefix::MakeGridMesh(flat, 11, 0.1f, [](float, float) { return 0.0f; });
  planefix::MakeGridMesh(bent, 11, 0.1f, [](float x, float y) { return 2 * (x * x + y * y); });
  auto middle = [](TSysModel& m) {
    for (TSysVertex* v : m.Vertices)
      if (std::fabs(v->X - 0.5f) < 1e-4f && std::fabs(v->Y - 0.5f) < 1e-4f) return v;
    return static_cast<TSysVertex*>(nullptr);
  };
  flat.FreeVertexFacetLinks();
  EXPECT_FLOAT_EQ(NormalSpread(middle(flat), flat, 2), 0);
  // Links it had to build are gone again.
  EXPECT_FALSE(flat.LinksBuilt);
  EXPECT_GT(NormalSpread(middle(bent), bent, 2), 1e-4f);
  ColourByNormalSpread(bent);
  EXPECT_GT(middle(bent)->Value, 0);
  EXPECT_NE(middle(bent)->VertexColor, 0u);
}

}  // namespace
