// The debug drawings of the stepwise repair components, drawn off-screen
// and read back.

#include <gtest/gtest.h>

#include "meshops/wyOptimiseMeshComponentA.h"
#include "meshops/wyRemoveSliversComponentA.h"
#include "meshops/wySwapEdgeComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/drawing/wyOptimiseMeshComponentADraw.h"
#include "view/drawing/wyRemoveSliversComponentADraw.h"
#include "view/drawing/wySwapEdgeComponentADraw.h"

namespace {

// Yellow needs strong red and green with little blue, so the other colours sampled here fail: pure
// red has no green, white has too much blue, and a 128 grey stays under 150.
bool Yellowish(const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() < 100; }

TVector3f Along(const TVector3f& a, const TVector3f& b, float t) {
  return VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), t));
}

TEST(MeshStepDrawing, SwapEdgeShowsTheCurrentFacetsEdges) {
  TSysModel m;
  const TVector3f a{-3, -2, 0}, b{3, -2, 0}, c{0, 3, 0};
  m.AddFacet(m.AddVertex(a), m.AddVertex(b), m.AddVertex(c));
  TwySwapEdgeComponentA s;
  s.OModel = &m;
  s.PrepareLinks();
  s.Restart();
  TOffscreenDrawing d;
  // With lighting on, shading would change the drawn colours and the exact comparisons below would
  // no longer hold.
  glDisable(GL_LIGHTING);
  DrawState(s);
  d.Finish("swap-edge-state.png");
  // The edges are walked in the facet's corner order. Sampling the shaft at 0.4 and the head at
  // 0.9 also checks the direction, since a reversed arrow would carry its red head near the other
  // end.
  for (auto [from, to] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
    const TVector3f shaft = Along(from, to, 0.4f), head = Along(from, to, 0.9f);
    EXPECT_TRUE(Yellowish(d.At(shaft.X, shaft.Y))) << d.At(shaft.X, shaft.Y).name().toStdString();
    EXPECT_TRUE(NearColor(d.At(head.X, head.Y), 255, 0, 0)) << d.At(head.X, head.Y).name().toStdString();
  }
  // The origin lies inside the triangle, so white here means that the facet is outlined and not
  // filled.
  EXPECT_TRUE(NearColor(d.At(0, 0), 255, 255, 255));
  // Past the end of the pass nothing is drawn.
  while (s.Step() == 0) {
  }
  TOffscreenDrawing e;
  DrawState(s);
  e.Finish("swap-edge-done.png");
  // (0, -2) is the middle of the edge from a to b, which would be coloured if the last facet were
  // still shown.
  EXPECT_TRUE(NearColor(e.At(0, -2), 255, 255, 255));
}

TEST(MeshStepDrawing, RemoveSliversShowsTheVertexItsFacetAndTheNeighbour) {
  TSysModel m;
  const TVector3f v{-4, 0, 0}, w{4, 0, 0}, u{4, 0.4f, 0}, k{4, -0.8f, 0};
  TSysVertex *pv = m.AddVertex(v), *pw = m.AddVertex(w), *pu = m.AddVertex(u), *pk = m.AddVertex(k);
  m.AddFacet(pv, pw, pu);
  // The shared edge runs from w to v here and from v to w in the first facet, so both facets wind
  // the same way and are neighbours across it.
  m.AddFacet(pw, pv, pk);
  TwyRemoveSliversComponentA s;
  s.OModel = &m;
  s.TypeOfRemoval = 1;
  s.Prepare();
  {
    TOffscreenDrawing before;
    DrawState(s);
    before.Finish("remove-slivers-unstarted.png");
    // The origin is the middle of the shared edge, so it stays white only if nothing is drawn
    // between Prepare and StartIteration.
    EXPECT_TRUE(NearColor(before.At(0, 0), 255, 255, 255));
  }
  ASSERT_EQ(s.StartIteration(), 0);
  TOffscreenDrawing d;
  glDisable(GL_LIGHTING);
  DrawState(s);
  d.Finish("remove-slivers-state.png");
  EXPECT_TRUE(NearColor(d.At(v.X, v.Y), 0, 128, 0));
  // G's edge V-K with its blue head, F's edge U-V with a yellow shaft.
  const TVector3f gHead = Along(v, k, 0.95f), fShaft = Along(u, v, 0.4f);
  // The samples lie at (3.6, -0.76) for the head on V-K and (0.8, 0.24) for the shaft on U-V, each
  // on its own side of the shared edge.
  EXPECT_TRUE(NearColor(d.At(gHead.X, gHead.Y), 0, 0, 255)) << d.At(gHead.X, gHead.Y).name().toStdString();
  EXPECT_TRUE(Yellowish(d.At(fShaft.X, fShaft.Y))) << d.At(fShaft.X, fShaft.Y).name().toStdString();
}

TEST(MeshStepDrawing, OptimiseMeshShowsTheSplitItWouldMake) {
  TSysModel m;
  // v, v1 and v2 form a needle 8 long and 0.8 wide; x and y are the far corners of the neighbours
  // over its two long sides.
  const TVector3f v{-4, 0, 0}, v1{4, -0.4f, 0}, v2{4, 0.4f, 0}, x{0, 4, 0}, y{0, -4, 0};
  TSysVertex *pv = m.AddVertex(v), *p1 = m.AddVertex(v1), *p2 = m.AddVertex(v2), *px = m.AddVertex(x),
             *py = m.AddVertex(y);
  m.AddFacet(pv, p1, p2);
  m.AddFacet(pv, p2, px);
  m.AddFacet(p1, pv, py);
  TwyOptimiseMeshComponentA s;
  s.OModel = &m;
  s.Prepare();
  s.Restart();
  TOffscreenDrawing d;
  glDisable(GL_LIGHTING);
  DrawState(s);
  d.Finish("optimise-mesh-state.png");
  // Drawing is only a preview: the split must not have been carried out on the mesh.
  EXPECT_EQ(m.Facets.Count, 3);
  const TVector3f p = s.PreviewPoint();
  // A preview point at or near zero is ruled out before p serves as a sampling position.
  ASSERT_GT(VectorLength3f(p), 0.01f);
  EXPECT_TRUE(NearColor(d.At(v.X, v.Y), 255, 0, 0));
  EXPECT_TRUE(NearColor(d.At(x.X, x.Y), 0, 255, 255));
  // This sample and the next move 0.1 outwards, to y = 0.5 and y = -0.5, away from the short edge
  // between v2 and v1.
  EXPECT_TRUE(NearColor(d.At(v2.X, v2.Y + 0.1f), 128, 0, 0));
  EXPECT_TRUE(NearColor(d.At(v1.X, v1.Y - 0.1f), 0, 128, 0));
  EXPECT_TRUE(NearColor(d.At(y.X, y.Y), 0, 0, 255));
  EXPECT_TRUE(Yellowish(d.At(p.X, p.Y))) << d.At(p.X, p.Y).name().toStdString();
  const TVector3f shaft = Along(v, v1, 0.3f);
  const QColor grey = d.At(shaft.X, shaft.Y);
  EXPECT_TRUE(NearColor(grey, 128, 128, 128, 40)) << grey.name().toStdString();
}

}  // namespace
