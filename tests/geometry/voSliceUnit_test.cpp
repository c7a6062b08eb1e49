// Slices and slice layers: building, copying, measuring and picking.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// The caller owns the result and either wraps it in a unique_ptr or hands it to a layer.
TvoSlice* MakeSlice(std::initializer_list<TVector3f> points, bool closed = false) {
  auto* s = new TvoSlice();
  for (const TVector3f& p : points) s->Append(new TvoSliceVertex(p));
  s->Closed = closed;
  return s;
}

// Walks the chain both ways and checks the ends and the count agree.
void ExpectChain(const TvoSlice& s, const std::vector<float>& xs) {
  // The X values serve as the vertices' names, so the callers give them distinct ones. A failed
  // assertion leaves this helper but not the calling test.
  ASSERT_EQ(s.Count, int32_t(xs.size()));
  std::vector<float> forward, backward;
  for (const TvoSliceVertex* v = s.First; v; v = v->Next) forward.push_back(v->Position.X);
  for (const TvoSliceVertex* v = s.Last; v; v = v->Prev) backward.insert(backward.begin(), v->Position.X);
  EXPECT_EQ(forward, xs);
  EXPECT_EQ(backward, xs);
  EXPECT_EQ(s.First ? s.First->Prev : nullptr, nullptr);
  EXPECT_EQ(s.Last ? s.Last->Next : nullptr, nullptr);
}

TEST(Slice, ClosedSquareLengthSplineAndCentroid) {
  std::unique_ptr<TvoSlice> s(MakeSlice({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, /*closed=*/true));
  EXPECT_FLOAT_EQ(s->Length(), 3.0f);  // the closing side is not counted
  const TVector3f c = s->Centroid();
  EXPECT_FLOAT_EQ(c.X, 0.5f);
  EXPECT_FLOAT_EQ(c.Y, 0.5f);
  std::unique_ptr<TSysSpline> spline(s->ToSpline());
  EXPECT_TRUE(spline->GetClosed());
  EXPECT_EQ(spline->PointCount, 4);
  // The closed spline does not repeat the first point: its last one is the fourth corner, (0, 1).
  EXPECT_FLOAT_EQ(spline->LastPoint->Y, 1.0f);

  TvoSlice empty;
  EXPECT_FLOAT_EQ(empty.Length(), 0.0f);
  EXPECT_FLOAT_EQ(empty.Centroid().X, 0.0f);
  // With no vertex to measure to, the distance is the huge value 1e15, so an empty slice loses
  // against one with vertices nearby.
  EXPECT_FLOAT_EQ(SliceDistanceToPoint(empty, {0, 0, 0}), 1e15f);
}

TEST(Slice, PrependUnlinkAndReverse) {
  std::unique_ptr<TvoSlice> s(MakeSlice({{1, 0, 0}, {2, 0, 0}}));
  s->Prepend(new TvoSliceVertex({0, 0, 0}));
  s->Append(new TvoSliceVertex({3, 0, 0}));
  ExpectChain(*s, {0, 1, 2, 3});
  s->Reverse();
  ExpectChain(*s, {3, 2, 1, 0});
  s->Reverse();
  ExpectChain(*s, {0, 1, 2, 3});

  std::unique_ptr<TvoSlice> other(MakeSlice({{9, 0, 0}}));
  s->Unlink(other->First);  // another slice's vertex: nothing happens
  ExpectChain(*s, {0, 1, 2, 3});
  ExpectChain(*other, {9});
  // Unlink detaches a vertex without deleting it, so the unique_ptr takes it over and frees it at
  // the end of the test.
  std::unique_ptr<TvoSliceVertex> middle(s->First->Next);
  s->Unlink(middle.get());
  ExpectChain(*s, {0, 2, 3});
  // Both ends are fetched before either is unlinked. Removing them has to move First and Last to
  // the neighbour, leaving the vertex at 2 as both.
  std::unique_ptr<TvoSliceVertex> first(s->First), last(s->Last);
  s->Unlink(first.get());
  s->Unlink(last.get());
  ExpectChain(*s, {2});

  other->Reverse();  // one vertex: both ends stay on it
  EXPECT_EQ(other->First, other->Last);
  ExpectChain(*other, {9});
}

TEST(Slice, CopySharesDataAndMainAxis) {
  std::unique_ptr<TvoSlice> s(MakeSlice({{0, 0, 0}, {2, 2, 0}, {4, 4.1f, 0}, {6, 6, 0}}, /*closed=*/true));
  TObject data;
  // The copy takes over the pointer and not the object. The object lives on the stack, so neither
  // slice may delete it.
  s->First->Data = &data;
  s->First->Normal = {0, 0, 1};
  s->First->Flags = 3;
  s->First->Colour = 0xFF;
  std::unique_ptr<TvoSlice> copy(TvoSlice::CreateCopy(s.get()));
  ASSERT_EQ(copy->Count, 4);
  EXPECT_TRUE(copy->Closed);
  EXPECT_NE(copy->First, s->First);
  EXPECT_EQ(copy->First->Data, &data);
  EXPECT_FLOAT_EQ(copy->First->Normal.Z, 1.0f);
  EXPECT_EQ(copy->First->Flags, 3);
  EXPECT_EQ(copy->First->Colour, 0xFFu);
  // This vertex was never given a colour, so 0x8000 is the default carried over.
  EXPECT_EQ(copy->Last->Colour, 0x8000u);
  // Copying null yields an empty, open slice and not a null pointer.
  std::unique_ptr<TvoSlice> none(TvoSlice::CreateCopy(nullptr));
  EXPECT_EQ(none->Count, 0);
  EXPECT_FALSE(none->Closed);

  TVector3f axis;
  s->MainAxis(axis);
  // The points lie close to the line y = x, so both components are near 0.7071. The axis may point
  // either way, hence the absolute values; the tolerance absorbs the 4.1 that is slightly off the
  // line.
  EXPECT_NEAR(std::fabs(axis.X), std::sqrt(0.5), 1e-2);
  EXPECT_NEAR(std::fabs(axis.Y), std::sqrt(0.5), 1e-2);
}

TEST(Slice, FromBoundaryLoops) {
  TSysModel m;
  TSysEdgeVertexPtrList ring, path;
  for (int i = 0; i < 4; ++i) {
    TSysVertex* v = m.AddVertex({float(i), 0, 0});
    v->Flags = 0x101;  // only the low byte is a slice vertex's
    v->VertexColor = 0x10 + i;
    ring.Add(v);
    path.Add(v);
  }
  // Both lists hold the same four vertices, so the circular setting alone makes the one result
  // closed and the other open.
  ring.SetCircular(/*Value=*/true);
  std::unique_ptr<TvoSlice> closed(TvoSlice::CreateFromBoundary(ring));
  EXPECT_TRUE(closed->Closed);
  ExpectChain(*closed, {0, 1, 2, 3});
  EXPECT_EQ(closed->First->Flags, 1);
  EXPECT_EQ(closed->Last->Colour, 0x13u);
  std::unique_ptr<TvoSlice> open(TvoSlice::CreateFromBoundary(path));
  EXPECT_FALSE(open->Closed);
  ExpectChain(*open, {0, 1, 2, 3});

  std::unique_ptr<TSysSpline> spline(BoundaryToSpline(ring));
  EXPECT_TRUE(spline->GetClosed());
  EXPECT_EQ(spline->PointCount, 4);
  std::unique_ptr<TSysSpline> openSpline(BoundaryToSpline(path));
  EXPECT_FALSE(openSpline->GetClosed());
}

TEST(SliceLayer, NearestKeepLargestCentroidAndSplines) {
  TvoSliceLayer layer;
  EXPECT_EQ(NearestSliceInLayer(layer, {0, 0, 0}), nullptr);
  // The layer takes over the slices added to it; the test does not delete them.
  TvoSlice* empty = new TvoSlice();
  layer.Add(empty);
  EXPECT_EQ(NearestSliceInLayer(layer, {0, 0, 0}), empty);  // no vertex anywhere: the first slice

  TvoSlice* five = MakeSlice({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  TvoSlice* sevenA = MakeSlice({{0, 5, 0}, {1, 5, 0}, {2, 5, 0}, {3, 5, 0}, {4, 5, 0}, {5, 5, 0}, {6, 5, 0}});
  TvoSlice* sevenB = MakeSlice({{0, -5, 0}, {1, -5, 0}, {2, -5, 0}, {3, -5, 0}, {4, -5, 0}, {5, -5, 0}, {6, -5, 0}});
  layer.Add(five);
  layer.Add(sevenA);
  layer.Add(sevenB);
  // The nearest vertex of this slice is 3 away, those of the other two sqrt(25 + 9) = 5.83. The
  // empty slice, though first, is passed over.
  EXPECT_EQ(NearestSliceInLayer(layer, {0, 0, 3}), five);
  // Remove detaches the slice without deleting it, so it can be added again below, where it
  // becomes the last one.
  layer.Remove(five);
  // 5 away from both seven-vertex slices: the earlier one wins.
  EXPECT_EQ(NearestSliceInLayer(layer, {0, 0, 0}), sevenA);
  EXPECT_FLOAT_EQ(SliceDistanceToPoint(*sevenA, {0, 0, 0}), 5.0f);
  layer.Add(five);
  TvoSlice stranger;
  layer.Remove(&stranger);  // not in the layer: nothing happens
  EXPECT_EQ(layer.Count, 4);

  std::unique_ptr<TSysSplineList> splines(SliceLayerToSplineList(layer));
  ASSERT_EQ(splines->SplineCount, 4);
  // Each slice gives a spline in layer order; the empty one gives a spline without points.
  EXPECT_EQ(splines->FirstSpline->PointCount, 0);
  EXPECT_EQ(splines->LastSpline->PointCount, 5);
  const TVector3f c = SliceLayerCentroid(layer);
  EXPECT_NEAR(c.Y, 0.0, 1e-6);
  // The centroid is the mean over all vertices and not over the slices: (10 + 42) / 19 = 2.737,
  // where averaging the slices' means 2, 3 and 3 would give 2.667.
  EXPECT_NEAR(c.X, (2.0 * 5 + 3.0 * 14) / 19, 1e-6);

  // The two seven-vertex slices are equally large, and the earlier one stays.
  KeepLargestSlice(layer);
  ASSERT_EQ(layer.Count, 1);
  EXPECT_EQ(layer.First, sevenA);
  EXPECT_EQ(layer.First->Next, nullptr);
  EXPECT_FLOAT_EQ(SliceLayerCentroid(TvoSliceLayer()).X, 0.0f);
}

}  // namespace
