// The refine-mesh feature as a tool: it reaches its target exactly from
// below and above, leaves the rim alone when asked, and keeps its stored
// settings through a rebuild and a stream round trip.

#include <gtest/gtest.h>

#include "editing/ORefineFeatureUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"

TEST(RefineFeature, ReachesTheTargetExactly) {
  TSysModel input;
  meshfix::MakeSphere(input, 2);
  const int n = input.Facets.Count;
  struct TCase {
    int target;
    const char* what;
  };
  // With n facets in the input, the three targets make the feature add facets, keep the count and
  // remove facets; each run starts from a fresh output and the same input.
  for (const TCase c : {TCase{2 * n, "twice the count"}, TCase{n, "the count itself"}, TCase{n / 2, "below"}}) {
    SCOPED_TRACE(c.what);
    TSysModel output;
    TORefineFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.TrianglesAfterCount = c.target;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(output.Facets.Count, c.target);
    const std::string r = meshopsfix::AdmeshReport(output);
    // An empty report skips the topology checks, so only the facet count is tested then.
    if (!r.empty()) {
      EXPECT_EQ(testsupport::AdmeshFigure(r, "Degenerate facets", true), 0) << r;
      EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
    }
  }
  // With no input model set and an output without facets, a rebuild still counts as succeeded.
  TSysModel empty;
  TORefineFeature f;
  f.SetOutputModel(&empty);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
}

TEST(RefineFeature, OnlyNonBoundaryFacetsKeepsTheRimAndTheStoredSetting) {
  for (const bool onlySelected : {false, true}) {
    SCOPED_TRACE(onlySelected);
    TSysModel input, output;
    meshopsfix::MakeBumpyCap(input, 2);
    // Everything selected, so that the user's own selection limits nothing.
    for (TSysFacet* facet : input.Facets) facet->Flags |= 1;
    // Taken before the rebuild and compared for equality afterwards, so a rim vertex that moves,
    // vanishes or is added by a split fails the test.
    const auto rim = meshopsfix::RimPositions(input);
    TORefineFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.TrianglesAfterCount = 3 * input.Facets.Count;
    f.OnlyNonBoundaryFacets = true;
    f.OnlySelected = onlySelected;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(output.Facets.Count, f.TrianglesAfterCount);
    EXPECT_EQ(meshopsfix::RimPositions(output), rim);
    EXPECT_EQ(f.OnlySelected, onlySelected);
    // Bit 0 marks a selected facet; every input facet carried it, yet none in the output may.
    for (TSysFacet* facet : output.Facets) EXPECT_EQ(facet->Flags & 1, 0u);
  }
}

TEST(RefineFeature, StreamBlockAndEstimate) {
  TORefineFeature out;
  out.TrianglesAfterCount = 777;
  out.PercentageOfOriginal = 150;
  out.OnlyNonBoundaryFacets = true;
  out.bTrianglesAfter = true;
  out.MaxEdgeAngle = 45;
  TMemoryStream stream;
  out.SaveToStream(stream);
  TORefineFeature in;
  // Saving leaves the position at the end, so loading needs the rewind.
  stream.SetPosition(0);
  in.LoadFromStream(stream);
  // Loading must consume exactly what saving wrote, or data following the block in a stream would
  // be read out of step.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(in.TrianglesAfterCount, 777);
  EXPECT_EQ(in.PercentageOfOriginal, 150);
  EXPECT_TRUE(in.OnlyNonBoundaryFacets);
  EXPECT_TRUE(in.bTrianglesAfter);
  EXPECT_FLOAT_EQ(in.MaxEdgeAngle, 45);
  int32_t expected = 0;
  // For 100 facets and a target of 777 the cost is 100 * (100 - 777) = -67700, negative because
  // the mesh grows.
  EXPECT_FLOAT_EQ(in.EstimateCost(100, expected), 100.0f * (100 - 777));
  EXPECT_EQ(expected, 777);
  in.bTrianglesAfter = false;
  in.EstimateCost(100, expected);
  // With bTrianglesAfter off the percentage decides: 150 % of 100 facets is 150, and the stored
  // 777 is ignored.
  EXPECT_EQ(expected, 150);
}
