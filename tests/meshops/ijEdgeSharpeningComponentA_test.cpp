// Edge sharpening as an inward offset, and the edge-fillet preparation.

#include "meshops/ijEdgeSharpeningComponentA.h"

#include <gtest/gtest.h>

#include <cmath>

#include "HoleFixtures.h"
#include "SliverFixtures.h"
#include "meshops/ijOffsetSurfaceComponentA.h"
#include "meshops/ivEdgeFilletComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "platform/Gauge.h"

namespace {

// Runs the same sphere through the sharpening and through the plain offset with the opposite sign,
// and wants identical snapshots. The default radius is read before the test overwrites it.
TEST(ijEdgeSharpeningComponentA, ARadiusOfHalfAMillimetreOffsetsByMinusHalf) {
  TSysModel in, out, reference;
  holefix::MakeRoundSphere(in, 3, 10.0f);
  TijEdgeSharpeningComponentA c;
  EXPECT_EQ(c.Radius, -0.5f);
  c.Radius = 0.5f;
  c.IModel = &in;
  c.OModel = &out;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  TijOffsetSurfaceComponentA o;
  o.IModel = &in;
  o.OModel = &reference;
  o.Offset = -0.5f;
  ASSERT_EQ(o.Execute(), 0);
  EXPECT_EQ(sliverfix::Snapshot(out), sliverfix::Snapshot(reference));
  ASSERT_GT(out.Vertices.Count, 100);
  // Equal snapshots would not show which way both surfaces went, so the distance from the origin
  // is checked too: 10 - 0.5 = 9.5 is inward.
  for (TSysVertex* v : out.Vertices) EXPECT_NEAR(VectorLength3f(v->Position()), 9.5f, 0.05f);
}

TEST(ijEdgeSharpeningComponentA, WithoutAnOutputModelTheRunFails) {
  TijEdgeSharpeningComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
}

TEST(ivEdgeFilletComponentA, PreparesTheModelInPlace) {
  TivEdgeFilletComponentA c;
  EXPECT_FLOAT_EQ(c.CornerAngle, static_cast<float>(M_PI / 4));
  EXPECT_FLOAT_EQ(c.CornerCosine, std::sqrt(0.5f));
  EXPECT_EQ(c.FlagByte, 1);
  EXPECT_TRUE(c.CanExecute());

  TSysModel m, other;
  smoothfix::MakeCube(m);
  // The input is a single facet while the output is a cube of 12, so the count of 12 after the run
  // shows that the input was not copied over the output.
  other.AddFacet(other.AddVertex({0, 0, 0}), other.AddVertex({1, 0, 0}), other.AddVertex({0, 1, 0}));
  for (TSysFacet* f : m.Facets) {
    f->Flags = 0xFF;
    f->Normal = {0, 0, 0};
  }
  TGauge gauge;
  c.ProgressGauge = &gauge;
  c.ProgressEnd = 60;
  c.IModel = &other;
  c.OModel = &m;
  ASSERT_EQ(c.Execute(), 0);
  EXPECT_EQ(c.ResultCode, 0);
  EXPECT_EQ(m.Facets.Count, 12);
  EXPECT_TRUE(m.LinksBuilt);
  EXPECT_EQ(gauge.GetProgress(), 60);
  for (TSysFacet* f : m.Facets) {
    // 62 is 0xFF with the bits 1, 64 and 128 cleared (255 - 193), so the run leaves the other five
    // flag bits as they were.
    EXPECT_EQ(f->Flags, 62u);
    EXPECT_NEAR(VectorLength3f(f->Normal), 1.0f, 1e-6f);
  }
  for (TSysVertex* v : m.Vertices) EXPECT_GT(FacetCountOf(v), 0);

  TivEdgeFilletComponentA none;
  none.ProgressGauge = &gauge;
  gauge.SetProgress(0);
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.ResultCode, 1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
  EXPECT_EQ(gauge.GetProgress(), 100);
}

}  // namespace
