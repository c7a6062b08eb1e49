/*
 * Runs the one-call wrappers for selection growth, decimation and smoothing on generated spheres.
 * The wrapper cases share one input and write to a fresh output each, so a call that changed its
 * input would upset the later ones.
 */
#include "meshops/ComponentWrapperUnit.h"

#include <gtest/gtest.h>

#include "SmoothFixtures.h"
#include "model/core/MeshFixtures.h"
#include "platform/MessageSink.h"

namespace {

int CountSelected(TSysModel& m) {
  int n = 0;
  for (TSysFacet* f : m.Facets) n += (f->Flags & vfSelected) != 0;
  return n;
}

TEST(ComponentWrapperUnit, ExtendFacetSelectionGrowsByRings) {
  int counts[3];
  for (int rings = 0; rings < 3; ++rings) {
    TSysModel m;
    smoothfix::MakeNoisySphere(m, 2, 5, 0.0f);
    m.Facets.First->Flags |= vfSelected;
    ExtendFacetSelection(&m, rings);
    counts[rings] = CountSelected(m);
  }
  EXPECT_EQ(counts[0], 1);
  // The seed and its three edge neighbours already make 4, so this bound holds whether a ring
  // spreads over edges or over vertices.
  EXPECT_GT(counts[1], 3);
  EXPECT_GT(counts[2], counts[1]);
  ExtendFacetSelection(nullptr, 2);
}

TEST(ComponentWrapperUnit, WrappersPassTheirSettingsAndResults) {
  TSysModel input;
  smoothfix::MakeNoisySphere(input, 3, 5, 0.03f);
  const int32_t n = input.Facets.Count;
  {
    TSysModel out;
    EXPECT_EQ(DecimateModel(&input, &out, nullptr, false, dtPercentage, 25), 0);
    // The percentage is the share kept: of 1000 facets, 250 must remain, give or take 20.
    EXPECT_NEAR(out.Facets.Count, n / 4.0, n / 50.0);
  }
  {
    TSysModel out;
    EXPECT_EQ(FastDecimateModel(&input, &out, nullptr, false, n / 2, 1000000, 0), 0);
    EXPECT_LE(out.Facets.Count, n / 2 + 2);
  }
  {
    TSysModel out;
    EXPECT_EQ(SmoothModel(&input, &out, nullptr, false, 4, wUniform), 0);
    EXPECT_EQ(out.Vertices.Count, input.Vertices.Count);
    EXPECT_NE(out.Vertices.First->X, input.Vertices.First->X);
    TRecordingMessageSink sink;
    TScopedMessageSink installed(sink);
    EXPECT_EQ(SmoothModel(&input, nullptr, nullptr, false, 4, wUniform), -1);
  }
  EXPECT_EQ(input.Facets.Count, n) << "inputs stay as they were";
}

}  // namespace
