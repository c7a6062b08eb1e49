// Splines traced across a mesh and turned into surface paths.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/containers/CustomObjectList.h"
#include "model/core/FacetCurveSegmentUnit.h"
#include "model/core/TraceFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/SysSearchCubes.h"
#include "support/TestPaths.h"

namespace {

using namespace tracefix;
using TSamples = TObjectListOf<TSysVertex>;

// Points are appended, so the spline must come in empty. The answer is the address of the argument
// and passes no ownership.
TSysSpline* Polyline(TSysSpline& s, std::initializer_list<TVector3f> points) {
  s.SetSplineType(3);
  for (const TVector3f& p : points) s.AddPoint(p);
  return &s;
}

// A closed ring of six control points around the z axis at height Z.
void Ring(TSysSpline& s, float radius, float z, float spacing) {
  // The closed flag joins the last control point back to the first, so the first is not added
  // again at the end.
  s.SetClosed(/*Value=*/true);
  s.SetSplineParameter(spacing);
  for (int k = 0; k < 6; ++k) {
    // The points stand 60 degrees apart: k = 1 gives (0.5 * radius, 0.866 * radius, z), and k = 5
    // stops at 300 degrees.
    const float a = static_cast<float>(k) * 3.14159265f / 3;
    s.AddPoint({radius * std::cos(a), radius * std::sin(a), z});
  }
}

TEST(SplineTrace, RecordsChainExitToEntryAcrossSharedEdges) {
  TSysModel plane;
  MakeSquare(plane, 6, 6);
  TSysSpline s;
  // Two legs with a sharp turn at the second point, so the chain has to change direction in the
  // middle of the mesh.
  Polyline(s, {{0.3f, 0.4f, 0}, {5.6f, 2.3f, 0}, {3.1f, 5.7f, 0}});
  TList path;
  TSysVertex* start = nullptr;
  // No sample list is given, so the spline supplies its own samples. The answer is the last facet
  // reached, or null when the trace fails, and start comes back through its reference.
  TSysFacet* end = s.TraceOnModel(&plane, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, nullptr);
  ASSERT_NE(end, nullptr);
  EXPECT_NE(start, nullptr);
  TSysFacet* closest = nullptr;
  TVector3f q;
  // The expected end facet is looked up apart from the trace, through the model's search cube.
  plane.Facets.GetSearchCube()->FindClosest({3.1f, 5.7f, 0}, closest, q, 1);
  EXPECT_EQ(end, closest) << "the path ends on the last sample's facet";

  const std::vector<TpuFacetIntersect*> order = PathOrder(path);
  // PathOrder follows the links between records, while AllRecords gathers them from the path. A
  // broken link would leave the ordered chain shorter than the full set.
  ASSERT_EQ(order.size(), AllRecords(path).size()) << "one chain holds every record";
  ExpectChained(order);
  EXPECT_LT(VectorDistance3d(order.front()->StartPoint, {0.3, 0.4, 0}), 1e-6);
  // A side number of -1 means that this end of the record lies inside the facet and not on one of
  // its sides, as here at the first and last sample.
  EXPECT_EQ(order.front()->StartEdge, -1);
  EXPECT_LT(VectorDistance3d(order.back()->EndPoint, {3.1, 5.7, 0}), 1e-6);
  EXPECT_EQ(order.back()->EndEdge, -1);
  // Every crossed facet is marked and holds its records; no other is.
  for (TSysFacet* f : plane.Facets) EXPECT_EQ((f->Flags & 0x80) != 0, f->GetTraceData() != nullptr);
  // The trace leaves its records and their lists hanging on the facets, so they are freed here
  // while the model still exists.
  FreeFacetIntersectLists(plane);
}

TEST(SplineTrace, SamplesOnOneFacetGiveOneFinalRecord) {
  TSysModel plane;
  MakeSquare(plane, 2, 4);
  TSysSpline s;
  // Both samples fall on the same facet, so the path has one piece that neither enters nor leaves
  // through a side.
  Polyline(s, {{0.5f, 0.2f, 0}, {1.5f, 0.3f, 0}});
  TList path;
  TSysVertex* start = nullptr;
  TSysFacet* end = s.TraceOnModel(&plane, path, /*SnapFirst=*/false, /*SnapLast=*/false, start, nullptr);
  ASSERT_NE(end, nullptr);
  ASSERT_EQ(path.Count(), 1);
  TpuFacetIntersectList* list = Records(end);
  ASSERT_EQ(list->Count(), 1);
  const TpuFacetIntersect* r = list->GetItem(0);
  // A record normally leads from FacetA across a side into FacetB. The last one has nowhere
  // further to go and names its own facet twice.
  EXPECT_EQ(r->FacetA, end);
  EXPECT_EQ(r->FacetB, end);
  EXPECT_EQ(r->StartEdge, -1);
  EXPECT_EQ(r->EndEdge, -1);
  EXPECT_LT(VectorDistance3d(r->StartPoint, {0.5, 0.2, 0}), 1e-6);
  EXPECT_LT(VectorDistance3d(r->EndPoint, {1.5, 0.3, 0}), 1e-6);
  EXPECT_EQ(start, nullptr) << "no side was crossed";
  FreeFacetIntersectLists(plane);
}

TEST(SplineTrace, FailsAtAnOpenBorderAndWithoutSurface) {
  // The straight way between the samples runs over the hole.
  TSysModel holed;
  MakeSquare(holed, 9, 9, /*hole=*/true);
  TSysSpline s;
  // Both ends lie on the surface and only the way between them is interrupted, so the failure
  // comes from the border and not from a sample without a facet.
  Polyline(s, {{1, 4.5f, 0}, {8, 4.5f, 0}});
  TList path;
  TSysVertex* start = nullptr;
  // Failure is told by the null answer alone. The path may hold entries all the same, so its count
  // must not be taken for success.
  EXPECT_EQ(s.TraceOnModel(&holed, path, false, false, start, nullptr), nullptr);
  EXPECT_GT(path.Count(), 0) << "the records up to the border stay";
  FreeFacetIntersectLists(holed);

  TSysModel empty;
  // The entries of the failed trace refer to records that were just freed, so the list is emptied
  // before it is used again.
  path.Clear();
  EXPECT_EQ(s.TraceOnModel(&empty, path, false, false, start, nullptr), nullptr);
  EXPECT_EQ(s.TraceOnModel(nullptr, path, false, false, start, nullptr), nullptr);
  // A sample that reached no facet is passed over, not followed.
  TSysModel plane;
  MakeSquare(plane, 4, 4);
  TSamples samples(true);
  for (const TVector3f& p : {TVector3f{0.5f, 0.5f, 0}, TVector3f{9, 9, 0}, TVector3f{3.5f, 3.5f, 0}}) {
    TSysVertex* v = new TSysVertex(p);
    TSysFacet* f = nullptr;
    TVector3f q;
    // The point at 9 skips the search, so its f stays null and the sample carries no facet. The
    // other two get the facet nearest to them.
    if (p.X < 5) plane.Facets.GetSearchCube()->FindClosest(p, f, q, 1);
    v->LinkTarget = f;
    samples.Add(v);
  }
  // With the middle sample passed over, the trace runs straight from (0.5, 0.5) to (3.5, 3.5) and
  // still succeeds.
  EXPECT_NE(s.TraceOnModel(&plane, path, false, false, start, &samples), nullptr);
  EXPECT_EQ(samples.Count(), 3) << "given samples stay the caller's";
  FreeFacetIntersectLists(plane);
}

TEST(SplineTrace, ClosedSplineOnABallIsOneClosedChain) {
  TSysModel ball;
  MakeBall(ball);
  TSysSpline ring;
  Ring(ring, 0.6f, 0.85f, 0.05f);
  TList path;
  TSysVertex* start = nullptr;
  ASSERT_NE(ring.TraceOnModel(&ball, path, false, false, start, nullptr), nullptr);
  const std::vector<TpuFacetIntersect*> order = PathOrder(path);
  ASSERT_EQ(order.size(), AllRecords(path).size());
  ExpectChained(order);
  // The chain check compares neighbours in the order, so the joint between the last record and the
  // first needs a comparison of its own.
  EXPECT_LT(VectorDistance3d(order.front()->StartPoint, order.back()->EndPoint), 1e-6) << "the ring closes";
  // Every end on a side lies on it; only the first sample's facet lists its
  // chain out of order (the path leaves it first and comes back last).
  EXPECT_FALSE(CheckFacetCurveSegments(&ball));
  int inside = 0;
  for (TpuFacetIntersect* r : order) {
    EXPECT_EQ(r->Flags & 6, 0);
    if (r->Flags & 1) ++inside;
  }
  // The ring starts and ends at a sample within a facet, which gives two such records: the one
  // that leaves it and the one that comes back.
  EXPECT_EQ(inside, 2);
  // Ordering turns the failed check above into a passed one, so these calls must stay in this
  // sequence.
  OrderFacetCurveSegments(&ball);
  EXPECT_TRUE(CheckFacetCurveSegments(&ball));

  // The list trace frees what an earlier trace left on the facets.
  TSysSplineList list;
  // A copy goes into the list, so the ring on the stack is not linked into it.
  list.Add(TSysSpline::CreateCopy(ring, /*CopyModel=*/false));
  TList again;
  // The first trace's records are still on the facets at this point. After this call the pointers
  // in order are stale and just its size may be used.
  EXPECT_TRUE(list.TraceOnModel(&ball, again, false));
  EXPECT_EQ(AllRecords(again).size(), order.size());
  FreeFacetIntersectLists(ball);
}

// The distances of the points from the mesh as Open3D measures them.
std::vector<double> Open3DDistances(TSysModel& m, const std::vector<TVector3f>& points, const std::string& name) {
  const std::string in = testing::TempDir() + name + ".in", out = testing::TempDir() + name + ".out";
  {
    // The inner block closes the stream, so the whole input is on disk before the script starts.
    std::ofstream f(in);
    // Nine significant digits bring a float back unchanged, so the script measures the same
    // coordinates that the model holds.
    f.precision(9);
    std::unordered_map<const TSysVertex*, int> index;
    // The right side of an assignment is evaluated first since C++17, so size() is read before
    // index[v] inserts its entry and the first vertex gets 0.
    for (TSysVertex* v : m.Vertices) index[v] = static_cast<int>(index.size());
    // The counts come first and tell the reader how many vertex, facet and point lines follow.
    f << m.Vertices.Count << " " << m.Facets.Count << " " << points.size() << "\n";
    for (TSysVertex* v : m.Vertices) f << v->X << " " << v->Y << " " << v->Z << "\n";
    for (TSysFacet* t : m.Facets)
      f << index[t->Vertex[0]] << " " << index[t->Vertex[1]] << " " << index[t->Vertex[2]] << "\n";
    for (const TVector3f& p : points) f << p.X << " " << p.Y << " " << p.Z << "\n";
  }
  const std::string command = "/usr/bin/python3 '" + testsupport::SourcePath("tests/model/core/surface_distance.py") +
                              "' '" + in + "' '" + out + "'";
  // A fatal assertion cannot be used in a function that returns a value. If the script gives no
  // answers, the caller's size check stops the test.
  EXPECT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-open3d and python3-numpy";
  std::vector<double> d;
  std::ifstream answers(out);
  std::string line;
  while (std::getline(answers, line)) d.push_back(std::stod(line));
  return d;
}

TEST(SplineTrace, SurfacePathsLieOnTheSurface) {
  TSysModel body;
  MakeScanLikeBody(body);
  TSysSpline ring;
  Ring(ring, 0.7f, 0.7f, 0.05f);
  ring.SetRadius(0.02f);
  ring.Name = "rim";

  // Both copies belong to the caller. The first follows the trace from facet to facet, the second
  // just projects the samples onto the surface.
  std::unique_ptr<TSysSpline> traced(ring.CreateSurfacePathCopy(&body, /*ProjectSamples=*/false));
  std::unique_ptr<TSysSpline> projected(ring.CreateSurfacePathCopy(&body, /*ProjectSamples=*/true));
  for (TSysSpline* s : {traced.get(), projected.get()}) {
    // The ring never had its type set to 3, so the conversion itself must make the result a
    // polyline.
    EXPECT_EQ(s->GetSplineType(), 3);
    EXPECT_EQ(s->Name, "rim");
    EXPECT_TRUE(s->GetClosed());
    EXPECT_EQ(s->GetRadius(), 0.02f);
  }
  EXPECT_GT(traced->PointCount, projected->PointCount) << "the trace adds the crossings of facet sides";
  for (TSysFacet* f : body.Facets) EXPECT_EQ(f->GetTraceData(), nullptr) << "records and lists are freed";

  std::vector<TVector3f> points;
  for (TSysSpline* s : {traced.get(), projected.get()})
    for (TSysVertex* v : s->Points()) points.push_back(v->Position());
  // One run of the script measures both copies, so a failing index counts the traced points first
  // and then the projected ones.
  const std::vector<double> d = Open3DDistances(body, points, "surface_path");
  ASSERT_EQ(d.size(), points.size());
  for (size_t i = 0; i < d.size(); ++i) EXPECT_LT(d[i], 1e-5) << i;

  // Converting in place gives the same points and keeps the spline.
  TSysSpline same;
  same.Assign(ring, /*CopyModel=*/false);
  EXPECT_TRUE(same.ConvertToSurfacePath(&body, false));
  EXPECT_EQ(same.GetSplineType(), 3);
  // This has to be fatal: the loop below tests a alone, and a shorter second list would make it
  // follow a null b.
  ASSERT_EQ(same.PointCount, traced->PointCount);
  for (TSysVertex *a = same.FirstPoint, *b = traced->FirstPoint; a; a = a->Next, b = b->Next)
    EXPECT_EQ(VectorDistance3f(a->Position(), b->Position()), 0);

  // A failed trace answers False and keeps what it gathered.
  TSysModel holed;
  MakeSquare(holed, 9, 9, /*hole=*/true);
  TSysSpline across;
  Polyline(across, {{1, 4.5f, 0}, {8, 4.5f, 0}});
  EXPECT_FALSE(across.ConvertToSurfacePath(&holed, false));
  EXPECT_GT(across.PointCount, 1);
  // The records are removed from the facets after a failed conversion too, so no free call is
  // needed here.
  for (TSysFacet* f : holed.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);
}

}  // namespace
