// Where a result label goes: a "Fixed" label snaps to the window edge it
// comes within 20 pixels of (the first edge found holds), the leader leaves
// from the box edge facing away from it or, unsnapped, from the edge whose
// middle is nearest the anchor, and a drag moves the label by the mouse's
// steps with y turned upwards.

#include <gtest/gtest.h>

#include "inspection/BillboardLayoutUnit.h"

namespace {

// A label 100 wide (TextWidthMax) and 54 high in a 400 x 300 view.
constexpr int32_t kWidth = 100, kHeight = 54, kViewWidth = 400, kViewHeight = 300;

struct TSnapCase {
  int32_t X, Y;
  int32_t WantX, WantY;
  TBillboardSnap Snap;
};

}  // namespace

TEST(BillboardLayout, AFixedLabelSnapsToTheEdgeItComesNear) {
  const TSnapCase cases[] = {
      {25, 100, 10, 100, bsLeft},                                    // |25 - 10| < 20
      {30, 100, 30, 100, bsNone},                                    // |30 - 10| = 20 stays
      {-9, 100, 10, 100, bsLeft},                                    // just inside on the other side
      {290, 100, 285, 100, bsRight},                                 // 290 + 100 - 400 + 15 = 5
      {200, 240, 200, 236, bsTop},                                   // 240 + 54 - 300 + 10 = 4
      {200, 25, 200, 10, bsBottom},                                  // |25 - 10| < 20
      {15, 240, 10, 236, bsLeft},                                    // left and top: left holds
      {290, 25, 285, 10, bsRight},                                   // right and bottom: right holds
      {200, 120, 200, 120, bsNone},                                  // in the middle
      {kBillboardNotPlaced, 120, kBillboardNotPlaced, 120, bsNone},  // far outside, no wrap
  };
  for (const TSnapCase& c : cases) {
    const TBillboardCorner got = SnapFixedCorner(c.X, c.Y, kWidth, kHeight, kViewWidth, kViewHeight);
    EXPECT_EQ(got.X, c.WantX) << "stored at " << c.X << ", " << c.Y;
    EXPECT_EQ(got.Y, c.WantY) << "stored at " << c.X << ", " << c.Y;
    EXPECT_EQ(got.Snap, c.Snap) << "stored at " << c.X << ", " << c.Y;
  }
}

TEST(BillboardLayout, TheLeaderLeavesFromTheEdgeAwayFromTheSnapOrNearestTheAnchor) {
  // A box from (0, 0) to (4, 2) in the plane z = 0.
  const TVector3f corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}};
  EXPECT_EQ(BillboardLeaderEdge(bsLeft, {-10, 1, 0}, corners), beRight);
  EXPECT_EQ(BillboardLeaderEdge(bsTop, {2, 10, 0}, corners), beBottom);
  EXPECT_EQ(BillboardLeaderEdge(bsRight, {10, 1, 0}, corners), beLeft);
  EXPECT_EQ(BillboardLeaderEdge(bsBottom, {2, -10, 0}, corners), beTop);
  // Unsnapped: the nearest middle.
  EXPECT_EQ(BillboardLeaderEdge(bsNone, {-3, 1, 0}, corners), beLeft);
  EXPECT_EQ(BillboardLeaderEdge(bsNone, {2, 6, 0}, corners), beTop);
  EXPECT_EQ(BillboardLeaderEdge(bsNone, {9, 1, 0}, corners), beRight);
  EXPECT_EQ(BillboardLeaderEdge(bsNone, {2, -5, 0}, corners), beBottom);
  // At the same distance from the left and the bottom middle the earlier
  // edge, left, holds.
  EXPECT_EQ(BillboardLeaderEdge(bsNone, {0, -1.5f, 0}, corners), beLeft);
  const TVector3f right = BillboardEdgeMiddle(beRight, corners);
  EXPECT_FLOAT_EQ(right.X, 4);
  EXPECT_FLOAT_EQ(right.Y, 1);
  const TVector3f top = BillboardEdgeMiddle(beTop, corners);
  EXPECT_FLOAT_EQ(top.X, 2);
  EXPECT_FLOAT_EQ(top.Y, 2);
}

TEST(BillboardLayout, ADragAddsTheMouseStepWithYUpwards) {
  int32_t lastX = 50, lastY = 50, ox = 3, oy = 4, sx = 100, sy = 200;
  EXPECT_FALSE(BillboardDragStep(blDynamic, 50, 50, lastX, lastY, ox, oy, sx, sy)) << "no step";
  EXPECT_TRUE(BillboardDragStep(blDynamic, 60, 45, lastX, lastY, ox, oy, sx, sy));
  EXPECT_EQ(ox, 13);
  EXPECT_EQ(oy, 9) << "the mouse went up 5 pixels";
  EXPECT_EQ(sx, 100);
  EXPECT_EQ(sy, 200);
  EXPECT_EQ(lastX, 60);
  EXPECT_EQ(lastY, 45);
  EXPECT_TRUE(BillboardDragStep(blFixed, 58, 52, lastX, lastY, ox, oy, sx, sy));
  EXPECT_EQ(sx, 98);
  EXPECT_EQ(sy, 193);
  EXPECT_EQ(ox, 13) << "a fixed label's offsets stay";
}
