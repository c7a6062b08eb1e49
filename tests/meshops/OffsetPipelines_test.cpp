// The two offset pipelines: the post-processing pipeline's budget, retries
// and their order, and the template offset's setters, its small-value rule,
// spacing without reduction, in-place run and the non-finite value fault.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OffsetFixtures.h"
#include "meshops/dovPostProcessingComponentA.h"
#include "meshops/voTemplateOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

namespace {

bool SameDirection(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

TEST(dovPostProcessingComponentA, TheBudgetDecidesRetriesAndDecimation) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 3);
  struct TCase {
    int32_t Budget;
    size_t Triangulations;
    bool Decimated;
  };
  // 0: no retries, no decimation. 1000: the first triangulation covers a
  // tenth of it; decimated to it. A budget no triangulation can cover a
  // tenth of: all three retries.
  for (const TCase& c : {TCase{0, 1, false}, TCase{1000, 1, true}, TCase{100000000, 4, false}}) {
    SCOPED_TRACE(c.Budget);
    TSysModel out;
    TdovPostProcessingComponentA p;
    p.IModel = &sphere;
    p.OModel = &out;
    p.OffsetValue = 1.0f;
    p.ReduceVaule = c.Budget;
    TGauge gauge;
    p.ProgressGauge = &gauge;
    EXPECT_EQ(p.Execute(), 0) << p.MessageText;
    EXPECT_EQ(gauge.GetProgress(), 100);
    ASSERT_EQ(p.TriangulationDirections.size(), c.Triangulations);
    const TVector3f order[] = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t i = 0; i < c.Triangulations; ++i) EXPECT_TRUE(SameDirection(p.TriangulationDirections[i], order[i]));
    if (c.Decimated) {
      EXPECT_LE(out.Facets.Count, c.Budget);
    } else if (c.Budget == 0) {
      EXPECT_GT(out.Facets.Count, sphere.Facets.Count / 2);
    }
  }
}

TEST(dovPostProcessingComponentA, AModelCoarserThanTheBudgetKeepsItsOwnSpacing) {
  // A coarse impression below the shell's facet budget: a spacing shrunk
  // towards the budget left one facet of it.
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 3);
  ASSERT_LT(sphere.Vertices.Count, 10000);
  TSysModel out;
  TdovPostProcessingComponentA p;
  p.IModel = &sphere;
  p.OModel = &out;
  p.OffsetValue = 1.0f;
  p.ReduceVaule = 10000;
  EXPECT_GE(p.Execute(), 0) << p.MessageText;
  EXPECT_GT(out.Facets.Count, sphere.Facets.Count / 2);
  out.BuildVertexFacetLinks(true);
  out.FindBoundaries();
  EXPECT_EQ(out.Boundaries.Count, 0) << "the offset shell is closed";
  out.Boundaries.Clear();
}

TEST(dovPostProcessingComponentA, WithoutAnInputItFailsAndWithoutAnOutputItMakesOne) {
  TdovPostProcessingComponentA p;
  EXPECT_EQ(p.Execute(), -1);
  EXPECT_EQ(p.MessageText, "IModel must be supplied");
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 2);
  p.IModel = &sphere;
  p.ReduceVaule = 0;
  p.OffsetValue = 1.0f;
  EXPECT_EQ(p.Execute(), 0) << p.MessageText;
  ASSERT_NE(p.OModel, nullptr);
  EXPECT_GT(p.OModel->Facets.Count, 0);
  // A failing offset ends the run with its result and text.
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  p.IModel = &cloud;
  EXPECT_EQ(p.Execute(), -1);
  EXPECT_EQ(p.MessageText, "All vertices offsetted are to close to or to far away from the surface.");
  EXPECT_EQ(p.TriangulationDirections.size(), 0u);
}

TEST(voTemplateOffsetComponentA, SettersStoreTheirDefaultsForValuesOfZeroOrLess) {
  TvoTemplateOffsetComponentA c;
  EXPECT_EQ(c.GetReduceFacets(), 10000);
  EXPECT_FLOAT_EQ(c.GetReductionRadius(), 0.3f);
  EXPECT_FLOAT_EQ(c.GetPostSmoothingAccuracy(), 0.02f);
  c.SetReduceFacets(0);
  c.SetReductionRadius(-1);
  c.SetPostSmoothingAccuracy(0);
  EXPECT_EQ(c.GetReduceFacets(), 10000);
  EXPECT_FLOAT_EQ(c.GetReductionRadius(), 0.5f);
  EXPECT_FLOAT_EQ(c.GetPostSmoothingAccuracy(), 0.02f);
  c.SetReduceFacets(500);
  c.SetReductionRadius(0.7f);
  c.SetPostSmoothingAccuracy(0.05f);
  EXPECT_EQ(c.GetReduceFacets(), 500);
  EXPECT_FLOAT_EQ(c.GetReductionRadius(), 0.7f);
  EXPECT_FLOAT_EQ(c.GetPostSmoothingAccuracy(), 0.05f);
}

TEST(voTemplateOffsetComponentA, AZeroValueOffsetsBySmallAmountAndWithoutReduceTheRadiusIsTheSpacing) {
  // Scalar values of 0 are taken as 0.001: the result hugs the input.
  TSysModel sphere, out;
  offsetfix::MakeSphere10(sphere, 3);
  TvoTemplateOffsetComponentA c;
  c.IModel = &sphere;
  c.OModel = &out;
  c.Reduce = false;
  c.SetReductionRadius(0.8f);
  c.PostSmoothing = false;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_FLOAT_EQ(c.Spacing, 0.8f);
  EXPECT_FALSE(c.ReducedToBudget);
  offsetfix::TSurfaceDistance distance(sphere);
  for (TSysVertex* v : out.Vertices) EXPECT_NEAR(distance(v->Position()), 0.001f, 0.002f);
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

TEST(voTemplateOffsetComponentA, WithoutAnInputTheOutputIsOffsetInPlaceAndReducedTowardsTheBudget) {
  TSysModel reference;
  offsetfix::MakeSphere10(reference, 3);
  for (TSysVertex* v : reference.Vertices) v->Value = 0.5f;
  int32_t facets[2] = {};
  for (int32_t budget : {5000, 800}) {
    SCOPED_TRACE(budget);
    TSysModel sphere;
    sphere.Assign(reference);
    TvoTemplateOffsetComponentA c;
    c.OModel = &sphere;
    c.PostSmoothing = false;
    c.SetReduceFacets(budget);
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(c.ReducedToBudget, budget == 800);
    facets[budget == 800] = sphere.Facets.Count;
    offsetfix::TSurfaceDistance distance(reference);
    // The offset points lie within 0.4975 to 0.525; the decimation guards
    // the centroids of the facets it changes (0.02), its vertices a little
    // less.
    for (TSysVertex* v : sphere.Vertices) EXPECT_NEAR(distance(v->Position()), 0.5f, 0.08f);
  }
  // The decimation's distance guard may stop it above the budget.
  EXPECT_LT(facets[1], facets[0]);
}

TEST(voTemplateOffsetComponentA, FailuresGiveTheirStates) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TvoTemplateOffsetComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "output model is nil");

  // A template value out of range would send its vertex to infinity.
  for (float bad : {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    TSysModel sphere, out;
    offsetfix::MakeSphere10(sphere, 2);
    for (TSysVertex* v : sphere.Vertices) v->Value = 0.5f;
    sphere.Vertices.First->Value = bad;
    TvoTemplateOffsetComponentA c;
    c.IModel = &sphere;
    c.OModel = &out;
    EXPECT_EQ(c.Execute(), -1);
    EXPECT_EQ(c.MessageText, "cannot offset surface");
    // The output still holds the copy of the input.
    EXPECT_EQ(out.Facets.Count, sphere.Facets.Count);
    for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  }
}
