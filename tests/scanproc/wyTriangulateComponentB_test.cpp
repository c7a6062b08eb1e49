// Advancing-front meshing of point clouds: flat grids, a closed sphere, an
// open patch, a partly meshed cloud, and bad input.

#include "scanproc/wyTriangulateComponentB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "scanproc/MeshEdgeChecks.h"

namespace {

using scantest::CheckEdges;
using scantest::TEdgeCheck;

// Takes doubles so that callers can compute in full precision; position and normal are narrowed to
// float here. Callers pass a normal of unit length.
void AddScanPoint(TSysModel& m, double x, double y, double z, double nx, double ny, double nz) {
  TSysVertex* v = m.AddVertex({float(x), float(y), float(z)});
  v->SetScanData({float(nx), float(ny), float(nz)}, 30);
}

// Lays the points in the plane y = 0 with normals along +Y. Point (i, j) is added as number i * k
// + j, an order the partly meshed test relies on. The halves are integer divisions: 5 points run
// from -2 to 2, but 8 run from -4 to 3.
void AddGrid(TSysModel& m, int n, int k, double spacing) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < k; ++j) AddScanPoint(m, (i - n / 2) * spacing, 0, (j - k / 2) * spacing, 0, 1, 0);
}

// Evenly spread points on a sphere (a Fibonacci lattice), scan normals outwards.
void AddSphere(TSysModel& m, int count, double radius) {
  // The golden angle, about 137.5 degrees in radians, turns each point away from the one before
  // it.
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    // Equal steps in y cut the sphere into bands of equal area. The half step keeps points off the
    // poles: with 600 points the first y is 0.99833.
    const double y = 1 - 2 * (i + 0.5) / count;
    const double r = std::sqrt(1 - y * y);
    const double t = golden * i;
    const double x = r * std::cos(t), z = r * std::sin(t);
    AddScanPoint(m, radius * x, radius * y, radius * z, x, y, z);
  }
}

// Runs the whole front; answers the number of steps.
int32_t RunFront(TwyTriangulateComponentB& t, TSysModel& m) {
  // The order matters: Prepare, then Start, then Step until it answers false. A failed Start gives
  // -1, which the callers tell apart from a run of zero steps. The cap ends a front that would
  // keep going.
  t.Prepare(m, nullptr, 0, 100);
  if (!t.Start(m)) return -1;
  int32_t steps = 0;
  while (t.Step(m) && steps < 1000000) ++steps;
  return steps;
}

// The Y component of the cross product of two facet sides, not normalized, so it is twice the
// signed area seen along Y. Corners (0, 0, 0), (0, 0, 1), (1, 0, 1) give 1; swapping the last two
// gives -1.
double FacetNormalY(const TSysFacet* f) {
  const TSysRef<TSysVertex>* v = f->Vertex;
  const double ax = v[1]->X - v[0]->X, ay = v[1]->Y - v[0]->Y, az = v[1]->Z - v[0]->Z;
  const double bx = v[2]->X - v[0]->X, bz = v[2]->Z - v[0]->Z, by = v[2]->Y - v[0]->Y;
  (void)ay;
  (void)by;
  return az * bx - ax * bz;
}

TEST(AdvancingFront, FlatGridSeenFromAboveIsMeshedCompletely) {
  for (auto [n, k] : {std::pair{5, 5}, std::pair{8, 12}, std::pair{15, 9}}) {
    SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(k));
    TSysModel m;
    AddGrid(m, n, k, 1.0);
    TwyTriangulateComponentB t;
    ASSERT_GE(RunFront(t, m), 0);
    // Two facets per grid cell: 5 x 5 points have 16 cells, hence 32 facets and 16 boundary edges.
    EXPECT_EQ(m.Facets.Count, 2 * (n - 1) * (k - 1));
    const TEdgeCheck c = CheckEdges(m);
    EXPECT_EQ(c.NonManifold, 0);
    EXPECT_EQ(c.Boundary, 2 * (n - 1) + 2 * (k - 1));
    for (TSysFacet* f : m.Facets) EXPECT_GT(FacetNormalY(f), 0);  // towards the eye
  }
}

TEST(AdvancingFront, SampledSphereBecomesAClosedManifold) {
  TSysModel m;
  const int count = 600;
  AddSphere(m, count, 10);
  TwyTriangulateComponentB t;
  // 600 points on radius 10 leave about 2.1 of area each, a spacing near 1.5, so a limit of 3
  // clears the gaps between neighbours.
  t.MaxVertexDist = 3;
  ASSERT_GE(RunFront(t, m), 0);
  const TEdgeCheck c = CheckEdges(m);
  EXPECT_EQ(c.NonManifold, 0);
  EXPECT_EQ(c.Boundary, 0);
  // A closed genus-0 mesh over all points has 2 V - 4 facets.
  EXPECT_EQ(m.Facets.Count, 2 * count - 4);
}

TEST(AdvancingFront, OpenWavyPatchIsAManifoldWithOneBoundary) {
  TSysModel m;
  const int n = 20;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The sine and cosine shift points by up to 0.15 on a pitch of 0.8, so rows are not straight
      // but neighbours stay neighbours.
      const double x = i * 0.8 + 0.15 * std::sin(j), z = j * 0.8 + 0.15 * std::cos(i);
      const double y = 0.5 * std::sin(x * 0.4) * std::cos(z * 0.3);
      // The negated slopes of y in x and z; (gx, 1, gz) divided by its length is the upward
      // surface normal.
      const double gx = -0.2 * std::cos(x * 0.4) * std::cos(z * 0.3), gz = 0.15 * std::sin(x * 0.4) * std::sin(z * 0.3);
      const double l = std::sqrt(gx * gx + 1 + gz * gz);
      AddScanPoint(m, x - 7.6, y, z - 7.6, gx / l, 1 / l, gz / l);
    }
  TwyTriangulateComponentB t;
  t.MaxVertexDist = 1.6f;
  ASSERT_GE(RunFront(t, m), 0);
  const TEdgeCheck c = CheckEdges(m);
  EXPECT_EQ(c.NonManifold, 0);
  // Nearly all of the 2 (n - 1)^2 facets of the patch.
  EXPECT_GE(m.Facets.Count, 2 * (n - 1) * (n - 1) * 95 / 100);
  // For n = 20 the accepted range is 685 to 762 facets around the regular 722.
  EXPECT_LE(m.Facets.Count, 2 * (n - 1) * (n - 1) + 2 * n);
}

TEST(AdvancingFront, PartlyMeshedCloudIsFinishedFromItsBoundary) {
  const int n = 9;
  TSysModel m;
  AddGrid(m, n, n, 1.0);
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : m.Vertices) v.push_back(p);
  // Works because the vertices are listed in the order AddGrid added them, row by row.
  auto at = [&](int i, int j) { return v[size_t(i * n + j)]; };
  // Two facets of a middle cell, facing the eye.
  TSysVertex* a = at(4, 4);
  TSysVertex* b = at(5, 4);
  TSysVertex* c = at(5, 5);
  TSysVertex* d = at(4, 5);
  m.AddFacet(a, d, c);
  m.AddFacet(a, c, b);
  ASSERT_GT(FacetNormalY(m.Facets.First), 0);
  TwyTriangulateComponentB t;
  t.Prepare(m, nullptr, 0, 100);
  // The two facets share the side from a to c, so four open edges remain, one front node for each.
  EXPECT_EQ(t.Front.Count, 4);
  ASSERT_TRUE(t.Start(m));
  while (t.Step(m)) {
  }
  // The two facets placed by hand are included in the 128.
  EXPECT_EQ(m.Facets.Count, 2 * (n - 1) * (n - 1));
  EXPECT_EQ(CheckEdges(m).NonManifold, 0);
}

TEST(AdvancingFront, FrontEdgeLongerThanMaxVertexDistIsClosedWithoutFacet) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({3, 0, 0});
  TSysVertex* c = m.AddVertex({0, 0, -1});
  m.AddFacet(a, b, c);
  // Lies across the edge from a to b, on the side away from c, so the edge is closed although a
  // point lies in front of it.
  m.AddVertex({1.5f, 0, 1});
  TwyTriangulateComponentB t;
  t.Prepare(m, nullptr, 0, 100);
  ASSERT_TRUE(t.Start(m));
  // Find the front node of the long edge.
  TSysVertexPtr* longEdge = nullptr;
  // A front node stands for the edge from its own vertex to that of the next node.
  for (TSysVertexPtr* node : t.Front.Nodes())
    if (node->Vertex == a && node->Next->Vertex == b) longEdge = node;
  ASSERT_NE(longEdge, nullptr);
  // Step works on Current, so setting it picks the edge to be tried.
  t.Current = longEdge;
  ASSERT_TRUE(t.Step(m));
  EXPECT_EQ(longEdge->Tag, TwyTriangulateComponentB::kNodeClosed);
  EXPECT_EQ(m.Facets.Count, 1);
}

TEST(AdvancingFront, EdgeIsGivenUpAfterTenFailedAttempts) {
  // A lone facet with no other point: every attempt fails.
  TSysModel m;
  m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 0, -1}));
  TwyTriangulateComponentB t;
  t.Prepare(m, nullptr, 0, 100);
  ASSERT_TRUE(t.Start(m));
  TSysVertexPtr* node = t.Front.First;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    // Step may move on to another edge, so the same node is put back before each attempt. Clearing
    // the stall counter keeps the front from stopping before the tenth.
    t.Current = node;
    t.StallCounter = 0;
    ASSERT_TRUE(t.Step(m));
    // Each failure adds 2 to the tag: 2 after the first, 18 after the ninth, and the tenth closes
    // the node.
    EXPECT_EQ(node->Tag, attempt < 10 ? 2 * attempt : TwyTriangulateComponentB::kNodeClosed) << attempt;
  }
  // Every edge fails likewise, then the front stalls.
  int32_t steps = 0;
  while (t.Step(m) && steps < 1000) ++steps;
  // Staying below the cap means Step itself answered false.
  EXPECT_LT(steps, 1000);
  EXPECT_EQ(m.Facets.Count, 1);
}

TEST(AdvancingFront, BadCloudsGiveAClearAnswer) {
  TRecordingMessageSink sink;
  // Messages go to the recording sink while the guard is in scope, so their text and count can be
  // read.
  TScopedMessageSink guard(sink);
  {  // empty
    TSysModel m;
    TwyTriangulateComponentB t;
    t.Prepare(m, nullptr, 0, 100);
    EXPECT_FALSE(t.Start(m));
    // Stepping after a failed Start is allowed and answers false.
    EXPECT_FALSE(t.Step(m));
    EXPECT_EQ(sink.LastText(), "Not enough staring vertices");
  }
  // Without this the message of the empty cloud would be counted with the next one.
  sink.Clear();
  {  // a lone pair
    TSysModel m;
    AddScanPoint(m, 0, 0, 0, 0, 1, 0);
    AddScanPoint(m, 1, 0, 0, 0, 1, 0);
    TwyTriangulateComponentB t;
    t.Prepare(m, nullptr, 0, 100);
    EXPECT_FALSE(t.Start(m));
    EXPECT_EQ(sink.Count(), 1u);
  }
  {  // NaN coordinate: refused before the model changes
    TSysModel m;
    AddGrid(m, 4, 4, 1.0);
    m.AddVertex({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    TwyTriangulateComponentB t;
    EXPECT_THROW(t.Prepare(m, nullptr, 0, 100), Exception);
    EXPECT_EQ(m.Facets.Count, 0);
  }
  {  // every point twice: a manifold mesh, nothing degenerate
    TSysModel m;
    AddGrid(m, 6, 6, 1.0);
    // The second grid falls exactly on the first, so each position holds two vertices at distance
    // 0.
    AddGrid(m, 6, 6, 1.0);
    TwyTriangulateComponentB t;
    ASSERT_GE(RunFront(t, m), 0);
    EXPECT_GT(m.Facets.Count, 0);
    EXPECT_EQ(CheckEdges(m).NonManifold, 0);
    // All points lie in one plane, so a zero here would mean a facet without area, such as one
    // using both vertices of a position.
    for (TSysFacet* f : m.Facets) EXPECT_NE(FacetNormalY(f), 0);
  }
}

}  // namespace
