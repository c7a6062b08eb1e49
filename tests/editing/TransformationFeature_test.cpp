// The transformation and scale features as tools: the angles, the matrix,
// mirroring by negative scale factors, the preview and the stream blocks.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editing/OTransformationFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"

namespace {

// Open3D's orientability verdict: 1, 0, or -1 without Open3D.
int TransformationFeatureOpen3dOrientable(TSysModel& m) {
  if (!meshopsfix::HaveOpen3d()) return -1;
  TTempDir dir;
  const std::string obj = dir.File("mesh.obj"), script = dir.File("check.py");
  meshopsfix::WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print(int(m.is_orientable()))\n";
  // The path arguments stand in single quotes, so a temporary path with spaces reaches the script
  // whole.
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  int v = -1;
  // An empty answer leaves v at -1, which the caller treats as "no verdict" and skips. Text that
  // is not a number makes the extraction store 0, so the caller's check fails.
  answer >> v;
  return v;
}

}  // namespace

// A right-handed quarter turn about X takes +Y to +Z. Setting one angle afterwards must leave the
// other two as they read before, although all three are taken from the same matrix.
TEST(TransformationFeature, AnglesTurnAboutFixedAxesAndDecompose) {
  TOTransformationFeature f;
  f.SetRotX(90);
  const TVector3f q = PointTransform4x4f(TVector3f{0, 1, 0}, f.GetMatrix());
  EXPECT_NEAR(q[0], 0, 1e-6);
  EXPECT_NEAR(q[1], 0, 1e-6);
  EXPECT_NEAR(q[2], 1, 1e-6);
  f.SetRotZ(30);
  EXPECT_NEAR(f.GetRotX(), 90, 1e-3);
  EXPECT_NEAR(f.GetRotY(), 0, 1e-3);
  EXPECT_NEAR(f.GetRotZ(), 30, 1e-3);
  // Rz * Ry * Rx: about X first, then Y, then Z.
  f.SetRotationAngles(90, 90, 0);
  // Traced: the X turn takes (0,1,0) to (0,0,1), the Y turn takes that to (1,0,0), and Z adds
  // nothing. With Y first the point would stay on its axis and then end at (0,0,1), so this point
  // tells the two orders apart.
  const TVector3f r = PointTransform4x4f(TVector3f{0, 1, 0}, f.GetMatrix());
  EXPECT_NEAR(r[0], 1, 1e-5);
  EXPECT_NEAR(r[1], 0, 1e-5);
  EXPECT_NEAR(r[2], 0, 1e-5);
}

TEST(TransformationFeature, SetMatrixKeepsPlacementAndResetsScale) {
  TOTransformationFeature source;
  source.SetRotationAngles(10, 20, 30);
  source.SetTransX(5);
  source.SetTransZ(-2);
  TOScaleFeature scale;
  // The factors are set away from 1 first, as a reset could not be seen otherwise. The three
  // source angles differ, so swapped axes would show too.
  scale.SetScaleX(2);
  scale.SetScaleY(3);
  scale.SetMatrix(source.GetMatrix());
  EXPECT_FLOAT_EQ(scale.GetScaleX(), 1);
  EXPECT_FLOAT_EQ(scale.GetScaleY(), 1);
  EXPECT_FLOAT_EQ(scale.GetScaleZ(), 1);
  EXPECT_NEAR(scale.GetRotX(), 10, 1e-3);
  EXPECT_NEAR(scale.GetRotY(), 20, 1e-3);
  EXPECT_NEAR(scale.GetRotZ(), 30, 1e-3);
  EXPECT_FLOAT_EQ(scale.GetTransX(), 5);
  EXPECT_FLOAT_EQ(scale.GetTransZ(), -2);
}

TEST(TransformationFeature, NegativeScalesMirrorWithOutwardFacets) {
  struct TCase {
    float sx, sy, sz;
  };
  // The products of the factors are -1, 1 and 1: a true mirroring, which reverses the winding of
  // the facets; two mirrorings that amount to a half turn about Z; and a stretch that keeps the
  // volume.
  for (const TCase c : {TCase{-1, 1, 1}, TCase{-1, -1, 1}, TCase{2, 1, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << c.sx << " " << c.sy << " " << c.sz);
    TSysModel input, output;
    meshfix::MakeSphere(input, 2);
    // Off the origin, the scaling also has to move the sphere: its middle in X goes from 3 to -3,
    // -3 and 6. The positions change directly, so the normals are recalculated after the loop.
    for (TSysVertex* v : input.Vertices) v->SetPosition(TVector3f{v->X + 3, v->Y + 1, v->Z});
    input.RecalcNormals(nullptr, true, true);
    TOScaleFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.SetScaleX(c.sx);
    f.SetScaleY(c.sy);
    f.SetScaleZ(c.sz);
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    ASSERT_EQ(output.Facets.Count, input.Facets.Count);
    float minX, maxX, minY, maxY, minZ, maxZ;
    output.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
    EXPECT_NEAR((minX + maxX) / 2, 3 * c.sx, 1e-3);
    // The volume carries a sign, so a mirrored sphere with unreversed facets would come out
    // negative here.
    EXPECT_GT(solidfix::Volume(output), 0) << "facets face inward";
    EXPECT_NEAR(solidfix::Volume(output), solidfix::Volume(input) * std::abs(c.sx * c.sy * c.sz), 1e-3);
    const int orientable = TransformationFeatureOpen3dOrientable(output);
    if (orientable >= 0) {
      EXPECT_EQ(orientable, 1);
    }
  }
}

TEST(TransformationFeature, PreviewMapsOnlyMatchingVertexLists) {
  TSysModel input, output, other;
  meshfix::MakeSphere(input, 1);
  output.Assign(input);
  meshfix::MakeSphere(other, 2);
  TOTransformationFeature f;
  f.SetTransY(4);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.PreviewTransform();
  auto in = input.Vertices.begin();
  // The output is a copy of the input, so the two vertex lists pair off by position and can be
  // walked in step.
  for (TSysVertex* v : output.Vertices) {
    EXPECT_FLOAT_EQ(v->Y, (*in)->Y + 4);
    ++in;
  }
  f.SetOutputModel(&other);
  // The second sphere has a list that does not match the input's. A copy taken before the preview
  // shows that no vertex of it moved.
  TSysModel before;
  before.Assign(other);
  f.PreviewTransform();
  auto b = before.Vertices.begin();
  for (TSysVertex* v : other.Vertices) {
    EXPECT_FLOAT_EQ(v->Y, (*b)->Y);
    ++b;
  }
}

TEST(TransformationFeature, StreamBlocksRoundTrip) {
  TOScaleFeature out;
  out.SetRotationAngles(15, -25, 35);
  out.SetTransY(7.5f);
  out.SetScaleX(-1);
  out.SetScaleZ(2.5f);
  TMemoryStream stream;
  out.SaveToStream(stream);
  // Two version-1 blocks, each with all nine properties.
  stream.SetPosition(0);
  uint8_t head[4];
  stream.ReadBuffer(head, 4);
  // Both header fields are 16-bit, low byte first: the block's length, then its version. A stream
  // of twice the first length leaves room for two equal blocks and nothing more.
  const int first = head[0] | (head[1] << 8);
  EXPECT_EQ(head[2] | (head[3] << 8), 1);
  EXPECT_EQ(stream.GetSize(), 2 * first);
  TOScaleFeature in;
  // Reading the header moved the position to 4, so the stream is rewound before loading.
  stream.SetPosition(0);
  in.LoadFromStream(stream);
  // Loading must stop exactly at the end of what was saved, or data that follows in the same
  // stream would be read from the wrong place.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_NEAR(in.GetRotX(), 15, 1e-3);
  EXPECT_NEAR(in.GetRotY(), -25, 1e-3);
  EXPECT_NEAR(in.GetRotZ(), 35, 1e-3);
  EXPECT_FLOAT_EQ(in.GetTransY(), 7.5f);
  EXPECT_FLOAT_EQ(in.GetScaleX(), -1);
  EXPECT_FLOAT_EQ(in.GetScaleZ(), 2.5f);

  // The feature without scale factors must also read back exactly what it wrote.
  TOTransformationFeature plain;
  plain.SetTransZ(3);
  TMemoryStream one;
  plain.SaveToStream(one);
  TOTransformationFeature back;
  one.SetPosition(0);
  back.LoadFromStream(one);
  EXPECT_FLOAT_EQ(back.GetTransZ(), 3);
  EXPECT_EQ(one.GetPosition(), one.GetSize());
}
