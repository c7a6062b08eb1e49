// Bottom plane detection: the rim plane of an open cap, repeated calls that
// agree, the shift onto the lowest rim vertex, and models without a rim.

#include "meshops/ecBottomPlaneUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/ErrorText.h"

namespace {

// A sphere of radius 10 without its facets above z = 2: a cup whose ragged
// rim lies about the plane z = 2, open upwards.
void MakeCup(TSysModel& m) {
  meshfix::MakeSphere(m, 3);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(VectorNormalize3f(v->Position()), 10));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z > 2 || f->Vertex[1]->Z > 2 || f->Vertex[2]->Z > 2) m.DeleteFacet(f, true);
  m.RecalcNormals(nullptr, true, true);
}

double SignedDistance(const TVector3f& p, const TVector3f& point, const TVector3f& n) {
  return double{VectorDot3f(VectorSub3f(p, point), n)};
}

TEST(BottomPlane, NoRimGivesNoPlane) {
  TSysModel closed;
  meshfix::MakeSphere(closed, 2);
  TVector3f p, n;
  TSysEdgeVertexPtrList* loop = nullptr;
  for (uint8_t type : {0, 1, 2}) EXPECT_FALSE(FindBottomPlane(closed, type, p, n, loop, 0.5f)) << int(type);
  EXPECT_EQ(loop, nullptr);
  EXPECT_FALSE(FindBottomPlaneWithOffset(closed, p, n, 1, 0.5f, true, -1));
  TSysModel cup;
  MakeCup(cup);
  EXPECT_FALSE(FindBottomPlane(cup, 2, p, n, loop, 0.5f));
  EXPECT_EQ(ErrorOf([&] { FindBottomPlane(cup, 3, p, n, loop, 0.5f); }), "Unknow bottom selction type");
}

TEST(BottomPlane, RimPlaneOfACupRepeats) {
  TSysModel cup;
  MakeCup(cup);
  for (uint8_t type : {0, 1}) {
    SCOPED_TRACE(int(type));
    TVector3f p, n, p2, n2;
    TSysEdgeVertexPtrList* loop = nullptr;
    ASSERT_TRUE(FindBottomPlane(cup, type, p, n, loop, 1.0f));
    ASSERT_NE(loop, nullptr);
    EXPECT_GT(std::fabs(n.Z), 0.99f);
    EXPECT_NEAR(p.Z, 1.5f, 0.6f);
    ASSERT_TRUE(FindBottomPlane(cup, type, p2, n2, loop, 1.0f));
    EXPECT_EQ(p.X, p2.X);
    EXPECT_EQ(p.Z, p2.Z);
    EXPECT_EQ(n.Z, n2.Z);
  }
}

TEST(BottomPlane, ShiftsOntoTheLowestRimVertex) {
  TSysModel cup;
  MakeCup(cup);
  TVector3f p0, n0;
  TSysEdgeVertexPtrList* loop = nullptr;
  ASSERT_TRUE(FindBottomPlane(cup, 1, p0, n0, loop, 1.0f));
  if (n0.Z < 0) n0 = VectorScale3f(n0, -1);
  struct TCase {
    const char* Name;
    bool ToLowest;
    float MaxShift;
  } cases[] = {{"to the lowest", true, -1}, {"limited", true, 0.01f}, {"offset only", false, -1}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TVector3f p, n;
    ASSERT_TRUE(FindBottomPlaneWithOffset(cup, p, n, 0.5, 1.0f, t.ToLowest, t.MaxShift));
    // Most of the cup lies below the plane.
    EXPECT_GT(n.Z, 0.99f);
    // Each search finds the boundaries again; the cup has one rim.
    ASSERT_EQ(cup.Boundaries.Count, 1);
    loop = cup.Boundaries.First;
    double lowest = 1e9;
    int red = 0;
    for (TSysVertex* v : *loop) {
      lowest = std::min(lowest, SignedDistance(v->Position(), p, n));
      red += v->VertexColor == 255 ? 1 : 0;
    }
    // The vertices that lowered the running minimum are red.
    EXPECT_EQ(red > 0, t.ToLowest);
    const double moved = SignedDistance(p, p0, n0);
    if (t.MaxShift == -1 && t.ToLowest) {
      EXPECT_NEAR(lowest, 0.5, 1e-4);
    } else if (t.MaxShift > 0) {
      EXPECT_NEAR(std::fabs(moved), 0.01, 1e-5);
    } else {
      EXPECT_NEAR(moved, -0.5, 1e-5);
    }
  }
}

}  // namespace
