// Cutting a mesh along traced curves: the kept sides, both halves into one
// model, loops inside one facet, and the input contract's edge cases.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/core/TraceFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/operations/puFacetCutComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using namespace tracefix;

// Traces a closed ring around the z axis at height Z on the model.
void TraceRing(TSysModel& m, float radius, float z) {
  TSysSpline ring;
  ring.SetClosed(/*Value=*/true);
  ring.SetSplineParameter(0.05f);
  // Six points 60 degrees apart at rising angles run counter-clockwise seen from +z, which puts
  // the cap around the +z axis on the curve's left. Reversing the loop would exchange the left and
  // right sides the tests expect.
  for (int k = 0; k < 6; ++k) {
    const float a = static_cast<float>(k) * 3.14159265f / 3;
    ring.AddPoint({radius * std::cos(a), radius * std::sin(a), z});
  }
  TList path;
  TSysVertex* start = nullptr;
  // A fatal assertion needs a void function and returns from this helper alone, so after a failed
  // trace the calling test still runs on.
  ASSERT_NE(ring.TraceOnModel(&m, path, false, false, start, nullptr), nullptr);
}

// Runs one cut with a fresh component and hands back Execute's code. Two calls with the same out
// model add to it, and dealloc decides whether the traced records stay on the input for a further
// call.
int32_t Cut(TSysModel& in, TSysModel& out, TCutMethod method, TDataPtrDealloc dealloc) {
  TpuFacetCutComponentA cut;
  cut.IModel = &in;
  cut.OModel = &out;
  cut.CutMethod = method;
  cut.DeallocIModelDataPtr = dealloc;
  return cut.Execute();
}

TEST(FacetCut, BothSidesOfATracedRingShareTheCutAndCloseTheBall) {
  TSysModel ball;
  MakeBall(ball, 3);
  const float area = ball.Facets.GetArea();
  TraceRing(ball, 0.6f, 0.85f);

  TSysModel left, right, both;
  ASSERT_EQ(Cut(ball, left, cmLsideUp, dpdNone), 0);
  ASSERT_EQ(Cut(ball, right, cmRsideUp, dpdNone), 0);
  // The records must outlive the first three cuts, so these pass dpdNone and the last one passes
  // dpdAll. The two runs into both also have to find the same cut vertices, or the joint model
  // would keep an open seam.
  ASSERT_EQ(Cut(ball, both, cmLsideUp, dpdNone), 0);
  ASSERT_EQ(Cut(ball, both, cmRsideUp, dpdAll), 0);
  for (TSysFacet* f : ball.Facets) EXPECT_EQ(f->GetTraceData(), nullptr) << "dpdAll frees the lists";
  for (TSysVertex* v : ball.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);

  // The cap and the rest: each with one border loop along the curve.
  EXPECT_LT(left.Facets.Count, right.Facets.Count);
  for (TSysModel* half : {&left, &right}) {
    const TBorder b = BorderOf(*half);
    EXPECT_EQ(b.Loops, 1);
    EXPECT_EQ(b.Doubled, 0);
  }
  // Each edge of the cut is a border edge once in either half, so the open counts must agree.
  EXPECT_EQ(BorderOf(left).Open, BorderOf(right).Open);
  EXPECT_NEAR(left.Facets.GetArea() + right.Facets.GetArea(), area, 1e-4 * area);
  for (TSysVertex* v : left.Vertices) EXPECT_GT(v->Z, 0.7f) << "the cap lies above the ring";

  // Together: closed and manifold, the cut vertices shared.
  const TBorder joint = BorderOf(both);
  EXPECT_EQ(joint.Open, 0);
  EXPECT_EQ(joint.Doubled, 0);
  // A single closed loop has as many vertices as edges, so Open also counts the cut vertices. Each
  // is in both halves but once in the joint model: halves of 40 and 100 vertices with 12 open
  // edges would give 128.
  EXPECT_EQ(both.Vertices.Count, left.Vertices.Count + right.Vertices.Count - BorderOf(left).Open);
  EXPECT_NEAR(both.Facets.GetArea(), area, 1e-4 * area);
}

TEST(FacetCut, WithoutRecordsTheLeftSideIsEmptyAndTheRightTheWholeModel) {
  TSysModel ball;
  MakeBall(ball, 1);
  TSysModel left, right, debug;
  EXPECT_EQ(Cut(ball, left, cmLsideUp, dpdAll), 0);
  EXPECT_EQ(left.Facets.Count, 0);
  EXPECT_EQ(Cut(ball, right, cmRsideUp, dpdAll), 0);
  EXPECT_EQ(right.Facets.Count, ball.Facets.Count);
  EXPECT_EQ(right.Vertices.Count, ball.Vertices.Count);
  // The debug method returns 3 here although it has copied the whole model, so a result other than
  // 0 does not mean an empty output.
  EXPECT_EQ(Cut(ball, debug, cmDebug, dpdAll), 3);
  EXPECT_EQ(debug.Facets.Count, ball.Facets.Count);
  TpuFacetCutComponentA alone;
  EXPECT_EQ(alone.Execute(), -1) << "no models";
}

TEST(FacetCut, DownMethodsReverseAndOnlyTheLeftCopyKeepsTheCutMark) {
  TSysModel ball;
  MakeBall(ball, 2);
  TraceRing(ball, 0.5f, 0.87f);
  TSysModel up, down, rightUp, rightDown, split;
  auto marked = [](const TSysModel& m) {
    int n = 0;
    // The comparison adds 1 for a marked facet; the bare mask would add 64.
    for (TSysFacet* f : m.Facets) n += (f->Flags & 0x40) != 0;
    return n;
  };
  ASSERT_EQ(Cut(ball, split, cmSplitFacets, dpdNone), 0);
  EXPECT_EQ(marked(ball), 0) << "the split clears the input's marks";
  ASSERT_EQ(Cut(ball, up, cmLsideUp, dpdNone), 0);
  ASSERT_EQ(Cut(ball, down, cmLsideDown, dpdNone), 0);
  ASSERT_EQ(Cut(ball, rightUp, cmRsideUp, dpdNone), 0);
  // This has to stay the last cut, since dpdAll gives up the records that the four before it read.
  ASSERT_EQ(Cut(ball, rightDown, cmRsideDown, dpdAll), 0);
  EXPECT_EQ(up.Facets.Count, down.Facets.Count);
  EXPECT_EQ(rightUp.Facets.Count, rightDown.Facets.Count);
  auto outward = [](const TSysModel& m) {
    double sum = 0;
    // For a surface around the origin a corner's position points outwards, so facets facing out
    // add positive terms and reversed ones negative. A normal (0, 0, 1) at corner (0, 0, 1) adds
    // 1, and the flipped facet -1.
    for (TSysFacet* f : m.Facets) sum += VectorDot3f(f->Normal, f->Vertex[0]->Position());
    return sum;
  };
  EXPECT_GT(outward(up), 0);
  EXPECT_LT(outward(down), 0);
  EXPECT_GT(outward(rightUp), 0);
  EXPECT_LT(outward(rightDown), 0);

  EXPECT_GT(marked(up), 0) << "the left region's copies";
  EXPECT_LT(marked(up), up.Facets.Count) << "the cut polygons' facets are not marked";
  EXPECT_EQ(marked(rightUp), 0);
  EXPECT_EQ(marked(ball), 0) << "the input's marks are cleared";
}

TEST(FacetCut, TheRegionIsCopiedInInputOrderWithItsCornersInOrder) {
  // The region's copies come after the cut facets' pieces, one for each
  // input facet of the kept side, in the input's order, with the same
  // corners (the first two exchanged by the down method).
  for (TCutMethod method : {cmLsideUp, cmLsideDown}) {
    // Built and traced anew for each method, because the cut below frees the records.
    TSysModel ball;
    MakeBall(ball, 3);
    TraceRing(ball, 0.6f, 0.85f);
    using TCorners = std::array<float, 9>;
    auto cornersOf = [](const TSysFacet* f, bool swapped) {
      TCorners c{};
      // Reading corners 1, 0, 2 undoes the down method's exchange: input A, B, C comes out as B,
      // A, C and is read back as A, B, C. The keys are compared as exact floats, so a lookup
      // succeeds only if the copy leaves the coordinates untouched.
      const TSysVertex* v[3] = {f->Vertex[swapped ? 1 : 0], f->Vertex[swapped ? 0 : 1], f->Vertex[2]};
      for (int k = 0; k < 3; ++k) {
        c[3 * k] = v[k]->X;
        c[3 * k + 1] = v[k]->Y;
        c[3 * k + 2] = v[k]->Z;
      }
      return c;
    };
    std::map<TCorners, int> inputIndex;
    int index = 0;
    for (TSysFacet* f : ball.Facets) inputIndex[cornersOf(f, false)] = index++;
    TSysModel out;
    ASSERT_EQ(Cut(ball, out, method, dpdAll), 0);
    int last = -1, copies = 0;
    bool piecesFirst = true, inOrder = true, seenCopy = false;
    for (TSysFacet* f : out.Facets) {
      if (!(f->Flags & 0x40)) {
        // An unmarked facet is a piece of a cut facet. One that follows any copy turns the flag
        // false for good.
        piecesFirst = piecesFirst && !seenCopy;
        continue;
      }
      seenCopy = true;
      const auto at = inputIndex.find(cornersOf(f, method == cmLsideDown));
      ASSERT_NE(at, inputIndex.end()) << "a copy has the corners of an input facet";
      // The index must rise strictly, so a facet copied twice fails as well as a swapped pair: 4,
      // 9, 9 fails at the third. Starting from -1 lets index 0 pass.
      inOrder = inOrder && at->second > last;
      last = at->second;
      ++copies;
    }
    EXPECT_TRUE(piecesFirst);
    EXPECT_TRUE(inOrder);
    EXPECT_GT(copies, 0);
    int above = 0;
    // Elements 2, 5 and 8 are the Z values of the three corners. The count is a lower bound, since
    // uncrossed cap facets reaching below 0.9 are copied too.
    for (const auto& [corners, i] : inputIndex) above += corners[2] > 0.9f && corners[5] > 0.9f && corners[8] > 0.9f;
    EXPECT_GE(copies, above) << "every facet well inside the cap is copied";
    for (TSysVertex* v : ball.Vertices) EXPECT_EQ(v->Flags & 0xC0, 0u) << "the walk's marks are cleared";
    for (TSysFacet* f : ball.Facets) EXPECT_EQ(f->Flags & 0x40, 0u);
  }
}

// One big facet holding a closed square of records inside it.
struct TLoopFacet {
  TSysModel m;
  TSysFacet* f;
  explicit TLoopFacet(bool counterClockwise) {
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({10, 0, 0});
    TSysVertex* c = m.AddVertex({0, 10, 0});
    f = m.AddFacet(a, b, c);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    TVector3d p[4] = {{2, 2, 0}, {4, 2, 0}, {4, 4, 0}, {2, 4, 0}};
    // Exchanging the second and fourth corners reverses the direction and keeps the start: (2,2),
    // (2,4), (4,4), (4,2).
    if (!counterClockwise) std::swap(p[1], p[3]);
    auto* list = new TpuFacetIntersectList(/*OwnsRecords=*/false);
    f->SetTraceData(list);
    for (int k = 0; k < 4; ++k) {
      auto* r = new TpuFacetIntersect();
      r->FacetA = r->FacetB = f;
      r->StartPoint = p[k];
      // The modulo joins the last record back to the first point, which closes the loop. No edge
      // numbers are set, as the square touches no side of the facet.
      r->EndPoint = p[(k + 1) % 4];
      list->Add(r);
    }
  }
};

TEST(FacetCut, ALoopInsideOneFacetSplitsItIntoTheDiscAndTheRing) {
  for (bool ccw : {true, false}) {
    SCOPED_TRACE(ccw ? "counter-clockwise" : "clockwise");
    TLoopFacet x(ccw);
    TSysModel left, right;
    ASSERT_EQ(Cut(x.m, left, cmLsideUp, dpdNone), 0);
    ASSERT_EQ(Cut(x.m, right, cmRsideUp, dpdAll), 0);
    // The square is 2 by 2 and the triangle 10 * 10 / 2, so the ring around the square measures
    // 46.
    const float disc = 4, whole = 50;
    // One side is the square, the other the facet with the square as a hole.
    const float l = left.Facets.GetArea(), r = right.Facets.GetArea();
    EXPECT_NEAR(l + r, whole, 1e-3);
    EXPECT_NEAR(std::min(l, r), disc, 1e-3);
    // Counter-clockwise the left is the square, clockwise the right is, so l is then 46 and r is
    // 4.
    EXPECT_EQ(ccw ? l : r, disc) << "the left side is the one the loop turns towards";
    for (TSysModel* side : {&left, &right})
      for (TSysFacet* f : side->Facets) EXPECT_GT(f->Normal.Z, 0.99f);
  }
}

TEST(FacetCut, SnakeLinesWithCoincidingEndsAreLoopsOnlyWithThreeVertices) {
  TSysModel m;
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  TSysFacet* f = m.AddFacet(a, b, c);
  TSysVertex* p = m.AddVertex({0.5f, 0, 0});
  // The ends lie 0.00005 apart. Squared that is 2.5e-9, under the 1e-8 passed below, so by squared
  // distance they coincide, yet two vertices enclose no area.
  TSysVertex* q = m.AddVertex({0.5f, 0.00005f, 0});
  auto* list = new TpuFacetIntersectList(/*OwnsRecords=*/true);
  f->SetTraceData(list);
  auto* r = new TpuFacetIntersect();
  r->StartPoint = {0.5, 0, 0};
  r->EndPoint = {0.5, 0.00005, 0};
  r->StartVertex = p;
  r->EndVertex = q;
  list->Add(r);
  TFacetSnakeLines lines(f, 1e-8);
  EXPECT_TRUE(lines.Loops.empty());
  EXPECT_EQ(lines.SideLines.size(), 1u) << "classified as an open line on side 0";
  // No cut runs here to release the list, so the test deletes it and then clears the facet's
  // pointer, before the model goes out of scope.
  delete list;
  f->SetTraceData(nullptr);
}

TEST(FacetCut, TwoRecordsClaimingOneSharedEndFailTheRun) {
  TSysModel plane;
  MakeSquare(plane, 1, 2);
  plane.BuildVertexFacetLinks(/*UsePool=*/true);
  TSysFacet* f = plane.Facets.First;  // corners (0,0) (2,0) (2,2)
  TSysFacet* g = f->Next;             // corners (0,0) (2,2) (0,2)
  // Edge k runs from corner k to the next corner. The diagonal is therefore edge 2 of f, from
  // (2,2) to (0,0), but edge 0 of g, from (0,0) to (2,2).
  auto add = [](TSysFacet* facet, TVector3d s, int se, TVector3d e, int ee) {
    if (!facet->GetTraceData()) facet->SetTraceData(new TpuFacetIntersectList(/*OwnsRecords=*/false));
    auto* r = new TpuFacetIntersect();
    r->FacetA = r->FacetB = facet;
    r->StartPoint = s;
    r->EndPoint = e;
    r->StartEdge = se;
    r->EndEdge = ee;
    FacetIntersections(facet)->Add(r);
  };
  // Both of f's records end on the diagonal at (1, 1), g's one starts there.
  add(f, {1.5, 0, 0}, 0, {1, 1, 0}, 2);
  add(f, {2, 0.5, 0}, 1, {1, 1, 0}, 2);
  add(g, {1, 1, 0}, 0, {0.5, 2, 0}, 1);
  // The failed run leaves the input's flags as it found them.
  plane.Vertices.First->Flags |= vfSelected | vfOpenBoundary;
  plane.Vertices.First->Next->Flags |= vfSelected;
  // Taken after some bits are set, so that a run which simply zeroed the flags would be noticed.
  std::vector<uint32_t> vertexFlags, facetFlags;
  for (TSysVertex* v : plane.Vertices) vertexFlags.push_back(v->Flags);
  for (TSysFacet* facet : plane.Facets) facetFlags.push_back(facet->Flags);
  TSysModel out;
  // Set up by hand instead of through Cut, because the message is read from the component after
  // the run.
  TpuFacetCutComponentA probe;
  probe.IModel = &plane;
  probe.OModel = &out;
  probe.DeallocIModelDataPtr = dpdAll;
  EXPECT_EQ(probe.Execute(), -1);
  EXPECT_EQ(probe.MessageText, "Unable to append intersection - possibly identical facets");
  for (TSysFacet* facet : plane.Facets) EXPECT_EQ(facet->GetTraceData(), nullptr);
  std::vector<uint32_t> vertexAfter, facetAfter;
  for (TSysVertex* v : plane.Vertices) vertexAfter.push_back(v->Flags);
  for (TSysFacet* facet : plane.Facets) facetAfter.push_back(facet->Flags);
  EXPECT_EQ(vertexAfter, vertexFlags);
  EXPECT_EQ(facetAfter, facetFlags);
}

}  // namespace

namespace {

TEST(FacetCut, NewFacetsTakeTheirTextureCoordinatesFromTheCutFacet) {
  TSysModel plane;
  MakeSquare(plane, 1, 2);
  for (TSysFacet* f : plane.Facets) {
    TVector2f uv[3];
    // The coordinates are linear in the position, so interpolating them inside a facet gives
    // position / 2 again. A cut vertex at (1.5, 0) must get (0.75, 0), which the final loop checks
    // at every corner.
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X / 2, f->Vertex[k]->Y / 2};
    f->SetTexCoords(new TSysTexture(3, uv[0], uv[1], uv[2]));
  }
  // A line from the bottom side over the diagonal to the top side.
  auto add = [](TSysFacet* facet, TVector3d s, int se, TVector3d e, int ee) {
    if (!facet->GetTraceData()) facet->SetTraceData(new TpuFacetIntersectList(/*OwnsRecords=*/false));
    auto* r = new TpuFacetIntersect();
    r->FacetA = r->FacetB = facet;
    r->StartPoint = s;
    r->EndPoint = e;
    r->StartEdge = se;
    r->EndEdge = ee;
    FacetIntersections(facet)->Add(r);
  };
  add(plane.Facets.First, {1.5, 0, 0}, 0, {1, 1, 0}, 2);
  // This record starts at the point where the previous one ended, on the diagonal both facets
  // share, so the two form one line across the square.
  add(plane.Facets.Last, {1, 1, 0}, 0, {0.5, 2, 0}, 1);
  TSysModel both;
  ASSERT_EQ(Cut(plane, both, cmLsideUp, dpdNone), 0);
  ASSERT_EQ(Cut(plane, both, cmRsideUp, dpdAll), 0);
  EXPECT_NEAR(both.Facets.GetArea(), 4, 1e-5);
  // If the two sides did not share their cut vertices, each would have a rim of its own and there
  // would be two loops.
  EXPECT_EQ(BorderOf(both).Loops, 1) << "the square's rim only";
  for (TSysFacet* f : both.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    EXPECT_EQ(f->GetTexCoords()->TextureIndex, 3);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(f->GetTexCoords()->UV[k].X, f->Vertex[k]->X / 2, 1e-5);
      EXPECT_NEAR(f->GetTexCoords()->UV[k].Y, f->Vertex[k]->Y / 2, 1e-5);
    }
  }
}

}  // namespace
