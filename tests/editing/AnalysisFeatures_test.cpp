// The curvature and edge-mark features as tools: one colour band on a
// sphere, the automatic radius written back, a point cloud passed on
// uncoloured; the cube's edge vertices selected with the selection that was
// there kept; and the edge mark's stream block.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "editing/OCurvatureFeatureUnit.h"
#include "editing/OEdgeMarkFeatureUnit.h"
#include "geometry/CreaseFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"

namespace {

// The colour of the scale's concave end.
constexpr uint32_t kScaleEnd = 0x5F003F;

}  // namespace

TEST(CurvatureFeature, ASphereIsOneColourBandAndTheAutomaticRadiusIsAFifteenthOfTheDiagonal) {
  TSysModel input, output;
  meshfix::MakeSphere(input, 3);
  for (TSysVertex* v : input.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10));
  input.RecalcNormals(nullptr, true, true);
  TOCurvatureFeature f;
  EXPECT_FLOAT_EQ(f.Radius, 4.0f);
  EXPECT_TRUE(f.Auto);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  // The scale reaches the largest curvature found: the vertices with that
  // estimate (on an icosphere the twelve of five neighbours) sit at its
  // end, every other vertex in one band.
  std::map<uint32_t, int> colours;
  for (TSysVertex* v : output.Vertices) ++colours[v->VertexColor];
  EXPECT_EQ(colours.erase(kScaleEnd), 1u);
  ASSERT_EQ(colours.size(), 1u);
  EXPECT_EQ(colours.begin()->second, output.Vertices.Count - 12);
  EXPECT_EQ(output.ColorFlags, 4);
  float x0, x1, y0, y1, z0, z1;
  input.GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_NEAR(f.Radius, std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0)) / 15, 1e-4);
  // A radius given by hand stays.
  f.Auto = false;
  f.Radius = 3;
  f.Rebuild();
  EXPECT_FLOAT_EQ(f.Radius, 3);
}

TEST(CurvatureFeature, APointCloudPassesUncolouredAndNoOutputFails) {
  TSysModel cloud, output;
  for (int i = 0; i < 10; ++i) cloud.AddVertex({static_cast<float>(i), 0, 0});
  TOCurvatureFeature f;
  f.SetInputModel(&cloud);
  f.SetOutputModel(&output);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Vertices.Count, 10);
  EXPECT_EQ(output.ColorFlags, cloud.ColorFlags);
  TOCurvatureFeature none;
  none.Rebuild();
  EXPECT_FALSE(none.GetRebuildSucceeded());
}

TEST(EdgeMarkFeature, SelectsTheCubesEdgeVerticesAndKeepsASelection) {
  TSysModel input;
  creasefix::TLatticeCube cube(input, 12);
  // A vertex inside a side, selected before.
  TSysVertex* kept = cube.At(6, 6, 0);
  kept->Flags |= 1;
  struct TCase {
    int32_t length;
    int selected;
  };
  // Without a chain length every edge vertex and corner is marked; with a
  // chain of four steps each way at least those farther from the corners.
  for (const TCase c : {TCase{0, 12 * 11 + 8}, TCase{4, 12 * (11 - 2 * 4)}}) {
    SCOPED_TRACE(c.length);
    TSysModel output;
    TOEdgeMarkFeature f;
    EXPECT_FLOAT_EQ(f.EdgeValue, 0.05f);
    EXPECT_EQ(f.EdgeLength, 4);
    f.EdgeLength = c.length;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    auto in = input.Vertices.begin();
    int selected = 0;
    for (TSysVertex* v : output.Vertices) {
      const TSysVertex* source = *in;
      ++in;
      const bool edge = cube.Boundaries(source) >= 2, marked = (v->Flags & 2) != 0;
      // Near the corners a chain may or may not turn onto the next edge.
      if (c.length == 0 || cube.Boundaries(source) == 1 || cube.StepsToCorner(source) > c.length) {
        EXPECT_EQ(marked, edge) << v->X << " " << v->Y << " " << v->Z;
      } else {
        EXPECT_TRUE(!marked || edge);
      }
      EXPECT_EQ((v->Flags & 1) != 0, marked || source == kept) << v->X << " " << v->Y << " " << v->Z;
      selected += marked;
    }
    EXPECT_GE(selected, c.selected);
    if (c.length == 0) {
      EXPECT_EQ(selected, c.selected);
    }
  }
  // Above every crease nothing more is selected.
  TSysModel flat;
  TOEdgeMarkFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&flat);
  f.EdgeValue = 2;
  f.Rebuild();
  int stays = 0;
  for (TSysVertex* v : flat.Vertices) stays += (v->Flags & 1) != 0;
  EXPECT_EQ(stays, 1);
}

TEST(EdgeMarkFeature, TheBlockRoundTripsBothValuesWhateverItsVersion) {
  TOEdgeMarkFeature f;
  f.EdgeValue = 0.125f;
  f.EdgeLength = -7;
  TMemoryStream stream;
  f.SaveToStream(stream);
  // Length 14, version 1, the property block's two bytes and no record,
  // the single, the integer.
  const std::vector<uint8_t> b = stream.Bytes();
  stream.SetPosition(0);
  ASSERT_EQ(b.size(), 14u);
  EXPECT_EQ(b[0], 14);
  EXPECT_EQ(b[2], 1);
  EXPECT_EQ(b[4], 2);
  EXPECT_EQ(b[5], 0);
  TOEdgeMarkFeature g;
  g.LoadFromStream(stream);
  EXPECT_EQ(g.EdgeValue, 0.125f);
  EXPECT_EQ(g.EdgeLength, -7);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());

  // A later version with more data behind the two values.
  std::vector<uint8_t> later = b;
  later[0] = 18;
  later[2] = 7;
  later.insert(later.end(), {1, 2, 3, 4});
  later.insert(later.end(), {0xAA, 0xBB});
  TReadOnlyMemoryStream newer(later);
  TOEdgeMarkFeature h;
  h.LoadFromStream(newer);
  EXPECT_EQ(h.EdgeValue, 0.125f);
  EXPECT_EQ(h.EdgeLength, -7);
  EXPECT_EQ(newer.GetPosition(), 18);
  // A record without a block keeps the defaults.
  TMemoryStream empty;
  TOEdgeMarkFeature k;
  k.LoadFromStream(empty);
  EXPECT_FLOAT_EQ(k.EdgeValue, 0.05f);
  EXPECT_EQ(k.EdgeLength, 4);
}
