#include "meshops/ijMeshOptimizationComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "meshops/SmoothFixtures.h"
#include "model/core/SysMeshWalk.h"
#include "platform/Gauge.h"

namespace {

// The plane z = 0 as a signed distance, with the direction towards it.
class TFlat : public TkuImplicitFuncBase {
 public:
  double Value(const TVector3f& p) override { return p.Z; }
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override {
    value = p.Z;
    gradient = {0, 0, -1};
  }
};

// A 10 x 10 grid with a bump in its middle; the facets inside the border
// ring of squares are selected when Select.
std::vector<TSysVertex*> MakeBumpyGrid(TSysModel& m, bool select) {
  std::vector<TSysVertex*> v = smoothfix::MakeGrid(m, 10);
  for (TSysVertex* p : v) p->Z = static_cast<float>(std::exp(-((p->X - 5) * (p->X - 5) + (p->Y - 5) * (p->Y - 5)) / 4));
  if (select)
    for (TSysFacet* f : m.Facets) {
      bool inner = true;
      for (TSysVertex* c : f->Vertex) inner = inner && c->X > 0.5f && c->X < 9.5f && c->Y > 0.5f && c->Y < 9.5f;
      if (inner) f->Flags |= 1;
    }
  return v;
}

}  // namespace

// A free vertex whose neighbours are all fixed goes to their mean in one
// solve; the second finds nothing to move. The tags hold the numbering.
TEST(MeshOptimization, LoneFreeVertexGoesToTheMeanOfItsNeighbours) {
  TSysModel m;
  std::vector<TSysVertex*> v = smoothfix::MakeGrid(m, 4);
  TSysVertex* centre = v[2 * 5 + 2];
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : FacetsOf(centre)) f->Flags |= 1;
  centre->SetPosition({2.3f, 1.8f, 0.7f});
  TijMeshOptimizationComponentA c;
  c.OModel = &m;
  c.SpringConstant = 1;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_NEAR(centre->X, 2, 1e-4);
  EXPECT_NEAR(centre->Y, 2, 1e-4);
  EXPECT_NEAR(centre->Z, 0, 1e-4);
  EXPECT_EQ(centre->Tag, 0);
  EXPECT_EQ(v[0]->Tag, -1);
  EXPECT_EQ(centre->Flags & 1, 1u);

  // No springs and no reference: nothing moves.
  centre->SetPosition({2.3f, 1.8f, 0.7f});
  c.SpringConstant = 0;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(centre->X, 2.3f);
  EXPECT_EQ(centre->Z, 0.7f);
}

// A bumpy patch relaxed onto a flat reference ends in the plane, the rim of
// fixed vertices where it was; with the bending terms on a partial selection
// too (their fixed corners are known values), and with a gauge that ends at
// its end value even for an iteration limit of 0.
TEST(MeshOptimization, BumpyPatchRelaxesOntoAFlatSurface) {
  TFlat flat;
  for (bool flatten : {false, true}) {
    SCOPED_TRACE(flatten ? "flatten" : "springs");
    TSysModel m;
    MakeBumpyGrid(m, /*select=*/true);
    TijMeshOptimizationComponentA c;
    c.OModel = &m;
    c.RefModel = &flat;
    c.SpringConstant = 0.2f;
    c.MaxIter = 60;
    c.Flatten = flatten;
    c.KeepTriangleSize = flatten;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    for (TSysVertex* p : m.Vertices) {
      if (p->Tag >= 0)
        EXPECT_NEAR(p->Z, 0, 0.01) << p->X << " " << p->Y;
      else
        EXPECT_EQ(p->X, std::nearbyint(p->X)) << "fixed vertices stay";
    }
  }
  TSysModel m;
  MakeBumpyGrid(m, /*select=*/true);
  TGauge gauge;
  TijMeshOptimizationComponentA c;
  c.OModel = &m;
  c.RefModel = &flat;
  c.MaxIter = 0;
  c.Gauge = &gauge;
  c.GaugeStartVal = 10;
  c.GaugeEndVal = 40;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(gauge.GetProgress(), 40);
}

// With nothing selected the whole model is optimised and left unselected;
// the colours by stretch are written.
TEST(MeshOptimization, NothingSelectedOptimisesAllAndLeavesNothingSelected) {
  TFlat flat;
  TSysModel m;
  MakeBumpyGrid(m, /*select=*/false);
  TijMeshOptimizationComponentA c;
  c.OModel = &m;
  c.RefModel = &flat;
  c.SpringConstant = 0.05f;
  c.StepLength = 1;
  c.MaxIter = 20;
  c.KeepTriangleSize = true;
  c.ColorVertices = true;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  int32_t tag = 0;
  bool coloured = false;
  for (TSysVertex* p : m.Vertices) {
    EXPECT_NEAR(p->Z, 0, 0.01);
    EXPECT_EQ(p->Tag, tag++);
    EXPECT_EQ(p->Flags & 1, 0u);
    coloured = coloured || p->VertexColor != 0;
  }
  EXPECT_TRUE(coloured);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 1, 0u);

  TijMeshOptimizationComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "OModel = nil");
}
