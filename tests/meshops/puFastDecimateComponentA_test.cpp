/*
 * Runs the facet decimation on generated spheres and checks the result code, the message, how much
 * is removed and the state of the mesh left behind. A run reads IModel and fills OModel, or works
 * on OModel in place when no input is set. Execute answers 0 when it finishes, 1 for a model
 * without facets and -1 for a missing model or a cancelled run, with the reason in MessageText.
 */
#include "meshops/puFastDecimateComponentA.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "meshops/MeshopsFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "platform/Gauge.h"

namespace {

using meshopsfix::MakeBumpySphere;

TEST(puFastDecimateComponentA, DefaultsAndResults) {
  TpuFastDecimateComponentA c;
  EXPECT_EQ(c.EndCount, 0);
  EXPECT_EQ(c.Percentage, 0.0f);
  EXPECT_EQ(c.EndSize, 1000000.0f);
  EXPECT_FALSE(c.Selection);
  // CanExecute answers true even with no model set, so the missing model shows up only in the
  // result of Execute.
  EXPECT_TRUE(c.CanExecute());
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");

  TSysModel cloud;
  cloud.AddVertex({1, 2, 3});
  c.OModel = &cloud;
  EXPECT_EQ(c.Execute(), 1);
  EXPECT_EQ(c.MessageText, "cannot operate on point clouds");
  EXPECT_EQ(cloud.Vertices.Count, 1);
}

void ExpectClosedAndFacingOut(TSysModel& input, TSysModel& m) {
  meshfix::ExpectConsistent(m);
  // A failing ASSERT returns from this helper only: the checks below it are skipped, but the
  // calling test goes on.
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->GetOwnedObject(), nullptr);
  EXPECT_EQ(meshopsfix::CountTurnedFacets(input, m), 0);
  meshopsfix::ExpectAdmeshClosed(m);
  meshopsfix::ExpectOpen3dManifold(m);
}

TEST(puFastDecimateComponentA, ScanToTenPercentStaysClosedManifoldAndFacingOut) {
  TSysModel input, m;
  MakeBumpySphere(input, 5);
  TpuFastDecimateComponentA c;
  c.Percentage = 10;
  meshopsfix::ExpectRunsToTheEnd(c, input, m);
  // The bounds are 20 and 5 percent of the input, a factor of two either side of the 10 percent
  // asked for.
  EXPECT_LT(m.Facets.Count, input.Facets.Count / 5);
  EXPECT_GT(m.Facets.Count, input.Facets.Count / 20);
  ExpectClosedAndFacingOut(input, m);
}

TEST(puFastDecimateComponentA, StopRules) {
  TSysModel input;
  MakeBumpySphere(input, 4);
  const int32_t n = input.Facets.Count;
  // Each row sets one limit and leaves the others at their defaults. With EndCount n - 100 the run
  // may overshoot by one facet. The last row's lower bound is 4, the fewest facets a closed
  // triangle surface can have.
  struct TCase {
    int32_t EndCount;
    float Percentage, EndSize;
    int32_t AtLeast, AtMost;
  } cases[] = {
      {0, 50, 1e6f, n / 2, n * 3 / 4},  // half of the candidates gone
      {n - 100, 0, 1e6f, n - 101, n - 100},
      {0, 0, 0.0f, n, n},      // every facet is larger
      {0, 0, 1e6f, 4, n / 4},  // until no candidate is left
  };
  // The rows share one input and bounds computed from its first facet count, so a run must leave
  // IModel unchanged.
  for (const TCase& k : cases) {
    TSysModel m;
    TpuFastDecimateComponentA c;
    c.EndCount = k.EndCount;
    c.Percentage = k.Percentage;
    c.EndSize = k.EndSize;
    c.IModel = &input;
    c.OModel = &m;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_GE(m.Facets.Count, k.AtLeast) << k.EndCount << ' ' << k.Percentage << ' ' << k.EndSize;
    EXPECT_LE(m.Facets.Count, k.AtMost) << k.EndCount << ' ' << k.Percentage << ' ' << k.EndSize;
    meshfix::ExpectConsistent(m);
    EXPECT_EQ(meshopsfix::CountTurnedFacets(input, m), 0);
  }
}

TEST(puFastDecimateComponentA, SelectionLeavesFacetsAwayFromItAlone) {
  TSysModel m;
  MakeBumpySphere(m, 4);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z + f->Vertex[1]->Z + f->Vertex[2]->Z > 0) f->Flags |= vfSelected;
  // Unselected facets with no corner on a selected facet, and where their
  // corners are.
  std::unordered_set<TSysFacet*> away;
  meshopsfix::TPositionSet corners;
  // A facet touching the selection at a single corner is left out too, since that corner may move
  // with the decimated part.
  for (TSysFacet* f : m.Facets) {
    if (f->Flags & vfSelected) continue;
    bool near = false;
    for (TSysVertex* v : f->Vertex)
      for (TSysFacet* g : FacetsOf(v)) near = near || (g->Flags & vfSelected);
    if (near) continue;
    away.insert(f);
    for (TSysVertex* v : f->Vertex) corners.insert(meshopsfix::Key(v));
  }
  const int32_t n = m.Facets.Count;
  TpuFastDecimateComponentA c;
  c.Selection = true;
  c.Percentage = 20;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  // About half the facets are selected. If a fifth of those stayed, 0.6 n would remain, so 0.75 n
  // leaves slack.
  EXPECT_LT(m.Facets.Count, n * 3 / 4);
  int32_t kept = 0;
  for (TSysFacet* f : m.Facets)
    if (away.count(f)) {
      ++kept;
      // Finding the facet again by pointer does not show that it stayed in place, so its corner
      // positions are compared as well.
      for (TSysVertex* v : f->Vertex) EXPECT_TRUE(corners.count(meshopsfix::Key(v)));
    }
  EXPECT_EQ(kept, static_cast<int32_t>(away.size()));
  meshfix::ExpectConsistent(m);
}

TEST(puFastDecimateComponentA, FailureGivesItsTextAndAValidMesh) {
  TSysModel m;
  MakeBumpySphere(m, 4);
  TpuFastDecimateComponentA c;
  c.Percentage = 10;
  c.OModel = &m;
  c.MessageText = "earlier text";
  meshopsfix::TCancellingGauge gauge(30, "Cancelled by the operator");
  c.ProgressGauge = &gauge;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Cancelled by the operator");
  // The run was cut short while working in place, so the facet count is open, but links and marks
  // must be in order.
  meshfix::ExpectConsistent(m);
  for (TSysFacet* f : m.Facets) ASSERT_EQ(f->GetOwnedObject(), nullptr);
  for (TSysVertex* v : m.Vertices) ASSERT_EQ(v->Flags & wfMark80, 0u);
}

}  // namespace
