#include "tools/puFilletComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "meshops/PlaneFixtures.h"
#include "model/search/puUtilUnit.h"
#include "platform/MessageSink.h"
#include "tools/EdgeFixtures.h"
#include "tools/puChamferComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

using edgefix::kHalf;
using edgefix::Positions;
using edgefix::TopRim;

// The largest angle in degrees between the normals of two facets that
// share a side whose midpoint lies within Reach of the polyline; on a box
// the sides near its vertical edges are left out, whose 90 degrees the
// fillet of the top rim does not touch.
double LargestDihedral(TSysModel& m, const std::vector<TVector3f>& edge, float Reach, bool Box) {
  m.BuildVertexFacetLinks(true);
  m.RecalcNormals(nullptr, true, false);
  double worst = 0;
  for (TSysFacet* f : m.Facets)
    for (auto it = NeighboursOf(f).begin(); it != NeighboursOf(f).end(); ++it) {
      const TVector3f a = f->Vertex[it.Side()]->Position(), b = f->Vertex[(it.Side() + 1) % 3]->Position();
      const TVector3f mid = VectorScale3f(VectorAdd3f(a, b), 0.5f);
      if (Box && std::fabs(mid.X) > 3.4f && std::fabs(mid.Y) > 3.4f) continue;
      float near = 1e9f;
      for (size_t i = 0; i + 1 < edge.size(); ++i) {
        TVector3f r;
        near = std::min(near, ClosestPointOnSegment(mid, edge[i], edge[i + 1], r));
      }
      if (near > Reach) continue;
      const double c = std::clamp(double(VectorDot3f(f->Normal, (*it)->Normal)), -1.0, 1.0);
      worst = std::max(worst, std::acos(c) * 180 / std::numbers::pi);
    }
  return worst;
}

struct TSolidCase {
  const char* Name;
  bool Box;
  float Radius;
  // The largest dihedral angle in degrees that the loft fillet leaves.
  double LoftBound;
};

constexpr TSolidCase kSolids[] = {{"box", true, 1.3f, 53}, {"cylinder", false, 1.0f, 57}};

void MakeSolid(const TSolidCase& c, TSysModel& m, std::unique_ptr<TSysEdgeVertexPtrList>& rim) {
  if (c.Box)
    edgefix::MakeBox(m);
  else
    edgefix::MakeCutCylinder(m);
  rim = TopRim(m, c.Box ? kHalf : edgefix::kCylHeight, c.Box);
}

// The bevel is flat: along the middle of a box edge every vertex that lay
// in the band now lies on the plane through the band's two rims.
TEST(Chamfer, BoxRimBecomesAPlane) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TSysModel in, out;
  std::unique_ptr<TSysEdgeVertexPtrList> rim;
  MakeSolid(kSolids[0], in, rim);
  TpuChamferComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  c.Radius = 1.3f;
  c.SetEdgeTSysEdge(rim.get());
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_TRUE(c.MessageText.empty());
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText().rfind("Time ", 0), 0u) << sink.LastText();
  int checked = 0;
  for (TSysVertex* v : out.Vertices) {
    // Distances from the side wall y = -5 and down from the top z = 5.
    const float y = v->Y + kHalf, z = kHalf - v->Z;
    if (std::fabs(v->X) > 2 || y > 1.29f || z > 1.29f) continue;
    EXPECT_NEAR((y + z) / std::sqrt(2.0f), 1.3f / std::sqrt(2.0f), 0.01f) << v->X << ' ' << v->Y << ' ' << v->Z;
    ++checked;
  }
  EXPECT_GT(checked, 20);
  for (TSysFacet* f : out.Facets) EXPECT_EQ(f->Flags & 1u, 0u);
  solidfix::ExpectClosedSolid(out, 1, "chamfer");
}

TEST(Chamfer, RefusedInputs) {
  TSysModel in, out;
  edgefix::MakeBox(in);
  TpuChamferComponentA c;
  c.IModel = &in;
  c.OModel = &out;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  c.Radius = 1;
  c.IModel = nullptr;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  // An open sheet whose band runs along its border has one rim only.
  TSysModel sheet;
  planefix::MakeGridMesh(sheet, 21, 0.5f, [](float, float) { return 0.0f; });
  TList edge;
  TSysVertex a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f);
  edge.Add(&a);
  edge.Add(&b);
  c.IModel = &sheet;
  c.SetEdgeTList(&edge);
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "cannot find two rims of the selected band");
}

TEST(EdgeFillet, Defaults) {
  TpuFilletComponentA f;
  EXPECT_EQ(f.Method, fmLoft);
  EXPECT_EQ(f.Loops, 8);
  const TqeCreateLoftComponentB& l = f.GetLoft();
  EXPECT_EQ(l.SplineType, stHermite);
  EXPECT_EQ(l.SplinePointT, 6);
  EXPECT_TRUE(l.UserDefinedClosing);
  EXPECT_TRUE(l.EquiDistantBoundary);
  EXPECT_EQ(l.DecimatePercentage, 20.0f);
  EXPECT_EQ(l.SmoothLevel, 1.0f);
  EXPECT_EQ(l.WeightFactorTop, 2.0f);
  EXPECT_FALSE(l.PerformMinLoftEdgeLength);
  EXPECT_EQ(l.MinLoftEdgeLength, 0.3f);
}

// Every method leaves a closed, consistently wound, manifold solid without
// self-intersections and without a selection, on a box rim and a round rim.
TEST(EdgeFillet, EachMethodKeepsASoundSolid) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (TFilletMethod method : {fmLoft, fmFast, fmMinCurve, fmSmooth, fmSplineCut})
    for (const TSolidCase& c : kSolids) {
      SCOPED_TRACE(std::string(EnumInfoOf(&method).Name(method)) + " " + c.Name);
      TSysModel in, out;
      std::unique_ptr<TSysEdgeVertexPtrList> rim;
      MakeSolid(c, in, rim);
      TpuFilletComponentA f;
      f.IModel = &in;
      f.OModel = &out;
      f.Radius = c.Radius;
      f.Method = method;
      f.SetEdgeTSysEdge(rim.get());
      ASSERT_EQ(f.Execute(), 0) << f.MessageText;
      EXPECT_EQ(f.Loops, method == fmSplineCut ? 3 : 8);
      EXPECT_FALSE(out.LinksBuilt);
      for (TSysFacet* g : out.Facets) ASSERT_EQ(g->Flags & 1u, 0u);
      solidfix::ExpectClosedSolid(out, 1, c.Name);
      if (method == fmSplineCut && c.Box) {
        // The groove mirrored through its rims bulges out past the bevel
        // towards the old corner, but never beyond the box.
        int rounded = 0;
        for (TSysVertex* v : out.Vertices) {
          const float y = v->Y + kHalf, z = kHalf - v->Z;
          if (std::fabs(v->X) > 2 || y > 1.29f || z > 1.29f) continue;
          EXPECT_LE(y + z, c.Radius + 0.01f);
          EXPECT_GE(std::min(y, z), -0.01f);
          rounded += y + z < c.Radius - 0.2f;
        }
        EXPECT_GT(rounded, 5);
      }
      if (method == fmLoft) {
        const double before = LargestDihedral(in, Positions(*rim), c.Radius * 1.5f, c.Box);
        const double after = LargestDihedral(out, Positions(*rim), c.Radius * 1.5f, c.Box);
        std::printf("%s rim: largest dihedral angle %.1f before, %.1f after the loft fillet\n", c.Name, before, after);
        // The loft's own decimate-and-refine round keeps a fifth of the
        // band's facets: about three a column across the quarter turn,
        // most of them close to the planes of the two faces, so refinement
        // and smoothing leave single kinks near the top face (about 50
        // degrees on the box, 55 on the cylinder; without that round about
        // 29 and 31). On the box the columns also run
        // askew, as the rims' points are spaced unevenly near the corners.
        // The bounds are what these settings reach; the figure is printed.
        EXPECT_GT(before, 89);
        EXPECT_LT(after, c.LoftBound);
      }
    }
}

// The clean-up length grows with the radius: on a mesh finer than it, only
// the band may be collapsed, the rest of the model keeps its facets.
TEST(EdgeFillet, CleanUpStaysInTheBand) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (TFilletMethod method : {fmFast, fmSmooth}) {
    SCOPED_TRACE(EnumInfoOf(&method).Name(method));
    TSysModel in, out;
    offsetfix::MakeGridCube(in, 40, kHalf);
    edgefix::MakeOutward(in);
    auto rim = TopRim(in, kHalf, true);
    TpuFilletComponentA f;
    f.IModel = &in;
    f.OModel = &out;
    f.Radius = 1.5f;
    f.Method = method;
    f.SetEdgeTSysEdge(rim.get());
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    const auto below = [](const TSysModel& m) {
      int n = 0;
      for (const TSysFacet* g : m.Facets) n += g->Vertex[0]->Z < 0 && g->Vertex[1]->Z < 0 && g->Vertex[2]->Z < 0;
      return n;
    };
    EXPECT_EQ(below(out), below(in));
    solidfix::ExpectClosedSolid(out, 1, "fine box");
  }
}

TEST(EdgeFillet, RefusedInputs) {
  TSysModel in, out;
  edgefix::MakeBox(in);
  TpuFilletComponentA f;
  f.IModel = &in;
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "OModel = nil");
  f.OModel = &out;
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "OModel = nil");
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  f.IModel = &cloud;
  f.Radius = 1;
  EXPECT_EQ(f.Execute(), 1);
  EXPECT_EQ(f.MessageText, "cannot operate on point clouds");
}

// Cutting a band off along a sheet's border leaves a single rim: the loft
// has nothing to bridge and its answer (0, nothing built) is the answer.
TEST(EdgeFillet, LoftWithoutTwoRims) {
  TSysModel sheet, out;
  planefix::MakeGridMesh(sheet, 21, 0.5f, [](float, float) { return 0.0f; });
  TList edge;
  TSysVertex a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f);
  edge.Add(&a);
  edge.Add(&b);
  TpuFilletComponentA f;
  f.IModel = &sheet;
  f.OModel = &out;
  f.Radius = 1;
  f.SetEdgeTList(&edge);
  EXPECT_EQ(f.Execute(), 0) << f.MessageText;
  EXPECT_TRUE(f.MessageText.empty());
  EXPECT_EQ(f.Boundary2, nullptr);
  for (TSysVertex* v : out.Vertices) EXPECT_GE(v->Y, 0.95f) << "left in the band";
  out.BuildVertexFacetLinks(true);
  out.FindBoundaries();
  EXPECT_EQ(out.Boundaries.Count, 1);
}

}  // namespace
