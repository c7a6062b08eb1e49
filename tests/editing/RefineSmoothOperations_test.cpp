// The refine and smooth operations: refinement by edge length in at most two
// passes with the user's selection kept, and every smoothing method bringing
// a noisy sphere nearer to the true one (numpy's RMS distance).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

#include "editing/ORefineOperationUnit.h"
#include "editing/OSmoothOperationUnit.h"
#include "editing/OperationFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

float LongestSide(TSysModel& m, bool selectedOnly = false) {
  float longest = 0;
  for (TSysFacet* f : m.Facets)
    if (!selectedOnly || (f->Flags & 1))
      for (int i = 0; i < 3; ++i)
        longest = std::max(longest, VectorDistance3f(f->Vertex[i]->Position(), f->Vertex[(i + 1) % 3]->Position()));
  return longest;
}

double Area(TSysModel& m, bool selectedOnly) {
  double area = 0;
  for (TSysFacet* f : m.Facets) {
    if (selectedOnly && !(f->Flags & 1)) continue;
    const TVector3f a = VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position());
    const TVector3f b = VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position());
    const TVector3f c = VectorCross3f(a, b);
    area += 0.5 * std::sqrt(double{c.X} * c.X + double{c.Y} * c.Y + double{c.Z} * c.Z);
  }
  return area;
}

}  // namespace

TEST(RefineOperation, LongEdgesGoWithinTwoPassesOrTheRunStops) {
  struct Case {
    float limit;
    bool reached;
  } cases[] = {{0.8f, true}, {0.6f, true}, {0.1f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    TSysModel m;
    opfix::Grid(m, 4);
    TORefineOperation op;
    op.Settings.Type = 1;
    op.Settings.MaxEdgeLength = c.limit;
    TGauge gauge;
    op.Run(m, &gauge, 0, 100, "cannot rebuild");
    EXPECT_LE(op.PassRanges.size(), 2u);
    EXPECT_EQ(LongestSide(m) <= c.limit, c.reached);
    EXPECT_GT(m.Facets.Count, 32);
    EXPECT_EQ(gauge.GetProgress(), 100);
    ASSERT_FALSE(op.PassRanges.empty());
    EXPECT_EQ(op.PassRanges.front().first, 0);
    EXPECT_EQ(op.PassRanges.front().second, 50);
    if (op.PassRanges.size() == 2) {
      EXPECT_EQ(op.PassRanges[1], std::make_pair(50, 75));
    }
  }
  // Nothing longer than the limit: no pass.
  TSysModel m;
  opfix::Grid(m, 2);
  TORefineOperation op;
  op.Settings.Type = 1;
  op.Settings.MaxEdgeLength = 2.0f;
  op.Run(m, nullptr, 0, 100, "cannot rebuild");
  EXPECT_TRUE(op.PassRanges.empty());
  EXPECT_EQ(m.Facets.Count, 8);
}

TEST(RefineOperation, TheSelectionSurvivesAndLimitsTheRefinement) {
  TSysModel m;
  opfix::Grid(m, 4);
  int i = 0;
  for (TSysFacet* f : m.Facets) f->Flags = (i++ < 8) ? 1u : 0u;  // the first row of cells
  const double selected = Area(m, true);
  TORefineOperation op;
  op.Settings.Type = 1;
  op.Settings.MaxEdgeLength = 0.6f;
  op.Settings.OnlySelected = true;
  op.Run(m, nullptr, 0, 100, "cannot rebuild");
  // The same region is selected: the refinement only moves its vertices a
  // little, and no facet outside it is selected.
  EXPECT_NEAR(Area(m, true), selected, 0.05 * selected);
  for (TSysFacet* f : m.Facets)
    if (f->Flags & 1) {
      EXPECT_LE((f->Vertex[0]->Y + f->Vertex[1]->Y + f->Vertex[2]->Y) / 3, 1.0f);
    }
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0x80u, 0u) << "the kept copy is cleared";
  EXPECT_LE(LongestSide(m, /*selectedOnly=*/true), 0.6f);
  // Outside the selection the grid's long diagonals stay.
  EXPECT_GT(LongestSide(m), 0.6f);

  // Marking counts sides and obeys the kept selection.
  TSysModel g;
  opfix::Grid(g, 1);
  EXPECT_EQ(TORefineOperation::MarkLongEdgeFacets(g, 1.2f, false), 2) << "the diagonal, once per facet";
  EXPECT_EQ(TORefineOperation::MarkLongEdgeFacets(g, 0.5f, false), 6);
  g.Facets.First->Flags |= 0x80;
  EXPECT_EQ(TORefineOperation::MarkLongEdgeFacets(g, 0.5f, true), 3);
  EXPECT_EQ(g.Facets.First->Flags & 1u, 1u);
  EXPECT_EQ(g.Facets.Last->Flags & 1u, 0u);
}

TEST(RefineOperation, NormalRefineSubdividesEveryFacet) {
  TSysModel m;
  opfix::Grid(m, 2);
  TORefineOperation op;
  op.Run(m, nullptr, 0, 100, "cannot rebuild");
  EXPECT_GE(m.Facets.Count, 32) << "each facet in four at least";
}

TEST(SmoothOperation, EveryMethodBringsANoisySphereNearerToTheTrueOne) {
  TSysModel noisy;
  opfix::MakeNoisySphere(noisy, 90, 60, 10.0f, 0.2f);
  const double before = opfix::NumpyRmsToSphere(noisy, 10.0);
  if (before < 0) GTEST_SKIP() << "numpy gave no answer";
  const char* names[] = {"Taubin", "refine smooth", "edge swapping", "curvature fairing"};
  for (int type = 0; type < 4; ++type) {
    SCOPED_TRACE(names[type]);
    TSysModel m;
    m.Assign(noisy);
    m.BuildVertexFacetLinks(/*UsePool=*/true);
    TOSmoothOperation op;
    op.Settings.Type = type;
    op.Settings.Iterations = type == 0 ? 10 : 1;
    op.Settings.Lambda = 0.5f;
    op.Settings.Kpb = 0.1f;
    op.Run(m, nullptr, 0, 100, "cannot rebuild");
    const double after = opfix::NumpyRmsToSphere(m, 10.0);
    RecordProperty(std::string("rms_") + std::to_string(type), std::to_string(after));
    EXPECT_LT(after, before) << "before " << before << ", after " << after;
    EXPECT_GT(m.Facets.Count, noisy.Facets.Count / 2);
  }
}

// Minimum-curvature fairing fills the user's selection with the surface of
// least bending, the settings aside; what lies outside stays.
TEST(SmoothOperation, MinimumCurvatureReshapesOnlyTheSelection) {
  TSysModel m;
  opfix::MakeNoisySphere(m, 60, 40, 10.0f, 0.2f);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 6 && f->Vertex[1]->Z > 6 && f->Vertex[2]->Z > 6) f->Flags |= 1;
  TSysModel before;
  before.Assign(m);
  TOSmoothOperation op;
  op.Settings.Type = 4;
  op.Settings.Iterations = 0;  // not read by this method
  op.Run(m, nullptr, 0, 100, "cannot rebuild");
  std::set<std::array<float, 3>> after;
  for (TSysVertex* v : m.Vertices) after.insert({v->X, v->Y, v->Z});
  int moved = 0, movedOutside = 0;
  for (TSysVertex* w : before.Vertices) {
    if (after.count({w->X, w->Y, w->Z})) continue;
    ++moved;
    if (w->Z < 5.9f) ++movedOutside;
  }
  EXPECT_GT(moved, 0);
  EXPECT_EQ(movedOutside, 0);
}

// Least bending is not the sphere: a selected cap 2 high on the radius-10
// sphere comes out nearer the true sphere than its noise was, while a cap 4
// high comes out flatter than the sphere (RMS 0.117 to 0.142).
TEST(SmoothOperation, MinimumCurvatureBringsANoisyCapNearerToTheSphere) {
  TSysModel m;
  opfix::MakeNoisySphere(m, 60, 40, 10.0f, 0.2f);
  const double before = opfix::NumpyRmsToSphere(m, 10.0);
  if (before < 0) GTEST_SKIP() << "numpy gave no answer";
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 8 && f->Vertex[1]->Z > 8 && f->Vertex[2]->Z > 8) f->Flags |= 1;
  TOSmoothOperation op;
  op.Settings.Type = 4;
  op.Run(m, nullptr, 0, 100, "cannot rebuild");
  const double after = opfix::NumpyRmsToSphere(m, 10.0);
  RecordProperty("rms_4", std::to_string(after));
  EXPECT_LT(after, before) << "before " << before << ", after " << after;
}

TEST(SmoothOperation, TaubinRefusesKpbOfTwoAndLeavesTheModel) {
  TSysModel m;
  opfix::MakeNoisySphere(m, 12, 8, 10.0f, 0.1f);
  const float x = m.Vertices.First->Next->X;
  TOSmoothOperation op;
  op.Settings.Kpb = 2;
  try {
    op.Run(m, nullptr, 0, 100, "cannot rebuild");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Kpb should be smaller than 2.");
  }
  EXPECT_EQ(m.Vertices.First->Next->X, x);
}
