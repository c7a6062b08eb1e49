#include "tools/puEdgeSelectComponentA.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/core/kuSysCoreUnitSplines.h"
#include "tools/EdgeFixtures.h"

namespace {

using edgefix::BandDistances;
using edgefix::Positions;
using edgefix::TopRim;

struct TBandCase {
  const char* Name;
  bool Box;
  float Radius;
};

// The band hugs the radius: every selected facet lies within it (plus the
// tolerance), every unselected neighbour reaches beyond it (less the
// tolerance), on a straight-edged box where splits are exact and on a round
// rim where they are only estimated.
TEST(EdgeSelect, BandFollowsTheRadius) {
  for (const TBandCase& c : {TBandCase{"box", true, 1.3f}, TBandCase{"box wide", true, 2.2f},
                             TBandCase{"cylinder", false, 1.0f}, TBandCase{"cylinder wide", false, 1.7f}}) {
    SCOPED_TRACE(c.Name);
    TSysModel in, out;
    if (c.Box)
      edgefix::MakeBox(in);
    else
      edgefix::MakeCutCylinder(in);
    auto rim = TopRim(in, c.Box ? edgefix::kHalf : edgefix::kCylHeight, c.Box);
    TpuEdgeSelectComponentA sel;
    sel.IModel = &in;
    sel.OModel = &out;
    sel.Radius = c.Radius;
    sel.SetEdgeTSysEdge(rim.get());
    ASSERT_EQ(sel.Execute(), 0) << sel.MessageText;
    out.BuildVertexFacetLinks(true);
    const std::vector<double> d = BandDistances(out, Positions(*rim));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_GT(d[2], 100) << "selected facets";
    EXPECT_LE(d[0], c.Radius + 0.05 + 1e-4);
    EXPECT_GE(d[1], c.Radius - 0.05 - 1e-4);
    EXPECT_EQ(sel.FailedFacets, 0);
    // The input is left alone and the output is still a closed solid.
    EXPECT_EQ(in.Vertices.Count, c.Box ? 2402 : 1154);
    solidfix::ExpectClosedSolid(out, 1, c.Name);
  }
}

TEST(EdgeSelect, RefusedInputs) {
  TSysModel in, out;
  edgefix::MakeBox(in);
  auto rim = TopRim(in, edgefix::kHalf, true);
  TpuEdgeSelectComponentA sel;
  sel.IModel = &in;
  sel.SetEdgeTSysEdge(rim.get());
  EXPECT_EQ(sel.Execute(), 1);
  EXPECT_EQ(sel.MessageText, "Radius = 0");
  sel.Radius = 1;
  EXPECT_EQ(sel.Execute(), -1);
  EXPECT_EQ(sel.MessageText, "OModel = nil");

  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  cloud.AddVertex({1, 0, 0});
  sel.IModel = &cloud;
  sel.OModel = &out;
  EXPECT_EQ(sel.Execute(), 1);
  EXPECT_EQ(sel.MessageText, "cannot operate on point clouds");
}

TEST(EdgeSelect, EdgeForms) {
  TSysModel in, out;
  edgefix::MakeBox(in);
  auto rim = TopRim(in, edgefix::kHalf, true);
  TpuEdgeSelectComponentA sel;
  sel.IModel = &in;
  sel.OModel = &out;
  sel.Radius = 1;

  // A closed edge repeats its first point.
  sel.SetEdgeTSysEdge(rim.get());
  ASSERT_EQ(sel.EdgePoints.Count(), rim->Count + 1);
  EXPECT_EQ(VectorDistance3f(sel.EdgePoints.Last()->Position(), rim->First->Vertex->Position()), 0.0f);

  // Each form forgets the others.
  TSysSpline spline;
  for (TSysVertex* v : *rim) spline.AddPoint(v->Position());
  spline.SetClosed(true);
  sel.SetEdgeTSysSpline(&spline);
  EXPECT_EQ(sel.GetEdgeTSysEdge(), nullptr);
  EXPECT_EQ(sel.GetEdgeTSysSpline(), &spline);
  EXPECT_EQ(sel.EdgePoints.Count(), rim->Count + 1);

  // A single point selects nothing.
  TSysVertex one(rim->First->Vertex->Position());
  TList points;
  points.Add(&one);
  sel.SetEdgeTList(&points);
  EXPECT_EQ(sel.GetEdgeTSysSpline(), nullptr);
  EXPECT_EQ(sel.GetEdgeTList(), &points);
  ASSERT_EQ(sel.EdgePoints.Count(), 1);
  ASSERT_EQ(sel.Execute(), 0);
  int selected = 0;
  for (TSysFacet* f : out.Facets) selected += (f->Flags & 1u) ? 1 : 0;
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
}

struct TClassifyCase {
  const char* Name;
  TVector3f A, B, C;
  bool Links;
  TEdgeFacetClass Expected;
  int32_t FacetsAfter;
};

// A lone facet against the edge along the x axis at radius 1: within the
// radius and its tolerance, across it (split where the distance is 1),
// beyond it, too small to split, and a split the model cannot make.
TEST(EdgeSelect, ClassifyFacet) {
  const TClassifyCase cases[] = {
      {"inside", {1, 0.2f, 0}, {2, 0.2f, 0}, {1.5f, 1.04f, 0}, true, TEdgeFacetClass::Inside, 1},
      {"across", {1, 0.5f, 0}, {2, 0.5f, 0}, {1.5f, 3, 0}, true, TEdgeFacetClass::Split, 2},
      {"beyond", {1, 3, 0}, {2, 3, 0}, {1.5f, 4, 0}, true, TEdgeFacetClass::Outside, 1},
      {"sliver", {1, 1.1f, 0}, {1.001f, 1.1f, 0}, {1, 1.101f, 0}, true, TEdgeFacetClass::Failed, 1},
      {"no links", {1, 0.5f, 0}, {2, 0.5f, 0}, {1.5f, 3, 0}, false, TEdgeFacetClass::Failed, 1},
  };
  for (const TClassifyCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    TSysFacet* f = m.AddFacet(m.AddVertex(c.A), m.AddVertex(c.B), m.AddVertex(c.C));
    if (c.Links) m.BuildVertexFacetLinks(true);
    TSysVertex a(0.0f, 0.0f, 0.0f), b(10.0f, 0.0f, 0.0f);
    TList edge;
    edge.Add(&a);
    edge.Add(&b);
    TpuEdgeSelectComponentA sel;
    sel.OModel = &m;
    sel.SetEdgeTList(&edge);
    EXPECT_EQ(sel.ClassifyFacet(f, 1.0f), c.Expected);
    EXPECT_EQ(m.Facets.Count, c.FacetsAfter);
    if (c.Expected == TEdgeFacetClass::Split) {
      for (TSysVertex* v : m.Vertices) {
        if (v->Y > 0.6f && v->Y < 2.9f) {
          EXPECT_NEAR(v->Y, 1.0f, 1e-5f);
        }
      }
    }
  }
}

// The nearest pair only counts points within 1000; with none there, the
// outputs are left alone and the answer says so.
TEST(EdgeSelect, TwoNearest) {
  TSysModel m;
  TSysEdgeVertexPtrList chain;
  for (float x : {0.0f, 1.0f, 3.0f, 2000.0f}) chain.Add(m.AddVertex({x, 0, 0}));
  TVector3f a{9, 9, 9}, b{9, 9, 9};
  ASSERT_TRUE(TpuEdgeSelectComponentA::TwoNearest({2.6f, 0, 0}, chain, a, b));
  EXPECT_EQ(a.X, 3.0f);
  EXPECT_EQ(b.X, 1.0f);
  a = b = {9, 9, 9};
  EXPECT_FALSE(TpuEdgeSelectComponentA::TwoNearest({5000, 0, 0}, chain, a, b));
  EXPECT_EQ(a.X, 9.0f);
  EXPECT_EQ(b.X, 9.0f);
}

// A facet side that runs just beyond the radius along most of its length
// and dips inside it only at its start: each split lands a tenth of the way
// along and again off the radius, sixty times over. The splits of one facet
// stop at 32 and the facet counts as failed.
TEST(EdgeSelect, SplitsOfOneFacetAreBounded) {
  TSysModel m;
  m.AddFacet(m.AddVertex({0, 1.06f, 0}), m.AddVertex({1000, 1.06f, 0}), m.AddVertex({500, 500, 0}));
  m.BuildVertexFacetLinks(true);
  TSysVertex a(0.0f, 0.56f, 0.0f), b(1.0f, 0.0f, 0.0f), c(1000.0f, 0.0f, 0.0f);
  TList edge;
  edge.Add(&a);
  edge.Add(&b);
  edge.Add(&c);
  TpuEdgeSelectComponentA sel;
  sel.OModel = &m;
  sel.SetEdgeTList(&edge);
  sel.SelectEdgeRegion(1.0f);
  EXPECT_EQ(m.Facets.Count, 1 + 32);
  EXPECT_EQ(sel.FailedFacets, 1);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 1u, 0u);
  for (TSysVertex* v : m.Vertices) {
    if (v->Y < 2) {
      EXPECT_FLOAT_EQ(v->Y, 1.06f) << "splits stay on the side";
    }
  }
}

}  // namespace
