// The relaxed offset surface: a sphere's offset keeps the tolerance, a
// vertex moved to the wrong side of another part goes first, a surface of 4
// vertices is never shrunk, the edge class keeps the edges' lengths current,
// and two runs on two threads give the result of one.

#include "meshops/ijOffsetSurfaceComponentA.h"

#include <gtest/gtest.h>

#include <thread>

#include "OffsetFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

int32_t RunRelaxed(TSysModel& input, TSysModel& out, float offset, bool refine = false) {
  TijOffsetSurfaceComponentA c;
  c.IModel = &input;
  c.OModel = &out;
  c.Offset = offset;
  c.RefineAndRelax = refine;
  const int32_t r = c.Execute();
  EXPECT_EQ(c.MessageText, "");
  return r;
}

}  // namespace

TEST(ijOffsetSurfaceComponentA, ASpheresOffsetKeepsTheToleranceBothWays) {
  for (float o : {1.0f, -1.0f}) {
    SCOPED_TRACE(o);
    TSysModel sphere, out;
    offsetfix::MakeSphere10(sphere, 3);
    ASSERT_EQ(RunRelaxed(sphere, out, o), 0);
    ASSERT_GT(out.Vertices.Count, 100);
    offsetfix::TSurfaceDistance distance(sphere);
    for (TSysVertex* v : out.Vertices) EXPECT_NEAR(distance(v->Position()), o, 0.0101f);
    EXPECT_TRUE(IsModelClosed(&out));
  }
}

TEST(ijOffsetSurfaceComponentA, RefineAndRelaxStaysClosedAndNearTheOffset) {
  TSysModel sphere, out;
  offsetfix::MakeSphere10(sphere, 3);
  ASSERT_EQ(RunRelaxed(sphere, out, 0.5f, /*refine=*/true), 0);
  EXPECT_TRUE(IsModelClosed(&out));
  offsetfix::TSurfaceDistance distance(sphere);
  // Refinement and decimation move the vertices off the relaxed places by
  // about the sphere's sagitta at the final edge length.
  for (TSysVertex* v : out.Vertices) EXPECT_NEAR(distance(v->Position()), 0.5f, 0.1f);
}

TEST(ijOffsetSurfaceComponentA, ASurfaceOfFourVerticesIsNeverShrunk) {
  // A tetrahedron offset inward far beyond its inscribed sphere: every
  // vertex is on the wrong side, but 4 stay.
  TSysModel tetra, out;
  meshfix::MakeTetrahedron(tetra);
  tetra.RecalcNormals(nullptr, true, false);
  ASSERT_EQ(RunRelaxed(tetra, out, -5.0f), 0);
  EXPECT_EQ(out.Vertices.Count, 4);
  EXPECT_EQ(out.Facets.Count, 4);
}

TEST(ijOffsetSurfaceComponentA, VerticesOnTheWrongSideOfAThinPlateGo) {
  // A plate 0.4 thick offset inward by 1: moved vertices end outside the
  // opposite face (the wrong sign), so they are removed.
  TSysModel plate, out;
  offsetfix::MakeGridCube(plate, 6, 5.0f);
  for (TSysVertex* v : plate.Vertices) v->Z *= 0.04f;
  plate.RecalcNormals(nullptr, true, false);
  ASSERT_EQ(RunRelaxed(plate, out, -1.0f), 0);
  EXPECT_LE(out.Vertices.Count, 8);
  EXPECT_GE(out.Vertices.Count, 4);
}

TEST(ijOffsetSurfaceComponentA, TwoRunsOnTwoThreadsGiveTheResultOfOne) {
  TSysModel a, b, alone, outA, outB, outAlone;
  offsetfix::MakeBumpyTorus(a, 48, 16);
  offsetfix::MakeBumpyTorus(b, 48, 16);
  offsetfix::MakeBumpyTorus(alone, 48, 16);
  ASSERT_EQ(RunRelaxed(alone, outAlone, 0.5f), 0);
  std::thread t1([&] { RunRelaxed(a, outA, 0.5f); });
  std::thread t2([&] { RunRelaxed(b, outB, 0.5f); });
  t1.join();
  t2.join();
  ASSERT_EQ(outA.Vertices.Count, outAlone.Vertices.Count);
  ASSERT_EQ(outB.Vertices.Count, outAlone.Vertices.Count);
  TSysVertex* p = outA.Vertices.First;
  TSysVertex* q = outB.Vertices.First;
  for (TSysVertex* v : outAlone.Vertices) {
    EXPECT_EQ(p->X, v->X);
    EXPECT_EQ(q->Z, v->Z);
    p = outA.Vertices.NextOf(p);
    q = outB.Vertices.NextOf(q);
  }
}

TEST(ijOffsetSurfaceComponentA, TheEdgeClassFollowsAMovedVertex) {
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.SetEdgeClass(SysEdgeClassOf<TijEdgeOffset>());
  m.BuildEdgeList();
  TSysVertex* v = m.Vertices.First;
  m.MoveVertex(v, VectorAdd3f(v->Position(), {3, 0, 0}));
  for (TSysEdge* e : EdgesOf(v)) {
    auto* oe = dynamic_cast<TijEdgeOffset*>(e);
    ASSERT_NE(oe, nullptr);
    EXPECT_FLOAT_EQ(oe->Length, VectorDistance3f(e->Vertex[0]->Position(), e->Vertex[1]->Position()));
  }
}

TEST(ijOffsetSurfaceComponentA, NoOutputModelFailsAndSurfacesWithoutFacetsPassThrough) {
  TijOffsetSurfaceComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  // Nothing to offset: an empty model stays empty, a point cloud loses the
  // points that belong to no facet.
  TSysModel empty, cloud;
  cloud.AddVertex({0, 0, 0});
  cloud.AddVertex({1, 0, 0});
  for (TSysModel* m : {&empty, &cloud}) {
    c.OModel = m;
    c.Offset = 1.0f;
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    EXPECT_EQ(m->Facets.Count, 0);
    EXPECT_EQ(m->Vertices.Count, 0);
  }
}
