/*
 * Computes label placement from plain numbers and keeps no state of its own. The snap found by
 * SnapFixedCorner is meant for BillboardLeaderEdge, which picks the box edge for the leader line,
 * and BillboardDragStep changes the stored place that the next snapping starts from.
 */
#include "inspection/BillboardLayoutUnit.h"

#include <cstdlib>

namespace {

// How near (in pixels) a label must come to a window edge to snap to it.
constexpr int64_t kSnapDistance = 20;

// Strictly less: a distance of 19 snaps, 20 does not.
bool Near(int64_t value) { return std::llabs(value) < kSnapDistance; }

}  // namespace

TBillboardCorner SnapFixedCorner(int32_t X, int32_t Y, int32_t TextWidthMax, int32_t TextHeightTotal, int32_t ViewWidth,
                                 int32_t ViewHeight) {
  TBillboardCorner c{X, Y, bsNone};
  // In 64 bits: a stored place far outside the window must not wrap.
  const int64_t x = X, y = Y, w = TextWidthMax, h = TextHeightTotal;
  // With the 10 pixel margin, x from -9 to 29 snaps left. Left is tested before right, so it wins
  // when a wide label is near both.
  if (Near(x - 10)) {
    c.X = 10;
    c.Snap = bsLeft;
  } else if (Near(x + w - ViewWidth + 15)) {
    c.X = static_cast<int32_t>(ViewWidth - w - 15);
    c.Snap = bsRight;
  }
  // Runs even after a side snap, so a label in a window corner is moved on both axes while Snap
  // keeps the side. With y upwards, a view 600 high and a label 40 high at y = 545 give -5, and Y
  // becomes 550.
  if (Near(y + h - ViewHeight + 10)) {
    c.Y = static_cast<int32_t>(ViewHeight - h - 10);
    if (c.Snap == bsNone) c.Snap = bsTop;
  } else if (Near(y - 10)) {
    c.Y = 10;
    if (c.Snap == bsNone) c.Snap = bsBottom;
  }
  return c;
}

TVector3f BillboardEdgeMiddle(TBillboardEdge Edge, const TVector3f Corners[4]) {
  // Each edge from its corner to the next one, counter-clockwise: bottom,
  // right, top, left.
  int from = 0;
  switch (Edge) {
    case beLeft:
      from = 3;
      break;
    case beTop:
      from = 2;
      break;
    case beRight:
      from = 1;
      break;
    case beBottom:
      from = 0;
      break;
  }
  const TVector3f& a = Corners[from];
  // The modulo closes the box: the left edge runs from corner 3 back to corner 0.
  const TVector3f& b = Corners[(from + 1) % 4];
  return VectorScale3f(VectorAdd3f(a, b), 0.5f);
}

TBillboardEdge BillboardLeaderEdge(TBillboardSnap Snap, const TVector3f& Anchor, const TVector3f Corners[4]) {
  switch (Snap) {
    case bsLeft:
      return beRight;
    case bsTop:
      return beBottom;
    case bsRight:
      return beLeft;
    case bsBottom:
      return beTop;
    case bsNone:
      break;
  }
  TBillboardEdge best = beLeft;
  float bestDistance = VectorDistance3f(Anchor, BillboardEdgeMiddle(beLeft, Corners));
  for (TBillboardEdge edge : {beTop, beRight, beBottom}) {
    const float d = VectorDistance3f(Anchor, BillboardEdgeMiddle(edge, Corners));
    if (d < bestDistance) {
      bestDistance = d;
      best = edge;
    }
  }
  return best;
}

bool BillboardDragStep(TBillboardLocation Location, int32_t X, int32_t Y, int32_t& LastX, int32_t& LastY,
                       int32_t& OffsetX, int32_t& OffsetY, int32_t& ScreenX, int32_t& ScreenY) {
  if (X == LastX && Y == LastY) return false;
  // The mouse's y grows downwards and the label's upwards, hence the swapped difference: moving
  // from y 200 to 190 gives dy = 10.
  const int32_t dx = X - LastX, dy = LastY - Y;
  if (Location == blFixed) {
    ScreenX += dx;
    ScreenY += dy;
  } else {
    // Every location other than blFixed lands here, blReset included.
    OffsetX += dx;
    OffsetY += dy;
  }
  LastX = X;
  LastY = Y;
  return true;
}
