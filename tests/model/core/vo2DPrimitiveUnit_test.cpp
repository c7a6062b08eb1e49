// Contour lists, the primitive base and the primitive list: links and
// ownership, the setters' rules, segment and triangle tests, abandoning
// unfinished primitives and the order in which the mouse is offered.

#include "model/core/vo2DPrimitiveUnit.h"

#include <gtest/gtest.h>

#include "model/core/SketchTestRays.h"

using namespace sketchtest;

namespace {

// Checks the linked lists that hold contours and primitives, and the settings and hit tests the
// primitives share. Destructions are counted in the variable below by two derived types, which
// shows that a list frees what was added to it. The list tests add primitives by handing over
// ownership and keep raw pointers only to look at them afterwards, so those pointers are good just
// as long as the list holds the primitive.
int gDestroyed = 0;

struct TCountedVertex : T3DCountourVertex {
  using T3DCountourVertex::T3DCountourVertex;
  // Runs only because the base destructor is virtual: the contour deletes its vertices through the
  // base type.
  ~TCountedVertex() override { ++gDestroyed; }
};
struct TCountedContour : T3DCountour {
  ~TCountedContour() override { ++gDestroyed; }
};

TEST(ContourList, LinksBothWaysAndFreesEverythingInOrder) {
  T3DCountour c;
  EXPECT_TRUE(c.Closed);
  EXPECT_EQ(c.Count, 0);
  auto *a = new T3DCountourVertex({1, 0, 0}), *b = new T3DCountourVertex({2, 0, 0}),
       *z = new T3DCountourVertex({3, 0, 0});
  // Add takes the raw pointer over; the vertex must come from new and must not be deleted by the
  // caller.
  c.Add(a);
  c.Add(b);
  c.Add(z);
  EXPECT_EQ(c.Count, 3);
  EXPECT_EQ(c.First, a);
  EXPECT_EQ(c.Last, z);
  EXPECT_EQ(a->Prev, nullptr);
  EXPECT_EQ(a->Next, b);
  EXPECT_EQ(b->Prev, a);
  EXPECT_EQ(b->Next, z);
  EXPECT_EQ(z->Prev, b);
  EXPECT_EQ(z->Next, nullptr);

  // Reset before the inner block, whose end destroys the list. The total of 8 is 2 contours plus 2
  // * 3 vertices, so both a leak and a double count would show.
  gDestroyed = 0;
  {
    T3DCountourList list;
    for (int i = 0; i < 2; ++i) {
      auto* contour = new TCountedContour;
      for (int k = 0; k < 3; ++k) contour->Add(new TCountedVertex({float(k), 0, 0}));
      list.Add(contour);
    }
    EXPECT_EQ(list.Count, 2);
    EXPECT_EQ(list.First->Next, list.Last);
    EXPECT_EQ(list.Last->Prev, list.First);
    EXPECT_EQ(list.First->Prev, nullptr);
  }
  EXPECT_EQ(gDestroyed, 8);
}

TEST(SketchPrimitive, SettersKeepTheirRules) {
  T2DPrimitivePolyLine p;
  EXPECT_FLOAT_EQ(p.GetDrawLineWidth(), 0.1f);
  EXPECT_TRUE(p.GetMoveMode());
  p.SetRotateMode(/*Value=*/true);
  // Switching one mode on switches the others off, so the rotate mode set just before is gone.
  p.SetMoveMode(/*Value=*/true);
  EXPECT_TRUE(p.GetMoveMode());
  EXPECT_FALSE(p.GetRotateMode());
  EXPECT_FALSE(p.GetScaleMode());
  p.SetScaleMode(/*Value=*/true);
  p.SetMoveMode(/*Value=*/false);
  EXPECT_TRUE(p.GetScaleMode()) << "clearing one mode leaves the others";
  EXPECT_FALSE(p.GetMoveMode());

  // Values that are not positive are handled in two ways: the area stays at 50, while tolerance
  // and drawing width change to fallbacks, from 0.1 to 0.01 and from 0.1 to 1.
  p.SetAreaWidth(0);
  p.SetAreaHeight(-3);
  p.SetPickTolerance(-1);
  p.SetDrawLineWidth(0);
  p.SetExtraLength(0);
  EXPECT_FLOAT_EQ(p.GetAreaWidth(), 50);
  EXPECT_FLOAT_EQ(p.GetAreaHeight(), 50);
  EXPECT_FLOAT_EQ(p.GetPickTolerance(), 0.01f);
  EXPECT_FLOAT_EQ(p.GetDrawLineWidth(), 1);
  EXPECT_FLOAT_EQ(p.GetExtraLength(), 0.5f);

  // The plane normal points to local -z, also through a turned placement.
  const TVector3f n = p.PlaneNormal(RotationMatrixX4x4f(1, 0));  // +z onto -y
  EXPECT_NEAR(n.X, 0, 1e-6);
  EXPECT_NEAR(n.Y, 1, 1e-6);
  EXPECT_NEAR(n.Z, 0, 1e-6);

  T2DPrimitivePolyLine q;
  p.Colour = 0x123456;
  p.Offset = {3, 4};
  p.PointsEditable = false;
  // Mode, colour and tolerance are taken over. Offset and PointsEditable are not, so q stays
  // editable although p was made read-only.
  q.CopySettings(p);
  EXPECT_EQ(q.Colour, 0x123456);
  EXPECT_TRUE(q.GetScaleMode());
  EXPECT_FLOAT_EQ(q.GetPickTolerance(), 0.01f);
  EXPECT_FLOAT_EQ(q.Offset.X, 0) << "the accumulated transformation is not a setting";
  EXPECT_TRUE(q.PointsEditable);
}

TEST(SketchPrimitive, PointNearSegmentAndInTriangle) {
  T2DPrimitivePolyLine p;  // tolerance 0.1
  struct Case {
    TVector2f P;
    bool Near;
  };
  // The tolerance applies sideways, with 0.1 itself still near, but not past the ends: (-0.01, 0)
  // is refused although it is just 0.01 from the start, while the end points themselves count.
  const Case cases[] = {
      {{5, 0.09f}, true}, {{5, 0.11f}, false}, {{5, -0.1f}, true},   {{0, 0}, true},
      {{10, 0}, true},    {{10.5f, 0}, false}, {{-0.01f, 0}, false}, {{10, 0.05f}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(p.PointNearSegment({0, 0}, {10, 0}, c.P), c.Near) << c.P.X << ", " << c.P.Y;

  const TVector2f a{0, 0}, b{0, 4}, c{4, 0};  // clockwise
  // The order of the corners does not matter, but the border does not belong to the triangle: (2,
  // 0) lies on the side from a to c.
  EXPECT_TRUE(p.PointInTriangle(a, b, c, {1, 1}));
  EXPECT_TRUE(p.PointInTriangle(a, c, b, {1, 1}));
  EXPECT_FALSE(p.PointInTriangle(a, b, c, {2, 0})) << "on an edge";
  EXPECT_FALSE(p.PointInTriangle(a, b, c, {3, 3}));
}

// Makes a polyline ready to be handed to a list. With complete false it stays unfinished, which
// leaves the list to complete or abandon it on the next Add.
std::unique_ptr<T2DPrimitivePolyLine> Line(std::initializer_list<TVector2f> points, bool complete) {
  auto p = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f& v : points) p->AddPoint2D(v);
  if (complete) p->UpdateCompleteness(/*Allow=*/true);
  return p;
}

TEST(SketchPrimitiveList, AddAbandonsUnfinishedAndPassesTheArea) {
  T2DPrimitiveList list;
  list.SetAreaWidth(80);
  list.Add(Line({{0, 0}, {1, 1}}, /*complete=*/false));  // completes on Add of the next one
  list.Add(Line({{5, 5}}, /*complete=*/false));          // one point: abandoned
  EXPECT_EQ(list.Count, 2);
  // The one-point line is dropped just before the ellipse goes in, so the count stays 2 and the
  // ellipse is linked directly behind the first line.
  T2DPrimitive* last = list.Add(std::make_unique<T2DPrimitiveElipse>());
  ASSERT_EQ(list.Count, 2);
  EXPECT_TRUE(list.First->IsComplete());
  EXPECT_EQ(list.First->Next, last);
  EXPECT_EQ(last->Prev, list.First);
  EXPECT_FLOAT_EQ(last->GetAreaWidth(), 80);
  // A height of 0 is refused, and the primitives already in the list keep theirs.
  list.SetAreaHeight(0);
  EXPECT_FLOAT_EQ(list.First->GetAreaHeight(), 50);

  T2DPrimitivePolyLine stranger;
  // The stranger lives on the stack and is not in the list, so Delete must neither unlink nor free
  // it.
  list.Delete(&stranger);
  EXPECT_EQ(list.Count, 2);

  T2DPrimitiveList copy;
  // The copy holds clones of its own, so both lists can free their primitives independently.
  copy.Assign(list);
  ASSERT_EQ(copy.Count, 2);
  EXPECT_NE(copy.First, list.First);
  EXPECT_EQ(static_cast<T2DPrimitivePolyLine*>(copy.First)->PointCount(), 2);

  // Removing the head makes its successor the new First and clears that one's Prev, which would
  // otherwise point at a freed primitive.
  list.Delete(list.First);
  EXPECT_EQ(list.Count, 1);
  EXPECT_EQ(list.First, last);
  EXPECT_EQ(last->Prev, nullptr);
  list.Clear();
  EXPECT_EQ(list.First, nullptr);
  EXPECT_EQ(list.Last, nullptr);
}

TEST(SketchPrimitiveList, MouseGoesToTheLastAddedFirst) {
  T2DPrimitiveList list;
  auto* first = static_cast<T2DPrimitivePolyLine*>(list.Add(Line({{0, 0}, {4, 0}}, /*complete=*/true)));
  auto* second = static_cast<T2DPrimitivePolyLine*>(list.Add(Line({{0, 0}, {0, 4}}, /*complete=*/true)));
  // Both lines have a point at the origin, so this ray could select in either and the order of
  // asking decides.
  const TRay r = RayAt(0, 0);
  EXPECT_TRUE(list.MouseDown(mbLeft, kLeft, r.R0, r.D, IdentityMatrix4x4f));
  EXPECT_EQ(second->SelectedPoint, 0);
  EXPECT_EQ(first->SelectedPoint, -1) << "the earlier primitive never saw the press";
  EXPECT_TRUE(list.MouseUp(mbLeft, {}, r.R0, r.D, IdentityMatrix4x4f));
  EXPECT_FALSE(list.MouseDown(mbRight, {ssRight}, r.R0, r.D, IdentityMatrix4x4f));

  // Highlights: the walk stops at the first primitive whose flag changed.
  const TRay over = RayAt(2, 0.05f);
  // The ray passes (2, 0.05), on the band of the first line but 2 away from the second, which
  // therefore keeps its flag and lets the walk go on.
  EXPECT_TRUE(list.HighlightByRay(over.R0, over.D, IdentityMatrix4x4f));
  EXPECT_TRUE(first->Highlighted);
  EXPECT_FALSE(second->Highlighted);
  EXPECT_FALSE(list.UpdateHighlights(over.R0, over.D, IdentityMatrix4x4f)) << "nothing changed";
  list.ClearHighlight();
  EXPECT_FALSE(first->Highlighted);
}

}  // namespace
