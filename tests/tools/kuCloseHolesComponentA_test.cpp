#include "tools/kuCloseHolesComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/AdmeshReport.h"
#include "tools/wyConnectSelectedComponentA.h"

namespace {

std::vector<TSysVertex*> AddRing(TSysModel& m, int n, float r, float z, TVector3f at = {0, 0, 0}) {
  std::vector<TSysVertex*> ring;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    ring.push_back(m.AddVertex({at.X + float(r * std::cos(a)), at.Y + float(r * std::sin(a)), at.Z + z}));
  }
  return ring;
}

// Joins two closed rings by angle: each facet takes the next point of the
// ring whose next point comes first.
void Zip(TSysModel& m, const std::vector<TSysVertex*>& low, const std::vector<TSysVertex*>& high) {
  size_t i = 0, j = 0;
  while (i < low.size() || j < high.size()) {
    const double ai = double(i + 1) / low.size(), aj = double(j + 1) / high.size();
    TSysVertex *a = low[i % low.size()], *b = high[j % high.size()];
    if (j >= high.size() || (i < low.size() && ai <= aj)) {
      m.AddFacet(a, low[(i + 1) % low.size()], b);
      ++i;
    } else {
      m.AddFacet(a, high[(j + 1) % high.size()], b);
      ++j;
    }
  }
}

// A flat ring between a circle of 999 points (a hole, just below the
// limit) and one of 1000 (the outer rim, at it), with a circle between them,
// and a cone over a circle of 10 (a hole).
void MakeHoles(TSysModel& m) {
  const std::vector<TSysVertex*> inner = AddRing(m, 999, 20, 0), middle = AddRing(m, 999, 21, 0),
                                 outer = AddRing(m, 1000, 62, 0);
  Zip(m, inner, middle);
  Zip(m, middle, outer);
  const std::vector<TSysVertex*> small = AddRing(m, 10, 2, 0, {200, 0, 0});
  TSysVertex* apex = m.AddVertex({200, 0, 3});
  for (size_t k = 0; k < small.size(); ++k) m.AddFacet(small[k], small[(k + 1) % small.size()], apex);
  m.RecalcNormals(nullptr, true, true);
}

std::vector<int32_t> LoopSizes(TSysModel& m) {
  m.BuildVertexFacetLinks(true);
  m.FindBoundaries();
  std::vector<int32_t> sizes;
  for (TSysEdgeVertexPtrList* l : m.Boundaries) sizes.push_back(l->Count);
  m.Boundaries.Clear();
  return sizes;
}

// Only holes below the limit close: those of 10 and 999 rim vertices do,
// the one of 1000 stays open, and admesh agrees.
TEST(CloseHoles, ClosesHolesBelowTheLimit) {
  TSysModel in, out;
  MakeHoles(in);
  {
    std::vector<int32_t> sizes = LoopSizes(in);
    std::sort(sizes.begin(), sizes.end());
    ASSERT_EQ(sizes, (std::vector<int32_t>{10, 999, 1000}));
  }
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TkuCloseHolesComponentA c;
  EXPECT_EQ(c.MaxSizeHole, 1000);
  c.IModel = &in;
  c.OModel = &out;
  c.ShowMessages = true;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(LoopSizes(out), std::vector<int32_t>{1000});
  int added = 0;
  for (TSysFacet* f : out.Facets) added += (f->Flags & 1u) ? 1 : 0;
  EXPECT_EQ(added, out.Facets.Count - in.Facets.Count);
  EXPECT_EQ(added, (10 - 2) + (999 - 2));
  // The flat hole's new facets face the way of the ring round them and
  // cover the 999-gon once.
  const TVector3f up = in.Facets.First->Normal;
  double cover = 0;
  int turned = 0;
  for (TSysFacet* f : out.Facets) {
    if (!(f->Flags & 1u) || f->Vertex[0]->X > 100) continue;
    TVector3f n;
    CalcFacetNormalPrecise(f, n);
    turned += VectorDot3f(n, up) <= 0.99f;
    cover += FacetArea(f);
  }
  EXPECT_EQ(turned, 0);
  EXPECT_NEAR(cover, 999 * 200 * std::sin(2 * std::numbers::pi / 999), 1e-3);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "One or more holes are larger than maximum size and are not closed");
  for (TSysVertex* v : out.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);

  const std::string r = meshopsfix::AdmeshReport(out);
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets with 1 disconnected edge", false), 1000) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), 2) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets with 2 disconnected edges", false), 0) << r;
  }
}

TEST(CloseHoles, ModelChoice) {
  TSysModel m;
  MakeHoles(m);
  TkuCloseHolesComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  // An input alone is worked in place.
  c.MaxSizeHole = 11;
  c.IModel = &m;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.OModel, &m);
  EXPECT_EQ(LoopSizes(m).size(), 2u);
}

// Three rim vertices of a triangular hole are joined by one facet that runs
// along its neighbours against their winding, so the solid closes.
TEST(ConnectSelected, ClosesATriangularHole) {
  for (bool links : {true, false}) {
    SCOPED_TRACE(links ? "with links" : "without links");
    TSysModel m;
    meshopsfix::MakeBumpySphere(m, 2);
    m.BuildVertexFacetLinks(true);
    TSysFacet* gone = m.Facets.First->Next;
    TSysVertex* corners[3] = {gone->Vertex[0], gone->Vertex[1], gone->Vertex[2]};
    m.DeleteFacet(gone, false);
    // Selected in the order that makes list-order joining the wrong way
    // round: the winding must come from the neighbours.
    for (TSysVertex* v : corners) v->Flags |= 1u;
    if (!links) m.FreeVertexFacetLinks();
    const int32_t before = m.Facets.Count;
    TwyConnectSelectedComponentA c;
    c.OModel = &m;
    c.SwapNormals = !links;
    ASSERT_EQ(c.Execute(), 0);
    ASSERT_EQ(m.Facets.Count, before + 1);
    EXPECT_TRUE(m.Facets.Last->Flags & 1u);
    const std::string r = meshopsfix::AdmeshReport(m);
    if (!r.empty()) {
      EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
      EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets with 1 disconnected edge", false), 0) << r;
    }
  }
}

TEST(ConnectSelected, NeedsExactlyThree) {
  TSysModel m;
  meshopsfix::MakeBumpySphere(m, 1);
  int k = 0;
  for (TSysVertex* v : m.Vertices)
    if (k++ < 4) v->Flags |= 1u;
  const int32_t before = m.Facets.Count;
  TwyConnectSelectedComponentA c;
  EXPECT_EQ(c.Execute(), 0);
  c.OModel = &m;
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_EQ(m.Facets.Count, before);
}

}  // namespace
